/*
 * Tests for ScriptedRun, which replays a fixed list of RunEvents onto a stream, spacing them by a
 * pace measured on an injected ManualClock. An optional hold index makes one event wait
 * ScriptedRun::held first, and an optional failure is thrown once the events are spent. The timing
 * tests wait until the replay is asleep on the clock and then advance it, so no real time passes
 * and every wait is exact. Later tests check the lab presets picked by key and the demo traces,
 * which take their text from the global Words bundle and locale.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Engine/ScriptedRun.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/support/Waiting.hpp"

using namespace std::chrono_literals;
using velmoran::EngineError;
using velmoran::RunEvent;
using velmoran::RunRequest;
using velmoran::RunStep;
using velmoran::ScriptedRun;
using State = velmoran::RunStep::State;
namespace platform = velmoran::platform;
namespace Words = velmoran::Words;

namespace {

// Builds one thinking event per text, in order; the same list serves as engine input and as the
// expected output.
std::vector<RunEvent> thoughts(std::initializer_list<const char*> texts) {
    std::vector<RunEvent> out;
    for (const char* text : texts) out.push_back(RunEvent::thinking(text));
    return out;
}

// The next event, which must be there already (the replay is not sleeping).
RunEvent ready(platform::Stream<RunEvent>& stream) {
    // Waits up to five real seconds; a timeout fails the test, and a stream that has ended yields
    // a placeholder result "<end>", so the comparison fails readably instead of dereferencing an
    // empty optional.
    bool timedOut = false;
    auto event = stream.nextFor(5s, &timedOut);
    EXPECT_FALSE(timedOut);
    return event.value_or(RunEvent::result("<end>"));
}

// Polls with a zero wait and reports whether it timed out; if an event was ready it is taken off
// the stream, so call it only where none should be.
bool nothingYet(platform::Stream<RunEvent>& stream) {
    bool timedOut = false;
    stream.nextFor(0ms, &timedOut);
    return timedOut;
}

// Each test gets a fresh ManualClock shared with the engine, so a replay's sleep ends only when
// the test advances it.
class ScriptedRunTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
};

}  // namespace

// The first event is sent at once; each later one waits a full pace. waitForSleepers(1) makes sure
// the replay is already sleeping, so the advance counts against that sleep.
TEST_F(ScriptedRunTest, EventsComeAPaceApartOnTheClock) {
    ScriptedRun engine(thoughts({"a", "b", "c"}), 1s, std::nullopt, std::nullopt, clock);
    EXPECT_TRUE(engine.availability().isAvailable());
    auto stream = engine.run(RunRequest{});
    EXPECT_EQ(ready(stream), RunEvent::thinking("a")) << "the first event comes at once";

    ASSERT_TRUE(clock->waitForSleepers(1));
    // 999ms leaves the one sleeper in place and nothing on the stream; the final 1ms reaches the
    // 1s deadline and releases "b".
    clock->advance(999ms);
    EXPECT_EQ(clock->sleepers(), 1);
    EXPECT_TRUE(nothingYet(stream));
    clock->advance(1ms);
    EXPECT_EQ(ready(stream), RunEvent::thinking("b"));

    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(1s);
    EXPECT_EQ(ready(stream), RunEvent::thinking("c"));
    EXPECT_EQ(stream.nextFor(5s), std::nullopt) << "nothing waits after the last event";
}

// Hold 1 marks "b": it first waits held, then a fresh sleep of one pace, so it arrives after held
// plus 1s, while "c" waits only the pace.
TEST_F(ScriptedRunTest, AHoldWaitsAnHourBeforeItsEvent) {
    ScriptedRun engine(thoughts({"a", "b", "c"}), 1s, 1, std::nullopt, clock);
    auto stream = engine.run(RunRequest{});
    EXPECT_EQ(ready(stream), RunEvent::thinking("a"));
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(ScriptedRun::held - 1s);
    EXPECT_EQ(clock->sleepers(), 1);
    EXPECT_TRUE(nothingYet(stream));
    clock->advance(1s);  // the hour is over; now the pace
    ASSERT_TRUE(clock->waitForSleepers(1));
    EXPECT_TRUE(nothingYet(stream));
    clock->advance(1s);
    EXPECT_EQ(ready(stream), RunEvent::thinking("b"));
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(1s);
    EXPECT_EQ(ready(stream), RunEvent::thinking("c"));
}

// With hold 0 and no pace, the first event itself waits held before it is sent.
TEST_F(ScriptedRunTest, AHoldOfZeroDelaysTheFirstEventAndOutOfRangeHoldsNeverWait) {
    ScriptedRun first(thoughts({"a"}), 0s, 0, std::nullopt, clock);
    auto stream = first.run(RunRequest{});
    ASSERT_TRUE(clock->waitForSleepers(1));
    EXPECT_TRUE(nothingYet(stream));
    clock->advance(ScriptedRun::held);
    EXPECT_EQ(ready(stream), RunEvent::thinking("a"));

    // With two events only indices 0 and 1 exist, so holds 2, 3 and -1 match none and the replay
    // never sleeps; readInto returning null means the stream ended without an error.
    for (const std::int64_t hold : {2, 3, -1}) {
        ScriptedRun engine(thoughts({"a", "b"}), 0s, hold, std::nullopt, clock);
        auto run = engine.run(RunRequest{});
        std::vector<RunEvent> got;
        EXPECT_EQ(velmoran::testing::readInto(run, got), nullptr);
        EXPECT_EQ(got, thoughts({"a", "b"})) << "hold " << hold;
    }
}

// Dropping the stream while the replay sleeps in the hour must end its task and remove the sleeper
// without the clock moving; the running task count is compared with the count taken before, polled
// because shutdown is asynchronous.
TEST_F(ScriptedRunTest, AReaderThatStopsDuringTheHourEndsTheReplayAtOnce) {
    const auto before = platform::TaskGroup::runningEverywhere();
    ScriptedRun engine(thoughts({"a", "b"}), 1s, 1, std::nullopt, clock);
    {
        auto stream = engine.run(RunRequest{});
        EXPECT_EQ(ready(stream), RunEvent::thinking("a"));
        ASSERT_TRUE(clock->waitForSleepers(1));
    }  // the reader lets the stream go, the clock never moves
    EXPECT_TRUE(velmoran::testing::eventually([&] { return platform::TaskGroup::runningEverywhere() == before; }));
    EXPECT_EQ(clock->sleepers(), 0);
}

// An empty list ends at once; with a failure set, the first read throws it instead.
TEST_F(ScriptedRunTest, AnEmptyListEndsAtOnceWithOrWithoutTheFailure) {
    ScriptedRun plain({}, 1s, std::nullopt, std::nullopt, clock);
    auto ends = plain.run(RunRequest{});
    EXPECT_EQ(ends.nextFor(5s), std::nullopt);

    ScriptedRun failing({}, 1s, std::nullopt, EngineError::refused("No."), clock);
    auto fails = failing.run(RunRequest{});
    // The inner catch checks the error's value and rethrows, so EXPECT_THROW still sees the type.
    EXPECT_THROW(
        try { fails.nextFor(5s); } catch (const EngineError& error) {
            EXPECT_EQ(error, EngineError::refused("No."));
            throw;
        },
        EngineError);
}

// A run keeps the events and failure it started with: the late setEvents and setFailure leave this
// run yielding "b" and ending without error, and only the next run sees "x".
TEST_F(ScriptedRunTest, ChangesReachTheNextRunNotOneUnderWay) {
    ScriptedRun engine(thoughts({"a", "b"}), 1s, std::nullopt, std::nullopt, clock);
    auto stream = engine.run(RunRequest{});
    EXPECT_EQ(ready(stream), RunEvent::thinking("a"));
    engine.setEvents(thoughts({"x"}));
    engine.setFailure(EngineError::failed("late"));
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(1s);
    std::vector<RunEvent> rest;
    EXPECT_EQ(velmoran::testing::readInto(stream, rest), nullptr);
    EXPECT_EQ(rest, thoughts({"b"}));

    engine.setFailure(std::nullopt);
    auto next = engine.run(RunRequest{});
    std::vector<RunEvent> all;
    EXPECT_EQ(velmoran::testing::readInto(next, all), nullptr);
    EXPECT_EQ(all, thoughts({"x"}));
}

// A second thread keeps swapping the event list and hold while runs start; each run must yield one
// whole list, never a mix. Both holds used, -1 and none, match no event and the pace is zero, so
// no run sleeps on the clock.
TEST_F(ScriptedRunTest, SettingsChangedWhileRunsStartAreReadWhole) {
    const auto one = thoughts({"a", "b", "c", "d"});
    const auto two = thoughts({"x"});
    ScriptedRun engine(one, 0s, std::nullopt, std::nullopt, clock);
    std::atomic<bool> done{false};
    std::thread setter([&] {
        for (int i = 0; !done; ++i) {
            engine.setEvents(i % 2 ? one : two);
            engine.setHold(i % 2 ? std::optional<std::int64_t>(-1) : std::nullopt);
        }
    });
    for (int i = 0; i < 50; ++i) {
        auto stream = engine.run(RunRequest{});
        std::vector<RunEvent> got;
        EXPECT_EQ(velmoran::testing::readInto(stream, got), nullptr);
        EXPECT_TRUE(got == one || got == two);
    }
    done = true;
    setter.join();
}

// lab maps exact keys to preset engines; each row gives the event count, pace, hold and whether a
// failure is set.
TEST_F(ScriptedRunTest, LabKeysPickTheDemoRuns) {
    struct Row {
        const char* key;
        std::size_t events;
        ScriptedRun::Duration pace;
        std::optional<std::int64_t> hold;
        bool fails;
    };
    for (const Row& row : {Row{"trace", 14, 700ms, std::nullopt, false}, Row{"trace-hold", 14, 350ms, 8, false},
                           Row{"trace-failed", 8, 700ms, std::nullopt, true},
                           Row{"open-mail", 5, 300ms, std::nullopt, false}}) {
        SCOPED_TRACE(row.key);
        const auto engine = ScriptedRun::lab(std::string_view(row.key));
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->events().size(), row.events);
        EXPECT_EQ(engine->pace(), row.pace);
        EXPECT_EQ(engine->hold(), row.hold);
        EXPECT_EQ(engine->failure().has_value(), row.fails);
    }
    // Each call builds a new engine, so two calls with the same key never share one.
    EXPECT_NE(ScriptedRun::lab(std::string_view("trace")), ScriptedRun::lab(std::string_view("trace")));
    // Keys match exactly: a different case, a trailing space, an empty key and no key all give
    // null.
    for (const std::optional<std::string_view> key :
         {std::optional<std::string_view>("Trace"), std::optional<std::string_view>(""),
          std::optional<std::string_view>("trace "), std::optional<std::string_view>()})
        EXPECT_EQ(ScriptedRun::lab(key), nullptr);
}

// With the pace set to zero the replay needs no clock advances; all eight events arrive, the last
// two steps failed, and then the refusal is raised.
TEST_F(ScriptedRunTest, TheFailedTraceDeliversEveryEventThenFails) {
    const auto engine = ScriptedRun::lab(std::string_view("trace-failed"), clock);
    ASSERT_NE(engine, nullptr);
    engine->setPace(0s);
    auto stream = engine->run(RunRequest{});
    std::vector<RunEvent> got;
    const auto failure = velmoran::testing::readInto(stream, got);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[6].as<RunEvent::Step>()->step.state, State::failed);
    EXPECT_EQ(got[7].as<RunEvent::Step>()->step.state, State::failed);
    ASSERT_NE(failure, nullptr);
    try {
        std::rethrow_exception(failure);
    } catch (const EngineError& error) {
        EXPECT_EQ(error, EngineError::refused("Velmoran needs this app for the skill. You can allow it in the app."));
    }
}

// --- the demo traces -----------------------------------------------------------

namespace {

// Words bundle and locale are global, so the fixture switches them to English for each test and
// puts back the saved ones afterwards, keeping other tests' language unchanged.
class DemoTraces : public ::testing::Test {
protected:
    void SetUp() override { use("en"); }
    void TearDown() override {
        Words::setBundle(savedBundle);
        Words::setLocale(savedLocale);
    }
    static void use(const std::string& language) {
        Words::setBundle(Words::wordsIn(language));
        Words::setLocale(language);
    }
    // Builds a step event; parent and detail default to absent, matching top-level steps without a
    // detail.
    static RunEvent step(const char* id, std::string title, State state, std::optional<std::string> parent = {},
                         std::optional<std::string> detail = {}) {
        return RunEvent::step(RunStep(id, std::move(title), state, std::move(parent), std::move(detail)));
    }

    // These initializers run when the fixture is built, before SetUp calls use("en"), so they
    // capture the language in force before the test.
    std::shared_ptr<const velmoran::WordsBundle> savedBundle = Words::bundle();
    std::string savedLocale = Words::locale();
};

}  // namespace

// The thinking events grow as prefixes of one sentence, and the partial is the first 24 characters
// of the result: "- Yesterday: " is 13 and "design revi" is 11.
TEST_F(DemoTraces, StandupInEnglish) {
    const std::string result = "- Yesterday: design review, 1:1 with Jun\n- Today: Q4 plan, part 2\n- Blocked: nothing";
    const std::vector<RunEvent> expected{
        RunEvent::thinking("Standup notes from yesterday's"),
        RunEvent::thinking("Standup notes from yesterday's meetings and the Q4 plan."),
        RunEvent::thinking("Standup notes from yesterday's meetings and the Q4 plan. Calendar and Notion read side "
                           "by side, then three short lines."),
        step("read", "Read your text", State::done),
        step("reads", "Reading Calendar and Notion", State::working),
        step("calendar", "Checking your calendar", State::working, "reads"),
        step("notion", "Looking in Notion", State::working, "reads"),
        step("calendar", "Checked your calendar", State::done, "reads", "3 events"),
        step("notion", "Looked in Notion", State::done, "reads", "Q4 plan"),
        step("reads", "Read Calendar and Notion", State::done),
        step("write", "Writing", State::working),
        RunEvent::partial("- Yesterday: design revi"),
        step("write", "Writing", State::done),
        RunEvent::result(result),
    };
    EXPECT_EQ(ScriptedRun::standup(), expected);
    // Two calls give equal lists, so the trace is rebuilt the same way each time.
    EXPECT_EQ(ScriptedRun::standup(), ScriptedRun::standup());
}

// In Korean the test pins which texts follow the locale: the notion title and the calendar detail
// are translated, while the calendar title at index 7 stays as listed.
TEST_F(DemoTraces, StandupInKorean) {
    use("ko");
    const auto events = ScriptedRun::standup();
    ASSERT_EQ(events.size(), 14u);
    EXPECT_EQ(events[2], RunEvent::thinking("어제 일정과 Q4 계획으로 스탠드업 메모를 써요. 캘린더와 Notion을 함께 "
                                            "읽고, 짧게 세 줄로 써요."));
    EXPECT_EQ(events[6], step("notion", "Notion에서 찾는 중", State::working, "reads"));
    EXPECT_EQ(events[7], step("calendar", "Checked your calendar", State::done, "reads", "일정 3개"));
    const std::string result = "- 어제: 디자인 리뷰, Jun과 1:1\n- 오늘: Q4 계획 2장\n- 막힌 것: 없음";
    EXPECT_EQ(events[13], RunEvent::result(result));
    // The partial is cut at 24 characters, not bytes, since each Hangul syllable takes several
    // bytes in UTF-8.
    EXPECT_EQ(events[11], RunEvent::partial(std::string(platform::prefixCharacters(result, 24))));
    EXPECT_EQ(platform::characterCount(events[11].as<RunEvent::Partial>()->text), 24u);
}

// Eight events: a thinking line naming the skill, then steps ending with the notion read and its
// group failed.
TEST_F(DemoTraces, FailingReadsLikeTheStandupSkillsPlan) {
    const auto english = ScriptedRun::failing();
    ASSERT_EQ(english.size(), 8u);
    EXPECT_EQ(english[0], RunEvent::thinking("Follow your skill \u201CStandup\u201D. It can read Calendar and Notion."));
    EXPECT_EQ(english[6], step("notion", "Looking in Notion", State::failed, "reads", "Not allowed"));
    EXPECT_EQ(english[7], step("reads", "Read Calendar and Notion", State::failed));

    use("ko");
    const auto korean = ScriptedRun::failing();
    // In Korean the calendar step at index 5 keeps "3 events" while the not-allowed detail is
    // translated.
    EXPECT_EQ(korean[5], step("calendar", "Checked your calendar", State::done, "reads", "3 events"));
    EXPECT_EQ(korean[6].as<RunEvent::Step>()->step.detail, "허용되지 않음");
}

// Run for both languages: the found mail sits at index 3 and the result at index 4 is a
// six-character booking code of capitals and digits.
TEST_F(DemoTraces, FoundMailShowsTheMailAndAnswersWithTheBooking) {
    for (const char* language : {"en", "ko"}) {
        SCOPED_TRACE(language);
        use(language);
        const auto events = ScriptedRun::foundMail();
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[0], step("read", "Read your text", State::done));
        EXPECT_EQ(events[2].as<RunEvent::Step>()->step.state, State::done);
        const auto* found = events[3].as<RunEvent::Found>();
        ASSERT_NE(found, nullptr);
        const auto& mail = found->item;
        const std::string code = events[4].as<RunEvent::Result>()->text;
        EXPECT_EQ(code.size(), 6u);
        EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](char c) { return std::isupper(c) || std::isdigit(c); }));
        // The id is a mailbox address, a slash, then a 16-digit hex message id that the link must
        // also contain.
        const auto slash = mail.id.find('/');
        ASSERT_NE(slash, std::string::npos);
        EXPECT_NE(mail.id.substr(0, slash).find('@'), std::string::npos) << "a mailbox address first";
        const std::string message = mail.id.substr(slash + 1);
        EXPECT_EQ(message.size(), 16u);
        EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char c) { return std::isxdigit(c); }));
        EXPECT_EQ(mail.app, "gmail");
        EXPECT_EQ(mail.subtitle, "Lumen Air");
        EXPECT_EQ(mail.title, std::string(language) == "ko" ? "루멘항공 예약 확인" : "Lumen Air booking confirmation");
        EXPECT_EQ(mail.detail, std::string(language) == "ko" ? "11월 24일" : "Nov 24");
        ASSERT_TRUE(mail.link.has_value());
        EXPECT_TRUE(mail.link->starts_with("https://mail.google.com/"));
        EXPECT_NE(mail.link->find(message), std::string::npos);
        ASSERT_EQ(mail.forms.size(), 2u);
        // The forms are the code as text and the mail title as a title, in that order.
        EXPECT_EQ(mail.forms[0], velmoran::FoundItem::Form(velmoran::FoundItem::Form::Kind::text, code));
        EXPECT_EQ(mail.forms[1], velmoran::FoundItem::Form(velmoran::FoundItem::Form::Kind::title, mail.title));
        EXPECT_TRUE(mail.isCertain);
        // Date, state and place are all absent on this item.
        EXPECT_FALSE(mail.date || mail.state || mail.place);
    }
}
