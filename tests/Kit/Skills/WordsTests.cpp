/*
 * Checks the localised text layer. It covers the parser for the strings syntax, which bundled
 * languages exist and how a code picks one, and that every table covers every key the kit looks up
 * with matching placeholder slots. It also covers the global bundle and locale that use, setBundle
 * and setLocale change for shown, filled, list and right-to-left lookups. WordsTest saves that
 * global state before each test and restores it afterwards, so language switches do not leak
 * between tests. The last test switches language on a second thread while the main thread reads.
 */
#include "VelmoranKit/Skills/Words.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Find/ExampleSkills.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

#include <unicode/locid.h>

namespace velmoran {
namespace {

class WordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedBundle_ = Words::bundle();
        savedLocale_ = Words::locale();
        // Fixes the locale before each test, so results do not depend on the machine running them.
        Words::setLocale("en_US");
    }
    void TearDown() override {
        Words::setBundle(savedBundle_);
        Words::setLocale(savedLocale_);
    }

private:
    std::shared_ptr<const WordsBundle> savedBundle_;
    std::string savedLocale_;
};

std::string languageOf(const std::string& locale) {
    return icu::Locale(locale.c_str()).getLanguage();
}

// Every key the kit looks up: the ones built from the kit's own tables at run
// time, plus the few fixed texts that carry a lookup.
std::set<std::string> keysTheKitLooksUp() {
    // Each built-in contributes skill.<id>, and also its instructions text, which is itself used
    // as a key.
    std::set<std::string> keys;
    for (const Skill& skill : BuiltInSkills::all()) {
        keys.insert("skill." + skill.id);
        keys.insert(skill.instructions);
    }
    keys.insert(ExampleSkills::names().begin(), ExampleSkills::names().end());
    keys.insert(ExampleSkills::words().begin(), ExampleSkills::words().end());
    // A kind that is also a shipped skill is named by that skill.
    for (Refinement::Kind kind : RefinementKinds::allCases) {
        // Refinement kinds that are also shipped skills are left out; the others are looked up as
        // refine.<raw>.
        if (!BuiltInSkills::seed(rawValue(kind))) keys.insert("refine." + std::string(rawValue(kind)));
    }
    for (const char* fixed : {"Reading %@", "Read %@", "Calendar", "Location", "Contacts", "Reminders", "Music",
                              "Weather", "Apple Maps", "Conversions", "Naver Map", "KakaoMap"}) {
        keys.insert(fixed);
    }
    return keys;
}

// The value slots a text fills, by position: "%@ and %@" and "%2$@ %1$@" both fill {1, 2}.
std::multiset<int> slotsOf(std::string_view text) {
    std::multiset<int> slots;
    int next = 0;
    // The loop stops one character early, so a trailing lone % is ignored. %% is skipped, and a
    // placeholder of another kind such as %d adds -1. For example, %2$@ %1$@ yields {1, 2}.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (text[i + 1] == '%') {
            ++i;
        } else if (text[i + 1] == '@') {
            // Unnumbered %@ placeholders take positions 1, 2 and so on, in order.
            slots.insert(++next);
            ++i;
        } else {
            std::size_t j = i + 1;
            int position = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') position = position * 10 + (text[j++] - '0');
            if (j + 1 < text.size() && text[j] == '$' && text[j + 1] == '@') {
                slots.insert(position);
                i = j + 1;
            } else {
                slots.insert(-1);  // a stray or foreign placeholder never matches the English
            }
        }
    }
    return slots;
}

TEST(WordsTable, ReadsTheStringsSyntaxAndSkipsBrokenEntries) {
    // The input opens with a UTF-8 byte order mark and mixes block and line comments, escapes, \U
    // code units that include a surrogate pair, and broken entries. After a broken entry, parsing
    // must resume at the next good one.
    auto table = WordsBundle::parse(
        "\xEF\xBB\xBF/* header */\n"
        "\"plain\" = \"Plain\";\n"
        "// a line comment\n"
        "\"esc \\\"q\\\"\" = \"a\\nb\\t\\\\ \\U00e9 \\UD83D\\UDE00\";\n"
        "\"broken\" = ;\n"
        "\"no semicolon\" = \"x\"\n"
        "\"after\" = \"still read\";\n"
        "\"unterminated = \"");
    EXPECT_EQ(table.at("plain"), "Plain");
    // \U escapes become UTF-8, and the surrogate pair joins into a single four-byte sequence.
    EXPECT_EQ(table.at("esc \"q\""), "a\nb\t\\ \xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(table.at("after"), "still read");
    EXPECT_FALSE(table.count("broken"));
    // The entry missing its semicolon is dropped, yet the entry after it is still read.
    EXPECT_FALSE(table.count("no semicolon"));
}

TEST(WordsBundleTest, TheKitOffersItsLanguagesWithoutBase) {
    ASSERT_FALSE(Words::kit().empty());
    const auto& languages = Words::languages();
    for (const char* code : {"en", "ko", "ja", "ar"}) {
        EXPECT_NE(std::find(languages.begin(), languages.end(), code), languages.end()) << code;
    }
    // The Base folder must not be reported as a language.
    EXPECT_EQ(std::find(languages.begin(), languages.end(), "Base"), languages.end());
}

// wordsIn matches by language subtag only and accepts both - and _ as separators. Unknown or
// malformed codes give null.
TEST(WordsBundleTest, WordsInMatchesOnlyTheSameLanguage) {
    struct Case {
        const char* code;
        const char* language;  // nullptr: no bundle
    };
    for (auto [code, language] : {Case{"ko", "ko"}, Case{"ko-KR", "ko"}, Case{"ja_JP", "ja"}, Case{"en-GB", "en"},
                                  Case{"ar-EG", "ar"}, Case{"fi", nullptr}, Case{"", nullptr},
                                  Case{"not a code!", nullptr}}) {
        auto words = Words::wordsIn(code);
        if (!language) {
            EXPECT_FALSE(words) << code;
        } else {
            ASSERT_TRUE(words) << code;
            EXPECT_EQ(words->language(), language) << code;
        }
    }
}

TEST(WordsBundleTest, EveryLanguageHasEveryKeyTheKitLooksUpWithItsPlaceholders) {
    const auto keys = keysTheKitLooksUp();
    // The size floor guards against a key set that came out empty and would pass trivially.
    ASSERT_GT(keys.size(), 150u);
    const auto english = Words::wordsIn("en");
    ASSERT_TRUE(english);
    for (const char* language : {"en", "ko", "ja", "ar"}) {
        const auto words = Words::wordsIn(language);
        ASSERT_TRUE(words) << language;
        for (const auto& key : keys) {
            const std::string* text = words->find(key);
            // In English, keys that are English text may be absent, because such a key shows as
            // itself.
            const bool keyIsEnglish = key.rfind("skill.", 0) != 0 && key.rfind("refine.", 0) != 0;
            if (std::string_view(language) == "en" && keyIsEnglish) continue;
            if (!text) {
                ADD_FAILURE() << language << " lacks \"" << key << '"';
                continue;
            }
            EXPECT_FALSE(text->empty()) << language << ": " << key;
            const std::string* source = english->find(key);
            // Each translation's placeholder slots must equal those of the English text, or of the
            // key when English has no entry.
            EXPECT_EQ(slotsOf(*text), slotsOf(source ? *source : key)) << language << ": " << key << " = " << *text;
        }
        // Fixed English titles are never looked up, so no table may translate them.
        EXPECT_EQ(words->find("Read your text"), nullptr) << language;
    }
}

TEST_F(WordsTest, UseSwitchesTextsAndLocaleOrNothing) {
    Words::use("en");
    const auto english = Words::bundle();
    const auto englishLocale = Words::locale();
    // A code with no bundle changes neither the bundle nor the locale.
    for (const char* code : {"fi", "", "zz-ZZ"}) {
        Words::use(code);
        EXPECT_EQ(Words::bundle(), english) << code;
        EXPECT_EQ(Words::locale(), englishLocale) << code;
    }

    Words::use("ko-KR");
    EXPECT_EQ(Words::bundle()->language(), "ko");
    EXPECT_EQ(languageOf(Words::locale()), "ko");
    EXPECT_EQ(icu::Locale(Words::locale().c_str()).getCountry(), std::string("KR"));
    EXPECT_EQ(Words::shown("skill.reply"), "답장");

    // A code without a region keeps the region the user already has.
    Words::use("ja");
    // A bare language code keeps the region from the current locale, which ko-KR set just before,
    // so the locale becomes ja_KR.
    EXPECT_EQ(Words::locale(), "ja_KR");
    EXPECT_EQ(Words::shown("skill.reply"), "返信");
}

TEST_F(WordsTest, MissingTextsShowTheirKeyOrFallback) {
    Words::use("ko");
    EXPECT_EQ(Words::shown("No such text here"), "No such text here");
    EXPECT_EQ(Words::shown("skill.nothing", "Nothing"), "Nothing");
    // A null bundle behaves as an empty table, so the key itself is shown.
    Words::setBundle(nullptr);  // an empty table
    EXPECT_EQ(Words::shown("skill.reply"), "skill.reply");
}

TEST_F(WordsTest, FilledPutsValuesInOrder) {
    Words::setBundle(std::make_shared<const WordsBundle>(
        "xx", "", std::unordered_map<std::string, std::string>{{"In your %@ drafts", "Dans vos brouillons %@"}}));
    // The format is translated through the current bundle first, then filled. Numbered slots
    // follow their numbers, %% becomes %, and a slot with no value becomes empty.
    EXPECT_EQ(Words::filled("In your %@ drafts", {"Gmail"}), "Dans vos brouillons Gmail");
    EXPECT_EQ(Words::filled("Found in “%@” from %@", {"Plan", "Drive"}), "Found in “Plan” from Drive");
    EXPECT_EQ(Words::filled("%2$@ before %1$@, 100%%", {"a", "b"}), "b before a, 100%");
    EXPECT_EQ(Words::filled("%@ and %@", {"only"}), "only and ");
}

TEST_F(WordsTest, ListsFollowTheLocale) {
    Words::setLocale("en_US");
    // Joining follows the locale's list style; an empty list gives an empty string.
    EXPECT_EQ(Words::list({}), "");
    EXPECT_EQ(Words::list({"one"}), "one");
    EXPECT_EQ(Words::list({"a", "b", "c"}), "a, b, and c");
    Words::setLocale("ja_JP");
    EXPECT_EQ(Words::list({"a", "b", "c"}), "a、b、c");
}

TEST_F(WordsTest, RightToLeftFollowsTheInterfaceLanguage) {
    Words::use("en");
    EXPECT_FALSE(Words::runRightToLeft());
    Words::use("ar");
    // The direction follows the bundle's language, not the locale's region.
    EXPECT_TRUE(Words::runRightToLeft());
    EXPECT_EQ(Words::shown("skill.my-location"), "مكان");
    Words::use("ko");
    EXPECT_FALSE(Words::runRightToLeft());
}

TEST_F(WordsTest, ReadersSeeWholeSwitchesFromOtherThreads) {
    std::atomic<bool> done{false};
    std::thread switcher([&] {
        for (int i = 0; i < 200; ++i) Words::use(i % 2 ? "ko" : "ja");
        done = true;
    });
    while (!done) {
        auto text = Words::shown("skill.reply");
        // Reply covers reads made before the first switch. Any other text would mean a torn state,
        // such as a bundle from one language paired with the old locale.
        EXPECT_TRUE(text == "답장" || text == "返信" || text == "Reply") << text;
    }
    switcher.join();
}

}  // namespace
}  // namespace velmoran
