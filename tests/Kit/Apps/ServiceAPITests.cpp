/*
 * Tests ServiceAPI, which sends requests for a stored account with its token, against a local fake
 * endpoint. A parameterised suite checks how address() joins a base URL and query items. The
 * fixture stores one account record whose access token is "good". Each test then programs the
 * endpoint's API handler with setApi and drives get, write or send. outcome() turns the answer, or
 * a thrown ConnectionError or MCPProblem, into one string to compare, and endpoint.tokenRequests()
 * counts refreshes so a test can check when a fresh token was fetched.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include <gtest/gtest.h>

#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/ServiceAPI.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/ConnectProxy.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::Date;
using testing::TokenEndpoint;

// One address() case: name labels the instantiation, items are query pairs in the order given, and
// url is the expected result, or nullopt when the base is not a usable URL.
struct AddressCase {
    std::string name;
    std::string base;
    ServiceAPI::Items items;
    std::optional<std::string> url;
};

class ServiceAPIAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAPIAddress, builds) { EXPECT_EQ(ServiceAPI::address(GetParam().base, GetParam().items), GetParam().url); }

// The cases expect items to keep their order and repeats and values to be percent-encoded, '+' and
// separators included. Items replace a query already on the base, while a base query with no items
// is kept but its '+' becomes %2B. Each name becomes a test name through the lambda, so names must
// be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAPIAddress,
    ::testing::Values(
        AddressCase{"inOrder", "https://api.test/v1/items", {{"z", "1"}, {"a", "2"}, {"z", "3"}},
                    "https://api.test/v1/items?z=1&a=2&z=3"},
        AddressCase{"plus", "https://api.test/s", {{"q", "a+b c"}}, "https://api.test/s?q=a%2Bb%20c"},
        AddressCase{"separatorsInValues", "https://api.test/s", {{"q", "a&b=c#d"}}, "https://api.test/s?q=a%26b%3Dc%23d"},
        AddressCase{"unicode", "https://api.test/s", {{"q", "\xc3\xa9"}}, "https://api.test/s?q=%C3%A9"},
        AddressCase{"baseQueryKeepsButPlus", "https://api.test/s?q=a+b", {}, "https://api.test/s?q=a%2Bb"},
        AddressCase{"itemsReplaceTheBaseQuery", "https://api.test/s?old=1", {{"new", "2"}}, "https://api.test/s?new=2"},
        AddressCase{"notAURL", "not a url", {}, std::nullopt}, AddressCase{"noScheme", "api.test/s", {}, std::nullopt}),
    [](const auto& info) { return info.param.name; });

class ServiceAPITest : public ::testing::Test {
protected:
    // Stores record "s" holding token "good", valid for an hour from now. The keeper can then use
    // it without asking the token endpoint, which statusTable checks with a count of zero.
    void SetUp() override {
        auto now = Date::now();
        record = testing::recordOf("s", "good", now, now.adding(3600));
        testing::store(book, record);
    }
    // The third argument is the reading callback that slackLike shows; empty here, as are the
    // default headers.
    ServiceAPI api() const { return ServiceAPI{keeper, {}, {}}; }
    // The outcome of a call: the answer's body text, or the failure's name.
    std::string outcome(const std::function<std::string()>& call) {
        // what() gives the case's name, so a busy error reads "ConnectionError.busy". Any other
        // exception escapes and fails the test.
        try {
            return call();
        } catch (const ConnectionError& error) {
            return std::string("ConnectionError.") + error.what();
        } catch (const MCPProblem& problem) {
            return std::string("MCPProblem.") + problem.what();
        }
    }
    // A default-constructed ServiceAPI has no keeper, and that selects api(). patience is raised
    // only by the proxy test.
    std::string read(const ServiceAPI& with = {}, std::chrono::seconds patience = 5s) {
        auto used = with.keeper ? with : api();
        return outcome(
            [&] { return used.get("https://api.test/api/x", {}, record.account(), {}, Patience(patience)).write().value(); });
    }
    // Posts {"a":1} and returns the answer's body text; the table expects an empty 204 to read as
    // "null" here, while a read calls it broken.
    std::string write() {
        return outcome([&] {
            return api().write("POST", "https://api.test/api/x", JSON::object({{"a", JSON::number(1)}}), record.account(),
                               {}, Patience(5s)).write().value();
        });
    }
    // Captures by value because the handler outlives this call; each call replaces the previous
    // handler, so one endpoint serves every table row.
    void answer(int status, std::string body, std::map<std::string, std::string> headers = {}) {
        endpoint.setApi([=](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            for (const auto& [name, value] : headers) response.set_header(name, value);
            response.set_content(body, "application/json");
        });
    }

    TokenEndpoint endpoint;
    std::shared_ptr<MemoryStore> memory = std::make_shared<MemoryStore>();
    AccountBook book{"acme", memory};
    std::shared_ptr<TokenKeeper> keeper =
        std::make_shared<TokenKeeper>(testing::acmeProvider(), memory, testing::netTo(endpoint.port()));
    AccountRecord record;
};

TEST_F(ServiceAPITest, statusTable) {
    // reading and writing are the expected outcomes of read() and write() for the same answer.
    struct Case {
        int status;
        std::string body;
        std::map<std::string, std::string> headers;
        std::string reading;
        std::string writing;
    };
    // A 403 whose "rate limit" words come only after 2000 characters; the table expects it to read
    // as refused, unlike the earlier 403 whose short body names the rate limit and reads as busy.
    std::string late = std::string(2000, ' ') + "rate limit";
    // Where the columns differ (204, 503, 302, a 600001-byte body), a read fails as broken or
    // unreachable, but a write reports unsure, because it may already have taken effect.
    for (const auto& c : std::vector<Case>{
             {200, R"({"k":"v"})", {}, R"({"k":"v"})", R"({"k":"v"})"},
             {204, "", {}, "ConnectionError.broken", "null"},
             {403, "", {{"X-RateLimit-Remaining", "0"}}, "ConnectionError.busy", "ConnectionError.busy"},
             {403, "You hit the Rate Limit", {{"X-RateLimit-Remaining", "5"}}, "ConnectionError.busy", "ConnectionError.busy"},
             {403, late, {}, "ConnectionError.refused", "ConnectionError.refused"},
             {404, "", {}, "MCPProblem.gone", "MCPProblem.gone"},
             {410, "", {}, "MCPProblem.gone", "MCPProblem.gone"},
             {409, "", {}, "MCPProblem.invalid", "MCPProblem.invalid"},
             {402, "", {}, "MCPProblem.invalid", "MCPProblem.invalid"},
             {429, "", {{"Retry-After", "0"}}, "ConnectionError.busy", "ConnectionError.busy"},
             {503, "", {{"Retry-After", "0"}}, "ConnectionError.unreachable", "MCPProblem.unsure"},
             {302, "", {{"Location", "https://api.test/api/y"}}, "ConnectionError.broken", "MCPProblem.unsure"},
             {200, std::string(600001, ' '), {}, "ConnectionError.broken", "MCPProblem.unsure"},
         }) {
        answer(c.status, c.body, c.headers);
        EXPECT_EQ(read(), c.reading) << c.status;
        EXPECT_EQ(write(), c.writing) << c.status;
    }
    // No row answers 401, so no row should cause a token refresh.
    EXPECT_EQ(endpoint.tokenRequests(), 0);
}

TEST_F(ServiceAPITest, sendsTheTokenAndItsHeaders) {
    std::string seen;
    // Joins the four parts with '|' so that a missing header shows as an empty field.
    endpoint.setApi([&seen](const httplib::Request& request, httplib::Response& response) {
        seen = request.get_header_value("Authorization") + "|" + request.get_header_value("X-Version") + "|" +
               request.get_header_value("Content-Type") + "|" + request.body;
        response.set_content("{}", "application/json");
    });
    // The default X-Version 2 is expected to win over the per-call "x-version" 1, which differs
    // only in case; a GET carries no content type and no body.
    ServiceAPI versioned{keeper, {{"X-Version", "2"}}, {}};
    auto got = versioned.get("https://api.test/api/x", {}, record.account(), {}, Patience(5s), {{"x-version", "1"}});
    EXPECT_EQ(seen, "Bearer good|2||");
    // api() has no default headers, so the X-Version field is empty here, and the write sends its
    // JSON compactly with a UTF-8 content type.
    EXPECT_EQ(write(), "{}");
    EXPECT_EQ(seen, R"(Bearer good||application/json; charset=utf-8|{"a":1})");
}

TEST_F(ServiceAPITest, aRefusedTokenIsRetriedOnceWithAFreshOne) {
    // Only "access-1" is accepted, so the stored "good" gets 401 and success needs exactly one
    // refresh.
    endpoint.setApi([](const httplib::Request& request, httplib::Response& response) {
        bool fresh = request.get_header_value("Authorization") == "Bearer access-1";
        response.status = fresh ? 200 : 401;
        response.set_content(fresh ? R"({"ok":true})" : "", "application/json");
    });
    EXPECT_EQ(read(), R"({"ok":true})");
    EXPECT_EQ(endpoint.tokenRequests(), 1);
    EXPECT_FALSE(book.record("s")->first.ended);

    // Refused twice: the record ends.
    answer(401, "");
    EXPECT_EQ(read(), "ConnectionError.signInAgain");
    EXPECT_TRUE(book.record("s")->first.ended);
    EXPECT_EQ(endpoint.tokenRequests(), 2);
}

TEST_F(ServiceAPITest, theConnectorsReadingMayAskForSignInAgain) {
    answer(200, R"({"ok":false,"error":"token_revoked"})");
    int calls = 0;
    // The callback sees each answer, and a non-null exception_ptr it returns is what the call
    // throws. Here every answer says token_revoked, so it runs twice, once per token.
    ServiceAPI slackLike{keeper, {}, [&calls](const ConnectionNet::Answer& answer) -> std::exception_ptr {
                             ++calls;
                             if (answer.body.find("token_revoked") == std::string::npos) return nullptr;
                             return std::make_exception_ptr(ConnectionError(ConnectionError::signInAgain));
                         }};
    EXPECT_EQ(read(slackLike), "ConnectionError.signInAgain");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(endpoint.tokenRequests(), 1);
    EXPECT_TRUE(book.record("s")->first.ended);
}

TEST_F(ServiceAPITest, aDisconnectionMeanwhileWinsOverTheAnswer) {
    // Removes the stored record before answering, so a 200 arrives for an account no longer kept;
    // the test expects notConnected.
    endpoint.setApi([this](const httplib::Request&, httplib::Response& response) {
        memory->remove(book.key("s"));
        response.set_content("{}", "application/json");
    });
    EXPECT_EQ(read(), "ConnectionError.notConnected");
}

TEST_F(ServiceAPITest, networkTable) {
    // A write that times out may have happened; a read that does is unreachable.
    endpoint.setApi([](const httplib::Request&, httplib::Response& response) {
        // Sleeps well past the 700 ms patience below, so every slow call times out.
        std::this_thread::sleep_for(1500ms);
        response.set_content("{}", "application/json");
    });
    auto slow = [&](bool writes) {
        return outcome([&] {
            platform::Http::Request request;
            request.url = "https://api.test/api/slow";
            // The last argument of send marks the request as a write.
            return api().send(request, record.account(), {}, Patience(700ms), writes);
        });
    };
    EXPECT_EQ(slow(true), "MCPProblem.unsure");
    EXPECT_EQ(slow(false), "ConnectionError.unreachable");

    // A keeper whose net points at port 1; the test expects its calls to fail as unreachable.
    auto offline = std::make_shared<TokenKeeper>(testing::acmeProvider(), memory, testing::netTo(1));
    ServiceAPI unreachable{offline, {}, {}};
    EXPECT_EQ(outcome([&] {
                  return unreachable.write("DELETE", "https://api.test/api/x", std::nullopt, record.account(), {},
                                           Patience(5s)).write().value();
              }),
              "ConnectionError.unreachable");
    // A host other than api.test is expected to read as broken, not unreachable.
    EXPECT_EQ(outcome([&] {
                  return api().get("https://elsewhere.test/api/x", {}, record.account(), {}, Patience(5s)).write().value();
              }),
              "ConnectionError.broken");
}


TEST_F(ServiceAPITest, behindAProxyARefusedTokenStillReadsAsRefused) {
    // Through a tunnelling proxy the server's 401 must come through as 401,
    // so that the token is refreshed and the call retried.
    testing::ConnectProxy proxy([&](const std::string& target) -> std::optional<int> {
        // Tunnels both the token host and the API host to the local endpoint and refuses any other
        // target.
        if (target == "auth.test:443" || target == "api.test:443") return endpoint.port();
        return std::nullopt;
    });
    // Builds a keeper whose net trusts the test accounts' certificate authority and goes through
    // the proxy at address.
    const auto through = [&](const std::string& address) {
        return std::make_shared<TokenKeeper>(testing::acmeProvider(), memory,
                                             ConnectionNet([address](platform::Http::Configuration& settings) {
                                                 settings.extraAuthorities =
                                                     testing::accountCertificates().authorityFile().string();
                                                 settings.proxy = address;
                                             }));
    };
    endpoint.setApi([](const httplib::Request& request, httplib::Response& response) {
        const bool fresh = request.get_header_value("Authorization") == "Bearer access-1";
        response.status = fresh ? 200 : 401;
        response.set_content(fresh ? R"({"ok":true})" : "", "application/json");
    });
    // Two tunnels and two handshakes under the sanitizers: on a loaded machine
    // they outlast the other cases' five seconds, which would read as unreachable.
    EXPECT_EQ(read(ServiceAPI{through(proxy.address()), {}, {}}, 60s), R"({"ok":true})");
    EXPECT_EQ(endpoint.tokenRequests(), 1);
    // The token refresh also went through the proxy, so its host must be among the tunnelled
    // targets.
    const auto targets = proxy.targets();
    EXPECT_NE(std::find(targets.begin(), targets.end(), "auth.test:443"), targets.end());

    // A proxy that will not open the tunnel: the service is unreachable.
    testing::ConnectProxy refusing([](const std::string&) -> std::optional<int> { return std::nullopt; });
    EXPECT_EQ(read(ServiceAPI{through(refusing.address()), {}, {}}), "ConnectionError.unreachable");
}

}  // namespace
}  // namespace velmoran
