#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Find+Needs.hpp"

namespace velmoran {
namespace {

TEST(RegisteredPatterns, EveryPatternOfTheKitCompiles) {
    const std::vector<Find::Registered> patterns = Find::registered();
    // The kit holds some six hundred patterns: far fewer means the kit was
    // not linked whole and most files never registered theirs.
    ASSERT_GT(patterns.size(), 300u) << "only " << patterns.size() << " patterns registered";
    for (const Find::Registered& p : patterns) {
        ASSERT_NE(Find::cached(p.text, p.exactly), nullptr)
            << p.file << ":" << p.line << " does not compile: " << p.text;
    }
}

TEST(RegisteredPatterns, EachNamesTheKitFileThatDefinesIt) {
    // Not a line of Find or of the standard library, which is where a
    // pattern built through a helper would otherwise be said to come from.
    for (const Find::Registered& p : Find::registered()) {
        EXPECT_NE(p.file.find("VelmoranKit/"), std::string::npos) << p.file << ":" << p.line;
        EXPECT_EQ(p.file.find("VelmoranKit/Text/Find."), std::string::npos) << p.file << ":" << p.line;
        EXPECT_GT(p.line, 0u) << p.file;
    }
}

// The string literals of the kit's tests, joined into texts of some six
// hundred bytes: the sentences, dates, amounts and names in many languages
// that the kit's patterns were written to match.
std::vector<std::string> testTexts() {
    std::vector<std::string> texts;
    std::string text;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(VELMORAN_SOURCE_DIR) / "tests" / "Kit")) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream file(entry.path());
        std::stringstream whole;
        whole << file.rdbuf();
        const std::string source = whole.str();
        for (std::size_t i = 0; i < source.size(); ++i) {
            if (source[i] != '"' || (i > 0 && (source[i - 1] == '\'' || source[i - 1] == 'R'))) continue;
            std::string literal;
            std::size_t j = i + 1;
            for (; j < source.size() && source[j] != '"' && source[j] != '\n'; ++j) {
                if (source[j] == '\\' && j + 1 < source.size()) {
                    const char e = source[++j];
                    literal += e == 'n' ? '\n' : e;
                } else {
                    literal += source[j];
                }
            }
            i = j;
            if (literal.size() < 4) continue;
            text += literal;
            text += ' ';
            if (text.size() > 600) texts.push_back(std::exchange(text, {}));
        }
    }
    return texts;
}

std::string folded(const icu::UnicodeString& text) {
    icu::UnicodeString fold(text);
    fold.foldCase();
    std::string out;
    fold.toUTF8String(out);
    return out;
}

// What a pattern is said to need must be in each of its matches: searched
// with the engine alone over the tests' texts, every match holds one of them.
TEST(RegisteredPatterns, EveryMatchHoldsWhatThePatternNeeds) {
    std::vector<std::pair<std::string, bool>> patterns;
    for (const Find::Registered& p : Find::registered()) patterns.emplace_back(p.text, p.exactly);
    for (const auto& [language, entries] : Facts::tables()) {
        for (const Facts::DayEntry& entry : entries) {
            for (const std::string* form : {&entry.sure, &entry.maybe})
                if (!form->empty()) patterns.emplace_back(*form, false);
        }
    }
    const std::vector<std::string> texts = testTexts();
    ASSERT_GT(texts.size(), 200u);
    // Every sixth text, from all over the tests: some hundred kilobytes, which
    // every pattern reads whole.
    std::vector<icu::UnicodeString> inputs;
    for (std::size_t i = 0; i < texts.size(); i += 6) inputs.push_back(icu::UnicodeString::fromUTF8(texts[i]));

    std::size_t proved = 0;
    std::size_t matched = 0;
    for (const auto& [pattern, exactly] : patterns) {
        std::vector<std::string> needs = Find::needs(pattern, exactly);
        if (needs.empty()) continue;
        ++proved;
        if (!exactly) {
            for (std::string& need : needs) need = folded(icu::UnicodeString::fromUTF8(need));
        }
        const auto compiled = Find::cached(pattern, exactly);
        ASSERT_TRUE(compiled) << pattern;
        for (const icu::UnicodeString& input : inputs) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> engine(compiled->matcher(input, status));
            ASSERT_TRUE(U_SUCCESS(status));
            engine->setTimeLimit(50, status);
            while (engine->find(status) && U_SUCCESS(status)) {
                ++matched;
                const icu::UnicodeString found = input.tempSubStringBetween(engine->start(status), engine->end(status));
                std::string within;
                if (exactly) {
                    found.toUTF8String(within);
                } else {
                    within = folded(found);
                }
                const bool holds = std::any_of(needs.begin(), needs.end(),
                                               [&](const std::string& need) { return within.find(need) != std::string::npos; });
                ASSERT_TRUE(holds) << pattern << " matched \"" << within << "\" without " << needs.front();
            }
        }
    }
    // Most of the kit's patterns are proved something, and the texts match many.
    EXPECT_GT(proved, patterns.size() / 2);
    EXPECT_GT(matched, 1000u);
}

}  // namespace
}  // namespace velmoran
