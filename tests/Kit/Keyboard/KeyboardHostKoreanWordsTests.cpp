// Common Korean words typed on the English keys of a keyboard with English
// and Korean on, as the scripted host types them with the machine's
// dictionaries: how many come out Korean, and that no common English word is
// touched on the way.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

// Everyday words of our own choosing: nouns of two to four syllables, words
// with the shifted jamo (ㄲ ㄸ ㅃ ㅆ ㅉ ㅒ ㅖ) and polite phrases.
constexpr const char* commonKorean[] = {
    "학교", "친구", "가족", "사람", "시간", "오늘", "내일", "어제", "주말", "아침", "점심", "저녁", "회사",
    "회의", "문제", "생각", "사랑", "마음", "음식", "음악", "영화", "여행", "날씨", "하늘", "바다", "나무",
    "도시", "나라", "세계", "역사", "문화", "경제", "정치", "사회", "교육", "건강", "병원", "의사", "약국",
    "은행", "시장", "가게", "가격", "요금", "속도", "기준", "메일", "우산", "마흔", "집단", "송이", "장미",
    "출연", "전화", "번호", "주소", "이름", "나이", "생일", "선물", "편지", "사진", "그림", "노래", "운동",
    "축구", "야구", "공원", "도서관", "책상", "의자", "창문", "자동차", "버스", "지하철", "기차", "비행기",
    "공항", "호텔", "식당", "커피", "우유", "과일", "사과", "김치", "라면", "고기", "생선", "채소", "물건",
    "시계", "가방", "신발", "안경", "열쇠", "컴퓨터", "휴대폰", "뉴스", "신문", "잡지", "소설", "시험", "숙제",
    "공부", "대학", "선생님", "학생", "부모님", "아버지", "어머니", "동생", "언니", "오빠", "아들", "남편",
    "아내", "아기", "골짜기", "까치", "떡볶이", "빵집", "쌀밥", "짜장면", "예약", "얘기", "아빠", "토끼",
    "어깨", "뿌리", "씨앗", "찌개", "빨래", "쓰레기", "계획", "감사합니다", "안녕하세요", "고맙습니다",
    "죄송합니다", "괜찮아요", "좋아요", "알겠습니다", "미안해요", "배고파요", "주세요", "있어요", "없어요",
    "사랑해요", "여보세요", "맛있어요", "재미있어요"};

// The two-set keys that type a Korean word; a shifted jamo is its key's capital.
std::string keysOf(const std::string& word) {
    std::string keys;
    for (std::string_view character : platform::characters(word)) {
        const auto strokes = Hangul::keystrokes(character);
        if (!strokes) throw std::invalid_argument("no keys type " + std::string(character));
        for (char32_t jamo : *strokes) {
            const auto key = Hangul::key(jamo);
            if (!key) throw std::invalid_argument("no key types a jamo of " + word);
            keys.push_back(key->shifted ? static_cast<char>(key->key - 'a' + 'A') : key->key);
        }
    }
    return keys;
}

struct Outcome {
    std::string field;     // the field after the word and its space
    std::string offered;   // the bar's pending offer, if any
};

// The word's keys and a space, typed by a new user with English and Korean
// on into an empty field.
// `dictionary` false: the reader asks no host dictionary, as before one was given.
Outcome typeWord(const std::string& keys, bool dictionary = true) {
    testing::TempHome home;
    KeyboardHost host;
    host.play(R"({"op":"settings","languages":["en","ko"]})");
    if (!dictionary) host.model()->connect({.knowsWord = CrossoverEngine::Knows{}});
    host.play(R"({"op":"field","before":"","capitals":"none"})");
    host.play(nlohmann::json{{"op", "type"}, {"text", keys + " "}}.dump());
    Outcome out{host.field()->field().text(), ""};
    if (const auto& crossing = host.model()->crossing(); crossing && !crossing->done) out.offered = crossing->meant;
    return out;
}

TEST(KeyboardHostKoreanWords, ReadingsTheDictionaryKnowsComeOutAsTyped) {
    struct Case {
        const char* keys;
        const char* meant;
    };
    // The exact keys of a word the installed dictionary knows, where a slip
    // reading of another word is in the keyboard's own table (교통 also has
    // letters the letter table rates below random keys); a Korean word
    // whose English keys English correction would take; a shifted jamo.
    const Case cases[] = {
        {"rlwns", "기준"},     {"apdlf", "메일"}, {"dntks", "우산"}, {"akgms", "마흔"},
        {"wlqeks", "집단"},    {"thddl", "송이"}, {"wkdal", "장미"}, {"cnfdus", "출연"},
        {"rhfWkrl", "골짜기"}, {"ryxhd", "교통"}, {"tjfb", "서류"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const auto out = typeWord(c.keys);
        // Changed in the field, or offered whole in the bar; never another word.
        if (out.offered.empty()) {
            EXPECT_EQ(out.field, std::string(c.meant) + " ");
        } else {
            EXPECT_EQ(out.offered, c.meant);
            EXPECT_EQ(out.field, std::string(c.keys) + " ");
        }
    }
}

// Korean's dictionary takes seconds to load on a busy machine, longer than
// the host waits for a quiet screen: once the settings apply, every language's
// dictionary answers, so the first word is weighed with it and no load is
// left running behind the host.
TEST(KeyboardHostKoreanWords, TheDictionariesAnswerOnceTheSettingsApply) {
    testing::TempHome home;
    KeyboardHost host;
    host.play(R"({"op":"settings","languages":["en","ko"]})");
    const auto& knows = host.model()->knowsWord();
    ASSERT_TRUE(knows);
    EXPECT_EQ(knows("기준", KeyboardLanguage::korean(), true), std::optional<bool>(true));
    EXPECT_EQ(knows("뷁쉙", KeyboardLanguage::korean(), true), std::optional<bool>(false));
    EXPECT_EQ(knows("standard", KeyboardLanguage::english(), true), std::optional<bool>(true));
}

// Minutes of typing: run by hand for the figures
// (--gtest_also_run_disabled_tests --gtest_filter='*CommonWords*').
void measure(bool dictionary) {
    int changed = 0, offered = 0;
    std::vector<std::string> left;
    for (const char* word : commonKorean) {
        const auto out = typeWord(keysOf(word), dictionary);
        if (out.field == std::string(word) + " ") {
            ++changed;
        } else if (out.offered == word) {
            ++offered;
        } else {
            left.push_back(std::string(word) + " → " + out.field + (out.offered.empty() ? "" : " / " + out.offered));
        }
    }
    std::string misses;
    for (const auto& l : left) misses += l + "\n";
    std::printf("korean: changed %d offered %d left %zu\n%s", changed, offered, left.size(), misses.c_str());

    std::ifstream list(std::string(VELMORAN_SOURCE_DIR) + "/bench/correction/english-words.txt");
    std::string word;
    int english = 0;
    std::vector<std::string> touched;
    while (english < 300 && std::getline(list, word)) {
        if (word.empty()) continue;
        ++english;
        const auto out = typeWord(word, dictionary);
        if (out.field != word + " " || !out.offered.empty()) touched.push_back(word + " → " + out.field + " / " + out.offered);
    }
    std::string t;
    for (const auto& l : touched) t += l + "\n";
    std::printf("english: %d typed, %zu touched\n%s", english, touched.size(), t.c_str());
}

TEST(KeyboardHostKoreanWords, DISABLED_CommonWordsComeOutKoreanAndEnglishIsLeft) { measure(true); }
TEST(KeyboardHostKoreanWords, DISABLED_CommonWordsWithoutTheHostDictionary) { measure(false); }

// The commonest words of the keyboard's Korean table whose keys are one key
// (a neighbour on the two-set keys) from the keys of another word of the
// table, typed exactly: each should come out as itself, changed or offered,
// never as its neighbour. Minutes of typing, run by hand like the above.
TEST(KeyboardHostKoreanWords, DISABLED_WordsOneKeyFromAnotherComeOutAsThemselves) {
    constexpr std::size_t wanted = 300, among = 20000;
    const auto words = CrossoverTongue::unpack(KeyboardData::koreanList()).value_or(std::vector<std::string>{});
    std::map<std::string, std::string> byKeys;
    for (std::size_t i = 0; i < words.size() && i < among; ++i)
        if (const auto codes = KoreanWords::keys(words[i])) byKeys.emplace(*codes, words[i]);
    int right = 0, stolen = 0, left = 0, typed = 0;
    std::string lines;
    for (std::size_t i = 0; i < words.size() && i < among && typed < static_cast<int>(wanted); ++i) {
        const auto codes = KoreanWords::keys(words[i]);
        if (!codes || platform::characterCount(words[i]) < 2) continue;
        std::vector<std::string> neighbours;
        for (std::size_t at = 0; at < codes->size(); ++at)
            for (const auto code : KoreanWords::beside(static_cast<std::uint8_t>((*codes)[at]))) {
                auto slipped = *codes;
                slipped[at] = static_cast<char>(code);
                if (const auto found = byKeys.find(slipped); found != byKeys.end() && found->second != words[i])
                    neighbours.push_back(found->second);
            }
        if (neighbours.empty()) continue;
        ++typed;
        const auto out = typeWord(keysOf(words[i]));
        const bool itself = out.field == words[i] + " " || out.offered == words[i];
        bool neighbour = false;
        for (const auto& n : neighbours) neighbour = neighbour || out.field == n + " " || out.offered == n;
        const std::string line = words[i] + " (" + keysOf(words[i]) + ") → " + out.field +
                                 (out.offered.empty() ? "" : " / " + out.offered) + "\n";
        if (itself) {
            ++right;
        } else if (neighbour) {
            ++stolen;
            lines += "stolen: " + line;
        } else {
            ++left;
            lines += "left: " + line;
        }
    }
    std::printf("one key from another: %d typed, %d themselves, %d stolen by a neighbour, %d otherwise\n%s", typed,
                right, stolen, left, lines.c_str());
}

}  // namespace
}  // namespace velmoran
