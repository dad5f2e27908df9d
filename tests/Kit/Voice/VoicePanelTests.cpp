// The voice panels queried as a screen reader and a finger would: the need
// panel's words and remedy, the heard words, the three layouts of the voice
// panel with their pills, sign and clock rows, and what they call on a live
// controller.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Voice/VoicePanel.hpp"
#include "tests/Kit/Voice/VoiceTypingFixture.hpp"

namespace velmoran::testing {
namespace {

namespace ui = platform::ui;
using Reading = VoicePanel::Reading;
using Phase = VoiceTyping::Phase;
using Need = VoiceTyping::Need;
using NeedKind = VoiceTyping::Need::Kind;
using Remedy = VoiceTyping::Remedy;
using RemedyKind = VoiceTyping::Remedy::Kind;
using P = VoiceProblem::Case;

// Every text under a node, in tree order.
std::vector<std::string> texts(const ui::Node* node) {
    // Walks the tree with an explicit stack instead of recursion; a null node gives an empty list.
    std::vector<std::string> out;
    if (!node) return out;
    std::vector<const ui::Node*> pending{node};
    while (!pending.empty()) {
        const ui::Node* n = pending.back();
        pending.pop_back();
        if (n->text) out.push_back(n->text->text);
        // Children are pushed last-first so the first child is popped next, keeping tree order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) pending.push_back(&*it);
    }
    return out;
}
std::string text(const ui::Node* node) {
    const auto all = texts(node);
    return all.empty() ? std::string("<none>") : all.front();
}
bool hasSymbol(const ui::Node* node, std::string_view symbol) {
    if (!node) return false;
    if (node->symbol == symbol) return true;
    for (const auto& child : node->children)
        if (hasSymbol(&child, symbol)) return true;
    return false;
}
bool has(const std::vector<std::string>& all, const std::string& one) {
    return std::find(all.begin(), all.end(), one) != all.end();
}

// The panel of a reading, with no controller or with one to call.
struct Shown {
    // Host calls body to build the tree, so the layout is rebuilt from the same reading and the
    // same weak controller each time.
    Reading reading;
    std::weak_ptr<VoiceTyping> voice;
    ui::Node body(const ui::Env& env) const { return VoicePanel::layout(reading, voice, env); }
};

class VoicePanelsTest : public ::testing::Test {
protected:
    // Words are set to English so the expected strings below match.
    void SetUp() override { Words::setLocale("en"); }

    std::unique_ptr<ui::Host> show(Reading r, std::weak_ptr<VoiceTyping> voice = {}) {
        // Every panel is shown at the same 402 by 260 size; the heard-words tests use 200 tall
        // instead.
        return ui::Host::of(Shown{std::move(r), std::move(voice)}, {402, 260});
    }
    static Reading listening(std::string text = "") {
        Reading r;
        r.phase = Phase::listening();
        r.text = std::move(text);
        return r;
    }

    // Manual time drives listeningAt and the ticking clock in the wave layout.
    ManualTime time;
};

// ---- the need panel ---------------------------------------------------------------

TEST_F(VoicePanelsTest, EveryNeedHasItsTitleDetailAndPicture) {
    // Each need is checked twice: its title and detail as strings, then as drawn in the need card.
    // The detail depends on the remedy: for a missing language, no remedy reads the same as get,
    // while openApp asks to open the app; for failed, tryAgain and no remedy read the same. The
    // card shows the access tile only for fullAccess, and the voice tile for every other need,
    // never both.
    struct Case {
        Need need;
        std::optional<Remedy> remedy;
        std::string title, detail;
    };
    const auto open = Remedy::of(RemedyKind::openApp);
    const auto again = Remedy::of(RemedyKind::tryAgain);
    const std::vector<Case> cases{
        {Need::languageOf(VoiceLanguage::korean()), Remedy::get(VoiceLanguage::korean()),
         "Korean isn't on this iPhone yet", "It comes from Apple, once. After that it needs no network."},
        {Need::languageOf(VoiceLanguage::korean()), open, "Korean isn't on this iPhone yet",
         "Open Velmoran to get it from Apple, once. After that it needs no network."},
        {Need::languageOf(VoiceLanguage::korean()), std::nullopt, "Korean isn't on this iPhone yet",
         "It comes from Apple, once. After that it needs no network."},
        {Need::unheardOf(VoiceLanguage("fr-FR")), std::nullopt, "Voice can't hear French yet",
         "Apple's on-device speech model doesn't have this language."},
        {Need::of(NeedKind::fullAccess), Remedy::of(RemedyKind::allowAccess), "Voice needs permission",
         "iOS gives a keyboard the microphone only with Allow Full Access. In Settings, tap Keyboards and turn it on."},
        {Need::of(NeedKind::permission), open, "Allow the microphone, once",
         "iOS asks in the Velmoran app, not in a keyboard. Open it, allow the microphone, and come back: voice starts "
         "by itself."},
        {Need::of(NeedKind::firstTime), open, "Turn voice on in Velmoran",
         "Velmoran listens in its app. Open it once, then come back and talk."},
        {Need::of(NeedKind::asleep), open, "Voice is off",
         "Velmoran lets go of the microphone when you haven't used it for a while. Open it to turn voice back on."},
        {Need::of(NeedKind::microphone), open, "The microphone is off for Velmoran", "Open Velmoran to allow it."},
        {Need::of(NeedKind::notHere), open, "Velmoran will listen for the keyboard",
         "iOS didn't give the keyboard a microphone just now. Open Velmoran and come back: it listens in its app "
         "instead."},
        {Need::of(NeedKind::didNotOpen), again, "Voice didn't start",
         "The microphone was slow to open, or iOS needed the memory just then. Try again."},
        {Need::of(NeedKind::unsupported), std::nullopt, "Voice isn't available here",
         "This iPhone doesn't have Apple's on-device speech model."},
        {Need::of(NeedKind::taken), again, "Something else has the microphone",
         "A call or another app is using it. Try again when it's free."},
        {Need::of(NeedKind::nothing), again, "Nothing was heard",
         "Check that nothing covers the microphone, and speak when it says Listening."},
        {Need::of(NeedKind::failed), again, "Voice didn't start", "Try again in a moment."},
        {Need::of(NeedKind::failed), open, "Voice didn't start", "Open Velmoran and try again."},
        {Need::of(NeedKind::failed), std::nullopt, "Voice didn't start", "Try again in a moment."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " / " + c.detail);
        EXPECT_EQ(c.need.title(), c.title);
        EXPECT_EQ(c.need.detail(c.remedy), c.detail);
        // A null handler is enough; nothing is tapped here.
        auto host = ui::Host::of(VoiceNeedPanel{c.need, c.remedy, nullptr});
        const ui::Node* card = host->find("voice-need");
        ASSERT_TRUE(card);
        const auto words = texts(card);
        EXPECT_TRUE(has(words, c.title));
        EXPECT_TRUE(has(words, c.detail));
        const auto tile = c.need.kind == NeedKind::fullAccess ? PanelTileKind::access : PanelTileKind::voice;
        const auto other = c.need.kind == NeedKind::fullAccess ? PanelTileKind::voice : PanelTileKind::access;
        EXPECT_TRUE(hasSymbol(card, symbol(tile)));
        EXPECT_FALSE(hasSymbol(card, symbol(other)));
    }
}

// Each remedy pill has its own id and label, and a tap hands back exactly the remedy shown, once.
TEST_F(VoicePanelsTest, TheRemedyPillNamesItsRemedyAndHandsItBack) {
    struct Case {
        Remedy remedy;
        std::string title, id;
    };
    const std::vector<Case> cases{
        {Remedy::get(VoiceLanguage::korean()), "Get Korean", "voice-get"},
        {Remedy::of(RemedyKind::openApp), "Open Velmoran", "voice-open"},
        {Remedy::of(RemedyKind::tryAgain), "Try again", "voice-again"},
        {Remedy::of(RemedyKind::allowAccess), "Allow permission", "voice-allow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.remedy.label(), c.title);
        std::vector<Remedy> taken;
        auto host = ui::Host::of(
            VoiceNeedPanel{Need::of(NeedKind::failed), c.remedy, [&](const Remedy& r) { taken.push_back(r); }});
        EXPECT_EQ(text(host->find(c.id)), c.title);
        EXPECT_TRUE(host->tap(c.id));
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0], c.remedy);
    }
    // No remedy: no button at all.
    auto bare = ui::Host::of(VoiceNeedPanel{Need::of(NeedKind::unsupported), std::nullopt, nullptr});
    EXPECT_TRUE(bare->find("voice-need"));
    EXPECT_FALSE(bare->find("panel-actions"));
    for (const char* id : {"voice-get", "voice-open", "voice-again", "voice-allow"}) EXPECT_FALSE(bare->find(id));
}

// A tag no locale can name stays visible inside the title and label. targetName returns strings
// that are not tags, and the empty string, unchanged.
TEST_F(VoicePanelsTest, ALanguageNoLocaleNamesIsShownByItsTag) {
    const VoiceLanguage odd("qqq-Zzzz");
    EXPECT_NE(Need::languageOf(odd).title().find("qqq"), std::string::npos);
    EXPECT_NE(Remedy::get(odd).label().find("qqq"), std::string::npos);
    EXPECT_EQ(VoicePanel::targetName("not a tag"), "not a tag");
    EXPECT_EQ(VoicePanel::targetName(""), "");
}

// ---- the heard words --------------------------------------------------------------

TEST_F(VoicePanelsTest, HeardWordsScrollOnlyWhenTallAndOpenAtTheirEnd) {
    // Text that fits is drawn without a scroll view.
    auto fits = ui::Host::of(VoiceHeard{"Hello there"}, {402, 200});
    EXPECT_EQ(text(fits->find("voice-text")), "Hello there");
    EXPECT_FALSE(fits->findTag("ScrollView"));

    std::string tall;
    // Sixty repeats of a 27-character phrase, 1620 characters, is far taller than the 200 point
    // view.
    for (int i = 0; i < 60; ++i) tall += "word after word after word ";
    auto scrolls = ui::Host::of(VoiceHeard{tall}, {402, 200});
    const ui::Node* scroll = scrolls->findTag("ScrollView");
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(scrolls->findTag("FadedEdges"));
    const ui::Node* label = scrolls->find("voice-text");
    ASSERT_TRUE(label);
    // Anchored at the bottom: the start of the text lies above the view,
    // its end inside it.
    EXPECT_LT(label->frame.minY(), scroll->frame.minY());
    EXPECT_NEAR(label->frame.maxY(), scroll->frame.maxY(), 1.0);

    // Bad input: a huge text and an emoji heavy with marks do not break it.
    std::string marks = "\U0001F44D";
    for (int i = 0; i < 50; ++i) marks += "\u0301";
    // A very long run of one letter, a single emoji carrying 50 combining accents, and empty text
    // must all still give the label.
    for (const std::string& odd : {std::string(100'000, 'a'), marks, std::string()}) {
        auto host = ui::Host::of(VoiceHeard{odd}, {402, 200});
        EXPECT_TRUE(host->find("voice-text"));
    }
}

// ---- the voice panel ----------------------------------------------------------------

TEST_F(VoicePanelsTest, ClockShowsWholeMinutesAndSeconds) {
    // Seconds are cut down, not rounded: 9.99 reads 0:09 and 59.9 reads 0:59. Minutes never roll
    // into hours: 3600 reads 60:00, and 1e9 is 16666666 minutes and 40 seconds. Negative, NaN and
    // infinite values read 0:00.
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0:00"},        {0.4, "0:00"},         {9.99, "0:09"},  {59.9, "0:59"},
        {60, "1:00"},       {605, "10:05"},        {3600, "60:00"}, {-3, "0:00"},
        {1e9, "16666666:40"}, {std::nan(""), "0:00"}, {inf, "0:00"},   {-inf, "0:00"},
    };
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(VoicePanel::clock(seconds), shown) << seconds;
}

// The sign line and its symbol by phase. Only listening draws mic.fill; every other phase draws
// mic.slash. Several stop reasons share "voice went off". A listening line names the language only
// when there are choices or translation is on, and translation names both languages even without
// choices. isTranslating turns the cleaning line into "Translating".
TEST_F(VoicePanelsTest, TheSignRowTellsThePhase) {
    struct Case {
        Reading r;
        std::string line;
        std::string symbol;
    };
    const auto stopped = [](P p) {
        Reading r;
        r.phase = Phase::stopped(p);
        return r;
    };
    const auto of = [](Phase phase) {
        Reading r;
        r.phase = std::move(phase);
        return r;
    };
    Reading choosing = listening();
    choosing.choices = {VoiceLanguage::english(), VoiceLanguage::korean()};
    Reading translated = choosing;
    translated.translateTo = "es";
    translated.translating = true;
    Reading notTranslated = translated;
    notTranslated.translating = false;
    Reading translatingAlone = listening();
    translatingAlone.translateTo = "de";
    translatingAlone.translating = true;
    Reading translatingNow = of(Phase::cleaning());
    translatingNow.isTranslating = true;

    const std::vector<Case> cases{
        {stopped(P::interrupted), "Stopped: something else took the microphone", "mic.slash"},
        {stopped(P::tooLong), "Stopped: that was a long one", "mic.slash"},
        {stopped(P::failed), "Stopped: try again in a moment", "mic.slash"},
        {stopped(P::left), "Stopped when the keyboard closed", "mic.slash"},
        {stopped(P::asleep), "Stopped: voice went off", "mic.slash"},
        {stopped(P::microphoneDenied), "Stopped: voice went off", "mic.slash"},
        {stopped(P::noMicrophoneHere), "Stopped: voice went off", "mic.slash"},
        {of(Phase::getting(VoiceLanguage::korean(), 0.2)), "Getting Korean", "mic.slash"},
        {of(Phase::off()), "Starting", "mic.slash"},
        {of(Phase::starting()), "Starting", "mic.slash"},
        {of(Phase::finishing()), "Finishing", "mic.slash"},
        {of(Phase::cleaning()), "Cleaning up", "mic.slash"},
        {translatingNow, "Translating", "mic.slash"},
        {listening(), "Listening", "mic.fill"},
        {choosing, "Listening in English", "mic.fill"},
        {translated, "Listening: English to Spanish", "mic.fill"},
        {notTranslated, "Listening in English", "mic.fill"},
        {translatingAlone, "Listening: English to German", "mic.fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(VoicePanel::signLine(c.r), c.line);
        auto host = show(c.r);
        const ui::Node* sign = host->find("voice-sign");
        ASSERT_TRUE(sign);
        // The sign row is one accessibility element, so its symbol and line are read together.
        EXPECT_EQ(sign->a11y->element, ui::ElementMode::combine);
        EXPECT_TRUE(has(texts(sign), c.line));
        EXPECT_TRUE(hasSymbol(sign, c.symbol));
    }
    // The need's own line, while the need panel shows, is not drawn.
    EXPECT_EQ(VoicePanel::signLine(of(Phase::needs(Need::of(NeedKind::taken)))), "Starting");
}

TEST_F(VoicePanelsTest, TheListeningLayoutShowsTheWordsOrANote) {
    Reading starting;
    starting.phase = Phase::starting();
    auto host = show(starting);
    // An empty root passes null, which has no texts, so the check fails rather than reading a bare
    // root.
    EXPECT_TRUE(has(texts(host->tree().children.empty() ? nullptr : &host->tree()), "Starting…"));
    EXPECT_FALSE(host->find("voice-text"));

    host = show(listening());
    EXPECT_TRUE(has(texts(&host->tree()), "Go ahead, I'm listening."));

    host = show(listening("so far so good"));
    EXPECT_EQ(text(host->find("voice-text")), "so far so good");
    EXPECT_FALSE(has(texts(&host->tree()), "Go ahead, I'm listening."));

    // Getting a language: the download note and its bar, even with words.
    Reading getting = listening("words");
    getting.phase = Phase::getting(VoiceLanguage::korean(), 0.5);
    host = show(getting);
    const ui::Node* block = host->find("voice-getting");
    ASSERT_TRUE(block);
    EXPECT_TRUE(has(texts(block), "A one-time download from Apple. After this, voice needs no network."));
    EXPECT_FALSE(host->find("voice-text"));
    const ui::Node* bar = host->find("voice-progress");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->a11y->value, "50%");
    EXPECT_LE(bar->frame.width(), 200);
    const ui::Node* done = host->find("voice-progress-done");
    ASSERT_TRUE(done);
    EXPECT_NEAR(done->frame.width(), bar->frame.width() / 2, 0.5);

    // Progress out of range or not a number stays inside the bar.
    for (double odd : {std::nan(""), -5.0, 5.0}) {
        getting.phase = Phase::getting(VoiceLanguage::korean(), odd);
        auto h = show(getting);
        const ui::Node* part = h->find("voice-progress-done");
        ASSERT_TRUE(part);
        EXPECT_TRUE(std::isfinite(part->frame.width()));
        EXPECT_LE(part->frame.width(), h->find("voice-progress")->frame.width() + 0.01);
    }
}

// Done is disabled in off, starting, getting and finishing. It is enabled while listening, after a
// stop, and in cleaning, where it reads "Use as said". Each phase is shown in both the words and
// the wave layout. The cancel cross exists only in the wave layout, and a tap succeeds only when
// Done is enabled.
TEST_F(VoicePanelsTest, DoneIsEnabledOnlyWhereThereIsSomethingToUse) {
    struct Case {
        Phase phase;
        std::string title;
        bool enabled;
    };
    const std::vector<Case> cases{
        {Phase::off(), "Done", false},
        {Phase::starting(), "Done", false},
        {Phase::getting(VoiceLanguage::korean(), 0.1), "Done", false},
        {Phase::finishing(), "Done", false},
        {Phase::listening(), "Done", true},
        {Phase::stopped(P::failed), "Done", true},
        {Phase::cleaning(), "Use as said", true},
    };
    for (const auto& c : cases) {
        for (const bool wave : {false, true}) {
            // The phase kind is in the trace because several cases share the title "Done".
            SCOPED_TRACE(c.title + (wave ? " (wave)" : " (words)") + " " + std::to_string(int(c.phase.kind)));
            Reading r;
            r.phase = c.phase;
            r.showsWave = wave;
            auto host = show(r);
            const ui::Node* done = host->find("voice-done");
            ASSERT_TRUE(done);
            EXPECT_EQ(text(done), c.title);
            EXPECT_EQ(done->disabledFlag, !c.enabled);
            // Half opacity marks it disabled in the words layout only.
            EXPECT_EQ(done->opacityValue, !wave && !c.enabled ? 0.5 : 1.0);
            EXPECT_EQ(host->tap("voice-done"), c.enabled);
            EXPECT_EQ(bool(host->find("voice-cancel")), wave);
        }
    }
}

// The pills leave out the language being heard (English, the reading's default) and offer each
// other choice under the id "voice-language-" plus its tag. With a single choice no pill is drawn.
TEST_F(VoicePanelsTest, LanguagePillsLeaveOutTheLanguageHeard) {
    Reading r = listening();
    r.choices = {VoiceLanguage::english(), VoiceLanguage::korean(), VoiceLanguage("fr-FR")};
    auto host = show(r);
    EXPECT_FALSE(host->find("voice-language-en-US"));
    const ui::Node* korean = host->find("voice-language-ko-KR");
    ASSERT_TRUE(korean);
    EXPECT_EQ(text(korean), "Korean");
    EXPECT_EQ(korean->a11y->label, "Listen in Korean");
    EXPECT_TRUE(host->find("voice-language-fr-FR"));

    r.choices = {VoiceLanguage::english()};
    host = show(r);
    for (const char* id : {"voice-language-en-US", "voice-language-ko-KR"}) EXPECT_FALSE(host->find(id));
}

// The translation pill needs a target and shows only while starting or listening. Its text and
// selected state follow translating: "Into Spanish" and selected when on, "As said" and not
// selected when off.
TEST_F(VoicePanelsTest, TheTranslationPillShowsWhileStartingOrListening) {
    Reading r = listening();
    r.translateTo = "es";
    r.translating = true;
    auto host = show(r);
    const ui::Node* pill = host->find("voice-translate");
    ASSERT_TRUE(pill);
    EXPECT_EQ(text(pill), "Into Spanish");
    EXPECT_EQ(pill->a11y->label, "Translate into Spanish");
    EXPECT_TRUE(pill->a11y->isSelected);

    r.translating = false;
    host = show(r);
    pill = host->find("voice-translate");
    ASSERT_TRUE(pill);
    EXPECT_EQ(text(pill), "As said");
    EXPECT_FALSE(pill->a11y->isSelected);

    r.phase = Phase::starting();
    EXPECT_TRUE(show(r)->find("voice-translate"));
    for (const Phase& phase : {Phase::finishing(), Phase::cleaning(), Phase::stopped(P::failed),
                               Phase::getting(VoiceLanguage::korean(), 0)}) {
        r.phase = phase;
        EXPECT_FALSE(show(r)->find("voice-translate")) << int(phase.kind);
    }
    // A fresh reading has no target, so no pill.
    r = listening();
    EXPECT_FALSE(show(r)->find("voice-translate"));
    // A target no locale names is shown as it is.
    r.translateTo = "zz-Qqqq-x";
    r.translating = true;
    EXPECT_NE(text(show(r)->find("voice-translate")).find("zz"), std::string::npos);
}

// In the wave layout the cross is labelled for going back to the keys, and the wave's single drawn
// child is hidden from accessibility. The sign row shows a clock counted from listeningAt.
TEST_F(VoicePanelsTest, TheWaveLayoutHasTheCrossTheWaveAndTheClock) {
    Reading r = listening();
    r.showsWave = true;
    r.listeningAt = time.now();
    auto host = show(r);
    const ui::Node* cross = host->find("voice-cancel");
    ASSERT_TRUE(cross);
    EXPECT_EQ(cross->a11y->label, "Back to keys");
    EXPECT_TRUE(hasSymbol(cross, "xmark"));
    const ui::Node* wave = host->findTag("VoiceWave");
    ASSERT_TRUE(wave);
    ASSERT_EQ(wave->children.size(), 1u);
    EXPECT_TRUE(wave->children[0].a11y->hidden);
    EXPECT_EQ(text(host->find("voice-sign")), "0:00");

    // The clock ticks once a second from the moment listening began.
    time.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(text(host->find("voice-sign")), "0:00");
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(text(host->find("voice-sign")), "0:01");
    time.advanceBy(std::chrono::seconds(64), std::chrono::seconds(1));
    EXPECT_EQ(text(host->find("voice-sign")), "1:05");

    // Starting reads 0:00, later phases their sign line.
    r.phase = Phase::starting();
    r.listeningAt.reset();
    EXPECT_EQ(text(show(r)->find("voice-sign")), "0:00");
    r.phase = Phase::finishing();
    EXPECT_EQ(text(show(r)->find("voice-sign")), "Finishing");
    r.phase = Phase::stopped(P::tooLong);
    EXPECT_EQ(text(show(r)->find("voice-sign")), "Stopped: that was a long one");
}

// Every layout animates at the root over 0.28 s. The need panel uses a different animation kind
// from the words and wave layouts, which share one. The single child each time carries a
// transition.
TEST_F(VoicePanelsTest, OnlyTheNeedPanelIsAnimatedIn) {
    Reading need;
    need.phase = Phase::needs(Need::of(NeedKind::taken));
    need.remedy = Remedy::of(RemedyKind::tryAgain);
    Reading words = listening("a");
    Reading wave = listening("a");
    wave.showsWave = true;

    const auto animation = [&](const Reading& r) {
        auto host = show(r);
        const ui::Node& root = host->tree();
        EXPECT_TRUE(root.animation);
        EXPECT_EQ(root.animation->duration, 0.28);
        // Each layout comes and goes with the blur-replace transition.
        EXPECT_EQ(root.children.size(), 1u);
        EXPECT_TRUE(root.children[0].animation && root.children[0].animation->transition);
        return root.animation ? root.animation->kind : std::string();
    };
    const auto kindNeed = animation(need);
    const auto kindWords = animation(words);
    EXPECT_NE(kindNeed, kindWords);
    EXPECT_EQ(kindWords, animation(wave));

    // The need panel replaces the voice layout entirely, so it has no sign row.
    auto host = show(need);
    EXPECT_TRUE(host->find("voice-need"));
    EXPECT_TRUE(host->find("voice-again"));
    EXPECT_FALSE(host->find("voice-sign"));
}

// ---- on a live controller -----------------------------------------------------------

class VoicePanelLiveTest : public VoiceTypingFixture {
protected:
    void SetUp() override {
        VoiceTypingFixture::SetUp();
        Words::setLocale("en");
    }
    void TearDown() override {
        // The host is dropped before the fixture's teardown, so the panel never outlives the
        // controller it observes.
        host.reset();
        VoiceTypingFixture::TearDown();
    }
    void showPanel() {
        host = ui::Host::of(VoicePanel(voice), {402, 260});
        host->observe(voice->observers());
        host->update();
    }
    std::unique_ptr<ui::Host> host;
};

// Announcements come from phase changes after the panel first shows. A stop is announced with its
// sign line and listening is announced as "Listening", while going off and starting again add
// nothing.
TEST_F(VoicePanelLiveTest, AnnouncesListeningAndStopsButNotTheFirstShowing) {
    startInApp();
    showPanel();
    EXPECT_TRUE(host->announcements().empty());

    appSays(VoiceReport::Kind::listening, "half");
    appSays(VoiceReport::Kind::failed, "half", P::interrupted);
    host->update();
    ASSERT_EQ(voice->phase(), Phase::stopped(P::interrupted));
    ASSERT_EQ(host->announcements().size(), 1u);
    EXPECT_EQ(host->announcements().back(), "Stopped: something else took the microphone");

    // Going off and starting again are not announced; listening is.
    voice->cancel();
    voice->tap();
    host->update();
    EXPECT_EQ(host->announcements().size(), 1u);
    // Takes the id of the command the new tap sent, so the following report belongs to the new
    // dictation.
    dictation = channel.command(time.now())->id;
    appSays(VoiceReport::Kind::listening, "");
    host->update();
    ASSERT_EQ(host->announcements().size(), 2u);
    EXPECT_EQ(host->announcements().back(), "Listening");
}

// The pills act on the controller. Tapping translate flips translating each time, and Done moves
// to finishing, where Done is drawn again disabled.
TEST_F(VoicePanelLiveTest, ThePillsCallTheController) {
    voice->setTranslateTo("es");
    voice->setTranslating(false);
    startInApp();
    showPanel();
    appSays(VoiceReport::Kind::listening, "hello there");
    EXPECT_EQ(text(host->find("voice-text")), "hello there");

    ASSERT_TRUE(host->tap("voice-translate"));
    EXPECT_TRUE(voice->translating());
    EXPECT_EQ(text(host->find("voice-translate")), "Into Spanish");
    ASSERT_TRUE(host->tap("voice-translate"));
    EXPECT_FALSE(voice->translating());

    ASSERT_TRUE(host->tap("voice-done"));
    EXPECT_EQ(voice->phase(), Phase::finishing());
    EXPECT_EQ(text(host->find("voice-done")), "Done");
    EXPECT_TRUE(host->find("voice-done")->disabledFlag);
}

// Without full access, a tap leads to the fullAccess need. Its allow pill calls the controller's
// openPermissions exactly once.
TEST_F(VoicePanelLiveTest, TheCrossCancelsAndTheRemedyIsTaken) {
    voice->setLook(VoiceLook::wave);
    startInApp();
    showPanel();
    ASSERT_TRUE(host->find("voice-cancel"));
    ASSERT_TRUE(host->tap("voice-cancel"));
    EXPECT_EQ(voice->phase(), Phase::off());

    // Voice inside the keyboard without full access: the need panel, whose
    // remedy goes back to the controller.
    access = false;
    int settings = 0;
    voice->openPermissions = [&] { ++settings; };
    voice->tap();
    host->update();
    ASSERT_EQ(voice->phase(), Phase::needs(Need::of(NeedKind::fullAccess)));
    ASSERT_TRUE(host->find("voice-need"));
    EXPECT_TRUE(has(texts(host->find("voice-need")), "Voice needs permission"));
    EXPECT_EQ(text(host->find("voice-allow")), "Allow permission");
    EXPECT_TRUE(host->tap("voice-allow"));
    EXPECT_EQ(settings, 1);
}

}  // namespace
}  // namespace velmoran::testing
