// The containing app's voice starter, played as the app would: a real
// listening service over a scripted microphone, a recogniser the test
// steers, and the app's answers as plain values.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Voice/ScriptedMicrophone.hpp"
#include "VelmoranKit/Voice/VoiceStarter.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using P = VoiceProblem::Case;
using Step = VoiceStarter::Step;
using K = Step::Kind;
using R = VoiceReadiness;

// Three fixed languages used both as keys in the recogniser's tables and as the starter's wanted
// list; their raw values are the strings that looked and fetched record.
const VoiceLanguage en("en-US");
const VoiceLanguage ko("ko-KR");
const VoiceLanguage fr("fr-FR");

// Readiness from a table (ready when absent), fetches that report the given
// fractions, fail for some languages, and may wait until released.
class HandRecogniser : public VoiceRecogniser {
public:
    // Appends every language asked about to looked, so tests can check the order the starter
    // checks languages in. A language missing from the ready table counts as ready.
    VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token) override {
        std::lock_guard lock(mutex);
        looked.push_back(language.rawValue);
        auto it = ready.find(language);
        return it == ready.end() ? R::ready : it->second;
    }
    // Copies steps and the failing flag under the lock, then reports progress with the lock
    // released, so a progress callback that reaches back into the recogniser cannot block on the
    // mutex. With holds set it marks inFetch and waits for release() or the stop token. A stop
    // throws Cancelled before the failure check, and only a fetch that is neither stopped nor
    // failing marks the language ready.
    void prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                 std::stop_token token) override {
        std::unique_lock lock(mutex);
        fetched.push_back(language.rawValue);
        // Keeps the callback so a test can call it after the fetch is abandoned, as the
        // turning-off test does with 0.7.
        lastProgress = progress;
        const auto fractions = steps;
        const bool fails = failing.count(language) > 0;
        lock.unlock();
        for (double f : fractions) progress(f);
        lock.lock();
        if (holds) {
            inFetch = true;
            changed.notify_all();
            // The wait ends on release or on a stop request. With the default steps {1.0},
            // progress has already reported 1.0 by now, so a held fetch shows as getting(en, 1.0).
            changed.wait(lock, token, [&] { return released; });
            inFetch = false;
        }
        if (token.stop_requested()) throw platform::Cancelled{};
        if (fails) throw std::runtime_error("no assets");
        ready[language] = R::ready;
    }
    // Each transcript stream is finished at once and yields nothing, so no dictation in these
    // tests hears words.
    VoiceTranscriptStream transcribe(VoiceAudioStream, const VoiceLanguage&) override {
        auto [stream, continuation] = platform::makeStream<VoiceTranscript>();
        continuation.finish();
        return std::move(stream);
    }
    // Languages in better are ready but have a better model. The first test expects the starter to
    // fetch that model quietly.
    bool hasBetter(const VoiceLanguage& language) override {
        std::lock_guard lock(mutex);
        return better.count(language) > 0;
    }
    // Logs one entry per call, so kept.size() counts the calls and each entry holds the list that
    // was passed.
    void keep(const std::vector<VoiceLanguage>& languages) override {
        std::lock_guard lock(mutex);
        kept.push_back(languages);
    }
    // Sets released for good, so any later held fetch in the same test returns without waiting.
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool isInFetch() {
        std::lock_guard lock(mutex);
        return inFetch;
    }

    // One mutex guards every field below. Tests that change ready or failing while a start may be
    // running take it as well.
    std::mutex mutex;
    std::condition_variable_any changed;
    std::map<VoiceLanguage, VoiceReadiness> ready;
    std::set<VoiceLanguage> failing;
    std::set<VoiceLanguage> better;
    // Fractions that prepare reports, in order. The default single 1.0 makes each fetch complete
    // its progress at once.
    std::vector<double> steps{1.0};
    bool holds = false;
    bool released = false;
    bool inFetch = false;
    std::vector<std::string> looked;
    std::vector<std::string> fetched;
    std::vector<std::vector<VoiceLanguage>> kept;
    std::function<void(double)> lastProgress;
};

class VoiceStarterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Date reads the fixture's now, and the main queue runs on the manual clock, so time only
        // moves when a test moves it.
        Date::setNowProvider([this] { return now; });
        queue.setClock(clock);
        Diagnostics::shared().configure(true, Diagnostics::Writer::app);
        Diagnostics::shared().flush();
        // Remembers how many diagnostic events already existed, so notes() reports only the events
        // from this test.
        notesBefore = Diagnostics::shared().held().events.size();
        // The service and the starter share the channel, the recogniser and the allowed check. The
        // lambdas read fixture fields each time they run, so a test can change allowed, route,
        // languages or inFront between starts.
        service = VoiceService::make(channel, microphone, ears, [this] { return allowed; });
        starter = VoiceStarter::make(
            service, channel, ears, [this] { return allowed; }, [this] { return route; },
            [this] { return languages; },
            [this](VoiceRoute asked, std::stop_token token) -> std::optional<Step> {
                // Records the route asked about. With permissionHangs set, it waits on a local
                // condition variable whose predicate is never true, so only a stop request on the
                // token ends the wait.
                std::unique_lock lock(permissionMutex);
                permissionAsked.push_back(asked);
                if (permissionHangs) {
                    std::condition_variable_any never;
                    never.wait(lock, token, [] { return false; });
                }
                // Most tests leave this empty, and their starts still go past asking. The first
                // test shows such a start ending on.
                return permissionAnswer;
            },
            [this] { return inFront; });
        // Records each step the starter announces under "step", giving the sequence a watcher
        // would see. The last test expects nothing here at creation.
        watching = starter->observers().observe([this](std::string_view field) {
            if (field == "step") steps.push_back(starter->step());
        });
    }
    void TearDown() override {
        // Drops the observer first so teardown steps are not recorded. It then leaves, to stop any
        // running start, and drains before freeing the starter and the service. A second drain
        // runs work they queued, and the clock and now provider are reset last.
        watching.reset();
        starter->leave();
        queue.drain();
        starter.reset();
        service.reset();
        queue.drain();
        queue.setClock(nullptr);
        Date::setNowProvider({});
    }

    // Turns voice on and waits for the start to end.
    void turnOn(std::optional<VoiceLanguage> language = std::nullopt,
                std::optional<VoiceRoute> asked = std::nullopt) {
        bool ended = false;
        // The completion callback sets ended, and runUntil runs the main queue until that happens,
        // failing the test if it never does.
        starter->turnOn(std::move(language), asked, [&] { ended = true; });
        ASSERT_TRUE(queue.runUntil([&] { return ended; }));
    }
    std::vector<std::string> notes() {
        Diagnostics::shared().flush();
        std::vector<std::string> out;
        const auto events = Diagnostics::shared().held().events;
        for (std::size_t i = notesBefore; i < events.size(); ++i)
            if (events[i].e.starts_with("voice.starter.")) out.push_back(events[i].e.substr(14));
        return out;
    }

    platform::MainQueue& queue = platform::MainQueue::shared();
    testing::TempHome home;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    Date now{800000000};
    std::vector<VoiceStatus> statuses;
    // Records the channel status each time statusNotification fires, so statuses lists what the
    // keyboard was told, in order.
    VoiceChannel channel{platform::Defaults::suite("group.app.velmoran"), [this](std::string_view name) {
                             if (name == VoiceChannel::statusNotification) statuses.push_back(channel.status());
                         }};
    std::shared_ptr<ScriptedMicrophone> microphone = ScriptedMicrophone::make();
    std::shared_ptr<HandRecogniser> ears = std::make_shared<HandRecogniser>();
    bool allowed = true;
    bool inFront = true;
    VoiceRoute route = VoiceRoute::app;
    std::vector<VoiceLanguage> languages{en};
    std::mutex permissionMutex;
    // Returned by the permission step; empty unless a test sets it.
    std::optional<Step> permissionAnswer;
    bool permissionHangs = false;
    std::vector<VoiceRoute> permissionAsked;
    std::size_t notesBefore = 0;
    std::shared_ptr<VoiceService> service;
    std::shared_ptr<VoiceStarter> starter;
    std::vector<Step> steps;
    platform::Observers::Subscription watching;
};

TEST_F(VoiceStarterTest, AReadyLanguageOpensTheService) {
    // en is absent from the ready table, so it is ready, but it has a better model. Only en is
    // expected to be fetched; ko is not.
    ears->better = {en};
    languages = {en, ko};
    turnOn();
    EXPECT_EQ(starter->step(), Step::of(K::on));
    EXPECT_EQ(service->state(), VoiceService::State::ready);
    EXPECT_EQ(permissionAsked, std::vector<VoiceRoute>{VoiceRoute::app});
    EXPECT_EQ(ears->fetched, std::vector<std::string>{"en-US"}) << "a better model is fetched quietly";
    EXPECT_FALSE(starter->fetching());
    ASSERT_EQ(ears->kept.size(), 1u);
    EXPECT_EQ(ears->kept[0], languages);
    EXPECT_EQ(notes(), (std::vector<std::string>{"turnOn", "asking", "on"}));
    EXPECT_FALSE(starter->isStarting());
    EXPECT_EQ(statuses.back().kind, VoiceStatus::Kind::ready) << "the service's own status stands";

    // Closing the service from outside moves the starter back to off, although its own start ended
    // on.
    service->close();
    EXPECT_EQ(starter->step(), Step::of(K::off)) << "a closed service turns a stored on off";
}

TEST_F(VoiceStarterTest, WhereStartsStopAndWhatTheKeyboardIsTold) {
    struct Case {
        const char* name;
        std::vector<VoiceLanguage> languages;
        std::map<VoiceLanguage, VoiceReadiness> ready;
        std::set<VoiceLanguage> failing;
        std::optional<VoiceLanguage> asked;
        std::optional<Step> permission;
        Step step;
        std::optional<VoiceStatus> status;
    };
    // Trace of "two failed fetches, one asked": the list holds only en, but ko is asked, and both
    // fetches fail. The step names ko, the asked language. With none asked, the first listed
    // language, en, is named.
    const std::vector<Case> cases{
        {"no language at all", {}, {}, {}, {}, {}, Step::of(K::unavailable), VoiceStatus::off(P::unsupported)},
        {"only unsupported", {en, ko}, {{en, R::unsupported}, {ko, R::unsupported}}, {}, {}, {},
         Step::of(K::unavailable), VoiceStatus::off(P::unsupported)},
        {"an unheard one", {en, ko}, {{en, R::unheard}, {ko, R::unsupported}}, {}, {}, {}, Step::unheard(en),
         VoiceStatus::off()},
        {"two failed fetches, none asked", {en, ko}, {{en, R::needsDownload}, {ko, R::needsDownload}}, {en, ko}, {},
         {}, Step::noLanguage(en), VoiceStatus::off(P::languageMissing)},
        {"two failed fetches, one asked", {en}, {{en, R::needsDownload}, {ko, R::needsDownload}}, {en, ko}, ko,
         {}, Step::noLanguage(ko), VoiceStatus::off(P::languageMissing)},
        {"a failed fetch beside an unheard one", {en, ko}, {{en, R::unheard}, {ko, R::needsDownload}}, {ko}, {}, {},
         Step::noLanguage(ko), VoiceStatus::off(P::languageMissing)},
        {"refused", {en}, {}, {}, {}, Step::refused(P::microphoneDenied), Step::refused(P::microphoneDenied),
         VoiceStatus::off(P::microphoneDenied)},
        {"a bad build", {en}, {}, {}, {}, Step::of(K::badBuild), Step::of(K::badBuild), VoiceStatus::off(P::failed)},
        {"told off", {en}, {}, {}, {}, Step::of(K::off), Step::of(K::off), std::nullopt},
    };
    // One starter serves every case. leave() at the end of each case resets it, and clearing
    // statuses lets each case expect exactly one published status, or none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        languages = c.languages;
        {
            std::lock_guard lock(ears->mutex);
            ears->ready = c.ready;
            ears->failing = c.failing;
        }
        permissionAnswer = c.permission;
        statuses.clear();
        // c.asked is passed as the language; the route is left empty.
        turnOn(c.asked);
        EXPECT_EQ(starter->step(), c.step);
        if (c.status) {
            ASSERT_EQ(statuses.size(), 1u);
            EXPECT_EQ(statuses[0], *c.status);
        } else {
            EXPECT_TRUE(statuses.empty());
        }
        // A noLanguage step also leaves the missing language readable from notHere().
        if (c.step.kind == K::noLanguage) {
            EXPECT_EQ(starter->notHere(), c.step.language);
        }
        starter->leave();
    }
}

TEST_F(VoiceStarterTest, WantedLanguagesPutAskedAndMissingFirst) {
    languages = {en, ko};
    // ko is asked, so it is checked before en, the first listed language.
    turnOn(ko);
    EXPECT_EQ(ears->looked, (std::vector<std::string>{"ko-KR", "en-US"}));
    EXPECT_TRUE(starter->asked().empty()) << "a ready language is no longer asked for";

    // A dictation that missed English's assets puts English among the missing.
    {
        std::lock_guard lock(ears->mutex);
        ears->ready[en] = R::needsDownload;
        ears->looked.clear();
    }
    // A start command for en, which now needs a download, makes the service list en as missing.
    channel.send(VoiceCommand::Kind::start, "M", en, now);
    service->commandArrived();
    ASSERT_TRUE(queue.runUntil([&] { return service->missing().count(en) > 0; }));
    {
        std::lock_guard lock(ears->mutex);
        ears->ready[en] = R::ready;
        ears->looked.clear();
    }
    languages = {fr, ko};
    turnOn(ko);
    // Expected order: the missing en first, then the asked ko, then the rest of the list, fr; ko
    // is not repeated.
    EXPECT_EQ(ears->looked, (std::vector<std::string>{"en-US", "ko-KR", "fr-FR"}));
    EXPECT_EQ(ears->fetched.back(), "en-US") << "ready but missing in a dictation: fetched again";
    EXPECT_TRUE(service->missing().empty());
}

TEST_F(VoiceStarterTest, AnUnheardFirstLanguageShowsOnlyWhenAsked) {
    for (bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "asked" : "not asked");
        languages = {fr, en};
        // fr is unheard but en is ready, so the start still ends on. unheard() reports fr only
        // when fr was asked.
        ears->ready[fr] = R::unheard;
        turnOn(asked ? std::optional(fr) : std::nullopt);
        EXPECT_EQ(starter->step(), Step::of(K::on));
        EXPECT_EQ(starter->unheard(), asked ? std::optional(fr) : std::nullopt);
        EXPECT_FALSE(starter->asked().count(fr));
        starter->turnOff();
    }
}

TEST_F(VoiceStarterTest, AnOpenServiceStaysOnWithoutAsking) {
    // With the service already open, an empty language list leads to a stop at unavailable without
    // asking permission.
    service->open();
    languages = {};
    statuses.clear();
    turnOn();
    EXPECT_TRUE(permissionAsked.empty());
    EXPECT_TRUE(statuses.size() == 1 && statuses[0].kind == VoiceStatus::Kind::ready)
        << "the refresh publishes readiness; the stop writes nothing";
    EXPECT_EQ(starter->step(), Step::of(K::on)) << "stored unavailable reads on while the service is open";
    // The note still reads unavailable, while step() reads on.
    EXPECT_EQ(notes(), (std::vector<std::string>{"turnOn", "unavailable"}));

    // A fetch before anything opened shows as getting even then.
    languages = {en};
    ears->ready[en] = R::needsDownload;
    ears->holds = true;
    starter->turnOn(std::nullopt, std::nullopt);
    // Waits until the recogniser is parked in its held fetch, then drains so the 1.0 progress
    // report reaches the step.
    ASSERT_TRUE(queue.runUntil([&] { return ears->isInFetch(); }));
    queue.drain();
    EXPECT_EQ(starter->step(), Step::getting(en, 1.0));
    ears->release();
    ASSERT_TRUE(queue.runUntil([&] { return !starter->isStarting(); }));
    EXPECT_EQ(starter->step(), Step::of(K::on));
}

TEST_F(VoiceStarterTest, AVisibleFetchShowsItsProgressWithOneNote) {
    ears->ready[en] = R::needsDownload;
    ears->steps = {0.2, 0.5, 1.0};
    turnOn();
    // A visible fetch starts at getting 0 before the recogniser's own fractions arrive.
    std::vector<Step> expected{Step::of(K::asking), Step::getting(en, 0), Step::getting(en, 0.2),
                               Step::getting(en, 0.5), Step::getting(en, 1.0), Step::of(K::on)};
    // The service opening tells the step too, reading on before the stored one follows.
    std::vector<Step> seen;
    // Collapses repeats in a row, because the service opening announces a step as well.
    for (const auto& s : steps)
        if (seen.empty() || !(seen.back() == s)) seen.push_back(s);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(notes(), (std::vector<std::string>{"turnOn", "asking", "getting.en-US", "on"}));
}

TEST_F(VoiceStarterTest, RoutesJoinOrLeaveARunningStart) {
    permissionHangs = true;
    bool appEnded = false;
    starter->turnOn(std::nullopt, std::nullopt, [&] { appEnded = true; });
    ASSERT_TRUE(queue.runUntil([&] { return starter->step() == Step::of(K::asking); }));
    // Fifty keyboard-route starts and one app-route start, all made while the first start hangs,
    // only join it.
    for (int i = 0; i < 50; ++i) starter->turnOn(ko, VoiceRoute::keyboard);
    starter->turnOn(std::nullopt, VoiceRoute::app);
    EXPECT_EQ(starter->round(), 1) << "keyboard and same-route starts wait for the running one";
    EXPECT_TRUE(starter->asked().count(ko));
    EXPECT_EQ(notes(), (std::vector<std::string>{"turnOn", "asking"}));

    starter->leave();
    // leave() stops the token, which ends the hanging permission wait, and the start ends off.
    ASSERT_TRUE(queue.runUntil([&] { return appEnded; })) << "leaving ends a start that waits for ever";
    EXPECT_EQ(starter->step(), Step::of(K::off));

    // An app-route start leaves a keyboard-route one.
    bool keyboardEnded = false;
    starter->turnOn(std::nullopt, VoiceRoute::keyboard, [&] { keyboardEnded = true; });
    ASSERT_TRUE(queue.runUntil([&] { return starter->step() == Step::of(K::asking); }));
    const auto before = starter->round();
    {
        // The permission lambda reads permissionHangs under this mutex on the starter's thread.
        std::lock_guard lock(permissionMutex);
        permissionHangs = false;
    }
    bool appStarted = false;
    starter->turnOn(std::nullopt, VoiceRoute::app, [&] { appStarted = true; });
    // The app-route start replaces the keyboard-route one, and round moves by two.
    EXPECT_EQ(starter->round(), before + 2);
    EXPECT_EQ(starter->listens(), VoiceRoute::app);
    ASSERT_TRUE(queue.runUntil([&] { return keyboardEnded && appStarted; }));
    EXPECT_EQ(starter->step(), Step::of(K::on));
    EXPECT_FALSE(starter->asked().count(ko)) << "the asked language was prepared by the start that ran";
    const auto named = notes();
    // The last six notes: the keyboard start ending off, then the app start reaching on.
    EXPECT_EQ(std::vector<std::string>(named.end() - 6, named.end()),
              (std::vector<std::string>{"turnOn", "asking", "off", "turnOn", "asking", "on"}));
}

TEST_F(VoiceStarterTest, TheKeyboardRouteAndTheAppInTheBackground) {
    // On the keyboard route the step reads allowed, the service stays off, and nothing is
    // published.
    turnOn(std::nullopt, VoiceRoute::keyboard);
    EXPECT_EQ(starter->step(), Step::of(K::allowed));
    EXPECT_EQ(service->state(), VoiceService::State::off) << "the keyboard listens by itself";
    EXPECT_TRUE(statuses.empty());

    inFront = false;
    // With the app not in front, an app-route start ends off and publishes nothing.
    turnOn(std::nullopt, VoiceRoute::app);
    EXPECT_EQ(starter->step(), Step::of(K::off));
    EXPECT_TRUE(statuses.empty());

    inFront = true;
    // A refusing microphone gives noMicrophone and one failed status.
    microphone->setRefuses(std::make_exception_ptr(std::runtime_error("busy")));
    turnOn();
    EXPECT_EQ(starter->step(), Step::of(K::noMicrophone));
    EXPECT_EQ(statuses, std::vector<VoiceStatus>{VoiceStatus::off(P::failed)});

    microphone->setRefuses(nullptr);
    // When not allowed, the start stops at the first check, still off and silent.
    allowed = false;
    statuses.clear();
    turnOn();
    EXPECT_EQ(starter->step(), Step::of(K::off)) << "not allowed at the first check";
    EXPECT_TRUE(statuses.empty());
}

TEST_F(VoiceStarterTest, TurningOffDuringAFetchDropsItsLateProgress) {
    ears->ready[en] = R::needsDownload;
    ears->ready[fr] = R::unheard;
    ears->holds = true;
    languages = {fr, en};
    starter->turnOn(fr, std::nullopt);
    ASSERT_TRUE(queue.runUntil([&] { return ears->isInFetch(); }));
    queue.drain();
    EXPECT_EQ(starter->unheard(), fr);
    EXPECT_EQ(starter->step(), Step::getting(en, 1.0));

    // Turning off clears unheard, notHere and fetching, and closes the service with no problem.
    starter->turnOff();
    EXPECT_EQ(starter->step(), Step::of(K::off));
    EXPECT_FALSE(starter->unheard());
    EXPECT_FALSE(starter->notHere());
    EXPECT_FALSE(starter->fetching());
    EXPECT_EQ(statuses.back(), VoiceStatus::off()) << "the service is closed with no problem";
    // A progress report arriving after the turn-off must not bring back a getting step or the
    // fetching flag.
    ears->lastProgress(0.7);
    queue.drain();
    EXPECT_EQ(starter->step(), Step::of(K::off));
    EXPECT_FALSE(starter->fetching());
    // The held fetch is ended by the stop token, so the start finishes without release().
    ASSERT_TRUE(queue.runUntil([&] { return !starter->isStarting(); }));
}

TEST_F(VoiceStarterTest, TheSameStepTwiceTellsAndNotesOnce) {
    // Leaving a starter that is already off announces nothing and notes nothing.
    starter->leave();
    starter->leave();
    EXPECT_TRUE(steps.empty()) << "off at creation";
    EXPECT_TRUE(notes().empty());

    struct Case {
        Step step;
        Step from;
        std::optional<std::pair<std::string, bool>> named;
    };
    const std::vector<Case> cases{
        {Step::getting(en, 0.5), Step::getting(en, 0.2), std::nullopt},
        {Step::getting(en, 0), Step::getting(ko, 0.2), std::pair<std::string, bool>{"getting.en-US", false}},
        {Step::refused(P::microphoneDenied), Step::of(K::off), std::pair<std::string, bool>{"refused.microphoneDenied", true}},
        {Step::noLanguage(ko), Step::of(K::off), std::pair<std::string, bool>{"noLanguage.ko-KR", true}},
        {Step::of(K::allowed), Step::of(K::on), std::pair<std::string, bool>{"allowed", false}},
        {Step::of(K::badBuild), Step::of(K::on), std::pair<std::string, bool>{"badBuild", true}},
    };
    // name() returns nullopt for getting with the same language at a new fraction. A different
    // language, or any new kind, gives the note name with the flag shown in each case.
    for (const auto& c : cases) EXPECT_EQ(VoiceStarter::name(c.step, c.from), c.named);
}

}  // namespace
}  // namespace velmoran
