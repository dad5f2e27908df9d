// The whole road over the real binary in test mode, as a person would walk
// it: hold on a field, run a skill with the scripted model, insert the result.
#include <chrono>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Skills/Skill.hpp"
#include "tests/support/DesktopControl.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using testing::SimulatedHelper;
using namespace std::chrono_literals;

// The "run" messages up to and including the given run's "end".
std::vector<json> runUntilEnd(SimulatedHelper& helper, int run) {
    std::vector<json> messages;
    for (;;) {
        auto message = helper.next();
        messages.push_back(message);
        if (message.value("type", "") == "run" && message.value("event", "") == "end" &&
            message.value("run", 0) == run) {
            return messages;
        }
    }
}

std::vector<std::string> events(const std::vector<json>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.value("event", "?"));
    return out;
}

TEST(EndToEnd, HoldRunInsert) {
    SimulatedHelper helper;
    EXPECT_EQ(helper.firstReady(), (json{{"type", "ready"}, {"accessibility", true}, {"keys", true},
                                         {"skills", true}, {"skillsWhy", ""}, {"device", true}, {"fnUsage", -1}}));

    helper.focus("helo wrld, how are you");
    helper.control({{"op", "model"}, {"reply", "Hello world, how are you?"}});
    const json down = helper.holdDown();
    EXPECT_EQ(down, (json{{"type", "hold"},
                          {"event", "down"},
                          {"field", {{"app", "Notes"}, {"selected", false}, {"length", 22}, {"kind", "text"},
                                     {"caret", {{"x", 10}, {"y", 20}, {"width", 300}, {"height", 40}}}}}}));
    const json up = helper.holdUp();
    EXPECT_EQ(up["event"], "up");
    EXPECT_EQ(up["cancelled"], false);

    helper.send({{"type", "run"}, {"skill", "polish"}});
    const auto messages = runUntilEnd(helper, 1);
    const auto seen = events(messages);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen.front(), "start");
    EXPECT_EQ(messages.front(), (json{{"type", "run"}, {"run", 1}, {"event", "start"}, {"skill", "polish"},
                                      {"name", "Polish"}}));
    const std::set<std::string> kinds(seen.begin(), seen.end());
    EXPECT_EQ(kinds, (std::set<std::string>{"start", "step", "partial", "result", "end"}));
    EXPECT_EQ(messages[messages.size() - 2], (json{{"type", "run"}, {"run", 1}, {"event", "result"},
                                                   {"text", "Hello world, how are you?"}}));

    helper.send({{"type", "insert"}, {"text", "Hello world, how are you?"}});
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", true}}));
    const auto state = helper.control({{"op", "state"}});
    EXPECT_EQ(state["value"], "Hello world, how are you?");
    EXPECT_EQ(state["prewarms"], 1);  // the hold warmed the model

    // The field was used up by the insertion.
    helper.send({{"type", "insert"}, {"text", "again"}});
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", false}}));
}

TEST(EndToEnd, AUserSkillListingConversionsSendsNothingOut) {
    SimulatedHelper helper;
    helper.focus("The room is $120 a night");
    helper.control({{"op", "model"}, {"reply", "The room is $120 a night."}});
    helper.holdDown();
    helper.holdUp();
    Skill prices;
    prices.id = "prices";
    prices.name = "Prices";
    prices.instructions = "Show the prices in won";
    prices.apps = {"convert"};
    helper.send({{"type", "run"}, {"def", json(prices)}});
    const auto messages = runUntilEnd(helper, 1);
    // The helper's tool box holds no public-data finder: no look-up, no step.
    for (const auto& m : messages) {
        if (m.value("event", "") == "step") {
            EXPECT_NE(m.value("id", ""), "convert") << m.dump();
        }
    }
    EXPECT_EQ(messages.back()["event"], "end");
}

TEST(EndToEnd, KoreanTypedOnLatinKeysReachesTheModelAsHangul) {
    SimulatedHelper helper;
    helper.focus("dkssudgktpdy");
    // The model is asked about the converted Korean, so it must speak Korean.
    helper.control({{"op", "model"}, {"reply", "안녕하세요."}, {"languages", {"en", "ko"}}});
    helper.holdDown();
    helper.holdUp();
    helper.send({{"type", "run"}, {"skill", "polish"}});
    EXPECT_EQ(runUntilEnd(helper, 1).back()["event"], "end");
    const auto asked = helper.control({{"op", "state"}})["asked"];
    ASSERT_TRUE(asked.is_array());
    ASSERT_FALSE(asked.empty());
    const std::string prompt = asked.back().get<std::string>();
    EXPECT_NE(prompt.find("안녕하세요"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("dkssudgktpdy"), std::string::npos) << prompt;
}

TEST(EndToEnd, ASecondRunCancelsTheFirstWithoutStrayMessages) {
    SimulatedHelper helper;
    helper.focus("one two three four five six seven eight");
    // Each word of the reply takes a while, so the first run is mid-way
    // when the second arrives.
    helper.control({{"op", "model"}, {"reply", "One two three four five six seven eight."}, {"pace", 40}});
    helper.holdDown();
    helper.holdUp();

    helper.send({{"type", "run"}, {"skill", "polish"}});
    helper.send({{"type", "run"}, {"skill", "polish"}});
    const auto messages = runUntilEnd(helper, 2);
    bool secondStarted = false;
    for (const auto& m : messages) {
        ASSERT_EQ(m["type"], "run") << m.dump();
        if (m["run"] == 2 && m["event"] == "start") secondStarted = true;
        if (m["run"] == 1) {
            EXPECT_FALSE(secondStarted) << "run 1 spoke after run 2 began: " << m.dump();
            EXPECT_NE(m["event"], "result") << m.dump();
            EXPECT_NE(m["event"], "end") << m.dump();
        }
    }
    EXPECT_EQ(messages[messages.size() - 2]["text"], "One two three four five six seven eight.");
    // Nothing of run 1 trails behind: the next message is the answer to "insert".
    helper.send({{"type", "insert"}, {"text", "x"}});
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", true}}));
}

TEST(EndToEnd, TokenRoundTripThroughTheGateway) {
    SimulatedHelper helper;
    helper.send({{"type", "config"}, {"cloud", {{"api", "https://gateway.invalid"}, {"model", "standard"}}}});
    EXPECT_EQ(helper.next()["type"], "ready");

    auto asked = std::async(std::launch::async, [&] {
        return helper.desktop().send({{"op", "token"}, {"expect", "id-token-1"}});
    });
    const json request = helper.next();
    ASSERT_EQ(request["type"], "token");
    const auto id = request["id"].get<int>();
    EXPECT_EQ(id, 1);
    helper.send({{"type", "token"}, {"id", id}, {"idToken", "id-token-1"}});
    EXPECT_EQ(asked.get(), (json{{"ok", true}, {"token", true}, {"matches", true}}));

    // An answer for a finished request, or one never asked, changes nothing.
    helper.send({{"type", "token"}, {"id", id}, {"idToken", "again"}});
    helper.send({{"type", "token"}, {"id", 99}, {"idToken", "stranger"}});
    auto second = std::async(std::launch::async, [&] { return helper.desktop().send({{"op", "token"}}); });
    EXPECT_EQ(helper.next(), (json{{"type", "token"}, {"id", 2}}));
    helper.send({{"type", "token"}, {"id", 2}});  // no token
    EXPECT_EQ(second.get(), (json{{"ok", true}, {"token", false}}));
}

TEST(EndToEnd, TheKeyTapAnswersWhileNobodyReadsAndEveryRunArrivesWholeAndInOrder) {
    SimulatedHelper helper;
    // A long text proofread piece by piece, each piece streamed word by word:
    // its partials, each the whole text so far, fill standard output long
    // before the run ends. Every piece is the same sentence of 499
    // characters, so one scripted reply (the sentence as it is) answers
    // each of them and the proofread text is the field's text.
    std::string sentence = "The garden behind the old house was full of roses and tall grass";
    while (sentence.size() < 498) sentence += " and the sea";
    sentence.resize(498);
    if (sentence.back() == ' ') sentence.back() = 'x';
    sentence += '.';
    std::string field;
    for (int i = 0; i < 7; ++i) field += (i ? " " : "") + sentence;
    helper.focus(field);
    helper.control({{"op", "model"}, {"reply", sentence}, {"pace", 2}});
    helper.holdDown();
    helper.holdUp();

    helper.send({{"type", "run"}, {"skill", "polish"}});
    helper.send({{"type", "cancel"}});
    helper.send({{"type", "run"}, {"skill", "polish"}});
    // Nothing is read from here on while the run streams. Every key event
    // through the tap must still be answered (the control socket gives up
    // after a few seconds when the main run loop is stuck).
    for (int i = 0; i < 5; ++i) {
        EXPECT_NO_THROW(helper.pressHold());
        EXPECT_NO_THROW(helper.releaseHold());
    }

    // Now everything, in order: the first run cut short, the second whole,
    // its last partial the result itself, and the holds between.
    std::map<int, std::vector<json>> runs;
    int holds = 0;
    while (runs[2].empty() || runs[2].back().value("event", "") != "end") {
        const json message = helper.next();
        if (message["type"] == "hold") ++holds;
        if (message["type"] == "run") runs[message.value("run", 0)].push_back(message);
    }
    EXPECT_EQ(holds, 10);
    for (const int run : {1, 2}) {
        const auto& messages = runs[run];
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front()["event"], "start") << run;
        std::string lastPartial;
        for (const auto& message : messages) {
            if (message["event"] == "partial") {
                const auto text = message["text"].get<std::string>();
                EXPECT_TRUE(text.starts_with(lastPartial)) << "partials only grow";
                lastPartial = text;
            }
        }
        if (run == 2) {
            ASSERT_GE(messages.size(), 3u);
            EXPECT_EQ(messages[messages.size() - 2]["event"], "result");
            EXPECT_EQ(messages[messages.size() - 2]["text"], lastPartial);
            EXPECT_EQ(lastPartial, field);
        }
    }
}

TEST(EndToEnd, QuitAndEndOfInputMidRunAndDictationExitWithStatusZero) {
    for (const bool quit : {true, false}) {
        SimulatedHelper helper;
        helper.focus("some words here");
        helper.control({{"op", "model"}, {"reply", "a b c d e f g h i j k l m n o p"}, {"pace", 1000}});
        helper.holdDown();
        helper.holdUp();
        helper.send({{"type", "run"}, {"skill", "polish"}});
        EXPECT_EQ(helper.next()["event"], "start");
        // Fn held: dictation records (silence, the microphone never ends)
        // while the run is still writing.
        helper.control({{"op", "mic"}, {"permission", "authorized"}});
        helper.control({{"op", "key"}, {"type", "flags"}, {"code", 63}, {"flags", 0x800000}});
        json started;
        do {
            started = helper.next();
        } while (started.value("type", "") != "voice");
        EXPECT_EQ(started["event"], "start");
        if (quit) {
            helper.send({{"type", "quit"}});
        } else {
            helper.helper().closeInput();
        }
        EXPECT_EQ(helper.helper().waitExit(), std::optional(0)) << (quit ? "quit" : "end of input");
    }
}

}  // namespace
}  // namespace velmoran::helper
