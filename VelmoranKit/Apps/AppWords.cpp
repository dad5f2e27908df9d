/*
 * Reduces text to plain words through ICU and uses that to filter a task app's items for a query.
 * plain folds with NFKC case folding and keeps letters, marks and digits. words splits that form
 * on its single spaces. holds looks for each word of a phrase inside the text's plain form. tasks
 * applies holds or the due-day rules, then sorts and caps.
 */
#include "VelmoranKit/Apps/AppWords.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"

namespace velmoran::AppWords {

std::string plain(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    // Any ICU failure gives an empty string, which makes holds false whether it was the text or
    // the phrase that failed.
    if (U_FAILURE(status) || !folding) return {};
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString folded = folding->normalize(source, status);
    if (U_FAILURE(status)) return {};
    std::u32string out;
    bool gap = false;
    for (int32_t at = 0; at < folded.length();) {
        // char32At with U16_LENGTH steps over surrogate pairs, so characters beyond the BMP are
        // read whole.
        const UChar32 c = folded.char32At(at);
        at += U16_LENGTH(c);
        // General categories L, M and N are kept. Punctuation, symbols, spaces and controls become
        // one gap, so "Q3—Plan!" gives "q3 plan".
        const bool kept = (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
        if (!kept) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += U' ';
        gap = false;
        out += static_cast<char32_t>(c);
    }
    return platform::fromUtf32(out);
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    const std::string reduced = plain(text);
    // Cuts at each space. The end > start check drops any empty piece.
    for (std::size_t start = 0; start < reduced.size();) {
        const auto space = reduced.find(' ', start);
        const auto end = space == std::string::npos ? reduced.size() : space;
        if (end > start) out.push_back(reduced.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool holds(std::string_view text, std::string_view phrase) {
    const std::vector<std::string> wanted = words(phrase);
    // A phrase with no words matches nothing, so an empty query never takes every title.
    if (wanted.empty()) return false;
    const std::string reduced = plain(text);
    // Each word is a substring test, not a whole-word one, so "plan" is held by "planning".
    for (const std::string& word : wanted)
        if (reduced.find(word) == std::string::npos) return false;
    return true;
}

std::vector<AppItem> tasks(std::vector<AppItem> found, const AppQuery& query, const platform::Calendar& calendar,
                           platform::Date now, bool links) {
    std::vector<AppItem> kept;
    std::string words;
    // A Key query is matched as words in the title. For Reviews the words stay empty and holds
    // returns false, so no item is kept.
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) words = key->key;
    if (const auto* asked = std::get_if<AppQuery::Words>(&query.what)) words = asked->words;
    const bool mine = std::holds_alternative<AppQuery::Mine>(query.what);
    const auto today = platform::CalendarMath(calendar).startOfDay(now);
    // Today is the start of the day, compared exactly with the listed days. Due dates are likewise
    // compared exactly in onDay.
    const bool withToday = std::find(query.days.begin(), query.days.end(), today) != query.days.end();
    for (auto& item : found) {
        if (!mine) {
            if (!holds(item.title, words)) continue;
        } else if (!query.days.empty()) {
            if (!item.due) continue;
            const bool onDay = std::find(query.days.begin(), query.days.end(), *item.due) != query.days.end();
            // Only the first listed day bounds overdue. With days [today, tomorrow], an item due
            // yesterday is kept.
            const bool overdue = withToday && *item.due < query.days.front();
            if (!onDay && !overdue) continue;
        }
        if (links && !item.link) continue;
        kept.push_back(std::move(item));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const AppItem& a, const AppItem& b) {
        return a.due.value_or(platform::Date::distantFuture()) < b.due.value_or(platform::Date::distantFuture());
    });
    // A negative most clamps to zero and keeps nothing.
    const auto most = static_cast<std::size_t>(std::max(query.most, 0));
    if (kept.size() > most) kept.resize(most);
    return kept;
}

}  // namespace velmoran::AppWords
