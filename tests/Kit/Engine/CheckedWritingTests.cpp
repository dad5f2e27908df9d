// Checked writing against a scripted model: the order of the events, which
// candidate wins, and how the call ends.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "tests/support/ScriptedTextModel.hpp"

namespace velmoran {
namespace {

using testing::ScriptedTextModel;
using testing::ScriptedTranslator;
using Lines = std::vector<std::string>;

// Tests Runner::write against a ScriptedTextModel that plays back queued answers, recording every
// event as one line. The shape they pin is: a write step starts; partials show only the winning
// source's stream; a check step appears only when checks found problems and a retry ran; and a
// write-done step ends every call that returns or fails on what remains. Candidates are compared
// by the weight of their problems: light ones get one retry, grave ones fall back to the instead
// text, or fail with this message when there is none.
constexpr std::string_view wrongResult = "That didn't come out right, so there's nothing to insert. Try again.";

// Every event as one line: "write working", "partial Hello", ...
class Recorder {
public:
    // Each event becomes a string: steps as "id title state", partials as "partial <text>",
    // anything else as "other". Steps are also checked to carry no parent, detail or times.
    Runner::Emit emit() {
        return [this](const RunEvent& event) {
            std::string line;
            if (const auto* step = event.as<RunEvent::Step>()) {
                line = step->step.id + " " + step->step.title + " " + std::string(rawValue(step->step.state));
                EXPECT_FALSE(step->step.parent || step->step.detail || step->step.started || step->step.ended);
            } else if (const auto* partial = event.as<RunEvent::Partial>()) {
                line = "partial " + partial->text;
            } else {
                line = "other";
            }
            // Partials can arrive on the model's thread (see the last test), so appending needs
            // the lock.
            std::lock_guard<std::mutex> held(lock_);
            lines_.push_back(std::move(line));
        };
    }
    Lines lines() const {
        std::lock_guard<std::mutex> held(lock_);
        return lines_;
    }

private:
    mutable std::mutex lock_;
    Lines lines_;
};

// The four step lines in the order that a checked call emits them.
const std::string writeWorking = "write Writing working";
const std::string writeDone = "write Writing done";
const std::string checkWorking = "check Checking the details working";
const std::string checkDone = "check Checked the details done";

// Checks that find the problems listed for a text, and nothing in any other.
Runner::Judge judge(std::map<std::string, std::vector<Problem>> found) {
    // Exact-text lookup: a candidate differing by one character counts as having no problems.
    return [found = std::move(found)](const std::string& text) {
        const auto it = found.find(text);
        return it == found.end() ? std::vector<Problem>{} : it->second;
    };
}

// A shape problem counts as light and an invented figure as grave; the tests below show grave
// outweighing light.
const std::vector<Problem> light{Problem::shape("Keep it short.")};
const std::vector<Problem> grave{Problem::invented({"42"})};

class CheckedWriting : public ::testing::Test {
protected:
    CheckedWriting() {
        runner.model = model;
        runner.request.languages = {"en"};
        writing.instructions = "Correct the spelling of the text.";
        writing.ask = "teh cat sat";
    }

    // instead is the fallback returned when a grave problem remains; first and second are optional
    // answers that compete with the model's output; onlyWhenWrong changes what an unavailable
    // model does.
    std::string write(const Runner::Judge& checks, std::optional<std::string> instead = std::nullopt,
                      const Runner::Answer& first = {}, const Runner::Answer& second = {},
                      bool onlyWhenWrong = false, std::stop_token token = {}) {
        return runner.write({.writing = writing,
                             .draft = "teh cat sat",
                             .instead = instead,
                             .onlyWhenWrong = onlyWhenWrong,
                             .first = first,
                             .second = second,
                             .checks = checks},
                            {recorder.emit(), token});
    }

    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    Runner runner;
    Writing writing;
    Recorder recorder;
};

// Counts how many times the answer is actually asked for, so tests can prove the Runner skipped
// it.
Runner::Answer answering(std::optional<std::string> text, std::atomic<int>* asked = nullptr) {
    return [text, asked](std::stop_token) {
        if (asked) ++*asked;
        return text;
    };
}

// A clean first answer is returned as-is with a single partial, and the model is never called.
TEST_F(CheckedWriting, FirstAnswerWithoutProblemsNeverAsksTheModel) {
    EXPECT_EQ(write(judge({}), std::nullopt, answering("The cat sat.")), "The cat sat.");
    EXPECT_EQ(recorder.lines(), (Lines{writeWorking, "partial The cat sat.", writeDone}));
    EXPECT_EQ(model->calls(), 0u);
}

// The light-problem first answer triggers a model write and a retry, two calls in all. All three
// texts tie on weight, so the first answer stays, and the model's "The"/"The dog" snapshots never
// reach the recorder.
TEST_F(CheckedWriting, FirstAnswerWithProblemsWinsOnEqualWeightAndHidesTheModelsStream) {
    model->queue(ScriptedTextModel::streams({"The", "The dog"}, "The dog sat."));
    model->queue(ScriptedTextModel::says("A cat sat."));
    const auto checks = judge({{"The cat sat!", light}, {"The dog sat.", light}, {"A cat sat.", light}});
    EXPECT_EQ(write(checks, std::nullopt, answering("The cat sat!")), "The cat sat!");
    EXPECT_EQ(recorder.lines(),
              (Lines{writeWorking, "partial The cat sat!", checkWorking, checkDone, writeDone}));
    EXPECT_EQ(model->calls(), 2u);
}

// A first answer of nullopt hands the job to the model, whose growing snapshots are all emitted.
TEST_F(CheckedWriting, FirstWithoutAnAnswerIsAsIfThereWereNone) {
    model->queue(ScriptedTextModel::growing("The cat sat."));
    EXPECT_EQ(write(judge({}), std::nullopt, answering(std::nullopt)), "The cat sat.");
    EXPECT_EQ(recorder.lines(),
              (Lines{writeWorking, "partial The", "partial The cat", "partial The cat sat.", writeDone}));
}

// When the model's text is clean, second is never asked for and no check step is emitted.
TEST_F(CheckedWriting, CleanAnswerSkipsSecondAndTheCheckStep) {
    std::atomic<int> asked = 0;
    model->queue(ScriptedTextModel::says("The cat sat."));
    EXPECT_EQ(write(judge({}), std::nullopt, {}, answering("Other.", &asked)), "The cat sat.");
    EXPECT_EQ(recorder.lines(), (Lines{writeWorking, writeDone}));
    EXPECT_EQ(asked, 0);
}

// The retry is flagged retry and lists each problem as a "- " instruction line. An equally light
// retry leaves the earlier text.
TEST_F(CheckedWriting, LightProblemsGetOneMoreTryAndStayWhenItIsNoLighter) {
    model->queue(ScriptedTextModel::says("The cat sat."));
    model->queue(ScriptedTextModel::says("The cat sat down."));
    const auto checks = judge({{"The cat sat.", light}, {"The cat sat down.", light}});
    EXPECT_EQ(write(checks), "The cat sat.");
    EXPECT_EQ(recorder.lines(), (Lines{writeWorking, checkWorking, checkDone, writeDone}));
    const std::vector<Writing> asked = model->asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].retry);
    EXPECT_NE(asked[1].instructions.find("- Keep it short."), std::string::npos);
}

TEST_F(CheckedWriting, LighterRetryReplacesTheAnswer) {
    model->queue(ScriptedTextModel::says("The cat sat 42 times."));
    model->queue(ScriptedTextModel::says("The cat sat."));
    EXPECT_EQ(write(judge({{"The cat sat 42 times.", grave}, {"The cat sat.", light}})), "The cat sat.");
}

// Both candidates carry a grave problem: with a fallback the draft comes back; without one,
// EngineError::failed carries wrongResult, and writeDone is still emitted before the throw.
TEST_F(CheckedWriting, GraveProblemLeft) {
    const auto checks = judge({{"The cat sat 42 times.", grave}, {"A cat sat 42 times.", grave}});
    {
        SCOPED_TRACE("with a fallback");
        model->queue(ScriptedTextModel::says("The cat sat 42 times."));
        model->queue(ScriptedTextModel::says("A cat sat 42 times."));
        EXPECT_EQ(write(checks, "teh cat sat"), "teh cat sat");
        EXPECT_EQ(recorder.lines(), (Lines{writeWorking, checkWorking, checkDone, writeDone}));
    }
    {
        SCOPED_TRACE("without");
        model->queue(ScriptedTextModel::says("The cat sat 42 times."));
        model->queue(ScriptedTextModel::says("A cat sat 42 times."));
        try {
            write(checks);
            FAIL() << "a grave problem was inserted";
        } catch (const EngineError& e) {
            EXPECT_EQ(e, EngineError::failed(std::string(wrongResult)));
        }
        const Lines lines = recorder.lines();
        EXPECT_EQ(lines.back(), writeDone);
    }
}

// A failing retry resolves by weight: light keeps the earlier text, grave takes the fallback or
// rethrows the retry's own error, and cancellation ends the call even when a fallback exists.
TEST_F(CheckedWriting, FailingRetry) {
    {
        SCOPED_TRACE("light problems: the earlier answer stands");
        model->queue(ScriptedTextModel::says("The cat sat."));
        model->queue(ScriptedTextModel::timesOut());
        EXPECT_EQ(write(judge({{"The cat sat.", light}})), "The cat sat.");
        EXPECT_EQ(recorder.lines(), (Lines{writeWorking, checkWorking, checkDone, writeDone}));
    }
    {
        SCOPED_TRACE("a grave problem with a fallback: the fallback");
        model->queue(ScriptedTextModel::says("The cat sat 42 times."));
        model->queue(ScriptedTextModel::refuses());
        EXPECT_EQ(write(judge({{"The cat sat 42 times.", grave}}), "teh cat sat"), "teh cat sat");
    }
    {
        SCOPED_TRACE("a grave problem, no fallback: the retry's error");
        model->queue(ScriptedTextModel::says("The cat sat 42 times."));
        model->queue(ScriptedTextModel::refuses());
        try {
            write(judge({{"The cat sat 42 times.", grave}}));
            FAIL();
        } catch (const EngineError& e) {
            EXPECT_EQ(e, EngineError::refused("Apple's model won't write this one."));
        }
    }
    {
        SCOPED_TRACE("anything else, cancellation above all, always ends the call");
        model->queue(ScriptedTextModel::says("The cat sat."));
        model->queue(ScriptedTextModel::Answer{{}, {}, std::make_exception_ptr(platform::Cancelled{}), false});
        EXPECT_THROW(write(judge({{"The cat sat.", light}}), "teh cat sat"), platform::Cancelled);
    }
}

// A failure of the model's first write, or of first itself, throws with no check or done step. The
// model call count stays at 1 from the earlier timeout, so a throwing first never reaches the
// model.
TEST_F(CheckedWriting, FailuresOfTheFirstCallsEndTheCallWithoutDone) {
    model->queue(ScriptedTextModel::timesOut());
    EXPECT_THROW(write(judge({}), "teh cat sat"), EngineError);
    EXPECT_EQ(recorder.lines(), (Lines{writeWorking}));

    const Runner::Answer broken = [](std::stop_token) -> std::optional<std::string> {
        throw EngineError::failed("The translation failed.");
    };
    EXPECT_THROW(write(judge({}), "teh cat sat", broken), EngineError);
    EXPECT_EQ(model->calls(), 1u);
}

// second replaces the model's text only when it is lighter: "The cat sat." has no problems against
// two grave ones.
TEST_F(CheckedWriting, SecondStandsInOnlyWhenLighter) {
    model->queue(ScriptedTextModel::says("The cat sat 42 times."));
    model->queue(ScriptedTextModel::says("The cat sat 42 times!"));
    const auto checks = judge({{"The cat sat 42 times.", grave}, {"The cat sat 42 times!", grave}});
    EXPECT_EQ(write(checks, std::nullopt, {}, answering("The cat sat.")), "The cat sat.");
}

// A language problem naming "Korean" sends the text to the translator with codes "en" → "ko". The
// clean translation wins without a retry.
TEST_F(CheckedWriting, TranslatorRepairsTheWrongLanguage) {
    auto translator = std::make_shared<ScriptedTranslator>();
    runner.translator = translator;
    translator->queue("고양이가 앉았다.");
    model->queue(ScriptedTextModel::says("The cat sat down."));
    model->queue(ScriptedTextModel::says("The cat sat down again."));
    const std::vector<Problem> wrongLanguage{Problem::language("Korean")};
    const auto checks = judge({{"The cat sat down.", wrongLanguage}, {"The cat sat down again.", wrongLanguage}});
    EXPECT_EQ(write(checks), "고양이가 앉았다.");
    EXPECT_EQ(translator->calls(), (std::vector<ScriptedTranslator::Call>{{"The cat sat down.", "en", "ko"}}));
    EXPECT_EQ(recorder.lines(), (Lines{writeWorking, checkWorking, checkDone, writeDone}));

    // No translation to be had: the answer stays and is judged as it is.
    model->queue(ScriptedTextModel::says("The cat sat down."));
    model->queue(ScriptedTextModel::says("The cat sat down again."));
    translator->queue(std::nullopt);
    // The translator gives nothing, so both wrong-language texts stay and the fallback wins.
    EXPECT_EQ(write(checks, "teh cat sat"), "teh cat sat");

    // A translator that fails ends the call with its failure.
    model->queue(ScriptedTextModel::says("The cat sat down."));
    model->queue(ScriptedTextModel::says("The cat sat down again."));
    translator->queueFailure(std::make_exception_ptr(platform::Cancelled{}));
    EXPECT_THROW(write(checks, "teh cat sat"), platform::Cancelled);
    // One translator call per round so far: the two earlier rounds plus this failing one make
    // three.
    EXPECT_EQ(translator->calls().size(), 3u);

    // A name no language goes by asks no translator.
    model->queue(ScriptedTextModel::says("The cat sat down."));
    model->queue(ScriptedTextModel::says("The cat sat down again."));
    const std::vector<Problem> unknown{Problem::language("Klingonese")};
    // "Klingonese" maps to no code, so the count stays at three and the fallback is returned.
    EXPECT_EQ(write(judge({{"The cat sat down.", unknown}, {"The cat sat down again.", unknown}}), "x"), "x");
    EXPECT_EQ(translator->calls().size(), 3u);
}

// Bracketed blanks are removed before judging, so the result passes. The emitted partial still
// shows the raw "[name]".
TEST_F(CheckedWriting, BlanksGoBeforeTheAnswerIsJudged) {
    model->queue(ScriptedTextModel::streams({"Hi [name],"}, "Hi [name], the cat sat."));
    const Runner::Judge checks = [](const std::string& text) {
        return text.find('[') != std::string::npos ? std::vector<Problem>{Problem::blank()} : std::vector<Problem>{};
    };
    const std::string result = write(checks);
    EXPECT_EQ(result.find('['), std::string::npos);
    EXPECT_NE(result.find("the cat sat."), std::string::npos);
    EXPECT_EQ(recorder.lines(), (Lines{writeWorking, "partial Hi [name],", writeDone}));
}

TEST_F(CheckedWriting, ReciteIsALeak) {
    // A model that repeats its instructions is judged a leak; the retry's instructions carry the
    // leak note, and when the retry leaks too the fallback wins.
    model->queue(ScriptedTextModel::says("Correct the spelling of the text."));
    model->queue(ScriptedTextModel::says("Correct the spelling of the text please."));
    EXPECT_EQ(write(judge({}), "teh cat sat"), "teh cat sat");
    ASSERT_EQ(model->asked().size(), 2u);
    EXPECT_NE(model->asked()[1].instructions.find(Problem::leak().said(false)), std::string::npos);
}

TEST_F(CheckedWriting, UnavailableModel) {
    // With the model not ready: a fallback is returned with no events, onlyWhenWrong makes the
    // call throw unavailable, and no fallback throws. first is never asked in any of the three.
    model->setAvailability(EngineAvailability::modelNotReady());
    std::atomic<int> asked = 0;
    EXPECT_EQ(write(judge({}), "teh cat sat", answering("x", &asked)), "teh cat sat");
    EXPECT_TRUE(recorder.lines().empty());
    try {
        write(judge({}), "teh cat sat", answering("x", &asked), {}, true);
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e, EngineError::unavailable(EngineAvailability::modelNotReady()));
    }
    EXPECT_THROW(write(judge({}), std::nullopt, answering("x", &asked)), EngineError);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(model->calls(), 0u);
}

TEST_F(CheckedWriting, CancelledMidStream) {
    // The model holds after two snapshots; the other thread waits until it is holding before
    // stopping, so the cancel lands mid-stream. Only those two partials appear, with no done step.
    model->queue(ScriptedTextModel::holds({"The", "The cat"}, "The cat sat."));
    std::stop_source stop;
    std::thread canceller([&] {
        ASSERT_TRUE(model->waitUntilHolding());
        stop.request_stop();
    });
    EXPECT_THROW(write(judge({}), "teh cat sat", {}, {}, false, stop.get_token()), platform::Cancelled);
    canceller.join();
    EXPECT_EQ(recorder.lines(), (Lines{writeWorking, "partial The", "partial The cat"}));
}

// The model's stream arrives on its own thread while the caller waits.
TEST_F(CheckedWriting, PartialsComeFromTheModelsThread) {
    std::vector<std::string> snapshots;
    // 200 snapshots of growing length, each expected as its own partial, with at least one emitted
    // off the caller's thread.
    for (int i = 1; i <= 200; ++i) snapshots.push_back(std::string(static_cast<std::size_t>(i), 'a'));
    model->queue(ScriptedTextModel::streams(snapshots, snapshots.back()));
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> elsewhere = false;
    std::atomic<int> partials = 0;
    const Runner::Emit emit = [&](const RunEvent& event) {
        if (event.is<RunEvent::Partial>()) {
            ++partials;
            if (std::this_thread::get_id() != caller) elsewhere = true;
        }
    };
    EXPECT_EQ(runner.write({.writing = writing, .draft = "aaa", .checks = judge({})}, {emit, {}}),
              snapshots.back());
    EXPECT_EQ(partials, 200);
    EXPECT_TRUE(elsewhere);
}

}  // namespace
}  // namespace velmoran
