// The containing app's listening service, played as the app would: over a
// scripted microphone and recogniser, the app group's defaults in a
// temporary home, and the queue's manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Voice/ScriptedMicrophone.hpp"
#include "VelmoranKit/Voice/ScriptedRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceService.hpp"
#include "VelmoranKit/Voice/VoiceStarter.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using P = VoiceProblem::Case;
using Kind = VoiceReport::Kind;
using State = VoiceService::State;

// The language every command in these tests carries.
const VoiceLanguage english = VoiceLanguage::english();

// A recogniser whose transcriptions never end and never hear anything.
class StuckRecogniser : public VoiceRecogniser {
public:
    VoiceReadiness readiness(const VoiceLanguage&, std::stop_token) override { return VoiceReadiness::ready; }
    void prepare(const VoiceLanguage&, const std::function<void(double)>&, std::stop_token) override {}
    VoiceTranscriptStream transcribe(VoiceAudioStream, const VoiceLanguage&) override {
        auto [stream, continuation] = platform::makeStream<VoiceTranscript>();
        held.push_back(continuation);
        return std::move(stream);
    }
    std::vector<platform::Continuation<VoiceTranscript>> held;
};

// Formats a report as "id kind 'text'", plus the problem's raw name when there is one; `written`
// and the expectations compare these strings.
std::string describe(const VoiceReport& report) {
    std::string out = report.id + " " + std::string(rawValue(report.kind)) + " '" + report.text + "'";
    if (report.problem) out += " " + std::string(rawValue(*report.problem));
    return out;
}

// SetUp points Date::now at `now` and gives the main queue the manual clock, so timers fire only
// when advance moves time. TearDown drops the service and drains the queue before restoring both
// clocks, so the service's leftover work runs under the test's clocks.
class VoiceServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Date::setNowProvider([this] { return now; });
        queue.setClock(clock);
    }
    void TearDown() override {
        service.reset();
        queue.drain();
        queue.setClock(nullptr);
        Date::setNowProvider({});
    }

    void make(std::shared_ptr<VoiceRecogniser> recogniser = nullptr) {
        // The permission callback reads `allowed` on every call, so a test can flip it after the
        // service is made.
        service = VoiceService::make(channel, microphone, recogniser ? recogniser : ears, [this] { return allowed; });
    }
    // The command is stamped `age` seconds before now, and a negative age stamps it in the future.
    // Draining makes the service finish handling it before the test checks.
    void send(VoiceCommand::Kind kind, const std::string& id, double age = 0) {
        channel.send(kind, id, english, now.adding(-age));
        service->commandArrived();
        queue.drain();
    }
    // Moves the queue's clock and the wall clock together, a little at a
    // time, so that each timer's work runs before the next one is due.
    void advance(platform::Clock::Duration d, platform::Clock::Duration step = 100ms) {
        // For example, advance(250ms) moves in steps of 100, 100 and 50 ms and drains the queue
        // after each step.
        while (d > platform::Clock::Duration::zero()) {
            const auto by = std::min(d, step);
            clock->advance(by);
            // The wall clock moves by the same step in seconds, so Date deadlines and queue timers
            // stay in agreement.
            now = now.adding(std::chrono::duration<double>(by).count());
            d -= by;
            queue.drain();
        }
    }
    // Serves the queue until the condition holds, then runs what is queued.
    bool settle(const std::function<bool()>& until) {
        // The result is false when the condition still fails after 5 s of serving the queue. The
        // drain afterwards runs whatever the last event queued.
        const bool held = queue.runUntil(until, 5s);
        queue.drain();
        return held;
    }
    std::optional<VoiceReport> report(const std::string& id) { return channel.report(id); }
    // True once the report for `id` has exactly this kind and text, within settle's 5 s.
    bool reported(const std::string& id, Kind kind, const std::string& text = "") {
        return settle([&] {
            auto r = report(id);
            return r && r->kind == kind && r->text == text;
        });
    }
    // Each beat carries a new, larger count; the service treats a change in the keyboard's count
    // as a sign of life.
    void beatFromKeyboard(const std::string& id) { channel.beat(VoiceEnd::keyboard, id, ++keyboardBeats); }

    platform::MainQueue& queue = platform::MainQueue::shared();
    testing::TempHome home;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    Date now{800000000};
    // Each report write as the keyboard would see it, in order.
    std::vector<std::string> written;
    std::vector<VoiceStatus> statuses;
    std::int64_t keyboardBeats = 0;
    // Status notifications append the channel's current status to `statuses`; report notifications
    // feed `written` through `lastSeen`.
    VoiceChannel channel{platform::Defaults::suite("group.app.velmoran"), [this](std::string_view name) {
                             if (name == VoiceChannel::statusNotification) statuses.push_back(channel.status());
                             if (name != VoiceChannel::reportNotification) return;
                             for (const auto& r : channel.reports()) {
                                 auto& seen = lastSeen[r.id];
                                 if (seen != describe(r)) written.push_back(seen = describe(r));
                             }
                         }};
    std::map<std::string, std::string> lastSeen;
    std::shared_ptr<ScriptedMicrophone> microphone = ScriptedMicrophone::make();
    // The tests expect the sample script's first pushed buffer to give the first phrase and each
    // later buffer to extend it.
    std::shared_ptr<ScriptedRecogniser> ears = std::make_shared<ScriptedRecogniser>(ScriptedRecogniser::sample());
    bool allowed = true;
    std::shared_ptr<VoiceService> service;
};

// make() alone resets the status to off and clears stale reports. When not allowed, open throws
// the asleep problem. A refusing microphone's own error passes through, and the service stays off
// with the microphone closed. A successful open is ready until 300 s from now, and observers are
// told "state" then "until".
TEST_F(VoiceServiceTest, OpensOnlyWhenAllowedAndTheMicrophoneOpens) {
    channel.setStatus(VoiceStatus::ready(now.adding(60)));
    channel.report({"OLD", Kind::final, "kept from before", std::nullopt, now});
    make();
    EXPECT_EQ(channel.status(), VoiceStatus::off()) << "a fresh service starts over";
    EXPECT_FALSE(report("OLD"));
    EXPECT_EQ(service->state(), State::off);

    allowed = false;
    EXPECT_THROW(
        {
            try {
                service->open();
            } catch (const VoiceProblem& p) {
                EXPECT_EQ(p.kind(), P::asleep);
                throw;
            }
        },
        VoiceProblem);
    allowed = true;
    microphone->setRefuses(std::make_exception_ptr(std::runtime_error("busy")));
    EXPECT_THROW(service->open(), std::runtime_error);
    EXPECT_EQ(service->state(), State::off);
    EXPECT_FALSE(microphone->isOpen());

    microphone->setRefuses(nullptr);
    std::vector<std::string> told;
    auto watching = service->observers().observe([&](std::string_view field) { told.emplace_back(field); });
    service->open();
    EXPECT_EQ(service->state(), State::ready);
    EXPECT_EQ(service->until(), now.adding(300));
    EXPECT_EQ(channel.status(), VoiceStatus::ready(now.adding(300)));
    EXPECT_EQ(told, (std::vector<std::string>{"state", "until"}));

    // Ten seconds in, a second open moves the deadline to 300 s from the new now. The service is
    // still ready at 299 s and closes one second later with asleep.
    advance(10s);
    service->open();
    EXPECT_EQ(service->until(), now.adding(300)) << "opening again re-arms the deadline";
    advance(299s, 1s);
    EXPECT_EQ(service->state(), State::ready);
    advance(1s);
    EXPECT_EQ(service->state(), State::off);
    EXPECT_EQ(channel.status(), VoiceStatus::off(P::asleep));
    EXPECT_FALSE(microphone->isOpen());
    EXPECT_FALSE(service->until());
}

// With no idle limit the deadline is distantFuture, and an hour of timers leaves the service
// ready.
TEST_F(VoiceServiceTest, WithoutAnIdleLimitItStaysReadyForever) {
    make();
    service->idleLimit.reset();
    service->open();
    EXPECT_EQ(service->until(), Date::distantFuture());
    advance(3600s, 60s);
    EXPECT_EQ(service->state(), State::ready);
}

// A start enters listening and clears the deadline. Each pushed buffer gives a longer listening
// report, and the app's heartbeat count for the stretch starts at 1. done and cancel for another
// id are ignored. Unlike a start, a done is handled at any age.
TEST_F(VoiceServiceTest, ADictationReportsAsItGrowsAndItsReportGoesLater) {
    make();
    service->open();
    send(VoiceCommand::Kind::start, "A");
    EXPECT_EQ(service->state(), State::listening);
    EXPECT_FALSE(service->until());
    EXPECT_EQ(report("A")->kind, Kind::listening);
    microphone->push();
    ASSERT_TRUE(reported("A", Kind::listening, "Hi Sam,"));
    microphone->push();
    ASSERT_TRUE(reported("A", Kind::listening, "Hi Sam, I'm running about ten minutes late."));
    EXPECT_EQ(channel.beats(VoiceEnd::app, "A"), 1);

    send(VoiceCommand::Kind::done, "B");
    send(VoiceCommand::Kind::cancel, "B");
    EXPECT_EQ(service->state(), State::listening) << "done and cancel of another id do nothing";

    send(VoiceCommand::Kind::done, "A", 3600);
    ASSERT_TRUE(settle([&] { return service->state() == State::ready; })) << "done of any age is handled";
    EXPECT_EQ(report("A")->kind, Kind::final);
    EXPECT_EQ(written, (std::vector<std::string>{"A listening ''", "A listening 'Hi Sam,'",
                                                 "A listening 'Hi Sam, I'm running about ten minutes late.'",
                                                 "A final 'Hi Sam, I'm running about ten minutes late.'"}))
        << "the recogniser's own final transcript needs no second one";
    EXPECT_EQ(channel.status(), VoiceStatus::ready(now.adding(300))) << "ready again with a fresh deadline";
    EXPECT_EQ(channel.beats(VoiceEnd::app, "A"), 0) << "heartbeats go with the stretch";
    // The final report stays for 5 s: it is there at 4.9 s and gone at 5.0 s.
    advance(4900ms);
    EXPECT_TRUE(report("A"));
    advance(100ms);
    EXPECT_FALSE(report("A")) << "picked up or not, the report goes after 5 s";
}

// A start while off is answered as failed with asleep, and its id is remembered, so sending the
// same id after open does nothing. Starts 6 s old or 6 s ahead of now get no report at all.
TEST_F(VoiceServiceTest, StartsAreAnsweredOnceAndOnlyWhenFresh) {
    make();
    send(VoiceCommand::Kind::start, "OFF");
    EXPECT_EQ(describe(*report("OFF")), "OFF failed '' asleep") << "a start while off is refused";
    EXPECT_EQ(service->state(), State::off);

    service->open();
    send(VoiceCommand::Kind::start, "OFF");
    EXPECT_EQ(service->state(), State::ready) << "an answered id is never answered again";
    send(VoiceCommand::Kind::start, "OLD", 6);
    send(VoiceCommand::Kind::start, "AHEAD", -6);
    EXPECT_FALSE(report("OLD"));
    EXPECT_FALSE(report("AHEAD"));

    // Repeated arrivals with no new command add nothing; clearing `written` afterwards leaves only
    // the loop's writes.
    for (int i = 0; i < 100; ++i) service->commandArrived();  // a burst of one command
    written.clear();
    for (int i = 1; i <= 15; ++i) {
        send(VoiceCommand::Kind::start, "N" + std::to_string(i));
        send(VoiceCommand::Kind::cancel, "N" + std::to_string(i));
    }
    // The answered list holds 16 ids: OFF plus N1 to N15. N16 pushes OFF out, so OFF is started
    // again. The 17 writes are one listening report each for N1 to N16 and for OFF.
    ASSERT_EQ(service->answered().size(), 16u);
    EXPECT_EQ(service->answered().front(), "OFF");
    send(VoiceCommand::Kind::start, "N16");
    EXPECT_EQ(service->answered().front(), "N1") << "the 17th id pushes the oldest out";
    send(VoiceCommand::Kind::cancel, "N16");
    send(VoiceCommand::Kind::start, "OFF");
    EXPECT_EQ(report("OFF")->kind, Kind::listening) << "a forgotten id is handled again";
    EXPECT_EQ(written.size(), 17u) << "one listening report per accepted start";
}

// A new start fails the old stretch with interrupted and then opens the new one. A cancel removes
// the report at once and writes nothing more. When not allowed, a start closes the service with a
// plain off status and fails that start with asleep.
TEST_F(VoiceServiceTest, ANewStartReplacesTheStretchAndNotAllowedCloses) {
    make();
    service->open();
    send(VoiceCommand::Kind::start, "OLD");
    microphone->push();
    ASSERT_TRUE(reported("OLD", Kind::listening, "Hi Sam,"));
    send(VoiceCommand::Kind::start, "NEW");
    EXPECT_EQ(std::vector<std::string>(written.end() - 2, written.end()),
              (std::vector<std::string>{"OLD failed '' interrupted", "NEW listening ''"}));
    EXPECT_EQ(service->state(), State::listening);

    send(VoiceCommand::Kind::cancel, "NEW");
    EXPECT_FALSE(report("NEW")) << "a cancelled stretch's report goes at once";
    EXPECT_EQ(service->state(), State::ready);
    EXPECT_EQ(written.back(), "NEW listening ''") << "no further report for a cancel";

    allowed = false;
    statuses.clear();
    send(VoiceCommand::Kind::start, "LATE");
    EXPECT_EQ(statuses, std::vector<VoiceStatus>{VoiceStatus::off()}) << "closed with no problem";
    EXPECT_EQ(describe(*report("LATE")), "LATE failed '' asleep");
    EXPECT_FALSE(microphone->isOpen());
}

// Each case gives how many buffers to push, the recogniser's failure, and the last write expected.
// A generic error keeps words heard before it in a final report marked failed, or fails with no
// text if nothing was heard. A VoiceProblem from the recogniser ends a final report that carries
// that problem.
TEST_F(VoiceServiceTest, TheEndOfAHearingAsReported) {
    struct Case {
        const char* name;
        int buffers;
        std::exception_ptr failure;
        std::string last;
    };
    const std::vector<Case> cases{
        {"nothing heard", 0, nullptr, "X final ''"},
        {"a strange error after words", 1, std::make_exception_ptr(std::runtime_error("?")), "X final 'Hi Sam,' failed"},
        {"a strange error before words", 0, std::make_exception_ptr(std::runtime_error("?")), "X failed '' failed"},
        {"the recogniser's problem", 1, std::make_exception_ptr(VoiceProblem(P::languageUnheard)),
         "X final 'Hi Sam,' languageUnheard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ears = std::make_shared<ScriptedRecogniser>(ScriptedRecogniser::sample());
        ears->failure = c.failure;
        make();
        service->open();
        send(VoiceCommand::Kind::start, "X");
        for (int i = 0; i < c.buffers; ++i) microphone->push();
        if (c.buffers) {
            ASSERT_TRUE(reported("X", Kind::listening, "Hi Sam,"));
        }
        send(VoiceCommand::Kind::done, "X");
        ASSERT_TRUE(settle([&] { return service->state() == State::ready; }));
        EXPECT_EQ(written.back(), c.last);
        // Each case starts with a fresh service. `written` is kept across cases, so only its last
        // entry is compared.
        service.reset();
        queue.drain();
    }
}

// English needs a download, so the start reports listening and then fails with languageMissing.
// The service returns to ready with a deadline 300 s from the current now, after the 20 s advance.
// Only the language a start asked for is remembered as missing, and has() clears it.
TEST_F(VoiceServiceTest, AMissingLanguageFailsTheStretchAndIsRemembered) {
    ears->ready[english] = VoiceReadiness::needsDownload;
    ears->ready[VoiceLanguage::korean()] = VoiceReadiness::unsupported;
    make();
    service->open();
    advance(20s);
    send(VoiceCommand::Kind::start, "M");
    ASSERT_TRUE(settle([&] { return service->state() == State::ready; }));
    EXPECT_EQ(written, (std::vector<std::string>{"M listening ''", "M failed '' languageMissing"}));
    EXPECT_EQ(service->missing(), std::set<VoiceLanguage>{english});
    EXPECT_EQ(channel.status(), VoiceStatus::ready(now.adding(300)));
    advance(5s);
    EXPECT_FALSE(report("M"));
    service->has(english);
    EXPECT_TRUE(service->missing().empty());
}

// A lost microphone closes the service with interrupted and wipes the words heard from the failed
// report. A second loss on an already-off service still posts the status. After the drain the
// cancelled hearing has written nothing more.
TEST_F(VoiceServiceTest, ALostMicrophoneClosesInEveryState) {
    make();
    service->open();
    send(VoiceCommand::Kind::start, "L");
    microphone->push();
    ASSERT_TRUE(reported("L", Kind::listening, "Hi Sam,"));
    statuses.clear();
    microphone->onEvent(VoiceMicrophoneEvent::lost());
    EXPECT_EQ(service->state(), State::off);
    EXPECT_EQ(describe(*report("L")), "L failed '' interrupted") << "the words heard are wiped with it";
    microphone->onEvent(VoiceMicrophoneEvent::lost());
    EXPECT_EQ(statuses, (std::vector<VoiceStatus>{VoiceStatus::off(P::interrupted), VoiceStatus::off(P::interrupted)}))
        << "even an off service says so again";
    queue.drain();
    EXPECT_EQ(written.back(), "L failed '' interrupted") << "the cancelled hearing writes nothing";
}

// A resume without an interruption is ignored, and a repeated interrupt changes nothing.
// resume(true) reopens with the earlier deadline unchanged, and resume(false) closes with asleep.
// A microphone that refuses on resume leaves the service off with interrupted.
TEST_F(VoiceServiceTest, InterruptionsEndWithOrWithoutResuming) {
    make();
    service->open();
    advance(100s, 1s);
    const auto until = *service->until();

    microphone->resume(true);
    EXPECT_EQ(service->state(), State::ready) << "an end of an interruption never begun does nothing";

    microphone->interrupt();
    EXPECT_EQ(service->state(), State::off);
    EXPECT_EQ(channel.status(), VoiceStatus::off(P::interrupted));
    microphone->interrupt();
    EXPECT_EQ(channel.status(), VoiceStatus::off(P::interrupted));
    advance(50s, 1s);
    microphone->resume(true);
    EXPECT_EQ(service->state(), State::ready);
    EXPECT_TRUE(microphone->isOpen());
    EXPECT_EQ(service->until(), until) << "the deadline set before the interruption stands";

    microphone->interrupt();
    microphone->resume(false);
    EXPECT_EQ(channel.status(), VoiceStatus::off(P::asleep));
    EXPECT_FALSE(microphone->isOpen());

    service->open();
    microphone->interrupt();
    // The deadline is 300 s after this open, so it passes during the interruption; the service
    // closes with asleep, and a later resume does not reopen it.
    advance(300s, 1s);
    EXPECT_EQ(channel.status(), VoiceStatus::off(P::asleep)) << "an interruption past the deadline closes";
    microphone->resume(true);
    EXPECT_EQ(service->state(), State::off);

    service->open();
    microphone->interrupt();
    microphone->setRefuses(std::make_exception_ptr(std::runtime_error("taken")));
    microphone->resume(true);
    EXPECT_EQ(channel.status(), VoiceStatus::off(P::interrupted)) << "a microphone that does not reopen";
}

// An interruption mid-stretch lets the hearing finish: the final report keeps the words heard,
// marked interrupted, and the service stays off.
TEST_F(VoiceServiceTest, AnInterruptedStretchEndsWithItsProblem) {
    make();
    service->open();
    send(VoiceCommand::Kind::start, "I");
    microphone->push();
    ASSERT_TRUE(reported("I", Kind::listening, "Hi Sam,"));
    microphone->interrupt();
    ASSERT_TRUE(settle([&] { return report("I")->kind == Kind::final; }));
    EXPECT_EQ(written.back(), "I final 'Hi Sam,' interrupted");
    EXPECT_EQ(service->state(), State::off) << "finishing leaves an interrupted service off";
    EXPECT_EQ(channel.status(), VoiceStatus::off(P::interrupted));
}

// missedPulses is set high so the heartbeat check cannot end the stretch first. The stretch is
// still listening at 299 s and ends at 300 s as a final report marked tooLong. A recogniser that
// never finishes gets lastWords more; then the stretch fails with tooLong and its continuation is
// cancelled.
TEST_F(VoiceServiceTest, LongStretchesEndTooLong) {
    make();
    service->missedPulses = 1000;
    service->open();
    send(VoiceCommand::Kind::start, "T");
    microphone->push();
    ASSERT_TRUE(reported("T", Kind::listening, "Hi Sam,"));
    advance(299s, 1s);
    EXPECT_EQ(service->state(), State::listening);
    advance(1s);
    ASSERT_TRUE(settle([&] { return service->state() == State::ready; }));
    EXPECT_EQ(written.back(), "T final 'Hi Sam,' tooLong");

    auto stuck = std::make_shared<StuckRecogniser>();
    service.reset();
    queue.drain();
    make(stuck);
    service->missedPulses = 1000;
    service->open();
    send(VoiceCommand::Kind::start, "S");
    ASSERT_TRUE(settle([&] { return stuck->held.size() == 1; }));
    advance(300s, 1s);
    EXPECT_EQ(service->state(), State::listening) << "the recogniser has a moment for its last words";
    advance(VoiceService::lastWords);
    EXPECT_EQ(service->state(), State::ready) << "a recogniser that never ends does not keep the stretch";
    EXPECT_EQ(written.back(), "S failed '' tooLong");
    ASSERT_TRUE(settle([&] { return stuck->held[0].isCancelled(); })) << "and its transcription is stopped";
}

// The app has beaten twice one second after the start. The keyboard's count changes at 4 s and
// again at 8 s. Going backwards to 0 also counts as a change. The stretch is still listening 5 s
// after the last change and is dropped 6 s after it, with no report, no app beats left and nothing
// new written.
TEST_F(VoiceServiceTest, AKeyboardThatStopsBeatingLosesItsStretch) {
    make();
    service->open();
    send(VoiceCommand::Kind::start, "H");
    advance(1s);
    EXPECT_EQ(channel.beats(VoiceEnd::app, "H"), 2);
    advance(3s);
    beatFromKeyboard("H");
    advance(4s);
    EXPECT_EQ(service->state(), State::listening) << "a change resets the count";
    channel.beat(VoiceEnd::keyboard, "H", 0);  // backwards counts as a change too
    advance(5s);
    EXPECT_EQ(service->state(), State::listening);
    advance(1s);
    EXPECT_EQ(service->state(), State::ready) << "the fifth unchanged pulse";
    EXPECT_FALSE(report("H"));
    EXPECT_EQ(channel.beats(VoiceEnd::app, "H"), 0);
    EXPECT_EQ(written.back(), "H listening ''") << "abandoned without a report";
}

// Once the service is gone, 400 s of timers write nothing, and the microphone's event handler is
// empty.
TEST_F(VoiceServiceTest, NothingRunsOnceTheServiceIsGone) {
    make();
    service->open();
    send(VoiceCommand::Kind::start, "G");
    microphone->push();
    ASSERT_TRUE(reported("G", Kind::listening, "Hi Sam,"));
    written.clear();
    service.reset();
    queue.drain();
    advance(400s, 10s);
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(microphone->onEvent);
}

// ---- keyboard and app in two processes ---------------------------------------

constexpr const char* roleVariable = "VELMORAN_VOICE_APP_ROLE";
// The keyboard side sets this in the shared suite when it is done, and the app child waits for it
// before turning voice off.
constexpr const char* finishedKey = "test.keyboardFinished";

// The containing app: its service and starter over the shared suite, the
// command notification wired to the service, a microphone that hears a
// buffer every 50 ms.
TEST(VoiceAppChild, app) {
    // The starter runs with the route always the app, English as the only language, no extra step
    // for any route, and a check that always passes. The child must reach the on step within 20 s.
    // The command listener carries the other process's commands to the service.
    if (testing::childSetting(roleVariable) != "app") GTEST_SKIP() << "run by VoiceService.KeyboardAndAppInTwoProcesses";
    auto& queue = platform::MainQueue::shared();
    auto channel = VoiceChannel::shared();
    auto microphone = ScriptedMicrophone::make(50ms);
    auto ears = std::make_shared<ScriptedRecogniser>(ScriptedRecogniser::sample());
    const auto allowed = [] { return true; };
    auto service = VoiceService::make(channel, microphone, ears, allowed);
    auto starter = VoiceStarter::make(
        service, channel, ears, allowed, [] { return VoiceRoute::app; },
        [] { return std::vector<VoiceLanguage>{english}; },
        [](VoiceRoute, std::stop_token) { return std::optional<VoiceStarter::Step>(); }, [] { return true; });
    auto listener = VoiceChannel::listener(VoiceChannel::commandNotification, [&] { service->commandArrived(); });
    bool on = false;
    starter->turnOn(std::nullopt, std::nullopt, [&] { on = true; });
    ASSERT_TRUE(queue.runUntil([&] { return on; }, 20s));
    ASSERT_EQ(starter->step(), VoiceStarter::Step::of(VoiceStarter::Step::Kind::on));
    EXPECT_TRUE(queue.runUntil([&] { return channel.defaults()->object(finishedKey).has_value(); }, 30s));
    starter->turnOff();
    queue.drain();
}

// The keyboard's own voice typing against the app in another process: the
// host wires the report and status notifications to the controller, a tap
// starts a dictation through the app, the words arrive as reports, and done
// types the final text into the field.
TEST(VoiceService, KeyboardAndAppInTwoProcesses) {
    testing::TempHome home;
    auto& queue = platform::MainQueue::shared();
    auto channel = VoiceChannel::shared();
    auto field = std::make_shared<StringTarget>();
    // A voice typing controller over the shared channel that types into an in-memory string field;
    // journal and capture are switched off.
    auto voice = std::make_shared<VoiceTyping>(
        channel, field, [] { return true; }, [] { return english; }, [] {});
    voice->journal = nullptr;
    voice->capture = nullptr;
    // The listeners look again after the test's end: they hold the
    // controller weakly.
    std::weak_ptr<VoiceTyping> weak = voice;
    auto reports = VoiceChannel::listener(VoiceChannel::reportNotification, [weak] {
        if (auto live = weak.lock()) live->reportArrived();
    });
    auto statuses = VoiceChannel::listener(VoiceChannel::statusNotification, [weak] {
        if (auto live = weak.lock()) live->statusArrived();
    });
    testing::SelfProcess app("VoiceAppChild.app", {{roleVariable, "app"}});
    const auto waitFor = [&](const std::function<bool()>& condition) {
        // Serves the queue in 50 ms slices, at most 400 times (about 20 s), and returns the
        // condition's last value.
        for (int i = 0; i < 400 && !condition(); ++i) queue.runUntil([] { return false; }, 50ms);
        return condition();
    };
    ASSERT_TRUE(waitFor([&] { return channel.status().kind == VoiceStatus::Kind::ready; })) << "the app turned voice on";

    voice->tap();
    const std::string all = "Hi Sam, I'm running about ten minutes late. Could we move our three o'clock to four?";
    // The whole sample script must arrive from the other process as listening reports before done
    // is tapped.
    ASSERT_TRUE(waitFor([&] { return voice->isListening() && voice->text() == all; }))
        << "the app's words arrive as reports: " << voice->text();
    voice->done();
    ASSERT_TRUE(waitFor([&] { return voice->phase() == VoiceTyping::Phase::off(); }));
    EXPECT_EQ(field->text(), all);
    // done types the final text into the field exactly once.
    EXPECT_EQ(voice->insertions(), 1);
    // Tells the app child to turn voice off and exit; wait returns its exit status.
    channel.defaults()->set(finishedKey, true);
    EXPECT_EQ(app.wait(), 0);
    // The listeners are dropped before the controller, and the drain runs anything they queued.
    reports.reset();
    statuses.reset();
    voice.reset();
    queue.drain();
}

}  // namespace
}  // namespace velmoran
