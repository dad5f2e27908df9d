// The keys view and its floating views, as trees over model states.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardLook.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using platform::Rect;

// Searches depth first, testing the node itself before its children in order, and returns the
// first node that pred accepts, or nullptr when none does.
const ui::Node* within(const ui::Node& node, const std::function<bool(const ui::Node&)>& pred) {
    if (pred(node)) return &node;
    for (const auto& child : node.children) {
        if (const auto* found = within(child, pred)) return found;
    }
    return nullptr;
}

// The opacity the first node that `pred` holds for is drawn with: its own
// times every enclosing node's; none when no node is in the tree.
std::optional<double> drawnOpacity(const ui::Node& node, const std::function<bool(const ui::Node&)>& pred,
                                   double above = 1) {
    const double here = above * node.opacityValue;
    if (pred(node)) return here;
    for (const auto& child : node.children) {
        if (auto found = drawnOpacity(child, pred, here)) return found;
    }
    return std::nullopt;
}

// Matches nodes by their accessibility identifier.
std::optional<double> drawnOpacity(const ui::Node& node, std::string_view id) {
    return drawnOpacity(node, [id](const ui::Node& n) { return n.a11y->identifier == id; });
}

// The identifiers under `node` that begin with `prefix`, in tree order.
void identifiers(const ui::Node& node, std::string_view prefix, std::vector<std::string>& out) {
    // The node itself is checked before its children, so a menu's own identifier comes ahead of
    // its rows.
    if (node.a11y->identifier.starts_with(prefix)) out.push_back(node.a11y->identifier);
    for (const auto& child : node.children) identifiers(child, prefix, out);
}

// The cases are traced against a 402-wide area. The bubble is 58 wide and centred on the key: a
// key at x 100, 34 wide, has its middle at 117, so the bubble starts at 88. A key at x 2 would
// start the bubble at -10, which is clamped to 0. A key at x 380 would end it at 426, so it is
// pulled back to 344. With a headroom of -44 the bubble is 65.7 tall and ends 3 above the key's
// top; with a top of 0 it shrinks to 30.5 and starts at 1.
TEST(KeyCallout, BubbleGeometry) {
    struct Case {
        const char* name;
        Rect key;
        double top;
        Rect expected;
    };
    const std::vector<Case> cases{
        {"centred", {{100, 120}, {34, 43}}, -44, {{88, 120 - 3 - 65.7}, {58, 65.7}}},
        {"left edge", {{2, 120}, {34, 43}}, -44, {{0, 120 - 3 - 65.7}, {58, 65.7}}},
        {"right edge", {{380, 120}, {34, 43}}, -44, {{402 - 58, 120 - 3 - 65.7}, {58, 65.7}}},
        {"top row, no headroom", {{100, 10}, {34, 43}}, 0, {{88, 1}, {58, 30.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect b = KeyCallout::bubble(c.key, 402, c.top);
        EXPECT_NEAR(b.minX(), c.expected.minX(), 1e-9);
        EXPECT_NEAR(b.minY(), c.expected.minY(), 1e-9);
        EXPECT_NEAR(b.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(b.height(), c.expected.height(), 1e-9);
    }
}

// Each test gets a fresh model loaded with the built-in skills that these five ids seed; an id
// that seeds nothing is skipped.
class KeyViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = KeyboardModel::make(field);
        std::vector<Skill> skills;
        for (const char* id : {"polish", "translate", "auto", "reply", "shorter"}) {
            if (auto skill = BuiltInSkills::seed(id)) skills.push_back(*skill);
        }
        model->load(skills);
    }
    // Builds the keys view at the given width and a height of 260, with a headroom of 44 put into
    // the environment. Observing the model, the rail and the presses makes update() rebuild after
    // a change in any of the three.
    std::unique_ptr<ui::Host> keys(double width = 402, const ui::Env& env = {}) {
        auto host = std::make_unique<ui::Host>([m = model, p = presses](const ui::Env& env) {
            return KeyboardView{m, p}.body(env);
        }, platform::Size{width, 260}, env.with(keyboardHeadroom, 44.0));
        host->observe(model->observers());
        host->observe(model->rail().observers());
        host->observe(presses->observers());
        return host;
    }
    // Returns nullopt for a key that the current page does not lay out.
    std::optional<KeyFrame> frame(const Key& key, double width = 402) const {
        for (const auto& f : model->frames(width))
            if (f.key == key) return f;
        return std::nullopt;
    }

    std::shared_ptr<ScriptedField> field = std::make_shared<ScriptedField>();
    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<KeyPresses> presses = KeyPresses::make();
};

TEST_F(KeyViewsTest, TheKeysViewWritesBackAndDropsTouchesOnReset) {
    auto host = keys();
    // The first update writes the width and the headroom back into the model and gives the rail
    // five rows, the last of them for stop 2.
    host->update();
    EXPECT_EQ(model->keysWidth(), 402);
    EXPECT_EQ(model->keysHeadroom(), 44);
    ASSERT_EQ(model->rail().rows().size(), 5u);
    EXPECT_EQ(model->rail().rows().back().stop, 2);
    ASSERT_NE(host->find("key-space"), nullptr);
    ASSERT_NE(host->find("key-q"), nullptr);

    // Only the headroom: the rail's rows again and the model's headroom, the width kept.
    const auto rows = model->rail().rows();
    host->setEnvironment(ui::Env().with(keyboardHeadroom, 20.0));
    host->update();
    EXPECT_EQ(model->keysHeadroom(), 20);
    EXPECT_EQ(model->keysWidth(), 402);
    EXPECT_NE(model->rail().rows(), rows);
    // Only the width: the keys move, and with the space bar the rail's rows.
    const auto narrowRows = model->rail().rows();
    host->setSize({360, 260});
    host->update();
    EXPECT_EQ(model->keysWidth(), 360);
    // The right edge of "p" stays within the 360 width, allowing half a point.
    EXPECT_LT(host->find("key-p")->frame.maxX(), 360.5);
    EXPECT_NE(model->rail().rows(), narrowRows);
    host->setSize({402, 260});
    host->setEnvironment(ui::Env().with(keyboardHeadroom, 44.0));
    host->update();
    EXPECT_EQ(host->find("key-q")->a11y->label, "Q");

    const auto* q = host->find("key-q");
    ASSERT_NE(q, nullptr);
    const platform::Point middle{q->frame.midX(), q->frame.midY()};
    // A touch at the middle of "q" goes to the keys node alone.
    ASSERT_TRUE(host->touch("keyboard-keys", {ui::SpatialTouch{1, ui::TouchPhase::active, middle}}));
    host->update();
    EXPECT_TRUE(presses->press(Key::charKey("q"))->down()) << "the first appearance keeps touches";
    // Raising the model's reset count by one and updating is enough to lift every key that is
    // down.
    KeyboardModel::Staging(*model).setResets(model->resets() + 1);
    host->update();
    EXPECT_FALSE(presses->press(Key::charKey("q"))->down()) << "a reset lifts every key";

    // Each pair of flags gets its own animation duration.
    EXPECT_EQ(KeyboardView::trackpadAnimation(true, true), 0.12);
    EXPECT_EQ(KeyboardView::trackpadAnimation(true, false), 0.22);
    EXPECT_EQ(KeyboardView::trackpadAnimation(false, true), 0.24);
}

TEST_F(KeyViewsTest, MenusDimTheOtherKeys) {
    // With no menu open, a key is drawn at full opacity. Once the rail opens, after a finger is
    // held at (200, 200) until 0.5 s, space stays at 1 while other keys drop to 0.25. A fade whose
    // two flags are both true puts space at 0.6.
    const KeyFade none{};
    EXPECT_EQ((MenuDims{model, Key::charKey("q"), none}.opacity()), 1);
    model->rail().down(0, platform::Point{200, 200});
    model->rail().move({200, 200}, 0.5);
    ASSERT_TRUE(model->rail().isOpen());
    EXPECT_EQ((MenuDims{model, Key::space(), none}.opacity()), 1);
    EXPECT_EQ((MenuDims{model, Key::charKey("q"), none}.opacity()), 0.25);
    EXPECT_EQ((MenuDims{model, Key::space(), KeyFade{true, true}}.opacity()), 0.6);
}

TEST_F(KeyViewsTest, TheRailMenuLightsAndDims) {
    const Rect space{{105, 216}, {192, 39}};
    auto& rail = model->rail();
    // The rows are laid out from the rail stops over this space rect with a headroom of 44. The
    // finger is then moved to the middle of stop 3's row, which selects it.
    rail.setRows(HoldMenuLayout::rows(model->railStops(), space, 44));
    rail.down(0, platform::Point{200, 230});
    rail.move({200, 230}, 0.4);
    for (const auto& row : rail.rows()) {
        if (row.stop == 3) rail.move({row.rect.midX(), row.rect.midY()}, 0.5);
    }
    // Stop 2 loses both its name and its skill, and its row is then expected to read as the auto
    // skill.
    auto names = model->railStops();
    names[2] = "";
    KeyboardModel::Staging(*model).setRailStops(names);
    auto skills = model->railSkills();
    skills[2].reset();
    KeyboardModel::Staging(*model).setRailSkills(skills);
    auto host = ui::Host::of(HoldMenu{model, space, 44, ui::LayoutDirection::rightToLeft}, {402, 260});
    ASSERT_NE(host->find("rail-3"), nullptr);
    EXPECT_TRUE(host->find("rail-3")->a11y->isSelected);
    EXPECT_FALSE(host->find("rail-0")->a11y->isSelected);
    const auto* autoRow = host->find("rail-2");
    ASSERT_NE(autoRow, nullptr);
    const auto* name = within(*autoRow, [](const ui::Node& n) { return n.text.has_value(); });
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text->text, BuiltInSkills::seed("auto")->shownName()) << "an unnamed stop 2 reads as the auto skill";
    EXPECT_EQ(host->find("rail")->opacityValue, 1);

    // Moving the finger to x 0 at the first row's height cancels the rail. The menu is then drawn
    // at half opacity, and no row stays selected.
    rail.move({0, rail.rows().front().rect.midY()}, 0.6);
    ASSERT_TRUE(rail.cancelled());
    auto dimmed = ui::Host::of(HoldMenu{model, space, 44, ui::LayoutDirection::leftToRight}, {402, 260});
    EXPECT_EQ(dimmed->find("rail")->opacityValue, 0.5);
    EXPECT_FALSE(dimmed->find("rail-3")->a11y->isSelected);
}

TEST_F(KeyViewsTest, TheHoldPopupsCellsAndCallingOff) {
    // Three options share only two cells, so the number option has nothing drawn for it. With
    // 36-tall cells the corner radius is 10.5, and with 12-tall cells it is 6.
    KeyHold hold;
    hold.key = "e";
    hold.options = {KeyHold::Option::base("e"), KeyHold::Option::text("\u00E9"), KeyHold::Option::number("3")};
    hold.cells = {Rect{{10, 10}, {30, 36}}, Rect{{40, 10}, {30, 36}}};
    hold.panel = Rect{{5, 5}, {80, 46}};
    hold.lit = 1;
    EXPECT_EQ((KeyHoldPopup{hold, model}).radius(), 10.5);
    KeyHold small = hold;
    small.cells = {Rect{{10, 10}, {30, 12}}};
    EXPECT_EQ((KeyHoldPopup{small, model}).radius(), 6);

    auto host = ui::Host::of(KeyHoldPopup{hold, model}, {402, 260});
    EXPECT_NE(host->find("key-popup"), nullptr);
    EXPECT_NE(host->find("key-alt-e"), nullptr);
    // lit = 1 selects the second option's cell.
    EXPECT_TRUE(host->find("key-alt-\u00E9")->a11y->isSelected);
    EXPECT_NE(within(host->tree(), [](const ui::Node& n) { return n.tag == "background"; }), nullptr);
    EXPECT_EQ(host->find("key-bubble-number"), nullptr) << "an option without a cell draws nothing";

    // Always-uppercase shows capitals on the letters page only.
    auto look = std::make_shared<KeyboardLook>();
    look->setAlwaysUppercase(true);
    const ui::Env upper = ui::Env().with(keyboardLook, look);
    // Renders the popup with the always-uppercase look and returns the text in the accented
    // option's cell, or an empty string when the cell or its text is absent.
    const auto shownAlternate = [&] {
        auto host = ui::Host::of(KeyHoldPopup{hold, model}, {402, 260}, upper);
        const auto* cell = host->find("key-alt-\u00E9");
        const auto* text = cell ? within(*cell, [](const ui::Node& n) { return n.text.has_value(); }) : nullptr;
        return text ? text->text->text : std::string();
    };
    EXPECT_EQ(shownAlternate(), "\u00C9");
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    EXPECT_EQ(shownAlternate(), "\u00E9") << "as stored off the letters page";
    KeyboardModel::Staging(*model).setPage(KeyPage::letters);

    // A skill cell of a key that carries no skill shows its name alone.
    KeyHold skill = hold;
    skill.key = "1";
    skill.options = {KeyHold::Option::base("1"), KeyHold::Option::skill("Polish")};
    auto named = ui::Host::of(KeyHoldPopup{skill, model}, {402, 260});
    const auto* cell = named->find("key-bubble");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(within(*cell, [](const ui::Node& n) { return n.tag == "SkillTile"; }), nullptr);
    EXPECT_NE(within(*cell, [](const ui::Node& n) { return n.text && n.text->text == "Polish"; }), nullptr);

    // Once the hold is called off, the lit cell keeps its selected trait, some node is drawn at
    // 0.45 opacity and no cell gets a background.
    KeyboardModel::Staging(*model).setHoldCalledOff(true);
    auto off = ui::Host::of(KeyHoldPopup{hold, model}, {402, 260});
    EXPECT_TRUE(off->find("key-alt-\u00E9")->a11y->isSelected) << "the last lit cell keeps its trait";
    EXPECT_NE(within(off->tree(), [](const ui::Node& n) { return n.opacityValue == 0.45; }), nullptr);
    EXPECT_EQ(within(off->tree(), [](const ui::Node& n) { return n.tag == "background"; }), nullptr)
        << "no cell is lit once the hold is called off";
}

TEST_F(KeyViewsTest, TheSpaceKeysMarkAndActions) {
    auto press = std::make_shared<KeyPress>();
    // Returns -1 when there is no space key, 1 when no node under it is dimmed, and otherwise the
    // opacity of the first dimmed node. That mark is 0.32 over an empty field, 0.7 once text has
    // been read for the bar, and 1 while space is pressed.
    const auto markOpacity = [&](const ui::Env& env = {}) {
        auto host = ui::Host::of(SpaceKey{model, press, KeyFade{}}, {192, 39}, env);
        const auto* space = host->find("key-space");
        if (!space) return -1.0;
        const auto* mark = within(*space, [](const ui::Node& n) { return n.opacityValue != 1; });
        return mark ? mark->opacityValue : 1.0;
    };
    EXPECT_EQ(markOpacity(), 0.32);
    model->pen()->insertText("one two three");
    model->readForBar();
    EXPECT_EQ(markOpacity(), 0.7);
    press->setDown(true);
    EXPECT_EQ(markOpacity(), 1);

    std::vector<int> ran;
    // Records the stop number of each run. The space key carries five named actions, and
    // performing "Polish" runs stop 0.
    model->connect({.onRun = [&](int stop) { ran.push_back(stop); }});
    auto host = ui::Host::of(SpaceKey{model, press, KeyFade{}}, {192, 39});
    EXPECT_EQ(host->find("key-space")->handlers->actions.size(), 5u) << "one named action per stop";
    EXPECT_TRUE(host->perform("key-space", "Polish"));
    EXPECT_EQ(ran, std::vector<int>{0});

    // In a picture environment the space key carries no identifier, so it cannot be found.
    auto picture = ui::Host::of(SpaceKey{model, press, KeyFade{}}, {192, 39}, ui::Env().with(keyboardIsPicture, true));
    EXPECT_EQ(picture->find("key-space"), nullptr);

    // A trackpad keeps the unpressed plate and hides the mark.
    const KeyboardColors colors = KeyboardColors::system();
    auto blank = ui::Host::of(SpaceKey{model, press, KeyFade{true, false}}, {192, 39});
    // The plate is the key's first child. The mark, a path shape, is drawn at opacity 0 while the
    // plate keeps its unpressed colour.
    EXPECT_EQ(blank->find("key-space")->children.front().fillPaint->color, colors.key.value_or(KeyboardMetrics::key()));
    const auto isMark = [](const ui::Node& n) { return n.shape && n.shape->kind == ui::ShapeKind::path; };
    EXPECT_EQ(drawnOpacity(blank->tree(), isMark), 0.0);
    // With the hint set to none, no path shape is drawn on the space key at all.
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.spaceBarHint = SpaceBarHint::none; });
    EXPECT_EQ(within(ui::Host::of(SpaceKey{model, press, KeyFade{}}, {192, 39})->tree(), isMark), nullptr)
        << "a plain plate";

    press->setDown(false);
    const std::string before = field->field().before().value_or("");
    // The host built earlier still performs its actions: "default" appends exactly one space to
    // the text before the cursor.
    EXPECT_TRUE(host->perform("key-space", "default"));
    EXPECT_EQ(field->field().before().value_or(""), before + " ") << "the default action types one space";
}

TEST_F(KeyViewsTest, MenusTakeTheThemesGlass) {
    const Rect space{{105, 216}, {192, 39}};
    KeyboardColors tinted = KeyboardColors::system();
    // A theme with a menu colour gets tinted glass, and a theme whose menu colour is reset gets
    // regular glass; the first glass node found in the tree is the one checked.
    tinted.menu = ui::Color(0.2, 0.4, 0.6, 0.5);
    KeyboardColors plain = KeyboardColors::system();
    plain.menu.reset();
    for (const auto& [colors, glass] : {std::pair{tinted, ui::Glass::tinted}, std::pair{plain, ui::Glass::regular}}) {
        auto host = ui::Host::of(HoldMenu{model, space, 44, ui::LayoutDirection::leftToRight}, {402, 260},
                                 ui::Env().with(keyboardColors, colors));
        const auto* pane = within(host->tree(), [](const ui::Node& n) { return n.glass.has_value(); });
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(*pane->glass, glass);
    }
    // A stop with no skill other than the automatic one shows no icon.
    auto skills = model->railSkills();
    skills[0].reset();
    KeyboardModel::Staging(*model).setRailSkills(skills);
    auto host = ui::Host::of(HoldMenu{model, space, 44, ui::LayoutDirection::leftToRight}, {402, 260});
    const auto* first = host->find("rail-0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(within(*first, [](const ui::Node& n) { return n.tag == "SkillTile" || n.shape.has_value(); }), nullptr);
    EXPECT_NE(within(*first, [](const ui::Node& n) { return n.text.has_value(); }), nullptr);
}

TEST_F(KeyViewsTest, KeyFacesCaptionsAndIds) {
    // Builds a lone key face at 60 by 43. The last flag asks for the wide layout, and the second
    // flag is passed as false.
    const auto caption = [&](const Key& key, bool wide, const ui::Env& env = {}) {
        auto host = ui::Host::of(KeyFace{key, model, std::make_shared<KeyPress>(), KeyFade{}, false, wide}, {60, 43}, env);
        return host;
    };
    auto phone = caption(Key::deleteKey(), false);
    const auto* symbol = within(phone->tree(), [](const ui::Node& n) { return !n.symbol.empty(); });
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->symbol, "delete.left");
    EXPECT_EQ(phone->find("key-delete")->a11y->label, KeyWords::deleteKey());

    auto wide = caption(Key::deleteKey(), true);
    const auto* placed = within(wide->tree(), [](const ui::Node& n) {
        return n.frameSpec->alignment == ui::Alignment::bottomTrailing() && n.frameSpec->maxWidth;
    });
    EXPECT_NE(placed, nullptr) << "a wide layout puts delete in its bottom trailing corner";

    // On a number pad's numbers page, the "7" key also shows "PQRS".
    KeyboardModel::Staging(*model).setFieldKeys(FieldKeys::pad(std::nullopt));
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    auto seven = caption(Key::charKey("7"), false);
    EXPECT_NE(within(seven->tree(), [](const ui::Node& n) { return n.text && n.text->text == "PQRS"; }), nullptr);

    auto picture = caption(Key::charKey("7"), false, ui::Env().with(keyboardIsPicture, true));
    EXPECT_EQ(picture->find("key-7"), nullptr);

    // The right-to-left return symbol is checked only when the model reports the picked language
    // as right to left.
    model->pickLanguage(KeyboardLanguage{"he"});
    if (model->info().rightToLeft) {
        auto rtl = caption(Key::returnKey(), false);
        EXPECT_NE(within(rtl->tree(), [](const ui::Node& n) { return n.symbol == "return.right"; }), nullptr);
    }
    EXPECT_EQ(KeyWords::name(KeyboardLanguage{"zz-unknown"}), KeyWords::name(KeyboardLanguage{"en"}))
        << "an unknown language is named as English is";
    // A frame whose second flag is true gets "-2" added to its id.
    EXPECT_EQ(KeyFrame({Key::shift(), {}, 0, std::nullopt, true}).id(), "key-shift-2");
}

TEST_F(KeyViewsTest, SkillKeysFillsAndMarks) {
    // Finds the first letter, in frame order, that has a skill loaded on it; the test stops if the
    // seeded skills put none on a letter.
    std::string letter;
    for (const auto& f : model->frames(402)) {
        if (f.key.is(Key::Kind::charKey) && model->hasSkill(f.key.text())) {
            letter = f.key.text();
            break;
        }
    }
    ASSERT_FALSE(letter.empty()) << "the loaded skills put one on a letter";
    const KeyboardColors colors = KeyboardColors::system();
    auto press = std::make_shared<KeyPress>();
    // Each call stores the hint in the settings before rendering the letter's face at 34 by 43.
    // plate returns the fill of the first rounded, filled shape it finds.
    const auto face = [&](SkillKeyHint hint, KeyFade fade = {}) {
        model->changeSettings([&](KeyboardModel::Settings& settings) { settings.skillKeyHint = hint; });
        return ui::Host::of(KeyFace{Key::charKey(letter), model, press, fade, false, false}, {34, 43});
    };
    const auto plate = [](ui::Host& host) {
        const auto* n = within(host.tree(), [](const ui::Node& n) {
            return n.shape && n.shape->kind == ui::ShapeKind::rounded && n.fillPaint;
        });
        return n ? n->fillPaint->color : std::nullopt;
    };
    const auto mark = [](ui::ShapeKind kind) {
        return [kind](const ui::Node& n) { return n.shape && n.shape->kind == kind; };
    };
    const auto isText = [](const ui::Node& n) { return n.text.has_value(); };

    // The brighter hint fills the plate with the marked colour, even on a trackpad. The dot hint
    // keeps the normal key colour, and a pressed key shows the pressed colour over the marked one.
    EXPECT_EQ(plate(*face(SkillKeyHint::brighter)), colors.marked);
    EXPECT_EQ(plate(*face(SkillKeyHint::brighter, {true, false})), colors.marked) << "the fill stays on a trackpad";
    EXPECT_EQ(plate(*face(SkillKeyHint::dot)), colors.key.value_or(KeyboardMetrics::key()));
    press->setDown(true);
    EXPECT_EQ(plate(*face(SkillKeyHint::brighter)), colors.pressed);
    press->setDown(false);

    // The dot hint draws a circle and the line hint a capsule. On a trackpad neither mark is drawn
    // and the caption sits at opacity 0, while off the trackpad the caption is at full opacity.
    EXPECT_NE(within(face(SkillKeyHint::dot)->tree(), mark(ui::ShapeKind::circle)), nullptr);
    EXPECT_NE(within(face(SkillKeyHint::line)->tree(), mark(ui::ShapeKind::capsule)), nullptr);
    for (const auto hint : {SkillKeyHint::dot, SkillKeyHint::line}) {
        auto blank = face(hint, {true, false});
        EXPECT_EQ(within(blank->tree(), mark(ui::ShapeKind::circle)), nullptr);
        EXPECT_EQ(within(blank->tree(), mark(ui::ShapeKind::capsule)), nullptr);
        EXPECT_EQ(drawnOpacity(blank->tree(), isText), 0.0) << "the caption hides on a trackpad";
    }
    EXPECT_EQ(drawnOpacity(face(SkillKeyHint::dot)->tree(), isText), 1.0);
    auto named = face(SkillKeyHint::none);
    // The key carries a single action. The typed text is compared in lower case, so the check
    // holds whatever case the letter is typed in.
    EXPECT_EQ(named->find(Key::charKey(letter).id())->handlers->actions.size(), 1u) << "the skill's";
    const std::string typed = field->field().before().value_or("");
    EXPECT_TRUE(named->perform(Key::charKey(letter).id(), "default"));
    EXPECT_EQ(platform::lowercased(field->field().before().value_or("")), typed + letter)
        << "the default action types the key";
}

TEST_F(KeyViewsTest, AWideShiftsCornerFollowsItsSecondFlag) {
    // On a wide shift the second flag picks the corner: bottom trailing when it is set, bottom
    // leading when it is not.
    for (const bool second : {false, true}) {
        auto host = ui::Host::of(KeyFace{Key::shift(), model, std::make_shared<KeyPress>(), KeyFade{}, second, true},
                                 {80, 43});
        const auto corner = second ? ui::Alignment::bottomTrailing() : ui::Alignment::bottomLeading();
        EXPECT_NE(within(host->tree(), [&](const ui::Node& n) {
                      return n.frameSpec->alignment == corner && n.frameSpec->maxWidth;
                  }), nullptr)
            << second;
    }
}

TEST_F(KeyViewsTest, TheLanguageMenuLiesOverTheKeysInTheHostsDirection) {
    // There are three languages and a right-to-left host. No menu is shown until showLanguageMenu
    // is called with the language key's rect.
    model->setLanguages({{"en"}, {"fr"}, {"ko"}}, {}, CurrencyKeys::dollar());
    auto host = keys(402, ui::Env().with(ui::layoutDirection, ui::LayoutDirection::rightToLeft));
    host->update();
    EXPECT_EQ(host->find("language-menu"), nullptr);
    const auto key = frame(Key::language());
    ASSERT_TRUE(key);
    ASSERT_TRUE(model->showLanguageMenu(key->rect));
    host->update();
    const auto* menu = host->find("language-menu");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> rows;
    // Collected in tree order, the menu's own identifier comes first and its rows follow in the
    // order the languages were set.
    identifiers(*menu, "language-", rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"language-menu", "language-en", "language-fr", "language-ko"}));

    const Rect french = model->languageMenu()->rows.at(1);
    // A move to the middle of the second row selects "fr" and nothing else. The language key stays
    // at 1 while other keys are dimmed to 0.25.
    model->languageMenuMoved({french.midX(), french.midY()}, key->rect);
    host->update();
    for (const char* code : {"en", "fr", "ko"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(host->find(std::string("language-") + code)->a11y->isSelected, std::string(code) == "fr");
    }
    EXPECT_EQ(drawnOpacity(host->tree(), "key-language"), 1.0) << "the menu's key stays lit";
    EXPECT_EQ(drawnOpacity(host->tree(), "key-q"), 0.25);

    // The keys never mirror; the menu reads from the host's leading side.
    EXPECT_LT(host->find("key-q")->frame.minX(), host->find("key-w")->frame.minX());
    EXPECT_EQ(host->find("key-q")->direction, ui::LayoutDirection::leftToRight);
    const auto* name = within(*host->find("language-fr"), [](const ui::Node& n) { return n.text.has_value(); });
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->direction, ui::LayoutDirection::rightToLeft);

    // Cancelling removes the menu and brings the keys back to full opacity.
    model->cancelLanguageMenu();
    host->update();
    EXPECT_EQ(host->find("language-menu"), nullptr);
    EXPECT_EQ(drawnOpacity(host->tree(), "key-q"), 1.0);
}

TEST_F(KeyViewsTest, TheTrackpadDimsEveryKeyAndFadesTheRailMenuOut) {
    auto host = keys();
    host->update();
    const auto space = frame(Key::space());
    ASSERT_TRUE(space);
    const platform::Point middle{space->rect.midX(), space->rect.midY()};
    auto& rail = model->rail();
    // With sliding on, a finger held on the middle of space until 0.4 s opens the menu. Moving 40
    // points right at 0.5 s turns it into a trackpad that had the menu up, so the rail is faded to
    // 0 and every key to 0.6.
    rail.setSlides(true);
    rail.down(0, middle);
    rail.move(middle, 0.4);
    ASSERT_TRUE(rail.isOpen());
    host->update();
    EXPECT_EQ(drawnOpacity(host->tree(), "key-space"), 1.0);
    EXPECT_EQ(drawnOpacity(host->tree(), "key-q"), 0.25);
    EXPECT_EQ(drawnOpacity(host->tree(), "rail"), 1.0);

    rail.move({middle.x + 40, middle.y}, 0.5);
    ASSERT_TRUE(rail.isTrackpad() && rail.menuWasUp());
    host->update();
    EXPECT_EQ(drawnOpacity(host->tree(), "rail"), 0.0) << "the menu stays, faded out";
    for (const char* key : {"key-space", "key-q"}) EXPECT_EQ(drawnOpacity(host->tree(), key), 0.6) << key;

    rail.cancel();
    // After a cancel, a new finger that slides at 1.05 s becomes a trackpad without the menu ever
    // opening, and then no rail node is built at all.
    rail.down(1, middle);
    rail.move({middle.x + 40, middle.y}, 1.05);
    ASSERT_TRUE(rail.isTrackpad() && !rail.menuWasUp());
    host->update();
    EXPECT_EQ(host->find("rail"), nullptr) << "a trackpad begun without the menu never shows it";
    EXPECT_EQ(drawnOpacity(host->tree(), "key-q"), 0.6);
}

TEST_F(KeyViewsTest, WhichBubbleShows) {
    struct Case {
        const char* name;
        bool preview = false;  // the user's character preview
        bool tablet = false;
        std::optional<Key> standing;  // the host's standing preview
        bool held = false;
        bool pad = false;
        bool upper = false;
        std::optional<std::string> shown;
    };
    // Each case starts from a fresh model and fresh presses, so no state carries over. Shift is
    // off, so the letters are lower case, and a tablet is laid out 820 wide.
    const std::vector<Case> cases{
        {"preview off", false, false, {}, false, false, false, {}},
        {"preview on", true, false, {}, false, false, false, "q"},
        {"always upper case", true, false, {}, false, false, true, "Q"},
        {"tablet", true, true, {}, false, false, false, {}},
        {"standing key on the page", false, false, Key::charKey("w"), false, false, false, "w"},
        {"standing key off the page", false, false, Key::charKey("1"), false, false, false, {}},
        {"space", false, false, Key::space(), false, false, false, {}},
        {"shift", false, false, Key::shift(), false, false, false, {}},
        {"delete", false, false, Key::deleteKey(), false, false, false, {}},
        {"return", false, false, Key::returnKey(), false, false, false, {}},
        {"under a held key's popup", true, false, {}, true, false, false, {}},
        {"number pad", false, false, Key::charKey("1"), false, true, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model = KeyboardModel::make(field);
        presses = KeyPresses::make();
        KeyboardModel::Staging(*model).setTablet(c.tablet);
        if (c.pad) KeyboardModel::Staging(*model).setFieldKeys(FieldKeys::pad(std::nullopt));
        KeyboardModel::Staging(*model).setShift(KeyboardModel::Shift::off);
        auto look = std::make_shared<KeyboardLook>();
        look->setCharacterPreview(c.preview);
        look->setAlwaysUppercase(c.upper);
        auto host = keys(c.tablet ? 820 : 402, ui::Env().with(keyboardLook, look).with(keyCalloutPreview, c.standing));
        host->update();
        // For the held case, the popup for "e" opens before "q" is touched.
        if (c.held) {
            const auto e = frame(Key::charKey("e"));
            ASSERT_TRUE(e && model->showHold(e->key, e->rect, platform::Point{e->rect.midX(), e->rect.midY()}));
        }
        // "q" is touched only when the page has it; on the number pad it has none, so only the
        // standing preview is in play.
        if (const auto q = frame(Key::charKey("q"), c.tablet ? 820 : 402)) {
            ASSERT_TRUE(host->touch("keyboard-keys", {ui::SpatialTouch{1, ui::TouchPhase::active,
                                                                       {q->rect.midX(), q->rect.midY()}}}));
        }
        host->update();
        // When no text is expected, no bubble may exist. Otherwise the bubble's first text must
        // match the expected character.
        const auto* bubble = host->findTag("KeyCallout");
        if (!c.shown) {
            EXPECT_EQ(bubble, nullptr);
            continue;
        }
        ASSERT_NE(bubble, nullptr);
        const auto* text = within(*bubble, [](const ui::Node& n) { return n.text.has_value(); });
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text->text, *c.shown);
        EXPECT_FALSE(bubble->hitTesting) << "a finger under the bubble still reaches the keys";
    }
}

TEST_F(KeyViewsTest, TabletsWidenAtEightHundredAndKeepTheirSecondShift) {
    // Tells whether delete sits in the bottom trailing corner with a max width, which is the wide
    // layout. A phone is never wide, even at 1000; a tablet turns wide at 800 and not at 799.
    const auto cornered = [&](double width) {
        auto host = keys(width);
        host->update();
        const auto* del = host->find("key-delete");
        return del && within(*del, [](const ui::Node& n) {
                   return n.frameSpec->alignment == ui::Alignment::bottomTrailing() && n.frameSpec->maxWidth;
               }) != nullptr;
    };
    EXPECT_FALSE(cornered(1000)) << "a phone is never wide";
    KeyboardModel::Staging(*model).setTablet(true);
    EXPECT_FALSE(cornered(799));
    EXPECT_TRUE(cornered(800));

    auto host = keys(800);
    host->update();
    int seconds = 0;
    // Every frame flagged as second must end in "-2" and appear in the tree under that explicit
    // id, and at least one such frame must exist.
    for (const auto& f : model->frames(800)) {
        if (!f.second) continue;
        ++seconds;
        EXPECT_TRUE(f.id().ends_with("-2"));
        EXPECT_NE(within(host->tree(), [&](const ui::Node& n) { return n.explicitId == f.id(); }), nullptr) << f.id();
    }
    EXPECT_GT(seconds, 0) << "the tablet's letters have a second shift";
}

TEST_F(KeyViewsTest, ExtremeWidthsStillLayOutFiniteKeys) {
    // At widths of 0 and 10000 the width is written back unchanged, no node gets a non-finite
    // frame, and every rail row keeps a finite top.
    for (const double width : {0.0, 10000.0}) {
        SCOPED_TRACE(width);
        auto host = keys(width);
        host->update();
        EXPECT_EQ(model->keysWidth(), width);
        EXPECT_EQ(within(host->tree(), [](const ui::Node& n) {
                      return !std::isfinite(n.frame.minX()) || !std::isfinite(n.frame.minY()) ||
                             !std::isfinite(n.frame.width()) || !std::isfinite(n.frame.height());
                  }), nullptr);
        for (const auto& row : model->rail().rows()) EXPECT_TRUE(std::isfinite(row.rect.minY()));
    }
}

TEST_F(KeyViewsTest, APageWithoutASpaceKeyStillGetsTheRailsRows) {
    // A number pad has no space key, yet the rail still gets its five rows.
    KeyboardModel::Staging(*model).setFieldKeys(FieldKeys::pad(std::nullopt));
    ASSERT_FALSE(frame(Key::space()));
    auto host = keys();
    host->update();
    EXPECT_EQ(model->rail().rows().size(), 5u);
    EXPECT_EQ(host->find("key-space"), nullptr);
}

}  // namespace
}  // namespace velmoran
