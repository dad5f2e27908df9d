// Every pattern the calendar, retrieval and find rules register compiles, so
// that no rule is silently switched off by a typo.
#include <gtest/gtest.h>

#include <string>

#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace {

bool ours(const std::string& file) {
    for (const char* part : {"VelmoranKit/Find/Events.cpp", "VelmoranKit/Engine/Retrieval.cpp", "VelmoranKit/Find/",
                             "VelmoranKit/Doing/", "VelmoranKit/Apps/"})
        if (file.find(part) != std::string::npos) return true;
    return false;
}

TEST(RulePatterns, allCompile) {
    // Referenced so that their patterns are linked in and registered.
    EXPECT_FALSE(velmoran::Events::plainWords("  ").has_value());
    EXPECT_EQ(velmoran::Retrieval::plain("A-b"), "ab");
    int seen = 0;
    for (const auto& pattern : velmoran::Find::registered()) {
        if (!ours(pattern.file)) continue;
        ++seen;
        EXPECT_NE(velmoran::Find::cached(pattern.text, pattern.exactly), nullptr)
            << pattern.file << ":" << pattern.line << " " << pattern.text;
    }
    EXPECT_GT(seen, 20);
}

}  // namespace
