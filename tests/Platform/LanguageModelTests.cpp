/*
 * Tests the two language models. MachineLanguageModel reports an ineligible device and fails any
 * generation with assetsUnavailable. ScriptedLanguageModel plays set replies back as growing
 * snapshots cut at word ends, paced on a clock that can be injected, and records its sessions,
 * prompts and prewarms. A ManualClock lets pacing be stepped without real waiting; each snapshot
 * is awaited for up to five real seconds. LanguageModel::current is one process-wide slot, so the
 * test that replaces it must put it back with setCurrent(nullptr) before it ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Intelligence/LanguageModel.hpp"
#include "Platform/Simulation/ScriptedLanguageModel.hpp"
#include "tests/support/Waiting.hpp"

using namespace std::chrono_literals;
using namespace velmoran::platform;

using velmoran::testing::eventually;

namespace {

// The snapshot, or a test failure when none comes in real time.
std::optional<ResponseSnapshot> nextOf(Stream<ResponseSnapshot>& stream) {
    // Both a timeout and the stream's end give nullopt, so the timedOut flag is what tells them
    // apart.
    bool timedOut = false;
    auto snapshot = stream.nextFor(5s, &timedOut);
    EXPECT_FALSE(timedOut) << "no snapshot came";
    return snapshot;
}

}  // namespace

TEST(MachineLanguageModel, TellsTheTruthAboutThisMachine) {
    MachineLanguageModel machine;
    EXPECT_EQ(machine.availability(), ModelAvailability::deviceNotEligible);
    EXPECT_TRUE(machine.supportedLanguages().empty());
    EXPECT_FALSE(machine.supportsLocale("en"));

    // Starting the response does not throw; the error surfaces when collect reads it.
    auto response = machine.session(SystemLanguageModel{}, std::optional<std::string>("Be brief."))
                        ->streamResponse("Hello", {});
    try {
        response.collect();
        FAIL() << "a machine without a model answered";
    } catch (const GenerationError& e) {
        EXPECT_EQ(e.kind(), GenerationError::Case::assetsUnavailable);
    }
}

TEST(MachineLanguageModel, IsTheProcessModelUntilReplaced) {
    EXPECT_EQ(LanguageModel::current()->availability(), ModelAvailability::deviceNotEligible);
    auto scripted = std::make_shared<ScriptedLanguageModel>();
    LanguageModel::setCurrent(scripted);
    EXPECT_EQ(LanguageModel::current(), scripted);
    // Passing nullptr brings the machine model back, so later tests again see deviceNotEligible.
    LanguageModel::setCurrent(nullptr);
    EXPECT_EQ(LanguageModel::current()->availability(), ModelAvailability::deviceNotEligible);
}

// An empty reply gives no snapshots. Each cut falls at the end of a word and the spaces after it
// join the next snapshot, so "Hi  there\n" gives "Hi", "Hi  there" and then the whole reply with
// its newline. A leading space is no cut, so " lead" is one snapshot.
TEST(ScriptedLanguageModel, CutsTheReplyIntoGrowingSnapshotsAtWords) {
    struct Case {
        std::string reply;
        std::vector<std::string> snapshots;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"Hello", {"Hello"}},
        {"Hello world", {"Hello", "Hello world"}},
        {"Hi  there\n", {"Hi", "Hi  there", "Hi  there\n"}},
        {"줄 하나\n둘", {"줄", "줄 하나", "줄 하나\n둘"}},
        {" lead", {" lead"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ScriptedLanguageModel::snapshots(c.reply), c.snapshots) << c.reply;
}

// With a 1s pace the first snapshot comes at once and the producer then sleeps on the clock.
// waitForSleepers(1) waits until it is asleep, so the following advance wakes it; the 20ms
// real-time wait shows nothing arrives before that.
TEST(ScriptedLanguageModel, StreamsSnapshotsPacedOnItsClock) {
    auto clock = std::make_shared<ManualClock>();
    ScriptedLanguageModel model(clock);
    model.setReply("one two three");
    model.setPace(1s);
    auto response = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("count", {});

    EXPECT_EQ(nextOf(response)->content, "one");
    ASSERT_TRUE(clock->waitForSleepers(1));
    bool timedOut = false;
    EXPECT_FALSE(response.nextFor(20ms, &timedOut));
    EXPECT_TRUE(timedOut) << "the second snapshot came before its pace";

    clock->advance(1s);
    EXPECT_EQ(nextOf(response)->content, "one two");
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(1s);
    EXPECT_EQ(nextOf(response)->content, "one two three");
    // After the third snapshot the stream ends with nullopt. The producer thread finishes on its
    // own, so running is polled with eventually and stopped stays 0.
    EXPECT_FALSE(nextOf(response));
    EXPECT_TRUE(eventually([&] { return model.running() == 0; }));
    EXPECT_EQ(model.stopped(), 0);
}

// A one-hour pace keeps the producer asleep when the response is destroyed, so dropping the reader
// must count as exactly one stop.
TEST(ScriptedLanguageModel, AReaderThatStopsStopsTheResponse) {
    auto clock = std::make_shared<ManualClock>();
    ScriptedLanguageModel model(clock);
    model.setReply("one two three");
    model.setPace(1h);
    {
        auto response = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("count", {});
        EXPECT_EQ(nextOf(response)->content, "one");
        ASSERT_TRUE(clock->waitForSleepers(1));
    }  // the reader lets go
    EXPECT_TRUE(eventually([&] { return model.stopped() == 1 && model.running() == 0; }));
}

// The scripted error is thrown only after the reply has streamed. setError("") clears it, and
// "partly", being one word, then gives one snapshot.
TEST(ScriptedLanguageModel, EndsWithTheScriptedErrorAfterTheReply) {
    ScriptedLanguageModel model;
    model.setReply("partly");
    ASSERT_TRUE(model.setError("refusal"));
    auto response = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("x", {});
    EXPECT_EQ(nextOf(response)->content, "partly");
    EXPECT_THROW(response.next(), GenerationError);

    ASSERT_TRUE(model.setError(""));
    auto clean = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("x", {});
    EXPECT_EQ(clean.collect().size(), 1u);
}

// Replies are used in order and the last one repeats; setReplies or setReply starts over, and
// setReply behaves as a one-reply list.
TEST(ScriptedLanguageModel, AnswersItsRepliesInTurnAndRepeatsTheLast) {
    ScriptedLanguageModel model;
    model.setReplies({"first", "second"});
    const auto answer = [&] {
        auto response = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("x", {});
        return response.collect().back().content;
    };
    EXPECT_EQ(answer(), "first");
    EXPECT_EQ(answer(), "second");
    EXPECT_EQ(answer(), "second");
    // A new script starts from its own first reply.
    model.setReplies({"again", "then"});
    EXPECT_EQ(answer(), "again");
    model.setReply("only");
    EXPECT_EQ(answer(), "only");
    EXPECT_EQ(answer(), "only");
}

// An unknown availability name returns false and leaves the previous availability in place. Each
// of the three error names is thrown as a GenerationError whose rawValue is that name, while
// "contextSizeExceeded" is thrown as a LanguageModelError instead.
TEST(ScriptedLanguageModel, TakesItsScriptByName) {
    ScriptedLanguageModel model;
    EXPECT_TRUE(model.setAvailability("modelNotReady"));
    EXPECT_EQ(model.availability(), ModelAvailability::modelNotReady);
    EXPECT_TRUE(model.setAvailability("appleIntelligenceOff"));
    EXPECT_EQ(model.availability(), ModelAvailability::appleIntelligenceNotEnabled);
    EXPECT_FALSE(model.setAvailability("sleepy"));
    EXPECT_EQ(model.availability(), ModelAvailability::appleIntelligenceNotEnabled);

    EXPECT_FALSE(model.setError("exploded"));
    for (const std::string name : {"exceededContextWindowSize", "concurrentRequests", "refusal"}) {
        ASSERT_TRUE(model.setError(name));
        auto response = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("x", {});
        try {
            response.collect();
            ADD_FAILURE() << name;
        } catch (const GenerationError& e) {
            EXPECT_EQ(rawValue(e.kind()), name);
        }
    }
    ASSERT_TRUE(model.setError("contextSizeExceeded"));
    auto response = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("x", {});
    EXPECT_THROW(response.collect(), LanguageModelError);
}

// Matching uses the language part of a locale regardless of case or separator, so "en_US" and
// "KO-kr" match while "ja" and "" do not.
TEST(ScriptedLanguageModel, SupportsLocalesOfItsLanguages) {
    ScriptedLanguageModel model;
    model.setLanguages({"en", "ko"});
    EXPECT_TRUE(model.supportsLocale("en"));
    EXPECT_TRUE(model.supportsLocale("en_US"));
    EXPECT_TRUE(model.supportsLocale("KO-kr"));
    EXPECT_FALSE(model.supportsLocale("ja"));
    EXPECT_FALSE(model.supportsLocale(""));
}

// With made = 3 × kept, only the last kept sessions and prompts survive, so asked runs from prompt
// p(2·kept) through p(3·kept − 1).
TEST(ScriptedLanguageModel, KeepsOnlyTheLatestSessionsAndPrompts) {
    ScriptedLanguageModel model;
    model.setReply("ok");
    const std::size_t made = ScriptedLanguageModel::kept * 3;
    for (std::size_t i = 0; i < made; ++i) {
        auto session = model.session(SystemLanguageModel{}, std::optional<std::string>("n" + std::to_string(i)));
        session->streamResponse("p" + std::to_string(i), {}).collect();
    }
    const auto sessions = model.sessions();
    const auto asked = model.asked();
    ASSERT_EQ(sessions.size(), ScriptedLanguageModel::kept);
    ASSERT_EQ(asked.size(), ScriptedLanguageModel::kept);
    const auto last = std::to_string(made - 1);
    EXPECT_EQ(std::get<TranscriptInstructions>(sessions.back().transcript.entries.at(0)).segments.at(0).content,
              "n" + last);
    EXPECT_EQ(asked.back().prompt, "p" + last);
    EXPECT_EQ(asked.front().prompt, "p" + std::to_string(made - ScriptedLanguageModel::kept));
}

// "word " is appended until the text reaches 65,536 bytes, which takes 13,108 repeats (65,540
// bytes); "end" makes 65,543. The expected count is 65,543 / 5 + 1 = 13,109: one snapshot per
// "word" plus the final "end".
TEST(ScriptedLanguageModel, StreamsALongReplyOneSnapshotAtATime) {
    // A reply of 64 KB has some 16,000 snapshots: each is made when it is
    // sent, so only the one being read exists at a time.
    std::string reply;
    while (reply.size() < 64 * 1024) reply += "word ";
    reply += "end";
    ScriptedLanguageModel model;
    model.setReply(reply);
    auto stream = model.session(SystemLanguageModel{}, std::nullopt)->streamResponse("go", {});
    std::size_t count = 0;
    std::string last;
    while (auto snapshot = stream.next()) {
        // Every snapshot must be a prefix of the reply and strictly longer than the one before.
        ASSERT_TRUE(reply.starts_with(snapshot->content));
        ASSERT_GT(snapshot->content.size(), last.size());
        last = std::move(snapshot->content);
        ++count;
    }
    EXPECT_EQ(last, reply);
    std::size_t words = 0;
    // nextSnapshotEnd walks the cut points from offset 0 and gives nullopt after the last, which
    // counts the snapshots independently of the stream.
    for (auto end = ScriptedLanguageModel::nextSnapshotEnd(reply, 0); end;
         end = ScriptedLanguageModel::nextSnapshotEnd(reply, *end)) {
        ++words;
    }
    EXPECT_EQ(count, words);
    EXPECT_EQ(words, reply.size() / 5 + 1);
}

// Sessions are recorded in creation order, even the one made only to prewarm. The first session's
// instructions become its single transcript entry, with an id of 36 characters; the session made
// without instructions has no entries. Both prewarms count, and the prompt is stored together with
// its options.
TEST(ScriptedLanguageModel, RecordsSessionsPromptsAndPrewarms) {
    ScriptedLanguageModel model;
    const SystemLanguageModel permissive{SystemLanguageModel::UseCase::general,
                                         SystemLanguageModel::Guardrails::permissiveContentTransformations};
    auto session = model.session(permissive, std::optional<std::string>("Be kind."));
    model.session(SystemLanguageModel{}, std::nullopt)->prewarm();
    session->prewarm();
    GenerationOptions options;
    options.temperature = 0.2;
    session->streamResponse("Say hi", options).collect();

    const auto sessions = model.sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].model, permissive);
    ASSERT_EQ(sessions[0].transcript.entries.size(), 1u);
    const auto& instructions = std::get<TranscriptInstructions>(sessions[0].transcript.entries[0]);
    EXPECT_EQ(instructions.segments.at(0).content, "Be kind.");
    EXPECT_EQ(instructions.id.size(), 36u);
    EXPECT_TRUE(sessions[1].transcript.entries.empty());
    EXPECT_EQ(model.prewarms(), 2);
    ASSERT_EQ(model.asked().size(), 1u);
    EXPECT_EQ(model.asked()[0].prompt, "Say hi");
    EXPECT_EQ(model.asked()[0].options, options);
}
