#pragma once
// Rule-based rewrites on either side of a model call. Before a request is
// translated, `ready` puts colloquial Korean spellings, relative day words,
// half hours and midnight or noon hours into plain standard forms and collects
// the romanised names the translation must use. After a model has written,
// `halfless`, `addressed`, `keeping` and `commit` mend its result against what
// the user gave. Pure functions over constant tables.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Text/Romanize.hpp"

namespace velmoran {

struct Wording {
    // The prepared request text.
    std::string text;
    // The Korean names found in the text and the forms put in their place;
    // empty unless a Korean request goes to a Latin-script language, "ja" or "zh".
    std::vector<Romanize::Put> put;

    // When a request is dated, relative days become the dates they name,
    // written in the target's language (the source's when `plain`, which also
    // leaves the week and month words as the user wrote them).
    struct Dating {
        platform::Date now;
        platform::Calendar calendar;
        bool plain = false;
    };

    // Relative-day key ("week2", "after", ...) -> a pattern (in `said`) or a phrase (in `days`).
    using Phrases = std::map<std::string_view, std::string_view>;
    using Table = std::map<std::string_view, Phrases>;
    // Source language -> the patterns of its relative-day words.
    static const Table& said();
    // Target language -> the phrase that renders each relative day.
    static const Table& days();

    static Wording ready(std::string_view text, std::string_view to, const std::vector<std::string>& languages,
                         const std::optional<Dating>& dated = std::nullopt);
    // The result without a part-of-day word before a clock hour that no source put there.
    static std::string halfless(std::string_view result, const std::vector<std::string>& sources);
    // The result with a copied Korean "ask them" turned into the asking, and
    // the writer introduced as their own flat rather than the neighbour's.
    static std::string addressed(std::string_view result, std::string_view request);
    // The result with lost reference codes, a lost link and a lost closing emoji put back.
    static std::string keeping(std::string_view result, std::string_view source);
    // The message in conventional-commit form: type, optional scope and "!", ": ", subject.
    static std::string commit(std::string_view result, std::string_view draft);
    // Korean midnight and noon hours ("밤 12시 반") as clock times for `to`.
    static std::string clocks(std::string_view text, std::string_view to);

    friend bool operator==(const Wording&, const Wording&) = default;
};

}  // namespace velmoran
