// Sorting a caught failure: cancellation passes, named errors reach their
// handlers, the rest reaches the failure observer.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "tests/support/Failures.hpp"

namespace velmoran::platform {
namespace {

// Busy derives from Refused, so the order of handlers decides which one takes a Busy.
struct Refused : std::runtime_error {
    Refused() : std::runtime_error("refused") {}
};
struct Busy : Refused {};

template <class E>
std::exception_ptr thrown(E error) {
    // Packs a value as a thrown failure, the way a catch block would see it.
    return std::make_exception_ptr(std::move(error));
}

// What a typical call site answers: a named error's words, else nothing.
std::optional<std::string> said(std::exception_ptr error) {
    // Busy is listed first so that the Refused handler does not take it; any other failure gives
    // nullopt and goes to the observer.
    return handle(error, [](const Busy&) { return std::string("busy"); },
                  [](const Refused& e) { return std::string(e.what()); });
}

TEST(Caught, CancellationPassesThroughUnchangedPastEveryOtherHandler) {
    testing::CapturedFailures failures;
    const auto cancelled = thrown(Cancelled{});
    bool sawIt = false;
    try {
        handle(cancelled, [&](const std::exception&) { sawIt = true; });
        FAIL() << "cancellation was not rethrown";
    } catch (const Cancelled&) {
        // The very same exception_ptr comes back, not a new one.
        EXPECT_EQ(std::current_exception(), cancelled);
    }
    EXPECT_FALSE(sawIt);
    EXPECT_TRUE(failures.all().empty());
}

TEST(Caught, AHandlerNamingCancellationTurnsItIntoAnAnswer) {
    const auto answer = handle(thrown(Cancelled{}), [](const std::exception&) { return std::string("failed"); },
                               [](const Cancelled&) { return std::string("cancelled"); });
    EXPECT_EQ(answer, "cancelled");
}

TEST(Caught, ANamedErrorReachesTheFirstHandlerThatNamesItOrItsBase) {
    testing::CapturedFailures failures;
    EXPECT_EQ(said(thrown(Busy{})), "busy");
    EXPECT_EQ(said(thrown(Refused{})), "refused");
    // Listed base first, the base takes it, as a chain of catch clauses would.
    EXPECT_EQ(handle(thrown(Busy{}), [](const Refused&) { return 1; }, [](const Busy&) { return 2; }), 1);
    int seen = 0;
    // With a void handler, the answer only tells whether some handler took the failure.
    EXPECT_TRUE(handle(thrown(std::runtime_error("x")), [&](const std::exception&) { ++seen; }));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(failures.all().empty());
}

TEST(Caught, TheRestReachesTheObserverWithWhatAndWhereItWasCaught) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* what;
    };
    const Case cases[] = {
        {"otherError", thrown(std::logic_error("the rest")), ": the rest at "},
        {"notAnException", thrown(42), ": (not a std::exception) at "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::CapturedFailures failures;
        // said reports one failure and the bare handle below reports a second, which is why two
        // are expected and the second one is checked.
        EXPECT_EQ(said(c.error), std::nullopt);
        const auto where = std::source_location::current();
        EXPECT_FALSE(handle(c.error));
        ASSERT_EQ(failures.all().size(), 2u);
        const auto quiet = failures.all()[1];
        EXPECT_EQ(quiet.kind, Failure::Kind::threw);
        EXPECT_EQ(quiet.error, c.error);
        EXPECT_STREQ(quiet.where.file_name(), where.file_name());
        // The recorded place is the handle call on the next line, taken by default from the call
        // site.
        EXPECT_EQ(quiet.where.line(), where.line() + 1);
        EXPECT_NE(quiet.describe().find(c.what), std::string::npos) << quiet.describe();
    }
}

TEST(Caught, APlaceGivenForTheCallerIsWhereTheObserverHearsOf) {
    testing::CapturedFailures failures;
    const auto where = std::source_location::current();
    // Pairing the failure with a place makes the observer hear of that place instead of this
    // call's line; the Refused handler does not match a logic_error.
    handle({thrown(std::logic_error("x")), where}, [](const Refused&) {});
    ASSERT_EQ(failures.all().size(), 1u);
    EXPECT_EQ(failures.all()[0].where.line(), where.line());
}

TEST(Caught, WhatAHandlerThrowsReachesTheCallerAndNotTheObserver) {
    testing::CapturedFailures failures;
    // What the handler throws passes to the caller untouched and is not reported.
    EXPECT_THROW(handle(thrown(Refused{}), [](const Refused&) -> int { throw std::out_of_range("converted"); }),
                 std::out_of_range);
    // A handler's own `throw;` passes the very failure on.
    const auto busy = thrown(Busy{});
    try {
        handle(busy, [](const Refused&) { throw; });
        FAIL() << "the handler's rethrow was lost";
    } catch (const Busy&) {
        EXPECT_EQ(std::current_exception(), busy);
    }
    EXPECT_TRUE(failures.all().empty());
}

TEST(Caught, NoFailureIsNothingToSort) {
    testing::CapturedFailures failures;
    // An empty exception_ptr runs no handler, reports nothing and gives a false answer.
    EXPECT_FALSE(handle(std::exception_ptr{}, [](const std::exception&) {}));
    EXPECT_TRUE(failures.all().empty());
}

TEST(Catching, GivesTheBodysValueOrNothingWhenAHandlerTookTheFailure) {
    testing::CapturedFailures failures;
    EXPECT_EQ(catching([] { return 7; }, [](const Refused&) {}), std::optional(7));
    // The Refused handler takes the Busy, so no value comes back.
    EXPECT_EQ(catching([]() -> int { throw Busy{}; }, [](const Refused&) {}).value_or(-1), -1);
    int sideEffects = 0;
    // A void body gives a true answer when it ran without failure.
    EXPECT_TRUE(catching([&] { ++sideEffects; }));
    EXPECT_FALSE(catching([] { throw Refused{}; }, [&](const Refused&) { ++sideEffects; }));
    EXPECT_EQ(sideEffects, 2);
    EXPECT_TRUE(failures.all().empty());
}

TEST(Catching, TheRestReachesTheObserverFromTheCallAndCancellationPasses) {
    testing::CapturedFailures failures;
    const auto where = std::source_location::current();
    const auto answer = catching([]() -> std::string { throw std::logic_error("the rest"); }, [](const Refused&) {});
    EXPECT_FALSE(answer);
    ASSERT_EQ(failures.all().size(), 1u);
    EXPECT_STREQ(failures.all()[0].where.file_name(), where.file_name());
    // The observer hears of the line of the catching call, not the line of the body's throw.
    EXPECT_EQ(failures.all()[0].where.line(), where.line() + 1);
    // Cancellation passes even a handler for std::exception and adds no failure.
    EXPECT_THROW(catching([] { throw Cancelled{}; }, [](const std::exception&) {}), Cancelled);
    EXPECT_EQ(failures.all().size(), 1u);
}

}  // namespace
}  // namespace velmoran::platform
