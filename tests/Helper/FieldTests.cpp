/*
 * Tests how Field reads the focused accessibility element and writes text back into it, and how
 * Paste borrows the pasteboard and later restores it, all against a SimulatedDesktop. The fixture
 * installs the simulation and a ManualClock on the shared MainQueue, so delayed restore work runs
 * only when a test advances the clock and drains the queue. Reading tests check how value,
 * selection, role and bounds become target, kind, caret and json. Insert tests check the
 * accessibility write, the paste fallback, and the cases that refuse. Paste tests check which
 * snapshot of the user's items comes back, and when.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/SimulatedDesktop.hpp"
#include "VelmoranHelper/Field.hpp"
#include "VelmoranHelper/Paste.hpp"
#include "VelmoranHelper/Pipe.hpp"

namespace {

using namespace std::chrono_literals;
using velmoran::helper::Field;
using velmoran::platform::AxRange;
using velmoran::platform::AxRect;
using velmoran::platform::Desktop;
using velmoran::platform::FieldBehaviour;
using velmoran::platform::MainQueue;
using velmoran::platform::ManualClock;
using velmoran::platform::PasteboardItem;
using velmoran::platform::PostedKey;
using velmoran::platform::SimulatedDesktop;
using velmoran::platform::SimulatedField;
namespace Paste = velmoran::helper::Paste;
namespace Pipe = velmoran::helper::Pipe;

// The posted-key tests compare state.posted against these two keys, so they must equal what the
// paste path actually posts.
constexpr std::uint64_t kCommand = 0x100000;
const PostedKey kSelectAll{0, kCommand};
const PostedKey kPasteKey{9, kCommand};
// The pasteboard type under which these tests store and read plain text.
constexpr const char* kText = "public.utf8-plain-text";

// The range bounds have nonzero height, so the caret comes from them unless a test overrides them;
// callers change role, subrole, behaviour or bounds on the returned copy.
SimulatedField textField(std::string value, std::optional<AxRange> selection = std::nullopt) {
    SimulatedField f;
    f.role = "AXTextField";
    f.value = std::move(value);
    f.selection = selection;
    f.bounds = AxRect{100, 200, 300, 24};
    f.rangeBounds = AxRect{150, 204, 2, 16};
    return f;
}

// A simulated desktop with one application in front, on a manual clock.
class FieldTest : public ::testing::Test {
protected:
    // Draining first runs leftover work from an earlier test before the clock is swapped, so none
    // of it lands on this test's clock or desktop.
    void SetUp() override {
        MainQueue::shared().drain();
        MainQueue::shared().setClock(clock);
        Desktop::useSimulation(desktop);
        desktop->setApplication("Notes", 501);
    }
    void TearDown() override {
        // Let any pending restore run while this desktop is still chosen.
        clock->advance(10s);
        MainQueue::shared().drain();
        MainQueue::shared().setClock(nullptr);
        Desktop::useDefault();
    }
    // Moving the clock alone runs nothing; the drain is what executes the work that has become
    // due.
    void advance(std::chrono::milliseconds d) {
        clock->advance(d);
        MainQueue::shared().drain();
    }
    // A failed setField is recorded as a test failure, but the read still happens, so callers also
    // check the returned optional.
    std::optional<Field> focus(SimulatedField f) {
        EXPECT_TRUE(desktop->setField(std::move(f)));
        return Field::focused();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make();
};

// --- reading ----------------------------------------------------------------

TEST_F(FieldTest, SelectionIsTheHeldTextAndItsBoundsTheCaret) {
    // The selection {6,5} of "Hello brave world" covers "brave", so json length is 5, and the
    // caret is the range bounds {150,204,2,16}.
    auto field = focus(textField("Hello brave world", AxRange{6, 5}));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->app, "Notes");
    EXPECT_EQ(field->pid, 501);
    EXPECT_TRUE(field->selected);
    EXPECT_EQ(field->target, (AxRange{6, 5}));
    EXPECT_EQ(field->heldText(), "brave");
    EXPECT_EQ(field->kind, "form");
    EXPECT_EQ(field->json(), nlohmann::json::parse(R"({"app":"Notes","selected":true,"length":5,"kind":"form",
        "caret":{"x":150.0,"y":204.0,"width":2.0,"height":16.0}})"));
}

// An empty selection at offset 2 widens the target to the whole value {0,5} and clears selected,
// yet the caret still comes from the range bounds at the insertion point.
TEST_F(FieldTest, EmptySelectionHoldsTheWholeValueWithTheCaretAtTheInsertionPoint) {
    auto field = focus(textField("Hello", AxRange{2, 0}));
    ASSERT_TRUE(field);
    EXPECT_FALSE(field->selected);
    EXPECT_EQ(field->target, (AxRange{0, 5}));
    EXPECT_EQ(field->caret, (AxRect{150, 204, 2, 16}));
    EXPECT_EQ(field->json()["length"], 5);
}

TEST_F(FieldTest, SelectionPastTheEndIsCutToTheValue) {
    struct Case {
        std::optional<AxRange> selection;
        AxRange target;
        bool selected;
    };
    // With the value "Hello" (5 units): {3,100} is cut to {3,2}; a start of 100 lies past the end,
    // so the whole value is used, unselected; a start of -3 becomes 0 and keeps length 2, still
    // selected; a negative length, or no selection at all, gives the whole value.
    for (auto c : {Case{AxRange{3, 100}, {3, 2}, true}, Case{AxRange{100, 4}, {0, 5}, false},
                   Case{AxRange{-3, 2}, {0, 2}, true}, Case{AxRange{1, -1}, {0, 5}, false},
                   Case{std::nullopt, {0, 5}, false}}) {
        auto field = focus(textField("Hello", c.selection));
        ASSERT_TRUE(field);
        EXPECT_EQ(field->target, c.target);
        EXPECT_EQ(field->selected, c.selected);
    }
}

TEST_F(FieldTest, LengthCountsCharactersWhileRangesCountUtf16Units) {
    // "é" as e + combining accent (2 units), a thumbs-up with skin tone (4 units).
    const std::string value = "ae\u0301\U0001F44D\U0001F3FDz";
    // The range {1,6} skips "a" (1 unit) and covers e plus accent (2) and the emoji with skin tone
    // (4 more), stopping before "z"; those 6 units make up two characters, so length is 2.
    auto field = focus(textField(value, AxRange{1, 6}));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->heldText(), "e\u0301\U0001F44D\U0001F3FD");
    EXPECT_EQ(field->json()["length"], 2);
}

// Both zero-height range bounds and missing range bounds fall back to the element frame; with no
// frame either, there is no caret, and json leaves the key out.
TEST_F(FieldTest, ZeroHeightRangeBoundsFallBackToTheElementFrame) {
    auto f = textField("Hello", AxRange{5, 0});
    f.rangeBounds = AxRect{150, 204, 0, 0};
    EXPECT_EQ(focus(f)->caret, (AxRect{100, 200, 300, 24}));
    f.rangeBounds = std::nullopt;
    EXPECT_EQ(focus(f)->caret, (AxRect{100, 200, 300, 24}));
    f.bounds = std::nullopt;
    auto field = focus(f);
    EXPECT_FALSE(field->caret);
    EXPECT_FALSE(field->json().contains("caret"));
}

// Either the role or the subrole marking the field as secure is enough for focused() to return
// nothing.
TEST_F(FieldTest, PasswordFieldsAreNeverRead) {
    auto f = textField("hunter2");
    f.role = "AXSecureTextField";
    EXPECT_FALSE(focus(f));
    f.role = "AXTextField";
    f.subrole = "AXSecureTextField";
    EXPECT_FALSE(focus(f));
}

TEST_F(FieldTest, KindFollowsRoleAndSubrole) {
    struct Case {
        const char* role;
        const char* subrole;
        const char* kind;
    };
    // The search subrole decides the kind even on a web area; text fields and combo boxes are
    // "form", and text areas are "text".
    for (auto c : {Case{"AXTextField", "AXSearchField", "search"}, Case{"AXTextField", "", "form"},
                   Case{"AXComboBox", "", "form"}, Case{"AXTextArea", "", "text"},
                   Case{"AXWebArea", "AXSearchField", "search"}}) {
        auto f = textField("x");
        f.role = c.role;
        f.subrole = c.subrole;
        auto field = focus(f);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->kind, c.kind) << c.role << " " << c.subrole;
    }
}

// Four separate ways to get no field: an element without a value, no focused element, an untrusted
// desktop, and the real desktop.
TEST_F(FieldTest, NothingToReadYieldsNoField) {
    auto noValue = textField("x");
    noValue.value = std::nullopt;
    EXPECT_FALSE(focus(noValue));

    ASSERT_TRUE(desktop->setField(std::nullopt));
    EXPECT_FALSE(Field::focused());

    desktop->setField(textField("x"));
    desktop->setTrusted(false);
    EXPECT_FALSE(Field::focused());

    Desktop::useDefault();  // this machine: no frontmost application, no trust
    EXPECT_FALSE(Field::focused());
}

// --- "insert" -----------------------------------------------------------------

TEST_F(FieldTest, InsertReplacesTheSelectionThroughAccessibility) {
    // The accessibility write succeeds, so no keys are posted, and insert empties the held
    // optional so the same field cannot be written twice.
    auto held = focus(textField("Hello brave world", AxRange{6, 5}));
    EXPECT_TRUE(Field::insert(held, std::string("bold")));
    EXPECT_FALSE(held);
    auto state = desktop->state();
    EXPECT_EQ(state.value, "Hello bold world");
    EXPECT_TRUE(state.posted.empty());
}

TEST_F(FieldTest, InsertWithoutSelectionReplacesTheWholeValue) {
    auto held = focus(textField("teh cat", AxRange{3, 0}));
    EXPECT_TRUE(Field::insert(held, std::string("the cat")));
    EXPECT_EQ(desktop->state().value, "the cat");
}

TEST_F(FieldTest, FieldsThatRefuseOrIgnoreTheWriteGetAPaste) {
    struct Case {
        FieldBehaviour behaviour;
        std::optional<AxRange> selection;
        std::vector<PostedKey> posted;
        const char* value;
    };
    // Without a selection the fallback posts select-all and then paste, turning "old text" into
    // "new". With {0,3} selected, only paste is posted, replacing "old" to give "new text". In
    // every case the user's "mine" comes back after restoreDelay.
    for (const auto& c : {Case{FieldBehaviour::rejects, AxRange{0, 0}, {kSelectAll, kPasteKey}, "new"},
                          Case{FieldBehaviour::ignores, AxRange{0, 0}, {kSelectAll, kPasteKey}, "new"},
                          Case{FieldBehaviour::rejects, AxRange{0, 3}, {kPasteKey}, "new text"}}) {
        // Each case gets a fresh desktop, so posted keys don't pile up across cases; the fixture
        // member is replaced too, so TearDown drains against the last one.
        desktop = SimulatedDesktop::make();
        Desktop::useSimulation(desktop);
        desktop->setApplication("Chat", 77);
        desktop->setPasteboardItems({{{kText, "mine"}}});
        auto f = textField("old text", c.selection);
        f.behaviour = c.behaviour;
        auto held = focus(f);
        ASSERT_TRUE(held);
        EXPECT_TRUE(Field::insert(held, std::string("new")));
        auto state = desktop->state();
        EXPECT_EQ(state.posted, c.posted);
        EXPECT_EQ(state.value, c.value);
        advance(Paste::restoreDelay);
        EXPECT_EQ(desktop->state().pasteboard, (std::vector<PasteboardItem>{{{kText, "mine"}}}));
    }
}

TEST_F(FieldTest, AnIgnoredWriteIsNotTakenForSuccessWhenTheTextWasAlreadyThere) {
    // A field that ignores writes keeps "Hello world", which already contains "Hello". The check
    // has to fail anyway, and insert falls back to pasting over "world", giving "Hello Hello" with
    // only the paste key posted.
    auto f = textField("Hello world", AxRange{6, 5});
    f.behaviour = FieldBehaviour::ignores;
    auto held = focus(f);
    EXPECT_FALSE(held->replaceThroughAccessibility("Hello"));
    EXPECT_TRUE(Field::insert(held, std::string("Hello")));
    EXPECT_EQ(desktop->state().posted, std::vector<PostedKey>{kPasteKey});
    EXPECT_EQ(desktop->state().value, "Hello Hello");
}

TEST_F(FieldTest, InsertAfterTheUserSwitchedAppsTypesNothing) {
    auto held = focus(textField("draft", AxRange{0, 5}));
    // Once the front application changes, insert refuses, consumes the held field and touches
    // neither app; switching back shows Notes' field still holds "draft".
    desktop->setApplication("Mail", 502);
    desktop->setField(textField("other"));
    EXPECT_FALSE(Field::insert(held, std::string("polished")));
    EXPECT_FALSE(held);
    auto state = desktop->state();
    EXPECT_EQ(state.value, "other");
    EXPECT_TRUE(state.posted.empty());
    desktop->setApplication("Notes", 501);
    EXPECT_EQ(desktop->state().value, "draft");
}

TEST_F(FieldTest, InsertWithoutTextOrFieldAnswersFalseAndKeepsTheField) {
    std::optional<Field> none;
    // A missing field or missing text answers false. With no text the held field is kept, unlike
    // the paths that consume it.
    EXPECT_FALSE(Field::insert(none, std::string("x")));
    auto held = focus(textField("draft"));
    EXPECT_FALSE(Field::insert(held, std::nullopt));
    EXPECT_TRUE(held);
    EXPECT_EQ(desktop->state().value, "draft");
}

TEST_F(FieldTest, InsertCommandSendsInserted) {
    // Output is redirected to a pipe and then restored. The write end is closed before reading, so
    // read reaches end-of-file; each reply is one JSON line.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    int previous = Pipe::setOutput(fds[1]);
    auto held = focus(textField("draft"));
    // A non-string "text" is answered with ok false, and it leaves the field in place for the next
    // command, which succeeds.
    Field::insertCommand(held, nlohmann::json{{"type", "insert"}, {"text", 5}});
    Field::insertCommand(held, nlohmann::json{{"type", "insert"}, {"text", "final"}});
    Pipe::setOutput(previous);
    ::close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    auto first = nlohmann::json::parse(out.substr(0, out.find('\n')));
    auto second = nlohmann::json::parse(out.substr(out.find('\n') + 1));
    EXPECT_EQ(first, (nlohmann::json{{"type", "inserted"}, {"ok", false}}));
    EXPECT_EQ(second, (nlohmann::json{{"type", "inserted"}, {"ok", true}}));
    EXPECT_EQ(desktop->state().value, "final");
}

// --- insertion at the caret (dictation) --------------------------------------------

TEST_F(FieldTest, InsertAtCaretTypesAtTheCaretOrOverTheSelection) {
    // An empty selection inserts at offset 5; the selection {6,5} is replaced. Both go through
    // accessibility, so nothing is posted.
    desktop->setField(textField("Hello world", AxRange{5, 0}));
    EXPECT_TRUE(Field::insertAtCaret(" big"));
    EXPECT_EQ(desktop->state().value, "Hello big world");
    desktop->setField(textField("Hello world", AxRange{6, 5}));
    EXPECT_TRUE(Field::insertAtCaret("there"));
    EXPECT_EQ(desktop->state().value, "Hello there");
    EXPECT_TRUE(desktop->state().posted.empty());
}

TEST_F(FieldTest, InsertAtCaretPastesWhereAccessibilityFails) {
    // When accessibility fails, the text is pasted at the caret {1,0}, giving "aXb"; no select-all
    // is posted here, unlike insert.
    for (auto behaviour : {FieldBehaviour::rejects, FieldBehaviour::ignores}) {
        auto f = textField("ab", AxRange{1, 0});
        f.behaviour = behaviour;
        desktop->setField(f);
        EXPECT_TRUE(Field::insertAtCaret("X"));
        EXPECT_EQ(desktop->state().value, "aXb");
        EXPECT_EQ(desktop->state().posted.back(), kPasteKey);
    }
    // Even with no focused field, insertAtCaret pastes and returns true; three posted keys means
    // one paste per loop case plus this one.
    desktop->setField(std::nullopt);
    EXPECT_TRUE(Field::insertAtCaret("Y"));
    EXPECT_EQ(desktop->state().posted.size(), 3u);
}

// Refusing a secure field leaves the value, the posted keys and the pasteboard all untouched.
TEST_F(FieldTest, InsertAtCaretNeverTypesIntoAPasswordField) {
    auto f = textField("secret");
    f.role = "AXSecureTextField";
    desktop->setField(f);
    EXPECT_FALSE(Field::insertAtCaret("spoken words"));
    auto state = desktop->state();
    EXPECT_EQ(state.value, "secret");
    EXPECT_TRUE(state.posted.empty());
    EXPECT_TRUE(state.pasteboard.empty());
}

// --- the paste and its restore ------------------------------------------------------

TEST_F(FieldTest, PasteRestoresEveryItemWithAllItsTypes) {
    // The PNG data is built with an explicit length of 5 so its embedded zero byte is kept, which
    // shows that binary items with several types survive the round trip.
    const std::vector<PasteboardItem> mine = {{{kText, "first"}, {"public.html", "<b>first</b>"}},
                                              {{"public.png", std::string("\x89PNG\0", 5)}}};
    desktop->setPasteboardItems(mine);
    desktop->setField(textField("", AxRange{0, 0}));
    EXPECT_TRUE(Paste::text("pasted", false));
    auto during = desktop->state().pasteboard;
    // While the paste is in progress the pasteboard holds one item: the text plus a transient-type
    // marker.
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].at(kText), "pasted");
    EXPECT_EQ(during[0].count("org.nspasteboard.TransientType"), 1u);
    EXPECT_EQ(desktop->state().value, "pasted");

    // The restore fires exactly at restoreDelay and not a millisecond sooner.
    advance(Paste::restoreDelay - 1ms);
    EXPECT_EQ(desktop->state().pasteboard, during);
    advance(1ms);
    EXPECT_EQ(desktop->state().pasteboard, mine);
}

// An empty snapshot is restored as empty, so the pasted text does not stay behind.
TEST_F(FieldTest, PasteLeavesAnEmptyPasteboardEmpty) {
    Paste::text("pasted", false);
    advance(Paste::restoreDelay);
    EXPECT_TRUE(desktop->state().pasteboard.empty());
}

// A copy made inside the window wins: the restore does not overwrite it with the old snapshot.
TEST_F(FieldTest, PasteKeepsWhatTheUserCopiedInTheMeantime) {
    desktop->setPasteboardItems({{{kText, "old"}}});
    Paste::text("pasted", false);
    advance(200ms);
    desktop->setPasteboardItems({{{kText, "copied just now"}}});
    advance(Paste::restoreDelay);
    EXPECT_EQ(desktop->state().pasteboard, (std::vector<PasteboardItem>{{{kText, "copied just now"}}}));
}

// When "two" is pasted, the pasteboard holds the first paste's text; restoring from that would
// lose "mine", so the original snapshot has to carry over and the first restore must not run on
// its own.
TEST_F(FieldTest, SecondPasteWithinTheWindowRestoresTheUsersItemsNotTheFirstPaste) {
    desktop->setPasteboardItems({{{kText, "mine"}}});
    Paste::text("one", false);
    advance(300ms);
    Paste::text("two", false);
    advance(300ms);  // the first paste's restore time: it must not fire
    EXPECT_EQ(desktop->state().pasteboard.at(0).at(kText), "two");
    advance(200ms);
    EXPECT_EQ(desktop->state().pasteboard, (std::vector<PasteboardItem>{{{kText, "mine"}}}));
}

// Here the pasteboard changed between the pastes, so the second paste snapshots "newer" and
// restores that instead of "old".
TEST_F(FieldTest, PasteAfterTheUserCopiedDuringAnEarlierWindowSnapshotsTheirNewItems) {
    desktop->setPasteboardItems({{{kText, "old"}}});
    Paste::text("one", false);
    desktop->setPasteboardItems({{{kText, "newer"}}});
    Paste::text("two", false);
    advance(Paste::restoreDelay);
    EXPECT_EQ(desktop->state().pasteboard, (std::vector<PasteboardItem>{{{kText, "newer"}}}));
}

}  // namespace
