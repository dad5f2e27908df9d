/*
 * Builds the per-language CrossoverTongue from catalog layouts and checks each of its parts. Text
 * is broken into key strokes: Hangul into jamo and Vietnamese into telex letters, with canonical
 * and folded forms and script classes. Word tables give shares by position weight, and letter
 * tables choose their order by alphabet size, copy rows for unseen contexts, and set stop and
 * go-on costs. A tongue combines these with key places taken from the layout at a width of 393,
 * moved by learnt touch offsets, and it degrades when the width is zero or NaN or the language is
 * unknown.
 */
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

namespace velmoran {
namespace {

using Strokes = std::vector<std::string>;

std::shared_ptr<const LanguageLayout> layoutOf(const std::string& code) {
    // Uses the language's first catalog layout with dollar currency keys.
    return LanguageCatalog::layout(LanguageCatalog::info(code)->layouts.front(), CurrencyKeys::dollar());
}

CrossoverTongue tongue(const std::string& code, std::optional<TouchCalibration> learned = std::nullopt) {
    return CrossoverTongue({code}, layoutOf(code), 393, false, false, learned);
}

// Linear search by place id; returns nullptr when no place has that id.
const CrossoverTongue::Place* place(const CrossoverTongue& t, std::string_view id) {
    for (const auto& p : t.places)
        if (p.id == id) return &p;
    return nullptr;
}

TEST(CrossoverForms, StrokesOfKoreanAndVietnameseAndOtherLetters) {
    const struct {
        std::string text, language;
        bool signs;
        Strokes strokes;
    } cases[] = {
        {"한", "ko", false, {"ㅎ", "ㅏ", "ㄴ"}},
        {"와", "ko", false, {"ㅇ", "ㅗ", "ㅏ"}},
        {"닭", "ko", false, {"ㄷ", "ㅏ", "ㄹ", "ㄱ"}},
        {"ㄱ", "ko", false, {"ㄱ"}},
        {"a한", "ko", false, {"a", "ㅎ", "ㅏ", "ㄴ"}},
        {"\u1112\u1161\u11AB", "ko", false, {"ㅎ", "ㅏ", "ㄴ"}},  // conjoining jamo compose first
        {"người", "vi", false, {"n", "g", "u", "o", "w", "i", "f"}},
        {"Café", "fr", false, {"c", "a", "f", "é"}},
        {"don't 7", "en", false, {"d", "o", "n", "t"}},
        {"a7", "en", true, {"a", "7"}},
        {"İ", "tr", false, {"i"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrossoverTongue::strokes(c.text, {c.language}, c.signs), c.strokes) << c.text;
}

TEST(CrossoverForms, TelexSpellings) {
    const struct {
        std::string text;
        bool tone;
        std::string telex;
    } cases[] = {
        {"người", true, "nguowif"}, {"người", false, "nguowi"}, {"đ", true, "dd"},   {"ă", true, "aw"},
        {"ê", true, "ee"},          {"tiếng việt", true, "tieeng vieetj"},           {"hóà", true, "hoaf"},
        {"", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CrossoverTongue::telex(c.text, c.tone), c.telex) << c.text;
}

TEST(CrossoverForms, PressedKeysOnVietnameseLayouts) {
    const auto vni = LanguageCatalog::layout("vi_VN-VNI.QWERTY", CurrencyKeys::dollar());
    const auto telex = layoutOf("vi");
    ASSERT_TRUE(vni);
    // On the VNI layout the digit keys 6 and 1 give the strokes "a" and "s". On the telex layout a
    // digit counts only when signs is true.
    EXPECT_EQ(CrossoverTongue::pressed("6", {{"vi"}, vni, false}), Strokes{"a"});
    EXPECT_EQ(CrossoverTongue::pressed("1", {{"vi"}, vni, false}), Strokes{"s"});
    EXPECT_EQ(CrossoverTongue::pressed("1", {{"vi"}, telex, true}), Strokes{"1"});
    EXPECT_EQ(CrossoverTongue::pressed("1", {{"vi"}, telex, false}), Strokes{});
    EXPECT_EQ(CrossoverTongue::pressed("É", {{"fr"}, layoutOf("fr"), false}), Strokes{"é"});
}

TEST(CrossoverForms, CanonicalAndFolded) {
    const struct {
        std::string text, language;
        bool signs;
        std::string canonical;
    } cases[] = {
        {"Café", "fr", false, "cafe"},
        {"don't", "en", false, "dont"},
        {"don\u2019t", "en", false, "dont"},
        {"λόγος", "el", false, "λογοσ"},
        {"a\u200Bb\u0301", "hi", true, "ab\u0301"},
        {"닭", "ko", false, "ㄷㅏㄹㄱ"},
        {"Người", "vi", false, "nguowif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrossoverTongue::canonical(c.text, {c.language}, c.signs), c.canonical) << c.text;
    // canonicalStart is canonical without the Vietnamese tone letter: "nguowi", not "nguowif".
    EXPECT_EQ(CrossoverTongue::canonicalStart("người", {"vi"}, false), "nguowi");
    EXPECT_EQ(CrossoverTongue::canonicalStart("Café", {"fr"}, false), "cafe");

    EXPECT_EQ(CrossoverTongue::folded("é"), "e");
    EXPECT_EQ(CrossoverTongue::folded("a"), "a");
    // Full-width Ａ folds to A with its case kept, and a lone combining mark has no folded form.
    EXPECT_EQ(CrossoverTongue::folded("Ａ"), "A");
    EXPECT_EQ(CrossoverTongue::folded("\u0301"), std::nullopt);
}

TEST(CrossoverForms, ScriptClasses) {
    EXPECT_EQ(CrossoverScript::of(U'é'), 1u);
    EXPECT_EQ(CrossoverScript::of(U'ж'), 3u);
    EXPECT_EQ(CrossoverScript::of(U'\u0301'), 0u);
    EXPECT_EQ(CrossoverScript::of(U'7'), 65536u);
    EXPECT_EQ(CrossoverScript::of(U'한'), 8u);
    EXPECT_NE(CrossoverScript::of(U'क'), CrossoverScript::of(U'ক'));
    // A string's class is that of its first letter after any leading marks. A string of only
    // marks, or an empty one, has none.
    EXPECT_EQ(CrossoverScript::of("\u0301b"), 1u);
    EXPECT_EQ(CrossoverScript::of("\u0301\u0300"), std::nullopt);
    EXPECT_EQ(CrossoverScript::of(""), std::nullopt);
}

TEST(CrossoverWordTable, SharesByHalving) {
    const auto position = [](std::size_t i) { return 1 / std::pow(static_cast<double>(i) + 2.7, 0.85); };
    // Duplicates merge and the empty string is dropped, leaving 4 words in byte order. Each word's
    // weight is the sum of the weights of its positions, so "abc" gets position(0) + position(4)
    // out of a total that leaves out position(2).
    const CrossoverWords words({"abc", "Z", "", "é", "abc", "b"}, position);
    ASSERT_EQ(words.count(), 4u);
    EXPECT_EQ(words.word(0), "Z");  // byte order: capitals before small letters, two-byte letters last
    EXPECT_EQ(words.word(3), "é");
    const double sum = position(0) + position(1) + position(3) + position(4) + position(5);
    EXPECT_NEAR(words.share("abc"), (position(0) + position(4)) / sum, 1e-6);
    // The empty prefix matches every word, so its share is 1.
    EXPECT_NEAR(words.shareStartingWith(""), 1.0, 1e-6);
    EXPECT_EQ(words.share("ab"), 0.f);
    // A prefix sums the shares of the words that start with it: only "abc" starts with "ab".
    EXPECT_NEAR(words.shareStartingWith("ab"), words.share("abc"), 1e-7);
    EXPECT_NEAR(words.shareStartingWith("abc"), words.share("abc"), 1e-7);
    EXPECT_EQ(words.shareStartingWith("x"), 0.f);
    EXPECT_EQ(words.share("abcd"), 0.f);

    // A single word takes the whole share, and an empty table gives 0 for everything.
    const CrossoverWords one({"solo"}, position);
    EXPECT_FLOAT_EQ(one.share("solo"), 1.f);
    const CrossoverWords none({}, position);
    EXPECT_EQ(none.share("a"), 0.f);
    EXPECT_EQ(none.shareStartingWith(""), 0.f);
}

std::vector<std::vector<std::string>> spelt(const std::vector<std::string>& words) {
    std::vector<std::vector<std::string>> out;
    for (const auto& w : words) out.push_back(CrossoverTongue::strokes(w, {"de"}, false));
    return out;
}

TEST(CrossoverLetterTable, CountingBoundsAndOrders) {
    // Seven letters are too few, however much text.
    EXPECT_FALSE(CrossoverLetters::counting(spelt(std::vector<std::string>(100, "abcdefg")), {}));
    // 45 letters give an order-3 table, 46 an order-2 one.
    const auto letters = [](int n) {
        std::vector<std::vector<std::string>> words;
        for (int k = 0; k < 3; ++k) {
            std::vector<std::string> word;
            for (int i = 0; i < n; ++i) word.push_back(platform::fromScalar(U'α' + static_cast<char32_t>(i)));
            words.push_back(word);
        }
        return words;
    };
    const auto order3 = CrossoverLetters::counting(letters(45), {});
    ASSERT_TRUE(order3);
    EXPECT_EQ(order3->order, 3);
    // The table has (count + 1)² rows by count columns at order 3, so 46·46·45, and (count + 1) by
    // count at order 2.
    EXPECT_EQ(order3->table.size(), 46u * 46 * 45);
    const auto order2 = CrossoverLetters::counting(letters(46), {});
    ASSERT_TRUE(order2);
    EXPECT_EQ(order2->order, 2);
    EXPECT_EQ(order2->table.size(), 47u * 46);
    // Weighted totals of exactly 60 are too thin: names of weight 1, 60 strokes.
    std::vector<std::vector<std::string>> names(6, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
    // Six names of 10 letters, at weight 1, give 60 strokes, which is not enough; one more
    // single-letter name brings it to 61, which is.
    EXPECT_FALSE(CrossoverLetters::counting({}, names));
    names.push_back({"a"});
    EXPECT_TRUE(CrossoverLetters::counting({}, names));
    // A context that never occurred copies the bigram row: after "b" the row
    // of (a, b) equals the row of (j, b), which never occurs either.
    const auto counted = CrossoverLetters::counting({}, names);
    const int a = *counted->number("a"), b = *counted->number("b"), j = *counted->number("j");
    for (int x = 0; x < counted->count; ++x) EXPECT_EQ(counted->byte(j, b, x), counted->byte(b, b, x));
    // The context a,b did occur (in "abc"), so its byte for c is lower than that of the unseen
    // context j,b.
    EXPECT_LT(counted->byte(a, b, *counted->number("c")), counted->byte(j, b, *counted->number("c")));
}

TEST(CrossoverLetterTable, StopAndGoOnCosts) {
    CrossoverLetters::Index index{{"a", 0}, {"b", 1}};
    // Six bytes are (2 + 1) rows by 2 columns at order 2. With no words counted, the stop cost is
    // −log 0.2 and the go-on cost −log 0.8.
    const CrossoverLetters empty(index, 2, std::vector<std::uint8_t>(6, 0), {});
    EXPECT_FLOAT_EQ(empty.stop[0], static_cast<float>(-std::log(0.2)));
    EXPECT_FLOAT_EQ(empty.goOn[1], static_cast<float>(-std::log(0.8)));
    EXPECT_EQ(empty.goOn[2], 0.f);
    // Every word ends in "b": b stops often, a never.
    const CrossoverLetters counted(index, 2, std::vector<std::uint8_t>(6, 0), {{0, 1}, {0, 0, 1}, {1}});
    EXPECT_LT(counted.stop[1], counted.stop[0]);
    // The costs stay between the bounds: stopping after b costs at least −log 0.85, and stopping
    // after a at most −log 0.01.
    EXPECT_GE(counted.stop[1], static_cast<float>(-std::log(0.85)) - 1e-6f);
    EXPECT_LE(counted.stop[0], static_cast<float>(-std::log(0.01)) + 1e-5f);
}

TEST(CrossoverNames, NamesInTheLanguage) {
    const auto french = CrossoverNames::words({"fr"});
    EXPECT_GT(french.size(), 200u);
    // The French list includes month, day, country and language names, has no duplicates, and
    // every name is longer than one character.
    for (const std::string expected : {"janvier", "lundi", "allemagne", "anglais"})
        EXPECT_NE(std::find(french.begin(), french.end(), expected), french.end()) << expected;
    auto sorted = french;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (const auto& word : french) EXPECT_GT(platform::characterCount(word), 1u) << word;
    const auto english = CrossoverNames::words({"en"});
    // English names come split into single words, such as "united" and "states".
    EXPECT_NE(std::find(english.begin(), english.end(), "united"), english.end());
    EXPECT_NE(std::find(english.begin(), english.end(), "states"), english.end());
    EXPECT_TRUE(CrossoverNames::words({"xx"}).empty());
}

TEST(CrossoverTongueBuild, EnglishFromTheFixedTable) {
    const auto en = tongue("en");
    ASSERT_TRUE(en.letters);
    EXPECT_EQ(en.letters->count, 26);
    EXPECT_EQ(en.letters->order, 3);
    // English uses the fixed table: 26 letters at order 3, so 27·27·26 bytes.
    EXPECT_EQ(en.letters->table.size(), 27u * 27 * 26);
    ASSERT_TRUE(en.words);
    EXPECT_GT(en.words->share("the"), en.words->share("that"));
    EXPECT_FLOAT_EQ(en.covers, 0.7f);
    EXPECT_FALSE(en.endings);
    EXPECT_FALSE(en.hasSigns);
    // Shift only changes capitals here, so it does not count as a different letter.
    EXPECT_FALSE(en.shiftMatters);  // capitals only
    EXPECT_EQ(en.script(), 1u);
    std::size_t letterPlaces = 0;
    for (const auto& p : en.places) letterPlaces += p.kind == CrossoverTongue::Place::Kind::letter;
    EXPECT_EQ(letterPlaces, 26u);
    EXPECT_FLOAT_EQ(en.any, std::log(26.f));
    const auto* q = place(en, "q");
    ASSERT_TRUE(q);
    // q is letter number 16 in a–z counted from 0, and shift gives the same letter. With no
    // calibration, its middle is the centre of its key.
    EXPECT_EQ(q->plain, std::vector<std::int16_t>{16});
    EXPECT_EQ(q->shifted, q->plain);
    EXPECT_DOUBLE_EQ(q->middle.x, q->rect.midX());
    EXPECT_DOUBLE_EQ(q->middle.y, q->rect.midY());
    ASSERT_TRUE(place(en, "key-shift"));
    EXPECT_TRUE(place(en, "key-shift")->plain.empty());
    ASSERT_TRUE(place(en, "key-delete"));
    EXPECT_TRUE(en.writes("hello, 42!"));
    EXPECT_FALSE(en.writes("helloж"));
    // Digits and punctuation count as written, a Cyrillic letter does not, and empty text is
    // accepted.
    EXPECT_TRUE(en.writes(""));

    // English read on the French layout: "ù" indexes as "u", "´" is a mark.
    const CrossoverTongue onFrench({"en"}, layoutOf("fr"), 393, false, false, std::nullopt);
    ASSERT_TRUE(place(onFrench, "ù"));
    // ù counts as u (number 20), and the ´ key is a mark, not a letter.
    EXPECT_EQ(place(onFrench, "ù")->plain, std::vector<std::int16_t>{20});
    ASSERT_TRUE(place(onFrench, "´"));
    EXPECT_TRUE(place(onFrench, "´")->isMark);
}

TEST(CrossoverTongueBuild, KoreanJamoPlacesAndEndings) {
    const auto ko = tongue("ko");
    ASSERT_TRUE(ko.letters);
    ASSERT_TRUE(ko.words);
    EXPECT_GT(ko.words->count(), 2000u);
    ASSERT_TRUE(ko.endings);
    // The two-jamo ending outweighs the longer one.
    EXPECT_GT(ko.endings->share("ㅇㅣ"), ko.endings->share("ㅇㅓㅂㅅㄴㅡㄴ"));
    EXPECT_EQ(ko.composing, LanguageInfo::Composing::hangul);
    const auto* q = place(ko, "q");
    ASSERT_TRUE(q);
    EXPECT_TRUE(q->shiftMatters);  // ㅂ and ㅃ
    EXPECT_NE(q->plain, q->shifted);
    // The q key holds ㅂ plain and ㅃ shifted, so shift matters for Korean.
    EXPECT_EQ(q->plain, std::vector<std::int16_t>{static_cast<std::int16_t>(*ko.letters->number("ㅂ"))});
    EXPECT_TRUE(ko.shiftMatters);
    EXPECT_EQ(ko.script(), 8u);
    EXPECT_TRUE(ko.writes("ㅇㅏㄴ"));
    EXPECT_FALSE(tongue("ru").endings);
}

TEST(CrossoverTongueBuild, SignsScriptsAndSameKeys) {
    const auto hi = tongue("hi");
    EXPECT_TRUE(hi.hasSigns);
    const auto* sign = place(hi, "ा");
    ASSERT_TRUE(sign);
    // The Hindi vowel sign ा is a place of its own, not a mark.
    EXPECT_FALSE(sign->isMark);
    EXPECT_FLOAT_EQ(tongue("af").covers, 0.45f);
    EXPECT_FLOAT_EQ(tongue("de").covers, 0.6f);

    const auto en = tongue("en");
    const CrossoverTongue french({"fr"}, en.layout, 393, false, false, std::nullopt);
    // French on the English layout shares its keys. Vietnamese differs in composing and Russian in
    // its layout.
    EXPECT_TRUE(en.sameKeys(french));
    const CrossoverTongue vietnamese({"vi"}, layoutOf("vi"), 393, false, false, std::nullopt);
    EXPECT_FALSE(en.sameKeys(vietnamese));  // composing differs
    EXPECT_FALSE(en.sameKeys(tongue("ru")));
    // A Latin list never keeps Cyrillic words on a Latin layout.
    const CrossoverTongue russianOnEnglish({"ru"}, en.layout, 393, false, false, std::nullopt);
    // The Russian list has no words typable on a Latin layout, so it keeps none and covers
    // nothing.
    EXPECT_FALSE(russianOnEnglish.words);
    EXPECT_EQ(russianOnEnglish.covers, 0.f);
}

TEST(CrossoverTongueBuild, CalibrationAndBadGeometry) {
    TouchCalibration learned;
    for (int i = 0; i < 50; ++i) learned.add("q", {3, -2});
    const auto moved = tongue("en", learned);
    const auto* q = place(moved, "q");
    ASSERT_TRUE(q);
    const auto offset = learned.offset("q");
    EXPECT_NE(offset, platform::Size{});
    // The learnt offset for q moves its middle away from the key's centre, while shift, which has
    // no samples, stays at its centre.
    EXPECT_DOUBLE_EQ(q->middle.x, q->rect.midX() + offset.width);
    EXPECT_DOUBLE_EQ(q->middle.y, q->rect.midY() + offset.height);
    const auto* shift = place(moved, "key-shift");
    ASSERT_TRUE(shift);
    EXPECT_DOUBLE_EQ(shift->middle.x, shift->rect.midX());

    for (const double width : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        const CrossoverTongue flat({"en"}, layoutOf("en"), width, false, false, std::nullopt);
        // A width of 0 or NaN yields no places, and any falls to log 2, but the letter table is
        // still built.
        EXPECT_TRUE(flat.places.empty());
        EXPECT_FLOAT_EQ(flat.any, std::log(2.f));
        EXPECT_TRUE(flat.letters);
    }
    // An unknown code with no layout has no word list, yet it still gets places.
    const CrossoverTongue unknown({"xx"}, nullptr, 393, true, true, std::nullopt);
    EXPECT_FALSE(unknown.words);
    EXPECT_FALSE(unknown.places.empty());
}

}  // namespace
}  // namespace velmoran
