// Look-ups through the gateway's HTTP client against a fake gateway on
// 127.0.0.1, with the answers a broken or lying gateway may give.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Cloud/CloudGrammar.hpp"
#include "VelmoranKit/Cloud/GatewayLookup.hpp"
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"
#include "tests/support/CaseNames.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

// Answers every tool call with one scripted body and keeps what it was sent.
class ToolGateway {
public:
    // Registers the tool route and then starts the server, so no request can arrive before the
    // handler exists.
    ToolGateway() {
        // The capture group becomes Call::tool. Paths whose tool name has anything outside
        // lowercase letters, digits and underscores match no route.
        server.routes().Post(R"(/v1/tools/([a-z0-9_]+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a server thread while the test reads seen() on its own thread,
            // so calls is only touched under mutex.
            std::lock_guard lock(mutex);
            calls.push_back({req.matches[1], req.body, req.get_header_value("Authorization")});
            // Status and body are read when each request arrives, so a test can change them
            // between look-ups, as the refusals test does.
            res.status = status;
            res.set_content(body, "application/json");
        });
        // A kept-alive connection would hold the server's shutdown for seconds.
        server.routes().set_keep_alive_max_count(1);
        server.start();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
    std::shared_ptr<CloudGateway> gateway() const {
        // The bearer always yields "tok", which the fake should record as the header "Bearer tok".
        return std::make_shared<HTTPCloudGateway>(origin(), [](std::stop_token) { return std::optional<std::string>("tok"); });
    }
    struct Call {
        std::string tool, body, authorization;
    };
    // Returns a copy taken under the lock, so the caller can inspect it while the server keeps
    // appending.
    std::vector<Call> seen() {
        std::lock_guard lock(mutex);
        return calls;
    }

    testing::LocalServer server;
    std::mutex mutex;
    std::vector<Call> calls;
    int status = 200;
    std::string body;
};

// Builds a weather tool answer with a source. The credits key is added only when credits are
// given, so the default answer has no credits at all.
json weatherAnswer(json items, json credits = nullptr) {
    json out = {{"tool", "weather"}, {"items", std::move(items)}, {"source", {{"name", "Apple Weather"}}}};
    if (!credits.is_null()) out["credits"] = std::move(credits);
    return out;
}

// The only item flagged now. Its temperature of 11.6 shows as 12° in the lines below, so the line
// rounds to the nearest degree.
const json nowItem = {{"title", "Paris"},
                      {"fields", {{"now", true}, {"place", "Paris, FR"}, {"temperature", 11.6}, {"condition", "cloudy"}}}};
// A dated day item. With day 0 it adds "high 13°, low 4°" to the line; asked for day 1, no item
// matches.
const json todayItem = {{"title", "Today"}, {"fields", {{"date", "2026-12-14"}, {"high", 13}, {"low", 4}}}};

TEST(GatewayLookup, callsTheToolTheQuestionAsksForAndMakesItsLine) {
    ToolGateway fake;
    fake.body = weatherAnswer({nowItem, todayItem}, {{"used", 1}, {"left", 41}}).dump();
    // Look-ups are always allowed here.
    const GatewayLookup lookup(fake.gateway(), [] { return true; });
    // ask turns the question into a weather call for place "Paris", which is checked in the
    // recorded body below.
    const auto ask = lookup.ask("what's the weather in Paris");
    ASSERT_TRUE(ask);
    EXPECT_EQ(lookup.line(*ask), "Paris: 12° and cloudy now, high 13°, low 4°.");
    const auto answer = lookup.look(*ask);
    EXPECT_EQ(answer.source.name, "Apple Weather");
    // The credits object {used 1, left 41} arrives decoded as Spent{1, 41}.
    EXPECT_EQ(answer.credits, (CloudAnswer::Spent{1, 41}));
    const auto seen = fake.seen();
    // Two requests, one from line and one from look, so nothing is cached between them.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].tool, "weather");
    // The body holds the place taken from the question plus lang "en".
    EXPECT_EQ(json::parse(seen[0].body), (json{{"place", "Paris"}, {"lang", "en"}}));
    EXPECT_EQ(seen[0].authorization, "Bearer tok");
}

// Asked at every look-up, so turning look-ups off needs no new object.
TEST(GatewayLookup, makesNoRequestWhileNotAllowed) {
    ToolGateway fake;
    fake.body = weatherAnswer({nowItem}).dump();
    // A shared flag is captured by the predicate, so the test can flip it after the lookup is
    // built.
    auto allowed = std::make_shared<std::atomic<bool>>(false);
    const GatewayLookup lookup(fake.gateway(), [allowed] { return allowed->load(); });
    // The last field is the day index, here 0 for today.
    const CloudAsk ask{"weather", {{"place", CloudValueInput::string("Paris")}}, false, 0};
    try {
        lookup.look(ask);
        FAIL() << "looked up while not allowed";
    } catch (const CloudFailure& failure) {
        // The refusal comes before any request, as unavailable("not agreed").
        EXPECT_EQ(failure, CloudFailure::unavailable("not agreed"));
    }
    EXPECT_TRUE(fake.seen().empty());
    *allowed = true;
    // The answer holds only the now item, so the line has no high or low part.
    EXPECT_EQ(lookup.line(ask), "Paris: 12° and cloudy now.");
}

// The case name labels the test through CaseNames, and day is passed into the ask.
struct Bad {
    std::string name;
    std::string body;
    int day = 0;
    // Nothing: the answer reads but makes no line. A failure: it does not read.
    std::optional<CloudFailure> failure;
};

class GatewayLookupBadAnswers : public ::testing::TestWithParam<Bad> {};

// Each body must either throw exactly the expected failure or give no line at all.
TEST_P(GatewayLookupBadAnswers, endInNoLineOrAFailureNeverAGuess) {
    ToolGateway fake;
    fake.body = GetParam().body;
    const GatewayLookup lookup(fake.gateway(), [] { return true; });
    // day is 1 only in withoutTheAskedDay.
    const CloudAsk ask{"weather", {{"place", CloudValueInput::string("Paris")}}, false, GetParam().day};
    if (GetParam().failure) {
        try {
            lookup.line(ask);
            FAIL() << "no failure";
        } catch (const CloudFailure& failure) {
            EXPECT_EQ(failure, *GetParam().failure);
        }
    } else {
        // The answer decoded but lacked what a line needs.
        EXPECT_EQ(lookup.line(ask), std::nullopt);
    }
}

// A complete answer, used as is for the missing-day case and cut in half for cutMidWay.
const std::string whole = weatherAnswer({nowItem, todayItem}).dump();

// The first four bodies decode but give no line: no items, no now item, now given as text rather
// than a boolean, or no item for day 1. The rest fail as "unreadable". That includes left 1e30,
// which is beyond the int64 maximum of about 9.22e18.
INSTANTIATE_TEST_SUITE_P(
    Answers, GatewayLookupBadAnswers,
    ::testing::Values(
        Bad{"noItems", weatherAnswer(json::array()).dump(), 0, std::nullopt},
        Bad{"withoutNow", weatherAnswer({todayItem}).dump(), 0, std::nullopt},
        Bad{"nowAsText", weatherAnswer({{{"title", "P"}, {"fields", {{"now", "yes"}, {"temperature", 3}}}}}).dump(), 0,
            std::nullopt},
        Bad{"withoutTheAskedDay", whole, 1, std::nullopt},
        Bad{"itemsMissing", R"({"tool":"weather","source":{"name":"S"}})", 0, CloudFailure::failed("unreadable")},
        Bad{"sourceMissing", R"({"tool":"weather","items":[]})", 0,
            CloudFailure::failed("unreadable")},
        Bad{"itemsOfTheWrongKind", R"({"tool":"weather","items":{"a":1},"source":{"name":"S"}})", 0,
            CloudFailure::failed("unreadable")},
        Bad{"titleOfTheWrongKind", R"({"tool":"weather","items":[{"title":5}],"source":{"name":"S"}})", 0,
            CloudFailure::failed("unreadable")},
        Bad{"cutMidWay", whole.substr(0, whole.size() / 2), 0, CloudFailure::failed("unreadable")},
        Bad{"empty", "", 0, CloudFailure::failed("unreadable")},
        Bad{"hugeCredits", weatherAnswer({nowItem}, {{"used", 1}, {"left", 1e30}}).dump(), 0,
            CloudFailure::failed("unreadable")}),
    testing::CaseNames{});

// Whatever credits figure the gateway reports travels with the answer; the
// line does not depend on it.
TEST(GatewayLookup, creditsFiguresPassThroughAsSent) {
    ToolGateway fake;
    const GatewayLookup lookup(fake.gateway(), [] { return true; });
    const CloudAsk ask{"weather", {{"place", CloudValueInput::string("Paris")}}, false, 0};
    // Zero, a negative figure and 9e18, just under the int64 maximum, all come back unchanged in
    // answer.credits.
    for (const std::int64_t left : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{9'000'000'000'000'000'000}}) {
        fake.body = weatherAnswer({nowItem}, {{"used", 2}, {"left", left}}).dump();
        const auto answer = lookup.look(ask);
        ASSERT_TRUE(answer.credits);
        EXPECT_EQ(answer.credits->left, left);
        EXPECT_EQ(lookup.line(ask), "Paris: 12° and cloudy now.");
    }
}

TEST(GatewayLookup, theGatewaysRefusalsPassThrough) {
    ToolGateway fake;
    const GatewayLookup lookup(fake.gateway(), [] { return true; });
    const CloudAsk ask{"weather", {{"place", CloudValueInput::string("Paris")}}, false, 0};
    // The 402 body carries code no_credits, and the call is expected to throw some CloudFailure.
    fake.status = 402;
    fake.body = R"({"error":{"code":"no_credits"}})";
    EXPECT_THROW(lookup.line(ask), CloudFailure);
    // The no_credits body is left in place, yet the result is notFound, so for 404 the status
    // alone decides.
    fake.status = 404;
    try {
        lookup.look(ask);
        FAIL();
    } catch (const CloudFailure& failure) {
        EXPECT_EQ(failure, CloudFailure::notFound());
    }
}

}  // namespace
}  // namespace velmoran
