// Autocorrection over a scripted lexicon, the edit cost and the unit check.
#include "VelmoranKit/Keyboard/Autocorrector.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {
namespace {

class ScriptedLexicon final : public Lexicon {
public:
    std::set<std::string> words;
    std::map<std::string, std::vector<std::string>> guessed;
    int asked = 0;
    std::vector<std::string> completions(const std::string&) override { return {}; }
    bool isWord(const std::string& word) override { return words.contains(word); }
    std::vector<std::string> guesses(const std::string& word) override {
        ++asked;
        const auto found = guessed.find(word);
        return found == guessed.end() ? std::vector<std::string>{} : found->second;
    }
};

struct Case {
    const char* typed;
    bool named;
    std::optional<std::string> expected;
};

TEST(Autocorrector, EnglishRules) {
    auto lexicon = std::make_shared<ScriptedLexicon>();
    lexicon->words = {"hello", "the", "paris"};
    lexicon->guessed = {
        {"teh", {"the"}},          {"thw", {"the"}},          {"hellp", {"help", "hello"}},
        {"Paris", {"paris"}},      {"Pariss", {"Paris"}},     {"Teh", {"The"}},
        {"fro", {"for"}},          {"xqz", {"the"}},          {"wrold", {"world"}},
        {"acommodate", {"accommodate"}}, {"Pqrid", {"Paris"}}, {"paris", {"Paris"}},
        {"helo", {"he lo", "hel-lo", "hello"}}, {"mispel", {"Mispel", "misspell"}}, {"wierd", {"weird"}},
    };
    Autocorrector fixer(lexicon, "en");
    fixer.keep.insert("wierd");
    fixer.replacements["omw"] = "on my way";
    fixer.replacements["brb"] = "brb";
    const std::vector<Case> cases{
        {"Dont", false, "Don't"}, {"dont", false, "don't"}, {"i", false, "I"}, {"Im", false, "I'm"},
        {"im", false, "I'm"},     {"ive", false, "I've"},   {"I", false, std::nullopt},
        {"omw", false, "on my way"}, {"brb", false, std::nullopt},
        {"USA", false, std::nullopt}, {"iPhone", false, std::nullopt}, {"McDonald", false, std::nullopt},
        {"ab", false, std::nullopt}, {"lol", false, std::nullopt}, {"tbh", false, std::nullopt},
        {"velmoran", false, std::nullopt}, {"wierd", false, std::nullopt}, {"h3llo", false, std::nullopt},
        {"hel-lo", false, std::nullopt}, {"'tis", false, std::nullopt}, {"", false, std::nullopt},
        {"hello", false, std::nullopt}, {"teh", false, "the"}, {"thw", false, "the"}, {"Teh", false, "The"},
        {"fro", false, "for"}, {"xqz", false, std::nullopt},
        // "help" costs 1 and comes first.
        {"hellp", false, "help"},
        {"wrold", false, "world"},
        {"acommodate", false, "accommodate"},
        // Named: only a case correction is taken.
        {"Pariss", true, std::nullopt}, {"Pqrid", true, std::nullopt}, {"paris", true, std::nullopt},
        // Guesses with spaces or hyphens are skipped.
        {"helo", false, "hello"},
        // A case-only guess ends the search, even before a good guess.
        {"mispel", false, "Mispel"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixer.correction(c.typed, c.named), c.expected) << c.typed;
    // A known word is never looked up in the guesses.
    lexicon->asked = 0;
    EXPECT_EQ(fixer.correction("hello", false), std::nullopt);
    EXPECT_EQ(lexicon->asked, 0);
}

TEST(Autocorrector, OtherLanguagesAndCaselessScripts) {
    auto lexicon = std::make_shared<ScriptedLexicon>();
    lexicon->guessed = {{"ot", {"to"}}, {"sie", {"sei", "Sie"}}, {"dei", {"die"}}, {"mrak", {"mark"}},
                        {"كتاب", {"كتب"}}};
    Autocorrector german(lexicon, "de");
    EXPECT_EQ(german.correction("dei", false), "die") << "a three-letter anagram";
    EXPECT_EQ(german.correction("sie", false), "sei");
    EXPECT_EQ(german.correction("mrak", false), "mark");
    EXPECT_EQ(german.correction("dont", false), std::nullopt) << "the English table is English only";
    Autocorrector arabic(lexicon, "ar");
    EXPECT_EQ(arabic.correction("كتاب", false), std::nullopt) << "no case: it equals its own capitals";
    arabic.replacements["كتاب"] = "كتب";
    EXPECT_EQ(arabic.correction("كتاب", false), "كتب");
    EXPECT_EQ(Autocorrector::matchCase("paris", "Pqris", false), "Paris");
    EXPECT_EQ(Autocorrector::matchCase("I'm", "im", true), "I'm");
}

// A dictionary without the apps' names: it knows no word and guesses each
// with its first vowel changed, one slip in every language.
class NamelessLexicon final : public Lexicon {
public:
    std::vector<std::string> completions(const std::string&) override { return {}; }
    bool isWord(const std::string&) override { return false; }
    std::vector<std::string> guesses(const std::string& word) override {
        std::string guess = word;
        const auto at = guess.find_first_of("aeiouAEIOU");
        if (at == std::string::npos) return {};
        guess[at] = guess[at] == 'a' ? 'e' : guess[at] == 'A' ? 'E' : 'a';
        return {guess};
    }
};

TEST(Autocorrector, LeavesEveryNameOfTheAppCatalogueAsTyped) {
    const auto names = AppCatalog::names();
    ASSERT_NE(std::find(names.begin(), names.end(), "Jira"), names.end());
    const auto lexicon = std::make_shared<NamelessLexicon>();
    for (const char* language : {"en", "de"}) {
        Autocorrector fixer(lexicon, language);
        EXPECT_EQ(fixer.correction("lamp", false), "lemp") << language << ": the dictionary corrects other words";
        for (const auto& name : names) {
            std::istringstream words(name);
            for (std::string word; words >> word;) {
                const auto lower = platform::lowercased(word);
                for (const auto& typed :
                     {lower, KeyboardLanguage{language}.info().capitalised(lower), platform::uppercased(word)})
                    EXPECT_EQ(fixer.correction(typed, false), std::nullopt)
                        << language << ": " << typed << " of " << name;
            }
        }
    }
}

TEST(Autocorrector, SlipCostAndUnits) {
    struct Cost {
        const char* typed;
        const char* candidate;
        const char* language;
        int cost;
    };
    const std::vector<Cost> costs{
        {"helo", "hello", "en", 1},  {"hrllo", "hello", "en", 1}, {"jello", "hello", "en", 1},
        {"qello", "hello", "en", 3}, {"qello", "hello", "de", 1}, {"h", "hi", "en", 99},
        {"he", "hello", "en", 99},   {"teh", "the", "en", 1},     {"thw", "the", "en", 1},
        {"hellllo", "hello", "en", 2}, {"ello", "hello", "en", 3}, {"dont", "don't", "en", 0},
        {"abc", "", "en", 99},
    };
    for (const auto& c : costs) EXPECT_EQ(Slip::cost(c.typed, c.candidate, c.language), c.cost) << c.typed << " " << c.candidate;
    EXPECT_EQ(Slip::beside().at('s'), (std::set<char>{'a', 'd', 'w', 'e', 'z', 'x'}));
    EXPECT_EQ(Slip::beside().at('z'), (std::set<char>{'a', 's', 'd', 'x'}));
    EXPECT_EQ(Slip::commonThree().size(), 56u);

    struct Stand {
        const char* token;
        const char* before;
        bool stands;
    };
    const std::vector<Stand> stands{
        {"kg", "5 kg", true},   {"kg", "per kg", true}, {"kg", "the kg", false}, {"usd", "100 usd", true},
        {"kg", "12kg", true},   {"km", "into ", true},   {"EUR", "20\u00A0", true}, {"word", "5 word", false},
        {"kg", "", false},
    };
    for (const auto& s : stands) EXPECT_EQ(MeasureWords::stands(s.token, s.before), s.stands) << s.token << " | " << s.before;
}

}  // namespace
}  // namespace velmoran
