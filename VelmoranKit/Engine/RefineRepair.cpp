/*
 * Cleans a model's refined answer against the request it came from. plain strips label lines, bold
 * marks, dashes, semicolons, clock suffixes and surplus link copies, each only when the request's
 * text or sources lack them. mend then hands the result to the per-kind rewrites and may restore a
 * lost trailing emoji. bullets and sentenceList turn text into "- " lines, and fuller keeps only
 * the allowed sentences of a plain result.
 */
#include "VelmoranKit/Engine/RefineRepair.hpp"

#include <algorithm>
#include <set>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/Wording.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::RefineRepair {

namespace {

using Kind = Refinement::Kind;

// A leading answer label in Korean or English, such as "The list:", with optional spaces around
// the colon and an optional newline after it.
const Find::Pattern labelLine(
    R"(^(?:(?:더 길게 쓴|격식 있게 고친|다정하게 고친|쉽게 고친|다르게 쓴) 메시지(?:\([^)\n]{0,40}\))?|목록|The message, (?:longer|more formal|friendlier|in plain words|worded another way)[^:\n]{0,40}|The list) ?: ?\n?)");
const Find::Pattern dash(R"( ?[—–] ?(?=\p{L}))");
const Find::Pattern semicolon("; (?=[a-z])");
// Group 1 is the hour and group 2 the ":MM" part, which may be empty; the lookahead rejects "am"
// starting a longer word, as in "3 amazing".
const Find::Pattern clockSuffix(R"(\b([0-9]{1,2})((?::[0-9]{2})?) ?(?:a\.m\.|p\.m\.|am|pm)(?![a-z]))");
const Find::Pattern anySuffix(R"(\b(?:am|pm)\b)");
const Find::Pattern listMarker(R"(^(?:[-•·*‣◦–—]|[0-9]{1,2}[.)]) *)");
const Find::Pattern finalStop("[.。]$");

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Clock suffixes the sources never gave.
std::string withoutSuffixes(std::string r, const RefineGiven& given) {
    const std::string sources = given.joinedSources();
    // Any standalone am or pm in the sources keeps every suffix. "3pm" has no word boundary before
    // "pm", so it falls through to the per-hour check below.
    if (Find::has(anySuffix, sources)) return r;
    const auto matches = Find::all(clockSuffix, r);
    for (const auto& groups : matches) {
        if (!groups[0] || !groups[1]) continue;
        const std::string& hour = *groups[1];
        const std::string minutes = groups[2].value_or("");
        const std::string given12 = "\\b" + Find::escapedPattern(hour) + R"((?::[0-9]{2})? ?[ap]\.?m)";
        if (Find::has(given12, sources)) continue;
        std::string plain = hour;
        // Keeps the minutes unless they are a bare ":00" the sources never wrote. With sources
        // "meet at 3", "3:00 pm" becomes "3" and "3:30 pm" becomes "3:30". Every copy of the
        // matched text is replaced.
        if (!(minutes == ":00" && sources.find(hour + ":00") == std::string::npos)) plain += minutes;
        r = platform::replacedAll(r, *groups[0], plain);
    }
    return r;
}

// Extra copies of the text's links.
std::string withoutRepeatedLinks(std::string r, std::string_view text) {
    std::set<std::string> done;
    for (const std::string& literal : Facts::literals(text)) {
        if (!literal.starts_with("http") || !done.insert(literal).second) continue;
        // Each link may appear as often as in the text, and at least once. Surplus copies are
        // erased from the end, so three copies of a link the text has once leave only the first.
        const std::size_t allowed = std::max<std::size_t>(1, count(text, literal));
        while (count(r, literal) > allowed) r.erase(r.rfind(literal), literal.size());
    }
    return r;
}

}  // namespace

std::string plain(std::string_view result, const RefineGiven& given) {
    std::string r = Find::replace(labelLine, result, "");
    if (given.text.find("**") == std::string::npos) r = platform::replacedAll(r, "**", "");
    // Only an em dash in the text keeps dashes; an en dash there does not stop both kinds from
    // becoming ", ".
    if (given.text.find("—") == std::string::npos && given.language != "zh") r = Find::replace(dash, r, ", ");
    if (given.language == "en" && given.text.find(';') == std::string::npos) r = Find::replace(semicolon, r, ", ");
    if (given.language == "ko") r = Wording::halfless(r, given.sources());
    if (given.language == "en") r = withoutSuffixes(std::move(r), given);
    r = withoutRepeatedLinks(std::move(r), given.text);
    return std::string(platform::trimWhitespaceAndNewlines(r));
}

std::string mend(std::string_view result, const RefineGiven& given) {
    std::string r = plain(result, given);
    switch (given.kind) {
        case Kind::longer: r = longer(r, given); break;
        // formal and bullets return here and skip the emoji check below; longer, friendlier and
        // every other kind go through it.
        case Kind::formal: return formal(r, given);
        case Kind::friendlier: r = friendlier(r, given); break;
        case Kind::bullets: return bullets(r);
        default: break;
    }
    const std::vector<std::string> had = Facts::emoji(given.text);
    if (!had.empty()) {
        const std::vector<std::string> has = Facts::emoji(r);
        const std::set<std::string> now(has.begin(), has.end());
        const bool lost = std::any_of(had.begin(), had.end(), [&now](const std::string& e) { return !now.contains(e); });
        // When any emoji of the text is missing and the trimmed text ended with its last emoji,
        // only that emoji is appended, once, whichever emoji were lost.
        if (lost && platform::trimWhitespaceAndNewlines(given.text).ends_with(had.back())) r += " " + had.back();
    }
    return r;
}

std::string bullets(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    // With `<=`, the piece after the final newline is read too; after it, start passes the size
    // and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = trimSpacesAndTabs(text.substr(start, end - start));
        if (!piece.empty()) {
            if (!out.empty()) out += '\n';
            out += "- " + Find::replace(listMarker, piece, "");
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::string> sentenceList(std::string_view text) {
    std::vector<std::string> items;
    for (const auto& sentence : Sentences::split(text)) {
        std::string item = Find::replace(finalStop, platform::trimWhitespaceAndNewlines(sentence.text), "");
        if (!item.empty()) items.push_back(std::move(item));
    }
    if (items.size() < 2) return std::nullopt;
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += '\n';
        out += "- " + item;
    }
    return out;
}

std::string fuller(std::string_view result, const RefineGiven& given) {
    const std::string r = plain(result, given);
    const auto list = kept(Sentences::split(r), given, false);
    // When kept drops every sentence, the plain result is returned whole rather than an empty
    // string.
    return list.empty() ? r : Sentences::join(list);
}

}  // namespace velmoran::RefineRepair
