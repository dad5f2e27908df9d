#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VelmoranKit/Text/Find.hpp"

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

}  // namespace
}  // namespace velmoran
