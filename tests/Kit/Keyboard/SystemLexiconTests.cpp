// The lexicons of keyboard languages over the platform's spell checker: which
// dictionary a language gets, the answers before and after a load, a
// dictionary that cannot be used, and autocorrection over a real Hunspell
// dictionary in a temporary folder.
#include "VelmoranKit/Keyboard/SystemLexicon.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Intelligence/HunspellChecker.hpp"
#include "Platform/Simulation/ScriptedSpellChecker.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;

// One recorded note: the event name and its string tags; the numeric map handed to the note
// callback is not kept.
struct Noted {
    std::string event;
    std::map<std::string, std::string> tags;
};

// Collects every note Lexicons reports. The same mutex guards recording and reading, so all()
// always copies a list that is not being appended to at that moment.
class Notes {
public:
    Lexicons::Note note() {
        // The callback captures this, so Notes must outlive whatever holds it. In the fixture,
        // notes_ is declared before lexicons_, so it is built first and destroyed last.
        return [this](std::string_view event, const std::map<std::string, double>&,
                      const std::map<std::string, std::string>& tags) {
            std::lock_guard guard(lock_);
            all_.push_back({std::string(event), tags});
        };
    }
    // Returns a copy taken under the lock, so a test may index it even if more notes arrive later.
    std::vector<Noted> all() const {
        std::lock_guard guard(lock_);
        return all_;
    }

private:
    mutable std::mutex lock_;
    std::vector<Noted> all_;
};

TEST(Lexicons, ChoosesTheDictionaryOfTheLanguageAndItsScript) {
    const std::vector<std::string> installed{"ar",    "bn_BD", "ckb_IQ", "de_CH", "de_DE",      "en_GB", "en_US",
                                             "es_ES", "es_MX", "ko",     "ko_KR", "sr_Latn_RS", "sr_ME", "sr_RS",
                                             "tl",    "uz_UZ", "nb_NO",  "nn_NO"};
    // A region or script with its own installed dictionary wins; otherwise the language's default
    // applies. For example, "en-AU" has no en_AU and falls to en_US, "fil" maps to the installed
    // "tl", while "bn-Latn" and "uz-Cyrl" find no dictionary of their script and get nullopt.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"en", "en_US"},          {"en-GB", "en_GB"},     {"en-AU", "en_US"},       {"de-CH", "de_CH"},
        {"es-419", "es_ES"},      {"es-MX", "es_MX"},     {"ko", "ko"},             {"ar", "ar"},
        {"sr", "sr_RS"},          {"sr-Latn", "sr_Latn_RS"}, {"fil", "tl"},        {"bn", "bn_BD"},
        {"bn-Latn", std::nullopt}, {"uz", "uz_UZ"},       {"uz-Cyrl", std::nullopt}, {"nb", "nb_NO"},
        {"nn", "nn_NO"},          {"ru", std::nullopt},   {"xx", std::nullopt},     {"", std::nullopt},
    };
    // Streaming the code names the failing case in the test output.
    for (const auto& [code, expected] : cases) EXPECT_EQ(Lexicons::dictionary(code, installed), expected) << code;
}

class SystemLexiconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // en_US gets a word list plus a scripted guess table, so "teh" yields exactly "the" then
        // "ten".
        checker_->install("en_US", {"the", "hello", "help", "helped", "world", "Paris", "form", "from"},
                          {{"teh", {"the", "ten"}}});
        checker_->install("ko", {"안녕", "안녕하세요"});
        // de_DE is made to fail on open with the damaged kind; the unusable-dictionary test relies
        // on this.
        checker_->fail("de_DE", platform::SpellCheckerError::Kind::damaged);
    }

    std::shared_ptr<platform::ScriptedSpellChecker> checker_ = std::make_shared<platform::ScriptedSpellChecker>();
    Notes notes_;
    // Declared after notes_ so that notes_.note() is called on an already constructed Notes.
    Lexicons lexicons_{checker_, notes_.note()};
};

TEST_F(SystemLexiconTest, AnswersLikeNoLexiconUntilLoadedThenFromTheDictionary) {
    // hold() keeps opens pending inside the checker until release(), so the lexicon can be
    // observed in the loading state.
    checker_->hold();
    auto lexicon = lexicons_.lexicon("en");
    auto system = std::dynamic_pointer_cast<SystemLexicon>(lexicon);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->dictionary(), "en_US");
    EXPECT_EQ(system->state(), SystemLexicon::State::loading);
    // While loading, every word counts as known and nothing is guessed, so no correction can fire
    // on a half-loaded dictionary.
    EXPECT_TRUE(lexicon->isWord("wrold"));
    EXPECT_TRUE(lexicon->guesses("teh").empty());
    EXPECT_TRUE(lexicon->completions("he").empty());
    checker_->release();
    // wait returns true only once the load reaches ready; the ScriptedSpellChecker answers only
    // after release().
    ASSERT_TRUE(system->wait(5s));
    EXPECT_EQ(system->state(), SystemLexicon::State::ready);
    EXPECT_FALSE(lexicon->isWord("wrold"));
    EXPECT_TRUE(lexicon->isWord("hello"));
    EXPECT_EQ(lexicon->guesses("teh"), (std::vector<std::string>{"the", "ten"}));
    auto completions = lexicon->completions("hel");
    // Sorted because the order of the "hel" completions is not what is checked here.
    std::sort(completions.begin(), completions.end());
    EXPECT_EQ(completions, (std::vector<std::string>{"hello", "help", "helped"}));
    // The prediction list's ranks come first: "from" is a common English word.
    EXPECT_EQ(lexicon->completions("f").front(), "from");
    // One lexicon per dictionary while it is held.
    EXPECT_EQ(lexicons_.lexicon("en-AU"), lexicon);
    // opened() lists each dictionary open; a single entry shows "en-AU" reused the en_US lexicon
    // rather than loading again.
    EXPECT_EQ(checker_->opened(), (std::vector<std::string>{"en_US"}));
    ASSERT_EQ(notes_.all().size(), 1u);
    EXPECT_EQ(notes_.all()[0].event, "lexicon.loaded");
}

TEST_F(SystemLexiconTest, ALanguageWithoutADictionaryGetsNoLexicon) {
    for (const auto* code : {"ru", "th", "unknown"}) {
        const auto lexicon = lexicons_.lexicon(code);
        EXPECT_TRUE(std::dynamic_pointer_cast<NoLexicon>(lexicon)) << code;
    }
    EXPECT_TRUE(checker_->opened().empty());
}

TEST_F(SystemLexiconTest, ADictionaryThatCannotBeUsedIsNoCheckerAndIsNoted) {
    const auto lexicon = lexicons_.lexicon("de");
    const auto system = std::dynamic_pointer_cast<SystemLexicon>(lexicon);
    ASSERT_TRUE(system);
    // wait returns false when the load ends in noChecker instead of ready.
    EXPECT_FALSE(system->wait(5s));
    EXPECT_EQ(system->state(), SystemLexicon::State::noChecker);
    ASSERT_TRUE(system->problem());
    EXPECT_NE(system->problem()->find("damaged"), std::string::npos);
    // A failed lexicon answers like one still loading: every word known, and no guesses or
    // completions.
    EXPECT_TRUE(lexicon->isWord("Hauss"));
    EXPECT_TRUE(lexicon->guesses("Hauss").empty());
    EXPECT_TRUE(lexicon->completions("Ha").empty());
    const auto noted = notes_.all();
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].event, "lexicon.failed");
    EXPECT_EQ(noted[0].tags.at("dictionary"), "de_DE");
    EXPECT_EQ(noted[0].tags.at("problem"), "damaged");
}

TEST_F(SystemLexiconTest, ALexiconIsKeptUntilTrimmedAndItsLoadStopsWithIt) {
    checker_->hold();
    {
        const auto lexicon = lexicons_.lexicon("ko");
        ASSERT_TRUE(std::dynamic_pointer_cast<SystemLexicon>(lexicon));
    }
    // Kept: asked again, it is the same load.
    auto kept = lexicons_.lexicon("ko");
    // trim keeps the lexicons of the listed languages, so "ko" survives this call.
    lexicons_.trim({"ko", "en"});
    EXPECT_EQ(lexicons_.lexicon("ko"), kept);
    // The load is under way, held inside the checker.
    ASSERT_TRUE(velmoran::testing::eventually([&] { return !checker_->opened().empty(); }));
    EXPECT_EQ(checker_->opened(), (std::vector<std::string>{"ko"}));
    // Let go of while loading: the load stops with it, and the next one
    // starts afresh.
    lexicons_.trim({"en"});
    // A count of one means the trim dropped the Lexicons' own reference, leaving only kept.
    EXPECT_EQ(kept.use_count(), 1);
    std::weak_ptr<Lexicon> gone = kept;
    kept.reset();
    EXPECT_TRUE(gone.expired());
    checker_->release();
    const auto again = std::dynamic_pointer_cast<SystemLexicon>(lexicons_.lexicon("ko"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->wait(5s));
    // A second "ko" entry shows the next request opened the dictionary afresh instead of resuming
    // the stopped load.
    EXPECT_EQ(checker_->opened(), (std::vector<std::string>{"ko", "ko"}));
}

// A small American dictionary: enough words for the autocorrector's paths.
TEST(SystemLexiconOverHunspell, CorrectsTypingSlipsAndLeavesKnownWords) {
    velmoran::testing::TempHome home;
    const auto folder = home.path() / "dictionaries";
    std::filesystem::create_directories(folder);
    // The affix file defines one suffix flag S that appends "s", so hello/S also accepts "hellos".
    std::ofstream(folder / "en_US.aff") << "SET UTF-8\nSFX S Y 1\nSFX S 0 s .\n";
    // Hunspell's .dic starts with its word count, here 8.
    std::ofstream(folder / "en_US.dic") << "8\nthe\nhello/S\nworld/S\nreceive/S\nParis\nspelling/S\nform/S\nfrom\n";
    Lexicons lexicons(std::make_shared<platform::HunspellChecker>(folder), [](auto, const auto&, const auto&) {});
    const auto lexicon = lexicons.lexicon("en");
    // A real file load is given more time than the scripted ones.
    ASSERT_TRUE(std::dynamic_pointer_cast<SystemLexicon>(lexicon)->wait(10s));
    Autocorrector fixer(lexicon, "en");
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"teh", "the"},           {"helo", "hello"},     {"wrold", "world"},  {"Wrold", "World"},
        {"hellos", std::nullopt}, {"recieve", "receive"}, {"paris", "Paris"}, {"spelilng", "spelling"},
        {"frm", "from"},          {"form", std::nullopt}, {"dont", "don't"},  {"WROLD", std::nullopt},
        {std::string(500, 'x'), std::nullopt},            {"h\u00E9llo", std::nullopt},
    };
    // "hellos" is known through the S suffix and "form" is a word itself, so both stay as typed;
    // the all-capitals, 500-letter and accented inputs are also expected to give no correction.
    for (const auto& [typed, expected] : cases) EXPECT_EQ(fixer.correction(typed, false), expected) << typed;
}

}  // namespace
}  // namespace velmoran
