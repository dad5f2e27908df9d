#include "VelmoranKit/Find/Zone.hpp"

#include <algorithm>
#include <memory>
#include <mutex>

#include <unicode/strenum.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

const Find::Pattern hangul{"[가-힣]"};
const Find::Pattern kanaOrKanji{"[ぁ-んァ-ン一-龯]"};
const Find::Pattern continent{"^(?:America|Europe|Asia|Africa|Australia)/"};

// Short words for which a time-zone identifier's last piece would be a
// wrong guess: ordinary words, and places that share a name with a zone
// elsewhere or whose own zone is better named by its country.
constexpr std::string_view notCities[] = {"time",     "here",     "local",  "christmas", "easter", "jersey",
                                          "regina",   "nome",     "panama", "jamaica",   "grenada", "dominica",
                                          "belize",   "monaco",   "vatican", "malta"};

// Spoken upper-case in English.
constexpr std::string_view upperNames[] = {"la", "l.a.", "sf", "nyc", "ny", "dc", "uk", "uae"};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Each piece between blanks with its first character upper-cased.
std::string titled(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ') ++end;
        if (end > i) {
            if (!out.empty()) out += ' ';
            const std::string_view piece = text.substr(i, end - i);
            const std::string_view head = platform::prefixCharacters(piece, 1);
            out += platform::uppercased(head);
            out += piece.substr(head.size());
        }
        i = end;
    }
    return out;
}

struct Identifier {
    std::string id;
    std::string lowered;
};

// The time-zone identifiers ICU knows, in its order, read once.
const std::vector<Identifier>& identifiers() {
    static const std::vector<Identifier> list = [] {
        std::vector<Identifier> out;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::StringEnumeration> all(icu::TimeZone::createEnumeration(status));
        if (!all || U_FAILURE(status)) return out;
        while (const icu::UnicodeString* id = all->snext(status)) {
            if (U_FAILURE(status)) break;
            Identifier entry;
            id->toUTF8String(entry.id);
            entry.lowered = platform::lowercased(entry.id);
            out.push_back(std::move(entry));
        }
        return out;
    }();
    return list;
}

}  // namespace

const std::vector<Zone::Row>& Zone::table() {
    static const std::vector<Row> rows = {
    {"America/Los_Angeles", "Los Angeles", "LA", "ロサンゼルス", {"los angeles", "la", "l.a.", "san francisco", "sf", "bay area", "silicon valley", "seattle", "portland", "san diego", "las vegas", "vegas", "vancouver", "california", "oregon", "nevada", "british columbia", "west coast", "pacific", "엘에이", "로스앤젤레스", "샌프란시스코", "샌프란", "실리콘밸리", "시애틀", "밴쿠버", "라스베이거스", "캘리포니아", "サンフランシスコ", "ロサンゼルス", "シアトル", "バンクーバー"}},
    {"America/Denver", "Denver", "덴버", "デンバー", {"denver", "mountain", "salt lake city", "colorado", "utah", "alberta", "calgary", "덴버", "デンバー"}},
    {"America/Phoenix", "Phoenix", "피닉스", "フェニックス", {"phoenix", "arizona", "피닉스", "フェニックス"}},
    {"America/Chicago", "Chicago", "시카고", "シカゴ", {"chicago", "dallas", "houston", "austin", "central", "texas", "illinois", "minnesota", "시카고", "댈러스", "휴스턴", "오스틴", "텍사스", "シカゴ", "ダラス", "ヒューストン"}},
    {"America/New_York", "New York", "뉴욕", "ニューヨーク", {"new york", "nyc", "ny", "boston", "washington", "dc", "miami", "atlanta", "toronto", "montreal", "eastern", "east coast", "new jersey", "florida", "ontario", "quebec", "뉴욕", "보스턴", "워싱턴", "마이애미", "애틀랜타", "토론토", "동부", "ニューヨーク", "ボストン", "ワシントン", "トロント"}},
    {"America/Anchorage", "Anchorage", "앵커리지", "アンカレッジ", {"anchorage", "alaska", "알래스카", "アラスカ"}},
    {"Pacific/Honolulu", "Honolulu", "하와이", "ハワイ", {"honolulu", "hawaii", "하와이", "호놀룰루", "ハワイ", "ホノルル"}},
    {"America/Mexico_City", "Mexico City", "멕시코시티", "メキシコシティ", {"mexico city", "mexico", "멕시코시티", "멕시코", "メキシコシティ"}},
    {"America/Sao_Paulo", "São Paulo", "상파울루", "サンパウロ", {"sao paulo", "são paulo", "rio", "brazil", "상파울루", "브라질", "サンパウロ"}},
    {"America/Argentina/Buenos_Aires", "Buenos Aires", "부에노스아이레스", "ブエノスアイレス", {"buenos aires", "argentina", "부에노스아이레스", "ブエノスアイレス"}},
    {"Europe/London", "London", "런던", "ロンドン", {"london", "uk", "england", "britain", "dublin", "lisbon", "런던", "영국", "더블린", "리스본", "ロンドン", "イギリス"}},
    {"Europe/Paris", "Paris", "파리", "パリ", {"paris", "france", "berlin", "germany", "madrid", "spain", "barcelona", "rome", "italy", "milan", "amsterdam", "brussels", "zurich", "vienna", "stockholm", "oslo", "copenhagen", "prague", "warsaw", "파리", "프랑스", "베를린", "독일", "마드리드", "스페인", "바르셀로나", "로마", "이탈리아", "암스테르담", "취리히", "パリ", "フランス", "ベルリン", "ドイツ", "マドリード", "ローマ"}},
    {"Europe/Athens", "Athens", "아테네", "アテネ", {"athens", "helsinki", "kyiv", "kiev", "아테네", "헬싱키", "キーウ"}},
    {"Europe/Istanbul", "Istanbul", "이스탄불", "イスタンブール", {"istanbul", "turkey", "이스탄불", "イスタンブール"}},
    {"Europe/Moscow", "Moscow", "모스크바", "モスクワ", {"moscow", "russia", "모스크바", "러시아", "モスクワ"}},
    {"Africa/Cairo", "Cairo", "카이로", "カイロ", {"cairo", "egypt", "카이로", "カイロ"}},
    {"Africa/Johannesburg", "Johannesburg", "요하네스버그", "ヨハネスブルグ", {"johannesburg", "cape town", "요하네스버그", "ヨハネスブルグ"}},
    {"Asia/Dubai", "Dubai", "두바이", "ドバイ", {"dubai", "abu dhabi", "uae", "두바이", "ドバイ"}},
    {"Asia/Kolkata", "India", "인도", "インド", {"india", "delhi", "new delhi", "mumbai", "bangalore", "bengaluru", "인도", "뭄바이", "델리", "インド", "ムンバイ"}},
    {"Asia/Bangkok", "Bangkok", "방콕", "バンコク", {"bangkok", "thailand", "방콕", "태국", "バンコク", "タイ"}},
    {"Asia/Ho_Chi_Minh", "Hanoi", "하노이", "ハノイ", {"hanoi", "ho chi minh", "saigon", "vietnam", "하노이", "호찌민", "호치민", "베트남", "ハノイ", "ベトナム"}},
    {"Asia/Jakarta", "Jakarta", "자카르타", "ジャカルタ", {"jakarta", "자카르타", "ジャカルタ"}},
    {"Asia/Singapore", "Singapore", "싱가포르", "シンガポール", {"singapore", "kuala lumpur", "싱가포르", "쿠알라룸푸르", "シンガポール"}},
    {"Asia/Manila", "Manila", "마닐라", "マニラ", {"manila", "philippines", "마닐라", "필리핀", "マニラ"}},
    {"Asia/Shanghai", "Shanghai", "상하이", "上海", {"shanghai", "beijing", "china", "shenzhen", "상하이", "베이징", "중국", "선전", "上海", "北京", "中国"}},
    {"Asia/Hong_Kong", "Hong Kong", "홍콩", "香港", {"hong kong", "홍콩", "香港"}},
    {"Asia/Taipei", "Taipei", "타이베이", "台北", {"taipei", "taiwan", "타이베이", "대만", "台北", "台湾"}},
    {"Asia/Seoul", "Seoul", "서울", "ソウル", {"seoul", "korea", "south korea", "busan", "서울", "한국", "부산", "ソウル", "韓国"}},
    {"Asia/Tokyo", "Tokyo", "도쿄", "東京", {"tokyo", "japan", "osaka", "kyoto", "도쿄", "동경", "일본", "오사카", "東京", "日本", "大阪", "京都"}},
    {"Australia/Sydney", "Sydney", "시드니", "シドニー", {"sydney", "melbourne", "canberra", "시드니", "멜버른", "シドニー", "メルボルン"}},
    {"Australia/Brisbane", "Brisbane", "브리즈번", "ブリスベン", {"brisbane", "브리즈번", "ブリスベン"}},
    {"Australia/Perth", "Perth", "퍼스", "パース", {"perth", "퍼스", "パース"}},
    {"Pacific/Auckland", "Auckland", "오클랜드", "オークランド", {"auckland", "new zealand", "wellington", "오클랜드", "뉴질랜드", "オークランド"}},
    {"UTC", "UTC", "UTC", "UTC", {"utc", "gmt", "zulu"}},
    };
    return rows;
}

const std::vector<std::pair<std::string_view, std::string_view>>& Zone::shorts() {
    static const std::vector<std::pair<std::string_view, std::string_view>> codes = {
    {"pt", "America/Los_Angeles"},
    {"pst", "America/Los_Angeles"},
    {"pdt", "America/Los_Angeles"},
    {"mt", "America/Denver"},
    {"mst", "America/Denver"},
    {"mdt", "America/Denver"},
    {"ct", "America/Chicago"},
    {"cst", "America/Chicago"},
    {"cdt", "America/Chicago"},
    {"et", "America/New_York"},
    {"est", "America/New_York"},
    {"edt", "America/New_York"},
    {"akst", "America/Anchorage"},
    {"hst", "Pacific/Honolulu"},
    {"gmt", "UTC"},
    {"utc", "UTC"},
    {"bst", "Europe/London"},
    {"cet", "Europe/Paris"},
    {"cest", "Europe/Paris"},
    {"eet", "Europe/Athens"},
    {"ist", "Asia/Kolkata"},
    {"kst", "Asia/Seoul"},
    {"jst", "Asia/Tokyo"},
    {"hkt", "Asia/Hong_Kong"},
    {"sgt", "Asia/Singapore"},
    {"aest", "Australia/Sydney"},
    {"aedt", "Australia/Sydney"},
    {"nzst", "Pacific/Auckland"},
    {"nzdt", "Pacific/Auckland"},
    {"ict", "Asia/Bangkok"},
    {"wib", "Asia/Jakarta"},
    {"pht", "Asia/Manila"},
    {"msk", "Europe/Moscow"},
    {"gst", "Asia/Dubai"},
    {"brt", "America/Sao_Paulo"},
    };
    return codes;
}

const std::vector<std::string>& Zone::words() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const Row& row : table()) out.insert(out.end(), row.words.begin(), row.words.end());
        for (const auto& [code, id] : shorts()) out.emplace_back(code);
        std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
            return platform::characterCount(a) > platform::characterCount(b);
        });
        return out;
    }();
    return list;
}

std::optional<Zone> Zone::named(std::string_view word) {
    const std::string w(platform::trimWhitespace(platform::lowercased(word)));
    for (const auto& [code, id] : shorts()) {
        if (code == w) {
            const std::string upper = platform::uppercased(w);
            return Zone{std::string(id), upper, upper, upper, true};
        }
    }
    for (const Row& row : table()) {
        if (std::find(row.words.begin(), row.words.end(), w) == row.words.end()) continue;
        Zone zone{std::string(row.id), std::string(row.en), std::string(row.ko), std::string(row.ja), false};
        if (isAscii(w)) {
            const bool upper = std::find(std::begin(upperNames), std::end(upperNames), w) != std::end(upperNames);
            zone.en = upper ? platform::uppercased(w) : titled(w);
        }
        if (Find::has(hangul, w)) zone.ko = w;
        if (Find::has(kanaOrKanji, w)) zone.ja = w;
        return zone;
    }
    return std::nullopt;
}

std::optional<Zone> Zone::city(std::string_view word) {
    const std::string w(platform::trimWhitespace(platform::lowercased(word)));
    if (platform::characterCount(w) < 4) return std::nullopt;
    if (std::find(std::begin(notCities), std::end(notCities), w) != std::end(notCities)) return std::nullopt;
    std::string suffix = "/" + w;
    std::replace(suffix.begin(), suffix.end(), ' ', '_');
    for (const Identifier& entry : identifiers()) {
        if (!entry.lowered.ends_with(suffix) || !Find::has(continent, entry.id)) continue;
        const std::size_t slash = entry.id.rfind('/');
        std::string name = slash == std::string::npos ? w : entry.id.substr(slash + 1);
        std::replace(name.begin(), name.end(), '_', ' ');
        return Zone{entry.id, name, name, name, false};
    }
    return std::nullopt;
}

std::string Zone::name(std::string_view language) const {
    if (isShort) return en;
    const std::string base = Lang::base(language);
    if (base == "ko") return ko;
    if (base == "ja") return ja;
    return en;
}

}  // namespace velmoran
