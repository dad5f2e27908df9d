// Voice typing through the containing app: the start and its knocks, the
// heartbeat, the app's reports and status, the way to the app, fetching a
// language, and the listener's events.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossProcess.hpp"
#include "VelmoranKit/Voice/ScriptedRecogniser.hpp"
#include "tests/Kit/Voice/VoiceTypingFixture.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using Kind = VoiceReport::Kind;

// Adds nothing to the shared fixture. Every test drives its controller `voice`, the fake `channel`
// between keyboard and app, the stepped clock `time`, and the recorded `posted` notifications.
class VoiceTypingAppTest : public testing::VoiceTypingFixture {};

// startInApp(false) leaves the app silent. The keyboard posts once at the start and again after
// each 375 ms without an answer. After three knocks it gives up with a cancel and a need that only
// opening the app remedies.
TEST_F(VoiceTypingAppTest, AnAppThatNeverAnswersIsKnockedThreeTimesThenGivenUp) {
    startInApp(false);
    // The dictation id is 36 characters long, and uppercasing leaves it unchanged.
    EXPECT_EQ(dictation.size(), 36u);
    EXPECT_EQ(dictation, platform::uppercased(dictation));
    EXPECT_EQ(posts(VoiceChannel::commandNotification), 1u);
    // A brief run lets the keyboard write its first heartbeat count of 1 under this dictation's
    // id.
    time.briefly();
    EXPECT_EQ(channel.beats(VoiceEnd::keyboard, dictation), 1);
    // Each knock adds one post, but the stored command is still the start, so the app reads the
    // same start whatever knock it wakes to.
    for (int knock = 1; knock <= 3; ++knock) {
        time.advance(375ms);
        EXPECT_EQ(posts(VoiceChannel::commandNotification), 1u + knock) << knock;
        EXPECT_EQ(channel.command(time.now())->kind, VoiceCommand::Kind::start);
    }
    // At 4 × 375 = 1500 ms, the fifth post carries a cancel for the same id instead of a fourth
    // knock.
    time.advance(375ms);
    EXPECT_EQ(posts(VoiceChannel::commandNotification), 5u);
    auto cancel = channel.command(time.now());
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->kind, VoiceCommand::Kind::cancel);
    EXPECT_EQ(cancel->id, dictation);
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::asleep)));
    // Giving up also clears the keyboard's heartbeat entry, whose key is "voice.beat.keyboard."
    // followed by the id.
    EXPECT_FALSE(channel.defaults()->object("voice.beat.keyboard." + dictation));
    EXPECT_EQ(voice->remedy(Need::of(NeedKind::asleep)), Remedy::of(Remedy::Kind::openApp));
}

// With the app answering at once, listening begins at the start itself. No knock is ever posted,
// even across the whole 2 s silence.
TEST_F(VoiceTypingAppTest, AnAnswerBeforeTheFirstKnockStopsTheKnocking) {
    voice->silence = 2s;
    startInApp();
    time.advance(2s);
    EXPECT_EQ(posts(VoiceChannel::commandNotification), 1u);
    EXPECT_TRUE(voice->listeningAt());
    EXPECT_EQ(*voice->listeningAt(), time.now().adding(-2));
}

// A cancel during the start replaces the stored start with a cancel. After that, not even the
// knock timers post again.
TEST_F(VoiceTypingAppTest, CancellingDuringTheStartSendsNothingMore) {
    startInApp(false);
    voice->cancel();
    EXPECT_EQ(channel.command(time.now())->kind, VoiceCommand::Kind::cancel);
    const auto sent = posted.size();
    time.advance(5s);
    EXPECT_EQ(posted.size(), sent);
    EXPECT_EQ(voice->phase(), Phase::off());
}

// The app's count is written at pulse 1 and then every `every` pulses. The keyboard gives up after
// four pulses without a change. Never beating ends at pulse 4. Every fifth ends at 9, because 6,
// 7, 8 and 9 follow the beat at 5 unchanged. Every fourth never leaves four unchanged pulses in a
// row, so it runs all 12.
TEST_F(VoiceTypingAppTest, TheAppIsJudgedGoneAfterFourUnchangedPulses) {
    struct Case {
        const char* name;
        int every;  // the app's count changes every this many pulses (0: never)
        std::optional<int> endsAt;
    };
    // The app writes its first count at once, then every so many pulses.
    const std::vector<Case> cases{{"never beats", 0, 4}, {"every fourth", 4, std::nullopt}, {"every fifth", 5, 9}};
    for (const auto& c : cases) {
        startInApp();
        std::optional<int> ended;
        for (int pulse = 1; pulse <= 12 && !ended; ++pulse) {
            // The app's beat is written before the second passes, so the keyboard's pulse at the
            // end of that second sees it.
            if (c.every && (pulse == 1 || pulse % c.every == 0)) channel.beat(VoiceEnd::app, dictation, pulse);
            time.advance(1s);
            // While listening, the keyboard's own count is its first beat plus one per pulse. It
            // drops to 0 once the dictation is given up.
            EXPECT_EQ(channel.beats(VoiceEnd::keyboard, dictation), voice->isListening() ? pulse + 1 : 0);
            if (!voice->isListening()) ended = pulse;
        }
        EXPECT_EQ(ended, c.endsAt) << c.name;
        if (ended) {
            EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::asleep))) << c.name;
            EXPECT_EQ(channel.command(time.now())->kind, VoiceCommand::Kind::cancel);
        }
        // Each case cancels and lets the timers settle, so the next case starts a fresh dictation.
        voice->cancel();
        time.briefly();
    }
}

// Seven seconds hold more than four unchanged pulses. In these tests they still end neither the
// starting phase nor the finishing phase, which are bounded by `patience`.
TEST_F(VoiceTypingAppTest, UnchangedPulsesWhileStartingOrFinishingEndNothing) {
    voice->patience = 10s;  // a long start and a long settling
    startInApp(false);
    time.advance(7s);
    EXPECT_EQ(voice->phase(), Phase::starting());
    appSays(Kind::listening, "words");
    voice->done();
    time.advance(7s);
    EXPECT_EQ(voice->phase(), Phase::finishing());
}

TEST_F(VoiceTypingAppTest, ReportsOfTheCurrentDictationMoveIt) {
    // The report arrives before any dictation exists, so it is ignored, and nothing in this test
    // depends on it.
    voice->reportArrived();  // no dictation: nothing
    voice->silence = 2s;
    // The silence timer counts from the last change of the text, not from the last report. The
    // repeat at 1.5 s therefore leaves the end at 2 s after "hello" first came.
    startInApp();
    appSays(Kind::listening, "hello");
    EXPECT_EQ(voice->text(), "hello");
    time.advance(1500ms);
    appSays(Kind::listening, "hello");  // the same text does not restart the silence timer
    time.advance(500ms);
    EXPECT_EQ(voice->phase(), Phase::finishing()) << "silence ends it 2 s after the text last changed";
    // Words that arrive while finishing still update the text without leaving that phase.
    appSays(Kind::listening, "hello there");
    EXPECT_EQ(voice->phase(), Phase::finishing());
    EXPECT_EQ(voice->text(), "hello there");
    // A final report while finishing types its own text, even with a problem attached, and removes
    // the stored report from the channel.
    appSays(Kind::final, "hello there!", P::interrupted);
    EXPECT_EQ(voice->phase(), Phase::off()) << "a final report while finishing finishes whatever its problem";
    EXPECT_EQ(field->text(), "hello there!");
    EXPECT_FALSE(channel.report(dictation)) << "the keyboard lets go of the report";
}

// `listens` says whether the app answers the start. `heard` is sent first as a listening report,
// and `done` ends the dictation before the last report. The outcome turns on the phase and on
// whether words came. A final while starting or after done is typed. A problem while listening
// stops without typing. A failure after done types what was heard, or else becomes a need.
TEST_F(VoiceTypingAppTest, FinalAndFailedReportsByPhase) {
    struct Case {
        const char* name;
        bool listens;
        std::string heard;  // in a listening report first
        bool done;
        Kind kind;
        std::string text;
        std::optional<P> problem;
        Phase phase;
        std::string typed;
    };
    const std::vector<Case> cases{
        {"final while starting", false, "", false, Kind::final, "quick", std::nullopt, Phase::off(), "quick"},
        {"final with a problem", true, "", false, Kind::final, "cut", P::tooLong, Phase::stopped(P::tooLong), ""},
        {"failed with words", true, "some", false, Kind::failed, "", std::nullopt, Phase::stopped(P::failed), ""},
        {"failed without words", true, "", false, Kind::failed, "", std::nullopt,
         Phase::needs(Need::of(NeedKind::failed)), ""},
        {"failed, taken", true, "", false, Kind::failed, "", P::interrupted, Phase::needs(Need::of(NeedKind::asleep)),
         ""},
        {"failed after done with words", true, "said", true, Kind::failed, "", P::failed, Phase::off(), "said"},
        {"failed after done without words", true, "", true, Kind::failed, "", P::asleep,
         Phase::needs(Need::of(NeedKind::asleep)), ""},
    };
    for (const auto& c : cases) {
        *field = StringTarget();
        startInApp(c.listens);
        if (!c.heard.empty()) appSays(Kind::listening, c.heard);
        if (c.done) voice->done();
        appSays(c.kind, c.text, c.problem);
        EXPECT_EQ(voice->phase(), c.phase) << c.name;
        EXPECT_EQ(field->text(), c.typed) << c.name;
        voice->cancel();
        time.briefly();
    }
}

// Two kinds of report are ignored: one carrying another dictation's id, and an unreadable value
// under this dictation's report key. The dictation stays listening with no text.
TEST_F(VoiceTypingAppTest, AReportOfAnotherDictationOrUnreadableIsNone) {
    startInApp();
    channel.report(VoiceReport{"OTHER", Kind::final, "theirs", std::nullopt, time.now()});
    voice->reportArrived();
    channel.defaults()->set("voice.report." + dictation, "not data");
    voice->reportArrived();
    EXPECT_EQ(voice->phase(), Phase::listening());
    EXPECT_EQ(voice->text(), "");
}

// A status change resumes the app wish only while in a need, once the app can listen, and while
// the wish is at most 120 s old. The wish is kept whenever those fail. The boundary is traced
// below: 121 s is refused and 120 s is accepted.
TEST_F(VoiceTypingAppTest, AStatusChangeResumesAFreshWish) {
    channel.wish(VoiceRoute::app, time.now());
    voice->statusArrived();  // not in a need
    EXPECT_TRUE(channel.wish());

    voice->tap();  // the app never ran
    ASSERT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::firstTime)));
    voice->statusArrived();  // cannot listen yet: the wish stays
    EXPECT_TRUE(channel.wish());

    appReady();
    // appReady makes the app able to listen, so only the age of the wish decides the next two
    // checks.
    channel.wish(VoiceRoute::app, time.now().adding(-121));
    voice->statusArrived();
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::firstTime))) << "a wish 121 s old";

    // The resumed start carries the language current at resume time, here Korean, not any language
    // from when the wish was left.
    language = VoiceLanguage::korean();
    channel.wish(VoiceRoute::app, time.now().adding(-120));
    voice->statusArrived();
    EXPECT_EQ(voice->phase(), Phase::starting());
    EXPECT_FALSE(channel.wish());
    EXPECT_EQ(channel.command(time.now())->language, VoiceLanguage::korean());
}

// Opening the app posts nothing. It leaves a wish for the app route and an ask naming the current
// language.
TEST_F(VoiceTypingAppTest, GoingToTheAppLeavesAWishAndAnAsk) {
    voice->tap();
    ASSERT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::firstTime)));
    posted.clear();
    voice->take(Remedy::of(Remedy::Kind::openApp));
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(channel.wish(), VoiceRoute::app);
    auto ask = channel.takeAsk(time.now());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->language, VoiceLanguage::english());
    EXPECT_EQ(ask->route, VoiceRoute::app);

    // Missing Korean inside the keyboard: the ask names Korean.
    withHere();
    recogniser->ready[VoiceLanguage::korean()] = VoiceReadiness::needsDownload;
    voice->languages = [] { return std::vector<VoiceLanguage>{VoiceLanguage::korean()}; };
    language = VoiceLanguage::korean();
    voice->tap();
    time.until([&] { return voice->phase().is(Phase::Kind::needs); });
    ASSERT_EQ(voice->phase(), Phase::needs(Need::languageOf(VoiceLanguage::korean())));
    language = VoiceLanguage::english();
    voice->goToApp();
    ask = channel.takeAsk(time.now());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->language, VoiceLanguage::korean());
    EXPECT_EQ(ask->route, VoiceRoute::keyboard);
    // Going to the app leaves the need in place until a status or report moves it.
    EXPECT_EQ(voice->phase(), Phase::needs(Need::languageOf(VoiceLanguage::korean())));
}

// Without a listener inside the keyboard, fetching does nothing. With one, the phase reports
// progress from 0 through 0.4 to 1.0, passes through off, and begins again in Korean. A failed
// fetch turns into a language need whose remedy is the app. A fetch cancelled midway leaves the
// phase off once its delay ends.
TEST_F(VoiceTypingAppTest, FetchingALanguageHereBeginsAgainOrOffersTheApp) {
    const auto korean = VoiceLanguage::korean();
    voice->take(Remedy::get(korean));
    EXPECT_EQ(voice->phase(), Phase::off()) << "no listener: nothing";

    auto scripted = std::make_shared<ScriptedRecogniser>(ScriptedRecogniser::Phrases{}, time.clock);
    scripted->ready[korean] = VoiceReadiness::needsDownload;
    scripted->downloadTakes = 10s;
    here = VoiceHere::make(capture, scripted);
    voice->here = here;
    std::vector<Phase> phases;
    // Every "phase" change is recorded, so the order of the getting, off and start phases can be
    // checked afterwards.
    auto watch = voice->observers().observe([&](std::string_view name) {
        if (name == "phase") phases.push_back(voice->phase());
    });
    voice->take(Remedy::get(korean));
    EXPECT_EQ(voice->phase(), Phase::getting(korean, 0));
    time.until([&] { return voice->phase() == Phase::getting(korean, 0.4); });
    // This waits until one job sleeps on the test clock, so the 10 s advance reaches the
    // download's wait instead of passing before it begins.
    ASSERT_TRUE(time.clock->waitForSleepers(1));
    time.advance(10s);
    time.until([&] { return voice->phase().is(Phase::Kind::starting) || voice->isListening(); });
    EXPECT_EQ(voice->hearing(), korean);
    auto off = std::find(phases.begin(), phases.end(), Phase::off());
    ASSERT_NE(off, phases.end());
    EXPECT_EQ(phases.front(), Phase::getting(korean, 0));
    // The phase just before off is full progress, so progress reaches 1.0 before the dictation
    // begins again.
    EXPECT_EQ(*std::prev(off), Phase::getting(korean, 1.0));
    voice->cancel();

    // A failed fetch offers the app; a cancelled one changes nothing.
    scripted->ready[korean] = VoiceReadiness::needsDownload;
    // The scripted download ends by throwing after its 10 s.
    scripted->downloadFails = std::make_exception_ptr(std::runtime_error("no network"));
    voice->take(Remedy::get(korean));
    time.until([&] { return voice->phase() == Phase::getting(korean, 0.4); });
    ASSERT_TRUE(time.clock->waitForSleepers(1));
    time.advance(10s);
    time.until([&] { return voice->phase().is(Phase::Kind::needs); });
    EXPECT_EQ(voice->phase(), Phase::needs(Need::languageOf(korean)));
    EXPECT_EQ(voice->remedy(Need::languageOf(korean)), Remedy::of(Remedy::Kind::openApp));

    voice->cancel();
    voice->take(Remedy::get(korean));
    time.until([&] { return voice->phase() == Phase::getting(korean, 0.4); });
    // A cancel while the download still sleeps leaves the phase off once the download's 10 s pass.
    voice->cancel();
    time.advance(10s);
    time.briefly();
    EXPECT_EQ(voice->phase(), Phase::off());
}

// Refusals are counted through the channel's defaults. Each refused microphone notes its count. A
// first refusal becomes a need because the app never ran. After appReady, the second refusal notes
// `locked` 1 and carries the same dictation on through the app, writing a start command.
TEST_F(VoiceTypingAppTest, ARefusedMicrophoneTurnsTheDictationToTheApp) {
    withHere();
    voice->refusals = VoiceRefusals(channel.defaults(), "26.0");
    capture->setRefuses(std::make_exception_ptr(VoiceProblem(P::noMicrophoneHere)));
    voice->tap();
    time.until([&] { return noted("voice.here.refused"); });
    EXPECT_EQ(note("voice.here.refused")->measures,
              (std::map<std::string, double>{{"count", 1}, {"locked", 0}}));
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::notHere))) << "the app never ran";

    notes.clear();
    appReady();
    voice->tap();
    time.until([&] { return noted("voice.here.refused"); });
    EXPECT_EQ(note("voice.here.refused")->measures,
              (std::map<std::string, double>{{"count", 2}, {"locked", 1}}));
    EXPECT_EQ(voice->phase(), Phase::starting()) << "the same dictation goes on through the app";
    EXPECT_TRUE(channel.command(time.now()));
}

// Three runs of the listener inside the keyboard are traced. A final transcript after done types
// it and turns off. An interruption with words stops with a problem whose remedy is to try again.
// An interruption without words becomes the "taken" need.
TEST_F(VoiceTypingAppTest, TheListenersEventsMoveTheDictationHere) {
    listenHere();
    EXPECT_TRUE(voice->listeningAt());
    hears("hello");
    EXPECT_EQ(voice->text(), "hello");
    voice->done();
    hears("hello", true);
    EXPECT_EQ(voice->phase(), Phase::off()) << "the final transcript finishes";
    EXPECT_EQ(field->text(), "hello");

    listenHere();
    hears("cut off");
    capture->interrupt(VoiceProblem(P::interrupted));
    // Ending the recogniser's output for the current pass is what lets the controller see that the
    // interrupted listening is over.
    recogniser->output(pass).finish();
    time.until([&] { return !voice->isListening(); });
    EXPECT_EQ(voice->phase(), Phase::stopped(P::interrupted));
    EXPECT_EQ(voice->remedy(Need::of(NeedKind::taken)), Remedy::of(Remedy::Kind::tryAgain));
    voice->cancel();

    listenHere();
    capture->interrupt(VoiceProblem(P::interrupted));
    recogniser->output(pass).finish();
    time.until([&] { return !voice->isListening(); });
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::taken))) << "no words: the need";
}

// Before the first words the silence wait is longer: a 2 s setting ends after 8 s, while 10 s
// still ends at 10 s. Once words come, 2 s ends after 2 s. Each boundary is checked 1 ms before
// and at the moment.
TEST_F(VoiceTypingAppTest, TheSilenceTimerWaitsLongerBeforeTheFirstWords) {
    struct Case {
        std::chrono::seconds silence;
        bool words;
        std::chrono::seconds endsAfter;
    };
    const std::vector<Case> cases{{2s, false, 8s}, {10s, false, 10s}, {2s, true, 2s}};
    // The heartbeat limit is set high enough that the app's missing beats cannot end these waits,
    // which run up to 10 s.
    voice->missedPulses = 1000;  // the app's heartbeat is not the question here
    for (const auto& c : cases) {
        voice->silence = c.silence;
        startInApp();
        if (c.words) appSays(Kind::listening, "words");
        time.advance(c.endsAfter - 1ms);
        EXPECT_EQ(voice->phase(), Phase::listening()) << c.silence.count();
        time.advance(1ms);
        EXPECT_EQ(voice->phase(), Phase::finishing()) << c.silence.count();
        voice->cancel();
    }
    // With no silence value, no timer runs, so a full minute of listening with no words does not
    // end the dictation.
    voice->silence.reset();
    startInApp();
    time.advance(60s);
    EXPECT_EQ(voice->phase(), Phase::listening()) << "no silence setting: no timer";
}

// The listeners wake the controller through real cross-process notifications, not through direct
// calls. A report sent by the app side moves the dictation into listening with its text. A ready
// status from the app resumes the wish that goToApp left.
TEST_F(VoiceTypingAppTest, TheHostsListenersCarryTheAppsReportsAndStatus) {
    // The app's side of the channel posts the real notifications.
    VoiceChannel app(channel.defaults(), CrossProcess::post);
    auto reports = VoiceChannel::listener(VoiceChannel::reportNotification, [&] { voice->reportArrived(); });
    auto statuses = VoiceChannel::listener(VoiceChannel::statusNotification, [&] { voice->statusArrived(); });
    startInApp(false);
    app.report(VoiceReport{dictation, Kind::listening, "through the wire", std::nullopt, time.now()});
    time.until([&] { return voice->isListening(); });
    EXPECT_EQ(voice->text(), "through the wire");
    voice->cancel();

    // The status says the app is off and asleep, so the tap stops at the asleep need and the start
    // never reaches the app.
    channel.setStatus(VoiceStatus::off(P::asleep));
    voice->tap();
    ASSERT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::asleep)));
    voice->goToApp();
    // The status is ready until 600 s from now, so it is still current when the wish is resumed.
    app.setStatus(VoiceStatus::ready(time.now().adding(600)));
    time.until([&] { return voice->phase() == Phase::starting(); });
    EXPECT_FALSE(channel.wish());
    voice->cancel();
    time.advanceBy(2s, 100ms);  // the listeners' later looks run out
}

}  // namespace
}  // namespace velmoran
