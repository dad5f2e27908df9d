// Every pattern of the order, event and place readers compiles: one that
// does not would silently match nothing.
#include <gtest/gtest.h>

#include <string>

#include "VelmoranKit/Doing/DoingGrammar.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"
#include "VelmoranKit/Find/Area.hpp"
#include "VelmoranKit/Find/MapAddress.hpp"
#include "VelmoranKit/Find/PlaceMention.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace {

bool readers(const std::string& file) {
    for (const char* part : {"Doing/DoingGrammar", "Doing/EventReader", "Doing/EventPeople", "Doing/ReaderText",
                             "Find/Area", "Find/MapAddress", "Find/PlaceMention"})
        if (file.find(part) != std::string::npos) return true;
    return false;
}

TEST(ReaderPatterns, allCompile) {
    // Referenced so that every file's patterns are linked in.
    EXPECT_FALSE(velmoran::DoingGrammar::event("").has_value());
    EXPECT_FALSE(velmoran::EventReader::isActivity(""));
    EXPECT_FALSE(velmoran::Area::split("").has_value());
    EXPECT_FALSE(velmoran::MapAddress::isPartial("", std::nullopt));
    EXPECT_FALSE(velmoran::PlaceMention::find("", {}).has_value());
    int seen = 0;
    for (const auto& pattern : velmoran::Find::registered()) {
        if (!readers(pattern.file)) continue;
        ++seen;
        EXPECT_NE(velmoran::Find::cached(pattern.text, pattern.exactly), nullptr)
            << pattern.file << ":" << pattern.line << " " << pattern.text;
    }
    EXPECT_GT(seen, 100);
}

}  // namespace
