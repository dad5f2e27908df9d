// Runs through the real pipeline over the real binary in test mode: planning,
// the first steps, writing with its checks and one retry, and the endings a
// user sees (a result, a refusal, a request for access).
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "tests/support/DesktopControl.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using testing::SimulatedHelper;
using namespace std::chrono_literals;

// The messages of run `run` up to and including its "end".
std::vector<json> until(SimulatedHelper& helper, int run) {
    std::vector<json> messages;
    for (;;) {
        json message = helper.next();
        if (message.value("type", "") != "run" || message.value("run", 0) != run) continue;
        messages.push_back(message);
        if (message.value("event", "") == "end") return messages;
    }
}

// What a run came to: "result <text>" or "error <code>"; "none" without either.
std::string ending(const std::vector<json>& messages) {
    for (const auto& m : messages) {
        if (m["event"] == "result") return "result " + m["text"].get<std::string>();
        if (m["event"] == "error") return "error " + m["code"].get<std::string>();
    }
    return "none";
}

// The ids of the run's steps, in order, without repeats of the same id in a row.
std::vector<std::string> steps(const std::vector<json>& messages) {
    std::vector<std::string> ids;
    for (const auto& m : messages) {
        if (m["event"] != "step") continue;
        const std::string id = m["id"].get<std::string>();
        if (ids.empty() || ids.back() != id) ids.push_back(id);
    }
    return ids;
}

// A field holding `text`, held and let go, the model scripted with `model`,
// and the skill run: its messages to the end.
std::vector<json> runOn(SimulatedHelper& helper, const std::string& text, const json& model, const json& run,
                        int number = 1) {
    helper.focus(text);
    json line = model;
    line["op"] = "model";
    helper.control(line);
    helper.holdDown();
    helper.holdUp();
    helper.send(run);
    return until(helper, number);
}

TEST(PipelineEndToEnd, TheReadmeWalk) {
    SimulatedHelper helper;
    const auto messages = runOn(helper, "helo wrld", {{"reply", "Hello world."}}, {{"type", "run"}, {"skill", "polish"}});
    EXPECT_EQ(messages.front()["event"], "start");
    EXPECT_EQ(ending(messages), "result Hello world.");
    EXPECT_EQ(steps(messages).front(), "read");

    helper.send({{"type", "insert"}, {"text", "Hello world."}});
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", true}}));
    EXPECT_EQ(helper.control({{"op", "state"}})["value"], "Hello world.");
}

TEST(PipelineEndToEnd, ACalendarQuestionAsksForTheCalendarAfterReading) {
    SimulatedHelper helper;
    const auto messages = runOn(helper, "what's on my calendar today?", {{"reply", "unused"}},
                                {{"type", "run"}, {"skill", "auto"}});
    const auto ids = steps(messages);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), "read");
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2], (json{{"type", "run"}, {"run", 1}, {"event", "error"},
                                                   {"code", "needs_access"}, {"app", "calendar"}}));
    EXPECT_EQ(helper.control({{"op", "state"}})["generating"], 0);
}

// A reply whose points ask for free time gathers it before writing: with no
// calendar, the run shows its calendar step and asks for the calendar.
TEST(PipelineEndToEnd, AReplyOfferingFreeTimeAsksForTheCalendar) {
    for (const std::string points : {"Offer two free time slots.", "빈 시간 두 개 제안해줘"}) {
        SimulatedHelper helper;
        const auto messages = runOn(helper, points, {{"reply", "unused"}}, {{"type", "run"}, {"skill", "reply"}});
        const auto ids = steps(messages);
        EXPECT_NE(std::find(ids.begin(), ids.end(), "calendar"), ids.end()) << points;
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2].value("code", ""), "needs_access") << points;
        EXPECT_EQ(messages[messages.size() - 2].value("app", ""), "calendar") << points;
    }
}

TEST(PipelineEndToEnd, MyLocationAsksForTheLocation) {
    SimulatedHelper helper;
    const auto messages =
        runOn(helper, "I'm here", {{"reply", "unused"}}, {{"type", "run"}, {"skill", "my-location"}});
    EXPECT_EQ(ending(messages), "error needs_access");
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[messages.size() - 2].value("app", ""), "location");
}

TEST(PipelineEndToEnd, ATranslationIntoALanguageTheModelDoesNotWriteIsRefused) {
    SimulatedHelper helper;
    helper.send({{"type", "config"}, {"languages", {"en", "ko"}}});
    const auto messages = runOn(helper, "See you at the station tomorrow morning.",
                                {{"reply", "내일 아침에 역에서 봐요."}, {"languages", {"en"}}},
                                {{"type", "run"}, {"skill", "translate"}});
    EXPECT_EQ(ending(messages), "error refused");
    for (const auto& m : messages) EXPECT_NE(m["event"], "partial") << m.dump();
}

TEST(PipelineEndToEnd, APolishThatChangesANumberNeverInsertsIt) {
    SimulatedHelper helper;
    const auto messages = runOn(helper, "we need 3 chairs for the meetng",
                                {{"reply", "We need 4 chairs for the meeting."}}, {{"type", "run"}, {"skill", "polish"}});
    // Mending puts the draft's number back; whatever the ending, the changed
    // number is never the text to insert.
    const std::string end = ending(messages);
    EXPECT_EQ(end.find('4'), std::string::npos) << end;
    EXPECT_EQ(end, "result We need 3 chairs for the meeting.");
}

TEST(PipelineEndToEnd, ARejectedAnswerIsWrittenAgainAndTheSecondAnswerIsTheResult) {
    SimulatedHelper helper;
    const auto messages = runOn(helper, "we need 3 chairs for the meetng",
                                {{"replies", {"우리는 회의를 위해 의자 3개가 필요합니다.", "We need 3 chairs for the meeting."}}},
                                {{"type", "run"}, {"skill", "polish"}});
    EXPECT_EQ(ending(messages), "result We need 3 chairs for the meeting.");
}

TEST(PipelineEndToEnd, RepliesMustBeANonEmptyListOfTextsAndNotBesideAReply) {
    SimulatedHelper helper;
    for (const json& line : {json{{"op", "model"}, {"replies", json::array()}},
                             json{{"op", "model"}, {"replies", {"a", 1}}},
                             json{{"op", "model"}, {"replies", "a"}},
                             json{{"op", "model"}, {"reply", "a"}, {"replies", {"b"}}}}) {
        const json answer = helper.desktop().send(line);
        EXPECT_EQ(answer.value("ok", true), false) << line.dump();
        EXPECT_TRUE(answer.contains("error")) << line.dump();
    }
}

TEST(PipelineEndToEnd, RefiningShorterGivesTheScriptedShorterText) {
    SimulatedHelper helper;
    const std::string longer =
        "Thank you so much for the invitation to the dinner on Friday. I would really love to come, and I will "
        "bring a dessert for everyone to share.";
    const std::string shorter = "Thanks for the dinner invitation on Friday. I'd love to come and will bring dessert.";
    const auto messages = runOn(helper, "thanks for the dinner invite friday, ill come and bring dessert",
                                {{"reply", shorter}},
                                {{"type", "refine"}, {"skill", "polish"}, {"kind", "shorter"}, {"text", longer}});
    EXPECT_EQ(ending(messages), "result " + shorter);
}

TEST(PipelineEndToEnd, ACancelledRunSendsNothingMore) {
    SimulatedHelper helper;
    helper.focus("one two three four five six seven eight");
    helper.control({{"op", "model"}, {"reply", "One two three four five six seven eight."}, {"pace", 300}});
    helper.holdDown();
    helper.holdUp();
    helper.send({{"type", "run"}, {"skill", "polish"}});
    // Mid-write: the first words are out, the rest still to come.
    for (;;) {
        const json message = helper.next();
        if (message.value("event", "") == "partial") break;
    }
    helper.send({{"type", "cancel"}});
    helper.send({{"type", "insert"}, {"text", "x"}});
    // Nothing of the run comes between the cancellation and the answer to "insert".
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", true}}));
    // The model stops writing too, and nothing trails behind once it has.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (helper.control({{"op", "state"}})["generating"] != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(helper.control({{"op", "state"}})["generating"], 0);
    helper.send({{"type", "insert"}, {"text", "y"}});
    EXPECT_EQ(helper.next(), (json{{"type", "inserted"}, {"ok", false}}));
}

}  // namespace
}  // namespace velmoran::helper
