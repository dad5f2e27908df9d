// The keyboard container through the scripted host: what it reads when it is
// made, what the host hears, the light, the screens, the corner, the shelf's
// picks and the heights, queried as a screen reader and a finger would.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Uptime.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Voice/VoiceChannel.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"
#include "VelmoranKit/Wiring/KeyboardContainer.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "tests/support/HandEngine.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using Phase = RunController::Phase;
using Mode = KeyboardLight::Mode;

// A hand-fed engine that counts its prewarms.
class WarmedEngine : public testing::HandEngine {
public:
    // Counts each prewarm. Tests read it with load() inside settle predicates, so they can wait
    // until a rail or a held key has warmed the engine a given number of times.
    void prewarm() override { ++warmed; }
    std::atomic<int> warmed{0};
};

// Builds a text clip with the given id, words and date in seconds. The trailing false and the
// empty optional leave it with no picture attached.
ClipItem text(std::string id, std::string words, double at) {
    return ClipItem{std::move(id), std::move(words), platform::Date{at}, false, std::nullopt};
}

// Builds a picture clip with empty words and a fixed date of 100, holding a 10 by 10 png whose two
// digest fields both take the given digest. An empty digest is the "still coming" case, where
// tapping the row leaves the shelf open.
ClipItem picture(std::string id, std::string digest) {
    ClipPicture p{"public.png", 10, 10, digest, digest};
    return ClipItem{std::move(id), "", platform::Date{100}, false, p};
}

class KeyboardContainerTest : public ::testing::Test {
protected:
    // Feeds are finished only while a host still exists, and only then is the host dropped. With
    // no host, nothing is finished.
    void TearDown() override {
        if (host) {
            for (auto& feed : engine->feeds) feed.finish();
        }
        host.reset();
    }
    // Fills in the clipboard, snippets and pictures hooks only when the caller left them unset.
    // The hooks read the fixture fields at call time, so a case can change clips, snippets or
    // copies before make. The picture copier records each copied id and returns copies, which lets
    // a case make copying fail.
    KeyboardHost& make(KeyboardHost::Options options = {}) {
        options.engine = engine;
        if (!options.clipboard) options.clipboard = [this] { return clips; };
        if (!options.snippets) options.snippets = [this] { return snippets; };
        if (!options.pictures) {
            ClipboardPictures pictures = ClipboardPictures::none();
            pictures.copy = [this](const ClipItem& item) {
                copied.push_back(item.id);
                return copies;
            };
            options.pictures = pictures;
        }
        host = std::make_unique<KeyboardHost>(std::move(options));
        return *host;
    }
    // Whether a finger could use the element now.
    bool usable(const char* id) {
        // Walks depth first. A hidden, non-hit-testing, disabled or fully transparent node ends
        // the search down its branch, so an element under such a parent counts as unusable even if
        // it would pass by itself.
        bool found = false;
        const std::function<bool(const ui::Node&)> walk = [&](const ui::Node& n) {
            if (n.a11y->hidden || !n.hitTesting || n.disabledFlag || n.opacityValue <= 0) return false;
            if (n.a11y->identifier == id) return found = true;
            for (const auto& c : n.children)
                if (walk(c)) return true;
            return false;
        };
        return walk(host->screen().tree());
    }
    // A long press on "e" that opened its popup.
    void holdE() {
        // Finds the frame of the "e" key at the current keys width and opens its hold popup at the
        // frame's centre. The assert stops the test if no key ended up held.
        KeyboardModel& model = *host->model();
        for (const auto& f : model.frames(model.keysWidth())) {
            if (f.key == Key::charKey("e")) model.showHold(f.key, f.rect, platform::Point{f.rect.midX(), f.rect.midY()});
        }
        ASSERT_TRUE(model.heldKey());
    }
    // Only checks that the element is in the tree. Unlike usable, it does not ask whether a finger
    // could reach it.
    bool shows(const char* id) { return host->screen().find(id) != nullptr; }
    std::vector<KeyboardEvent> events() const { return host->events(); }
    Mode light() const { return host->model()->light().mode(); }
    // Voice typing listening through the app, in the given look.
    void listen(VoiceLook look) {
        // Runs the channel handshake: a ready status good for an hour, a tap that moves to
        // starting, the pending command answered with a listening report, then reportArrived to
        // reach listening. The final settle lets the screen catch up.
        VoiceTyping& voice = *host->voice();
        VoiceChannel& channel = *host->voiceChannel();
        voice.setLook(look);
        channel.setStatus(VoiceStatus::ready(platform::Date::now().adding(3600)));
        voice.tap();
        ASSERT_EQ(voice.phase(), VoiceTyping::Phase::starting());
        const auto command = channel.command(platform::Date::now());
        ASSERT_TRUE(command);
        channel.report(VoiceReport{command->id, VoiceReport::Kind::listening, "", std::nullopt, platform::Date::now()});
        voice.reportArrived();
        ASSERT_EQ(voice.phase(), VoiceTyping::Phase::listening());
        host->settle();
    }

    testing::TempHome home;
    std::shared_ptr<WarmedEngine> engine = std::make_shared<WarmedEngine>();
    std::vector<ClipItem> clips;
    std::vector<Snippet> snippets;
    // The return value of the picture copier. Cases set it false to make copying fail.
    bool copies = true;
    // Ids handed to the picture copier, cleared by cases that count them.
    std::vector<std::string> copied;
    std::unique_ptr<KeyboardHost> host;
};

// Each case builds a fresh host. Without startOnClipboard the keys show and neither the clipboard
// nor the snippets are read. Starting on either shelf reads both stores exactly once, whichever
// shelf is shown. In no case does starting open anything or send an event to the host.
TEST_F(KeyboardContainerTest, ReadsTheShelfOnlyWhenItStartsThere) {
    clips = {text("A1B2C3D4-0000-0000-0000-000000000001", "hello", 100)};
    snippets = {Snippet{}};
    snippets[0].name = "Thanks";
    snippets[0].text = "Thank you!";
    struct Case {
        const char* name;
        bool start;
        KeyboardShelf shelf;
        int reads;
        const char* shown;
    };
    for (const Case& c : {Case{"keys", false, KeyboardShelf::clipboard, 0, "keyboard-keys"},
                          Case{"clipboard", true, KeyboardShelf::clipboard, 1, "clipboard-list"},
                          Case{"snippets", true, KeyboardShelf::snippets, 1, "snippets-list"}}) {
        SCOPED_TRACE(c.name);
        KeyboardHost::Options options;
        options.startOnClipboard = c.start;
        options.startShelf = c.shelf;
        make(options);
        EXPECT_EQ(host->clipboardReads(), c.reads);
        EXPECT_EQ(host->snippetReads(), c.reads);
        EXPECT_TRUE(shows(c.shown));
        EXPECT_TRUE(host->opened().empty());
        EXPECT_TRUE(host->events().empty());
        // Dropping the host between cases makes the next make start from nothing, with its read
        // counts back at zero.
        host.reset();
    }
}

// Setting result twice is heard once. Two failures with different messages are each heard. Running
// and idle never appear in the expected list. Of the three non-empty undoable values, the host
// hears inserted only twice.
TEST_F(KeyboardContainerTest, TellsTheHostOfEachChangeOnce) {
    make();
    RunController& run = *host->run();
    run.setPhase(Phase::running());
    run.setPhase(Phase::result());
    host->settle();
    run.setPhase(Phase::result());
    host->settle();
    run.setPhase(Phase::failed("one"));
    host->settle();
    run.setPhase(Phase::failed("two"));
    host->settle();
    EXPECT_EQ(light(), Mode::result()) << "a failure lights as a result, not as waiting";
    run.setPhase(Phase::idle());
    run.setUndoable(RunController::Undoable{"new", "old"});
    host->settle();
    run.setUndoable(RunController::Undoable{"newer", "new"});
    host->settle();
    run.setUndoable(std::nullopt);
    host->settle();
    run.setUndoable(RunController::Undoable{"again", "old"});
    host->settle();
    using E = KeyboardEvent;
    EXPECT_EQ(events(), (std::vector<E>{E::result, E::failed, E::failed, E::inserted, E::inserted}));
}

TEST_F(KeyboardContainerTest, TheRailTellsAndWarmsButNeverChangesTheScreen) {
    make();
    KeyboardModel& model = *host->model();
    host->screen().update();
    ASSERT_TRUE(usable("bar-clipboard"));
    // A press held in place for half a second opens the rail, which is what the assert below
    // checks.
    model.rail().down(platform::Uptime::now(), platform::Point{200, 230});
    model.rail().move({200, 230}, platform::Uptime::now() + 0.5);
    ASSERT_TRUE(model.rail().isOpen());
    // Waits until the engine has been warmed once, rather than settling for a fixed time.
    host->settle([&] { return engine->warmed.load() == 1; });
    EXPECT_EQ(events(), std::vector<KeyboardEvent>{KeyboardEvent::railOpened});
    EXPECT_TRUE(shows("keyboard-keys"));
    EXPECT_FALSE(usable("bar-clipboard"));
    // While the rail is open, the light shows holding with however many steps the rail has lit.
    EXPECT_EQ(light(), Mode::holding(model.rail().lit()));
    model.rail().cancel();
    host->settle();
    EXPECT_EQ(events().size(), 1u) << "closing the rail tells nothing";
    EXPECT_EQ(light(), Mode::off());
    EXPECT_TRUE(usable("bar-clipboard"));

    // A held key warms the engine too; letting go does not.
    holdE();
    // The warm count rises to two for the held key. The check after cancelHold shows that letting
    // go adds nothing and sends no event.
    host->settle([&] { return engine->warmed.load() == 2; });
    model.cancelHold();
    host->settle();
    EXPECT_EQ(engine->warmed.load(), 2);
    EXPECT_EQ(events().size(), 1u);
}

// Running and doing light as running. Result and done light as result. Every phase that waits on
// the user lights as waitingForAccess, and idle turns the light off.
TEST_F(KeyboardContainerTest, LightsByPhase) {
    make();
    RunController& run = *host->run();
    struct Case {
        Phase phase;
        Mode mode;
    };
    Proposal proposal;
    proposal.id = "p";
    const std::vector<Case> cases{
        {Phase::running(), Mode::running()},
        {Phase::doing(proposal), Mode::running()},
        {Phase::result(), Mode::result()},
        {Phase::done(ActionReceipt{}), Mode::result()},
        {Phase::needsAccess("calendar"), Mode::waitingForAccess()},
        {Phase::needsPlace("home"), Mode::waitingForAccess()},
        {Phase::choosing(Choosing("q", "Pick", {})), Mode::waitingForAccess()},
        {Phase::proposed(proposal), Mode::waitingForAccess()},
        {Phase::idle(), Mode::off()},
    };
    for (const Case& c : cases) {
        // Each case is traced by the phase's name, so a failure shows which phase lit wrongly.
        SCOPED_TRACE(RunController::name(c.phase));
        run.setPhase(c.phase);
        host->settle();
        EXPECT_EQ(light(), c.mode);
    }
}

TEST_F(KeyboardContainerTest, VoiceTypingTakesTheScreenAndHoldsTheLightWhateverTheRail) {
    KeyboardHost::Options options;
    options.voice = true;
    make(options);
    listen(VoiceLook::words);
    EXPECT_TRUE(host->screen().findTag("VoicePanel"));
    EXPECT_FALSE(shows("keyboard-keys"));
    // The same half-second hold as in the rail test, made while the voice panel owns the screen.
    host->model()->rail().down(platform::Uptime::now(), platform::Point{200, 230});
    host->model()->rail().move({200, 230}, platform::Uptime::now() + 0.5);
    host->settle();
    // The held rail still drives the light over the voice panel in the words look.
    EXPECT_EQ(light(), Mode::holding(2));
    host->model()->rail().cancel();
    // Back leaves voice typing for the keys.
    ASSERT_TRUE(host->tap("run-close"));
    EXPECT_EQ(host->voice()->phase(), VoiceTyping::Phase::off());
    EXPECT_TRUE(shows("keyboard-keys"));

    // With the wave the light rests, and the back button is gone.
    listen(VoiceLook::wave);
    // In the wave look the light stays off, and both run-close and the bar's clipboard button are
    // out of reach.
    EXPECT_EQ(light(), Mode::off());
    EXPECT_FALSE(usable("run-close"));
    EXPECT_FALSE(usable("bar-clipboard"));
}

// A notice, a coach mark, a run or a held key each takes the bar, making both corner buttons
// unusable. Freeing it brings the clipboard button back. Turning voice off afterwards removes
// bar-voice from the tree altogether.
TEST_F(KeyboardContainerTest, TheCornerGivesWayToWhateverClaimsTheBar) {
    KeyboardHost::Options options;
    options.voice = true;
    make(options);
    KeyboardModel& model = *host->model();
    EXPECT_TRUE(usable("bar-clipboard"));
    EXPECT_TRUE(usable("bar-voice"));
    EXPECT_FALSE(usable("run-close"));
    struct Case {
        const char* name;
        std::function<void()> claim;
        std::function<void()> free;
    };
    const std::vector<Case> cases{
        {"a notice", [&] { model.showNotice("Saved"); },
         [&] { KeyboardModel::Staging(model).setNotice(std::nullopt); }},
        {"a coach mark", [&] { KeyboardModel::Staging(model).setCoach(Coach{}); },
         [&] { KeyboardModel::Staging(model).setCoach(std::nullopt); }},
        {"a run", [&] { host->run()->setPhase(Phase::running()); }, [&] { host->run()->setPhase(Phase::idle()); }},
        {"a held key", [&] { holdE(); }, [&] { model.cancelHold(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.claim();
        host->settle();
        EXPECT_FALSE(usable("bar-clipboard"));
        EXPECT_FALSE(usable("bar-voice"));
        c.free();
        host->settle();
        EXPECT_TRUE(usable("bar-clipboard"));
    }
    host->voice()->setEnabled(false);
    host->settle();
    EXPECT_FALSE(shows("bar-voice"));
}

// With an editor open on a proposal, the first back only closes the editor and the proposal stays.
// The second back leaves the proposed phase.
TEST_F(KeyboardContainerTest, BackClosesAnOpenEditorBeforeThePanel) {
    make();
    RunController& run = *host->run();
    Proposal proposal;
    proposal.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    run.setPhase(Phase::proposed(proposal));
    run.setEditing(std::string("when"));
    host->settle();
    ASSERT_TRUE(host->tap("run-close"));
    EXPECT_FALSE(run.editing());
    EXPECT_TRUE(run.phase().is(Phase::Case::proposed));
    ASSERT_TRUE(host->tap("run-close"));
    EXPECT_FALSE(run.phase().is(Phase::Case::proposed));
}

TEST_F(KeyboardContainerTest, APanelWinsOverTheShelfWhichWaitsForTheRunToEnd) {
    clips = {text("A1B2C3D4-0000-0000-0000-000000000001", "hello", 100)};
    make();
    // Opening the shelf from the bar reads both stores once, and the back button becomes usable
    // while the shelf is open.
    ASSERT_TRUE(host->tap("bar-clipboard"));
    EXPECT_EQ(host->clipboardReads(), 1);
    EXPECT_EQ(host->snippetReads(), 1);
    EXPECT_TRUE(shows("clipboard-list"));
    EXPECT_TRUE(usable("run-close"));
    // A running run replaces the list with the run log. Going idle brings the same shelf back
    // without reading again.
    host->run()->setPhase(Phase::running());
    host->settle();
    EXPECT_FALSE(shows("clipboard-list"));
    EXPECT_TRUE(host->screen().findTag("RunLog"));
    host->run()->setPhase(Phase::idle());
    host->settle();
    EXPECT_TRUE(shows("clipboard-list"));
    // A reset closes the shelf on its own.
    KeyboardModel::Staging(*host->model()).setResets(host->model()->resets() + 1);
    host->settle();
    EXPECT_TRUE(shows("keyboard-keys"));
    EXPECT_FALSE(shows("clipboard-list"));
}

TEST_F(KeyboardContainerTest, PickingAClipPastesOrCopiesThenClosesTheShelf) {
    const std::string textID = "A1B2C3D4-0000-0000-0000-000000000001";
    const std::string pictureID = "B1B2C3D4-0000-0000-0000-000000000002";
    const std::string comingID = "C1B2C3D4-0000-0000-0000-000000000003";
    // The three ids differ in their first six characters, so their rows, named "clip-" plus those
    // six, are distinct.
    clips = {text(textID, "see you soon", 100), picture(pictureID, "abc"), picture(comingID, "")};
    struct Case {
        const char* name;
        std::string id;
        bool copies;
        bool closes;
        std::optional<std::string> notice;
        std::string field;
    };
    // Text pastes into the field. A copied picture leaves the field empty and shows a notice, and
    // a failed copy closes the shelf without one. A picture with an empty digest is not taken: the
    // tap returns false and the list stays.
    const std::vector<Case> cases{
        {"text", textID, true, true, std::nullopt, "see you soon"},
        {"picture copied", pictureID, true, true, "Image copied. Hold to paste.", ""},
        {"picture not copied", pictureID, false, true, std::nullopt, ""},
        {"picture still coming", comingID, true, false, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copies = c.copies;
        copied.clear();
        make();
        ASSERT_TRUE(host->tap("bar-clipboard"));
        const std::string row = "clip-" + c.id.substr(0, 6);
        EXPECT_EQ(host->tap(row), c.closes);
        EXPECT_EQ(shows("clipboard-list"), !c.closes);
        EXPECT_EQ(host->model()->notice(), c.notice);
        EXPECT_EQ(host->field()->field().text(), c.field);
        // Only the two cases that pick pictureID reach the copier. The clip with the empty digest
        // never does.
        EXPECT_EQ(copied.size(), c.id == pictureID ? 1u : 0u);
        host.reset();
    }
}

// The snippet's text holds a clipboard placeholder. When the kept clips include text, the read
// made on opening is enough. With only a picture kept, the clipboard is read a second time, giving
// two reads.
TEST_F(KeyboardContainerTest, ASnippetTakesTheNewestCopiedTextReadingTheClipboardAgainWhenNeeded) {
    Snippet s;
    s.name = "Fwd";
    s.text = "Look: {clipboard}";
    snippets = {s};
    struct Case {
        const char* name;
        std::vector<ClipItem> clips;
        int reads;
    };
    for (const Case& c : {Case{"text kept", {text("A1B2C3D4-0000-0000-0000-000000000001", "the link", 100)}, 1},
                          Case{"no text kept", {picture("B1B2C3D4-0000-0000-0000-000000000002", "abc")}, 2}}) {
        SCOPED_TRACE(c.name);
        clips = c.clips;
        KeyboardHost::Options options;
        options.startShelf = KeyboardShelf::snippets;
        make(options);
        ASSERT_TRUE(host->tap("bar-clipboard"));
        ASSERT_TRUE(shows("snippets-list"));
        ASSERT_TRUE(host->tap(SnippetRow::identifier(s)));
        EXPECT_EQ(host->clipboardReads(), c.reads);
        EXPECT_FALSE(shows("snippets-list"));
        // Only the snippet's fixed prefix is checked, so the test does not depend on what the
        // placeholder becomes.
        EXPECT_NE(host->field()->field().text().find("Look:"), std::string::npos);
        host.reset();
    }
}

TEST_F(KeyboardContainerTest, TheLineEditorTakesTheKeysWhileAFieldIsTyped) {
    make();
    RunController& run = *host->run();
    Proposal proposal;
    proposal.id = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // A proposal hides the keys until a line is being typed.
    run.setPhase(Phase::proposed(proposal));
    host->settle();
    EXPECT_FALSE(shows("keyboard-keys"));
    auto line = std::make_shared<PanelLine>("title", "Lunch");
    run.setLine(line);
    host->settle();
    EXPECT_TRUE(shows("keyboard-keys"));
    // The line editor brings the keys back, but run-close is out of reach.
    EXPECT_FALSE(usable("run-close")) << "the line bar has its own done";
    host->type("x");
    EXPECT_EQ(host->field()->field().text(), "") << "the keys type into the line, not the field";
    // "x" is appended to the line's starting text "Lunch", not to the host field.
    EXPECT_EQ(line->text(), "Lunchx");
    // Clears the line and the model's write target before teardown.
    run.setLine(nullptr);
    host->settle();
    host->model()->write(nullptr);
}

TEST_F(KeyboardContainerTest, WithoutThePlateTheContainerLeavesTheFitAlone) {
    struct Case {
        bool plate;
        double height;
        bool globe;
    };
    // At width 414 the plate gives a fit of 272 and a globe row. Without the plate, the fit stays
    // at the standard 253 and there is no globe row.
    for (const Case& c : {Case{true, 272, true}, Case{false, 253, false}}) {
        SCOPED_TRACE(c.plate);
        KeyboardHost::Options options;
        options.plate = c.plate;
        options.width = 414;
        make(options);
        EXPECT_EQ(host->model()->fit().height(), c.height);
        EXPECT_EQ(shows("keyboard-plate"), c.plate);
        EXPECT_EQ(shows("keyboard-globe-row"), c.globe);
        EXPECT_TRUE(host->screen().findTag("ThemeBackdrop"));
        EXPECT_TRUE(shows("keyboard-light"));
        // Dropping the light removes only the light element. The theme backdrop stays.
        KeyboardModel::Staging(*host->model()).setLightDropped(true);
        host->settle();
        EXPECT_FALSE(shows("keyboard-light"));
        EXPECT_TRUE(host->screen().findTag("ThemeBackdrop"));
        host.reset();
    }
}

// With the first flag set, the second picks between 204 and 260. With both clear, the width
// decides: 414 gives 272, and 413 falls back to 253, the same as the no-argument default.
TEST(KeyboardContainerHeights, CompactWinsThenTheGlobeThenTheWidth) {
    EXPECT_EQ(KeyboardContainer::height(true, true, 402), 204);
    EXPECT_EQ(KeyboardContainer::height(true, false, 402), 260);
    EXPECT_EQ(KeyboardContainer::height(false, false, 414), 272);
    EXPECT_EQ(KeyboardContainer::height(false, false, 413), 253);
    EXPECT_EQ(KeyboardContainer::height(), 253);
    EXPECT_EQ(KeyboardContainer::barHeight, 42);
}

}  // namespace
}  // namespace velmoran
