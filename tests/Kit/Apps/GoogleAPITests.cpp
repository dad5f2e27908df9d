// Google's request layer against a fake Google service on local TLS under
// Google's own API hosts, answering each status on demand and counting what it
// is sent; and the shared readers of paths, zoned times and plain words.
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/AppWords.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/OAuthProvider.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Drives GoogleAPI's send and get against FakeGoogle, a local TLS server for Google's API hosts,
// and checks the shared readers of addresses, path segments, zoned times and words. FakeGoogle
// answers calendar and gmail paths from a queue of Reply values and issues fresh-N tokens at
// /token, counting requests, refreshes and the Authorization headers it is sent. GoogleAPITest
// seeds a Google account with a valid access token in a MemoryStore. call() then runs each send on
// another thread, advancing a ManualClock whenever a retry sleeps, and reduces the result to one
// outcome string. Each status case is tried both as a retried read and as a write sent once.
struct Reply {
    Reply(int status = 200, std::string body = "{}", std::map<std::string, std::string> headers = {})  // NOLINT
        : status(status), body(std::move(body)), headers(std::move(headers)) {}
    int status;
    std::string body;
    // Headers sent with the reply, such as Retry-After or Location.
    std::map<std::string, std::string> headers;
};

// Google's API hosts on one local server: every request under /calendar/ or
// /gmail/ takes the next queued reply (the last one repeats), and /token
// hands out "fresh-N".
class FakeGoogle {
public:
    // Serves with the shared test certificates.
    FakeGoogle() : server(&testing::serviceCertificates()) {
        auto api = [this](const httplib::Request& request, httplib::Response& response) {
            // The default Reply, 200 with an empty JSON object, answers when nothing is queued.
            Reply reply;
            {
                // The lock covers the counters, the token list and the queue, since handlers run
                // on server threads while the test reads these fields.
                std::lock_guard held(lock);
                ++requests;
                tokens.push_back(request.get_header_value("Authorization"));
                if (!replies.empty()) {
                    reply = replies.front();
                    // The last queued reply is never popped, so it answers every later request.
                    if (replies.size() > 1) replies.pop_front();
                }
            }
            response.status = reply.status;
            for (const auto& [name, value] : reply.headers) response.set_header(name, value);
            response.set_content(reply.body, "application/json");
        };
        // GET and POST under /calendar/ and /gmail/ both reach the same handler.
        for (const char* path : {R"(/calendar/.*)", R"(/gmail/.*)"}) {
            server.routes().Get(path, api);
            server.routes().Post(path, api);
        }
        server.routes().Post("/token", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard held(lock);
            // Each refresh numbers its token, so the first is fresh-1 and the second fresh-2.
            ++refreshes;
            response.set_content(json{{"access_token", "fresh-" + std::to_string(refreshes)},
                                      {"token_type", "Bearer"},
                                      {"expires_in", 3600},
                                      {"scope", GoogleScope::events}}
                                     .dump(),
                                 "application/json");
        });
        server.start();
    }

    // Replaces the queue and resets requests and tokens, but not refreshes, so refreshes count
    // across a whole test.
    void answer(std::vector<Reply> list) {
        std::lock_guard held(lock);
        replies.assign(list.begin(), list.end());
        requests = 0;
        tokens.clear();
    }
    int count() {
        std::lock_guard held(lock);
        return requests;
    }

    testing::LocalServer server;
    std::mutex lock;
    std::deque<Reply> replies;
    int requests = 0;
    int refreshes = 0;
    std::vector<std::string> tokens;
};

class GoogleAPITest : public ::testing::Test {
protected:
    // Seeds an account whose access token, good, began a minute ago and lasts an hour, so no
    // refresh happens unless the server refuses it.
    GoogleAPITest() {
        AccountRecord record;
        record.provider = "google";
        record.subject = "s";
        record.email = "s@example.test";
        record.scopes = {GoogleScope::events};
        record.refresh = Secret("refresh-s");
        record.access = Secret("good");
        record.accessFrom = platform::Date::now().adding(-60);
        record.accessUntil = platform::Date::now().adding(3600);
        testing::store(AccountBook{"google", store}, record);
        account = record.account();
    }

    // The call's outcome ("ok <bytes>", "ConnectionError.x", "MCPProblem.x",
    // "Missing.x"), with the manual clock advanced whenever a retry waits.
    std::string call(const std::string& url, bool twice, const std::string& method = "GET") {
        // The send runs on its own thread so this thread can move the manual clock while a retry
        // waits.
        auto running = std::async(std::launch::async, [&] {
            return testing::outcome([&] {
                platform::Http::Request request;
                request.url = url;
                request.method = method;
                if (method == "POST") request.body = "{}";
                try {
                    // twice picks the retrying read; body keeps the raw answer for the ok case.
                    body = api.send(request, account, GoogleScope::events, Patience(60s, clock), twice);
                } catch (const GoogleAPI::Missing& missing) {
                    // A Missing is written into body and then rethrown as changed, so call() can
                    // tell it apart.
                    body = std::string("Missing.") + (missing.value == GoogleAPI::Missing::gone ? "gone" : "forbidden");
                    throw ConnectionError(ConnectionError::changed);
                }
            });
        });
        // Every 5 ms, if the send is sleeping on the clock, time jumps 3 seconds so the wait ends
        // without real delay.
        while (running.wait_for(5ms) != std::future_status::ready)
            if (clock->sleepers() > 0) clock->advance(3s);
        std::string ended = running.get();
        // changed is taken to mean the Missing handler ran, so body then holds its name.
        if (ended == "ConnectionError.changed") return body;
        // An ok outcome reports the body's size; the 9-byte body {"k":"v"} gives ok 9.
        return ended == "ok" ? "ok " + std::to_string(body.size()) : ended;
    }

    FakeGoogle google;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    // The token keeper's network leads to the fake server's port, so refreshes hit its /token.
    GoogleAPI api{std::make_shared<TokenKeeper>(OAuthProvider::google("1234-abc9.apps.googleusercontent.com", false),
                                                store, testing::netToServices(google.server.port()))};
    Account account;
    std::string body;
    // The calendar events URL used by most cases.
    const std::string events = "https://www.googleapis.com/calendar/v3/calendars/primary/events";
};

// Builds Google's error shape with one reason in errors; empty strings still appear as fields.
json googleError(int code, const std::string& status, const std::string& reason, const std::string& message = "") {
    return {{"error",
             {{"code", code},
              {"message", message},
              {"status", status},
              {"errors", json::array({{{"reason", reason}, {"domain", "global"}}})}}}};
}

TEST_F(GoogleAPITest, statusesOfReadsRetriedReadsAndOnceWrites) {
    struct Case {
        std::string name;
        Reply reply;
        std::string read;  // twice
        int readRequests;
        std::string once;  // sent exactly once
    };
    const json scopeDetails{{"error",
                             {{"code", 403},
                              {"message", "Request had insufficient authentication scopes."},
                              {"status", "PERMISSION_DENIED"},
                              {"details", json::array({{{"reason", "ACCESS_TOKEN_SCOPE_INSUFFICIENT"}}})}}}};
    // Two million bytes, past the 1,500,000-byte cap that atTheCap and pastTheCap bracket.
    const std::string huge(2'000'000, 'x');
    // Per case: reads retry busy and server errors up to three requests, except quotaExceeded,
    // which is tried once; writes are sent exactly once, and where a read gives unreachable or
    // broken for a server error, a redirect or an oversized body, a write gives MCPProblem.unsure.
    const std::vector<Case> cases{
        {"ok", {200, R"({"k":"v"})"}, "ok 9", 1, "ok 9"},
        {"noContent", {204, ""}, "ok 0", 1, "ok 0"},
        {"tooMany", {429, "", {{"Retry-After", "0"}}}, "ConnectionError.busy", 3, "ConnectionError.busy"},
        {"gone404", {404}, "Missing.gone", 1, "Missing.gone"},
        {"gone410", {410}, "Missing.gone", 1, "Missing.gone"},
        {"rateLimit", {403, googleError(403, "", "rateLimitExceeded").dump()}, "ConnectionError.busy", 3,
         "ConnectionError.busy"},
        {"userRateLimit", {403, googleError(403, "", "userRateLimitExceeded").dump()}, "ConnectionError.busy", 3,
         "ConnectionError.busy"},
        {"quota", {403, googleError(403, "", "quotaExceeded").dump()}, "ConnectionError.busy", 1,
         "ConnectionError.busy"},
        {"exhausted", {403, googleError(403, "RESOURCE_EXHAUSTED", "").dump()}, "ConnectionError.busy", 3,
         "ConnectionError.busy"},
        {"scopes", {403, googleError(403, "PERMISSION_DENIED", "insufficientPermissions").dump()},
         "ConnectionError.permissionMissing", 1, "ConnectionError.permissionMissing"},
        {"scopeDetails", {403, scopeDetails.dump()}, "ConnectionError.permissionMissing", 1,
         "ConnectionError.permissionMissing"},
        {"notConfigured", {403, googleError(403, "", "accessNotConfigured", "Access Not Configured.").dump()},
         "ConnectionError.broken", 1, "ConnectionError.broken"},
        {"disabled",
         {403, googleError(403, "PERMISSION_DENIED", "", "Gmail API has not been used in project 1 before or it is "
                                                         "disabled.")
                   .dump()},
         "ConnectionError.broken", 1, "ConnectionError.broken"},
        {"forbidden", {403, googleError(403, "", "forbidden", "Forbidden").dump()}, "Missing.forbidden", 1,
         "Missing.forbidden"},
        {"otherReason", {403, googleError(403, "", "domainPolicy").dump()}, "ConnectionError.refused", 1,
         "ConnectionError.refused"},
        {"notJson", {403, "<html>Forbidden</html>"}, "ConnectionError.refused", 1, "ConnectionError.refused"},
        {"badRequest", {400, googleError(400, "INVALID_ARGUMENT", "badRequest").dump()}, "ConnectionError.declined",
         1, "ConnectionError.declined"},
        {"conflict", {409}, "ConnectionError.declined", 1, "ConnectionError.declined"},
        {"serverError", {500}, "ConnectionError.unreachable", 3, "MCPProblem.unsure"},
        {"unavailable", {503, "", {{"Retry-After", "0"}}}, "ConnectionError.unreachable", 3, "MCPProblem.unsure"},
        {"redirect", {302, "", {{"Location", "https://www.googleapis.com/calendar/v3/x"}}}, "ConnectionError.broken",
         1, "MCPProblem.unsure"},
        {"atTheCap", {200, std::string(1'500'000, ' ')}, "ok 1500000", 1, "ok 1500000"},
        {"pastTheCap", {200, std::string(1'500'001, ' ')}, "ConnectionError.broken", 1, "MCPProblem.unsure"},
        {"huge403", {403, huge}, "ConnectionError.broken", 1, "MCPProblem.unsure"},
    };
    // Each case is answered twice from a reset queue, so the read's retries never eat the write's
    // reply and the counts start at zero.
    for (const auto& c : cases) {
        google.answer({c.reply});
        EXPECT_EQ(call(events, true), c.read) << c.name;
        EXPECT_EQ(google.count(), c.readRequests) << c.name;
        google.answer({c.reply});
        EXPECT_EQ(call(events, false, "POST"), c.once) << c.name;
        EXPECT_EQ(google.count(), 1) << c.name;
    }
    // None of these statuses causes a token refresh.
    EXPECT_EQ(google.refreshes, 0);
}

TEST_F(GoogleAPITest, aRetriedReadStopsAtTheFirstAnswerThatIsNotBusy) {
    // A busy 503 and then a 200: the read stops after the second request instead of using all
    // three tries.
    google.answer({{503, "", {{"Retry-After", "0"}}}, {200, R"({"ok":true})"}});
    EXPECT_EQ(call(events, true), "ok 11");
    EXPECT_EQ(google.count(), 2);
}

TEST_F(GoogleAPITest, aRefusedTokenIsRefreshedOnceThenTheUserSignsInAgain) {
    // The write gets 401, refreshes once and is sent again with fresh-1.
    google.answer({{401}, {200, R"({"ok":true})"}});
    EXPECT_EQ(call(events, false, "POST"), "ok 11");
    EXPECT_EQ(google.tokens, (std::vector<std::string>{"Bearer good", "Bearer fresh-1"}));
    EXPECT_EQ(google.refreshes, 1);

    google.answer({{401}});
    // A read still refused after one refresh gives signInAgain; it starts from the stored fresh-1,
    // and its refresh gives fresh-2.
    EXPECT_EQ(call(events, true), "ConnectionError.signInAgain");
    EXPECT_EQ(google.tokens, (std::vector<std::string>{"Bearer fresh-1", "Bearer fresh-2"}));
    EXPECT_EQ(google.refreshes, 2);
}

TEST_F(GoogleAPITest, onlyGooglesHostsAreAsked) {
    google.answer({{200}});
    // A host outside Google's, a Google host outside the API domain and a look-alike suffix are
    // each refused before any request is sent.
    for (const std::string url : {"https://graph.microsoft.com/v1.0/me", "https://www.google.com/calendar/v3/x",
                                  "https://www.googleapis.com.evil.test/calendar/v3/x"}) {
        EXPECT_EQ(call(url, true), "ConnectionError.broken") << url;
        EXPECT_EQ(call(url, false, "POST"), "ConnectionError.broken") << url;
    }
    EXPECT_EQ(google.count(), 0);
    // A gmail.googleapis.com host is accepted; the queued 200 carries the default {} body, 2
    // bytes.
    EXPECT_EQ(call("https://gmail.googleapis.com/gmail/v1/users/me/profile", true), "ok 2");
}

TEST_F(GoogleAPITest, getReadsJSONThroughTheRetryingRead) {
    // A 500 comes first, so get goes through the retrying read and returns the second answer's
    // JSON.
    google.answer({{500}, {200, R"({"items":[1]})"}});
    auto running = std::async(std::launch::async, [&] {
        return api.get(events, {{"q", "a+b"}}, account, GoogleScope::events, Patience(60s, clock)).write();
    });
    while (running.wait_for(5ms) != std::future_status::ready)
        if (clock->sleepers() > 0) clock->advance(3s);
    EXPECT_EQ(running.get(), R"({"items":[1]})");
    // A 200 whose body is not JSON comes back as broken.
    google.answer({{200, "not json"}});
    EXPECT_EQ(testing::outcome([&] { api.get(events, {}, account, GoogleScope::events, Patience(60s, clock)); }),
              "ConnectionError.broken");
}

TEST(GoogleAPIText, addressesAndPathSegments) {
    // Query pairs keep their given order, with + encoded as %2B and a space as %20; a plus already
    // in the URL's query is taken literally and encoded too.
    EXPECT_EQ(GoogleAPI::address("https://www.googleapis.com/x", {{"z", "1"}, {"q", "a+b c"}, {"a", "2"}}),
              "https://www.googleapis.com/x?z=1&q=a%2Bb%20c&a=2");
    EXPECT_EQ(GoogleAPI::address("https://www.googleapis.com/x?q=a+b", {}), "https://www.googleapis.com/x?q=a%2Bb");
    // Text that is not a URL gives nullopt.
    EXPECT_EQ(GoogleAPI::address("not a url", {}), std::nullopt);

    // path encodes everything but letters, digits, hyphen, underscore and tilde, dots and slashes
    // included, so .. stays one segment; UTF-8 bytes are encoded one by one, and invalid UTF-8
    // gives an empty string.
    const std::vector<std::pair<std::string, std::string>> paths{
        {"Az09-_~", "Az09-_~"},
        {"team@group.calendar.google.com", "team%40group%2Ecalendar%2Egoogle%2Ecom"},
        {"a/b", "a%2Fb"},
        {"..", "%2E%2E"},
        {"a b+c%", "a%20b%2Bc%25"},
        {"\xED\x9A\x8C\xEC\x9D\x98", "%ED%9A%8C%EC%9D%98"},
        {"", ""},
        {"\xff", ""},
    };
    for (const auto& [raw, encoded] : paths) EXPECT_EQ(GoogleAPI::path(raw), encoded) << raw;
}

TEST(EventsPageMoment, readsOnlyTimesThatCarryTheirZone) {
    const auto at = [](const char* text) { return *platform::iso8601::parse(text, false); };
    // Only times with Z or an offset are read: -00:30 adds half an hour to reach UTC, fractions of
    // any length are kept, and a time without a zone, a 24-hour offset, a date that does not
    // exist, a bare date, empty text or no text each give nullopt.
    const std::vector<std::pair<std::optional<std::string>, std::optional<platform::Date>>> cases{
        {"2026-03-04T10:00:00Z", at("2026-03-04T10:00:00Z")},
        {"2026-03-04T19:00:00+09:00", at("2026-03-04T10:00:00Z")},
        {"2026-03-04T10:00:00-00:30", at("2026-03-04T10:30:00Z")},
        {"2026-03-04T10:00:00.5Z", at("2026-03-04T10:00:00Z").adding(0.5)},
        {"2026-03-04T10:00:00.250Z", at("2026-03-04T10:00:00Z").adding(0.25)},
        {"2026-03-04T10:00:00.2500000Z", at("2026-03-04T10:00:00Z").adding(0.25)},
        {"2026-03-04T10:00:00.0000000+00:00", at("2026-03-04T10:00:00Z")},
        {"2026-03-04T10:00:00.25000000000000000000Z", at("2026-03-04T10:00:00Z").adding(0.25)},
        {"2026-03-04T10:00:00", std::nullopt},
        {"2026-03-04T10:00:00.0000000", std::nullopt},
        {"2026-03-04T10:00:00+24:00", std::nullopt},
        {"2026-02-30T10:00:00Z", std::nullopt},
        {"2026-03-04", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, date] : cases) {
        // Absent text is passed on as an empty optional, not as an empty string.
        const auto read = EventsPage::Moment::withOffset(text ? std::optional<std::string_view>(*text) : std::nullopt);
        EXPECT_EQ(read, date) << text.value_or("(none)");
    }
}

TEST(AppWordsHolds, everyWordOfThePhrase) {
    struct Case {
        std::string text;
        std::string phrase;
        bool holds;
    };
    // Every word of the phrase must appear in the text, whatever its case, width or accent
    // composition; an unaccented word does not match an accented one; punctuation separates words;
    // a Korean phrase word matches part of a longer text word; a phrase with no words, or empty
    // text, never holds.
    const std::vector<Case> cases{
        {"Fix the Login page", "login fix", true},
        {"Fix the Login page", "LOGIN", true},
        {"Fix the Login page", "logout", false},
        {"Fix the Login page", "fix logout", false},
        {"\uFF21\uFF22\uFF23 report", "abc", true},
        {"Caf\u00E9 menu", "CAF\u00C9", true},
        {"Cafe\u0301 menu", "caf\u00E9", true},
        {"Cafe menu", "caf\u00E9", false},
        {"주간 회의록을 정리", "회의록", true},
        {"주간 회의록을 정리", "회의", true},
        {"주간 회의록을 정리", "보고서", false},
        {"Q3-roadmap (draft)", "roadmap, q3!", true},
        {"Fix the Login page", "?!.,", false},
        {"Fix the Login page", "", false},
        {"Fix the Login page", "\u0301\u0301", false},
        {"", "fix", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AppWords::holds(c.text, c.phrase), c.holds) << c.text << " | " << c.phrase;
    // words lower-cases and splits on spaces and punctuation, dropping empty pieces.
    EXPECT_EQ(AppWords::words("  Q3-roadmap (draft) "), (std::vector<std::string>{"q3", "roadmap", "draft"}));
}

}  // namespace
}  // namespace velmoran
