#include "VelmoranKit/Text/TranslationFacts.hpp"

#include <optional>
#include <utility>

#include "Platform/CalendarMath.hpp"
#include "Platform/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::TranslationFacts {

namespace {

std::optional<std::string_view> lookUp(const DayWords& table, std::string_view code) {
    const auto it = table.find(code);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + what.size();
    }
    if (from == 0) return;
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

// Every match of the pattern replaced by what `make` gives for the matched
// text.
template <class Make>
std::string replaceEach(std::string_view pattern, const std::string& text, Make make) {
    const std::vector<Find::Match> matches = Find::ranges(pattern, text);
    if (matches.empty()) return text;
    std::string out;
    std::size_t from = 0;
    TextScan::ByteCursor cursor(text);
    for (const Find::Match& m : matches) {
        const std::size_t start = cursor.at(m.range.location);
        const std::size_t end = cursor.at(m.range.location + m.range.length);
        if (start < from || end < start) continue;
        out.append(text, from, start - from);
        out += make(std::string_view(text).substr(start, end - start));
        from = end;
    }
    out.append(text, from, std::string::npos);
    return out;
}

bool startsUpper(std::string_view text) { return !text.empty() && text.front() >= 'A' && text.front() <= 'Z'; }
bool startsLower(std::string_view text) { return !text.empty() && text.front() >= 'a' && text.front() <= 'z'; }

// An English phrase put in place of a matched word keeps the word's capital:
// "Tomorrow works" becomes "The day after tomorrow works" wherever the
// sentence starts, not only at the start of the text.
std::string capitalisedLike(std::string_view matched, std::string phrase) {
    if (startsUpper(matched) && startsLower(phrase)) phrase[0] = static_cast<char>(phrase[0] - 'a' + 'A');
    return phrase;
}

// "Morgen" is also the noun "morning": "Guten Morgen", "heute Morgen" and
// "am Morgen" are not tomorrow and stay.
constexpr std::string_view germanTomorrow =
    R"((?<!über)(?<!guten |heute |gestern |am |jeden |diesen |einen |schönen |vom |zum |dem |den )\bmorgen (?=früh|vormittag|nachmittag|abend|um)|(?<!über)(?<!guten |heute |gestern |am |jeden |diesen |einen |schönen |vom |zum |dem |den )\bmorgen\b)";

std::string twoAheadRepair(std::string translation, std::string_view to) {
    if (to == "en") {
        const std::string before = translation;
        translation = replaceEach(R"(\btomorrow (morning|afternoon|evening|night)\b)", translation,
                                  [](std::string_view m) {
                                      std::string part(m.substr(m.find(' ') + 1));
                                      // "in the night" reads "at night".
                                      std::string phrase = platform::lowercased(part) == "night"
                                                               ? "the day after tomorrow at " + part
                                                               : "the day after tomorrow in the " + part;
                                      return capitalisedLike(m, std::move(phrase));
                                  });
        translation = replaceEach(R"((?<!day after )\btomorrow\b)", translation, [](std::string_view m) {
            return capitalisedLike(m, "the day after tomorrow");
        });
        if (startsLower(translation) && startsUpper(before)) {
            translation[0] = static_cast<char>(translation[0] - 'a' + 'A');
        }
        return translation;
    }
    if (to == "zh") {
        replaceAll(translation, "明早", "后天早上");
        replaceAll(translation, "明晚", "后天晚上");
        replaceAll(translation, "明天", "后天");
        return translation;
    }
    if (to == "de") {
        translation = replaceEach(germanTomorrow, translation, [](std::string_view m) {
            return std::string(m.back() == ' ' ? "übermorgen " : "übermorgen");
        });
        replaceAll(translation, "  ", " ");
        return translation;
    }
    std::string_view word;
    if (to == "ko") word = "모레";
    else if (to == "ja") word = "明後日";
    else if (to == "fr") word = "après-demain";
    else if (to == "pt") word = "depois de amanhã";
    else return translation;
    return Find::replace(*lookUp(oneAhead(), to), translation, Find::escapedTemplate(word));
}

std::string twoAgoRepair(std::string translation, std::string_view to) {
    std::string_view word;
    if (to == "en") word = "the day before yesterday";
    else if (to == "ko") word = "그저께";
    else if (to == "ja") word = "一昨日";
    else if (to == "zh") word = "前天";
    else if (to == "fr") word = "avant-hier";
    else if (to == "de") word = "vorgestern";
    else return translation;
    const std::string_view pattern = *lookUp(oneAgo(), to);
    if (to == "en") {
        const std::string phrase(word);
        return replaceEach(pattern, translation, [&phrase](std::string_view m) { return capitalisedLike(m, phrase); });
    }
    return Find::replace(pattern, translation, Find::escapedTemplate(word));
}

// Steps 1 to 4 of a pass: whether the draft says only the farther day and
// the translation only the nearer one.
bool needsRepair(const DayWords& far, const DayWords& near, std::string_view translation, std::string_view draft,
                 std::string_view from, std::string_view to) {
    const auto p2 = lookUp(far, from);
    if (!p2 || !Find::has(*p2, draft)) return false;
    const auto p1 = lookUp(near, from);
    if (!p1) return false;
    if (Find::has(*p1, Find::replace(*p2, draft, " "))) return false;
    const auto q2 = lookUp(far, to);
    if (!q2 || Find::has(*q2, translation)) return false;
    const auto q1 = lookUp(near, to);
    return q1 && Find::has(*q1, translation);
}

std::string dayName(int n, platform::Date now, const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    const platform::Date day = math.adding(n, platform::CalendarMath::Unit::day, now).value_or(now);
    const Say::Parts parts = Say::parts(day, calendar);
    return std::to_string(parts.month) + "월 " + std::to_string(parts.day) + "일";
}

}  // namespace

const DayWords& twoAhead() {
    static const DayWords table = {
        {"ko", "내일 ?모레|모레"},
        {"en", R"(\bday after tomorrow\b)"},
        {"ja", "明後日|あさって"},
        {"zh", "后天|後天"},
        {"es", R"(\bpasado mañana\b)"},
        {"fr", R"(\baprès-demain\b)"},
        {"de", R"(\bübermorgen\b)"},
        {"pt", R"(\bdepois de amanhã\b)"},
        {"vi", "ngày kia|ngày mốt"},
        {"it", R"(\bdopodomani\b)"},
    };
    return table;
}

const DayWords& oneAhead() {
    static const DayWords table = {
        {"ko", "내일(?! ?모레)|(?<![가-힣])낼(?![가-힣])"},
        {"en", R"((?<!day after )\btomorrow\b|\btmrw\b)"},
        {"ja", "明日|あした"},
        {"zh", "明天|明早|明晚"},
        {"es", R"((?<!pasado )\bmañana\b)"},
        {"fr", R"((?<!après-)\bdemain\b)"},
        {"de", R"((?<!über)\bmorgen\b)"},
        {"pt", R"((?<!depois de )\bamanhã\b)"},
        {"vi", "ngày mai"},
        {"it", R"(\bdomani\b)"},
    };
    return table;
}

const DayWords& twoAgo() {
    static const DayWords table = {
        {"ko", "그저께|그제(?!서|야)"},
        {"en", R"(\bday before yesterday\b)"},
        {"ja", "一昨日|おととい"},
        {"zh", "前天"},
        {"es", R"(\banteayer\b)"},
        {"fr", R"(\bavant-hier\b)"},
        {"de", R"(\bvorgestern\b)"},
        {"pt", R"(\banteontem\b)"},
    };
    return table;
}

const DayWords& oneAgo() {
    static const DayWords table = {
        {"ko", "(?<!그저)어제(?!께)"},
        {"en", R"((?<!day before )\byesterday\b)"},
        {"ja", "(?<!一)昨日|きのう"},
        {"zh", "昨天"},
        {"es", R"((?<!ante)\bayer\b)"},
        {"fr", R"((?<!avant-)\bhier\b)"},
        {"de", R"((?<!vor)\bgestern\b)"},
        {"pt", R"((?<!ante)\bontem\b)"},
    };
    return table;
}

std::string days(std::string_view translation, std::string_view draft, std::string_view from, std::string_view to) {
    std::string out = platform::repairUtf8(translation);
    if (needsRepair(twoAhead(), oneAhead(), out, draft, from, to)) out = twoAheadRepair(std::move(out), to);
    if (needsRepair(twoAgo(), oneAgo(), out, draft, from, to)) out = twoAgoRepair(std::move(out), to);
    return out;
}

std::string days(std::string_view text, std::string_view to, platform::Date now, const platform::Calendar& calendar) {
    std::string out(text);
    if (to == "ko" || !Find::has("글피", out)) return out;
    replaceAll(out, "그글피", dayName(4, now, calendar));
    replaceAll(out, "글피", dayName(3, now, calendar));
    return out;
}

}  // namespace velmoran::TranslationFacts
