/*
 * Writes Hangul in Latin letters and swaps known Korean names in a text for other scripts. latin
 * spells syllable by syllable, applying sound changes across syllables unless it is spelling a
 * name. given and person build personal names from latin and from spelling tables. ready rewrites
 * places, road addresses, neighbourhoods and people in a fixed order, where each pass sees the
 * previous passes' output, and records every swap as a Put. han does the same for a short list of
 * East Asian place names in Japanese or Chinese script, and missing reports which recorded swaps a
 * translation lost.
 */
#include "VelmoranKit/Text/Romanize.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Romanize {

namespace {

// A place name in Hangul, with the forms han writes for Japanese and for Chinese.
struct HanPlace {
    std::string_view korean;
    std::string_view japanese;
    std::string_view chinese;
};

// --- tables ------------------------------------------------------------------

// Entries "key value" separated by commas or line breaks, one line per group:
// cities and regions; districts of Seoul; roads and streets; neighbourhoods and
// stations of Seoul; Busan, landmarks, airports, markets and parks.
constexpr std::string_view placesLiteral = R"(
서울 Seoul, 부산 Busan, 인천 Incheon, 대구 Daegu, 광주 Gwangju, 대전 Daejeon, 울산 Ulsan, 세종 Sejong, 제주 Jeju, 제주도 Jeju Island,
경기도 Gyeonggi-do, 강원도 Gangwon-do, 수원 Suwon, 성남 Seongnam, 용인 Yongin, 고양 Goyang, 일산 Ilsan, 분당 Bundang,
판교 Pangyo, 동탄 Dongtan, 안양 Anyang, 평촌 Pyeongchon, 부천 Bucheon, 안산 Ansan, 의정부 Uijeongbu, 남양주 Namyangju,
하남 Hanam, 김포 Gimpo, 파주 Paju, 광명 Gwangmyeong, 과천 Gwacheon, 구리 Guri, 평택 Pyeongtaek, 화성 Hwaseong, 오산 Osan,
천안 Cheonan, 청주 Cheongju, 전주 Jeonju, 군산 Gunsan, 여수 Yeosu, 순천 Suncheon, 목포 Mokpo, 포항 Pohang, 경주 Gyeongju,
구미 Gumi, 안동 Andong, 창원 Changwon, 김해 Gimhae, 거제 Geoje, 통영 Tongyeong, 진주 Jinju, 강릉 Gangneung, 속초 Sokcho,
춘천 Chuncheon, 원주 Wonju, 양양 Yangyang, 평창 Pyeongchang, 송도 Songdo, 서귀포 Seogwipo, 애월 Aewol
강남 Gangnam, 강북 Gangbuk, 강서 Gangseo, 강동 Gangdong, 서초 Seocho, 송파 Songpa, 마포 Mapo, 용산 Yongsan, 성동 Seongdong,
성북 Seongbuk, 영등포 Yeongdeungpo, 동대문 Dongdaemun, 남대문 Namdaemun, 서대문 Seodaemun, 은평 Eunpyeong, 노원 Nowon,
도봉 Dobong, 중랑 Jungnang, 광진 Gwangjin, 관악 Gwanak, 동작 Dongjak, 금천 Geumcheon, 구로 Guro, 양천 Yangcheon
을지로 Euljiro, 종로 Jongno, 퇴계로 Toegye-ro, 테헤란로 Teheran-ro, 세종대로 Sejong-daero, 강남대로 Gangnam-daero,
올림픽대로 Olympic-daero, 강변북로 Gangbyeonbuk-ro, 월드컵로 World Cup-ro, 도산대로 Dosan-daero, 논현로 Nonhyeon-ro,
언주로 Eonju-ro, 봉은사로 Bongeunsa-ro, 성수이로 Seongsui-ro, 왕십리로 Wangsimni-ro, 양화로 Yanghwa-ro, 와우산로 Wausan-ro,
이태원로 Itaewon-ro, 한강대로 Hangang-daero, 소공로 Sogong-ro, 충무로 Chungmuro, 대학로 Daehangno, 가로수길 Garosu-gil,
경리단길 Gyeongnidan-gil, 망리단길 Mangnidan-gil, 송리단길 Songnidan-gil, 연트럴파크 Yeontral Park
홍대 Hongdae, 홍대입구 Hongik Univ., 신촌 Sinchon, 이대 Ewha, 연남동 Yeonnam-dong, 연남 Yeonnam, 연희동 Yeonhui-dong,
합정 Hapjeong, 상수 Sangsu, 망원 Mangwon, 상암 Sangam, 여의도 Yeouido, 당산 Dangsan, 문래 Mullae, 신도림 Sindorim,
목동 Mok-dong, 이태원 Itaewon, 한남동 Hannam-dong, 한남 Hannam, 해방촌 Haebangchon, 경복궁 Gyeongbokgung, 광화문 Gwanghwamun,
시청 City Hall, 명동 Myeong-dong, 인사동 Insa-dong, 북촌 Bukchon, 서촌 Seochon, 익선동 Ikseon-dong, 삼청동 Samcheong-dong,
혜화 Hyehwa, 동묘 Dongmyo, 신설동 Sinseol-dong, 청량리 Cheongnyangni, 왕십리 Wangsimni, 성수 Seongsu, 성수동 Seongsu-dong,
뚝섬 Ttukseom, 건대 Konkuk Univ., 건대입구 Konkuk Univ., 잠실 Jamsil, 석촌 Seokchon, 가락시장 Garak Market, 문정 Munjeong,
삼성동 Samseong-dong, 코엑스 COEX, 선릉 Seolleung, 역삼 Yeoksam, 강남역 Gangnam Station, 신논현 Sinnonhyeon, 논현 Nonhyeon,
압구정 Apgujeong, 압구정로데오 Apgujeong Rodeo, 청담 Cheongdam, 신사동 Sinsa-dong, 교대 Seoul Nat'l Univ. of Education,
양재 Yangjae, 사당 Sadang, 이수 Isu, 방배 Bangbae, 반포 Banpo, 고속터미널 Express Bus Terminal, 노량진 Noryangjin,
신림 Sillim, 봉천 Bongcheon, 낙성대 Nakseongdae, 서울대입구 Seoul Nat'l Univ., 구로디지털단지 Guro Digital Complex,
가산디지털단지 Gasan Digital Complex, 디지털미디어시티 Digital Media City, 공덕 Gongdeok, 서울역 Seoul Station, 삼각지 Samgakji,
신용산 Sinyongsan, 미아 Mia, 수유 Suyu, 상계 Sanggye, 창동 Chang-dong, 태릉 Taereung, 군자 Gunja, 천호 Cheonho, 길동 Gil-dong,
수서 Suseo, 서현 Seohyeon, 정자 Jeongja, 미금 Migeum
해운대 Haeundae, 광안리 Gwangalli, 서면 Seomyeon, 남포동 Nampo-dong, 센텀시티 Centum City, 자갈치 Jagalchi, 동성로 Dongseong-ro,
남산 Namsan, 한강 Hangang River, 북한산 Bukhansan, 설악산 Seoraksan, 한라산 Hallasan, 청계천 Cheonggyecheon, 석촌호수 Seokchon Lake,
롯데월드 Lotte World, 에버랜드 Everland, 인천공항 Incheon Airport, 김포공항 Gimpo Airport, 김해공항 Gimhae Airport,
제주공항 Jeju Airport, 동대문시장 Dongdaemun Market, 남대문시장 Namdaemun Market, 광장시장 Gwangjang Market, 한강역 Hangang Station,
한강공원 Hangang Park, 올림픽공원 Olympic Park, 서울숲 Seoul Forest, 예술의전당 Seoul Arts Center
)";

// placeForm leaves these place keys alone when they stand bare. It replaces them only when a
// suffix word, a 가 block or an exit number follows.
constexpr std::string_view alsoWordsLiteral = "시청 교대 이수 이대 성수 정자 서면 미아 구리 상수 화성 고양 공덕 문정 군자 논현 구로 남산 진주 수서 양재 서초 광명 세종 여수 양양 안동 구미 원주 강동 혜화 길동 동작 성남";

// The Korean names han looks up, with the text it writes in their place.
constexpr std::array<HanPlace, 45> hanPlaces = {{
    {"도쿄", "東京", "东京"},
    {"오사카", "大阪", "大阪"},
    {"교토", "京都", "京都"},
    {"시부야", "渋谷", "涩谷"},
    {"신주쿠", "新宿", "新宿"},
    {"하라주쿠", "原宿", "原宿"},
    {"이케부쿠로", "池袋", "池袋"},
    {"우에노", "上野", "上野"},
    {"긴자", "銀座", "银座"},
    {"아키하바라", "秋葉原", "秋叶原"},
    {"나고야", "名古屋", "名古屋"},
    {"후쿠오카", "福岡", "福冈"},
    {"삿포로", "札幌", "札幌"},
    {"요코하마", "横浜", "横滨"},
    {"고베", "神戸", "神户"},
    {"하네다", "羽田", "羽田"},
    {"나리타", "成田", "成田"},
    {"오키나와", "沖縄", "冲绳"},
    {"롯폰기", "六本木", "六本木"},
    {"시나가와", "品川", "品川"},
    {"우메다", "梅田", "梅田"},
    {"하카타", "博多", "博多"},
    {"신바시", "新橋", "新桥"},
    {"아사쿠사", "浅草", "浅草"},
    {"서울", "ソウル", "首尔"},
    {"부산", "釜山", "釜山"},
    {"인천", "仁川", "仁川"},
    {"제주", "済州", "济州"},
    {"강남", "江南", "江南"},
    {"홍대", "弘大", "弘大"},
    {"명동", "明洞", "明洞"},
    {"판교", "板橋", "板桥"},
    {"잠실", "蚕室", "蚕室"},
    {"여의도", "汝矣島", "汝矣岛"},
    {"이태원", "梨泰院", "梨泰院"},
    {"종로", "鍾路", "钟路"},
    {"동대문", "東大門", "东大门"},
    {"신촌", "新村", "新村"},
    {"김포", "金浦", "金浦"},
    {"베이징", "北京", "北京"},
    {"상하이", "上海", "上海"},
    {"광저우", "広州", "广州"},
    {"홍콩", "香港", "香港"},
    {"타이베이", "台北", "台北"},
    {"칭다오", "青島", "青岛"},
}};

// Family-name spellings person uses for a single leading syllable instead of latin.
constexpr std::array<std::pair<std::string_view, std::string_view>, 75> familyNameTable = {{
    {"김", "Kim"},
    {"이", "Lee"},
    {"박", "Park"},
    {"최", "Choi"},
    {"정", "Jung"},
    {"강", "Kang"},
    {"조", "Cho"},
    {"윤", "Yoon"},
    {"장", "Jang"},
    {"임", "Lim"},
    {"한", "Han"},
    {"오", "Oh"},
    {"서", "Seo"},
    {"신", "Shin"},
    {"권", "Kwon"},
    {"황", "Hwang"},
    {"안", "Ahn"},
    {"송", "Song"},
    {"류", "Ryu"},
    {"유", "Yoo"},
    {"홍", "Hong"},
    {"전", "Jeon"},
    {"고", "Ko"},
    {"문", "Moon"},
    {"양", "Yang"},
    {"손", "Son"},
    {"배", "Bae"},
    {"백", "Baek"},
    {"허", "Heo"},
    {"남", "Nam"},
    {"심", "Shim"},
    {"노", "Noh"},
    {"하", "Ha"},
    {"곽", "Kwak"},
    {"성", "Sung"},
    {"차", "Cha"},
    {"주", "Joo"},
    {"우", "Woo"},
    {"구", "Koo"},
    {"민", "Min"},
    {"진", "Jin"},
    {"나", "Na"},
    {"지", "Ji"},
    {"엄", "Um"},
    {"채", "Chae"},
    {"원", "Won"},
    {"천", "Cheon"},
    {"방", "Bang"},
    {"공", "Kong"},
    {"현", "Hyun"},
    {"변", "Byun"},
    {"여", "Yeo"},
    {"추", "Choo"},
    {"도", "Do"},
    {"소", "So"},
    {"석", "Seok"},
    {"선", "Sun"},
    {"설", "Seol"},
    {"마", "Ma"},
    {"길", "Gil"},
    {"연", "Yeon"},
    {"위", "Wi"},
    {"표", "Pyo"},
    {"명", "Myung"},
    {"기", "Ki"},
    {"반", "Ban"},
    {"왕", "Wang"},
    {"금", "Geum"},
    {"옥", "Ok"},
    {"육", "Yuk"},
    {"인", "In"},
    {"맹", "Maeng"},
    {"제", "Je"},
    {"모", "Mo"},
    {"탁", "Tak"},
}};

// Spellings given uses for these syllables instead of latin, one syllable at a time.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> usualTable = {{
    {"훈", "hoon"},
    {"현", "hyun"},
    {"우", "woo"},
    {"영", "young"},
    {"희", "hee"},
    {"준", "jun"},
    {"정", "jung"},
    {"경", "kyung"},
    {"승", "seung"},
    {"성", "sung"},
    {"은", "eun"},
    {"주", "ju"},
    {"수", "su"},
    {"규", "kyu"},
    {"혁", "hyuk"},
    {"형", "hyung"},
    {"석", "seok"},
    {"철", "cheol"},
    {"순", "soon"},
    {"숙", "sook"},
    {"운", "un"},
    {"국", "guk"},
}};

constexpr const auto& initials = initialLetters;
constexpr const auto& vowels = vowelLetters;
constexpr const auto& finals = finalLetters;
// The letters a final consonant takes before a syllable beginning with ㅇ, indexed like finals. An
// empty entry spells nothing for that final.
constexpr std::array<std::string_view, 28> linked = {"",  "g",  "kk", "ks", "n",  "nj", "n",  "d", "r",  "lg",
                                                     "lm", "lb", "ls", "lt", "lp", "r",  "m",  "b", "bs", "s",
                                                     "ss", "ng", "j",  "ch", "k",  "t",  "p",  ""};

// Initial consonant indexes the sound changes look at.
constexpr int initialN = 2;   // ㄴ
constexpr int initialR = 5;   // ㄹ
constexpr int initialM = 6;   // ㅁ
constexpr int initialNone = 11;  // ㅇ
constexpr int finalNg = 21;   // ㅇ

struct Suffix {
    std::string_view korean;
    std::string_view latin;
};
// Korean suffix words after a place and what placeForm appends for each; 시 appends nothing.
constexpr std::array<Suffix, 10> suffixes = {{
    {"역", " Station"},
    {"동", "-dong"},
    {"구", "-gu"},
    {"시", ""},
    {"군", "-gun"},
    {"시장", " Market"},
    {"공항", " Airport"},
    {"터미널", " Terminal"},
    {"공원", " Park"},
    {"대교", " Bridge"},
}};

// --- patterns ------------------------------------------------------------------

const Find::Pattern hangulPairPattern{R"([가-힣]{2})"};
constexpr std::string_view placeHead = R"((?<![가-힣])()";
// Groups: 1 the place, 2 a suffix word, 3 a 가 block number, 4 역 after the block, 5 an exit number.
// The head bars Hangul before the name. The lookahead lets it end in a particle or ending followed
// by non-Hangul or the end, or in words such as 쪽 and 근처, so a key inside a longer Hangul word is
// not replaced.
constexpr std::string_view placeTail =
    R"()(역|동|구|시장|시|군|공항|터미널|공원|대교)?(?: ?([0-9]{1,2})가(역)?)?(?: ?([0-9]{1,2})번 ?출구)?)"
    R"((?=(?:에서|에|으로|로|까지|부터|이랑|랑|하고|은|는|이|가|을|를|도|의|만|와|과|이나|나|역시)?(?:는|은|도|만|부터|요|이요|이야|야|예요|이에요|입니다|인데|이고|이면|쪽|근처)?(?:[^가-힣]|$)|쪽|근처|앞|뒤|옆|출발|도착|맛집))";
// Matches a road name of two to five syllables ending in 로, 길 or 대로, optionally with a numbered
// side street (groups 3 and 4). A building number such as 47 or 12-3 must follow, and it stays in
// the text.
const Find::Pattern roadPattern{
    R"((?<![가-힣])([가-힣]{2,5})(로|길|대로)(?:([0-9]{1,3})번?(길))? ?(?=[0-9]{1,4}(?:-[0-9]{1,3})?(?:[ ,.]|번지|호|$)))"};
// Words that roadForm leaves alone when they come before a road word.
const Find::Pattern ordinaryRoadWordPattern{
    R"(^(?:그대|바|따|새|서|위|아래|앞|뒤|옆|별|정말|진짜|회사|학교|집|여기|거기|저기|어디|지하|지상|영어|한국어|일본어)$)"};
// Takes only a 동 straight after a district already written with -gu, so this pass depends on the
// place pass having run first.
const Find::Pattern neighbourhoodPattern{R"((?<=-gu )([가-힣]{2,4})(동)(?=[ ,0-9]|$))"};
// Group 1 is two to four syllables before 님 or 씨 (alone or with a particle), or before a job title
// in the form Names::jobTitleAlternation gives. Group 2 is a common family-name syllable plus two
// syllables before a word such as 한테 or 에게.
const Find::Pattern personPattern{
    std::string(R"((?<![가-힣])([가-힣]{2,4})(?= ?(?:님|씨)(?![가-힣])| ?(?:님|씨)(?:께|이|가|은|는|도|의|과|와|하고|한테|에게|을|를))") + "| (?:" +
    Names::jobTitleAlternation(&Names::JobTitle::romanised) +
    R"()님?)|(?<![가-힣])([김이박최정강조윤장임한오서신권황안송류유홍전고문양손배백허남심노하곽성차주우구민][가-힣]{2})(?=한테|에게|께|이랑|님|씨))"};
constexpr std::string_view hanHead = R"((?<![가-힣])()";
// Group 2 takes 역 or 공항, which han turns into the matching Japanese or Chinese word.
constexpr std::string_view hanTail =
    R"()(역|공항)?(?=[^가-힣]|에서|에는|에도|에|으로|로|까지|부터|은|는|이|가|을|를|의|도|행|발|쪽|점|시내|시청|호텔|사무실|본사|지사|$))";
// Trailing English words stripped from a Latin form before missing looks for it. This lets
// "Gangnam Station" count as kept when the translation has "Gangnam".
const Find::Pattern keptSuffixPattern{
    R"( (?:station|exit [0-9]+|market|park|airport|bridge|terminal|river|island)$)"};

// --- table building --------------------------------------------------------------

std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::unordered_map<std::string_view, std::string_view> parsePlaces(std::string_view literal) {
    std::unordered_map<std::string_view, std::string_view> map;
    std::size_t start = 0;
    // Entries end at a comma or a line break, and empty ones are skipped. The first space splits
    // key from value, so values may hold spaces ("Jeju Island"). Looping while start equals the
    // size lets the last entry be read, and try_emplace keeps the first value of a repeated key.
    while (start <= literal.size()) {
        std::size_t end = literal.find_first_of(",\n\r", start);
        if (end == std::string_view::npos) end = literal.size();
        const std::string_view entry = trimSpacesAndTabs(literal.substr(start, end - start));
        const std::size_t space = entry.find(' ');
        if (!entry.empty() && space != std::string_view::npos) {
            map.try_emplace(entry.substr(0, space), entry.substr(space + 1));
        }
        start = end + 1;
    }
    return map;
}

const Names::WordSet& alsoWords() {
    static const Names::WordSet set = [] {
        Names::WordSet words;
        std::size_t i = 0;
        // Split on spaces once, on first use.
        while (i < alsoWordsLiteral.size()) {
            while (i < alsoWordsLiteral.size() && alsoWordsLiteral[i] == ' ') ++i;
            const std::size_t start = i;
            while (i < alsoWordsLiteral.size() && alsoWordsLiteral[i] != ' ') ++i;
            if (i > start) words.insert(alsoWordsLiteral.substr(start, i - start));
        }
        return words;
    }();
    return set;
}

template <std::size_t N>
std::unordered_map<std::string_view, std::string_view> pairMap(
    const std::array<std::pair<std::string_view, std::string_view>, N>& table) {
    // Built by inserting each pair in table order, so a repeated key keeps its first value.
    return {table.begin(), table.end()};
}

const std::unordered_map<std::string_view, std::string_view>& familyNames() {
    static const auto map = pairMap(familyNameTable);
    return map;
}

const std::unordered_map<std::string_view, std::string_view>& usual() {
    static const auto map = pairMap(usualTable);
    return map;
}

// A linear search of the table; the first match wins.
const HanPlace* hanPlace(std::string_view korean) {
    for (const HanPlace& place : hanPlaces) {
        if (place.korean == korean) return &place;
    }
    return nullptr;
}

// Keys longest first (in characters), so that 강남역 wins over 강남.
std::vector<std::string_view> longestFirst(std::vector<std::string_view> keys, bool descendingTies) {
    // Ties are broken by byte order, ascending or descending as asked. This keeps the pattern text
    // fixed even though places() iterates in hash order.
    std::sort(keys.begin(), keys.end(), [descendingTies](std::string_view a, std::string_view b) {
        const std::size_t la = platform::characterCount(a);
        const std::size_t lb = platform::characterCount(b);
        if (la != lb) return la > lb;
        return descendingTies ? a > b : a < b;
    });
    return keys;
}

// Every place of the table (read from the constant literal above).
const Find::Pattern placePattern{[] {
    std::vector<std::string_view> keys;
    for (const auto& [key, value] : places()) keys.push_back(key);
    std::string alternatives;
    for (const std::string_view key : longestFirst(std::move(keys), false)) {
        if (!alternatives.empty()) alternatives.push_back('|');
        // Each key is escaped so that it matches literally.
        alternatives.append(Find::escapedPattern(key));
    }
    // Regex alternation takes the first alternative that fits, which is why keys go longest first.
    return std::string(placeHead) + alternatives + std::string(placeTail);
}()};

const Find::Pattern hanPattern{[] {
    std::vector<std::string_view> keys;
    for (const HanPlace& place : hanPlaces) keys.push_back(place.korean);
    std::string alternatives;
    for (const std::string_view key : longestFirst(std::move(keys), true)) {
        if (!alternatives.empty()) alternatives.push_back('|');
        // Han keys go in unescaped; every one in the table is plain Hangul.
        alternatives.append(key);
    }
    return std::string(hanHead) + alternatives + std::string(hanTail);
}()};

// --- text helpers ----------------------------------------------------------------

std::string capitalised(std::string_view text) {
    // Only the first character is upper-cased and the rest is kept, so "seoul-ro" gives
    // "Seoul-ro".
    if (text.empty()) return {};
    const std::string_view first = platform::prefixCharacters(TextScan::cutAtScalar(text, 64), 1);
    std::string out = platform::uppercased(first);
    out.append(text.substr(first.size()));
    return out;
}

// Lower-cased, letters and numbers only.
std::string key(std::string_view text) {
    // Lower-cases the text, then keeps only scalars in a Unicode letter or number category.
    // "Hongik Univ." gives "hongikuniv".
    const std::string lower = platform::lowercased(text);
    std::string out;
    out.reserve(lower.size());
    std::size_t i = 0;
    while (i < lower.size()) {
        const std::size_t start = i;
        const char32_t c = TextScan::nextScalar(lower, i);
        if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) {
            out.append(lower, start, i - start);
        }
    }
    return out;
}

const std::string* group(const Find::Groups& groups, std::size_t index) {
    if (index >= groups.size() || !groups[index]) return nullptr;
    return &*groups[index];
}

// Replaces every match that has a form. ICU's matches never overlap, so the
// text is rebuilt front to back in one pass, which gives what replacing from
// the last match to the first gives; the puts are added last to first.
template <class Form>
void replaceMatches(std::string& text, std::vector<Put>& puts, const Find::Pattern& pattern, Form form) {
    const auto matches = Find::ranges(pattern, text);
    if (matches.empty()) return;
    const std::u16string units = platform::toUtf16(text);
    std::u16string out;
    out.reserve(units.size() + units.size() / 2);
    std::vector<Put> made;
    std::size_t done = 0;
    for (const Find::Match& match : matches) {
        const std::size_t location = match.range.location;
        const std::size_t length = match.range.length;
        // Matches come as UTF-16 ranges, hence the copy in UTF-16 units. A match that starts
        // before the end of the last replacement, or runs past the text, is skipped.
        if (location < done || location + length > units.size()) continue;
        std::optional<std::string> replacement = form(match.groups);
        // When a form declines, done does not move, so the match text is copied along with the
        // next stretch.
        if (!replacement) continue;
        const std::string matched = match.groups.empty() || !match.groups[0] ? std::string() : *match.groups[0];
        // Each put pairs the matched text with its replacement, both without edge spaces or tabs,
        // so roadForm's trailing space is not recorded.
        made.push_back(Put{std::string(trimSpacesAndTabs(matched)), std::string(trimSpacesAndTabs(*replacement))});
        out.append(units, done, location - done);
        out.append(platform::toUtf16(*replacement));
        done = location + length;
    }
    // If every form declined, the text and the puts are left as they were.
    if (made.empty()) return;
    out.append(units, done, std::u16string::npos);
    text = platform::fromUtf16(out);
    puts.insert(puts.end(), made.rbegin(), made.rend());
}

std::optional<std::string> placeForm(const Find::Groups& groups) {
    const std::string* name = group(groups, 1);
    if (name == nullptr) return std::nullopt;
    const auto found = places().find(*name);
    if (found == places().end()) return std::nullopt;
    const std::string* suffixWord = group(groups, 2);
    const std::string* block = group(groups, 3);
    const std::string* blockStation = group(groups, 4);
    const std::string* exit = group(groups, 5);
    // A bare word from alsoWords stays as it is. "구리" stays, while "구리시" becomes "Guri" because 시
    // appends nothing.
    if (alsoWords().contains(*name) && suffixWord == nullptr && block == nullptr && exit == nullptr) {
        return std::nullopt;
    }
    std::string_view suffix;
    if (suffixWord != nullptr) {
        for (const Suffix& pair : suffixes) {
            if (pair.korean == *suffixWord) {
                suffix = pair.latin;
                break;
            }
        }
    }
    const std::string_view value = found->second;
    // A suffix the table value already ends with is not added twice.
    if (value.ends_with(suffix)) suffix = {};
    std::string form(value);
    form.append(suffix);
    // With a block, a station and an exit, "종로3가역 5번 출구" becomes "Jongno 3-ga Station Exit 5".
    if (block != nullptr) form += " " + *block + "-ga";
    if (blockStation != nullptr) form += " Station";
    if (exit != nullptr) form += " Exit " + *exit;
    return form;
}

std::optional<std::string> roadForm(const Find::Groups& groups) {
    const std::string* name = group(groups, 1);
    const std::string* road = group(groups, 2);
    if (name == nullptr || road == nullptr) return std::nullopt;
    // A road the place table knows as a whole is left alone. For example, 세종대로 is read here as 세종대
    // + 로.
    if (places().contains(*name + *road)) return std::nullopt;
    if (Find::has(ordinaryRoadWordPattern, *name)) return std::nullopt;
    // Both parts are spelled with sound changes and the name is capitalised. A side street adds
    // its number and "-gil".
    std::string form = capitalised(latin(*name, false)) + "-" + latin(*road, false);
    if (const std::string* side = group(groups, 3)) form += " " + *side + "-gil";
    // The match may have taken the space before the building number, so one is always put back.
    form += " ";
    return form;
}

std::optional<std::string> neighbourhoodForm(const Find::Groups& groups) {
    const std::string* name = group(groups, 1);
    if (name == nullptr) return std::nullopt;
    // Any 동 after -gu is spelled with latin without looking in the place table.
    return capitalised(latin(*name, false)) + "-dong";
}

std::optional<std::string> personForm(const Find::Groups& groups) {
    const std::string* name = group(groups, 1);
    if (name == nullptr) name = group(groups, 2);
    if (name == nullptr) return std::nullopt;
    // A name that is itself a known given name is spelled with person. Otherwise it needs three or
    // more syllables, must pass Names::isName, and must end in two syllables that form a known
    // given name.
    if (Names::given().contains(*name)) return person(*name);
    if (platform::characterCount(*name) >= 3 && Names::isName(*name, true) &&
        Names::given().contains(platform::suffixCharacters(TextScan::lastAtScalar(*name, 256), 2))) {
        return person(*name);
    }
    return std::nullopt;
}

}  // namespace

const std::unordered_map<std::string_view, std::string_view>& places() {
    static const auto map = parsePlaces(placesLiteral);
    return map;
}

std::string latin(std::string_view input, bool byName) {
    const TextScan::Valid valid(input);
    const auto characters = platform::characters(valid.view());
    std::vector<std::optional<char32_t>> syllables;
    syllables.reserve(characters.size());
    // Non-syllables stay null and are copied unchanged. They also break any sound change, since
    // only neighbouring syllables are compared.
    for (const std::string_view character : characters) syllables.push_back(TextScan::syllableOf(character));

    std::string out;
    out.reserve(valid.view().size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (!syllables[i]) {
            out.append(characters[i]);
            continue;
        }
        const char32_t v = *syllables[i];
        const int initial = TextScan::initialOf(v);
        const int vowel = TextScan::medialOf(v);
        const int final = TextScan::finalOf(v);
        const std::optional<char32_t> previous = i > 0 ? syllables[i - 1] : std::nullopt;
        const std::optional<char32_t> next = i + 1 < characters.size() ? syllables[i + 1] : std::nullopt;

        std::string_view initialLetters = initials[static_cast<std::size_t>(initial)];
        // Without byName, the previous final changes this initial. A ㄹ after a final spelled l or
        // n is written l, a ㄴ after l is written l, and a ㄹ after m, ng, k, p or t is written n.
        if (!byName && previous && TextScan::finalOf(*previous) != 0) {
            const std::string_view p = finals[static_cast<std::size_t>(TextScan::finalOf(*previous))];
            if ((p == "l" || p == "n") && initial == initialR) {
                initialLetters = "l";
            } else if (p == "l" && initial == initialN) {
                initialLetters = "l";
            } else if ((p == "m" || p == "ng" || p == "k" || p == "p" || p == "t") && initial == initialR) {
                initialLetters = "n";
            }
        }
        out.append(initialLetters);
        out.append(vowels[static_cast<std::size_t>(vowel)]);

        if (final == 0) continue;
        std::string_view finalLetters = finals[static_cast<std::size_t>(final)];
        // For names, only a final before ㅇ changes. ㅇ stays ng, a final whose linked form is one
        // letter takes that letter, and any other final keeps its own spelling.
        if (byName) {
            if (next && TextScan::initialOf(*next) == initialNone) {
                if (final == finalNg) {
                    finalLetters = "ng";
                } else if (linked[static_cast<std::size_t>(final)].size() == 1) {
                    finalLetters = linked[static_cast<std::size_t>(final)];
                }
            }
        } else if (next) {
            const int nextInitial = TextScan::initialOf(*next);
            const bool nasal = nextInitial == initialN || nextInitial == initialM;
            if (nasal || nextInitial == initialR) {
                if (finalLetters == "k") {
                    finalLetters = "ng";
                } else if (finalLetters == "t") {
                    finalLetters = "n";
                } else if (finalLetters == "p") {
                    finalLetters = "m";
                } else if (finalLetters == "n" && nextInitial == initialR) {
                    finalLetters = "l";
                }
            } else if (nextInitial == initialNone) {
                finalLetters = final == finalNg ? std::string_view("ng") : linked[static_cast<std::size_t>(final)];
            }
        }
        out.append(finalLetters);
    }
    return out;
}

std::string given(std::string_view input) {
    const TextScan::Valid valid(input);
    std::string out;
    for (const std::string_view character : platform::characters(valid.view())) {
        // Each syllable is spelled alone, from usual or from latin with byName, so no sound change
        // runs between syllables. "영희" gives "young" + "hee", capitalised to "Younghee".
        const auto found = usual().find(character);
        if (found != usual().end()) {
            out.append(found->second);
        } else {
            out.append(latin(character, true));
        }
    }
    return capitalised(out);
}

std::string person(std::string_view input) {
    const TextScan::Valid valid(input);
    const std::string_view name = valid.view();
    const auto characters = platform::characters(name);
    // With fewer than three characters the whole text is treated as a given name, with no family
    // name split off.
    if (characters.size() < 3) return given(name);
    std::string family;
    std::string_view rest;
    const std::size_t firstTwo = characters[0].size() + characters[1].size();
    // A two-syllable family name from Names::familyPairs is tried first. Failing that, the first
    // syllable uses its table spelling, or latin capitalised, and the rest becomes the given name
    // after a space.
    if (Names::familyPairs().contains(name.substr(0, firstTwo))) {
        family = capitalised(latin(name.substr(0, firstTwo), true));
        rest = name.substr(firstTwo);
    } else {
        const auto found = familyNames().find(characters[0]);
        family = found != familyNames().end() ? std::string(found->second) : capitalised(latin(characters[0], true));
        rest = name.substr(characters[0].size());
    }
    return family + " " + given(rest);
}

Prepared ready(std::string_view input) {
    const TextScan::Valid valid(input);
    Prepared prepared{std::string(valid.view()), {}};
    // Text without two adjacent Hangul syllables is returned as it is, with no puts.
    if (!Find::has(hangulPairPattern, prepared.text)) return prepared;
    // The passes run in this order on one text. Places go first, so the road pass can skip roads
    // the table knows, and neighbourhoods see the -gu the place pass wrote.
    replaceMatches(prepared.text, prepared.put, placePattern, placeForm);
    replaceMatches(prepared.text, prepared.put, roadPattern, roadForm);
    replaceMatches(prepared.text, prepared.put, neighbourhoodPattern, neighbourhoodForm);
    replaceMatches(prepared.text, prepared.put, personPattern, personForm);
    return prepared;
}

Prepared han(std::string_view input, bool chinese) {
    const TextScan::Valid valid(input);
    Prepared prepared{std::string(valid.view()), {}};
    if (!Find::has(hangulPairPattern, prepared.text)) return prepared;

    const auto matches = Find::ranges(hanPattern, prepared.text);
    if (matches.empty()) return prepared;
    const std::u16string units = platform::toUtf16(prepared.text);
    std::u16string out;
    std::vector<Put> made;
    std::size_t done = 0;
    for (const Find::Match& match : matches) {
        const std::string* korean = group(match.groups, 1);
        const HanPlace* place = korean != nullptr ? hanPlace(*korean) : nullptr;
        const std::size_t location = match.range.location;
        const std::size_t length = match.range.length;
        // Works like replaceMatches, but the put records the Korean name and the bare target name,
        // without 駅, 站, 空港 or 机场.
        if (place == nullptr || location < done || location + length > units.size()) continue;
        const std::string_view name = chinese ? place->chinese : place->japanese;
        std::string_view suffix;
        if (const std::string* station = group(match.groups, 2)) {
            if (*station == "역") suffix = chinese ? "站" : "駅";
            if (*station == "공항") suffix = chinese ? "机场" : "空港";
        }
        made.push_back(Put{*korean, std::string(name)});
        out.append(units, done, location - done);
        out.append(platform::toUtf16(std::string(name) + std::string(suffix)));
        done = location + length;
    }
    if (made.empty()) return prepared;
    out.append(units, done, std::u16string::npos);
    prepared.text = platform::fromUtf16(out);
    // Puts are stored last match first, as replaceMatches stores them.
    prepared.put.assign(made.rbegin(), made.rend());
    return prepared;
}

std::vector<std::string> missing(const std::vector<Put>& puts, std::string_view input) {
    const TextScan::Valid valid(input);
    const std::string_view translation = valid.view();
    const std::string kept = key(translation);
    std::vector<std::string> lost;
    for (const Put& put : puts) {
        // A put counts as kept when the letters and numbers of its Latin form appear in the
        // translation's. A trailing word such as station or market is dropped from the form first.
        // A form starting "hangang" also counts when the translation writes "Han River", and any
        // put counts while its Korean text is still there.
        const std::string latinForm = Find::replace(keptSuffixPattern, platform::lowercased(put.latin), "");
        if (kept.find(key(latinForm)) != std::string::npos) continue;
        if (latinForm.starts_with("hangang") && kept.find("hanriver") != std::string::npos) continue;
        if (translation.find(put.korean) != std::string_view::npos) continue;
        // Lost puts are reported by their Latin form, in the order of puts.
        lost.push_back(put.latin);
    }
    return lost;
}

}  // namespace velmoran::Romanize
