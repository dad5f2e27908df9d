/*
 * Tests that Terse::expand writes chat shorthand out as full words. Each case pairs an input with
 * the exact text expected back. A second test holds that a 4 used as a count or a clock time stays
 * a digit and never becomes "for".
 */
#include "VelmoranKit/Engine/Terse.hpp"

#include <gtest/gtest.h>

namespace velmoran {
namespace {

TEST(TerseExpand, WritesOutShorthand) {
    // These cases expect outer spaces trimmed and "pls" dropped. A bare "weekend" gains "this",
    // but not when next, last or this comes before it, or "after next" follows it.
    const std::pair<const char*, const char*> cases[] = {
        {"tmrw mtg w/ ana", "tomorrow meeting with ana"},
        {" whens my bday? ", "when's my birthday?"},
        {"lunch w dana fri", "lunch with dana friday"},
        {"call mom pls", "call mom"},
        {"plans for weekend", "plans for this weekend"},
        {"plans for next weekend", "plans for next weekend"},
        {"weekend after next", "weekend after next"},
        {"free the weekend after next?", "free the weekend after next?"},
        {"last weekend, this weekend", "last weekend, this weekend"},
        {"weekend after lunch", "this weekend after lunch"},
        {"whats her cell #", "what's her phone number"},
        {"thanks 4 the help", "thanks for the help"},
        {"got something 4 u", "got something for u"},
        {"table 4 lunch", "table for lunch"},
    };
    for (const auto& [text, expanded] : cases) EXPECT_EQ(Terse::expand(text), expanded) << text;
}

// A digit that counts something or tells the time is a number, not "for".
TEST(TerseExpand, CountsAndTimesKeepTheirDigit) {
    for (const char* text : {"meeting 4 pm", "top 4 tips", "call at 4 am", "meet at 4 a.m. tmrw", "buy 4 apples",
                             "need 4 tickets", "room 4 upstairs"}) {
        const std::string expanded = Terse::expand(text);
        // Both checks are needed: the digit must survive with its spaces, and "for" must appear
        // nowhere in the result.
        EXPECT_NE(expanded.find(" 4 "), std::string::npos) << text << " -> " << expanded;
        EXPECT_EQ(expanded.find(" for "), std::string::npos) << text << " -> " << expanded;
    }
}

}  // namespace
}  // namespace velmoran
