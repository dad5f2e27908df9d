// Listening inside the keyboard: opening the capture with patience and one
// more try, streaming and collecting, the events of a dictation and its notes.
#include <gtest/gtest.h>

#include <stdexcept>

#include "VelmoranKit/Voice/ScriptedCapture.hpp"
#include "VelmoranKit/Voice/ScriptedRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceHere.hpp"
#include "tests/Kit/Voice/VoiceFixture.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using Event = VoiceHere::Event;
using P = VoiceProblem::Case;

// Fixture that drives a VoiceHere with a scripted capture, a hand-driven recogniser and manual
// time. The capture's opening delays and refusals are set per test. Every event, journal note and
// log step the VoiceHere sends is collected here so tests can compare them whole.
class VoiceHereTest : public ::testing::Test {
protected:
    // The hand recogniser is the default; a test that needs another recogniser calls make again,
    // which replaces the VoiceHere and its callbacks.
    void SetUp() override { make(recogniser); }
    void TearDown() override {
        // Captures still waiting to open give in, even one whose thread
        // had not begun to wait when the test ended.
        capture->release();
        // The hour passes before the VoiceHere is dropped, so any wait still timed on the manual
        // clock runs out first; briefly then gives the work that follows a moment to run.
        time.advance(1h);
        here.reset();
        time.briefly();
    }

    // Each callback writes into this fixture's vectors. The VoiceHere captures this, so the
    // fixture must outlive it, which TearDown ensures by resetting it first.
    void make(std::shared_ptr<VoiceRecogniser> with) {
        here = VoiceHere::make(capture, std::move(with));
        here->journal = [this](const std::string& name, const std::map<std::string, double>& measures, bool urgent) {
            // The third member of a Note is left empty; tests here only read name, measures and
            // urgent.
            notes.push_back({name, measures, {}, urgent});
        };
        // Only the step name is kept; the number passed with it is dropped.
        here->log = [this](const std::string& step, long) { logged.push_back(step); };
        // A fixed memory reading, so every note's "mb" measure can be checked for exactly 42.5.
        here->memory = [] { return std::optional<double>(42.5); };
    }
    void start(const VoiceLanguage& language = VoiceLanguage::english()) {
        here->start(language, [this](const Event& event) { events.push_back(event); });
    }
    // Waits for both the listening event and exactly one new recogniser pass, counted from the
    // passes before starting. This lets it be called again on the same VoiceHere, as the
    // early-ends test does for pass 1. Events are then cleared so later counts start at zero.
    void startOpen() {
        const auto passes = recogniser->passes();
        start();
        time.until([&] { return events.size() == 1 && recogniser->passes() == passes + 1; });
        ASSERT_EQ(events, std::vector<Event>{Event::listening()});
        events.clear();
    }
    // With urgent left empty, a note of that name matches whatever its urgency.
    bool noted(const std::string& name, std::optional<bool> urgent = std::nullopt) const {
        for (const auto& note : notes)
            if (note.name == name && (!urgent || note.urgent == *urgent)) return true;
        return false;
    }
    static Event heard(const std::string& text, bool final, const std::string& settled) {
        return Event::heard(VoiceTranscript(text, final, settled));
    }

    testing::TempHome home;
    testing::ManualTime time;
    // The capture runs on the manual clock, so its opening delays only pass when a test advances
    // time.
    std::shared_ptr<ScriptedCapture> capture = ScriptedCapture::make(std::nullopt, time.clock);
    std::shared_ptr<testing::HandRecogniser> recogniser = std::make_shared<testing::HandRecogniser>();
    std::shared_ptr<VoiceHere> here;
    std::vector<Event> events;
    std::vector<testing::Note> notes;
    std::vector<std::string> logged;
};

// The capture takes 1000 s to open, so neither attempt ever opens. waitForSleepers makes sure each
// attempt's timed wait is registered before time moves; without it, the 12 s could pass before the
// wait began. Each 12 s ends one attempt: the first leads to a second start, the second to a
// didNotOpen failure, with no third start.
TEST_F(VoiceHereTest, ASlowCaptureIsTriedTwiceThenGivenUp) {
    capture->setTakes(1000s);
    start();
    time.until([&] { return capture->starts() == 1; });
    ASSERT_TRUE(time.clock->waitForSleepers(1));
    time.advance(12s);
    time.until([&] { return capture->starts() == 2; });
    ASSERT_TRUE(time.clock->waitForSleepers(2));
    EXPECT_TRUE(noted("voice.here.retry.slow.1", true));
    // The first attempt giving up sends no event; only the final failure is reported.
    EXPECT_TRUE(events.empty());
    time.advance(12s);
    EXPECT_EQ(events, std::vector<Event>{Event::failed(P::didNotOpen)});
    EXPECT_TRUE(noted("voice.here.failed.didNotOpen.open.false", true));
    EXPECT_EQ(capture->starts(), 2);
}

// A refusal raised as a VoiceProblem is passed on with its own case and is not retried, so there
// is a single start.
TEST_F(VoiceHereTest, ARefusedMicrophoneFailsAtOnce) {
    capture->setRefuses(std::make_exception_ptr(VoiceProblem(P::microphoneDenied)));
    start();
    time.until([&] { return !events.empty(); });
    EXPECT_EQ(events, std::vector<Event>{Event::failed(P::microphoneDenied)});
    EXPECT_EQ(capture->starts(), 1);
}

TEST_F(VoiceHereTest, ASecondAttemptThatOpensListensOnce) {
    // The first open throws a plain runtime_error, which is retried; the second entry opens.
    capture->setRefusesNext({std::make_exception_ptr(std::runtime_error("busy")), nullptr});
    start();
    time.until([&] { return !events.empty(); });
    // The extra wait shows the successful retry sends listening once and nothing more.
    time.briefly();
    EXPECT_EQ(events, std::vector<Event>{Event::listening()});
    EXPECT_TRUE(noted("voice.here.retry.broke.1", true));
    EXPECT_TRUE(noted("voice.here.open"));
    EXPECT_TRUE(noted("voice.here.retry.worked"));
}

// The first attempt takes 15 s, past the 12 s wait, so the second attempt (0 s) opens first. At 17
// s the first capture finally answers; this must not bring a second listening event or close the
// open capture.
TEST_F(VoiceHereTest, AnAbandonedAttemptsStreamIsDropped) {
    capture->setTakesNext({15s, 0s});
    start();
    time.until([&] { return capture->starts() == 1; });
    ASSERT_TRUE(time.clock->waitForSleepers(1));
    time.advance(12s);
    time.until([&] { return events.size() == 1; });
    time.advance(5s);  // the first attempt's capture answers late
    time.briefly();
    EXPECT_EQ(events, std::vector<Event>{Event::listening()});
    EXPECT_TRUE(capture->isOpen());
}

// Finish and turn before the capture opens are ignored. After stop, even 30 s, past two 12 s
// waits, brings no failure event.
TEST_F(VoiceHereTest, FinishBeforeOpeningDoesNothingAndStopSaysNothing) {
    capture->setTakes(1000s);
    start();
    time.until([&] { return capture->starts() == 1; });
    here->finish();
    here->turn(VoiceLanguage::korean());
    time.briefly();
    here->stop();
    time.advance(30s);
    EXPECT_TRUE(events.empty());
}

// The first heard event is events[0]; the second carries the growing text with its settled prefix.
TEST_F(VoiceHereTest, StreamingSendsTheTextSoFarThenTheFinalText) {
    startOpen();
    capture->push();
    auto output = recogniser->output(0);
    output.yield(VoiceTranscript("hello", false, ""));
    time.until([&] { return events.size() == 1; });
    output.yield(VoiceTranscript("hello world", false, "hello"));
    time.until([&] { return events.size() == 2; });
    EXPECT_EQ(events[1], heard("hello world", false, "hello"));

    here->finish();
    time.until([&] { return recogniser->inputEnded(0); });
    EXPECT_EQ(events.size(), 2u) << "the final text waits for the last transcript";
    output.yield(VoiceTranscript("hello world.", true));
    time.until([&] { return events.size() == 3; });
    EXPECT_EQ(events[2], heard("hello world.", true, "hello world."));
    output.finish();
    time.briefly();
    EXPECT_EQ(events.size(), 3u) << "nothing after the final text";

    // The journal names the start with the language tag, and the log's first step matches it
    // without the prefix.
    EXPECT_TRUE(noted("voice.here.start.en-US"));
    EXPECT_TRUE(noted("voice.here.ready"));
    EXPECT_TRUE(noted("voice.here.sound"));
    EXPECT_TRUE(noted("voice.here.words"));
    EXPECT_TRUE(noted("voice.here.ended.settled"));
    for (const auto& note : notes) {
        // rfind at position 0 checks that the name starts with the prefix.
        EXPECT_EQ(note.name.rfind("voice.here.", 0), 0u) << note.name;
        EXPECT_TRUE(note.measures.count("ms")) << note.name;
        EXPECT_EQ(note.measures.at("mb"), 42.5) << note.name;
    }
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.front(), "start.en-US");
}

// Once input has ended and the stream closes with no final transcript, the last text is sent as
// final, with all of it settled: "so far" / "so" becomes "so far" / "so far".
TEST_F(VoiceHereTest, AStreamThatEndsWithoutAFinalTranscriptTakesItsTextAsFinal) {
    startOpen();
    auto output = recogniser->output(0);
    output.yield(VoiceTranscript("so far", false, "so"));
    time.until([&] { return events.size() == 1; });
    here->finish();
    output.finish();
    time.until([&] { return events.size() == 2; });
    EXPECT_EQ(events[1], heard("so far", true, "so far"));
}

// Each pass's text is joined with a space. The settled text runs through settled parts only and
// stops at the first part that is not fully settled. So "hel" of "hello" gives "hel"; after the
// first pass ends, "hello" is settled but the second's "" stops it at "hello"; once "안녕" settles,
// the whole "hello 안녕" is settled.
TEST_F(VoiceHereTest, ATurnMakesASecondPassJoinedToTheFirst) {
    startOpen();
    auto first = recogniser->output(0);
    first.yield(VoiceTranscript("hello", false, "hel"));
    time.until([&] { return events.size() == 1; });
    here->turn(VoiceLanguage::korean());
    time.until([&] { return recogniser->passes() == 2 && recogniser->inputEnded(0); });
    EXPECT_EQ(recogniser->language(1), VoiceLanguage::korean());
    auto second = recogniser->output(1);
    second.yield(VoiceTranscript("안녕", false, ""));
    time.until([&] { return events.size() == 2; });
    EXPECT_EQ(events[1], heard("hello 안녕", false, "hel")) << "the settled text stops at the first open part";
    first.finish();  // the first pass ends: its text is taken as final
    time.until([&] { return events.size() == 3; });
    EXPECT_EQ(events[2], heard("hello 안녕", false, "hello"));
    second.yield(VoiceTranscript("안녕", false, "안녕"));
    time.until([&] { return events.size() == 4; });
    EXPECT_EQ(events[3], heard("hello 안녕", false, "hello 안녕"));
}

// In collecting mode the recogniser is not asked while listening, so a turn has no pass to end or
// start.
TEST_F(VoiceHereTest, TurningWhileCollectingDoesNothing) {
    here->collects = true;
    start();
    time.until([&] { return events.size() == 1; });
    here->turn(VoiceLanguage::korean());
    time.briefly();
    EXPECT_EQ(recogniser->passes(), 0u);
}

// Sound levels arrive per pushed piece while the microphone is open. The three pieces are handed
// to one recogniser pass only after finish, in the language the dictation started in.
TEST_F(VoiceHereTest, CollectingHearsTheRecordingOnceTheMicrophoneClosed) {
    here->collects = true;
    std::vector<float> levels;
    here->onSound = [&](float level) { levels.push_back(level); };
    capture->setPiece([] { return VoiceAudio::tone(0.6, 0.1f); });
    start(VoiceLanguage::korean());
    time.until([&] { return events.size() == 1; });
    for (int i = 0; i < 3; ++i) capture->push();
    time.until([&] { return levels.size() == 3; });
    EXPECT_EQ(recogniser->passes(), 0u) << "nothing is heard before the microphone closed";
    here->finish();
    time.until([&] { return recogniser->passes() == 1; });
    EXPECT_EQ(recogniser->recorded(0), 3u);
    EXPECT_EQ(recogniser->language(0), VoiceLanguage::korean());
    EXPECT_TRUE(noted("voice.here.recorded.1s"));
    recogniser->output(0).yield(VoiceTranscript("안녕하세요", true));
    time.until([&] { return events.size() == 2; });
    EXPECT_EQ(events[1], heard("안녕하세요", true, "안녕하세요"));
}

// Readiness is answered while the capture is still opening, so the failure comes before any
// listening event.
TEST_F(VoiceHereTest, ALanguageNotReadyFailsTheDictation) {
    capture->setTakes(1000s);  // the answer comes before the microphone opens
    recogniser->ready[VoiceLanguage::korean()] = VoiceReadiness::needsDownload;
    start(VoiceLanguage::korean());
    time.until([&] { return events.size() == 1; });
    EXPECT_EQ(events, std::vector<Event>{Event::failed(P::languageMissing)});
    EXPECT_TRUE(noted("voice.here.needsDownload"));
    EXPECT_TRUE(noted("voice.here.failed.languageMissing.open.false", true));

    events.clear();
    here->collects = true;
    recogniser->ready[VoiceLanguage::korean()] = VoiceReadiness::unsupported;
    start(VoiceLanguage::korean());
    // Waits for a failure at the end rather than a count, so any other event before it does not
    // end the wait early.
    time.until([&] { return !events.empty() && events.back().kind == Event::Kind::failed; });
    EXPECT_EQ(events.back(), Event::failed(P::unsupported));
}

// Table of how a recognition error ends a dictation, by whether words were heard and whether the
// microphone had closed. With no words, a VoiceProblem fails with its own case and any other error
// fails as failed. With words and the microphone open, the words are resent fully settled, then
// ended with the problem. After closing, the words simply become final.
TEST_F(VoiceHereTest, ABrokenRecognitionFailsOrEndsByWhatWasHeard) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // heard before it broke
        bool closedFirst;
        std::exception_ptr error;
        std::vector<Event> after;  // the events after the words
    };
    const std::vector<Case> cases{
        {"no text", std::nullopt, false, std::make_exception_ptr(VoiceProblem(P::languageUnheard)),
         {Event::failed(P::languageUnheard)}},
        {"other error", std::nullopt, false, std::make_exception_ptr(std::runtime_error("x")),
         {Event::failed(P::failed)}},
        {"with text", "hi", false, std::make_exception_ptr(VoiceProblem(P::interrupted)),
         {heard("hi", false, "hi"), Event::ended(P::interrupted)}},
        {"after closing", "hi", true, std::make_exception_ptr(VoiceProblem(P::interrupted)),
         {heard("hi", true, "hi")}},
    };
    // Every case starts again on the same VoiceHere. The pass index is read first so this case's
    // recogniser output is the one driven.
    for (const auto& c : cases) {
        events.clear();
        const auto pass = recogniser->passes();
        start();
        time.until([&] { return events.size() == 1 && recogniser->passes() == pass + 1; });
        events.clear();
        auto output = recogniser->output(pass);
        if (c.text) {
            output.yield(VoiceTranscript(*c.text, false, ""));
            time.until([&] { return events.size() == 1; });
            events.clear();
        }
        if (c.closedFirst) here->finish();
        output.fail(c.error);
        time.until([&] { return events.size() == c.after.size(); });
        // The short extra wait lets any event beyond the expected ones arrive before comparing.
        time.briefly();
        EXPECT_EQ(events, c.after) << c.name;
    }
}

// A final transcript while the microphone is open is sent as not final but fully settled, followed
// by ended(failed).
TEST_F(VoiceHereTest, EarlyEndsGiveTheLastWordsThenTheReason) {
    // The recognition finishing while the microphone is still open.
    startOpen();
    recogniser->output(0).yield(VoiceTranscript("done", true));
    time.until([&] { return events.size() == 2; });
    EXPECT_EQ(events, (std::vector<Event>{heard("done", false, "done"), Event::ended(P::failed)}));
    EXPECT_TRUE(noted("voice.here.ended.failed"));

    // The capture ending by itself.
    events.clear();
    startOpen();
    auto output = recogniser->output(1);
    output.yield(VoiceTranscript("hello", false, ""));
    time.until([&] { return events.size() == 1; });
    capture->interrupt(VoiceProblem(P::interrupted));
    // Only the first interruption counts: the end reason stays interrupted.
    capture->interrupt(VoiceProblem(P::left));  // after closing: changes nothing
    output.yield(VoiceTranscript("hello there", true));
    time.until([&] { return events.size() == 3; });
    EXPECT_EQ(events[1], heard("hello there", false, "hello there"));
    EXPECT_EQ(events[2], Event::ended(P::interrupted));
}

// The capture opens 5 s after the start. The limit ends input 300 s after opening, at 305 s from
// the start; had it counted from the start, input would have ended at 303 s.
TEST_F(VoiceHereTest, TheStretchLimitCountsFromTheOpening) {
    capture->setTakes(5s);
    start();
    time.until([&] { return capture->starts() == 1; });
    ASSERT_TRUE(time.clock->waitForSleepers(1));
    time.advance(5s);
    // The recogniser is asked once the language's readiness came back, which
    // may be after the capture opened.
    time.until([&] { return events.size() == 1 && recogniser->passes() == 1; });
    auto output = recogniser->output(0);
    output.yield(VoiceTranscript("long talk", false, ""));
    time.until([&] { return events.size() == 2; });
    time.advance(298s);  // 303 s after the start
    EXPECT_EQ(events.size(), 2u);
    // Now 305 s from the start and 300 s from the opening, so the limit ends the recogniser's
    // input.
    time.advance(2s);
    time.until([&] { return recogniser->inputEnded(0); });
    output.finish();
    // Ending on the limit sends the last text fully settled, then ended(tooLong).
    time.until([&] { return events.size() == 4; });
    EXPECT_EQ(events[2], heard("long talk", false, "long talk"));
    EXPECT_EQ(events[3], Event::ended(P::tooLong));
}

// The library's scripted recogniser, run on the same manual clock, answers each pushed piece with
// one heard event, and the final text after finish.
TEST_F(VoiceHereTest, TheScriptedRecogniserHearsAStreamedDictation) {
    auto scripted = std::make_shared<ScriptedRecogniser>(ScriptedRecogniser::sample(), time.clock);
    make(scripted);
    start();
    time.until([&] { return events.size() == 1 && capture->isOpen(); });
    capture->push();
    capture->push();
    time.until([&] { return events.size() == 3; });
    here->finish();
    time.until([&] { return events.size() == 4; });
    EXPECT_EQ(events.back(), heard("Hi Sam, I'm running about ten minutes late.", true,
                                   "Hi Sam, I'm running about ten minutes late."));
}

// Page error names map to problems: NotAllowedError gives noMicrophoneHere, not microphoneDenied.
// A name with both NotAllowed and NotReadable also gives noMicrophoneHere. Unknown and empty names
// fall back to didNotOpen.
TEST(VoiceHerePages, ErrorNamesOfAPageBecomeProblems) {
    struct Case {
        const char* name;
        P problem;
    };
    const std::vector<Case> cases{{"NotAllowedError", P::noMicrophoneHere},
                                  {"NotReadableError", P::interrupted},
                                  {"NotAllowed NotReadable", P::noMicrophoneHere},
                                  {"AbortError", P::didNotOpen},
                                  {"", P::didNotOpen}};
    for (const auto& c : cases) EXPECT_EQ(VoiceHere::problem(c.name), c.problem) << c.name;
}

}  // namespace
}  // namespace velmoran
