// The steps of action orders that read the hub: writable accounts, one
// account by key, container options, and the wording of a failed change.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "tests/Kit/Apps/HubFixture.hpp"

namespace velmoran {
namespace {

// Runs a step and gives what it threw as text, for tables of failures.
template <class Step>
std::string thrown(Step&& step) {
    // Returns "nothing" when the step finishes without throwing; an exception of a type not caught
    // here leaves the helper and fails the test that called it.
    try {
        step();
    } catch (const ActionError& e) {
        // The kind is cast to int so the tables can compare it as a number. A space then the
        // field, then a pipe, means an empty field gives text such as "action 1 |...".
        return "action " + std::to_string(static_cast<int>(e.kind)) + " " + e.field + "|" + e.message;
    } catch (const AccessNeeded& e) {
        return "access " + e.app;
    } catch (const EngineError& e) {
        return "engine " + e.text();
    } catch (const ConnectionError& e) {
        // rawValue gives the case name, so a missing permission reads "connection
        // permissionMissing".
        return "connection " + std::string(rawValue(e.value));
    } catch (const platform::Cancelled&) {
        return "cancelled";
    }
    return "nothing";
}

// Each test gets its own hub and an Orders bound to one provider key, so accounts added in one
// test never reach another.
struct OrdersHub : ::testing::Test {
    testing::Hub hub;
    Orders todoist{hub.hub, "todoist"};
};

TEST_F(OrdersHub, AccountsAreTheWritableOnesInOrder) {
    ActionContext context;
    EXPECT_EQ(thrown([&] { todoist.accounts(&context); }), "access todoist") << "no account";
    // With the last argument true the account counts as one that must connect again, so it is not
    // writable and accounts still asks for access.
    hub.add("todoist", "a", "", {}, true);
    EXPECT_EQ(thrown([&] { todoist.accounts(&context); }), "access todoist") << "every account must connect again";
    const auto b = hub.add("todoist", "b");
    const auto c = hub.add("todoist", "c");
    // Taking away b's write scope leaves c as the only writable account, so the list holds just c.
    hub.edit(b, [](AccountRecord& record) { record.scopes = {"data:read"}; });
    const auto writable = todoist.accounts(&context);
    ASSERT_EQ(writable.size(), 1u);
    EXPECT_EQ(writable[0].id(), c.id());
    hub.edit(c, [](AccountRecord& record) { record.scopes = {"data:read"}; });
    // Once accounts exist but none keeps a write scope, the failure is a missing permission rather
    // than a request for access.
    EXPECT_EQ(thrown([&] { todoist.accounts(&context); }), "connection permissionMissing");

    // A provider the user has skipped in this context is refused with the engine's wording instead
    // of a new request for access.
    context.skipped = {"todoist"};
    EXPECT_EQ(thrown([&] { todoist.accounts(&context); }), "engine Velmoran can't do this without that app.");
}

// account(key) finds only live accounts: one that must connect again and an unknown key both end
// in a request for access.
TEST_F(OrdersHub, AccountByKeySkipsThoseThatMustConnectAgain) {
    const auto ended = hub.add("todoist", "old", "", {}, true);
    const auto live = hub.add("todoist", "new");
    EXPECT_EQ(todoist.account(live.id()).id(), live.id());
    EXPECT_EQ(thrown([&] { todoist.account(ended.id()); }), "access todoist");
    EXPECT_EQ(thrown([&] { todoist.account("todoist:nobody"); }), "access todoist");
}

TEST_F(OrdersHub, ContainersWithoutASourceOfferOnlyRememberedOnes) {
    // Google Calendar writes need the configuration and the write scope;
    // the hub has no reader of containers for it.
    auto info = testing::everyService();
    // Writes for this provider are turned on by configuration, so the hub is built from a service
    // table with the flag set.
    info["VLGoogleWrites"] = "YES";
    testing::Hub writes(info);
    const Orders calendar{writes.hub, "google-calendar"};
    const auto a = writes.add("google-calendar", "a", "a@example.com", {GoogleScope::eventsWrite});
    // The sixth argument is a label; with two writable accounts it becomes the option's subtitle
    // ahead of the email.
    const auto b = writes.add("google-calendar", "b", "b@example.com", {GoogleScope::eventsWrite}, false, "Work");
    writes.edit(b, [](AccountRecord& record) {
        record.choices = std::map<std::string, AccountChoice>{{"calendar", AccountChoice{"c9", "Team", std::nullopt}}};
    });
    ActionContext context;
    const auto options = calendar.containers("calendar", context);
    ASSERT_EQ(options.size(), 1u);
    // The option id joins the account id and the choice id with the unit separator. Account a has
    // no remembered choice and no reader, so it adds nothing.
    EXPECT_EQ(options[0], Orders::Option(b.id() + "\x1F" "c9", "Team", "Work"));
    (void)a;

    // Skipping the provider both asks for access and leaves a broken trouble on the hub for it.
    context.skipped = {"google-calendar"};
    EXPECT_EQ(thrown([&] { calendar.containers("calendar", context); }), "access google-calendar");
    EXPECT_EQ(writes.hub->trouble("google-calendar"), ConnectionError(ConnectionError::broken));
}

TEST_F(OrdersHub, ContainersPutRememberedOnesFirst) {
    const auto a = hub.add("todoist", "a", "ana@example.com");
    const auto b = hub.add("todoist", "b", "bo@example.com", {}, false, "Home");
    hub.edit(a, [](AccountRecord& record) {
        record.choices = std::map<std::string, AccountChoice>{{"list", AccountChoice{"L2", "Errands", std::nullopt}}};
    });
    hub.edit(b, [](AccountRecord& record) {
        record.choices = std::map<std::string, AccountChoice>{{"list", AccountChoice{"old", "Old list", std::nullopt}}};
    });
    auto source = std::make_shared<testing::ScriptedSource>("todoist");
    std::vector<AccountChoice> many;
    // 61 lists, one more than the number read for each account.
    for (int i = 1; i <= 61; ++i) many.push_back({"L" + std::to_string(i), "List " + std::to_string(i), std::nullopt});
    source->setChoices("a", {{"list", many}, {"project", {{"P", "Project", std::nullopt}}}});
    source->setChoices("b", {{"list", {{"B1", "Inbox", std::nullopt}}}});

    // Remembered choices come first in account order, titled from the reader when it still lists
    // them. Then come each account's first 60, without the one already shown: a gives 60 - 1 = 59
    // and b gives 1, so 2 + 59 + 1 = 62.
    const auto options = todoist.containers("list", ActionContext{}, source);
    // a's remembered list, b's remembered list that is no longer listed,
    // then a's other first 60 and b's.
    ASSERT_EQ(options.size(), 2u + 59u + 1u);
    // The title comes from the reader's current list, not the remembered "Errands".
    EXPECT_EQ(options[0], Orders::Option(a.id() + "\x1F" "L2", "List 2", "ana@example.com"));
    EXPECT_EQ(options[1], Orders::Option(b.id() + "\x1F" "old", "Old list", "Home"));
    EXPECT_EQ(options[2].title, "List 1");
    EXPECT_EQ(options[3].title, "List 3");
    EXPECT_EQ(options[60].title, "List 60");
    EXPECT_EQ(options[61], Orders::Option(b.id() + "\x1F" "B1", "Inbox", "Home"));

    // One writable account: no subtitles.
    hub.edit(b, [](AccountRecord& record) { record.scopes = {"data:read"}; });
    // Once b is read-only only a counts, so its project option has an empty subtitle.
    const auto one = todoist.containers("project", ActionContext{}, source);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], Orders::Option(a.id() + "\x1F" "P", "Project", ""));

    // Without a reader only the remembered list is offered.
    EXPECT_EQ(todoist.containers("list", ActionContext{}, nullptr),
              (std::vector<Orders::Option>{Orders::Option(a.id() + "\x1F" "L2", "Errands", "")}));
}

// One row of the failure table: the name used for the test, the step that throws, the text thrown
// expects and the trouble the hub should then hold.
struct OnceCase {
    std::string name;
    std::function<void()> failure;
    std::string thrown;
    std::optional<ConnectionError::Case> trouble;
};

class OrdersOnce : public ::testing::TestWithParam<OnceCase> {};

TEST_P(OrdersOnce, WordsEachFailure) {
    testing::Hub hub;
    const Orders linear{hub.hub, "linear"};
    ActionWords words;
    // This wording is what an unsure result shows, as the "unsure" row expects.
    words.unknown = "Look in Linear before you try again.";
    EXPECT_EQ(thrown([&] { linear.once(words, [&] { GetParam().failure(); }); }), GetParam().thrown);
    const auto trouble = hub.hub->trouble("linear");
    // The hub keeps a trouble only for failures that send the user back to connect (changed,
    // signInAgain, locked); every other row leaves none.
    if (GetParam().trouble) EXPECT_EQ(trouble, ConnectionError(*GetParam().trouble));
    else EXPECT_FALSE(trouble);
}

template <class E>
std::function<void()> throwing(E e) {
    // The exception is captured by value, so each call throws its own copy.
    return [e] { throw e; };
}

// The MCP problems and connection errors are reworded into action errors or requests for access,
// while an ActionError, an AccessNeeded or a cancellation thrown by the step comes out as it was.
INSTANTIATE_TEST_SUITE_P(
    Failures, OrdersOnce,
    ::testing::Values(
        OnceCase{"gone", throwing(MCPProblem(MCPProblem::gone)),
                 "action 0 container|That isn't there any more. Choose another.", std::nullopt},
        OnceCase{"refused", throwing(MCPProblem(MCPProblem::refused)),
                 "action 1 |Whoever manages it doesn't let Velmoran change this. Nothing was changed.", std::nullopt},
        OnceCase{"invalid", throwing(MCPProblem(MCPProblem::invalid)),
                 "action 1 |It wasn't taken as it is. Nothing was changed.", std::nullopt},
        OnceCase{"unsure", throwing(MCPProblem(MCPProblem::unsure)), "action 2 |Look in Linear before you try again.",
                 std::nullopt},
        OnceCase{"changed", throwing(MCPProblem(MCPProblem::changed)), "access linear", ConnectionError::changed},
        OnceCase{"unreachable", throwing(ConnectionError(ConnectionError::unreachable)),
                 "action 1 |There's no connection. Nothing was changed.", std::nullopt},
        OnceCase{"busy", throwing(ConnectionError(ConnectionError::busy)),
                 "action 1 |It is answering too many requests. Nothing was changed.", std::nullopt},
        OnceCase{"signInAgain", throwing(ConnectionError(ConnectionError::signInAgain)), "access linear",
                 ConnectionError::signInAgain},
        OnceCase{"locked", throwing(ConnectionError(ConnectionError::locked)), "access linear",
                 ConnectionError::locked},
        OnceCase{"ownActionError", throwing(ActionError::refused("mine")), "action 1 |mine", std::nullopt},
        OnceCase{"accessNeeded", throwing(AccessNeeded("jira")), "access jira", std::nullopt},
        OnceCase{"cancelled", throwing(platform::Cancelled{}), "cancelled", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// When the step succeeds, once and reading both hand back its value unchanged.
TEST(OrdersOnce, GivesTheStepsValue) {
    testing::Hub hub;
    const Orders linear{hub.hub, "linear"};
    EXPECT_EQ(linear.once(ActionWords{}, [] { return 7; }), 7);
    EXPECT_EQ(linear.reading([] { return std::string("read"); }), "read");
}

}  // namespace
}  // namespace velmoran
