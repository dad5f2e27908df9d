// The prediction word index over fixture lists and over the shipped lists.
#include "VelmoranKit/Keyboard/PredictionWords.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {
namespace {

using Words = std::vector<std::string>;

// name maps a code to the list it uses or to nullopt. Regional codes such as pt-BR or de-CH take
// the base list, nn takes nb and ars takes ar. Script codes keep their own list where one exists,
// while Chinese, Korean, Cyrillic Serbian, a code with an extra subtag and an unknown code get
// none.
TEST(PredictionWords, ListNames) {
    struct Case {
        const char* code;
        std::optional<std::string> name;
    };
    const std::vector<Case> cases{
        {"pt-PT", "pt"}, {"pt-BR", "pt"}, {"de-CH", "de"}, {"sr-Latn", "sr-Latn"}, {"sr", "sr"}, {"hr", "hr"},
        {"nn", "nb"}, {"en", "en"}, {"zh-Hans", std::nullopt}, {"ko", std::nullopt}, {"sr-Cyrl", std::nullopt},
        {"de-CH-x", std::nullopt}, {"xx", std::nullopt}, {"ars", "ar"}, {"hi-Latn", "hi-Latn"},
    };
    for (const auto& c : cases) EXPECT_EQ(PredictionWordTables::name(c.code), c.name) << c.code;
    // Croatian and Latin Serbian share one packed list, while Serbian in its default script has
    // its own.
    EXPECT_EQ(PredictionWordTables::packed("hr"), PredictionWordTables::packed("sr-Latn"));
    EXPECT_NE(PredictionWordTables::packed("sr"), PredictionWordTables::packed("sr-Latn"));
    // Phrases exist for only some lists; af has none.
    EXPECT_TRUE(PredictionWordTables::phrases("en"));
    EXPECT_FALSE(PredictionWordTables::phrases("af")) << "nineteen lists have phrases";
}

TEST(PredictionWords, FoldingAndTheSwissRule) {
    // fold lowercases and strips accents, so Café becomes cafe.
    EXPECT_EQ(PredictionWords::fold("Café"), "cafe");
    EXPECT_EQ(PredictionWords::fold("I", std::string("tr")), "ı");
    EXPECT_EQ(PredictionWords::fold("I"), "i");
    // The Cyrillic Й keeps its mark, and the curly apostrophe becomes the straight one.
    EXPECT_EQ(PredictionWords::fold("Й"), "й");
    EXPECT_EQ(PredictionWords::fold("don’t"), "don't");
    // Hebrew vowel points are removed.
    EXPECT_EQ(PredictionWords::fold("שָׁלוֹם"), "שלום");

    // For de-CH each ß is written ss before indexing, so Straße and groß become Strasse and gross,
    // and the listed gross then repeats a word already present.
    const PredictionWords swiss("de-CH", {"Straße", "groß", "gross"});
    EXPECT_EQ(swiss.code(), "de-CH");
    EXPECT_EQ(swiss.commonest(5), (Words{"Strasse", "gross"})) << "ß becomes ss; the repeat is dropped";
    const PredictionWords german("de", {"Straße"});
    EXPECT_EQ(german.commonest(1), (Words{"Straße"}));
    EXPECT_EQ(PredictionWords("tr", {"ılık", "ilk"}).completions("I", 5), (Words{"ılık"}));
}

TEST(PredictionWords, PhrasesAddWordsStartersAndFollowers) {
    // Phrase words not already listed are appended after the listed words, in the order the
    // phrases bring them: i'm, fine, good and morning, for seven in all.
    const PredictionWords index("en", {"i", "am", "here"}, {"I'm fine", "I am here", "Good morning"});
    EXPECT_EQ(index.count(), 7u);  // i'm, fine, good, morning join the three listed words
    EXPECT_EQ(index.commonest(7), (Words{"i", "am", "here", "i'm", "fine", "good", "morning"}));
    // A phrase's opening word counts as a starter; the given weights match 1/√(n + 4) for the
    // phrase's zero-based place n.
    EXPECT_EQ(index.next(std::nullopt, 3), (Words{"i'm", "i", "good"}));  // weights 0.5, 1/√5, 1/√6
    // After i only am follows, since fine follows i'm; the lookup ignores case, so Good finds
    // morning.
    EXPECT_EQ(index.next("i", 5), (Words{"am"}));
    EXPECT_EQ(index.next("Good", 5), (Words{"morning"}));
    // A word that no phrase continues has no next words.
    EXPECT_TRUE(index.next("nothing", 5).empty());
    // Thai has no capitals, so no phrase marks a sentence start and there are no starters.
    EXPECT_TRUE(PredictionWords("th", {"ก"}, {"ไป ไหน"}).next(std::nullopt, 3).empty()) << "no capitals, no starters";
}

TEST(PredictionWords, APhraseThatCapitalisesAListedWordKeepsItsNextWords) {
    // "Alles Gute" adds "Gute" beside the listed "gute" before "Gute
    // Besserung" comes, and "Abend" beside "abend".
    const PredictionWords index("de", {"gute", "abend", "alles"},
                                {"Gute Nacht", "Alles Gute", "Gute Besserung", "Schönen Abend noch"});
    // Whatever its case, the typed word finds the followers of both Gute phrases, in phrase order.
    for (const char* typed : {"Gute", "gute", "GUTE"})
        EXPECT_EQ(index.next(typed, 6), (Words{"Nacht", "Besserung"})) << typed;
    EXPECT_EQ(index.next("Abend", 6), (Words{"noch"}));
    EXPECT_EQ(index.next("alles", 6), (Words{"Gute"})) << "a next word keeps the phrase's capital";
    // Both phrases opening with Gute weigh for one starter: 0.5 + 1/√6.
    EXPECT_EQ(index.next(std::nullopt, 6), (Words{"gute", "alles", "schönen"}));
}

TEST(PredictionWords, CompletionsAccentsRanksAndTails) {
    const PredictionWords french("fr", {"ça", "à", "a", "cane", "canard", "câble", "car", "café"});
    // Matching compares folded forms. Words whose first letters match the typed ones exactly come
    // first in list order, then those that match only once folded, so câble is last for ca and
    // first for câ. Neither ça nor à is offered for ca.
    EXPECT_EQ(french.completions("ca", 10), (Words{"cane", "canard", "car", "café", "câble"}));
    EXPECT_EQ(french.completions("ca", 2), (Words{"cane", "canard"}));
    EXPECT_EQ(french.completions("câ", 3), (Words{"câble", "cane", "canard"})) << "typed accents first";
    // An empty prefix, a limit of zero or a prefix no word begins gives no completions.
    EXPECT_TRUE(french.completions("", 3).empty());
    EXPECT_TRUE(french.completions("ca", 0).empty());
    EXPECT_TRUE(french.completions("zz", 3).empty());
    // accented gives the listed accented word whose folded form equals a plain typed word, even
    // when the plain word is listed too, as with a and à. A word already accented, or one with no
    // accented match, gives nullopt.
    EXPECT_EQ(french.accented("ca"), "ça");
    EXPECT_EQ(french.accented("a"), "à");
    EXPECT_EQ(french.accented("ça"), std::nullopt);
    EXPECT_EQ(french.accented("xyz"), std::nullopt);
    // rank ignores case but not accents: cafe finds nothing, while CAFÉ finds café at zero-based
    // place 7.
    EXPECT_EQ(french.rank("cafe"), std::nullopt);
    EXPECT_EQ(french.rank("CAFÉ"), 7u);

    const PredictionWords english("en", {"the", "hello", "help"});
    // typedEnd returns the trailing run of letters, at least the given length, that begins a
    // listed word. In xyzhel only hel does; a text ending in a digit, or a single letter, gives
    // nullopt.
    EXPECT_EQ(english.typedEnd("xyzhel", 2), "hel");
    EXPECT_EQ(english.typedEnd("say he", 2), "he");
    EXPECT_EQ(english.typedEnd("x.y, 1", 2), std::nullopt);
    EXPECT_EQ(english.typedEnd("h", 2), std::nullopt);
}

TEST(PredictionWords, CorrectionsAndMemory) {
    const PredictionWords english("en", {"the", "then", "hello", "abcdefghijklmnopqrstuvwxy"});
    // Corrections cover a swapped pair, as in teh, and a single wrong letter, as in thw and hellp.
    EXPECT_EQ(english.correction("teh"), "the");
    EXPECT_EQ(english.correction("thw"), "the");
    EXPECT_EQ(english.correction("hellp"), "hello");
    // A listed word, a word of two letters and a 25-letter word get no correction, even one a
    // letter away from a listed word; qqqqq is near nothing.
    EXPECT_EQ(english.correction("the"), std::nullopt) << "listed";
    EXPECT_EQ(english.correction("te"), std::nullopt) << "two letters";
    EXPECT_EQ(english.correction("abcdefghijklmnopqrstuvwxz"), std::nullopt) << "25 letters";
    EXPECT_EQ(english.correction("qqqqq"), std::nullopt);

    const Words words{"a", "ça", "de"};
    const PredictionWords index("fr", words);
    std::size_t keys = 0, text = 0;
    for (const auto& word : words) keys += PredictionWords::fold(word).size(), text += word.size();
    // For a, ça and de the folded keys take 1 + 2 + 2 = 5 bytes and the words 1 + 3 + 2 = 6 bytes.
    // Each 4 * 4 is four four-byte entries, one more than the three words, and 4 * 3 is one per
    // word, so the total is 55.
    EXPECT_EQ(index.memory(), keys + 4 * 4 + 4 * 3 + text + 4 * 4);
}

TEST(PredictionWords, ShippedLists) {
    // Every one of these codes has a shipped table, the regional pt-PT and nn included.
    for (const char* code : {"af", "ar", "bg", "bn", "ca", "cs", "da", "de", "el", "en", "eo", "es", "et", "fa", "fi", "fr",
                             "he", "hi", "hr", "hu", "id", "it", "kk", "lt", "lv", "mk", "ms", "nb", "nl", "pl", "pt",
                             "ro", "ru", "sk", "sl", "sq", "sr", "sr-Latn", "sv", "th", "tr", "uk", "vi", "pt-PT", "nn"})
        EXPECT_TRUE(PredictionWords::table(code)) << code;
    EXPECT_FALSE(PredictionWords::table("ko"));
    EXPECT_FALSE(PredictionWords::table("am")) << "no source has Amharic";
    const auto english = PredictionWords::table("en");
    const auto hinglish = PredictionWords::table("hi-Latn");
    ASSERT_TRUE(hinglish);
    // The Hinglish list holds 300 words; nah completes to nahi before nahin.
    EXPECT_EQ(hinglish->count(), 300u);
    EXPECT_EQ(hinglish->completions("nah", 2), (Words{"nahi", "nahin"}));
    EXPECT_EQ(english->commonest(8), (Words{"the", "be", "to", "of", "and", "a", "in", "that"}));
    // The 847 listed words and 8 that only the phrases bring in, "i'm" in
    // lower case because it opens a phrase.
    EXPECT_EQ(english->count(), 855u);
    EXPECT_TRUE(english->rank("i'm"));
    EXPECT_EQ(PredictionWords::table("fr")->accented("ca"), "ça");
    const auto swiss = PredictionWords::table("de-CH");
    // Asking for every word of the Swiss table checks that none keeps a ß.
    for (const auto& word : swiss->commonest(swiss->count())) EXPECT_EQ(word.find("ß"), std::string::npos) << word;
    EXPECT_EQ(swiss->code(), "de-CH");
}

// For each shipped list, the strongest follower of a common word and the first two sentence
// starters are fixed; en-GB must give the same as en.
TEST(PredictionWords, ShippedPhrasesGiveNextWordsAndStarters) {
    struct Case {
        const char* code;
        const char* after;
        const char* next;  // the strongest word after `after`
        std::vector<std::string> starters;  // the first two at a sentence start
    };
    const std::vector<Case> cases{
        {"en", "thank", "you", {"I", "good"}},
        {"en-GB", "see", "you", {"I", "good"}},
        {"de", "vielen", "Dank", {"bis", "ich"}},
        {"fr", "merci", "beaucoup", {"je", "bonne"}},
        {"es", "muchas", "gracias", {"te", "hasta"}},
        {"pt-PT", "muito", "obrigado", {"até", "boa"}},
        {"ru", "спасибо", "большое", {"я", "до"}},
        {"tr", "iyi", "geceler", {"iyi", "seni"}},
        // Scripts without capitals open no sentence with a phrase.
        {"th", "ขอบคุณ", "ครับ", {}},
        {"ar", "صباح", "الخير", {}},
    };
    for (const auto& c : cases) {
        const auto index = PredictionWords::table(c.code);
        ASSERT_TRUE(index) << c.code;
        const auto next = index->next(std::string_view(c.after), 3);
        ASSERT_FALSE(next.empty()) << c.code;
        EXPECT_EQ(next.front(), c.next) << c.code;
        // Lists in scripts without capitals expect no starters at all.
        EXPECT_EQ(index->next(std::nullopt, 2), c.starters) << c.code;
    }
}

// Each word of a phrase is offered after the word before it, as the user
// types that word and as the bar asks for it (lower case, by the language's
// case rules). A word keeps six followers: past the second word of a phrase,
// one may give way where six others already follow.
TEST(PredictionWords, EveryShippedPhraseOffersItsNextWords) {
    // Six followers are asked for, the number a word keeps.
    constexpr std::size_t kept = 6;
    std::size_t phrases = 0;
    for (const char* code : {"ar", "de", "el", "en", "es", "fr", "he", "hi", "id", "it", "nl", "pl", "pt", "ru", "sv",
                             "th", "tr", "uk", "vi"}) {
        const auto index = PredictionWords::table(code);
        // The packed phrases unpack into pieces in which a lone | separates one phrase from the
        // next.
        const auto pieces = CrossoverTongue::unpack(PredictionWordTables::phrases(code).value_or(""));
        ASSERT_TRUE(index && pieces) << code;
        // Words are lowercased by the language's own capital locale when it has one, otherwise by
        // the platform's general rule, as the bar asks for them.
        const auto locale = KeyboardLanguage{code}.info().capitalLocale();
        // Starts with one empty phrase so that the words before the first separator have somewhere
        // to go.
        std::vector<Words> list{{}};
        for (const auto& piece : *pieces) {
            if (piece == "|") list.emplace_back();
            else list.back().push_back(piece);
        }
        for (const auto& phrase : list) {
            ++phrases;
            for (std::size_t k = 0; k + 1 < phrase.size(); ++k) {
                const auto asked =
                    locale ? platform::Locale{*locale}.lowercased(phrase[k]) : platform::lowercased(phrase[k]);
                // Each word is checked both as written in the phrase and in its lowercased form.
                for (const auto& typed : {phrase[k], asked}) {
                    const auto next = index->next(typed, kept);
                    const bool offered = std::find(next.begin(), next.end(), phrase[k + 1]) != next.end();
                    // A follower may be missing only after the first word of a phrase, and only
                    // when six others already fill the list.
                    EXPECT_TRUE(offered || (k > 0 && next.size() == kept))
                        << code << ": " << phrase[k + 1] << " after " << typed;
                }
            }
        }
    }
    EXPECT_EQ(phrases, 604u) << "every phrase of the nineteen lists";
}

}  // namespace
}  // namespace velmoran
