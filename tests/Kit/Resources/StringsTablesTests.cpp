// The kit's strings tables as shipped: each interface language reads whole,
// and every translation keeps the values its English key is filled with.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

const Find::Pattern placeholder{"%(?:[0-9]+\\$)?(?:@|lld|d)"};

// The kinds of the values a text takes, in sorted order ("%1$@" and "%@" alike).
std::vector<std::string> placeholders(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& groups : Find::all(placeholder, text)) {
        if (groups.empty() || !groups[0]) continue;
        std::string found(*groups[0]);
        out.push_back(found.substr(found.find_first_of("@ld")));
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(StringsTables, EveryTranslationKeepsItsValues) {
    ASSERT_FALSE(Words::languages().empty());
    for (const std::string& code : Words::languages()) {
        const auto bundle = Words::wordsIn(code);
        ASSERT_TRUE(bundle) << code;
        std::ifstream file(bundle->path() / "Localizable.strings", std::ios::binary);
        ASSERT_TRUE(file) << code;
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto table = WordsBundle::parse(text);
        EXPECT_GT(table.size(), 10u) << code;
        for (const auto& [key, value] : table) {
            EXPECT_FALSE(value.empty()) << code << ": " << key;
            EXPECT_EQ(placeholders(value), placeholders(key)) << code << ": " << key << " = " << value;
        }
    }
}

}  // namespace
}  // namespace velmoran
