// Reading, taking back and selections over scripted host fields that lag,
// window and misbehave, on a manual clock.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "VelmoranKit/Keyboard/FieldWork.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using Habits = platform::HostTextField::Habits;
using platform::MainTask;

template <class T>
MainTask awaitJob(FieldWork::Job<T> job, std::shared_ptr<std::optional<T>> out) {
    out->emplace(co_await job);
}

class FieldWorkTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::shared().setClock(clock); }
    void TearDown() override {
        platform::MainQueue::shared().drain();
        platform::MainQueue::shared().setClock(nullptr);
    }
    // Runs a job to its end, moving the clock a pause at a time.
    template <class T>
    T run(FieldWork::Job<T> job) {
        auto out = std::make_shared<std::optional<T>>();
        auto task = awaitJob(std::move(job), out);
        platform::MainQueue::shared().drain();
        for (int i = 0; i < 100000 && !out->has_value(); ++i) {
            clock->advance(10ms);
            platform::MainQueue::shared().drain();
        }
        EXPECT_TRUE(out->has_value()) << "the job never ended";
        return out->value_or(T{});
    }
    double seconds() const { return std::chrono::duration<double>(clock->now().time_since_epoch()).count(); }

    std::shared_ptr<ScriptedField> field(Habits habits, std::string_view before, std::string_view selected = {},
                                         std::string_view after = {}) {
        auto f = std::make_shared<ScriptedField>(std::move(habits));
        f->field().set(before, selected, after);
        return f;
    }
    FieldWork work(const std::shared_ptr<ScriptedField>& f) { return FieldWork{f}; }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

Habits windowed(std::size_t window, bool counts = false) {
    Habits h;
    h.remote = true;
    h.window = window;
    if (counts) h.answers = platform::HostTextField::Answers::counts;
    return h;
}

std::string letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7) % 26);
    return s;
}

TEST_F(FieldWorkTest, StaticRules) {
    struct Plain {
        const char* text;
        bool plain;
        bool simple;
    } plains[] = {
        {"", true, true},           {"hello, world", true, true}, {"e\u0301", false, false},
        {"\u00e9", true, true},     {"a\rb", false, false},       {"\u05e9\u05dc", false, true},
        {"\u10d0", false, true},    {"👍🏽", false, false},        {"\u0915", false, false},
    };
    for (const auto& c : plains) {
        EXPECT_EQ(FieldWork::plain(c.text), c.plain) << c.text;
        EXPECT_EQ(FieldWork::simple(c.text), c.simple) << c.text;
    }

    const std::string longText = "\u0301a" + std::string(298, 'b');
    struct Reach {
        std::string shown;
        std::string piece;
    } reaches[] = {
        {"", ""},
        {"short", "short"},
        {longText, std::string(298, 'b')},               // starts right after the "a"
        {"\u0301xyz", "yz"},                             // a short text whose first character fails
        {"\uFFFDabc", "bc"},
    };
    for (const auto& c : reaches) EXPECT_EQ(FieldWork::reach(c.shown), c.piece) << c.shown;

    struct Same {
        FieldSight a, b;
        bool same;
    } sames[] = {
        {{"abc", "x", ""}, {"xbc", "x", ""}, false},
        {{"bc", "x", ""}, {"abc", "x", ""}, true},
        {{"bc", "", ""}, {"bc", "x", ""}, false},
        {{"", "xy", ""}, {"", "x", "sel"}, true},
    };
    for (const auto& c : sames) EXPECT_EQ(FieldWork::same(c.a, c.b), c.same) << c.a.before << "/" << c.b.before;

    struct Distance {
        FieldSight now, sight;
        std::optional<std::int64_t> d;
    } distances[] = {
        {{"hello wor", "ld", ""}, {"hello", " world", ""}, -4},
        {{"hello", " world", ""}, {"hello wor", "ld", ""}, 4},
        {{"a😀", "b", ""}, {"a", "😀b", ""}, -2},   // UTF-16 units
        {{"abab", "abab", ""}, {"ab", "ab", ""}, std::nullopt},  // found twice
        {{"", "", ""}, {"", "", ""}, std::nullopt},
    };
    for (const auto& c : distances) EXPECT_EQ(FieldWork::distance(c.now, c.sight), c.d) << c.now.before;

    const std::string units1000(1000, 'x');
    EXPECT_TRUE(FieldWork::showsAll(units1000));
    EXPECT_FALSE(FieldWork::showsAll(units1000 + "x"));
    EXPECT_FALSE(FieldWork::showsAll("a  b"));

    struct Start {
        std::string selected, lead;
        FieldWork::Reading reading;
        std::optional<std::size_t> at;
    } starts[] = {
        {"world", "hello ", {"say hello world", false}, 10},
        {"world", "o ", {"go world, no world", false}, std::nullopt},  // ambiguous
        {"head  tail", "x ", {"x head middle tail", false}, 2},
        {"head  tail", "x ", {"x head middle tale", false}, std::nullopt},
        {"all", "", {"all of it", true}, 0},
        {"all", "", {"all of it", false}, std::nullopt},
    };
    for (const auto& c : starts) EXPECT_EQ(FieldWork::start(c.selected, c.lead, c.reading), c.at) << c.reading.text;
}

TEST_F(FieldWorkTest, CalmWaitsForEnoughEqualLooks) {
    for (auto [patience, looks] : {std::pair{8, 2}, std::pair{25, 8}}) {
        auto f = field({}, "abc");
        const double began = seconds();
        run(FieldWork{f, 10ms, patience}.calm());
        EXPECT_NEAR(seconds() - began, looks * 0.01, 1e-6) << patience;
    }
}

TEST_F(FieldWorkTest, TextBeforeSteppingBackThroughAWindow) {
    const std::string text = letters(100);
    {  // not remote: whatever it shows, at once
        auto f = field({}, text);
        EXPECT_EQ(run(work(f).textBefore(10)), (FieldWork::Reading{text, true}));
        EXPECT_EQ(f->field().moves(), 0);
    }
    {  // remote with a selection, or already long enough: at once
        auto f = field(windowed(30), text, "sel");
        EXPECT_EQ(run(work(f).textBefore(4000)).whole, false);
        auto g = field(windowed(30), text);
        EXPECT_EQ(run(work(g).textBefore(20)), (FieldWork::Reading{text.substr(70), false}));
        EXPECT_EQ(g->field().moves(), 0);
    }
    for (bool counts : {false, true}) {  // 30 characters each side: 30, 30, 30, 10
        auto f = field(windowed(30, counts), text, "", "tail");
        EXPECT_EQ(run(work(f).textBefore(4000)), (FieldWork::Reading{text, true})) << counts;
        EXPECT_EQ(f->field().beforeCaret(), text);
        EXPECT_EQ(f->field().afterCaret(), "tail");
    }
    {  // an emoji in a host that moves by characters: the measure switches once
        Habits h = windowed(30);
        h.movesByCharacters = true;
        const std::string mixed = letters(40) + "😀" + letters(40);
        auto f = field(h, mixed, "", " end");
        EXPECT_EQ(run(work(f).textBefore(4000)), (FieldWork::Reading{mixed, true}));
        EXPECT_EQ(f->field().beforeCaret(), mixed);
    }
    {  // limit 0 and a huge before-text
        auto f = field(windowed(30), text);
        EXPECT_EQ(run(work(f).textBefore(0)).text, text.substr(70));
        const std::string huge = letters(100000);
        auto g = field({}, huge);
        EXPECT_EQ(run(work(g).textBefore(4000)).text.size(), huge.size());
    }
}

TEST_F(FieldWorkTest, CountedWaitsJudgeAtTheFifthSteadyLookAndGiveUpInBounds) {
    // The counter moves once per answer and then holds: truth steps back,
    // judges after five steady looks, then forward and again.
    auto f = field(windowed(3, true), "hello", "", "!");
    const double began = seconds();
    EXPECT_EQ(run(work(f).truth(platform::toUtf32("hello"))), "llo");
    EXPECT_NEAR(seconds() - began, 0.08 + 0.05 + 0.05, 1e-6);
    EXPECT_EQ(f->field().beforeCaret(), "hello");

    // A host that never answers: each wait ends after 100 pauses and the
    // caret is put back.
    Habits silent = windowed(3, true);
    silent.lagSeconds = 1e9;
    auto g = field(silent, "hello", "", "!");
    const double start = seconds();
    EXPECT_EQ(run(work(g).truth(platform::toUtf32("hello"))), std::nullopt);
    EXPECT_LE(seconds() - start, 0.08 + 1.01 + 1e-6);
    EXPECT_EQ(g->field().beforeCaret(), "hello");

    // A churning counter never settles either.
    Habits churn = windowed(3);
    churn.answers = platform::HostTextField::Answers::churns;
    auto c = field(churn, "hello", "", "!");
    EXPECT_EQ(run(work(c).truth(platform::toUtf32("hello"))), std::nullopt);
    EXPECT_EQ(c->field().beforeCaret(), "hello");
}

TEST_F(FieldWorkTest, StandsAndMade) {
    auto local = field({}, "lo");
    auto remote = field(windowed(3), "hello");
    EXPECT_FALSE(work(local).stands(""));
    EXPECT_FALSE(work(local).stands("hello"));
    EXPECT_TRUE(work(field(windowed(3), "hi hello")).stands("hello"));
    EXPECT_FALSE(work(field({}, "x", "sel")).stands("x"));

    struct Made {
        std::string field;
        std::string text;
        std::string lead;
        std::optional<std::string> made;
    } cases[] = {
        {"so dont", "dont", "so ", std::nullopt},          // left as it was
        {"so don’t", "dont", "so ", "don’t"},              // only an apostrophe added
        {"so Dont", "dont", "so ", std::nullopt},          // a letter's case changed
        {std::string(290, 'x'), "dont", "", std::nullopt},  // too long to trust without a lead
        {"don’t", "dont", "", "don’t"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(work(field({}, c.field)).made(c.text, c.lead)), c.made) << c.field;
}

TEST_F(FieldWorkTest, TakeBackAndItsMend) {
    auto plainWord = field({}, "say abc");
    EXPECT_TRUE(work(plainWord).takeBack("abc"));
    EXPECT_EQ(plainWord->field().deletions(), 3);
    EXPECT_EQ(plainWord->field().text(), "say ");

    // A lone combining mark joined to the letter before it: one deletion
    // takes both, and the letter goes back in.
    auto joined = field({}, "cafe\u0301");
    EXPECT_TRUE(work(joined).takeBack("\u0301"));
    EXPECT_EQ(joined->field().deletions(), 1);
    EXPECT_EQ(joined->field().text(), "cafe");

    EXPECT_FALSE(work(field(windowed(30), "cafe\u0301")).takeBack("e\u0301")) << "remote, not plain";

    // A host that ignores deletions: nothing was taken back.
    Habits deaf;
    deaf.ignoresDeletions = true;
    auto ignoring = field(deaf, "cafe\u0301");
    EXPECT_FALSE(work(ignoring).takeBack("e\u0301"));
    EXPECT_EQ(ignoring->field().text(), "cafe\u0301");
}

TEST_F(FieldWorkTest, WatchedTakeBack) {
    {  // five letters in a field showing three: steps of at most three, lead untouched
        auto f = field(windowed(3, true), "keep words");
        auto taking = std::make_shared<FieldWork::Taking>();
        EXPECT_TRUE(run(work(f).takeBackWatching("words", "keep ", false, taking)));
        EXPECT_EQ(f->field().text(), "keep ");
        EXPECT_EQ(f->field().deletions(), 5);
    }
    {  // the insert is not where expected: nothing deleted
        auto f = field(windowed(3, true), "keep other");
        EXPECT_FALSE(run(work(f).takeBackWatching("words", "keep ", false, std::make_shared<FieldWork::Taking>())));
        EXPECT_EQ(f->field().text(), "keep other");
    }
    {  // a host that ignores deletions keeps one copy, not two
        Habits h = windowed(3, true);
        h.ignoresDeletions = true;
        auto f = field(h, "keep words");
        EXPECT_FALSE(run(work(f).takeBackWatching("words", "keep ", false, std::make_shared<FieldWork::Taking>())));
        EXPECT_EQ(f->field().text(), "keep words");
    }
    {  // a seam that joins: the lead's last letter and the insert's combining mark
        auto f = field({}, "cafe\u0301");
        EXPECT_TRUE(run(work(f).takeBackWatching("\u0301", "cafe", false, std::make_shared<FieldWork::Taking>())));
        EXPECT_EQ(f->field().text(), "cafe");
    }
    {  // stopped while it runs: what it removed goes back exactly once
        auto f = field(windowed(3, true), "keep words");
        auto taking = std::make_shared<FieldWork::Taking>();
        auto out = std::make_shared<std::optional<bool>>();
        auto task = awaitJob(work(f).takeBackWatching("words", "keep ", false, taking), out);
        platform::MainQueue::shared().drain();
        while (f->field().deletions() == 0) {
            clock->advance(10ms);
            platform::MainQueue::shared().drain();
        }
        taking->stop(*f);
        taking->stop(*f);
        while (!out->has_value()) {
            clock->advance(10ms);
            platform::MainQueue::shared().drain();
        }
        EXPECT_EQ(*out, false);
        EXPECT_EQ(f->field().text(), "keep words");
    }
}

TEST_F(FieldWorkTest, Selections) {
    const std::string units1000(1000, 's');
    auto exact = field({}, "before ", units1000, " after");
    EXPECT_EQ(run(work(exact).selection(4000)), (FieldWork::Selection{units1000, "before ", true}));
    EXPECT_EQ(exact->field().moves(), 0);

    // One unit more: let go and read back.
    auto longer = field({}, "before ", units1000 + "s", " after");
    EXPECT_EQ(run(work(longer).selection(4000)), (FieldWork::Selection{units1000 + "s", "before ", false}));
    EXPECT_EQ(longer->field().afterCaret(), " after");

    // A host that shortens long selections: read back whole.
    Habits h;
    h.longSelections = platform::HostTextField::LongSelections::shortened;
    const std::string long1200 = letters(1200);
    auto shortened = field(h, "lead ", long1200, "");
    EXPECT_EQ(run(work(shortened).selection(4000)), (FieldWork::Selection{long1200, "lead ", false}));
    // Longer than the limit once read back.
    auto over = field(h, "lead ", long1200, "");
    EXPECT_EQ(run(work(over).selection(1199)), std::nullopt);

    EXPECT_TRUE(run(work(field({}, "no selection")).letGoOfSelection()));
    EXPECT_EQ(run(work(field({}, "x")).selection(10)), (FieldWork::Selection{"", "x", true}));
}

}  // namespace
}  // namespace velmoran
