// The suggestion bar's words: the requests and their merging, re-ranking by
// use, Korean suggestions, next words and the previous word, and the word
// tables loaded in the background over the shipped lists.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KoreanWords.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace velmoran {
namespace {

using Words = std::vector<std::string>;

// Turns language codes into KeyboardLanguage values in the same order, so a test can write
// use({"en", "fr"}) instead of building each value.
std::vector<KeyboardLanguage> codes(std::initializer_list<const char*> list) {
    std::vector<KeyboardLanguage> out;
    for (const char* code : list) out.push_back({code});
    return out;
}

// Builds a host answer that ignores the typed text and the language and returns the same words
// every time, so a test knows exactly what the host adds.
BarAsk::System answering(Words words) {
    return [words](const std::string&, const KeyboardLanguage&) { return words; };
}

// Fixture holding a model made over a ScriptedField host; tests drive the field, the languages and
// the learnt counts through the helpers below.
class KeyboardWordsTest : public ::testing::Test {
protected:
    void SetUp() override { model = KeyboardModel::make(host); }
    // The model is released first and the main queue drained after, so no work queued during a
    // test is left to run in the next one.
    void TearDown() override {
        model.reset();
        platform::MainQueue::shared().drain();
    }
    // Sets the keyboard's languages with an empty second argument and dollar currency keys; tests
    // call it again to add or remove languages while loads run.
    void use(std::initializer_list<const char*> list) { model->setLanguages(codes(list), {}, CurrencyKeys::dollar()); }
    // Waits for every load the model started.
    void loaded() {
        // The condition is checked while the main queue runs, so work posted to it by the loads is
        // applied; the test fails if the loads haven't ended within 60 seconds.
        ASSERT_TRUE(platform::MainQueue::shared().runUntil(
            [&] { return model->wordListLoading().empty() && !model->koreanLoading(); }, std::chrono::seconds(60)));
    }
    // Sets the text before the cursor and the selection, with nothing after the cursor, then syncs
    // so the model reads the new field.
    void put(std::string_view before, std::string_view selected = {}) {
        host->field().set(before, selected, "");
        model->syncField();
    }
    // Makes the learnt memory have seen `word` `times` times in `language`.
    void seen(const std::string& word, const KeyboardLanguage& language, int times) {
        // Writes the count straight into the learnt memory: the word is made canonical for the
        // language, turned into a number by the engine's secret, and the count is stored under
        // that number as a uint8_t.
        auto& engine = model->crossover();
        const auto number = engine.secret.number(CrossoverTongue::canonical(word, language, false), language.code);
        engine.memory.words[language.code].counts[number] = static_cast<std::uint8_t>(times);
    }

    std::shared_ptr<ScriptedField> host = std::make_shared<ScriptedField>();
    std::shared_ptr<KeyboardModel> model;
};

TEST(BarAsk, MergesTheListAndTheHostsWords) {
    const auto english = PredictionWords::table("en");
    const auto french = PredictionWords::table("fr");
    ASSERT_TRUE(english && french);

    // The host's words first in English; repeats by case, phrases and the typed word drop out.
    BarAsk ask{"Th", {"en"}, nullptr, answering({"TH", "THE", "the", "this is", "Thanks", "then"}), 3};
    EXPECT_EQ(ask.run(), (Words{"THE", "Thanks", "then"}));
    // Adding the English list and raising wanted to 10 keeps the host's three words first and
    // fills the rest from the list, still with no typed word and no phrase.
    ask.list = english;
    ask.wanted = 10;
    const auto merged = ask.run();
    ASSERT_GE(merged.size(), 4u);
    EXPECT_EQ(Words(merged.begin(), merged.begin() + 3), (Words{"THE", "Thanks", "then"}));
    for (const auto& w : merged) {
        EXPECT_NE(platform::lowercased(w), "th");
        EXPECT_EQ(w.find(' '), std::string::npos);
    }

    // Other languages: the accented form, then the list, then the host.
    const auto accented = french->accented("deja");
    ASSERT_TRUE(accented);
    BarAsk inFrench{"deja", {"fr"}, french, answering({"dejection"}), 10};
    const auto words = inFrench.run();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), *accented);
    // The host's word is checked only when fewer than 10 came back, since a full bar of list words
    // can push it out.
    if (words.size() < 10) {
        EXPECT_EQ(words.back(), "dejection") << "the host's words come last";
    }

    // With no list and no host answer, nothing is offered.
    EXPECT_TRUE((BarAsk{"x", {"fr"}, nullptr, nullptr, 2}.run().empty())) << "nothing loaded, no host";
}

TEST(BarAsk, ReRanksByUse) {
    const Words pqr{"P", "Q", "R"};
    // Ranks P, Q and R by the counts given; a word missing from the map counts 0.
    const auto by = [&](std::map<std::string, int> counts) {
        return BarWords::byUse(pqr, [&](const std::string& w) { return counts[w]; });
    };
    // Q with 5 and R with 3 come first by count, and P with 0 follows.
    EXPECT_EQ(by({{"P", 0}, {"Q", 5}, {"R", 3}}), (Words{"Q", "R", "P"}));
    // With all three counted, only the two highest, P with 5 and R with 4, are kept.
    EXPECT_EQ(by({{"P", 5}, {"Q", 3}, {"R", 4}}), (Words{"P", "R"})) << "two known words at most";
    // Counts of 2 and 1 are treated as not known, so the list comes back unchanged.
    EXPECT_EQ(by({{"P", 2}, {"Q", 1}, {"R", 0}}), pqr) << "none known: the order stands";
}

TEST_F(KeyboardWordsTest, BarWordsLearnFromUse) {
    // With learning off the request asks for 2 words; with it on it asks for 10, which leaves more
    // to re-rank.
    model->crossover().learns = false;
    EXPECT_EQ(model->barAsk("the", nullptr).wanted, 2u);
    model->crossover().learns = true;
    EXPECT_EQ(model->barAsk("the", nullptr).wanted, 10u);

    // In English, quay is seen 5 times and rain 3 times; pea is never seen.
    seen("quay", {"en"}, 5);
    seen("rain", {"en"}, 3);
    // With three candidates, the two seen words are kept in count order and pea drops out.
    EXPECT_EQ(model->barWords(Words{"pea", "quay", "rain"}, "x"), (Words{"quay", "rain"}));
    EXPECT_EQ(model->barWords(Words{"pea", "Quay"}, "x"), (Words{"pea", "Quay"})) << "two candidates: no re-ranking";
    // "Then" matches the typed "then" when case is ignored, so it is removed before re-ranking
    // leaves quay and rain.
    EXPECT_EQ(model->barWords(Words{"Then", "pea", "quay", "rain"}, "then"), (Words{"quay", "rain"}))
        << "the typed word is never offered back";
    model->crossover().learns = false;
    // With learning off there is no re-ranking, so the first two words are kept in the given
    // order.
    EXPECT_EQ(model->barWords(Words{"pea", "quay", "rain"}, "x"), (Words{"pea", "quay"}));
}

TEST_F(KeyboardWordsTest, TheBarsRequestLoadsTheList) {
    use({"en", "fr"});
    // The first request for English starts its list loading and answers with the host's words
    // alone, since no list is ready yet.
    const auto first = model->barWords("tomorr", answering({"tomorrow's"}));
    EXPECT_EQ(first, (Words{"tomorrow's"})) << "the list is still loading: the host's words only";
    EXPECT_TRUE(model->wordListLoading().contains("en"));
    loaded();
    ASSERT_TRUE(model->wordLists().contains("en"));
    // Once the list is loaded no host is needed, and the list's words begin with the typed prefix.
    const auto later = model->barWords("tomorr", nullptr);
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later.front().substr(0, 6), "tomorr");
    EXPECT_TRUE(model->offersWords());
}

TEST_F(KeyboardWordsTest, KoreanSuggestionsTopUpWithSlips) {
    use({"ko", "en"});
    // Picking Korean starts loading its table; until the table arrives there are no Korean
    // suggestions and no words are offered.
    model->pickLanguage(KeyboardLanguage::korean());
    ASSERT_TRUE(model->koreanLoading()) << "a change to Korean loads its table";
    EXPECT_TRUE(model->koreanSuggestions("한").empty()) << "nothing loaded: nothing here";
    EXPECT_FALSE(model->offersWords());
    loaded();
    ASSERT_NE(model->koreanWords(), nullptr);
    EXPECT_TRUE(model->offersWords());

    // Staging puts in a two-word table so the expected words are known, and learning is off so
    // re-ranking by use can't change their order.
    KeyboardModel::Staging(*model).setKoreanWords(std::make_shared<KoreanWords>(Words{"한국어", "한글"}));
    model->crossover().learns = false;
    // "한구" completes only to "한국어"; "한글" is reached by reading ㅜ as the neighbouring ㅡ.
    EXPECT_EQ(model->barWords("한구", nullptr), (Words{"한국어", "한글"}))
        << "one completion; ㅡ beside ㅜ reaches the second";
    EXPECT_EQ(model->koreanSuggestions("한"), (Words{"한국어", "한글"}));
}

TEST_F(KeyboardWordsTest, NextWords) {
    const auto english = PredictionWords::table("en");
    ASSERT_TRUE(english);
    const auto common = english->commonest(5);
    // An unknown previous word falls back to the commonest words in the list's order, two of them
    // here.
    const NextAsk unknown{std::string("zqxjv"), english, KeyboardLanguage{"en"}.info(), 2};
    EXPECT_EQ(unknown.run(), Words(common.begin(), common.begin() + 2)) << "the commonest words";
    // After the commonest word, that same word is never offered again, whatever its case.
    const NextAsk afterCommon{platform::lowercased(common[0]), english, KeyboardLanguage{"en"}.info(), 2};
    for (const auto& w : afterCommon.run()) EXPECT_NE(platform::lowercased(w), platform::lowercased(common[0]));
    // No previous word means a sentence start, and each word offered is already capitalised by the
    // language's rules.
    const NextAsk starting{std::nullopt, english, KeyboardLanguage{"en"}.info(), 2};
    const auto starters = starting.run();
    ASSERT_EQ(starters.size(), 2u);
    for (const auto& w : starters) EXPECT_EQ(w, KeyboardLanguage{"en"}.info().capitalised(w));

    // The model's request needs the previous word and the list.
    use({"en"});
    // A staged previous word alone gives no request; nextAsk also needs the English list, which
    // prepareWordList loads.
    KeyboardModel::Staging(*model).setBarAfter(std::string("the"));
    EXPECT_EQ(model->nextAsk(), std::nullopt) << "no list yet";
    model->prepareWordList({"en"});
    loaded();
    ASSERT_TRUE(model->nextAsk());
    EXPECT_EQ(model->nextAsk()->after, "the");
    // An empty previous word means a sentence start and is passed on as no word; no previous word
    // at all gives no request.
    KeyboardModel::Staging(*model).setBarAfter(std::string());
    EXPECT_EQ(model->nextAsk()->after, std::nullopt) << "a sentence starts";
    KeyboardModel::Staging(*model).setBarAfter(std::nullopt);
    EXPECT_EQ(model->nextAsk(), std::nullopt);
}

TEST_F(KeyboardWordsTest, ThePreviousWord) {
    use({"en", "tr", "th", "ko"});
    struct Case {
        const char* before;
        std::optional<std::string> after;
    };
    // Each case maps the text before the cursor to the expected previous word. "" marks a sentence
    // start: an empty field, a new line, or text after . or ?. nullopt means no word can be read,
    // as after a double space, a hyphen, a digit or an emoji. Otherwise the word comes back
    // lowercased, with any opening bracket or quote removed.
    const std::vector<Case> cases{
        {"", ""},
        {"Hello\n", ""},
        {"I said Hello ", "hello"},
        {"Hello  ", std::nullopt},
        {"Hello, ", "hello"},
        {"Hello. ", ""},
        {"Really? ", ""},
        {"e-mail ", std::nullopt},
        {"4you ", std::nullopt},
        {"(Hello ", "hello"},
        {"\"Hello ", "hello"},
        {"\u00ABBonjour ", "bonjour"},
        {"don't ", "don't"},
        {" ", std::nullopt},
        {"a\n ", std::nullopt},
        {"Hello", std::nullopt},
        {"\U0001F600 ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(model->readAfter(c.before), c.after);
    }
    // A 100000-letter word is still read whole.
    EXPECT_EQ(model->readAfter(std::string(100000, 'a') + " "), std::string(100000, 'a'));
    // With a selection no previous word is read, even from the same text.
    put("Hello ", "x");
    EXPECT_EQ(model->readAfter("Hello "), std::nullopt) << "over a selection";
    put("");

    model->pickLanguage({"tr"});
    EXPECT_EQ(model->readAfter("IRMAK "), "\u0131rmak") << "Turkish lower case";

    model->pickLanguage({"th"});
    // In Thai the previous word is read only when the text ends with the word picked from the bar;
    // anything typed after it gives none.
    KeyboardModel::Staging(*model).setBarPicked(std::string("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"));
    EXPECT_EQ(model->readAfter("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"), "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35");
    EXPECT_EQ(model->readAfter("\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 x"), std::nullopt);

    // Korean gives no previous word, even after English text.
    model->pickLanguage({"ko"});
    EXPECT_EQ(model->readAfter("Hello "), std::nullopt);
}

TEST_F(KeyboardWordsTest, WhetherWordsAreOffered) {
    use({"en", "fr", "th", "sw"});
    EXPECT_TRUE(model->offersWords());
    model->pickLanguage({"th"});
    // Thai words are offered only once its list has loaded.
    EXPECT_FALSE(model->offersWords()) << "no list yet, no spaces";
    loaded();
    EXPECT_EQ(model->offersWords(), model->wordLists().contains("th"));
    model->pickLanguage({"sw"});
    loaded();
    // A Swahili list may not exist; then words are offered only once an autocorrector for Swahili
    // is set.
    if (!model->wordLists().contains("sw")) {
        EXPECT_FALSE(model->offersWords());
        KeyboardModel::Staging(*model).setAutocorrector(
            std::make_shared<Autocorrector>(std::make_shared<NoLexicon>(), "sw"));
        EXPECT_TRUE(model->offersWords()) << "an autocorrector of the language";
    }
    // With an assist language set, offering depends on whether French's list is loaded.
    KeyboardModel::Staging(*model).setAssistLanguage(KeyboardLanguage{"fr"});
    EXPECT_EQ(model->offersWords(), model->wordLists().contains("fr"));
}

TEST_F(KeyboardWordsTest, SpacelessLanguagesReadTheTypedEnd) {
    use({"th", "en"});
    model->pickLanguage({"th"});
    // The typed end of Thai text is read through its list, so none is read before the list loads;
    // afterwards the model's answer matches the list's own typedEnd with 2.
    EXPECT_EQ(model->typedEnd("\u0E2A\u0E27\u0E31\u0E2A"), std::nullopt) << "the list is still loading";
    loaded();
    ASSERT_TRUE(model->wordLists().contains("th"));
    EXPECT_EQ(model->typedEnd("\u0E2A\u0E27\u0E31\u0E2A"),
              model->wordLists().at("th")->typedEnd("\u0E2A\u0E27\u0E31\u0E2A", 2));
}

TEST_F(KeyboardWordsTest, LoadsThatOutliveTheirReason) {
    // A language removed while its list loads.
    use({"en", "fr", "de"});
    model->pickLanguage({"fr"});
    // German is loading after French is picked; it is then removed before its load ends, and its
    // list is not stored.
    EXPECT_TRUE(model->wordListLoading().contains("de"));
    use({"en", "fr"});
    loaded();
    EXPECT_FALSE(model->wordLists().contains("de"));
    EXPECT_TRUE(model->wordLists().contains("fr"));

    // Dropped during loads: everything cancelled, nothing stored.
    model->pickLanguage({"en"});
    // dropWordLists clears the stored lists and the loading set at once, and running the queue
    // afterwards still stores nothing.
    model->dropWordLists();
    EXPECT_TRUE(model->wordLists().empty());
    EXPECT_TRUE(model->wordListLoading().empty());
    loaded();
    platform::MainQueue::shared().drain();
    EXPECT_TRUE(model->wordLists().empty());

    // A list kept for a language no longer on leaves at the next preparation.
    model->prepareWordList({"fr"});
    loaded();
    ASSERT_TRUE(model->wordLists().contains("fr"));
    use({"en"});
    model->prepareWordList({"en"});
    EXPECT_FALSE(model->wordLists().contains("fr"));
    loaded();

    // The model released mid-load: the load ends without it.
    model->setLanguages(codes({"en", "ko"}), {}, CurrencyKeys::dollar());
    model->pickLanguage({"ko"});
    EXPECT_TRUE(model->koreanLoading());
    // The model is released while the Korean load still runs, and the expired weak pointer shows
    // nothing else keeps it alive.
    std::weak_ptr<KeyboardModel> gone = model;
    model.reset();
    EXPECT_TRUE(gone.expired());
}

TEST_F(KeyboardWordsTest, TheKoreanTable) {
    use({"en"});
    // With Korean not on, preparing its table starts no load.
    model->prepareKoreanWords();
    EXPECT_FALSE(model->koreanLoading()) << "Korean is not on";
    EXPECT_EQ(model->koreanWordsNow(), nullptr);
    use({"en", "ko"});
    // koreanWordsNow builds the table for the caller without storing it; the later background load
    // stores that same table, compared by pointer.
    const auto now = model->koreanWordsNow();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(model->koreanWords(), nullptr) << "built for the caller, not kept";
    model->prepareKoreanWords();
    loaded();
    EXPECT_EQ(model->koreanWords(), now) << "the one shared table";
}

// Each locale quotes with its own marks: guillemets in French, curly quotes in English, low-high
// quotes in German.
TEST(LanguageInfo, QuotesInTheLocalesMarks) {
    EXPECT_EQ(KeyboardLanguage{"fr"}.info().quoted("oui"), "\u00ABoui\u00BB");
    EXPECT_EQ(KeyboardLanguage{"en"}.info().quoted("yes"), "\u201Cyes\u201D");
    EXPECT_EQ(KeyboardLanguage{"de"}.info().quoted("ja"), "\u201Eja\u201C");
}

}  // namespace
}  // namespace velmoran
