/*
 * Turns the postal address a map service gives, which may span several lines, into the single line
 * a user would type. The country is taken as given or, failing that, inferred only as Korea or
 * Japan from the text. tidy splits the address into cleaned lines and drops a first line that
 * repeats the place's name. It then applies Korean rules (join with spaces, drop postcode and
 * country), Japanese rules (move the postcode to the front, drop the country, rejoin comma pieces
 * when Han text is present), or joins with ", " and drops a trailing country name only for the
 * user's home country. isPartial tests for a house or lot number, and locale pairs a country code
 * with its language.
 */
#include "VelmoranKit/Find/MapAddress.hpp"

#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::MapAddress {
namespace {

using std::string;

// Korean inference: a national name, the capital's or a metropolitan city's suffix, or a province
// followed by a city.
const Find::Pattern korean{R"(대한민국|South Korea|서울특별시|광역시|[가-힣]+도 [가-힣]+시)"};
const Find::Pattern japanese{R"(〒|日本|[都道府県].{0,6}[区市郡])"};
const Find::Pattern spaceRuns{R"(\s{2,})"};
// Five digits standing alone between the start, a space or a comma and a space, a comma or the
// end, so longer or hyphenated numbers are left alone.
const Find::Pattern koreanPostcode{R"((?:^|(?<=[ ,]))[0-9]{5}(?=[ ,]|$))"};
const Find::Pattern koreanCountry{R"((?:대한민국|South Korea|Republic of Korea|大韓民国|韩国))"};
// Group 1 is the NNN-NNNN code; the code may follow either the 〒 mark or the Korean marker.
const Find::Pattern japanesePostcode{R"((?:〒|우) ?([0-9]{3}-[0-9]{4}))"};
// The Han country name counts only when no Han character follows it; the Latin and Korean names
// count only as whole items bounded by a space, a comma or an edge.
const Find::Pattern japaneseCountry{R"(日本(?![\p{Han}])|(?:^|(?<=[ ,]))(?:Japan|일본)(?=[ ,]|$))"};
const Find::Pattern han{R"([\p{Han}])"};
// Collapses comma runs left behind by removals, such as " ,, " becoming ",".
const Find::Pattern commaRuns{R"( ?,(?: ?,)+)"};
const Find::Pattern edges{R"(^[ ,]+|[ ,]+$)"};
// A road, block or lot word followed, optionally after a basement marker, by a number or a
// number-number pair; isPartial needs this for Korean addresses.
const Find::Pattern koreanNumber{R"((?:길|로|대로|동|가|리|번지?)\S* ?(?:지하 ?)?[0-9]+(?:-[0-9]+)?(?:번지)?(?: |,|$))"};
// Any ASCII digit, full-width digit or kanji numeral.
const Find::Pattern anyNumber{R"([0-9０-９〇一二三四五六七八九十])"};

// The names each country is written with, whole; assembled into the
// trailing-country patterns below.
constexpr std::pair<std::string_view, std::string_view> countryNames[] = {
    {"US", "United States(?: of America)?|USA|미 합중국|미국"},
    {"GB", "United Kingdom|UK|England|잉글랜드|영국"},
    {"DE", "Germany|Deutschland|독일"},
    {"FR", "France|프랑스"},
    {"CA", "Canada|캐나다"},
    {"ES", "Spain|España"},
    {"IT", "Italy|Italia"},
    {"VN", "Vietnam|Việt Nam|베트남"},
    {"AU", "Australia"},
};
// Matches ", name" only at the very end. Example: with home US, "1 Main St, USA" becomes "1 Main
// St".
string trailing(std::string_view names) { return ", ?(?:" + string(names) + ")$"; }
// Entry i is built from countryNames[i]; tidy pairs the two arrays by index, so their orders must
// stay the same.
const Find::Pattern trailingCountry[] = {
    Find::Pattern{trailing(countryNames[0].second)}, Find::Pattern{trailing(countryNames[1].second)},
    Find::Pattern{trailing(countryNames[2].second)}, Find::Pattern{trailing(countryNames[3].second)},
    Find::Pattern{trailing(countryNames[4].second)}, Find::Pattern{trailing(countryNames[5].second)},
    Find::Pattern{trailing(countryNames[6].second)}, Find::Pattern{trailing(countryNames[7].second)},
    Find::Pattern{trailing(countryNames[8].second)},
};

// Countries not listed get "en" from locale.
constexpr std::pair<std::string_view, std::string_view> languages[] = {
    {"KR", "ko"}, {"JP", "ja"}, {"CN", "zh-Hans"}, {"TW", "zh-Hant"}, {"HK", "zh-Hant"}, {"DE", "de"},
    {"AT", "de"}, {"CH", "de"}, {"FR", "fr"},      {"ES", "es"},      {"MX", "es"},      {"IT", "it"},
    {"BR", "pt"}, {"PT", "pt"}, {"VN", "vi"},      {"TH", "th"},      {"NL", "nl"},      {"RU", "ru"},
};

std::optional<string> inferred(std::string_view address) {
    if (Find::has(korean, address)) return "KR";
    if (Find::has(japanese, address)) return "JP";
    return std::nullopt;
}

std::string_view trimSpaceTab(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Order matters: spaces are folded first so that comma runs and edges are recognised. Example: "
// , Seoul ,, Jongno  " becomes " , Seoul ,, Jongno ", then " , Seoul, Jongno ", then "Seoul,
// Jongno".
string clean(std::string_view text) {
    auto out = Find::replace(spaceRuns, text, " ");
    out = Find::replace(commaRuns, out, ",");
    out = Find::replace(edges, out, "");
    return string(trimSpaceTab(out));
}

// LF, CR, VT, FF, NEL and the line and paragraph separators.
bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0D || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Each line has its blanks folded and its leading and trailing spaces and commas stripped; lines
// left empty are dropped, so "\r\n" adds no blank entry.
std::vector<string> lines(std::string_view address) {
    std::vector<string> out;
    string line;
    auto flush = [&] {
        auto folded = Find::replace(spaceRuns, line, " ");
        std::size_t begin = 0, end = folded.size();
        while (begin < end && (folded[begin] == ' ' || folded[begin] == ',')) ++begin;
        while (end > begin && (folded[end - 1] == ' ' || folded[end - 1] == ',')) --end;
        if (end > begin) out.push_back(folded.substr(begin, end - begin));
        line.clear();
    };
    for (std::size_t i = 0; i < address.size();) {
        auto start = i;
        // nextScalar advances i past one scalar, and the raw bytes from start to i are appended,
        // so the text keeps its original encoding.
        auto c = TextScan::nextScalar(address, i);
        if (isLineBreak(c)) flush();
        else line.append(address.substr(start, i - start));
    }
    flush();
    return out;
}

string joined(const std::vector<string>& parts, std::string_view separator) {
    string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? string(separator) : string()) + parts[i];
    return out;
}

// Reads two ASCII letters after the first underscore: "ko_KR" gives "KR", while "en" or "es_419"
// gives nothing.
std::optional<string> currentRegion() {
    auto locale = platform::Calendar::current().locale;
    auto at = locale.find('_');
    if (at == string::npos) return std::nullopt;
    auto region = locale.substr(at + 1, 2);
    if (region.size() != 2 || !TextScan::isAsciiLetter(region[0]) || !TextScan::isAsciiLetter(region[1]))
        return std::nullopt;
    return region;
}

}  // namespace

string tidy(std::string_view address, std::string_view name, std::optional<std::string_view> given) {
    auto home = currentRegion();
    // The region is held in a local string, so the view passed on stays valid for the whole call.
    return tidy(address, name, given, home ? std::optional<std::string_view>(*home) : std::nullopt);
}

string tidy(std::string_view address, std::string_view name, std::optional<std::string_view> given,
            std::optional<std::string_view> home) {
    auto country = given ? std::optional<string>(string(*given)) : inferred(address);
    auto parts = lines(address);
    // The first line is dropped only when at least one other line remains and it equals the name
    // under NameMatch::plain, so an address that is just the name is kept.
    if (parts.size() >= 2 && !name.empty() && NameMatch::plain(parts.front()) == NameMatch::plain(name))
        parts.erase(parts.begin());
    if (country == "KR") {
        auto text = joined(parts, " ");
        text = Find::replace(koreanPostcode, text, " ");
        text = Find::replace(koreanCountry, text, " ");
        return clean(text);
    }
    if (country == "JP") {
        auto text = joined(parts, " ");
        std::optional<string> postcode;
        // The postcode is captured before the replace below erases it.
        if (auto g = Find::first(japanesePostcode, text); g && g->size() > 1 && (*g)[1]) postcode = *(*g)[1];
        text = Find::replace(japanesePostcode, text, " ");
        text = Find::replace(japaneseCountry, text, " ");
        // With Han text, comma pieces are joined without commas; a space is added only where a
        // piece not starting with a digit follows a digit, a hyphen or 号. Example: "東京都千代田区, 1-1,
        // ビル" gives "東京都千代田区1-1 ビル".
        if (Find::has(han, text)) {
            string built;
            std::size_t at = 0;
            // `<=` lets the piece after the last comma be read; setting `at` to one past the end
            // then stops the loop.
            while (at <= text.size()) {
                auto comma = text.find(',', at);
                if (comma == string::npos) comma = text.size();
                auto piece = trimSpaceTab(std::string_view(text).substr(at, comma - at));
                at = comma + 1;
                if (piece.empty()) continue;
                bool digitFirst = piece.front() >= '0' && piece.front() <= '9';
                bool afterNumber = !built.empty() && ((built.back() >= '0' && built.back() <= '9') || built.back() == '-' ||
                                                      built.ends_with("号"));
                if (!digitFirst && afterNumber) built += ' ';
                built += piece;
            }
            text = built;
        }
        // The inner clean tidies the address, and the outer one cleans it again after the 〒 code
        // is put in front.
        return clean((postcode ? "〒" + *postcode + " " : string()) + clean(text));
    }
    auto text = joined(parts, ", ");
    // Example: with country and home both US, "1 Main St\nSpringfield\nUSA" joins to "1 Main St,
    // Springfield, USA" and loses ", USA".
    if (country && home && *country == *home)
        for (std::size_t i = 0; i < std::size(countryNames); ++i)
            if (countryNames[i].first == *country) text = Find::replace(trailingCountry[i], text, "");
    return clean(text);
}

// Empty text or a country that is neither given nor inferred counts as complete; Korean addresses
// need a road or lot number, and others need any digit.
bool isPartial(std::string_view address, std::optional<std::string_view> given) {
    if (address.empty()) return false;
    auto country = given ? std::optional<string>(string(*given)) : inferred(address);
    if (!country) return false;
    return !Find::has(*country == "KR" ? koreanNumber : anyNumber, address);
}

string locale(std::string_view country) {
    std::string_view language = "en";
    // Codes are unique, so at most one entry matches: "JP" gives "ja_JP" and "GB" gives "en_GB".
    for (const auto& [code, lang] : languages)
        if (code == country) language = lang;
    return string(language) + "_" + string(country);
}

}  // namespace velmoran::MapAddress
