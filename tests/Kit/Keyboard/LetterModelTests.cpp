// The letter models over the shipped tables, the Korean jamo model, and the
// typing predictor's weight functions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/EnglishLetterModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/LetterModel.hpp"
#include "VelmoranKit/Keyboard/LetterTables.hpp"
#include "VelmoranKit/Keyboard/Packed.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace velmoran {
namespace {

// These are the same 28 codes as the shipped tables. hi and th are the two bigram tables.
const char* const codes[] = {"ar", "bg", "cs", "da", "de", "el", "es", "fa", "fi", "fr", "he", "hi", "hr", "hu",
                             "id", "ms", "it", "nb", "nl", "pl", "pt", "ro", "ru", "sv", "th", "tr", "uk", "vi"};

TEST(LetterModel, EveryShippedTableBuilds) {
    for (const char* code : codes) {
        const auto model = LetterModel::of(code);
        ASSERT_TRUE(model) << code;
        const auto packed = LetterTables::packed(code);
        // The alphabet is the packed table's first line, up to its first newline.
        const std::u32string alphabet = platform::toUtf32(packed->substr(0, packed->find('\n')));
        EXPECT_EQ(model->count(), static_cast<int>(alphabet.size())) << code;
        const bool bigram = std::string_view(code) == "hi" || std::string_view(code) == "th";
        EXPECT_EQ(model->order(), bigram ? 2 : 3) << code;
        // The letters of a few contexts sum to 1 within the coding's rounding.
        for (std::size_t p : {std::size_t{0}, alphabet.size() / 2}) {
            double sum = 0;
            const std::string after = platform::fromScalar(alphabet[p]);
            // The arguments are the letter asked about, the letter just before it, and the one
            // before that. The calls for "th" and "ch" further down show this order.
            for (char32_t c : alphabet) sum += model->probability(platform::fromScalar(c), after, std::nullopt);
            EXPECT_NEAR(sum, 1, 0.05) << code;
        }
    }
    // A regional code falls back to its base language here, unlike LetterTables::packed, which has
    // no table for pt-PT.
    EXPECT_EQ(LetterModel::of("pt-PT"), LetterModel::of("pt"));
    EXPECT_FALSE(LetterModel::of("en"));
    EXPECT_FALSE(LetterModel::of("ko"));
    // id and ms read one shared table.
    EXPECT_EQ(LetterModel::of("id")->table(), LetterModel::of("ms")->table());
}

TEST(LetterModel, PackedTextsAndContexts) {
    // A bigram table of two letters: n × (n + 1) = 6 bytes.
    const std::string table("\x00\x20\x20\x00\x10\x10", 6);
    const auto pack = [](std::string bytes) {
        // Stored raw DEFLATE blocks: one final stored block.
        std::string deflate("\x01", 1);
        const auto n = static_cast<std::uint16_t>(bytes.size());
        deflate += static_cast<char>(n & 0xFF);
        deflate += static_cast<char>(n >> 8);
        deflate += static_cast<char>(~n & 0xFF);
        deflate += static_cast<char>((~n >> 8) & 0xFF);
        deflate += bytes;
        static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        // This is standard base64 over groups of three bytes, padded with '='. The 6-byte table
        // makes an 11-byte stream, so the last group of two gets one '=' and the text is 16
        // characters long.
        for (std::size_t i = 0; i < deflate.size(); i += 3) {
            const std::uint32_t v = (static_cast<unsigned char>(deflate[i]) << 16) |
                                    (i + 1 < deflate.size() ? static_cast<unsigned char>(deflate[i + 1]) << 8 : 0) |
                                    (i + 2 < deflate.size() ? static_cast<unsigned char>(deflate[i + 2]) : 0);
            out += alphabet[(v >> 18) & 63];
            out += alphabet[(v >> 12) & 63];
            out += i + 1 < deflate.size() ? alphabet[(v >> 6) & 63] : '=';
            out += i + 2 < deflate.size() ? alphabet[v & 63] : '=';
        }
        return out;
    };
    // Alphabet "ae" and order 2, in the same text format the shipped tables use.
    const auto model = LetterModel::make("ae\n2\n" + pack(table));
    ASSERT_TRUE(model);
    // Row of context a, first byte 0: exp(0) = 1.
    EXPECT_EQ(model->probability("a", "a", std::nullopt), 1);
    EXPECT_NEAR(model->probability("e", "a", std::nullopt), std::exp(-1), 1e-12);
    EXPECT_NEAR(model->probability("a", std::nullopt, std::nullopt), std::exp(-0.5), 1e-12) << "the no-letter row";
    // A context letter outside the alphabet selects the no-letter row, the same as having no
    // context at all.
    EXPECT_NEAR(model->probability("a", "x", std::nullopt), std::exp(-0.5), 1e-12) << "outside: no letter";
    EXPECT_EQ(model->probability("e", "é", std::nullopt), 1) << "a folded context letter";
    // "é" is not folded when it is the letter asked about, so it gets 0.0005 rather than e's
    // value.
    EXPECT_EQ(model->probability("é", "a", std::nullopt), 0.0005) << "the letter asked about must match";

    // Each of these is refused. The cases are: no order line, an order that is not a number, and a
    // table one byte short (5). Then a table one byte long (7), text that is not base64, an empty
    // alphabet, and 10 << 20 characters of 'A'.
    for (const std::string& bad : {"ae\n" + pack(table), "ae\nx\n" + pack(table), "ae\n2\n" + pack(table.substr(1)),
                                   "ae\n2\n" + pack(table + "x"), std::string("ae\n2\n!!!!"), "\n2\n" + pack(""),
                                   "ae\n2\n" + std::string(10 << 20, 'A')}) {
        // Only the first 12 characters are shown, since the last case is megabytes long.
        EXPECT_FALSE(LetterModel::make(bad)) << bad.substr(0, 12);
    }
}

TEST(KoreanJamoModel, TheShippedTable) {
    EXPECT_EQ(KoreanJamoModel::table().size(), 38148u);
    double sum = 0;
    // With both contexts absent, the lookup uses the no-context row, whose entries sum to 1 within
    // rounding.
    for (char32_t j : KoreanJamoModel::jamo) sum += KoreanJamoModel::probability(j, std::nullopt, std::nullopt);
    EXPECT_NEAR(sum, 1, 0.05);
    // A character that is not one of the jamo has probability 0.
    EXPECT_EQ(KoreanJamoModel::probability(U'a', std::nullopt, std::nullopt), 0);
    // Text that does not decode gives a full-size table of zero bytes, not an empty one.
    EXPECT_EQ(KoreanJamoModel::decode("not base64"), std::vector<std::uint8_t>(38148, 0));
}

// A stub lexicon. Every prefix gets the same fixed list, every string counts as a word, and there
// are no guesses.
class Completions : public Lexicon {
public:
    explicit Completions(std::vector<std::string> words) : words_(std::move(words)) {}
    std::vector<std::string> completions(const std::string&) override { return words_; }
    bool isWord(const std::string&) override { return true; }
    std::vector<std::string> guesses(const std::string&) override { return {}; }

private:
    std::vector<std::string> words_;
};

TEST(TypingPredictor, WordContinuationsAndEnglish) {
    TypingPredictor predictor(std::make_shared<Completions>(
        std::vector<std::string>{"the", "them", "this", "thx", "th", "other", "thé"}));
    // The current word of "say th" is "th". "other" does not start with it, "th" has no next
    // letter, and "thé" gives é, which English does not count.
    predictor.prepare("say th", KeyboardLanguage{"en"});
    ASSERT_TRUE(predictor.table());
    EXPECT_EQ(predictor.table()->weights, (TypingPredictor::Weights{{"e", 10}, {"i", 1}, {"x", 9}}));
    // The total is the sum of the weights: 10 + 1 + 9.
    EXPECT_EQ(predictor.table()->total, 20);
    // looked tells whether the table was built for that prefix. It was built for "th" only.
    EXPECT_TRUE(predictor.looked("th"));
    EXPECT_FALSE(predictor.looked("the"));

    const auto weight = predictor.english("say th");
    // Letters are looked up case-folded. é and the apostrophe get no opinion in English.
    EXPECT_EQ(weight("A"), weight("a"));
    EXPECT_EQ(weight("é"), std::nullopt);
    EXPECT_EQ(weight("'"), std::nullopt);
    // The weight averages two things: the trigram probability of e after t then h, and e's share
    // of the word table, 10/20.
    EXPECT_NEAR(*weight("e"), (EnglishLetterModel::probability("e", "h", "t") + 10.0 / 20) * 0.5, 1e-12);

    TypingPredictor french(std::make_shared<Completions>(std::vector<std::string>{"thé"}));
    french.prepare("th", KeyboardLanguage{"fr"});
    // In French the same é completion is counted, alone, with weight 9.
    EXPECT_EQ(french.table()->weights, (TypingPredictor::Weights{{"é", 9}})) << "a French completion counts";
    // The word is found by scanning back from the end through 100000 spaces, and the apostrophe
    // stays inside it.
    EXPECT_EQ(TypingPredictor::currentWord(std::string(100000, ' ') + "don't"), "don't");
}

TEST(TypingPredictor, KoreanContextAndShapes) {
    using C = HangulComposer;
    // With "한" before the caret the context is ㅏ then ㄴ.
    const auto weight = TypingPredictor::korean("한", C::ShapeEmpty{}, false);
    const double expected = 0.7 * KoreanJamoModel::probability(U'ㅇ', U'ㄴ', U'ㅏ') +
                            0.3 * TypingPredictor::koreanWeight(U'ㅇ', C::ShapeEmpty{});
    EXPECT_NEAR(*weight("d"), expected, 1e-12);
    // Keys that type no jamo, such as "1" or the empty string, get no opinion.
    EXPECT_EQ(weight("1"), std::nullopt);
    EXPECT_EQ(weight(""), std::nullopt);
    // A Latin letter before the caret gives the model no Korean context at all.
    const auto noContext = TypingPredictor::korean("a", C::ShapeEmpty{}, false);
    EXPECT_NEAR(*noContext("d"), 0.7 * KoreanJamoModel::probability(U'ㅇ', std::nullopt, std::nullopt) +
                                     0.3 * TypingPredictor::koreanWeight(U'ㅇ', C::ShapeEmpty{}), 1e-12);
    // Every word of the table that goes on from "한" goes on with ㅇ (the key "d").
    const KoreanWords words({"한양", "한옥", "하다"});
    const auto withWords = TypingPredictor::korean("한", C::ShapeEmpty{}, false, &words);
    // 한양 and 한옥 both go on with ㅇ, and 하다 does not start with 한. So the table's share for "d" is
    // 1, averaged half and half with the model blend.
    EXPECT_NEAR(*withWords("d"), 0.5 * expected + 0.5, 1e-12);
    const double r = 0.7 * KoreanJamoModel::probability(U'ㄱ', U'ㄴ', U'ㅏ') +
                     0.3 * TypingPredictor::koreanWeight(U'ㄱ', C::ShapeEmpty{});
    EXPECT_NEAR(*withWords("r"), 0.5 * r, 1e-12) << "a key no word goes on with weighs 0 from the table";
    // The table speaks only of the Korean word at the end: after "abc" (no
    // Korean word) or one key, it has nothing to say.
    EXPECT_NEAR(*TypingPredictor::korean("ㅎ", C::ShapeEmpty{}, false, &words)("d"),
                *TypingPredictor::korean("ㅎ", C::ShapeEmpty{}, false)("d"), 1e-12);
    EXPECT_NEAR(*TypingPredictor::korean("abc", C::ShapeEmpty{}, false, &words)("d"),
                *TypingPredictor::korean("abc", C::ShapeEmpty{}, false)("d"), 1e-12);

    // After an open syllable with ㅗ, ㅏ weighs a flat 0.1. ㅓ weighs its frequency, 10 out of the
    // vowel total 92.8, times 0.01.
    EXPECT_EQ(TypingPredictor::koreanWeight(U'ㅏ', C::ShapeOpen{U'ㅗ'}), 0.1);
    EXPECT_NEAR(TypingPredictor::koreanWeight(U'ㅓ', C::ShapeOpen{U'ㅗ'}), 10 / 92.8 * 0.01, 1e-12);
    // ㄱ after a lone initial ㄱ weighs a flat 0.04.
    EXPECT_EQ(TypingPredictor::koreanWeight(U'ㄱ', C::ShapeInitial{U'ㄱ'}), 0.04);
    // After a closed syllable the factor depends on the final. It is 20/92.8 × 0.45 ≈ 0.097 after
    // ㄴ, against 20/92.8 × 0.7 ≈ 0.151 after ㅋ.
    EXPECT_NEAR(TypingPredictor::koreanWeight(U'ㅏ', C::ShapeClosed{U'ㄴ'}), 20 / 92.8 * 0.45, 1e-12);
    EXPECT_NEAR(TypingPredictor::koreanWeight(U'ㅏ', C::ShapeClosed{U'ㅋ'}), 20 / 92.8 * 0.7, 1e-12);
    // vowelTotal is the 92.8 used as the denominator above; the initial and final totals are
    // checked the same way.
    EXPECT_NEAR(TypingPredictor::initialTotal(), 101.3, 1e-9);
    EXPECT_NEAR(TypingPredictor::finalTotal(), 100.4, 1e-9);
    EXPECT_NEAR(TypingPredictor::vowelTotal(), 92.8, 1e-9);
}

TEST(TypingPredictor, OtherLanguages) {
    const auto layout = LanguageCatalog::layout("fr_FR.AZERTY", CurrencyKeys::dollar());
    const auto fr = *LanguageCatalog::info("fr");
    TypingPredictor predictor;
    // For "le ch" the weight is the trigram probability of the letter after h, with c before it.
    const auto weight = predictor.letters("le ch", layout, fr, LanguageInfo::Composing::none, false);
    const auto model = LetterModel::of("fr");
    EXPECT_NEAR(*weight("a"), model->probability("a", "h", "c"), 1e-12);
    // A string that is no key of the layout gets no opinion.
    EXPECT_EQ(weight("not a key"), std::nullopt);

    // Word weights alone never go below the floor.
    auto noModel = fr;
    // The unknown code xx has no letter model, so only the word table is left.
    noModel.code = "xx";
    TypingPredictor words(std::make_shared<Completions>(std::vector<std::string>{"chat", "chez"}));
    words.prepare("le ch", KeyboardLanguage{"fr"});
    const auto floor = words.letters("le ch", layout, noModel, LanguageInfo::Composing::none, false);
    // k, found in neither word, gets the floor of 0.004. a, the next letter of one of the two
    // words, gets 1/2.
    EXPECT_EQ(*floor("k"), 0.004);
    EXPECT_EQ(*floor("a"), 0.5);

    // Vietnamese composition: composed letters count as their bases.
    const auto vi = *LanguageCatalog::info("vi");
    const auto viLayout = LanguageCatalog::layout("vi_VN-Telex.QWERTY", CurrencyKeys::dollar());
    // With Telex, "ệ" counts as e, so "t" is asked about after e with i before it.
    const auto composed = predictor.letters("việ", viLayout, vi, LanguageInfo::Composing::telex, false);
    EXPECT_NEAR(*composed("t"), LetterModel::of("vi")->probability("t", "e", "i"), 1e-12);
}

}  // namespace
}  // namespace velmoran

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"

namespace velmoran {
namespace {

TEST(TypingPredictor, TheKeyboardModelsPrior) {
    {
        // The text is "the q", so the current word is "q": one letter and no second context.
        auto model = KeyboardModel::make(std::make_shared<StringTarget>("the q"));
        EXPECT_EQ(model->typingPrior()("u"), std::nullopt) << "no predictor: no opinion";
        // A predictor made with no lexicon gives the English letter model alone.
        KeyboardModel::Staging(*model).setPredictor(std::make_shared<TypingPredictor>());
        EXPECT_EQ(*model->typingPrior()("u"), EnglishLetterModel::probability("u", "q", std::nullopt));
        // On the numbers page the prior gives no opinion.
        KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
        EXPECT_EQ(model->typingPrior()("u"), std::nullopt);
    }
    // The model goes out of scope first, then pending main-queue work is run before the test ends.
    platform::MainQueue::shared().drain();
}

}  // namespace
}  // namespace velmoran
