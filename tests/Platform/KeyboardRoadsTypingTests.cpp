// A user types a request on the English keys through the real
// keyboard-preview binary, with the installed dictionary: the names of the
// apps the product reaches come out as typed.
#include <gtest/gtest.h>

#include "tests/support/KeyboardScript.hpp"

namespace velmoran {
namespace {

using KeyboardTypingRoads = testing::KeyboardRoads;

TEST_F(KeyboardTypingRoads, AnAppsNameStaysAsTyped) {
    // The dictionary lacks "jira" and would make it "jura".
    const auto played = play("jira-issues.jsonl");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.said["field"], "jira issues assigned to me ");
}

}  // namespace
}  // namespace velmoran
