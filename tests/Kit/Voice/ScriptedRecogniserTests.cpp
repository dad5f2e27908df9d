#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/ScriptedCapture.hpp"
#include "VelmoranKit/Voice/ScriptedMicrophone.hpp"
#include "VelmoranKit/Voice/ScriptedRecogniser.hpp"

using namespace velmoran;
using namespace std::chrono_literals;

namespace {

const VoiceLanguage en = VoiceLanguage::english();

// Builds an already-finished stream of n silent pieces, so a transcription sees exactly n inputs
// and then its end, and collect() returns.
VoiceAudioStream buffers(int n) {
    auto [stream, feed] = platform::makeStream<VoiceAudio>();
    for (int i = 0; i < n; ++i) feed.yield(VoiceAudio::silence());
    feed.finish();
    return std::move(stream);
}

}  // namespace

TEST(ScriptedRecogniser, OnePhrasePerBufferThenTheFinal) {
    // The English script has three phrases. With five pieces, each of the first three adds one
    // phrase as a partial, and the last two add nothing. The output is three partials plus one
    // final, and the third field lags one phrase behind in the partials but matches the text in
    // the final.
    ScriptedRecogniser recogniser({{en, {"one", "two", "three"}}});
    auto out = recogniser.transcribe(buffers(5), en).collect();
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], VoiceTranscript("one", false, ""));
    EXPECT_EQ(out[1], VoiceTranscript("one two", false, "one"));
    EXPECT_EQ(out[2], VoiceTranscript("one two three", false, "one two"));
    EXPECT_EQ(out[3], VoiceTranscript("one two three", true, "one two three"));
    // heard() counts every piece read, including the two that came after the script ran out.
    EXPECT_EQ(recogniser.heard(), 5);

    // With no audio, only an empty final comes out.
    EXPECT_EQ(recogniser.transcribe(buffers(0), en).collect(), std::vector{VoiceTranscript("", true)});
    VoiceLanguage ko("ko-KR");
    // A language with no script still reads its pieces but gives only an empty final.
    EXPECT_EQ(recogniser.transcribe(buffers(2), ko).collect(), std::vector{VoiceTranscript("", true)});
    // languages() records each transcribe call in order, repeats included.
    EXPECT_EQ(recogniser.languages(), (std::vector{en, en, ko}));
    EXPECT_EQ(recogniser.readiness(ko), VoiceReadiness::ready);
}

TEST(ScriptedRecogniser, FailureTakenAtTheStart) {
    // The failure is taken when transcribe() is called, not when the stream is read. Clearing it
    // afterwards leaves `failing` still failing, while `fine`, made after the clear, runs
    // normally.
    ScriptedRecogniser recogniser(ScriptedRecogniser::sample());
    recogniser.failure = std::make_exception_ptr(std::runtime_error("boom"));
    auto failing = recogniser.transcribe(buffers(2), en);
    recogniser.failure = nullptr;
    auto fine = recogniser.transcribe(buffers(1), en);
    EXPECT_EQ(failing.next()->text, "Hi Sam,");
    EXPECT_EQ(failing.next()->text, "Hi Sam, I'm running about ten minutes late.");
    // The failing stream gives the partials for its two pieces and then throws in place of the
    // final.
    EXPECT_THROW(failing.next(), std::runtime_error);
    EXPECT_EQ(fine.collect().back(), VoiceTranscript("Hi Sam,", true));
}

TEST(ScriptedRecogniser, PrepareReportsAndReadies) {
    ScriptedRecogniser recogniser;
    recogniser.ready[en] = VoiceReadiness::needsDownload;
    recogniser.better.insert(en);
    std::vector<double> seen;
    recogniser.downloadFails = std::make_exception_ptr(std::runtime_error("no"));
    // The progress callback saw 0.4 before the scripted download failure was thrown.
    EXPECT_THROW(recogniser.prepare(en, [&](double f) { seen.push_back(f); }), std::runtime_error);
    EXPECT_EQ(seen, std::vector{0.4});
    // After a failed prepare, the language stays needsDownload and still reports a better model.
    EXPECT_EQ(recogniser.readiness(en), VoiceReadiness::needsDownload);
    EXPECT_TRUE(recogniser.hasBetter(en));

    seen.clear();
    recogniser.downloadFails = nullptr;
    recogniser.prepare(en, [&](double f) { seen.push_back(f); });
    // A successful prepare reports 0.4 and then 1.0, marks the language ready and clears its
    // better-model flag.
    EXPECT_EQ(seen, (std::vector{0.4, 1.0}));
    EXPECT_EQ(recogniser.readiness(en), VoiceReadiness::ready);
    EXPECT_FALSE(recogniser.hasBetter(en));
    recogniser.keep({en});
    EXPECT_EQ(recogniser.kept, std::vector{en});
}

TEST(ScriptedRecogniser, CancelledDownloadFailsWithCancellation) {
    auto clock = std::make_shared<platform::ManualClock>();
    ScriptedRecogniser recogniser({}, clock);
    recogniser.downloadTakes = 10s;
    std::stop_source stop;
    platform::TaskGroup group;
    // The clock is never advanced, so the download wait can end only through the stop token passed
    // to prepare.
    auto task = group.start([&](std::stop_token) { recogniser.prepare(en, nullptr, stop.get_token()); });
    // Waiting until prepare sleeps on the clock makes sure the stop request lands during the wait,
    // not before it starts.
    ASSERT_TRUE(clock->waitForSleepers(1));
    stop.request_stop();
    task.wait();
    EXPECT_THROW(std::rethrow_exception(task.error()), platform::Cancelled);
}

TEST(ScriptedMicrophone, PushesCountWhatArrivesAndWhatIsHandedOn) {
    auto mic = ScriptedMicrophone::make();
    // A push while the microphone is closed is dropped and not counted.
    mic->push();
    EXPECT_EQ(mic->arrived(), 0);
    mic->open();
    mic->push();
    EXPECT_EQ(mic->arrived(), 1);
    // arrived() counts pushes received while open. handedOn() counts only pieces a reader has
    // actually taken.
    EXPECT_EQ(mic->handedOn(), 0);
    auto first = mic->audio();
    auto second = mic->audio();
    EXPECT_EQ(first.next(), std::nullopt);  // the second audio() ended it
    mic->push();
    auto piece = second.next();
    ASSERT_TRUE(piece);
    // Each pushed piece is 160 frames long.
    EXPECT_EQ(piece->buffer()->frameLength(), 160u);
    EXPECT_EQ(mic->handedOn(), 1);

    std::vector<VoiceMicrophoneEvent> events;
    mic->onEvent = [&](const VoiceMicrophoneEvent& e) { events.push_back(e); };
    // onEvent is set before interrupt(), so the interruption is recorded. Interrupting ends the
    // open stream and closes the microphone.
    mic->interrupt();
    EXPECT_EQ(second.next(), std::nullopt);
    EXPECT_FALSE(mic->isOpen());
    // resume(false) reports ended(false) and does not reopen.
    mic->resume(false);
    EXPECT_EQ(events, (std::vector{VoiceMicrophoneEvent::interrupted(), VoiceMicrophoneEvent::ended(false)}));
    EXPECT_FALSE(mic->isOpen());

    mic->setRefuses(std::make_exception_ptr(std::runtime_error("busy")));
    EXPECT_THROW(mic->open(), std::runtime_error);
    // The refusal holds for every later open, not just the first.
    EXPECT_THROW(mic->open(), std::runtime_error);
}

TEST(ScriptedMicrophone, TimerPushesEveryPeriod) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto mic = ScriptedMicrophone::make(100ms, clock);
    mic->open();
    auto audio = mic->audio();
    // The timer must be sleeping on the clock before advancing, or the advance could pass before
    // the timer starts waiting.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(99ms);
    EXPECT_EQ(mic->arrived(), 0);
    // 99 ms plus 1 ms completes the 100 ms period and fires one push. nextFor bounds the real-time
    // wait for it.
    clock->advance(1ms);
    ASSERT_TRUE(audio.nextFor(2s));
    // The timer sleeps again after each push, so the test waits for the new sleeper before the
    // next advance.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(100ms);
    ASSERT_TRUE(audio.nextFor(2s));
    EXPECT_EQ(mic->handedOn(), 2);
    mic->close();
}

TEST(ScriptedCapture, ScriptedDelaysRefusalsAndOvertakenStarts) {
    auto clock = std::make_shared<platform::ManualClock>();
    auto capture = ScriptedCapture::make(std::nullopt, clock);
    // Refusals are queued. This one is used up by the first start, so the second start succeeds,
    // and starts() counts both tries.
    capture->setRefusesNext({std::make_exception_ptr(std::runtime_error("no"))});
    EXPECT_THROW(capture->start(), std::runtime_error);
    auto audio = capture->start();
    EXPECT_TRUE(capture->isOpen());
    EXPECT_EQ(capture->starts(), 2);
    capture->push();
    EXPECT_TRUE(audio.next());

    std::vector<VoiceProblem> ends;
    capture->onEnd = [&](const VoiceProblem& p) { ends.push_back(p); };
    capture->stop();
    // stop() ends the stream without calling onEnd.
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(audio.next(), std::nullopt);

    // A start waiting 1 s, overtaken by stop(), fails with the cancellation.
    capture->setTakesNext({1s});
    platform::TaskGroup group;
    auto waiting = group.start([&](std::stop_token) { capture->start(); });
    // Until stop(), the queued one-second wait keeps start() asleep on the clock.
    ASSERT_TRUE(clock->waitForSleepers(1));
    capture->stop();
    clock->advance(1s);
    waiting.wait();
    // A start overtaken by stop() throws Cancelled even after the clock reaches its time, and
    // leaves the capture closed.
    EXPECT_THROW(std::rethrow_exception(waiting.error()), platform::Cancelled);
    EXPECT_FALSE(capture->isOpen());

    auto again = capture->start();  // no wait left in the queue
    // interrupt() passes its problem to onEnd, unlike stop().
    capture->interrupt(VoiceProblem(VoiceProblem::Case::interrupted));
    EXPECT_EQ(ends, std::vector{VoiceProblem(VoiceProblem::Case::interrupted)});
    capture->warm();
    EXPECT_EQ(capture->warmed(), 1);
}
