// The Hunspell checker over small dictionaries written to a temporary
// folder, the word index it completes from, and one look at the real en_US
// dictionary when this machine has it.
#include "Platform/Intelligence/HunspellChecker.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Intelligence/DictionaryWords.hpp"
#include "Platform/Intelligence/WordIndex.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::platform {
namespace {

// Plural and past suffixes, an "un" prefix that combines with them, a flag
// for words never offered (and one for stems that need an affix).
constexpr std::string_view fixtureAff =
    "SET UTF-8\n"
    "TRY esianrtolcdugmphbyfvkwz\n"
    "NOSUGGEST !\n"
    "NEEDAFFIX _\n"
    "\n"
    "SFX S Y 2\n"
    "SFX S 0 s [^y]\n"
    "SFX S y ies [^aeiou]y\n"
    "\n"
    "SFX D Y 2\n"
    "SFX D 0 ed [^ey]\n"
    "SFX D 0 d e\n"
    "\n"
    "PFX U Y 1\n"
    "PFX U 0 un .\n";

constexpr std::string_view fixtureDic =
    "12\n"
    "hello/S\n"
    "walk/SD\n"
    "try/SD\n"
    "like/DU\n"
    "kind/U\n"
    "Paris\n"
    "the\n"
    "world/S\n"
    "café/S\n"
    "damn/!\n"
    "happ/_S\n"
    "wal\\/mart\tpo:noun\n";

void write(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class SpellCheckerTest : public ::testing::Test {
protected:
    std::filesystem::path folder() {
        const auto path = home_.path() / "dictionaries";
        std::filesystem::create_directories(path);
        return path;
    }
    void install(const std::string& id, std::string_view aff, std::string_view dic) {
        write(folder() / (id + ".aff"), aff);
        write(folder() / (id + ".dic"), dic);
    }
    std::shared_ptr<HunspellDictionary> open(const std::string& id, SpellChecker::Rank rank = {}) {
        return HunspellChecker(folder()).openHunspell(id, rank, {});
    }

    velmoran::testing::TempHome home_;
};

TEST_F(SpellCheckerTest, KnowsStemsAndTheFormsOfTheirRules) {
    install("xx_XX", fixtureAff, fixtureDic);
    const auto dictionary = open("xx_XX");
    const std::string longWord(500, 'a');
    const std::vector<std::pair<std::string, bool>> cases{
        {"hello", true},       {"hellos", true},         {"walked", true},  {"tries", true},
        {"unlike", true},      {"unliked", true},        {"Paris", true},   {"paris", false},
        {"damn", true},        {"happ", false},          {"happs", true},   {"walkk", false},
        {"caf\u00E9", true},   {"cafe\u0301", true},     {"cafés", true},   {"he\u0301llo", false},
        {longWord, false},     {"hello\uC548\uB155", false}, {"\U0001F600", false}, {"", false},
        {"\xFF\xFE", false},  {"wal/mart", true},
    };
    for (const auto& [word, known] : cases) EXPECT_EQ(dictionary->isWord(word), known) << word;
}

TEST_F(SpellCheckerTest, CompletesFromTheExpandedListCommonestFirst) {
    install("xx_XX", fixtureAff, fixtureDic);
    // Unranked: shorter words first.
    EXPECT_EQ(open("xx_XX")->completions("wa", 10), (std::vector<std::string>{"walk", "walks", "walked"}));
    const auto ranked = open("xx_XX", [](std::string_view word) -> std::optional<std::uint32_t> {
        if (word == "walked") return 0;
        if (word == "unkind") return 1;
        return std::nullopt;
    });
    EXPECT_EQ(ranked->completions("WA", 2), (std::vector<std::string>{"walked", "walk"}));
    EXPECT_EQ(ranked->completions("un", 10),
              (std::vector<std::string>{"unkind", "unlike", "unliked"}));
    // Never-offered words, stems that need an affix and the prefix itself
    // are no completions; accents stay.
    EXPECT_TRUE(ranked->completions("dam", 10).empty());
    EXPECT_EQ(ranked->completions("hap", 10), (std::vector<std::string>{"happs"}));
    EXPECT_TRUE(ranked->completions("walked", 10).empty());
    EXPECT_EQ(ranked->completions("caf", 10), (std::vector<std::string>{"caf\u00E9", "caf\u00E9s"}));
    EXPECT_TRUE(ranked->completions("", 10).empty());
    EXPECT_TRUE(ranked->completions("wa", 0).empty());
}

TEST_F(SpellCheckerTest, GuessesOneSlipAwayThenHunspellsOwn) {
    install("xx_XX", fixtureAff, fixtureDic);
    const auto dictionary = open("xx_XX");
    const std::vector<std::pair<std::string, std::string>> firsts{
        {"helo", "hello"},   {"hrllo", "hello"}, {"helllo", "hello"}, {"teh", "the"},
        {"wrold", "world"},  {"paris", "Paris"}, {"cafe", "caf\u00E9"}, {"unlkie", "unlike"},
    };
    for (const auto& [typed, first] : firsts) {
        const auto guesses = dictionary->guesses(typed);
        ASSERT_FALSE(guesses.empty()) << typed;
        EXPECT_EQ(guesses.front(), first) << typed;
    }
    // Two slips away: none in the index, so Hunspell's search answers.
    const auto far = dictionary->guesses("wolrdd");
    EXPECT_NE(std::find(far.begin(), far.end(), "world"), far.end());
    // A shorter word gets only guesses one slip away.
    EXPECT_TRUE(dictionary->guesses("wdlro").empty());
    for (const auto& word : {std::string(500, 'q'), std::string("\U0001F600\U0001F600"), std::string("")})
        EXPECT_TRUE(dictionary->guesses(word).empty());
    // Long enough for Hunspell's own search: emoji, piled-up marks, scripts mixed.
    for (const auto* word : {"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605",
                             "wo\u0301\u0302\u0303\u0304\u0305\u0306rld", "wor\uC548\uB155ld\u0915\u094D"}) {
        for (const auto& guess : dictionary->guesses(word)) EXPECT_TRUE(dictionary->isWord(guess)) << guess;
        EXPECT_FALSE(dictionary->isWord(word));
    }
    dictionary->guesses("hello\uC548\uB155");  // mixed scripts: answers without crashing
}

TEST_F(SpellCheckerTest, HunspellsSearchOnlyWhenTheCallerCouldTakeAWordOfIt) {
    install("xx_XX", fixtureAff, fixtureDic);
    const auto dictionary = open("xx_XX");
    const auto all = [](std::string_view) { return true; };
    const auto none = [](std::string_view) { return false; };
    const auto has = [](const std::vector<std::string>& words, const std::string& word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    // "world" is two slips from "wolrdd": searched when the caller takes it.
    std::vector<std::string> offered;
    const auto taken = dictionary->guessesFor("wolrdd", [&](std::string_view word) {
        offered.emplace_back(word);
        return word == "world";
    });
    EXPECT_TRUE(has(taken, "world"));
    EXPECT_TRUE(has(offered, "world"));
    EXPECT_EQ(dictionary->guessesFor("wolrdd", all), dictionary->guesses("wolrdd"));
    EXPECT_TRUE(dictionary->guessesFor("wolrdd", none).empty());
    // Nothing listed within two slips: no search, whatever is taken.
    EXPECT_TRUE(dictionary->guessesFor("wqqqqqqz", all).empty());
    // One slip away the index answers, taken or not.
    ASSERT_FALSE(dictionary->guessesFor("wrold", none).empty());
    EXPECT_EQ(dictionary->guessesFor("wrold", none).front(), "world");

    // A dictionary that makes compounds suggests words it never lists, so
    // its search is not left out.
    install("cc", "SET UTF-8\nTRY abdfhlnot\nCOMPOUNDFLAG X\n", "3\nhand/X\nball/X\nfoot/X\n");
    const auto compounding = open("cc");
    EXPECT_TRUE(has(compounding->guessesFor("handbll", none), "handball"));
}

TEST_F(SpellCheckerTest, ReadsDictionariesInTheirDeclaredEncoding) {
    // ISO 8859-1: "café" and "naïve" are bytes E9 and EF.
    install("yy", "SET ISO8859-1\nSFX S Y 1\nSFX S 0 s .\n", "2\ncaf\xE9/S\nna\xEFve\n");
    const auto dictionary = open("yy");
    EXPECT_EQ(dictionary->encoding(), "ISO8859-1");
    EXPECT_TRUE(dictionary->isWord("caf\u00E9"));
    EXPECT_TRUE(dictionary->isWord("caf\u00E9s"));
    EXPECT_FALSE(dictionary->isWord("\uCE74\uD398"));  // not writable in Latin-1
    EXPECT_TRUE(dictionary->guesses("\uCE74\uD398").empty());
    EXPECT_EQ(dictionary->completions("na", 5), (std::vector<std::string>{"na\u00EFve"}));
    ASSERT_FALSE(dictionary->guesses("naive").empty());
    EXPECT_EQ(dictionary->guesses("naive").front(), "na\u00EFve");
}

TEST_F(SpellCheckerTest, MissingEmptyOrDamagedDictionariesAreNoChecker) {
    install("ok", fixtureAff, fixtureDic);
    write(folder() / "noaff.dic", fixtureDic);
    install("empty", fixtureAff, "");
    install("blank", fixtureAff, "\n  \n");
    install("nocount", fixtureAff, "hello\nworld\n");
    install("nostems", fixtureAff, "3\n");
    install("encoding", "SET KLINGON-9\n", "1\nhello\n");
    install("allhidden", fixtureAff, "2\ndamn/!\nhapp/_\n");
    const std::vector<std::pair<std::string, SpellCheckerError::Kind>> cases{
        {"none", SpellCheckerError::Kind::missing},     {"noaff", SpellCheckerError::Kind::missing},
        {"../ok", SpellCheckerError::Kind::missing},    {"empty", SpellCheckerError::Kind::empty},
        {"blank", SpellCheckerError::Kind::empty},      {"nostems", SpellCheckerError::Kind::empty},
        {"allhidden", SpellCheckerError::Kind::empty},  {"nocount", SpellCheckerError::Kind::damaged},
        {"encoding", SpellCheckerError::Kind::damaged},
    };
    for (const auto& [id, kind] : cases) {
        try {
            open(id);
            ADD_FAILURE() << id << " opened";
        } catch (const SpellCheckerError& error) {
            EXPECT_EQ(error.kind(), kind) << id << ": " << error.what();
            EXPECT_EQ(error.dictionary(), id);
        }
    }
    // Only pairs of files with plain identifiers are offered.
    write(folder() / "ca_ES-valencia.aff", fixtureAff);
    write(folder() / "ca_ES-valencia.dic", fixtureDic);
    // A second name for a dictionary is offered unless it names a language
    // of another script than the dictionary's own.
    install("kmr_Latn", fixtureAff, fixtureDic);
    for (const auto& alias : {"ku_TR", "ckb_IQ"}) {
        std::filesystem::create_symlink("kmr_Latn.aff", folder() / (std::string(alias) + ".aff"));
        std::filesystem::create_symlink("kmr_Latn.dic", folder() / (std::string(alias) + ".dic"));
    }
    EXPECT_EQ(HunspellChecker(folder()).dictionaries(),
              (std::vector<std::string>{"allhidden", "blank", "empty", "encoding", "kmr_Latn", "ku_TR", "nocount",
                                        "nostems", "ok"}));
    EXPECT_TRUE(HunspellChecker(folder() / "nothing").dictionaries().empty());
}

TEST_F(SpellCheckerTest, OpeningStopsWhenAsked) {
    install("xx_XX", fixtureAff, fixtureDic);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(HunspellChecker(folder()).open("xx_XX", {}, stop.get_token()), Cancelled);
}

TEST_F(SpellCheckerTest, OneDictionaryAnswersManyThreads) {
    install("xx_XX", fixtureAff, fixtureDic);
    const auto dictionary = open("xx_XX");
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (!dictionary->isWord("walked") || dictionary->guesses("wrold").empty() ||
                    dictionary->completions("wa", 3).empty())
                    ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(WordIndex, NearWordsAreOrderedByRankThenSlip) {
    const WordIndex index({"form", "from", "firm", "forms", "foam", "For"},
                          [](std::string_view word) -> std::optional<std::uint32_t> {
                              if (word == "from") return 3;
                              return std::nullopt;
                          });
    EXPECT_EQ(index.size(), 6u);
    // "frm": "from" is ranked, before "form" and "firm".
    const auto near = index.near("frm", 10);
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.front(), "from");
    EXPECT_EQ(index.spellings("for"), (std::vector<std::string>{"For"}));
    EXPECT_TRUE(index.contains("For"));
    EXPECT_FALSE(index.contains("for"));
    // Other spellings of the word itself come before other unranked words;
    // the word as typed is not among them.
    EXPECT_EQ(index.near("FORM", 10), (std::vector<std::string>{"from", "form", "firm", "foam", "forms", "For"}));
    EXPECT_EQ(index.near("for", 10).front(), "For");
    for (const auto& word : index.near("form", 10)) EXPECT_NE(word, "form");
    EXPECT_TRUE(index.near(std::string(80, 'f'), 10).empty());
    // A list of stems asks about the forms it lacks.
    const auto known = [](std::string_view word) { return word == "aroma"; };
    EXPECT_EQ(index.near("arom", 10, known), (std::vector<std::string>{"from", "aroma"}));
    EXPECT_EQ(index.near("arom", 10), (std::vector<std::string>{"from"}));
}

TEST(DictionaryWords, FallsBackToStemsPastTheBudget) {
    const auto words = readDictionaryWords(fixtureAff, fixtureDic, 3);
    EXPECT_FALSE(words.expanded);
    EXPECT_EQ(words.stems, 12u);
    EXPECT_EQ(words.words.size(), 3u);  // the first three stems, no forms
    EXPECT_EQ(words.words.front(), "hello");
}

TEST(DictionaryWords, GivesEveryWordWholeAndInOrder) {
    // Words on both sides of a short string's length, of several scripts
    // and byte widths, one spelled decomposed; two-letter flags given by
    // alias or written out; forms from a multi-byte strip and from a prefix
    // over suffixed forms.
    const std::string forty = "abcdefghijabcdefghijabcdefghijabcdefghij";
    const std::string aff =
        "SET UTF-8\nFLAG long\nNOSUGGEST !!\nAF 3\nAF S1P1\nAF S1\nAF !!\n"
        "SFX S1 Y 2\nSFX S1 0 s [^s\u044F]\nSFX S1 \u044F \u044F\u043C\u0438 \u044F\n"
        "PFX P1 Y 1\nPFX P1 0 \u00FCn .\n";
    const std::string dic = "11\na/1\nabcdefghijklmno/2\nabcdefghijklmnop/1\n" + forty +
                            "/2\n\u0437\u0435\u043C\u043B\u044F/1\n\u03BB\u03CC\u03B3\u03BF\u03C2\n"
                            "cafe\u0301/S1\n\uD55C\uAD6D\uC5B4\n\U0001F600\nabc1\nhidden/3\n";
    const auto words = readDictionaryWords(aff, dic, 1000);
    EXPECT_EQ(words.stems, 11u);
    EXPECT_TRUE(words.complete);
    const std::vector<std::string> expected{
        "a", "abcdefghijklmno", "abcdefghijklmnop", forty, "\u0437\u0435\u043C\u043B\u044F",
        "\u03BB\u03CC\u03B3\u03BF\u03C2", "caf\u00E9", "\uD55C\uAD6D\uC5B4",
        // forms, stem by stem: suffixes, prefixes, prefixes over suffixes
        "as", "\u00FCna", "\u00FCnas", "abcdefghijklmnos", "abcdefghijklmnops", "\u00FCnabcdefghijklmnop",
        "\u00FCnabcdefghijklmnops", forty + "s", "\u0437\u0435\u043C\u043B\u044F\u043C\u0438",
        "\u00FCn\u0437\u0435\u043C\u043B\u044F", "\u00FCn\u0437\u0435\u043C\u043B\u044F\u043C\u0438",
        "caf\u00E9s"};
    EXPECT_EQ(std::vector<std::string>(words.words.begin(), words.words.end()), expected);
}

TEST(HunspellChecker, RealAmericanEnglish) {
    HunspellChecker checker("/usr/share/hunspell");
    const auto ids = checker.dictionaries();
    if (std::find(ids.begin(), ids.end(), "en_US") == ids.end()) GTEST_SKIP() << "no en_US dictionary here";
    const auto dictionary = checker.openHunspell("en_US", {}, {});
    EXPECT_TRUE(dictionary->expanded());
    EXPECT_GT(dictionary->wordCount(), 100'000u);
    EXPECT_TRUE(dictionary->isWord("walking"));
    EXPECT_TRUE(dictionary->isWord("don\u2019t"));
    EXPECT_FALSE(dictionary->isWord("wrold"));
    EXPECT_EQ(dictionary->guesses("wrold").front(), "world");
    EXPECT_EQ(dictionary->guesses("recieve").front(), "receive");
    const auto completions = dictionary->completions("walki", 20);
    EXPECT_NE(std::find(completions.begin(), completions.end(), "walking"), completions.end());
    EXPECT_FALSE(dictionary->suggestions("helo").empty());
}

}  // namespace
}  // namespace velmoran::platform
