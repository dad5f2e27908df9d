#include "VelmoranKit/Find/Marked.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/ConvertAsk.hpp"
#include "VelmoranKit/Find/ConvertWords.hpp"
#include "VelmoranKit/Find/Currency.hpp"

namespace velmoran {

namespace {

constexpr char16_t openMark = u'\u27E6';

const Find::Pattern doubleSpaces{" {2,}"};

constexpr std::string_view hereWords[] = {"here", "local", "my time", "local time", "my local time", "where i am",
                                          "여기", "이곳", "여기 시간", "내 시간", "ここ", "こっち", "こちら"};

// Longest first, equal lengths in their own order, each a literal.
std::string alternation(std::vector<std::string> words) {
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return platform::characterCount(a) > platform::characterCount(b);
    });
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += '|';
        out += Find::escapedPattern(w);
    }
    return out;
}

}  // namespace

void Marked::mark(std::string_view pattern, char kind, const Maker& make) {
    const auto matches = Find::ranges(pattern, text);
    if (matches.empty()) return;
    const std::u16string units = platform::toUtf16(text);
    std::u16string out;
    std::size_t last = 0;
    bool replaced = false;
    for (const auto& match : matches) {
        const std::size_t start = match.range.location;
        const std::size_t end = start + match.range.length;
        if (end > units.size()) break;
        if (start > 0 && units[start - 1] == openMark) continue;
        if (marks.size() >= Placeholder::most) continue;
        if (units.substr(start, end - start).find(openMark) != std::u16string::npos) continue;
        auto made = make(match.groups);
        if (!made) continue;
        out += units.substr(last, start - last);
        out += platform::toUtf16(Placeholder::make(kind, marks.size()));
        marks.push_back(std::move(*made));
        last = end;
        replaced = true;
    }
    if (!replaced) return;
    out += units.substr(last);
    const std::string joined = Find::replace(doubleSpaces, platform::fromUtf16(out), " ");
    text = std::string(platform::trimWhitespace(joined));
}

const Marked::Mark* Marked::mark(std::string_view index) const {
    const auto at = Placeholder::index(index);
    if (!at || *at >= marks.size()) return nullptr;
    return &marks[*at];
}

MarkPatterns MarkPatterns::assemble() {
    std::vector<std::string> signTexts;
    for (const ConvertAsk::Sign& s : ConvertAsk::signs()) signTexts.emplace_back(s.sign);
    const std::string signAlternation = alternation(signTexts);
    std::vector<std::string> words;
    for (const Currency& c : Currency::all()) words.insert(words.end(), c.words.begin(), c.words.end());
    for (const auto w : ConvertAsk::poundWords()) words.emplace_back(w);
    const std::string wordAlternation = alternation(words);
    const std::string codeAlternation = [] {
        std::string out;
        for (const auto& c : ConvertWords::codes()) {
            if (!out.empty()) out += '|';
            out += c;
        }
        return out;
    }();
    const std::string number(markedNumber);

    std::vector<std::string> units;
    std::vector<std::string> longUnits;
    for (const auto& w : Measure::allWords()) {
        units.push_back(Find::escapedPattern(w));
        if (platform::characterCount(w) > 1 && w != "in") longUnits.push_back(Find::escapedPattern(w));
    }
    const auto joined = [](const std::vector<std::string>& list) {
        std::string out;
        for (const auto& w : list) {
            if (!out.empty()) out += '|';
            out += w;
        }
        return out;
    };

    MarkPatterns p;
    p.signFirst = "(?<![a-z0-9])(" + signAlternation + ") ?(-?" + number +
                  ")(?: ?(k|thousand|grand|mil|million|mn|m|bn|billion)(?![a-z]))?";
    p.amountFirst = "(?<![0-9.,a-z])(-?" + number + ")(?: ?(k|thousand|grand|mil|million|mn|bn|billion)(?![a-z]))? ?(" +
                    signAlternation + "|" + wordAlternation + ")(?![a-z])";
    p.codeFirst = "(?<![a-z])(" + codeAlternation + ") ?(" + number + ")" +
                  "(?: ?(k|thousand|grand|mil|million|mn|bn|billion)(?![a-z]))?" + "(?![0-9])";
    p.currencyAlone = "(?<![0-9a-z가-힣ァ-ン一-龯])(" + signAlternation + "|" + wordAlternation + ")(?![a-z0-9])";
    p.quantity = "(?<![0-9.,a-z/])(-?" + number + ") ?(?:°|º)? ?(?:degrees? |deg )?(" + joined(units) +
                 "|도|度|°|º)(?![a-z0-9])";
    p.unitAlone = "(?<![0-9a-z가-힣ァ-ン一-龯])(" + joined(longUnits) + ")(?![a-z0-9])";
    p.here = "(?<![a-z가-힣ぁ-んァ-ン一-龯])(" +
             alternation(std::vector<std::string>(std::begin(hereWords), std::end(hereWords))) + ")(?![a-z])";
    std::vector<std::string> zoneWords;
    for (const auto& w : Zone::words()) zoneWords.push_back(Find::escapedPattern(w));
    p.zones = "(?<![a-z])(" + joined(zoneWords) + ")(?![a-z])";
    return p;
}

const MarkPatterns& MarkPatterns::shared() {
    static const MarkPatterns patterns = assemble();
    return patterns;
}

}  // namespace velmoran
