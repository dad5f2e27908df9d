#pragma once
// Short questions about the items of one connected app, read into what the
// app reader has to fetch, and the table of how each app and its items are
// named.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Engine/PlainAsk.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran::AppAsks {

// How one app and its items are named.
struct Names {
    std::string app;                    // the catalogue's id
    std::vector<std::string> names;     // lower case, in English, Japanese and Korean
    std::vector<std::string> nouns;     // the items' nouns
    std::optional<std::string> number;  // a pattern of the items' keys

    friend bool operator==(const Names&, const Names&) = default;

    // The names / nouns, each escaped as a literal, joined with "|".
    std::string called() const;
    std::string held() const;
};

// What a question asks of an app: the query, what part of the found items
// the answer wants, and the words to search with.
struct Read {
    AppQuery query;
    FindAsk::Want want = FindAsk::Want::item;
    std::string words;

    friend bool operator==(const Read&, const Read&) = default;
};

// The eleven apps, in table order.
const std::vector<Names>& table();
// The row of an app id (matched exactly), or nullptr.
const Names* names(std::string_view app);
// Whether a text may be about the app: its name, a key-like mark, or (GitHub)
// a review.
bool mentions(std::string_view text, const Names& row);
std::optional<Read> read(std::string_view question, std::string_view app, platform::Date now,
                         const platform::Calendar& calendar);
// An English question for the user's own items ("my open prs"); `named`: the
// text must name the app.
std::optional<AppQuery> own(std::string_view text, const Names& row, bool named);
// Whether a plain question asks for the user's Slack mentions.
bool mentioned(const Asking::Plain& plain);
// The text without the app's name (and a preposition before it), or none
// when the name is not in it.
std::optional<std::string> unnamed(std::string_view text, const Names& row);

}  // namespace velmoran::AppAsks
