// The keyboard's voice typing controller: its controls by phase, where a
// dictation listens, needs and remedies, refusals, loudness, steps noted and
// the keyboard's moments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/Kit/Voice/VoiceTypingFixture.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;

class VoiceTypingTest : public testing::VoiceTypingFixture {};

// With no listener the tap goes to the app, tagged "here" = "no"; once one is attached the same
// tap starts in the keyboard, posts nothing and goes on to listen.
TEST_F(VoiceTypingTest, ATapListensHereWhenItMayAndThroughTheAppOtherwise) {
    appReady();
    voice->tap();
    EXPECT_EQ(voice->phase(), Phase::starting()) << "no listener here: the app";
    ASSERT_TRUE(noted("voice.tap"));
    EXPECT_EQ(note("voice.tap")->tags, (std::map<std::string, std::string>{{"route", "keyboard"}, {"here", "no"}}));
    voice->cancel();

    notes.clear();
    withHere();
    // Counting posts before the tap makes any post by the keyboard route show up as a difference.
    const auto sent = posted.size();
    voice->tap();
    EXPECT_EQ(voice->phase(), Phase::starting());
    EXPECT_EQ(note("voice.tap")->tags, (std::map<std::string, std::string>{{"route", "keyboard"}, {"here", "yes"}}));
    EXPECT_EQ(note("voice.starting")->tags.at("by"), "keyboard");
    EXPECT_EQ(posted.size(), sent) << "nothing goes to the app";
    time.until([&] { return voice->isListening(); });
    EXPECT_TRUE(voice->listeningAt());
}

TEST_F(VoiceTypingTest, TapsHoldsAndReleasesByPhase) {
    struct Case {
        const char* name;
        std::function<void()> into;
        Phase phase;
    };
    withHere();
    // The "stopped" case reaches stopped(failed) only because words were heard first;
    // ShortMemoryStopsOnlyADictationHere shows the same call with no words giving a need instead.
    const std::vector<Case> cases{
        {"starting", [&] { voice->tap(); }, Phase::starting()},
        {"listening", [&] { listenHere(); }, Phase::listening()},
        {"stopped", [&] { listenHere(), hears("words"), voice->memoryIsShort(); }, Phase::stopped(P::failed)},
        {"finishing", [&] { listenHere(), voice->done(); }, Phase::finishing()},
    };
    for (const auto& c : cases) {
        // Cancelling first clears whatever phase the previous case left.
        voice->cancel();
        c.into();
        ASSERT_EQ(voice->phase(), c.phase) << c.name;
        // A new dictation would add a "voice.tap" note, so an unchanged count shows the tap and
        // hold started nothing.
        const auto taps = notes.size();
        voice->tap();
        voice->hold();
        EXPECT_EQ(voice->phase(), c.phase) << c.name;
        EXPECT_EQ(notes.size(), taps) << c.name << ": no new dictation";
    }
    voice->cancel();

    // In a need a tap begins again, a hold does nothing.
    access = false;
    // Without full access the tap stops at the fullAccess need; access is restored before the
    // second tap so that tap can start again.
    voice->tap();
    ASSERT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::fullAccess)));
    access = true;
    voice->hold();
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::fullAccess)));
    voice->tap();
    EXPECT_EQ(voice->phase(), Phase::starting());
}

TEST_F(VoiceTypingTest, ReleasingTheHeldButtonEndsOnlyAfterSixTenthsOfASecond) {
    withHere();
    voice->letGoOfButton();  // without a hold: nothing
    voice->hold();
    // The hold is used up by this release, so the next release at 209 is again one without a hold
    // and changes nothing.
    voice->letGoOfButton();  // still starting: goes on hands-free
    time.until([&] { return voice->isListening(); });
    EXPECT_EQ(voice->phase(), Phase::listening());
    voice->letGoOfButton();
    EXPECT_EQ(voice->phase(), Phase::listening());
    voice->cancel();

    // The cut-off lies between these two holds: held 500 ms the dictation keeps listening, held
    // 700 ms it goes to finishing.
    for (auto [after, ends] : {std::pair{500ms, false}, std::pair{700ms, true}}) {
        voice->hold();
        time.until([&] { return voice->isListening(); });
        time.advance(after);
        voice->letGoOfButton();
        EXPECT_EQ(voice->phase(), ends ? Phase::finishing() : Phase::listening()) << after.count();
        voice->cancel();
    }
}

TEST_F(VoiceTypingTest, CancelInOffSendsAndNotesNothing) {
    voice->cancel();
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(posted.empty());
}

// The keyboard torn down without its hooks, in the middle of a dictation:
// nothing is left listening and nothing waits for a timer to find out.
TEST_F(VoiceTypingTest, AControllerGoneMidDictationLetsGoAtOnce) {
    // After two seconds the keyboard's heartbeat for this dictation is running; dropping the
    // controller must post a cancel for the same id and stop the beats with only briefly(), no
    // clock advance.
    startInApp();
    appSays(VoiceReport::Kind::listening, "half a sen");
    time.advance(std::chrono::seconds(2));
    ASSERT_GT(channel.beats(VoiceEnd::keyboard, dictation), 0);
    voice.reset();
    time.briefly();
    const auto told = channel.command(time.now());
    ASSERT_TRUE(told);
    EXPECT_EQ(told->kind, VoiceCommand::Kind::cancel);
    EXPECT_EQ(told->id, dictation);
    EXPECT_EQ(channel.beats(VoiceEnd::keyboard, dictation), 0);

    // `here` is still empty in this test, so listenHere() attaches a listener to the new
    // controller.
    make();
    listenHere();
    hears("half a sen");
    voice.reset();
    time.briefly();
    EXPECT_TRUE(recogniser->inputEnded(pass)) << "the microphone is closed";
    // Runs the clock past any timer left behind, with the controller gone.
    time.advance(std::chrono::minutes(10));
}

// A stored channel value wins either way: stored denied beats own granted, and stored granted
// beats own denied; with nothing stored, own unasked asks for permission and own denied asks for
// the microphone.
TEST_F(VoiceTypingTest, TheChannelsPermissionBeatsTheKeyboardsOwn) {
    withHere();
    struct Case {
        std::optional<VoicePermission> stored;
        VoicePermission own;
        Phase phase;
    };
    const std::vector<Case> cases{
        {VoicePermission::denied, VoicePermission::granted, Phase::needs(Need::of(NeedKind::microphone))},
        {std::nullopt, VoicePermission::unasked, Phase::needs(Need::of(NeedKind::permission))},
        {std::nullopt, VoicePermission::denied, Phase::needs(Need::of(NeedKind::microphone))},
        {VoicePermission::granted, VoicePermission::denied, Phase::starting()},
    };
    for (const auto& c : cases) {
        // Clearing the key each round stops one case's stored value from leaking into the next.
        channel.defaults()->remove("voice.microphone");
        if (c.stored) channel.setMicrophone(*c.stored);
        voice->permission = [own = c.own] { return own; };
        voice->tap();
        EXPECT_EQ(voice->phase(), c.phase) << static_cast<int>(c.own);
        voice->cancel();
    }
    // A need met by the keyboard's own microphone is tried again here.
    voice->permission = [] { return VoicePermission::denied; };
    // The channel still holds "granted" from the last case, so this tap starts here despite the
    // own denial.
    voice->tap();
    EXPECT_EQ(voice->remedy(Need::of(NeedKind::failed)), Remedy::of(Remedy::Kind::tryAgain));
}

TEST_F(VoiceTypingTest, TheRouteAndRefusalsSendTheDictationToTheApp) {
    withHere();
    appReady();
    // The app route wins even with a listener attached.
    voice->route = [] { return VoiceRoute::app; };
    voice->tap();
    EXPECT_EQ(note("voice.tap")->tags.at("route"), "app");
    EXPECT_TRUE(channel.command(time.now())) << "through the app";
    voice->cancel();

    voice->route = [] { return VoiceRoute::keyboard; };
    // Two refusals on system "26.0" within ten minutes block trying here (see the refusals test),
    // so the tap is tagged "refused" and started by the app.
    voice->refusals = VoiceRefusals(channel.defaults(), "26.0");
    voice->refusals.refused();
    voice->refusals.refused();
    notes.clear();
    voice->tap();
    EXPECT_EQ(note("voice.tap")->tags.at("here"), "refused");
    EXPECT_EQ(note("voice.starting")->tags.at("by"), "app");
}

// The cases are built at the fixture's current time and no time passes, so "ready until now" is
// still ready; each round clears the stored status first.
TEST_F(VoiceTypingTest, TheAppsStatusDecidesWhatATapThroughItGives) {
    struct Case {
        const char* name;
        std::optional<VoiceStatus> status;
        Phase phase;
    };
    const std::vector<Case> cases{
        {"ready until now", VoiceStatus::ready(time.now()), Phase::starting()},
        {"ready until a moment ago", VoiceStatus::ready(time.now().adding(-0.001)),
         Phase::needs(Need::of(NeedKind::asleep))},
        {"never", std::nullopt, Phase::needs(Need::of(NeedKind::firstTime))},
        {"off", VoiceStatus::off(), Phase::needs(Need::of(NeedKind::asleep))},
        {"off, taken", VoiceStatus::off(P::interrupted), Phase::needs(Need::of(NeedKind::asleep))},
        {"off, denied", VoiceStatus::off(P::microphoneDenied), Phase::needs(Need::of(NeedKind::microphone))},
    };
    for (const auto& c : cases) {
        channel.defaults()->remove("voice.status");
        if (c.status) channel.setStatus(*c.status);
        voice->tap();
        EXPECT_EQ(voice->phase(), c.phase) << c.name;
        // With no listener attached, the failed need is remedied by opening the app in every case.
        EXPECT_EQ(voice->remedy(Need::of(NeedKind::failed)), Remedy::of(Remedy::Kind::openApp)) << c.name;
        voice->cancel();
    }
}

// Without a listener a language need sends the user to the app; unheard and unsupported have no
// remedy; fullAccess has one only once openPermissions is set.
TEST_F(VoiceTypingTest, RemediesByNeed) {
    using R = Remedy::Kind;
    const auto korean = VoiceLanguage::korean();
    EXPECT_EQ(voice->remedy(Need::languageOf(korean)), Remedy::of(R::openApp)) << "no listener here";
    EXPECT_EQ(voice->remedy(Need::unheardOf(korean)), std::nullopt);
    EXPECT_EQ(voice->remedy(Need::of(NeedKind::fullAccess)), std::nullopt);
    voice->openPermissions = [] {};
    EXPECT_EQ(voice->remedy(Need::of(NeedKind::fullAccess)), Remedy::of(R::allowAccess));
    for (auto kind : {NeedKind::permission, NeedKind::firstTime, NeedKind::asleep, NeedKind::microphone, NeedKind::notHere})
        EXPECT_EQ(voice->remedy(Need::of(kind)), Remedy::of(R::openApp));
    for (auto kind : {NeedKind::didNotOpen, NeedKind::taken, NeedKind::nothing})
        EXPECT_EQ(voice->remedy(Need::of(kind)), Remedy::of(R::tryAgain));
    EXPECT_EQ(voice->remedy(Need::of(NeedKind::unsupported)), std::nullopt);

    withHere();
    voice->permission = [] { return VoicePermission::unasked; };
    voice->tap();  // stops here for the permission: asks the keyboard
    // With a listener and the keyboard route the language can be fetched here; switching the route
    // to the app turns it back into openApp.
    EXPECT_EQ(voice->remedy(Need::languageOf(korean)), Remedy::get(korean));
    voice->route = [] { return VoiceRoute::app; };
    EXPECT_EQ(voice->remedy(Need::languageOf(korean)), Remedy::of(R::openApp));
}

// `ago` is seconds before now, so a negative one puts the record in the future; a count of 2
// blocks only within 600 s on either side and only for the same system: 599 s blocks, 601 s
// allows, and count 1 or system "25.1" allows.
TEST_F(VoiceTypingTest, RefusalsAreRememberedForTenMinutesEitherSideOfNow) {
    auto store = channel.defaults();
    auto record = [&](std::int64_t count, double ago, const std::string& system) {
        store->set(VoiceRefusals::key, platform::DefaultsValue::Dictionary{
                                           {"count", static_cast<long long>(count)},
                                           {"at", time.now().adding(-ago)},
                                           {"system", system}});
    };
    VoiceRefusals refusals(store, "26.0");
    struct Case {
        std::int64_t count;
        double ago;
        const char* system;
        bool mayTry;
    };
    const std::vector<Case> cases{{2, 599, "26.0", false}, {2, 601, "26.0", true},  {2, -599, "26.0", false},
                                  {2, -601, "26.0", true}, {1, 10, "26.0", true},   {2, 10, "25.1", true}};
    for (const auto& c : cases) {
        record(c.count, c.ago, c.system);
        EXPECT_EQ(refusals.mayTry(), c.mayTry) << c.count << " " << c.ago << " " << c.system;
    }
    // A record from another system is dropped, so the count restarts at 1 instead of going to 6.
    record(5, 10, "25.1");
    EXPECT_EQ(refusals.refused(), 1) << "another system's record starts again";
    EXPECT_EQ(refusals.refused(), 2);
    EXPECT_FALSE(refusals.mayTry());
    refusals.worked();
    EXPECT_FALSE(store->object(VoiceRefusals::key));
    // A count stored as text is read as no record at all.
    store->set(VoiceRefusals::key, platform::DefaultsValue::Dictionary{{"count", "2"}, {"at", time.now()}, {"system", "26.0"}});
    EXPECT_TRUE(refusals.mayTry()) << "a record of the wrong shape is none";

    // With no store nothing is kept: each refusal counts as the first and trying is always
    // allowed.
    VoiceRefusals none(nullptr, "26.0");
    EXPECT_EQ(none.refused(), 1);
    EXPECT_EQ(none.refused(), 1);
    EXPECT_TRUE(none.mayTry());

    store->set(VoiceRefusals::oldKey, platform::DefaultsValue::Dictionary{{"count", 3}});
    // Building a VoiceRefusals over a store removes the record under the old key.
    VoiceRefusals cleared(store, "26.0");
    EXPECT_FALSE(store->object(VoiceRefusals::oldKey));
}

// A louder reading is taken at once, while a quieter one keeps 0.6 of the previous level: 1.0 then
// silence gives 0.6, and 0.5 then NaN gives 0.3.
TEST_F(VoiceTypingTest, LoudnessRisesAtOnceAndFallsSmoothly) {
    VoiceLoudness meter;
    meter.heard(1.0f);
    EXPECT_DOUBLE_EQ(meter.level(), 1.0);
    EXPECT_TRUE(meter.voiceAt());
    meter.heard(0.0f);
    EXPECT_DOUBLE_EQ(meter.level(), 0.6);
    meter.reset();
    EXPECT_EQ(meter.level(), 0);
    EXPECT_FALSE(meter.voiceAt());
    meter.heard(0.01f);  // -40 dB: not a voice
    // -40 dB gives 15/40 and -35 dB gives 20/40, a step of 1/40 per decibel, and the voice
    // threshold lies between them.
    EXPECT_NEAR(meter.level(), 15.0 / 40, 1e-6);
    EXPECT_FALSE(meter.voiceAt());
    meter.reset();
    meter.heard(static_cast<float>(std::pow(10.0, -35.0 / 20)));
    EXPECT_NEAR(meter.level(), 0.5, 1e-6);
    EXPECT_TRUE(meter.voiceAt());
    meter.heard(std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(meter.level(), 0.3, 1e-6) << "a level that is not a number is silence";
}

// The first argument is the phase entered and the second the one left; phases differing only in
// progress or equal give no step, and the name joins phase, need or problem and language tag; the
// flag is set for need.unheard and stop.tooLong, and clear for the others.
TEST_F(VoiceTypingTest, StepsOfThePhaseMachine) {
    const auto ko = VoiceLanguage::korean();
    using S = VoiceTyping::Step;
    EXPECT_EQ(VoiceTyping::step(Phase::getting(ko, 0.5), Phase::getting(ko, 0.1)), std::nullopt);
    EXPECT_EQ(VoiceTyping::step(Phase::getting(ko, 0), Phase::off()), (S{"getting.ko-KR", false}));
    EXPECT_EQ(VoiceTyping::step(Phase::needs(Need::of(NeedKind::asleep)), Phase::needs(Need::of(NeedKind::asleep))),
              std::nullopt);
    EXPECT_EQ(VoiceTyping::step(Phase::needs(Need::unheardOf(ko)), Phase::off()), (S{"need.unheard.ko-KR", true}));
    EXPECT_EQ(VoiceTyping::step(Phase::stopped(P::left), Phase::off()), (S{"stop.left", false}));
    EXPECT_EQ(VoiceTyping::step(Phase::stopped(P::tooLong), Phase::listening()), (S{"stop.tooLong", true}));
    EXPECT_EQ(VoiceTyping::step(Phase::off(), Phase::off()), std::nullopt);
    EXPECT_EQ(VoiceTyping::step(Phase::cleaning(), Phase::finishing()), (S{"cleaning", false}));
    EXPECT_EQ(VoiceTyping::name(Need::languageOf(ko)), "language.ko-KR");
    EXPECT_EQ(VoiceTyping::name(Need::of(NeedKind::notHere)), "notHere");
}

TEST_F(VoiceTypingTest, AUseEndsWithItsSecondsRoundedHalvesAway) {
    // A kept dictation offered with no tap before: no "ms", 0 seconds.
    voice->field = [] { return std::optional<std::string>("F"); };
    voice->keeper->kept = VoiceTyping::Kept{"words", "", "F", "", time.clock->now()};
    voice->appeared();
    ASSERT_EQ(voice->phase(), Phase::stopped(P::left));
    EXPECT_TRUE(used.empty()) << "leaving is no failure";
    voice->cancel();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_FALSE(note("voice.off")->measures.count("ms"));
    EXPECT_EQ(used[0].second.at("seconds"), Analytics::Value::number(0));
    EXPECT_EQ(used[0].second.at("ended"), Analytics::Value::text("off"));
    EXPECT_EQ(used[0].second.at("where"), Analytics::Value::text("app"));

    // The failed need records one use ending "need.fullAccess"; the cancel records a second whose
    // seconds round halves away: 1.5 s gives 2 and 2.499 s gives 2.
    for (auto [after, seconds] : {std::pair{1500ms, 2.0}, std::pair{2499ms, 2.0}}) {
        used.clear();
        access = false;
        voice->tap();  // needs full access: a failed step
        access = true;
        time.advance(after);
        voice->cancel();
        ASSERT_EQ(used.size(), 2u);
        EXPECT_EQ(used[0].second.at("ended"), Analytics::Value::text("need.fullAccess"));
        EXPECT_EQ(used[1].second.at("seconds"), Analytics::Value::number(seconds)) << after.count();
    }
}

TEST_F(VoiceTypingTest, AppearingWipesOldReportsAndActsOnAWish) {
    // An 11-second-old report under another id and a fresh app wish.
    channel.report(VoiceReport{"OLD", VoiceReport::Kind::final, "x", std::nullopt, time.now().adding(-11)});
    channel.wish(VoiceRoute::app, time.now());
    access = false;
    voice->appeared();
    // report(id) is true while a report with that id is stored.
    EXPECT_TRUE(channel.report(std::string("OLD"))) << "without full access nothing at all";
    access = true;

    voice->appeared();  // no ready app: the wish goes, nothing begins
    EXPECT_FALSE(channel.report(std::string("OLD")));
    EXPECT_FALSE(channel.wish());
    EXPECT_EQ(voice->phase(), Phase::off());

    appReady();
    channel.wish(VoiceRoute::app, time.now());
    voice->appeared();
    EXPECT_EQ(voice->phase(), Phase::starting());
    channel.wish(VoiceRoute::app, time.now());
    // The wish is left for later while the controller is starting; only old reports are wiped.
    voice->appeared();  // not off: only the wipe
    EXPECT_TRUE(channel.wish());
}

// In the app the call is ignored; here, while listening with no words yet, it ends in
// needs(failed).
TEST_F(VoiceTypingTest, ShortMemoryStopsOnlyADictationHere) {
    startInApp();
    voice->memoryIsShort();
    EXPECT_EQ(voice->phase(), Phase::listening());
    voice->cancel();

    listenHere();
    voice->memoryIsShort();
    EXPECT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::failed)));
}

TEST_F(VoiceTypingTest, TurningTheLanguageWhileListeningHere) {
    voice->languages = [] { return std::vector<VoiceLanguage>{VoiceLanguage::english(), VoiceLanguage::korean()}; };
    // Outside a dictation the language stays as it was.
    voice->turn(VoiceLanguage::korean());
    EXPECT_EQ(voice->hearing(), VoiceLanguage::english()) << "not listening";
    listenHere();
    EXPECT_EQ(voice->choices().size(), 2u);
    voice->turn(VoiceLanguage::english());
    // Choosing the language already heard opens no new pass.
    EXPECT_EQ(recogniser->passes(), 1u) << "the language already heard";
    voice->turn(VoiceLanguage::korean());
    EXPECT_EQ(voice->hearing(), VoiceLanguage::korean());
    time.until([&] { return recogniser->passes() == 2; });
    // The second pass has index 1 and hears Korean.
    EXPECT_EQ(recogniser->language(1), VoiceLanguage::korean());

    voice->languages = [] { return std::vector<VoiceLanguage>{VoiceLanguage::english()}; };
    // With a single language there is nothing to choose between.
    EXPECT_TRUE(voice->choices().empty());
}

TEST_F(VoiceTypingTest, TheWaveShowsOnlyWhileADictationRunsInTheWaveLook) {
    EXPECT_FALSE(voice->showsWave());
    access = false;
    voice->tap();
    // The look is set while in a need and stays for the later taps.
    voice->setLook(VoiceLook::wave);
    EXPECT_FALSE(voice->showsWave()) << "needs";
    access = true;
    voice->languages = [] { return std::vector<VoiceLanguage>{VoiceLanguage::english(), VoiceLanguage::korean()}; };
    withHere();
    voice->tap();
    EXPECT_TRUE(voice->showsWave()) << "starting";
    time.until([&] { return voice->isListening(); });
    EXPECT_TRUE(voice->showsWave());
    EXPECT_TRUE(voice->choices().empty()) << "collecting offers no languages";
    voice->cancel();

    voice->field = [] { return std::optional<std::string>("F"); };
    voice->keeper->kept = VoiceTyping::Kept{"words", "", "F", "", time.clock->now()};
    voice->appeared();
    ASSERT_EQ(voice->phase(), Phase::stopped(P::left));
    // The kept-words offer still counts as running, so the wave shows until the look goes back to
    // words.
    EXPECT_TRUE(voice->showsWave());
    voice->setLook(VoiceLook::words);
    EXPECT_FALSE(voice->showsWave());
}

TEST_F(VoiceTypingTest, ObserversHearOnlyChanges) {
    std::vector<std::string> told;
    auto watch = voice->observers().observe([&](std::string_view field) { told.emplace_back(field); });
    // These two set values already held, so nobody is told; only look and translating change
    // below.
    voice->setEnabled(true);
    voice->setLook(VoiceLook::words);
    EXPECT_TRUE(told.empty());
    voice->setLook(VoiceLook::wave);
    voice->setTranslating(false);
    EXPECT_EQ(told, (std::vector<std::string>{"look", "translating"}));
}

TEST_F(VoiceTypingTest, WarmingGetsTheMicrophoneReadyOnlyWhenItWouldListenHere) {
    // With no listener this warm does nothing, and capture->warmed() below confirms it.
    voice->warm();
    withHere();
    voice->setEnabled(false);
    voice->warm();
    EXPECT_EQ(capture->warmed(), 0);
    voice->setEnabled(true);
    voice->warm();
    EXPECT_EQ(capture->warmed(), 1);
}

}  // namespace
}  // namespace velmoran
