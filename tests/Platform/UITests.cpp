// The UI stand-in: layout, state and changes, touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "Platform/UI/Host.hpp"

namespace velmoran::platform::ui {
namespace {

using namespace std::chrono_literals;

// A fixed-size rectangle with an identifier, for tests that look up frames by id.
Node box(double w, double h, std::string id) { return Rectangle().framed(w, h).identifier(std::move(id)); }

// Sets only the width; height and the flexible bounds stay unset.
FrameSpec width(double w) {
    FrameSpec f;
    f.width = w;
    return f;
}

void expectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.minX(), expected.minX(), 1e-6) << what;
    EXPECT_NEAR(actual.minY(), expected.minY(), 1e-6) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-6) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-6) << what;
}

TEST(UILayout, StacksFramesPaddingAndPrioritiesPlaceTheirChildren) {
    const double line = 17 * lineHeightFactor;
    const std::string twenty(20, 'a');
    struct Case {
        const char* name;
        std::function<Node()> root;
        std::vector<std::pair<std::string, Rect>> frames;
    };
    // The host is 402 × 300 and centres the root. The row 50 + 10 + 30 = 90 wide starts at (402 -
    // 90) / 2 = 156, b at 156 + 60 = 216, a centred in the 40-point height at y 140. With no
    // spacing given, the spacer leaves 8 on each side: 300 - 100 - 16 = 184. A fixed-size text
    // keeps its 170 and centres on its 50-wide frame at 176, starting at 176 - 60 = 116.
    const std::vector<Case> cases{
        {"hstack centres its children across",
         [] { return HStack({box(50, 20, "a"), box(30, 40, "b")}, 10); },
         {{"a", {{156, 140}, {50, 20}}}, {"b", {{216, 130}, {30, 40}}}}},
        {"vstack aligns leading",
         [] { return VStack({box(50, 20, "a"), box(30, 40, "b")}, 0, HAlign::leading); },
         {{"a", {{176, 120}, {50, 20}}}, {"b", {{176, 140}, {30, 40}}}}},
        {"a spacer takes what is left",
         [] { return HStack({box(50, 20, "a"), Spacer().identifier("s"), box(50, 20, "b")}).framed(300, 20); },
         {{"a", {{51, 140}, {50, 20}}}, {"s", {{109, 150}, {184, 0}}}, {"b", {{301, 140}, {50, 20}}}}},
        {"padding insets its content",
         [] { return VStack({box(100, 20, "a")}).padding(10).identifier("p"); },
         {{"p", {{141, 130}, {120, 40}}}, {"a", {{151, 140}, {100, 20}}}}},
        {"a flexible frame fills up to its maximum",
         [] {
             // maxWidth infinity lets the frame take the host's full 402 while the box inside
             // stays 20 wide and centred at 191.
             FrameSpec f;
             f.maxWidth = infinity;
             f.height = 10;
             return box(20, 10, "a").framed(f).identifier("f");
         },
         {{"f", {{0, 145}, {402, 10}}}, {"a", {{191, 145}, {20, 10}}}}},
        {"priority gives the first text its room",
         [twenty] {
             // Both texts want 170 in 200 points; priority 1 gives the first its full width and
             // the second the 30 left.
             return HStack({Text(twenty).layoutPriority(1).identifier("first"), Text(twenty).identifier("second")})
                 .framed(width(200));
         },
         {{"first", {{101, 150 - line * 2 / 2 - 0}, {170, line}}}}},
        {"a text beside a spacer takes the room it needs",
         [twenty] { return HStack({Text(twenty).identifier("t"), Spacer()}).framed(width(200)); },
         {{"t", {{101, 150 - line / 2}, {170, line}}}}},
        {"fixed size lets a text overflow its frame",
         [twenty] { return Text(twenty).identifier("t").fixedSize().framed(50, 30); },
         {{"t", {{176 - 60, 150 - line / 2}, {170, line}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The root function captures c by reference; c lives in the vector for the whole of this
        // iteration.
        Host host([&](const Env&) { return c.root(); }, {402, 300});
        for (const auto& [id, expected] : c.frames) {
            const Node* node = host.find(id);
            ASSERT_NE(node, nullptr) << id;
            // For the priority case only widths are checked: the second text's 30 points hold 17,
            // two 8.5-point letters a line.
            if (std::string(c.name).starts_with("priority")) {
                EXPECT_NEAR(node->frame.width(), 170, 1e-6);
                EXPECT_NEAR(host.find("second")->frame.width(), 17, 1e-6) << "two letters a line";
                continue;
            }
            expectRect(node->frame, expected, id);
        }
    }
}

TEST(UILayout, ViewThatFitsTakesTheFirstAlternativeThatFits) {
    Host host(
        [](const Env&) {
            return ViewThatFits({Text(std::string(40, 'x')).identifier("long"), Text("short").identifier("short")});
        },
        {200, 100});
    // At 200 points the 340-wide text does not fit, so only the short alternative is in the tree,
    // at its natural 42.5.
    EXPECT_EQ(host.find("long"), nullptr);
    ASSERT_NE(host.find("short"), nullptr);
    EXPECT_NEAR(host.find("short")->frame.width(), 5 * 8.5, 1e-6);
}

// A row that measures its first child at several widths before placing.
struct MeasuringRow : Layout {
    std::vector<Size> seen;
    Size sizeThatFits(std::optional<double>, std::optional<double>, Subviews& children) override {
        seen.clear();
        // Proposals are tried in order on the first child only; seen is cleared first, so it keeps
        // the last pass's three answers.
        for (double w : {100.0, 10.0, 0.0}) seen.push_back(children.sizeThatFits(0, w, std::nullopt));
        double total = 0, tallest = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Size s = children.sizeThatFits(i, std::nullopt, std::nullopt);
            total += s.width;
            tallest = std::max(tallest, s.height);
        }
        // Ideal width is the sum of ideal widths and height the tallest, which placeSubviews
        // matches by placing each child at the running x.
        return {total, tallest};
    }
    void placeSubviews(Rect, Subviews& children) override {
        double x = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const Size s = children.sizeThatFits(i, std::nullopt, std::nullopt);
            children.place(i, {x, 0}, std::nullopt, std::nullopt);
            x += s.width;
        }
    }
};

TEST(UILayout, ACustomLayoutMeasuresAndPlacesItsChildren) {
    auto row = std::make_shared<MeasuringRow>();
    Host host([&](const Env&) { return CustomLayout(row, {Text("abcd").identifier("t"), box(10, 10, "b")}); });
    const Node* text = host.find("t");
    ASSERT_NE(text, nullptr);
    const double line = 17 * lineHeightFactor;
    ASSERT_EQ(row->seen.size(), 3u);
    // At 100 the four letters fit on one line, 34 wide; at 10 a letter goes on each line, 8.5 wide
    // and four lines tall.
    EXPECT_EQ(row->seen[0], (Size{34, line}));
    EXPECT_EQ(row->seen[1], (Size{8.5, 4 * line})) << "a letter a line";
    EXPECT_EQ(row->seen[2].width, 0);
    // b sits right after the text's ideal 34 points.
    EXPECT_NEAR(host.find("b")->frame.minX() - text->frame.minX(), 34, 1e-6);
}

// Asks each child's size at 402 points, places it at 100, 402 and 100 points
// wide, and asks again.
struct PlacingThrice : Layout {
    std::vector<Size> before, after;
    // Takes whatever is proposed, so the host decides its size.
    Size sizeThatFits(std::optional<double> w, std::optional<double> h, Subviews&) override {
        return {w.value_or(0), h.value_or(0)};
    }
    void placeSubviews(Rect, Subviews& children) override {
        before.clear();
        after.clear();
        for (std::size_t i = 0; i < children.size(); ++i) {
            before.push_back(children.sizeThatFits(i, 402, 40));
            // Each child is placed three times; the last placement, at 100, is what the tree
            // keeps.
            for (double w : {100.0, 402.0, 100.0}) children.place(i, {0, 0}, w, 40);
            after.push_back(children.sizeThatFits(i, 402, 40));
        }
    }
};

TEST(UILayout, WhatALayoutPassChangesInTheTreeIsMeasuredAnew) {
    auto layout = std::make_shared<PlacingThrice>();
    int made = 0;
    Host host([&](const Env&) {
        // made is reset whenever the root is evaluated, so after an update it counts only the
        // reader's builds since then.
        made = 0;
        return CustomLayout(layout, {ViewThatFits({Text(std::string(40, 'x')), Text("short")}),
                                     GeometryReader([&made](Size) {
                                         ++made;
                                         return box(10.0 * made, 10, "made");
                                     })});
    });
    host.update();
    ASSERT_EQ(layout->after.size(), 2u);
    // Placed at 100 points, the ViewThatFits keeps only its short text.
    EXPECT_NEAR(layout->before[0].width, 40 * 8.5, 1e-6);
    EXPECT_NEAR(layout->after[0].width, 5 * 8.5, 1e-6);
    // The reader's third content is not sized as its first, made for the same size.
    EXPECT_EQ(made, 3);
    ASSERT_NE(host.find("made"), nullptr);
    EXPECT_NEAR(host.find("made")->frame.width(), 30, 1e-6);
}

TEST(UILayout, ScrollViewsReportTheirContentAndScrollToAnElement) {
    // Set to -1 so that an offset of zero proves onScroll was called.
    Point offset{-1, -1};
    Size content, viewport;
    Host host([&](const Env&) {
        std::vector<Node> rows;
        for (int i = 0; i < 10; ++i) rows.push_back(box(100, 50, "row-" + std::to_string(i)));
        return ScrollView(VStack(std::move(rows), 0)).onScroll([&](Point o, Size c, Size v) {
            offset = o;
            content = c;
            viewport = v;
        });
    });
    host.update();
    EXPECT_EQ(offset, (Point{0, 0}));
    // Ten 50-point rows give 500 points of content in a 300-point viewport.
    EXPECT_EQ(content, (Size{402, 500}));
    EXPECT_EQ(viewport, (Size{402, 300}));
    ASSERT_TRUE(host.scrollTo("row-2"));
    // row-2 starts at 2 × 50 = 100 and is scrolled to the top of the viewport.
    EXPECT_EQ(offset, (Point{0, 100}));
    EXPECT_NEAR(host.find("row-2")->frame.minY(), 0, 1e-6);
    ASSERT_TRUE(host.scrollTo("row-9"));
    // row-9 would need 450, but the offset stops at 500 - 300 = 200.
    EXPECT_EQ(offset, (Point{0, 200})) << "no further than the end";
    EXPECT_FALSE(host.scrollTo("nowhere"));
}

TEST(UILayout, RightToLeftMirrorsHorizontalStacksOnly) {
    Host host([](const Env&) {
        return VStack({HStack({box(50, 20, "a"), box(30, 20, "b")}, 0).identifier("row"), box(10, 10, "below")}, 0)
            .environment(layoutDirection, LayoutDirection::rightToLeft);
    });
    const Node* a = host.find("a");
    const Node* b = host.find("b");
    // The row's first child goes right and its second starts at the row's leading, here left,
    // edge; the VStack keeps top to bottom.
    EXPECT_GT(a->frame.minX(), b->frame.minX());
    EXPECT_NEAR(b->frame.minX(), host.find("row")->frame.minX(), 1e-6);
    EXPECT_LT(a->frame.minY(), host.find("below")->frame.minY()) << "vertical order stays";
}

TEST(UILayout, RunawayTreesAndBadSizesLayOutWithoutFailing) {
    // Ten thousand nested stacks, each level moved into a new parent, one level at a time.
    Host deep([](const Env&) {
        Node node = box(10, 10, "leaf");
        for (int i = 0; i < 10000; ++i) {
            Node outer = VStack({});
            outer.children.push_back(std::move(node));
            node = std::move(outer);
        }
        return node;
    });
    deep.update();
    Host wide([](const Env&) {
        std::vector<Node> many;
        for (int i = 0; i < 10000; ++i) many.push_back(Text(std::to_string(i)));
        return HStack(std::move(many), 0);
    });
    EXPECT_NE(wide.findTag("HStack"), nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Proposed sizes that are not a number, negative, infinite or zero; each must still yield
    // finite frames for every text, including a 100000-letter one.
    for (Size size : {Size{nan, nan}, Size{-5, -5}, Size{infinity, infinity}, Size{0, 0}}) {
        Host host([](const Env&) { return VStack({Text(std::string(100000, 'w')), Text(""), Capsule()}); }, size);
        for (const Node* node : host.findAll("Text")) {
            EXPECT_TRUE(std::isfinite(node->frame.width()));
            EXPECT_TRUE(std::isfinite(node->frame.minY()));
        }
    }
}

// A node's rarely set parts live apart from it: a copy must own its own,
// and a node that never set them reads their defaults.
TEST(UINode, ACopyOwnsItsRarePartsAndUnsetPartsReadAsDefaults) {
    int tapped = 0;
    // The fill, clip and tap handler are rare parts; the copy then changes each, which must leave
    // original's untouched.
    Node original = Circle().fill(Color(1, 0, 0)).clipShape(Shape{}).onTap([&tapped] { ++tapped; });
    Node copy = original;
    copy.fillPaint = Paint(Color(0, 0, 1));
    copy.clip.reset();
    copy.handlers->tap = nullptr;
    ASSERT_TRUE(original.fillPaint && original.fillPaint->color);
    EXPECT_EQ(*original.fillPaint->color, Color(1, 0, 0));
    EXPECT_TRUE(original.clip.has_value());
    ASSERT_TRUE(std::as_const(original).handlers->tap);
    std::as_const(original).handlers->tap();
    EXPECT_EQ(tapped, 1);

    Node moved = std::move(copy);
    EXPECT_EQ(*moved.fillPaint->color, Color(0, 0, 1));
    EXPECT_FALSE(moved.clip);

    const Node plain = Rectangle();
    // written() tells whether a rare part has storage; a plain node has none for handlers, and
    // reading a default through const access must not create any.
    EXPECT_FALSE(plain.handlers.written());
    EXPECT_FALSE(plain.handlers->tap);
    // Unset handlers read as defaults: no tap, a 0.5 hold duration.
    EXPECT_EQ(plain.handlers->holdDuration, 0.5);
    EXPECT_FALSE(plain.handlers.written()) << "reading takes no storage";
    EXPECT_FALSE(plain.shadowSpec);
    EXPECT_EQ(plain.explicitId.value_or("none"), "none");
    EXPECT_EQ(plain.frameSpec->alignment, Alignment::center());
    EXPECT_TRUE(plain.a11y->identifier.empty());
    EXPECT_FALSE(plain.a11y.written() || plain.frameSpec.written()) << "reading takes no storage";

    Node framed = Text("a").padding(4).framed(10, 20);
    Node framedCopy = framed;
    framedCopy.frameSpec->width = 30;
    // Writes to the copy's nested child must not reach framed's child either.
    framedCopy.children[0].insets->top = 9;
    EXPECT_EQ(framed.frameSpec->width, 10);
    EXPECT_EQ(framed.children[0].insets->top, 4);
}

// A function most nodes leave unset calls as the function it holds, copies
// with the node, and an empty one is no function at all.
TEST(UINode, RarelySetFunctionsCallAsTheyHoldAndCopyWithTheNode) {
    Node reader = GeometryReader([](Size size) { return Text(std::to_string(static_cast<int>(size.width))); });
    Node copy = reader;
    // Clearing the original leaves the copy's function in place.
    reader.geometry = nullptr;
    EXPECT_FALSE(reader.geometry);
    ASSERT_TRUE(copy.geometry);
    EXPECT_EQ(copy.geometry(Size{12, 3}).text->text, "12");

    // Assigning an empty std::function reads back as unset, and calling it throws
    // bad_function_call as an empty std::function does.
    copy.geometry = std::function<Node(Size)>();
    EXPECT_FALSE(copy.geometry) << "an empty function is not kept as a set one";
    EXPECT_THROW(copy.geometry(Size{}), std::bad_function_call);

    const Node plain = EmptyView();
    EXPECT_FALSE(plain.envChange);
    Node dark = EmptyView().environment(colorScheme, ColorScheme::dark);
    ASSERT_TRUE(dark.envChange);
    // envChange maps an Env to the changed one; environment(colorScheme, dark) sets that key.
    EXPECT_EQ(dark.envChange(Env())[colorScheme], ColorScheme::dark);
}

// The host keeps texts' sizes between frames; no frame may show a stale one.
TEST(UILayout, TextsAreMeasuredAnewWhenTheyOrTheMeasurerChange) {
    // Answers 100 points a byte and counts its calls, to tell a fresh measurement from a kept one.
    struct Wide final : TextMeasurer {
        int asked = 0;
        Size measure(const TextContent& text, std::optional<double>) override {
            ++asked;
            return {100.0 * static_cast<double>(text.text.size()), 10};
        }
    };
    std::string said = "ab";
    Font font{17};
    std::optional<int> lines;
    Observers model;
    Host host([&](const Env&) {
        Node text = Text(said, font);
        text.text->lineLimit = lines;
        // A trailing spacer lets the text take exactly its measured width, so frame widths read
        // measured sizes.
        return HStack({std::move(text).identifier("said"), Spacer()}, 0);
    }, {1000, 100});
    host.observe(model);
    EXPECT_NEAR(host.find("said")->frame.width(), 17, 1e-9) << "half an em a character";
    said = "abcd";
    model.tell("said");
    EXPECT_NEAR(host.find("said")->frame.width(), 34, 1e-9);
    font.size = 10;
    model.tell("font");
    // Only the font size changed: four letters at 5 points each give 20, so a kept size must
    // depend on the font.
    EXPECT_NEAR(host.find("said")->frame.width(), 20, 1e-9);
    said = "w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w "
           "w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w "
           "w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w w";
    model.tell("said");
    // The long text wraps in 1000 points into several lines; a one-line limit must cut the height.
    const double wrapped = host.find("said")->frame.height();
    lines = 1;
    model.tell("lines");
    EXPECT_LT(host.find("said")->frame.height(), wrapped) << "a line limit counts";

    auto wide = std::make_shared<Wide>();
    host.setMeasurer(wide);
    said = "abc";
    model.tell("said");
    // A size kept from the old measurer would be wrong: three bytes at 100 give 300.
    EXPECT_NEAR(host.find("said")->frame.width(), 300, 1e-9) << "a new measurer answers at once";
    const int asked = wide->asked;
    model.tell("nothing");
    EXPECT_NEAR(host.find("said")->frame.width(), 300, 1e-9);
    // Telling an unrelated field evaluates again, but the same text and measurer reuse the kept
    // size.
    EXPECT_EQ(wide->asked, asked) << "an unchanged text keeps its size";
}

// ---- state and changes ----------------------------------------------------------

struct Counter {
    int seed;
    Node body(const Env& env) const {
        auto count = env.state("count", seed);
        return Text(std::to_string(count.get())).identifier("count").onTap([count] { count.set(count.get() + 1); });
    }
};

// Reads the test's locals through pointers so each evaluation sees their current values; hiding
// replaces the counter with an empty view.
struct Shown {
    const bool* show;
    const int* seed;
    Node body(const Env&) const {
        if (!*show) return EmptyView();
        return view(Counter{*seed});
    }
};

TEST(UIState, StateIsSeededOnceAndKeptByIdentity) {
    bool show = true;
    int seed = 5;
    Observers model;
    Host host([&](const Env&) { return view(Shown{&show, &seed}); });
    host.observe(model);
    EXPECT_EQ(host.find("count")->text->text, "5");
    EXPECT_TRUE(host.tap("count"));
    EXPECT_EQ(host.find("count")->text->text, "6");
    seed = 50;
    model.tell("seed");
    EXPECT_EQ(host.find("count")->text->text, "6") << "seeded only when first made";
    show = false;
    model.tell("show");
    // Hidden, the counter leaves the tree and its state goes with it.
    EXPECT_EQ(host.find("count"), nullptr);
    show = true;
    model.tell("show");
    EXPECT_EQ(host.find("count")->text->text, "50") << "a view made anew is seeded anew";
}

TEST(UIState, OnChangeFiresOnChangesOnlyAndOnceAtFirstWhenAsked) {
    int value = 1;
    Observers model;
    std::vector<std::pair<int, int>> seen, seenLater;
    Host host([&](const Env&) {
        // The first onChange fires once at the start, with old equal to new; the second fires only
        // on a change.
        return VStack({Text("a").onChange<int>(value, true, [&](const int& o, const int& n) { seen.emplace_back(o, n); }),
                       Text("b").onChange<int>(value, false,
                                               [&](const int& o, const int& n) { seenLater.emplace_back(o, n); })});
    });
    host.observe(model);
    host.update();
    model.tell("value");
    host.update();  // equal value: nothing
    value = 3;
    model.tell("value");
    host.update();
    // Telling with an equal value fires nothing, so the lists end with the one real change, 1 to
    // 3.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}}));
    EXPECT_EQ(seenLater, (std::vector<std::pair<int, int>>{{1, 3}}));
}

// Installs a manual clock on the shared main queue for each test, so tasks and timers move only
// when the test advances it; TearDown drains pending work before removing the clock.
class UITask : public ::testing::Test {
protected:
    void SetUp() override { MainQueue::shared().setClock(clock); }
    void TearDown() override {
        MainQueue::shared().drain();
        MainQueue::shared().setClock(nullptr);
    }
    // Drains before advancing so work queued by the last step runs at the current time, then
    // drains again so everything that came due runs.
    void advance(Clock::Duration d) {
        MainQueue::shared().drain();
        clock->advance(d);
        MainQueue::shared().drain();
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// Logs its start and one tick a second for as long as it runs; it never returns, so only the host
// ending it stops the log.
MainTask ticking(std::shared_ptr<std::vector<std::string>> log, std::string id) {
    log->push_back(id + " start");
    while (true) {
        co_await MainTask::sleep(1s);
        log->push_back(id + " tick");
    }
}

TEST_F(UITask, ATaskRestartsOnANewIdAndEndsWithItsNode) {
    auto log = std::make_shared<std::vector<std::string>>();
    std::string id = "x";
    bool shown = true;
    Observers model;
    Host host([&](const Env&) {
        if (!shown) return EmptyView();
        // The task is keyed by id, and the lambda copies id so each task logs the id it started
        // with.
        return Text("t").task(id, [log, id] { return ticking(log, id); });
    });
    host.observe(model);
    host.update();
    advance(1s);
    id = "y";
    model.tell("id");
    host.update();
    advance(1s);
    shown = false;
    model.tell("shown");
    host.update();
    advance(5s);
    // x ticks once, a new id ends it and starts y, which ticks once; once hidden, five more
    // seconds add nothing.
    EXPECT_EQ(*log, (std::vector<std::string>{"x start", "x tick", "y start", "y tick"}));
}

TEST_F(UITask, HoldsBeginAfterTheirThresholdAndButtonsRepeatWhileHeld) {
    std::vector<std::string> log;
    Host host([&](const Env& env) {
        return VStack({Text("hold").identifier("hold").onHold(
                           0.35, [&] { log.push_back("began"); }, [&] { log.push_back("ended"); }),
                       Text("repeat").identifier("repeat").repeatWhileHeld().onTap([&] { log.push_back("step"); }),
                       Text("say").identifier("say").onTap([&, announce = env.announcer()] {
                           announce("first");
                           announce("second");
                       })});
    });
    ASSERT_TRUE(host.press("hold"));
    // The hold threshold is 0.35 s: nothing at 340 ms, began at 350.
    advance(340ms);
    EXPECT_TRUE(log.empty());
    advance(10ms);
    EXPECT_EQ(log, (std::vector<std::string>{"began"}));
    // Release ends the hold at once, with no clock step needed.
    host.release("hold");
    EXPECT_EQ(log.back(), "ended");

    log.clear();
    ASSERT_TRUE(host.press("repeat"));
    EXPECT_EQ(log.size(), 1u) << "a repeating button acts at once";
    advance(500ms);
    advance(100ms);
    advance(100ms);
    host.release("repeat");
    advance(1s);
    // One step on press and three more while held for 700 ms; none in the second after release.
    EXPECT_EQ(log.size(), 4u);

    host.tap("say");
    // The announcer is taken from env in the body; announcements keep their order.
    EXPECT_EQ(host.announcements(), (std::vector<std::string>{"first", "second"}));
}

// ---- bodies kept by their inputs ------------------------------------------------

// A label that tells its inputs, so that its body runs only when they
// change; without a count of its bodies, one made anew every time.
struct Tile {
    std::string text;
    int* bodies;
    // The text is the only input reported; position, size and surroundings are not among them.
    std::optional<std::string> inputs(const Env&) const {
        if (!bodies) return std::nullopt;
        return text;
    }
    Node body(const Env&) const {
        // Counts runs so the test can tell a kept body from a rerun one.
        if (bodies) ++*bodies;
        return HStack({Text(text).identifier("tile-text"), Rectangle().framed(10, 10).identifier("tile-mark")}, 4)
            .onTap([] {});
    }
};

struct TileScreen {
    std::string text;
    double x;
    bool enabled;
    int* bodies;  // null: the labels are made anew
    Node label(const std::string& shown) const { return view(Tile{shown, bodies}); }
    Node body(const Env&) const {
        Node placed = label(text).framed(FrameSpec{}).position(x, 40);
        if (!enabled) std::move(placed).disabled();
        // Inside a reader the label is made at layout time.
        auto self = *this;
        return ZStack({std::move(placed), GeometryReader([self](Size size) {
                           // The offset depends on both the reader's size and x, so moves and
                           // resizes change where this label lands.
                           return self.label(self.text + "!").offset(size.width / 2 - self.x / 4, 0);
                       })});
    }
};

// Every node's place, identity and what it shows, in drawing order.
std::vector<std::string> described(const Node& root) {
    std::vector<std::string> out;
    std::vector<const Node*> pending{&root};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        out.push_back(node->path + " " + node->a11y->identifier + " " + (node->text ? node->text->text : "") + " " +
                      std::to_string(node->frame.minX()) + "," + std::to_string(node->frame.minY()) + " " +
                      std::to_string(node->frame.width()) + "x" + std::to_string(node->frame.height()) +
                      (node->disabledFlag ? " disabled" : "") + (node->handlers->tap ? " taps" : ""));
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(&*it);
    }
    return out;
}

TEST(UIKept, AKeptBodyRunsOnlyWhenItsInputsChangeAndShowsWhatAFreshOneWould) {
    std::string text = "one";
    double x = 100;
    double width = 300;
    bool enabled = true;
    int bodies = 0;
    Observers model;
    Host kept([&](const Env&) { return view(TileScreen{text, x, enabled, &bodies}); }, {width, 200});
    // fresh has no counter, so its labels are made anew on every evaluation and serve as the
    // reference the kept tree must match.
    Host fresh([&](const Env&) { return view(TileScreen{text, x, enabled, nullptr}); }, {width, 200});
    kept.observe(model);
    fresh.observe(model);
    EXPECT_EQ(described(kept.tree()), described(fresh.tree()));

    struct Step {
        const char* what;
        std::function<void()> change;
        bool runs;  // whether the kept labels' bodies run again
    };
    // Moves and resizes keep the labels' bodies, since only placement changes; a new text, an
    // enabled change or a new measurer must run them again. Going back to the earlier text still
    // counts as a change.
    const std::vector<Step> steps{
        {"nothing changed", [] {}, false},
        {"moved elsewhere", [&] { x = 160; }, false},
        {"laid out wider", [&] { width = 360; }, false},
        {"new text", [&] { text = "three"; }, true},
        {"disabled around it", [&] { enabled = false; }, true},
        {"enabled again", [&] { enabled = true; }, true},
        {"the text it showed before", [&] { text = "one"; }, true},
        {"texts measured another way", [&] {
             struct Wide final : TextMeasurer {
                 Size measure(const TextContent& text, std::optional<double>) override {
                     return {100.0 * static_cast<double>(text.text.size()), 10};
                 }
             };
             auto wide = std::make_shared<Wide>();
             kept.setMeasurer(wide);
             fresh.setMeasurer(wide);
         },
         true},
    };
    for (const auto& step : steps) {
        const int before = bodies;
        step.change();
        // Both hosts get the new size and then the same tell, so each step ends with both trees
        // evaluated under the same inputs.
        kept.setSize({width, 200});
        fresh.setSize({width, 200});
        model.tell("changed");
        EXPECT_EQ(described(kept.tree()), described(fresh.tree())) << step.what;
        if (step.runs)
            EXPECT_GT(bodies, before) << step.what;
        else
            EXPECT_EQ(bodies, before) << step.what;
    }
}

// A counter that tells its inputs but keeps state: made anew every time, so
// that a tap shows.
struct KeptCounter {
    int seed;
    // Its inputs, the seed, never change between taps, yet each tap must show the new count.
    int inputs(const Env&) const { return seed; }
    Node body(const Env& env) const {
        auto count = env.state("count", seed);
        return Text(std::to_string(count.get())).identifier("count").onTap([count] { count.set(count.get() + 1); });
    }
};

TEST(UIKept, ABodyWithStateIsMadeAnewAndItsStateLives) {
    Host host([&](const Env&) { return VStack({view(KeptCounter{5})}); });
    EXPECT_EQ(host.find("count")->text->text, "5");
    EXPECT_TRUE(host.tap("count"));
    EXPECT_EQ(host.find("count")->text->text, "6");
    EXPECT_TRUE(host.tap("count"));
    EXPECT_EQ(host.find("count")->text->text, "7");
}

// A counter whose text grows with its count, in a frame of its own size or
// not; it says when its body runs, what its change handler saw and which
// task it runs.
struct Growing {
    std::string id;
    bool framed;
    std::shared_ptr<std::vector<std::string>> log;
    // Each run logs, reads count, and keys both onChange and task to count, so a tap that changes
    // count should log one change and start one new task.
    Node body(const Env& env) const {
        log->push_back(id + " body");
        auto count = env.state("count", 1);
        const int now = count.get();
        Node text = Text(std::string(static_cast<std::size_t>(now), 'x'));
        // A fixed frame keeps the view's size whatever its text; without it the text's width grows
        // with count.
        if (framed) text = std::move(text).framed(120, 20);
        return std::move(text)
            .identifier(id)
            .onTap([count] { count.set(count.get() + 1); })
            .onChange<int>(now, false,
                           [log = log, id = id](const int& old, const int& n) {
                               log->push_back(id + " changed " + std::to_string(old) + "->" + std::to_string(n));
                           })
            .task(std::to_string(now), [log = log, id = id, now] {
                log->push_back(id + " task " + std::to_string(now));
                return MainTask();
            });
    }
};

TEST(UIKept, AViewWhoseOwnStateChangesIsMadeAgainAloneAndShowsWhatAWholeEvaluationWould) {
    auto log = std::make_shared<std::vector<std::string>>();
    int roots = 0;
    // "fixed" keeps its size; "loose" pushes the text beside it.
    Host host(
        [&](const Env&) {
            ++roots;
            return VStack({view(Growing{"fixed", true, log}),
                           HStack({view(Growing{"loose", false, log}), Text("beside").identifier("beside")}, 4)});
        },
        {300, 200});
    host.update();
    // Describes the tree as it stands, then sets the same size, which evaluates it whole, and
    // describes again.
    const auto whole = [&] {
        // The same tree evaluated whole, to compare with.
        const auto shown = described(host.tree());
        host.setSize({300, 200});
        return std::pair{shown, described(host.tree())};
    };

    log->clear();
    roots = 0;
    ASSERT_TRUE(host.tap("fixed"));
    host.update();
    EXPECT_EQ(roots, 0) << "nothing else is evaluated again";
    // Order: the body runs, the new task starts, then the change handler sees 1 to 2.
    EXPECT_EQ(*log, (std::vector<std::string>{"fixed body", "fixed task 2", "fixed changed 1->2"}));
    auto [shown, evaluated] = whole();
    EXPECT_EQ(shown, evaluated);

    // A body that answers another size moves what is around it.
    const double before = host.find("beside")->frame.minX();
    log->clear();
    ASSERT_TRUE(host.tap("loose"));
    std::tie(shown, evaluated) = whole();
    EXPECT_EQ(shown, evaluated);
    // loose grew by one x, pushing beside to the right.
    EXPECT_GT(host.find("beside")->frame.minX(), before);
    // Even with the extra whole evaluation, the handler and the task fire once for the change.
    EXPECT_EQ(std::count(log->begin(), log->end(), "loose changed 1->2"), 1);
    EXPECT_EQ(std::count(log->begin(), log->end(), "loose task 2"), 1);
}

// The word of a model, in a view of its own.
struct WordLine {
    // Holds the map by pointer, so each body reads the current word; at throws if the key is
    // missing.
    const std::map<std::string, std::string>* model;
    Node body(const Env&) const { return Text(model->at("word")).identifier("word").framed(120, 20); }
};

TEST(UIRouted, AFieldOnlyOneViewReadsMakesOnlyThatViewAgain) {
    std::map<std::string, std::string> values{{"word", "hi"}, {"other", "one"}};
    Observers model;
    int roots = 0;
    bool rootReadsWord = false;
    Host host(
        [&](const Env&) {
            ++roots;
            std::vector<Node> lines{view(WordLine{&values}), Text(values["other"]).identifier("other")};
            if (rootReadsWord) lines.push_back(Text(values["word"]).identifier("also"));
            return VStack(std::move(lines));
        },
        {300, 200});
    // Routes the field word to views of type WordLine only; other fields keep evaluating the whole
    // tree.
    host.observe(model, {{"word", {typeTag(typeid(WordLine))}}});
    host.update();
#ifdef NDEBUG
    const int checks = 0;
#else
    // Builds with assertions evaluate the whole tree after such a change too.
    const int checks = 1;
#endif

    roots = 0;
    values["word"] = "hello";
    model.tell("word");
    EXPECT_EQ(host.find("word")->text->text, "hello");
    EXPECT_EQ(roots, checks) << "the root is not evaluated again";
    const auto shown = described(host.tree());
    // Evaluating whole must reproduce the partly rebuilt tree.
    host.setSize({300, 200});
    EXPECT_EQ(shown, described(host.tree()));

    // Any other field, or one told together with it, evaluates the whole tree.
    roots = 0;
    values["other"] = "two";
    values["word"] = "hey";
    model.tell("word");
    model.tell("other");
    EXPECT_EQ(host.find("other")->text->text, "two");
    EXPECT_EQ(host.find("word")->text->text, "hey");
    // Both tells together make one whole evaluation, not two.
    EXPECT_EQ(roots, 1);

#ifndef NDEBUG
    // A view that reads the field and is not said to: the check tells.
    rootReadsWord = true;
    // The root now reads word itself; setSize and update take that in before the routed change is
    // told.
    host.setSize({300, 200});
    host.update();
    values["word"] = "again";
    model.tell("word");
    // The check reports it by throwing std::logic_error from update.
    EXPECT_THROW(host.update(), std::logic_error);
#endif
}

TEST(UITouch, DisabledElementsAndLayersThatTakeNoTouches) {
    int taps = 0;
    Host host([&](const Env&) {
        // The boxes sit centred, well away from (1, 1); above them lie a veil that takes no hits
        // and a fully transparent layer, and neither may take the tap.
        return ZStack({VStack({box(100, 40, "off").onTap([&] { ++taps; }).disabled(),
                               box(100, 40, "small").onTap([&] { ++taps; }).contentShapeOutset(Insets::all(20))},
                              0),
                       Rectangle().framed(402, 300).identifier("veil").allowsHitTesting(false),
                       box(402, 300, "glass").opacity(0)});
    });
    // A disabled element and a missing id both report that no tap happened.
    EXPECT_FALSE(host.tap("off"));
    EXPECT_FALSE(host.tap("missing"));
    EXPECT_TRUE(host.tap("small"));
    EXPECT_EQ(taps, 1);
    const Node* small = host.find("small");
    // 10 points below small is inside its 20-point outset.
    const Point justBelow{small->frame.midX(), small->frame.maxY() + 10};
    ASSERT_NE(host.hitTest(justBelow), nullptr);
    EXPECT_EQ(host.hitTest(justBelow)->a11y->identifier, "small") << "the enlarged area counts";
    EXPECT_EQ(host.hitTest({1, 1}), nullptr) << "the veil and the clear layer take nothing";
}

TEST(UITouch, NamedActionsAndAnchoredPreferences) {
    std::vector<std::string> done;
    Host host([&](const Env&) {
        return VStack({box(50, 20, "first").anchorPreference("insert"),
                       box(60, 30, "second")
                           .anchorPreference("insert")
                           .onTap([&] { done.push_back("tap"); })
                           .action("Undo", [&] { done.push_back("undo"); })},
                      0);
    });
    // Named actions run by name, "default" runs the tap, and an unknown name fails.
    EXPECT_TRUE(host.perform("second", "Undo"));
    EXPECT_TRUE(host.perform("second", "default"));
    EXPECT_FALSE(host.perform("second", "Redo"));
    EXPECT_EQ(done, (std::vector<std::string>{"undo", "tap"}));
    ASSERT_TRUE(host.preference("insert"));
    EXPECT_EQ(*host.preference("insert"), host.find("second")->frame) << "the later value wins";
    EXPECT_FALSE(host.preference("nothing"));
}

TEST(UITouch, SpatialTouchesReachTheirHandler) {
    std::vector<SpatialTouch> got;
    Host host([&](const Env&) {
        return box(100, 100, "pad").onSpatialTouches([&](const std::vector<SpatialTouch>& t) { got = t; });
    });
    // Touches are delivered as one list in their given order.
    ASSERT_TRUE(host.touch("pad", {{1, TouchPhase::active, {3, 4}}, {2, TouchPhase::ended, {5, 6}}}));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].phase, TouchPhase::ended);
}

TEST(UIColor, HexAndPairs) {
    // Six digits give red, green and blue: 1E, 1E and 1F are 30, 30 and 31 out of 255.
    EXPECT_EQ(Color::hex("#1E1E1F").resolve(Appearance::aqua), (RGBA{30 / 255.0, 30 / 255.0, 31 / 255.0, 1}));
    EXPECT_EQ(Color::hex("FF1E1E1F"), Color::hex("1E1E1F")) << "the top byte is dropped";
    // Three digits read as one six-digit number, 000FFF: red 0, green 15, blue 255.
    EXPECT_EQ(Color::hex("fff").resolve(Appearance::aqua), (RGBA{0, 15 / 255.0, 1, 1})) << "not expanded";
    for (const char* bad : {"", "#", "xyz", "123456789", "#12 34"})
        EXPECT_EQ(Color::hex(bad), Color::black()) << bad;
    const Color pair(Color::white(), Color::black());
    // A pair resolves to its second colour in darkAqua and its first otherwise.
    EXPECT_EQ(pair.resolve(Appearance::darkAqua), (RGBA{0, 0, 0, 1}));
    EXPECT_EQ(pair.resolve(Appearance::other), (RGBA{1, 1, 1, 1}));
}

}  // namespace
}  // namespace velmoran::platform::ui
