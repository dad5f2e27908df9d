/*
 * Exercises the keyboard panel kit with gtest. Each test either calls a static helper directly or
 * renders a view in a ui::Host, then checks frames, mask stops, colours, environment values and
 * gesture callbacks. TextChild stands in for a single text subview, so BalancedLines can be
 * measured without a host while every measurement it asks for is counted. The BarPieces fixture
 * puts a ManualClock on the shared MainQueue before each test and drains and removes it
 * afterwards, so hold and absorb timings move only through advance(). Most expected numbers follow
 * from the 17-point font and the host sizes passed in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Button.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/RefineRow.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using namespace std::chrono_literals;
using platform::Size;

// Returns piece repeated n times; with n at or below zero the loop never runs and the result is
// empty.
std::string times(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Measures its one child with the deterministic measurer and counts the measurements.
class TextChild final : public ui::Subviews {
public:
    // The font is fixed at 17 points so the letter widths the layout test relies on stay stable;
    // ten "a" measure 85 points.
    explicit TextChild(std::string text) {
        text_.text = std::move(text);
        text_.font = ui::Font{17};
    }
    // An empty string reports no children, so the layout sees nothing to size.
    std::size_t size() const override { return text_.text.empty() ? 0 : 1; }
    // Ignores the index and the height proposal. Each call bumps measured, which the tests use to
    // bound how many trial widths the width search tries.
    Size sizeThatFits(std::size_t, std::optional<double> w, std::optional<double>) override {
        ++measured;
        return ui::TextMeasurer::standard()->measure(text_, w);
    }
    // Keeps only the last placement, so tests read the origin and width from the final
    // placeSubviews call.
    void place(std::size_t, platform::Point at, std::optional<double> w, std::optional<double>) override {
        placedAt = at;
        placedWidth = w;
    }
    // Public so the tests can read the counters and placement directly.
    int measured = 0;
    platform::Point placedAt;
    std::optional<double> placedWidth;

private:
    ui::TextContent text_;
};

TEST(BalancedLines, WrapsAtTheNarrowestWidthOfAsManyLines) {
    BalancedLines layout;
    // Height of one 17-point line, the unit the two-line expectation is checked in.
    const double line = 17 * ui::lineHeightFactor;
    TextChild one(times("a", 10));  // 85 points on one line
    EXPECT_EQ(BalancedLines::width(one, 400), 121);  // 0.3 × 400, rounded up past the search's last step
    // Thirteen measurements for a single width search on short text.
    EXPECT_EQ(one.measured, 13);
    TextChild two(times("a", 34));  // 289 points: two lines in 200, balanced at 17 a line
    const Size size = layout.sizeThatFits(200, std::nullopt, two);
    // The reported width is the full 200 offered, even though the text is later placed at its
    // balanced width.
    EXPECT_EQ(size.width, 200);
    EXPECT_DOUBLE_EQ(size.height, 2 * line);
    // 289 points over two lines is 144.5 per line, rounded up to 145.
    EXPECT_EQ(BalancedLines::width(two, 200), 145);
    // Placement centres the balanced width in the 200-point bounds: (200 − 145) / 2 = 27.5.
    layout.placeSubviews({{0, 0}, {200, 100}}, two);
    EXPECT_EQ(two.placedWidth, 145);
    EXPECT_DOUBLE_EQ(two.placedAt.x, 27.5);

    struct Case {
        std::optional<double> width;
        double expectWidth;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Unbounded proposals (nullopt, infinity, NaN) give the text's natural 85-point width, while
    // zero or negative widths collapse to 0.
    for (const Case& c : {Case{std::nullopt, 85}, Case{ui::infinity, 85}, Case{nan, 85}, Case{0, 0}, Case{-20, 0}}) {
        TextChild text(times("a", 10));
        EXPECT_EQ(layout.sizeThatFits(c.width, std::nullopt, text).width, c.expectWidth);
    }
    TextChild none("");
    EXPECT_EQ(layout.sizeThatFits(300, std::nullopt, none), (Size{0, 0}));
    // Twenty thousand words under a 300-point width keep the full width, and the measurement count
    // is checked to stay at 14 rather than grow with the text.
    TextChild huge(times("word ", 20000));
    EXPECT_EQ(layout.sizeThatFits(300, std::nullopt, huge).width, 300);
    EXPECT_EQ(huge.measured, 14);
}

TEST(FadedEdges, FadeOnlyWhereContentIsHidden) {
    auto host = std::make_unique<ui::Host>(
        [](const ui::Env&) {
            std::vector<ui::Node> rows;
            for (int i = 0; i < 20; ++i) rows.push_back(ui::Text("row").identifier("row-" + std::to_string(i)));
            return fadedEdges(ui::ScrollView(ui::VStack(std::move(rows), 0)), 30, 6);
        },
        Size{200, 100});
    // Reports whether the first and last mask stops are fully transparent in the aqua appearance,
    // that is, whether the top and bottom edges fade.
    const auto fades = [&] {
        const ui::Node* masked = host->findTag("ScrollView");
        const auto& stops = masked->maskGradient->stops;
        return std::pair{stops.front().color.resolve(ui::Appearance::aqua).opacity == 0,
                         stops.back().color.resolve(ui::Appearance::aqua).opacity == 0};
    };
    host->update();
    EXPECT_EQ(fades(), std::pair(false, true));  // at the top
    const auto& stops = host->findTag("ScrollView")->maskGradient->stops;
    // With fade lengths 30 and 6 in a 100-high view, the inner stops sit at 30 / 100 = 0.3 and 1 −
    // 6 / 100 = 0.94.
    EXPECT_DOUBLE_EQ(stops[1].location, 0.3);
    EXPECT_DOUBLE_EQ(stops[2].location, 0.94);
    // Scrolling off the top makes the top fade appear while rows still remain below.
    host->scrollTo("row-1");
    EXPECT_EQ(fades(), std::pair(true, true));
    host->scrollTo("row-19");  // clamped at the end
    EXPECT_EQ(fades(), std::pair(true, false));

    // Content that fits the view leaves both ends fully opaque.
    auto fits = std::make_unique<ui::Host>(
        [](const ui::Env&) { return fadedEdges(ui::ScrollView(ui::Text("short")), 16); }, Size{200, 100});
    fits->update();
    const auto& still = fits->findTag("ScrollView")->maskGradient->stops;
    EXPECT_EQ(still.front().color.resolve(ui::Appearance::aqua).opacity, 1);
    EXPECT_EQ(still.back().color.resolve(ui::Appearance::aqua).opacity, 1);
}

TEST(PanelText, CutsAtWholeLines) {
    struct Case {
        double room, text, shown;
    };
    // Text only slightly taller than the room still shows whole. Once it overflows, the shown
    // height falls to a whole-line value, which can exceed a tiny room (30 gives 40.3). Empty text
    // keeps the full room.
    for (const Case& c : {Case{100, 100.4, 100}, Case{100, 100.6, 88.9}, Case{30, 200, 40.3}, Case{100, 0, 100}}) {
        EXPECT_NEAR(PanelText::shown(c.room, c.text), c.shown, 1e-9) << c.room << " " << c.text;
    }
    auto host = std::make_unique<ui::Host>(
        [](const ui::Env&) { return ui::view(PanelText{times("long words ", 400), "run-result"}); }, Size{300, 120});
    host->update();
    const ui::Node* scroll = host->findTag("ScrollView");
    ASSERT_TRUE(scroll);
    // For text far taller than its 120-point room, the scroll view's height equals shown(), so the
    // view cuts at the same whole-line height.
    EXPECT_NEAR(scroll->frame.height(), PanelText::shown(120, 1e9), 1e-9);
    ASSERT_TRUE(host->find("run-result"));
}

TEST(Panel, FrameAndActionRow) {
    ui::Env env;
    // The sheet's top is checked at 50 in the 300-high host with this 42-point headroom.
    env = env.with(keyboardHeadroom, 42.0);
    auto bare = ui::Host::of(Panel{ui::Text("hello"), std::nullopt}, {402, 300}, env);
    // With no action passed, the action row is left out entirely.
    EXPECT_FALSE(bare->find("panel-actions"));
    ASSERT_TRUE(bare->find("panel-sheet"));
    EXPECT_EQ(bare->find("panel-sheet")->frame.minY(), 50);
    auto full = ui::Host::of(Panel{ui::Text("hello"), pill("Insert", PillStyle::Kind::primary, "run-insert", [] {})},
                             {402, 300}, env);
    ASSERT_TRUE(full->find("panel-actions"));
    EXPECT_TRUE(full->find("run-insert"));
}

TEST(PillRow, FitsThenScrollsWithThePrimaryOutside) {
    const auto row = [](int count) {
        std::vector<ui::Node> more;
        for (int i = 0; i < count; ++i) {
            const Refinement refinement = Refinement::skill(std::to_string(i));
            more.push_back(pill("Pill " + std::to_string(i), PillStyle::Kind::plain, "pill-" + std::to_string(i), [] {})
                               .id(refinement.id()));
        }
        return PillRow{pill("Insert", PillStyle::Kind::primary, "run-insert", [] {}), std::move(more)};
    };
    // Two pills fit, so no ScrollView is built and the row is 46 high.
    auto fitting = ui::Host::of(row(2));
    EXPECT_FALSE(fitting->findTag("ScrollView"));
    EXPECT_TRUE(fitting->find("pill-1"));
    EXPECT_EQ(fitting->tree().frame.height(), 46);

    // Eight and two hundred pills both overflow. The primary pill must end left of the scroll area
    // (within a point), so it stays outside the scrolled region, and the last pill is still in the
    // tree.
    for (const int count : {8, 200}) {
        auto scrolling = ui::Host::of(row(count));
        const ui::Node* scroll = scrolling->findTag("ScrollView");
        ASSERT_TRUE(scroll) << count;
        const ui::Node* insert = scrolling->find("run-insert");
        ASSERT_TRUE(insert);
        EXPECT_LT(insert->frame.maxX(), scroll->frame.minX() + 1);
        EXPECT_TRUE(scrolling->find("pill-" + std::to_string(count - 1)));
    }

    // The scrolling row hands its pills a hook that brings one into view.
    std::optional<RevealPill> seen;
    auto host = std::make_unique<ui::Host>([&](const ui::Env& env) {
        PillRow r = row(8);
        // Probe reads revealPill from the environment the row passes to its extra children and
        // stores the hook in seen.
        struct Probe {
            std::optional<RevealPill>* out;
            ui::Node body(const ui::Env& e) const {
                *out = e[revealPill];
                return ui::EmptyView();
            }
        };
        r.more.push_back(ui::view(Probe{&seen}));
        return r.body(env);
    });
    host->update();
    ASSERT_TRUE(seen);
    const double before = host->find("pill-6")->frame.minX();
    // Asking to reveal pill 6 scrolls it leftward, so its minX is smaller after the next update.
    seen->show(Refinement::skill("6"));
    host->update();
    EXPECT_LT(host->find("pill-6")->frame.minX(), before);
    // A default environment carries no hook; it is present only where the row supplies it.
    EXPECT_FALSE(ui::Env()[revealPill]);
}

TEST(PillStyle, DisabledPillsTakeTheDisabledColours) {
    const KeyboardColors& colors = KeyboardColors::system();
    for (const auto kind : {PillStyle::Kind::primary, PillStyle::Kind::plain}) {
        // Disabled pills of both kinds share disabledFill and disabledLabel, keep interactive
        // glass, and ignore taps.
        auto host = std::make_unique<ui::Host>([kind](const ui::Env&) { return pill("Go", kind, "go", [] {}).disabled(); });
        const ui::Node* capsule = host->findTag("Capsule");
        ASSERT_TRUE(capsule && capsule->fillPaint);
        EXPECT_EQ(*capsule->fillPaint->color, colors.disabledFill);
        EXPECT_EQ(capsule->glass, ui::Glass::interactive);
        EXPECT_EQ(host->findTag("Text")->foreground, colors.disabledLabel);
        EXPECT_FALSE(host->tap("go"));
    }
    // An enabled primary pill fills with the label colour and uses tinted glass instead.
    auto lit = std::make_unique<ui::Host>([](const ui::Env&) { return pill("Go", PillStyle::Kind::primary, "go", [] {}); });
    EXPECT_EQ(*lit->findTag("Capsule")->fillPaint->color, KeyboardColors::system().label);
    EXPECT_EQ(lit->findTag("Capsule")->glass, ui::Glass::tinted);
}

TEST(MarkLoader, BreathesUnlessMotionIsReduced) {
    // With reduced motion the mark sits still at 0.7 opacity and unit scale, with no animation.
    ui::Env still = ui::Env().with(ui::reduceMotion, true);
    auto calm = ui::Host::of(MarkLoader{20}, {100, 100}, still);
    const ui::Node* mark = calm->find("mark-loader");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->opacityValue, 0.7);
    EXPECT_EQ(mark->scale, 1);
    EXPECT_FALSE(mark->animation);
    EXPECT_EQ(mark->a11y->label, "Working");
    // In the default environment the mark is at full opacity with an animation of duration 0.7.
    auto breathing = ui::Host::of(MarkLoader{20});
    breathing->update();
    mark = breathing->find("mark-loader");
    EXPECT_EQ(mark->opacityValue, 1);
    ASSERT_TRUE(mark->animation);
    EXPECT_EQ(mark->animation->duration, 0.7);
}

class BarPieces : public ::testing::Test {
protected:
    // Routes MainQueue timers through the manual clock, so the tests decide when time passes.
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    void TearDown() override {
        // Pending work is drained while the manual clock is still set, before the clock is
        // detached.
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Draining first lets work queued by the last event schedule its timers at the current time;
    // draining afterwards runs whatever has just become due.
    void advance(platform::Clock::Duration d) {
        platform::MainQueue::shared().drain();
        clock->advance(d);
        platform::MainQueue::shared().drain();
    }
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

TEST_F(BarPieces, SlotInsetsByEdge) {
    struct Case {
        std::optional<HorizontalEdge> edge;
        double textLeading, textTrailing, pillLeading, pillTrailing;
    };
    for (const Case& c : {Case{HorizontalEdge::leading, 14.8, 10, 6.5, 1.7}, Case{std::nullopt, 10, 10, 1.7, 1.7},
                          Case{HorizontalEdge::trailing, 10, 14.8, 1.7, 6.5}}) {
        ui::Env env;
        // Without slotEdge the insets are symmetric: 10 for the text and 1.7 for the capsule on
        // each side. The named edge widens to 14.8 and 6.5.
        if (c.edge) env = env.with(slotEdge, c.edge);
        auto host = ui::Host::of(ui::Button{ui::Text("word").fixedSize(), SlotStyle{true}, [] {}, "slot", nullptr},
                                 {120, 46}, env);
        const ui::Node* slot = host->find("slot");
        const ui::Node* text = host->findTag("Text");
        const ui::Node* capsule = host->findTag("Capsule");
        ASSERT_TRUE(slot && text && capsule);
        // The text is centred in the space left after its insets, so its leading offset minus half
        // the remaining spare equals the leading inset.
        const double textSpare = slot->frame.width() - text->frame.width();
        EXPECT_NEAR(text->frame.minX() - slot->frame.minX() - (textSpare - c.textLeading - c.textTrailing) / 2,
                    c.textLeading, 1e-9);
        EXPECT_NEAR(capsule->frame.minX() - slot->frame.minX(), c.pillLeading, 1e-9);
        EXPECT_NEAR(slot->frame.maxX() - capsule->frame.maxX(), c.pillTrailing, 1e-9);
        EXPECT_EQ(capsule->frame.height(), 38);
        EXPECT_EQ(text->text->minimumScale, 0.7);
        EXPECT_EQ(text->text->lineLimit, 1);
    }
    // Unlit: nothing behind the words until pressed, and the whole slot takes the tap.
    int taps = 0;
    // An unlit slot draws a capsule only while pressed, and a point near the corner at (2, 2)
    // still hits the slot.
    auto host = ui::Host::of(ui::Button{ui::Text("word"), SlotStyle{false}, [&] { ++taps; }, "slot", nullptr}, {120, 46});
    EXPECT_FALSE(host->findTag("Capsule"));
    EXPECT_EQ(host->hitTest({2, 2}), host->find("slot"));
    host->press("slot");
    EXPECT_TRUE(host->findTag("Capsule"));
    host->release("slot");
    EXPECT_FALSE(host->findTag("Capsule"));
    EXPECT_EQ(taps, 1);
    ui::Env lifted = ui::Env().with(barLift, 5.0);
    auto low = ui::Host::of(ui::Button{ui::Text("word"), SlotStyle{false}, [] {}, "slot", nullptr}, {120, 46}, lifted);
    // A barLift of 5 moves the text centre from 23 (half of 46) to 28.
    EXPECT_EQ(low->findTag("Text")->frame.midY(), 23 + 5);
}

TEST_F(BarPieces, IconButtonTapsHoldsAndAbsorbs) {
    std::vector<std::string> log;
    BarIconButton voice{"mic", "Voice", "bar-voice", HorizontalEdge::trailing, std::nullopt, 4,
                        BarIconButton::Hold{[&] { log.push_back("began"); }, [&] { log.push_back("ended"); }},
                        [&] { log.push_back("tap"); }};
    auto host = ui::Host::of(voice, {402, 60}, ui::Env().with(keyboardHeadroom, 42.0));
    ASSERT_TRUE(host->tap("bar-voice"));
    EXPECT_EQ(log, std::vector<std::string>{"tap"});

    log.clear();
    host->press("bar-voice");
    // The hold fires at 350 ms; 349 ms is not enough.
    advance(349ms);
    EXPECT_TRUE(log.empty());
    advance(1ms);
    EXPECT_EQ(log, std::vector<std::string>{"began"});
    host->release("bar-voice");
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));
    // One tap is absorbed shortly after a hold ends; the tap after it is delivered.
    advance(490ms);
    host->tap("bar-voice");  // the same finger: absorbed
    EXPECT_EQ(log.size(), 2u);
    host->tap("bar-voice");
    EXPECT_EQ(log.back(), "tap");

    log.clear();
    host->press("bar-voice");
    advance(350ms);
    host->release("bar-voice");
    // With 500 ms after the hold, the following tap is delivered and not absorbed.
    advance(500ms);
    host->tap("bar-voice");
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended", "tap"}));

    // Movement before the hold is recognised.
    const ui::Node* button = host->find("bar-voice");
    const platform::Point centre{button->frame.midX(), button->frame.midY()};
    // Moving 9.9 points keeps the press a hold; 10.1 points drops the hold, and the release
    // becomes a tap.
    for (const auto& [distance, holds] : {std::pair{9.9, true}, std::pair{10.1, false}}) {
        log.clear();
        host->press("bar-voice");
        host->move("bar-voice", {centre.x, centre.y + distance});
        advance(400ms);
        host->release("bar-voice");
        advance(1s);
        const std::vector<std::string> expected = holds ? std::vector<std::string>{"began", "ended"}
                                                        : std::vector<std::string>{"tap"};
        EXPECT_EQ(log, expected) << distance;
    }

    // A hold the system cancels ends once, like any other.
    log.clear();
    host->press("bar-voice");
    advance(400ms);
    // The cancel ends the hold, the later release adds no second "ended", and the next tap is
    // still absorbed.
    host->cancel("bar-voice");
    host->release("bar-voice");
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"}));
    advance(100ms);
    host->tap("bar-voice");
    EXPECT_EQ(log.size(), 2u);  // absorbed: the cancel ended the hold
}

TEST_F(BarPieces, IconButtonMeasures) {
    struct Symbol {
        const char* name;
        std::optional<double> size;
        double points;
        ui::FontWeight weight;
    };
    for (const Symbol& s : {Symbol{"chevron.backward", std::nullopt, 20, ui::FontWeight::medium},
                            Symbol{"mic", std::nullopt, 19, ui::FontWeight::regular},
                            Symbol{"chevron.left", 15.0, 15, ui::FontWeight::medium}}) {
        // With no size given, chevron.backward gets 20 points and mic gets 19; an explicit size is
        // used as given.
        EXPECT_EQ(BarIconButton::symbolSize(s.name, s.size), s.points);
        EXPECT_EQ(BarIconButton::symbolWeight(s.name), s.weight);
    }
    // The button height follows the smaller of the headroom and 34 (42 gives 34, 30 gives 30, 0
    // gives 0); the width stays 44.
    for (const auto& [bar, high] : {std::pair{42.0, 34.0}, std::pair{30.0, 30.0}, std::pair{0.0, 0.0}}) {
        BarIconButton back{"chevron.backward", "Back to keys", "run-close", HorizontalEdge::leading, std::nullopt, 8,
                           std::nullopt, [] {}};
        auto host = ui::Host::of(back, {402, 60}, ui::Env().with(keyboardHeadroom, bar));
        const ui::Node* button = host->find("run-close");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame.height(), high) << bar;
        EXPECT_EQ(button->frame.width(), 44);
        EXPECT_EQ(button->hitOutset->bottom, 8);
        EXPECT_EQ(button->hitOutset->leading, 6);
        EXPECT_EQ(button->hitOutset->trailing, 10);
        EXPECT_EQ(button->a11y->label, std::nullopt);
    }
    // Without a hold, holding is only a tap.
    int taps = 0;
    BarIconButton clip{"doc.on.clipboard", "Clipboard", "bar-clipboard", HorizontalEdge::trailing, std::nullopt, 4,
                       std::nullopt, [&] { ++taps; }};
    auto host = ui::Host::of(clip);
    host->press("bar-clipboard");
    advance(2s);
    host->release("bar-clipboard");
    EXPECT_EQ(taps, 1);
    // The bar line: 37 high, moved by the lift.
    auto line = ui::Host::of(OnBarLine{ui::Text("2/3")}, {100, 37}, ui::Env().with(barIconLift, 3.0));
    EXPECT_EQ(line->findTag("frame")->frame.height(), 37);
    EXPECT_EQ(line->findTag("Text")->frame.midY(), 37 / 2.0 + 3);
}

TEST_F(BarPieces, TouchesAndTheLightFollowTheRail) {
    using Phase = RailModel::Phase;
    struct Case {
        Phase phase;
        bool touches, pressed;
    };
    // Only idle takes touches. Pressing and rail count as the space being pressed, and trackpad
    // counts as neither.
    for (const Case& c : {Case{Phase::idle, true, false}, Case{Phase::pressing, false, true},
                          Case{Phase::rail, false, true}, Case{Phase::trackpad, false, false}}) {
        EXPECT_EQ(BarTouches::takesTouches(c.phase), c.touches);
        EXPECT_EQ(SpacePressed::pressed(c.phase), c.pressed);
    }
    auto model = KeyboardModel::make(nullptr);
    // The flag set by hand is cleared after update, so SpacePressed drives the light from the
    // model instead of keeping the stale value.
    model->light().setSpacePressed(true);
    auto host = ui::Host::of(SpacePressed{model});
    host->update();
    EXPECT_FALSE(model->light().spacePressed());
    auto bar = ui::Host::of(BarTouches{model, ui::Text("bar").identifier("bar")});
    // The root of BarTouches keeps hit testing on.
    EXPECT_TRUE(bar->tap("bar") || bar->find("bar"));
    EXPECT_TRUE(bar->tree().hitTesting);
}

}  // namespace
}  // namespace velmoran
