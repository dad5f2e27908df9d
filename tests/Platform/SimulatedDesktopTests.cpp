/*
 * Checks the Desktop accessors, which hand out either the default services or one SimulatedDesktop
 * object acting as all of them. The simulation keeps a focused field per application, reached
 * through AxElement handles, and answers reads and writes with AxError codes. It applies Command-A
 * and Command-V posts to the front field and runs injected keys through enabled taps, newest
 * first. Tap work goes through MainQueue, so tests drain it before reading answers. The last tests
 * cover the JSON shape of state and the parsers for field, key and pasteboard lines.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Simulation/SimulatedDesktop.hpp"

namespace {

using namespace velmoran::platform;

// Sets only the value and the optional selection; role, subrole, bounds and behaviour keep the
// struct's defaults.
SimulatedField field(std::string value, std::optional<AxRange> selection = std::nullopt) {
    SimulatedField f;
    f.value = std::move(value);
    f.selection = selection;
    return f;
}

// A failed lookup records a non-fatal failure and returns a default AxElement, so the calling test
// goes on and fails at its own checks.
AxElement focusedOf(const SimulatedDesktop& d) {
    auto r = d.copyAttribute(AxElement::systemWide(), Ax::focusedUIElement);
    EXPECT_EQ(r.error, AxError::success);
    return r.value ? std::get<AxElement>(*r.value) : AxElement{};
}

// With no simulation installed, every service that needs system permission refuses: not trusted,
// apiDisabled, no tap, no front application, post fails.
TEST(DefaultDesktop, TellsTheTruthAboutThisMachine) {
    Desktop::useDefault();
    EXPECT_EQ(Desktop::simulation(), nullptr);
    EXPECT_FALSE(Desktop::accessibility()->isProcessTrusted());
    EXPECT_EQ(Desktop::accessibility()->copyAttribute(AxElement::systemWide(), Ax::focusedUIElement).error,
              AxError::apiDisabled);
    EXPECT_EQ(Desktop::accessibility()->setAttribute(AxElement::application(1), Ax::value, std::string("x")),
              AxError::apiDisabled);
    // A refused install yields nullptr rather than a tap.
    EXPECT_EQ(Desktop::eventTaps()->install([](const KeyEvent&) { return true; }), nullptr);
    EXPECT_FALSE(Desktop::workspace()->frontmostApplication());
    EXPECT_FALSE(Desktop::keyPresses()->post(9, EventFlags::command, true));

    // The pasteboard lives in this process and works.
    auto pb = Desktop::pasteboard();
    // The test relies only on changeCount growing after a write, not on the size of the step.
    auto before = pb->changeCount();
    pb->setText("hello");
    EXPECT_EQ(pb->data(), "hello");
    EXPECT_GT(pb->changeCount(), before);
    // Repeated calls hand back the same pasteboard object.
    EXPECT_EQ(Desktop::pasteboard(), pb);
}

// One call routes all five accessors to the same object.
TEST(DefaultDesktop, SimulationReplacesEveryServiceAtOnce) {
    auto sim = SimulatedDesktop::make();
    Desktop::useSimulation(sim);
    EXPECT_EQ(Desktop::simulation(), sim);
    // Each pointer is cast to its interface type so both sides of the comparison are the same type
    // with the base-class adjustment applied.
    EXPECT_EQ(Desktop::accessibility().get(), static_cast<Accessibility*>(sim.get()));
    EXPECT_EQ(Desktop::pasteboard().get(), static_cast<Pasteboard*>(sim.get()));
    EXPECT_EQ(Desktop::keyPresses().get(), static_cast<KeyPresses*>(sim.get()));
    EXPECT_EQ(Desktop::workspace().get(), static_cast<Workspace*>(sim.get()));
    EXPECT_EQ(Desktop::eventTaps().get(), static_cast<EventTaps*>(sim.get()));
    // The selection is process-wide, so the test puts the default back for the tests that follow.
    Desktop::useDefault();
    EXPECT_FALSE(Desktop::accessibility()->isProcessTrusted());
}

TEST(SimulatedDesktop, EachApplicationKeepsItsOwnFocusedElement) {
    auto d = SimulatedDesktop::make();
    EXPECT_FALSE(d->frontmostApplication());
    // A field belongs to the front application, so with none in front setField refuses and returns
    // false.
    EXPECT_FALSE(d->setField(field("x")));  // nobody in front

    d->setApplication("Notes", 10);
    d->setField(field("notes text"));
    d->setApplication("Mail", 20);
    EXPECT_EQ(d->frontmostApplication(), (RunningApplication{"Mail", 20}));
    // Mail is in front but has no field yet, so the system-wide focus answers noValue even though
    // Notes has one.
    EXPECT_EQ(d->copyAttribute(AxElement::systemWide(), Ax::focusedUIElement).error, AxError::noValue);
    d->setField(field("mail text"));

    // While Mail is in front, the application element for pid 10 still reaches the Notes field.
    auto notes = d->copyAttribute(AxElement::application(10), Ax::focusedUIElement);
    ASSERT_EQ(notes.error, AxError::success);
    EXPECT_EQ(std::get<std::string>(*d->copyAttribute(std::get<AxElement>(*notes.value), Ax::value).value),
              "notes text");
    // state() reports the front application's field.
    EXPECT_EQ(d->state().value, "mail text");
    EXPECT_EQ(d->state().front, 20);

    // An existing pid given a new name is renamed and brought forward, and its earlier field
    // becomes the state again.
    d->setApplication("Notes Renamed", 10);
    EXPECT_EQ(d->frontmostApplication(), (RunningApplication{"Notes Renamed", 10}));
    EXPECT_EQ(d->state().value, "notes text");
    // A pid that was never set answers invalidUIElement.
    EXPECT_EQ(d->copyAttribute(AxElement::application(99), Ax::focusedUIElement).error, AxError::invalidUIElement);
}

// Each setField makes a new element, and a handle to the replaced one fails both reads and writes
// with invalidUIElement.
TEST(SimulatedDesktop, ReplacedElementsStopAnswering) {
    auto d = SimulatedDesktop::make();
    d->setApplication("Notes", 10);
    d->setField(field("one"));
    auto old = focusedOf(*d);
    d->setField(field("two"));
    EXPECT_EQ(d->copyAttribute(old, Ax::value).error, AxError::invalidUIElement);
    EXPECT_EQ(d->setAttribute(old, Ax::selectedText, std::string("x")), AxError::invalidUIElement);
    EXPECT_EQ(std::get<std::string>(*d->copyAttribute(focusedOf(*d), Ax::value).value), "two");
}

TEST(SimulatedDesktop, UntrustedProcessIsRefusedEverything) {
    auto d = SimulatedDesktop::make();
    d->setApplication("Notes", 10);
    d->setField(field("one"));
    auto el = focusedOf(*d);
    // Once untrusted, every call answers apiDisabled, including calls on an element obtained while
    // trusted.
    d->setTrusted(false);
    EXPECT_FALSE(d->isProcessTrusted());
    EXPECT_EQ(d->copyAttribute(el, Ax::value).error, AxError::apiDisabled);
    EXPECT_EQ(d->copyParameterizedAttribute(el, Ax::boundsForRange, AxRange{0, 1}).error, AxError::apiDisabled);
    EXPECT_EQ(d->setAttribute(el, Ax::value, std::string("x")), AxError::apiDisabled);
}

TEST(SimulatedDesktop, AttributesOfTheFocusedElement) {
    auto d = SimulatedDesktop::make();
    d->setApplication("Notes", 10);
    // Ranges count UTF-16 units: a is unit 0, the emoji is units 1 and 2, and b is unit 3. So
    // {1,3} selects the emoji and b.
    auto f = field("a\U0001F600bc", AxRange{1, 3});
    f.subrole = "AXSearchField";
    f.bounds = AxRect{1, 2, 3, 4};
    f.rangeBounds = AxRect{5, 6, 7, 8};
    d->setField(f);
    auto el = focusedOf(*d);
    // A field whose role was not set reports AXTextField.
    EXPECT_EQ(std::get<std::string>(*d->copyAttribute(el, Ax::role).value), "AXTextField");
    EXPECT_EQ(std::get<std::string>(*d->copyAttribute(el, Ax::subrole).value), "AXSearchField");
    EXPECT_EQ(std::get<std::string>(*d->copyAttribute(el, Ax::selectedText).value), "\U0001F600b");
    EXPECT_EQ(std::get<AxRange>(*d->copyAttribute(el, Ax::selectedTextRange).value), (AxRange{1, 3}));
    // position and size split bounds {1,2,3,4} into the point {1,2} and the size {3,4}.
    EXPECT_EQ(std::get<AxPoint>(*d->copyAttribute(el, Ax::position).value), (AxPoint{1, 2}));
    EXPECT_EQ(std::get<AxSize>(*d->copyAttribute(el, Ax::size).value), (AxSize{3, 4}));
    // boundsForRange returns rangeBounds whatever range is passed; {0,0} is enough.
    EXPECT_EQ(std::get<AxRect>(*d->copyParameterizedAttribute(el, Ax::boundsForRange, AxRange{0, 0}).value),
              (AxRect{5, 6, 7, 8}));
    // A parameter that is not a range answers illegalArgument, and an unknown attribute answers
    // attributeUnsupported.
    EXPECT_EQ(d->copyParameterizedAttribute(el, Ax::boundsForRange, std::string("x")).error,
              AxError::illegalArgument);
    EXPECT_EQ(d->copyAttribute(el, "AXTitle").error, AxError::attributeUnsupported);

    // An empty subrole counts as absent, and every cleared part answers noValue rather than a
    // default.
    f.subrole.clear();
    f.selection.reset();
    f.bounds.reset();
    f.rangeBounds.reset();
    d->setField(f);
    el = focusedOf(*d);
    for (auto attr : {Ax::subrole, Ax::selectedTextRange, Ax::selectedText, Ax::position, Ax::size}) {
        EXPECT_EQ(d->copyAttribute(el, attr).error, AxError::noValue) << attr;
    }
    EXPECT_EQ(d->copyParameterizedAttribute(el, Ax::boundsForRange, AxRange{0, 0}).error, AxError::noValue);
}

TEST(SimulatedDesktop, PasswordFieldsKeepTheirTextToThemselves) {
    auto d = SimulatedDesktop::make();
    d->setApplication("Login", 10);
    auto f = field("hunter2", AxRange{0, 7});
    f.role = "AXSecureTextField";
    d->setField(f);
    auto el = focusedOf(*d);
    // Reads of a secure field's value and selected text must fail; no particular error code is
    // required.
    EXPECT_NE(d->copyAttribute(el, Ax::value).error, AxError::success);
    EXPECT_NE(d->copyAttribute(el, Ax::selectedText).error, AxError::success);
}

TEST(SimulatedDesktop, WritesFollowTheBehaviour) {
    struct Case {
        FieldBehaviour behaviour;
        AxError error;
        const char* value;
    };
    // For ab, the emoji, c, d the units are a=0, b=1, emoji=2..3, c=4, d=5, so {4,1} selects c.
    // With normal behaviour, writing XYZ there replaces c and leaves the caret at 4+3, giving
    // {7,0}. rejects answers cannotComplete to both writes and keeps the text. ignores reports
    // success and changes nothing.
    for (auto c : {Case{FieldBehaviour::normal, AxError::success, "ab\U0001F600XYZd"},
                   Case{FieldBehaviour::rejects, AxError::cannotComplete, "ab\U0001F600cd"},
                   Case{FieldBehaviour::ignores, AxError::success, "ab\U0001F600cd"}}) {
        auto d = SimulatedDesktop::make();
        d->setApplication("Notes", 10);
        auto f = field("ab\U0001F600cd");
        f.behaviour = c.behaviour;
        d->setField(f);
        auto el = focusedOf(*d);
        // UTF-16 units: the emoji is two of them.
        EXPECT_EQ(d->setAttribute(el, Ax::selectedTextRange, AxRange{4, 1}), c.error);
        EXPECT_EQ(d->setAttribute(el, Ax::selectedText, std::string("XYZ")), c.error);
        // rawValue names the behaviour in the failure message.
        EXPECT_EQ(d->state().value, c.value) << rawValue(c.behaviour);
        if (c.behaviour == FieldBehaviour::normal) {
            EXPECT_EQ(d->state().selection, (AxRange{7, 0}));
        }
    }
    auto d = SimulatedDesktop::make();
    d->setApplication("Notes", 10);
    d->setField(field("abc"));
    auto el = focusedOf(*d);
    // selectedText takes a string, so a range value is an illegal argument.
    EXPECT_EQ(d->setAttribute(el, Ax::selectedText, AxRange{0, 1}), AxError::illegalArgument);
    // The field has 3 units, so {1,99} is cut to what remains after location 1, giving {1,2}.
    EXPECT_EQ(d->setAttribute(el, Ax::selectedTextRange, AxRange{1, 99}), AxError::success);
    EXPECT_EQ(d->state().selection, (AxRange{1, 2}));
    EXPECT_EQ(d->setAttribute(el, Ax::value, std::string("new")), AxError::success);
    EXPECT_EQ(d->state().value, "new");
    // Application elements accept manualAccessibility.
    EXPECT_EQ(d->setAttribute(AxElement::application(10), Ax::manualAccessibility, true), AxError::success);
}

TEST(SimulatedDesktop, TheFrontmostApplicationObeysCommandAAndCommandV) {
    auto d = SimulatedDesktop::make();
    d->setApplication("Notes", 10);
    // The caret sits at 3, right after "old", and the pasteboard holds "new".
    d->setField(field("old words", AxRange{3, 0}));
    d->setText("new");
    EXPECT_TRUE(d->post(KeyCode::v, EventFlags::command, true));
    EXPECT_TRUE(d->post(KeyCode::v, EventFlags::command, false));
    // Only the key-down pasted: one insertion at 3 gives "oldnew words", and the key-up added
    // nothing.
    EXPECT_EQ(d->state().value, "oldnew words");
    d->post(KeyCode::a, EventFlags::command, true);
    // Command-A selects all 12 units of "oldnew words".
    EXPECT_EQ(d->state().selection, (AxRange{0, 12}));
    d->post(KeyCode::v, EventFlags::command | EventFlags::option, true);  // not a paste
    EXPECT_EQ(d->state().value, "oldnew words");
    d->post(KeyCode::v, EventFlags::command | EventFlags::shift, true);
    // Shift does not block the paste, and the whole-text selection left by Command-A is replaced
    // by "new".
    EXPECT_EQ(d->state().value, "new");
    // Only the four key-downs are recorded, as code and flags; v posts as 9 and a as 0.
    EXPECT_EQ(d->state().posted, (std::vector<PostedKey>{{9, EventFlags::command},
                                                         {0, EventFlags::command},
                                                         {9, EventFlags::command | EventFlags::option},
                                                         {9, EventFlags::command | EventFlags::shift}}));
}

TEST(SimulatedDesktop, PasteboardCountsChangesAndRestoresSnapshots) {
    auto d = SimulatedDesktop::make();
    auto c0 = d->changeCount();
    // The first item carries two types and the second carries one.
    d->setPasteboardItems({{{"public.utf8-plain-text", "a"}, {"public.html", "<i>a</i>"}}, {{"public.png", "P"}}});
    auto snap = d->snapshot();
    EXPECT_GT(snap.changeCount, c0);
    d->setText("b");
    EXPECT_GT(d->changeCount(), snap.changeCount);
    // setText replaces every item with a single one and bumps the count past the snapshot's.
    EXPECT_EQ(d->items().size(), 1u);
    d->restore(snap);
    EXPECT_EQ(d->items(), snap.items);
    // data(type) looks past the first item, finding png in the second; an absent type gives an
    // empty optional.
    EXPECT_EQ(d->data("public.png"), "P");
    EXPECT_FALSE(d->data("public.rtf"));
}

// --- taps -------------------------------------------------------------------------

class SimulatedTaps : public ::testing::Test {
protected:
    // Draining before the test keeps work left queued by earlier tests from running inside this
    // one.
    void SetUp() override { MainQueue::shared().drain(); }
    // Draining after the test runs queued tap work while d and seen still exist.
    void TearDown() override { MainQueue::shared().drain(); }
    // Tap callbacks run on the main queue, so the drain lets the future settle before get() on
    // this thread. The result is true when the event passed and false when a tap swallowed it.
    bool inject(KeyEvent e) {
        auto answer = d->injectKey(e);
        MainQueue::shared().drain();
        return answer.get();
    }
    std::shared_ptr<SimulatedDesktop> d = SimulatedDesktop::make();
    std::vector<std::string> seen;
};

// A tap swallows an event by returning false.
TEST_F(SimulatedTaps, NewestTapFirstUntilOneSwallows) {
    EXPECT_TRUE(inject({EventType::keyDown, 1, 0, false}));  // no tap: passes
    auto older = d->install([this](const KeyEvent& e) {
        seen.push_back("older");
        return e.code != 2;
    });
    auto newer = d->install([this](const KeyEvent& e) {
        seen.push_back("newer");
        return e.code != 1;
    });
    // Installed taps serve nothing until enabled.
    EXPECT_TRUE(inject({EventType::keyDown, 1, 0, false}));
    EXPECT_TRUE(seen.empty());
    older->setEnabled(true);
    newer->setEnabled(true);
    // Code 1 is swallowed by the newer tap, so the older one is never asked.
    EXPECT_FALSE(inject({EventType::keyDown, 1, 0, false}));
    EXPECT_EQ(seen, (std::vector<std::string>{"newer"}));
    EXPECT_FALSE(inject({EventType::keyDown, 2, 0, false}));
    EXPECT_TRUE(inject({EventType::keyDown, 3, 0, false}));
    // Code 1 asked only the newer tap. Code 2 passed the newer and was swallowed by the older.
    // Code 3 passed both. That makes 1+2+2 = 5 calls.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(d->taps(), 2);
    // Dropping the last reference removes the tap. Only the older tap is left, and it swallows
    // only code 2.
    newer.reset();
    EXPECT_EQ(d->taps(), 1);
    EXPECT_TRUE(inject({EventType::keyDown, 1, 0, false}));
}

TEST_F(SimulatedTaps, RefusedWhenNotAllowed) {
    d->setTapAllowed(false);
    // Refusal comes back as nullptr, as on the default desktop.
    EXPECT_EQ(d->install([](const KeyEvent&) { return false; }), nullptr);
}

TEST_F(SimulatedTaps, DisabledTapStaysOffUnlessItsOwnerReenablesIt) {
    std::shared_ptr<EventTap> tap;
    std::vector<KeyEvent> notices;
    tap = d->install([&](const KeyEvent& e) {
        notices.push_back(e);
        return false;
    });
    tap->setEnabled(true);
    // The disable notice reaches the callback through the main queue, hence the drain before
    // reading the future, which tells whether taps are still enabled.
    auto enabled = d->disableTaps(EventType::tapDisabledByUserInput);
    MainQueue::shared().drain();
    EXPECT_FALSE(enabled.get());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, EventType::tapDisabledByUserInput);
    // After the disable, a key passes untouched and the callback is not called again.
    EXPECT_TRUE(inject({EventType::keyDown, 1, 0, false}));
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(SimulatedTaps, AnotherThreadCanInjectAndWaitForTheAnswer) {
    auto tap = d->install([](const KeyEvent& e) { return e.code != 49; });
    tap->setEnabled(true);
    std::promise<std::pair<bool, bool>> result;
    // The control thread blocks on each answer while this thread runs the main queue. The tap
    // swallows code 49 and passes code 0.
    std::thread control([&] {
        bool a = d->injectKey({EventType::keyDown, 49, 0, false}).get();
        bool b = d->injectKey({EventType::keyDown, 0, 0, false}).get();
        result.set_value({a, b});
    });
    auto answers = result.get_future();
    // runUntil reports whether the condition came true while it ran the queue.
    EXPECT_TRUE(MainQueue::shared().runUntil(
        [&] { return answers.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    control.join();
    EXPECT_EQ(answers.get(), (std::pair<bool, bool>{false, true}));
}

// --- the control lines' JSON --------------------------------------------------------

TEST(SimulatedDesktopJson, StateHasTheControlLineShape) {
    auto d = SimulatedDesktop::make();
    // An empty desktop serializes nulls for front, value and selection, and empty arrays for the
    // rest.
    EXPECT_EQ(nlohmann::json(d->state()), nlohmann::json::parse(
        R"({"front":null,"value":null,"selection":null,"pasteboard":[],"posted":[]})"));
    d->setApplication("Notes", 10);
    d->setField(field("hi", AxRange{2, 0}));
    d->setPasteboardItems({{{"public.utf8-plain-text", "x"}, {"public.html", "<p>x</p>"}}});
    // A raw Command-V pastes "x" at caret 2, giving "hix" with the caret at 3. The command flag is
    // written as its number.
    d->post(9, EventFlags::command, true);
    EXPECT_EQ(nlohmann::json(d->state()), nlohmann::json::parse(R"({"front":10,"value":"hix","selection":[3,0],
        "pasteboard":[{"public.utf8-plain-text":"x","public.html":"<p>x</p>"}],"posted":[[9,1048576]]})"));
}

TEST(SimulatedDesktopJson, ParsesFieldLines) {
    std::string error;
    // A null rangeBounds parses as no value, and the extra "op" key is accepted.
    auto f = parseSimulatedField(nlohmann::json::parse(R"({"op":"field","role":"AXTextArea","subrole":"AXX",
        "value":"v","selection":[1,2],"bounds":[1,2,3,4],"rangeBounds":null,"behaviour":"ignores"})"), error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->role, "AXTextArea");
    EXPECT_EQ(f->subrole, "AXX");
    EXPECT_EQ(f->value, "v");
    EXPECT_EQ(f->selection, (AxRange{1, 2}));
    EXPECT_EQ(f->bounds, (AxRect{1, 2, 3, 4}));
    EXPECT_FALSE(f->rangeBounds);
    EXPECT_EQ(f->behaviour, FieldBehaviour::ignores);

    // An empty object gives the defaults: role AXTextField, empty value, normal behaviour.
    auto defaults = parseSimulatedField(nlohmann::json::object(), error);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->role, "AXTextField");
    EXPECT_EQ(defaults->value, "");
    EXPECT_EQ(defaults->behaviour, FieldBehaviour::normal);

    // Each case is rejected for a wrong type, a short array, a non-integer selection or an unknown
    // behaviour.
    for (const char* bad : {R"({"role":3})", R"({"value":[]})", R"({"selection":[1]})", R"({"selection":[1.5,2]})",
                            R"({"bounds":[1,2,3]})", R"({"behaviour":"odd"})"}) {
        // error is cleared for each case so a non-empty message must come from this call.
        error.clear();
        EXPECT_FALSE(parseSimulatedField(nlohmann::json::parse(bad), error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SimulatedDesktopJson, ParsesKeyLinesAndPasteboardItems) {
    std::string error;
    // "down" maps to keyDown and flags 524288 parse as the option flag. flags and repeat are
    // optional, defaulting to 0 and false.
    auto k = parseKeyEvent(nlohmann::json::parse(R"({"type":"down","code":49,"flags":524288,"repeat":true})"), error);
    ASSERT_TRUE(k) << error;
    EXPECT_EQ(*k, (KeyEvent{EventType::keyDown, 49, EventFlags::option, true}));
    k = parseKeyEvent(nlohmann::json::parse(R"({"type":"flags","code":63})"), error);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, (KeyEvent{EventType::flagsChanged, 63, 0, false}));
    // Rejected: a missing or unknown type, a missing or negative code, non-numeric flags, and a
    // repeat that is not a boolean.
    for (const char* bad : {R"({"code":1})", R"({"type":"press","code":1})", R"({"type":"up"})",
                            R"({"type":"up","code":-1})", R"({"type":"up","code":1,"flags":"x"})",
                            R"({"type":"up","code":1,"repeat":1})"}) {
        EXPECT_FALSE(parseKeyEvent(nlohmann::json::parse(bad), error)) << bad;
    }

    // Items are an array of objects with string values, and an empty object is a valid item.
    auto items = parsePasteboardItems(nlohmann::json::parse(R"([{"public.utf8-plain-text":"a","public.html":"b"},{}])"));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2u);
    EXPECT_EQ(items->at(0).at("public.html"), "b");
    // A non-string value is rejected, and so is a top-level object.
    EXPECT_FALSE(parsePasteboardItems(nlohmann::json::parse(R"([{"t":1}])")));
    EXPECT_FALSE(parsePasteboardItems(nlohmann::json::parse(R"({"t":"x"})")));
}

}  // namespace
