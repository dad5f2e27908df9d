#pragma once
// Matching the user's words against an app's titles as a person reads them:
// width, case and accents of compatibility forms do not matter, and
// punctuation only separates words.
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"

namespace velmoran::AppWords {

// The plain-word form: NFKC with case folding, letters, marks and digits
// kept, every other run of characters one space, trimmed.
std::string plain(std::string_view text);
// The words of a text's plain form.
std::vector<std::string> words(std::string_view text);
// Whether the text holds every word of the phrase, in any order and each
// anywhere in its plain form ("회의록" in "주간 회의록을"); false for a
// phrase without words.
bool holds(std::string_view text, std::string_view phrase);

// The tasks of a task app that answer a query, earliest due first (undated
// last, ties in the order given), at most `most`: those whose title holds the
// words or key; for the user's own tasks on given days, those due on one of
// them, and when today is among them those overdue before the first; with
// `links`, only tasks that carry one.
std::vector<AppItem> tasks(std::vector<AppItem> found, const AppQuery& query, const platform::Calendar& calendar,
                           platform::Date now, bool links);

}  // namespace velmoran::AppWords
