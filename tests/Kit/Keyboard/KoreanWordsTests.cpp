// The Korean word table over fixture lists and over the shipped list.
#include "VelmoranKit/Keyboard/KoreanWords.hpp"

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {
namespace {

using Words = std::vector<std::string>;
using Codes = std::vector<std::uint8_t>;

Codes codes(std::string_view word) {
    const auto keys = KoreanWords::keys(word);
    if (!keys) return {};
    return Codes(keys->begin(), keys->end());
}

std::uint8_t code(std::string_view jamo) { return static_cast<std::uint8_t>(platform::toUtf32(jamo)[0] - 0x3130); }

std::string jamo(const Codes& list) {
    std::string out;
    for (auto c : list) out += platform::fromScalar(c + 0x3130);
    return out;
}

TEST(KoreanWords, KeyCodes) {
    EXPECT_EQ(codes("한"), (Codes{30, 31, 4}));
    EXPECT_EQ(codes("과"), (Codes{1, 39, 31}));
    EXPECT_EQ(codes("ㄲ"), (Codes{2}));
    EXPECT_EQ(codes("닭"), (Codes{7, 31, 9, 1}));
    EXPECT_FALSE(KoreanWords::keys("한a"));
    EXPECT_FALSE(KoreanWords::keys("한 글"));
    EXPECT_EQ(KoreanWords::keys(""), std::string());
}

TEST(KoreanWords, NeighboursRowByRow) {
    const std::vector<std::pair<const char*, const char*>> rows{
        {"ㅂ", "ㅈㅁ"},         {"ㅈ", "ㅂㄷㅁㄴ"},       {"ㄷ", "ㅈㄱㄴㅇ"},      {"ㄱ", "ㄷㅅㅇㄹ"},
        {"ㅅ", "ㄱㅛㄹㅎ"},     {"ㅛ", "ㅅㅕㅎㅗ"},       {"ㅕ", "ㅛㅑㅗㅓ"},      {"ㅑ", "ㅕㅐㅓㅏ"},
        {"ㅐ", "ㅑㅔㅏㅣ"},     {"ㅔ", "ㅐㅣ"},           {"ㅁ", "ㅂㅈㄴㅋ"},      {"ㄴ", "ㅈㄷㅁㅇㅋㅌ"},
        {"ㅇ", "ㄷㄱㄴㄹㅋㅌㅊ"}, {"ㄹ", "ㄱㅅㅇㅎㅌㅊㅍ"}, {"ㅎ", "ㅅㅛㄹㅗㅊㅍㅠ"}, {"ㅗ", "ㅛㅕㅎㅓㅍㅠㅜ"},
        {"ㅓ", "ㅕㅑㅗㅏㅠㅜㅡ"}, {"ㅏ", "ㅑㅐㅓㅣㅜㅡ"},   {"ㅣ", "ㅐㅔㅏㅡ"},      {"ㅋ", "ㅁㄴㅇㅌ"},
        {"ㅌ", "ㄴㅇㄹㅋㅊ"},   {"ㅊ", "ㅇㄹㅎㅌㅍ"},     {"ㅍ", "ㄹㅎㅗㅊㅠ"},    {"ㅠ", "ㅎㅗㅓㅍㅜ"},
        {"ㅜ", "ㅗㅓㅏㅠㅡ"},   {"ㅡ", "ㅓㅏㅣㅜ"},
    };
    for (const auto& [key, neighbours] : rows) EXPECT_EQ(jamo(KoreanWords::beside(code(key))), neighbours) << key;
    EXPECT_EQ(KoreanWords::beside(code("ㄲ")), KoreanWords::beside(code("ㄱ")));
    EXPECT_EQ(jamo(KoreanWords::struck(code("ㄱ"))), "ㄷㅅㅇㄹㄲ");
    EXPECT_EQ(jamo(KoreanWords::struck(code("ㅏ"))), "ㅑㅐㅓㅣㅜㅡ");
    EXPECT_EQ(jamo(KoreanWords::struck(code("ㅖ"))), "ㅐㅣㅔ");
}

TEST(KoreanWords, LookupsOnAFixtureList) {
    const KoreanWords table({"한국", "한글", "하나", "한", "학교", "한국어", "한국", "hello", "가방", "가나"});
    EXPECT_EQ(table.count(), 9u) << "the Latin word is left out, the repeat kept";
    EXPECT_TRUE(table.has("한", true));
    EXPECT_TRUE(table.has("한구", false)) << "the keys of 한국 begin with those of 한구";
    EXPECT_FALSE(table.has("한구", true));
    EXPECT_FALSE(table.has("hello", false));
    EXPECT_EQ(table.rank("한국"), 0);
    // By keys: 하나 (ㅎㅏㄴㅏ) continues the keys of 한 (ㅎㅏㄴ).
    EXPECT_EQ(table.completions("한", 10), (Words{"한국", "한글", "하나", "한국어", "한국"}));
    EXPECT_EQ(table.completions("한", 1), (Words{"한국"}));
    EXPECT_TRUE(table.completions("한", 0).empty());
    EXPECT_TRUE(table.completions("han", 3).empty());
    // ㅡ beside the last key ㅜ reaches 한글.
    EXPECT_EQ(table.slips("한구", 5).front(), "한글");
    EXPECT_TRUE(table.slips("하", 5).empty()) << "two keys";
    const KoreanWords slips({"가나다", "가나사", "가마다"});
    // The last key ㅏ: its neighbours give nothing; the key before (ㄷ of 다)…
    EXPECT_EQ(slips.slips("가나가", 5), (Words{"가나다", "가나사"}));
}

TEST(KoreanWords, CorrectionsAndNextKeys) {
    const KoreanWords table({"학교", "한국어", "가나다라마바사아"});
    EXPECT_EQ(table.correction("학교"), std::nullopt) << "listed";
    EXPECT_EQ(table.correction("하"), std::nullopt) << "fewer than 3 codes";
    EXPECT_EQ(table.correction("핫교"), "학교") << "ㅅ is struck for ㄱ";
    EXPECT_EQ(table.correction("한국오"), "한국어");
    std::string long31;
    for (int i = 0; i < 11; ++i) long31 += "가";  // 22 codes
    EXPECT_EQ(table.correction(long31 + "각각각"), std::nullopt);  // 31 codes
    // Eight codes or more: any jamo may replace a key.
    EXPECT_EQ(table.correction("가나다라마바사어"), "가나다라마바사아");

    const KoreanWords next({"가나", "가다", "가라"});
    EXPECT_EQ(next.nextKeys("ㄱ"), std::nullopt) << "one key";
    const auto weights = next.nextKeys("가");
    ASSERT_TRUE(weights);
    double sum = 0;
    for (const auto& [key, weight] : *weights) sum += weight;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    std::vector<std::string> words(501, "고");
    words[0] = "가나";
    words[500] = "가다";
    const auto ratio = KoreanWords(words).nextKeys("가");
    ASSERT_TRUE(ratio);
    EXPECT_NEAR(ratio->at("ㄴ") / ratio->at("ㄷ"), 2.0, 1e-9);
}

TEST(KoreanWords, SharedTableAndTheWordAtTheEnd) {
    KoreanWords::release();
    std::shared_ptr<const KoreanWords> first, second;
    std::thread a([&] { first = KoreanWords::table(); });
    std::thread b([&] { second = KoreanWords::table(); });
    a.join();
    b.join();
    EXPECT_EQ(first, second);
    KoreanWords::release();
    const auto fresh = KoreanWords::table();
    EXPECT_NE(fresh, first) << "built anew after release";
    EXPECT_EQ(first->count(), fresh->count()) << "the old table still serves its holder";
    EXPECT_EQ(fresh->count(), 8935u);  // as SOURCES.md records
    EXPECT_EQ(fresh->rank("이"), 0);
    EXPECT_TRUE(fresh->has("안녕하세요", true));

    EXPECT_EQ(LanguageInfo::koreanWord("abc한글"), "한글");
    EXPECT_EQ(LanguageInfo::koreanWord("한글 "), "");
    EXPECT_EQ(LanguageInfo::koreanWord("가ㅎ"), "가ㅎ");
    EXPECT_EQ(LanguageInfo::koreanWord("가\u1100\u1161"), "") << "conjoining jamo stop the walk";
}

}  // namespace
}  // namespace velmoran
