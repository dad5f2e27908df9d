// The scripted phone keyboard set up from the user's stored settings, as a
// new user finds it: fixed corrections, words typed on the wrong layout, the
// switching modes, and settings changed while a word is being typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

class KeyboardHostTypingTest : public ::testing::Test {
protected:
    // Plays each script line through the host in order, then returns the field's whole text, so a
    // test checks only the end result of the sequence.
    std::string typed(KeyboardHost& host, const std::vector<std::string>& lines) {
        for (const auto& line : lines) host.play(line);
        return host.field()->field().text();
    }
    // Each test gets its own TempHome as a fixture member, held for the test's whole life while
    // hosts read and write settings.
    testing::TempHome home;
};

TEST_F(KeyboardHostTypingTest, ANewUsersSettingsCorrectTheFixedWords) {
    struct Case {
        const char* before;
        const char* text;
        const char* field;
    };
    for (const Case& c : std::vector<Case>{
             {"so ", "dont ", "so don't "},
             {"", "im here ", "I'm here "},
             {"and ", "i cant ", "and I can't "},
             {"ok ", "Youre ", "ok You're "},
         }) {
        SCOPED_TRACE(c.text);
        KeyboardHost host;
        EXPECT_EQ(typed(host, {nlohmann::json{{"op", "field"}, {"before", c.before}}.dump(),
                               nlohmann::json{{"op", "type"}, {"text", c.text}}.dump()}),
                  c.field);
    }
    // Autocorrection off in the settings leaves the word as typed.
    KeyboardHost host;
    // The settings line comes before the field and typing lines, so autocorrection is already off
    // when the word ends.
    EXPECT_EQ(typed(host, {R"({"op":"settings","autocorrect":false})", R"({"op":"field","before":"so "})",
                           R"({"op":"type","text":"dont "})"}),
              "so dont ");
}

TEST_F(KeyboardHostTypingTest, AWordOnTheWrongLayoutFollowsTheSwitchingSetting) {
    struct Case {
        const char* switching;  // nullptr: never set
        const char* field;
        bool offered;
    };
    // The unset case and "automatic" expect the word converted in place with nothing offered;
    // "offer", "off" and an unrecognised value keep the typed letters, and only "offer" and the
    // unrecognised value leave an offer open.
    for (const Case& c : std::vector<Case>{
             {nullptr, "안녕 ", false},
             {"automatic", "안녕 ", false},
             {"offer", "dkssud ", true},
             {"off", "dkssud ", false},
             {"sometimes", "dkssud ", true},  // unknown: offers
         }) {
        SCOPED_TRACE(c.switching ? c.switching : "default");
        KeyboardHost host;
        host.play(R"({"op":"settings","languages":["en","ko"]})");
        // The switching value is spliced between the JSON quotes.
        if (c.switching) host.play(std::string(R"({"op":"settings","languageSwitching":")") + c.switching + "\"}");
        EXPECT_EQ(typed(host, {R"({"op":"field","before":""})", R"({"op":"type","text":"dkssud "})"}), c.field);
        // An offer counts only while a crossing exists and is not yet done.
        EXPECT_EQ(host.model()->crossing() && !host.model()->crossing()->done, c.offered);
    }
    // One language on: nothing to cross to.
    KeyboardHost host;
    // This host never plays a languages setting, so the typed letters are expected to stay as they
    // are.
    EXPECT_EQ(typed(host, {R"({"op":"field","before":""})", R"({"op":"type","text":"dkssud "})"}), "dkssud ");
}

TEST_F(KeyboardHostTypingTest, SettingsChangedMidWordLoseNoText) {
    KeyboardHost host;
    // The second settings line uses wrong types on purpose (a string for languages, a number for
    // switching, a number in the layout list); the word typed across both changes must still come
    // out whole.
    EXPECT_EQ(typed(host,
                    {
                        R"({"op":"field","before":""})",
                        R"({"op":"type","text":"hel"})",
                        R"({"op":"settings","languages":["en","ko"],"autocorrect":false})",
                        R"({"op":"type","text":"lo"})",
                        R"({"op":"settings","languages":"ko","languageSwitching":7,"keyboardLayouts":[1]})",
                        R"({"op":"type","text":" "})",
                    }),
              "hello ");
    EXPECT_EQ(host.model()->language().code, "en") << "languages that are no list read as English alone";
    // A number too large for a double is expected to be refused with KeyboardHost::Problem.
    EXPECT_THROW(host.play(R"({"op":"settings","autocorrect":1e999})"), KeyboardHost::Problem);
}

// Every text on the screen with its frame, in tree order.
void shown(const platform::ui::Node& node, std::string& out) {
    // Only nodes with text are written, each as "text@x,y" on its own line; children are then
    // visited in order, giving a depth-first walk.
    if (node.text) {
        out += node.text->text + "@" + std::to_string(node.frame.minX()) + "," + std::to_string(node.frame.minY()) +
               "\n";
    }
    for (const auto& child : node.children) shown(child, out);
}

TEST_F(KeyboardHostTypingTest, TheSameScriptShowsTheSameScreen) {
    std::vector<std::string> screens;
    for (int run = 0; run < 2; ++run) {
        // Each run has its own TempHome, so the second run does not start from what the first
        // stored.
        testing::TempHome fresh;
        KeyboardHost host;
        typed(host, {R"({"op":"field","before":""})", R"({"op":"type","text":"hi"})"});
        std::string out;
        shown(host.screen().tree(), out);
        screens.push_back(out);
    }
    // Typing "hi" is expected to put "him" on the suggestion bar, which shows the dump has real
    // content before the two runs are compared.
    EXPECT_NE(screens[0].find("him@"), std::string::npos) << "the bar's words are shown:\n" << screens[0];
    EXPECT_EQ(screens[0], screens[1]);
}

}  // namespace
}  // namespace velmoran
