// The Gmail and Outlook mailboxes against fake Gmail and Microsoft Graph
// services on local TLS under the services' own host names, and Gmail's
// message records read from the API's JSON.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/Gmail.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/OutlookMail.hpp"
#include "VelmoranKit/Apps/Secret.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "tests/Kit/Engine/PlannerFixture.hpp"
#include "VelmoranKit/Apps/MailFinder.hpp"
#include "VelmoranKit/Apps/MailLookup.hpp"
#include "VelmoranKit/Apps/MailDraftAction.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "tests/Kit/Apps/RunFixture.hpp"
#include "tests/support/AccountsFixture.hpp"
#include "tests/support/FakeServices.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::string b64url(std::string_view bytes) {
    std::string out = Base64URL::standard(bytes);
    for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
    std::erase(out, '=');
    return out;
}

json header(const std::string& name, const std::string& value) { return {{"name", name}, {"value", value}}; }

json leaf(const std::string& type, const std::string& text, const std::string& contentType = "") {
    json part{{"mimeType", type}, {"body", {{"data", b64url(text)}}}};
    if (!contentType.empty()) part["headers"] = json::array({header("Content-Type", contentType)});
    return part;
}

json message(const std::string& id, json headers, json payload = json::object(), std::string date = "1700000000000",
             json labels = json::array({"INBOX"})) {
    payload["headers"] = std::move(headers);
    return {{"id", id}, {"threadId", "t" + id}, {"labelIds", labels}, {"internalDate", date}, {"payload", payload}};
}

Gmail::Message read(const json& value) { return *Gmail::Message::from(*JSON::read(value.dump())); }

Account account(const std::string& provider = "google") {
    Account a;
    a.provider = provider;
    a.subject = "pat";
    a.email = "pat+mail@example.test";
    return a;
}

TEST(GmailMessage, ItemFromHeaders) {
    const std::string longID = "<" + std::string(300, 'a') + ">";
    const auto item = read(message("m1", json::array({
                                              header("From", "=?utf-8?B?6rmA66+87IiY?= <Minsu@Example.com>"),
                                              header("Subject", "=?utf-8?Q?Re:_caf=C3=A9?="),
                                              header("Authentication-Results",
                                                     "mx.google.com; dmarc=pass header.from=example.com"),
                                              header("Message-ID", longID),
                                              header("To", "a@x.co, \"B\" <b@x.co>"),
                                              header("to", "c@x.co"),
                                              header("Reply-To", "team@example.com"),
                                          })))
                          .item(account());
    EXPECT_EQ(item.id, "m1");
    EXPECT_EQ(item.thread, "tm1");
    EXPECT_EQ(item.sender, (MailSender{"김민수", "minsu@example.com", true, false}));
    EXPECT_EQ(item.subject, "Re: café");
    EXPECT_EQ(item.date, platform::Date::fromUnix(1700000000));
    EXPECT_EQ(item.messageID, longID);
    EXPECT_EQ(item.to, (std::vector<std::string>{"a@x.co", "b@x.co", "c@x.co"}));
    EXPECT_EQ(item.replyTo, "team@example.com");
    EXPECT_FALSE(item.isAside);
    EXPECT_EQ(item.link, "https://mail.google.com/mail/u/pat%2Bmail@example.test/#all/m1");
    EXPECT_EQ(item.account, "google:pat");

    // Message ids, dates and labels at their edges.
    const auto with = [](json headers, std::string date, json labels) {
        return read(message("m", std::move(headers), json::object(), std::move(date), std::move(labels))).item(account());
    };
    EXPECT_EQ(with(json::array({header("Message-ID", " <a@b>")}), "1", json::array()).messageID, "");
    EXPECT_EQ(with(json::array({header("Message-ID", "<" + std::string(301, 'a') + ">")}), "1", json::array()).messageID, "");
    EXPECT_EQ(with(json::array(), "soon", json::array()).date, platform::Date::distantPast());
    EXPECT_TRUE(with(json::array(), "1", json::array({"INBOX", "SPAM"})).isAside);
    EXPECT_FALSE(with(json::array(), "1", json::array({"spam"})).isAside);
    EXPECT_EQ(Gmail::link(account(), "#all/a b"), std::nullopt);

    // A missing required field makes the whole message unreadable.
    EXPECT_FALSE(Gmail::Message::from(*JSON::read(R"({"id":"x"})")));
    EXPECT_FALSE(Gmail::Message::from(*JSON::read(R"({"id":"x","threadId":"t","payload":{"headers":[{"name":"a"}]}})")));
}

TEST(GmailMessage, SaidFallsBackToTheExcerptThenTheSubject) {
    struct Case {
        const char* name;
        json payload;
        std::optional<std::string> snippet;
        std::string said;
    };
    const json subject = json::array({header("Subject", "=?utf-8?Q?The_caf=C3=A9?=")});
    const json attachment{{"mimeType", "multipart/mixed"},
                          {"parts", json::array({{{"mimeType", "application/pdf"}, {"filename", "a.pdf"},
                                                  {"body", {{"attachmentId", "x"}, {"size", 9}}}}})}};
    const Case cases[] = {
        {"body", leaf("text/plain", "Hello there"), "ignored", "Hello there"},
        {"excerpt", attachment, "It&#39;s in the &quot;file&quot;", "It's in the \"file\""},
        {"blank excerpt", attachment, "  ", "The café"},
        {"subject", json::object(), std::nullopt, "The café"},
    };
    for (const auto& c : cases) {
        json value = message("m", subject, c.payload);
        if (c.snippet) value["snippet"] = *c.snippet;
        EXPECT_EQ(read(value).said(), c.said) << c.name;
    }
    EXPECT_EQ(read(message("m", json::array())).said(), "");
    // A snippet that is no string makes the message unreadable, as any field would.
    json odd = message("m", subject);
    odd["snippet"] = 7;
    EXPECT_FALSE(Gmail::Message::from(*JSON::read(odd.dump())));
}

TEST(GmailMessage, WordsWalkThePartTree) {
    const auto words = [](json payload) { return read(message("m", json::array(), std::move(payload))).words(); };
    const std::string plain(60, 'p');
    json alternative{{"mimeType", "multipart/alternative"},
                     {"parts", json::array({leaf("text/plain", plain), leaf("text/html", "<p>" + std::string(100, 'h') + "</p>")})}};
    EXPECT_EQ(words(alternative), plain);
    json mixed{{"mimeType", "multipart/mixed"},
               {"parts", json::array({leaf("text/plain", "one"), leaf("text/html", "<b>two</b>")})}};
    EXPECT_EQ(words(mixed), "one\ntwo");
    // Korean in EUC-KR, declared and not.
    EXPECT_EQ(words(leaf("text/plain", "\xC7\xD1\xB1\xB9", "text/plain; charset=\"EUC-KR\"")), "한국");
    EXPECT_EQ(words(leaf("text/plain", "\xC7\xD1\xB1\xB9")), "한국");
    // Attachments add nothing.
    json attachment = leaf("text/plain", "secret");
    attachment["filename"] = "a.txt";
    EXPECT_EQ(words({{"mimeType", "multipart/mixed"}, {"parts", json::array({leaf("text/plain", "body"), attachment})}}),
              "body");
    // 7 levels below the payload are read, 8 are not.
    const auto nested = [](int depth) {
        json part = leaf("text/plain", "deep");
        for (int i = 0; i < depth; ++i) part = {{"mimeType", "multipart/mixed"}, {"parts", json::array({part})}};
        return part;
    };
    EXPECT_EQ(words(nested(7)), "deep");
    EXPECT_EQ(words(nested(8)), "");
    // 100 leaves: the payload and 59 of them fit the budget.
    json many{{"mimeType", "multipart/mixed"}, {"parts", json::array()}};
    for (int i = 0; i < 100; ++i) many["parts"].push_back(leaf("text/plain", "w" + std::to_string(i)));
    const std::string walked = words(many);
    EXPECT_NE(walked.find("w58"), std::string::npos);
    EXPECT_EQ(walked.find("w59"), std::string::npos);
    // Garbage data gives nothing; quoted replies are cut.
    EXPECT_EQ(words({{"mimeType", "text/plain"}, {"body", {{"data", "*"}}}}), "");
    EXPECT_EQ(words(leaf("text/plain", "Sure.\nOn Mon, 4 May 2026, Pat <p@x.com> wrote:\n> old")), "Sure.");
}

// Gmail and Graph for the one account whose token is "good".
class FakeMail {
public:
    FakeMail() : server(&testing::serviceCertificates()) {
        auto& routes = server.routes();
        routes.Get("/gmail/v1/users/me/messages", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            queries.push_back(request.get_param_value("q") + "|" + request.get_param_value("maxResults"));
            unasked.clear();
            if (gmailList.contains("messages"))
                for (const auto& ref : gmailList["messages"]) unasked.insert(ref.value("id", ""));
            response.set_content(gmailList.dump(), "application/json");
        });
        routes.Get(R"(/gmail/v1/users/me/messages/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string id = request.matches[1];
            std::unique_lock held(lock);
            fetched.push_back(id);
            unasked.erase(id);
            mostInFlight = std::max(mostInFlight, ++inFlight);
            overlapping.notify_all();
            // Held until a second fetch runs beside it, so a loaded machine
            // cannot make parallel fetches look serial; a look that fetches
            // one at a time waits out the second each time and shows 1. A
            // fetch that no other can join (a message read alone, the last
            // one a list named) has nothing to wait for.
            overlapping.wait_for(held, 1s, [this] { return mostInFlight > 1 || unasked.empty(); });
            held.unlock();
            std::this_thread::sleep_for(20ms);  // room for more to overlap, up to the bound
            held.lock();
            --inFlight;
            if (statuses.contains(id)) {
                response.status = statuses[id];
                response.set_content("{}", "application/json");
                return;
            }
            const auto found = gmailMessages.find(id);
            if (found == gmailMessages.end()) {
                response.status = 404;
                response.set_content("{}", "application/json");
                return;
            }
            response.set_content(found->second.dump(), "application/json");
        });
        routes.Get(R"(/gmail/v1/users/me/threads/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            paths.push_back(request.path);
            response.set_content(json{{"messages", gmailThread}}.dump(), "application/json");
        });
        routes.Get("/gmail/v1/users/me/labels/INBOX", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"messagesUnread":3})", "application/json");
        });
        routes.Post("/gmail/v1/users/me/drafts", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            posted.push_back(json::parse(request.body));
            response.set_content(draftReply.dump(), "application/json");
        });
        routes.Get("/gmail/v1/users/me/drafts", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard held(lock);
            response.set_content(draftList.dump(), "application/json");
        });
        routes.Get(R"(/gmail/v1/users/me/drafts/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            // drafts.get documents only "format" besides Google's system
            // parameters, and answers 400 to any other.
            for (const auto& [name, value] : request.params)
                if (name != "format" && name != "fields" && name != "alt" && name != "prettyPrint") {
                    response.status = 400;
                    response.set_content(
                        json{{"error",
                              {{"code", 400},
                               {"message", "Invalid JSON payload received. Unknown name \"" + name +
                                               "\": Cannot bind query parameter."},
                               {"status", "INVALID_ARGUMENT"}}}}
                            .dump(),
                        "application/json");
                    return;
                }
            std::lock_guard held(lock);
            const std::string id = request.matches[1];
            fetched.push_back("draft " + id);
            response.set_content(json{{"id", id}, {"message", gmailMessages[id]}}.dump(), "application/json");
        });

        routes.Get("/v1.0/me/messages", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            if (graphFails) {
                response.status = 503;
                return;
            }
            queries.push_back(request.has_param("$search") ? "search " + request.get_param_value("$search") + "|" +
                                                                 request.get_param_value("$top")
                                                           : "filter " + request.get_param_value("$filter"));
            response.set_content(json{{"value", graphMessages}}.dump(), "application/json");
        });
        routes.Get("/v1.0/me/mailFolders/inbox/messages", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard held(lock);
            queries.push_back("inbox");
            response.set_content(json{{"value", graphMessages}}.dump(), "application/json");
        });
        routes.Get(R"(/v1.0/me/mailFolders/(junkemail|deleteditems))",
                   [this](const httplib::Request& request, httplib::Response& response) {
                       std::lock_guard held(lock);
                       if (foldersFail) {
                           response.status = 404;
                           return;
                       }
                       response.set_content(json{{"id", "folder-" + std::string(request.matches[1])}}.dump(),
                                            "application/json");
                   });
        routes.Get(R"(/v1.0/me/messages/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            prefer = request.get_header_value("Prefer");
            if (std::string(request.matches[1]) == "gone") {
                response.status = 404;
                return;
            }
            response.set_content(graphRead.dump(), "application/json");
        });
        routes.Get("/v1.0/me/mailFolders/inbox", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"unreadItemCount":"x"})", "application/json");
        });
        routes.Get("/v1.0/me/mailFolders/drafts/messages", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            queries.push_back("drafts " + request.get_param_value("$filter"));
            response.set_content(json{{"value", graphMessages}}.dump(), "application/json");
        });
        routes.Post(R"(/v1.0/me/messages(/.*)?)", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard held(lock);
            paths.push_back(request.path);
            posted.push_back(json::parse(request.body));
            response.status = 201;
            response.set_content(json{{"id", "draft-1"}, {"webLink", "https://outlook.live.com/mail/0/drafts/id/x"}}.dump(),
                                 "application/json");
        });
        server.start();
    }

    std::mutex lock;
    std::condition_variable overlapping;
    json gmailList = json::object();
    std::map<std::string, json> gmailMessages;
    std::map<std::string, int> statuses;
    json gmailThread = json::array();
    json draftReply = {{"id", "r1"}, {"message", {{"id", "m9"}}}};
    json draftList = json::object();
    json graphMessages = json::array();
    json graphRead = json::object();
    bool foldersFail = false;
    bool graphFails = false;
    std::vector<std::string> queries, fetched, paths;
    // The messages the last list named that nobody has fetched yet.
    std::set<std::string> unasked;
    std::vector<json> posted;
    std::string prefer;
    int inFlight = 0;
    int mostInFlight = 0;
    // Last, so that it goes first: a request a cancelled look left behind
    // ends before the state its handler reads.
    testing::LocalServer server;
};

AccountRecord good(const std::string& provider, std::set<std::string> scopes) {
    AccountRecord record;
    record.provider = provider;
    record.subject = "pat";
    record.email = "pat@example.test";
    record.scopes = std::move(scopes);
    record.refresh = Secret("refresh");
    record.access = Secret("good");
    record.accessFrom = platform::Date::now().adding(-60);
    record.accessUntil = platform::Date::now().adding(3600);
    return record;
}

class MailBoxes : public ::testing::Test {
protected:
    MailBoxes()
        : hub(std::make_shared<Connections>(
              Connections::Config(std::map<std::string, std::string>{{"VLGoogleClientID", "1234-abc.apps.googleusercontent.com"},
                                                                     {"VLGoogleGmail", "YES"},
                                                                     {"VLMicrosoftClientID", "00000000-0000-0000-0000-000000000000"}}),
              std::make_shared<MemoryStore>(), testing::netToServices(fake.server.port()), TokenKeeper::Now{})) {
        const auto g = good("google", {GoogleScope::mail, GoogleScope::drafts});
        testing::store(hub->keepers().at("google")->book(), g);
        google = g.account();
        const auto m = good("microsoft", {"Mail.Read", "Mail.ReadWrite"});
        testing::store(hub->keepers().at("microsoft")->book(), m);
        microsoft = m.account();
    }
    const Gmail& gmail() const { return dynamic_cast<const Gmail&>(*hub->boxes().at("gmail")); }
    const OutlookMail& outlook() const { return dynamic_cast<const OutlookMail&>(*hub->boxes().at("outlook-mail")); }

    FakeMail fake;
    std::shared_ptr<Connections> hub;
    Account google, microsoft;
    Patience patience{20s};
};

TEST_F(MailBoxes, GmailLooksWithAtMostEightFetches) {
    json refs = json::array();
    for (int i = 0; i < 12; ++i) {
        const std::string id = "m" + std::to_string(i);
        refs.push_back({{"id", id}});
        fake.gmailMessages[id] = message(id, json::array({header("From", "a@x.com")}));
    }
    refs.push_back({{"id", "bad.id"}});
    fake.gmailList = {{"messages", refs}};
    fake.statuses["m3"] = 404;
    const auto mails = gmail().look({MailAsk::Kind::tracking, "", ""}, google, std::nullopt, patience, {});
    EXPECT_EQ(mails.size(), 11u);
    EXPECT_EQ(fake.fetched.size(), 12u);
    EXPECT_LE(fake.mostInFlight, 8);
    EXPECT_GT(fake.mostInFlight, 1);
    EXPECT_TRUE(fake.queries.back().ends_with("|20"));
    EXPECT_EQ(std::count(fake.fetched.begin(), fake.fetched.end(), "bad.id"), 0);

    fake.statuses["m5"] = 403;
    EXPECT_THROW(gmail().look({MailAsk::Kind::last, "acme", ""}, google, std::nullopt, patience, {}), std::exception);
    EXPECT_TRUE(fake.queries.back().ends_with("|8"));

    fake.gmailList = json::object();
    fake.fetched.clear();
    EXPECT_TRUE(gmail().look({MailAsk::Kind::recent, "", ""}, google, std::nullopt, patience, {}).empty());
    EXPECT_TRUE(fake.fetched.empty());
}

TEST_F(MailBoxes, GmailLookCancelledMidWayLeavesNoFetchRunning) {
    json refs = json::array();
    for (int i = 0; i < 20; ++i) {
        const std::string id = "m" + std::to_string(i);
        refs.push_back({{"id", id}});
        fake.gmailMessages[id] = message(id, json::array({header("From", "a@x.com")}));
    }
    fake.gmailList = {{"messages", refs}};
    std::stop_source stop;
    std::thread stopper([&] {
        for (;;) {
            {
                std::lock_guard held(fake.lock);
                if (!fake.fetched.empty()) break;
            }
            std::this_thread::sleep_for(1ms);
        }
        stop.request_stop();
    });
    EXPECT_THROW(gmail().look({MailAsk::Kind::tracking, "", ""}, google, std::nullopt, patience, stop.get_token()),
                 platform::Cancelled);
    stopper.join();
    EXPECT_EQ(platform::TaskGroup::runningEverywhere(), 0u);
    std::lock_guard held(fake.lock);
    EXPECT_LT(fake.fetched.size(), 20u);
}

TEST_F(MailBoxes, GmailReadsThreadsAndCounts) {
    fake.gmailMessages["m1"] = message("m1", json::array({header("From", "a@x.com")}), leaf("text/plain", "Hello there"));
    MailItem item;
    item.id = "m1";
    auto read = gmail().read(item, google, patience, {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, "Hello there");
    item.id = "gone";
    EXPECT_EQ(gmail().read(item, google, patience, {}), std::nullopt);
    item.id = "../drafts";
    fake.fetched.clear();
    EXPECT_EQ(gmail().read(item, google, patience, {}), std::nullopt);
    EXPECT_TRUE(fake.fetched.empty());

    fake.gmailThread = json::array({message("b", json::array(), json::object(), "2000"),
                                    message("a", json::array(), json::object(), "1000"),
                                    message("c", json::array(), json::object(), "x")});
    item.thread = "t1";
    const auto thread = gmail().thread(item, google, patience, {});
    ASSERT_EQ(thread.size(), 3u);
    EXPECT_EQ(thread[0].id, "c");
    EXPECT_EQ(thread[1].id, "a");
    item.thread = "a/b";
    fake.paths.clear();
    EXPECT_TRUE(gmail().thread(item, google, patience, {}).empty());
    EXPECT_TRUE(fake.paths.empty());
    EXPECT_EQ(gmail().inbox(google, patience, {}), (MailBox::Inbox{3, 0}));
}

TEST_F(MailBoxes, GmailDraftsRoundTrip) {
    MailItem answered;
    answered.id = "m1";
    answered.thread = "t1";
    answered.messageID = "<x@y>";
    const MailDraft draft({"kim@x.com"}, "예산 회의", "네, 좋습니다.\n감사합니다.", answered);
    const auto kept = gmail().keep(draft, google, patience, {});
    EXPECT_EQ(kept.id, "r1");
    EXPECT_EQ(kept.link, "https://mail.google.com/mail/u/pat@example.test/#drafts?compose=m9");
    ASSERT_EQ(fake.posted.size(), 1u);
    const json sent = fake.posted[0]["message"];
    EXPECT_EQ(sent["threadId"], "t1");
    const std::string raw = sent["raw"];
    EXPECT_EQ(raw.find_first_of("+/=\r\n"), std::string::npos);
    const std::string text = *Base64URL::decode(raw);
    const std::size_t subjectAt = text.find("Subject: ") + 9;
    EXPECT_EQ(MIME::header(text.substr(subjectAt, text.find("\r\nMIME") - subjectAt)), "예산 회의");
    EXPECT_NE(text.find("To: kim@x.com\r\n"), std::string::npos);
    EXPECT_EQ(MIME::decode(text.substr(text.find("\r\n\r\n") + 4), std::string("base64")), "네, 좋습니다.\r\n감사합니다.");

    const MailDraft fresh({"kim@x.com"}, "s", "b", std::nullopt);
    gmail().keep(fresh, google, patience, {});
    EXPECT_FALSE(fake.posted[1]["message"].contains("threadId"));

    ConfirmedDraft confirmed(fresh);
    EXPECT_EQ(gmail().keep(confirmed, google, patience, {}), "r1");
    EXPECT_THROW(gmail().keep(confirmed, google, patience, {}), ConnectionError);
    EXPECT_EQ(fake.posted.size(), 3u);

    fake.draftReply = {{"id", std::string(301, 'x')}};
    EXPECT_THROW(gmail().keep(fresh, google, patience, {}), ConnectionError);
    fake.draftReply = {{"id", std::string(300, 'x')}};
    EXPECT_EQ(gmail().keep(fresh, google, patience, {}).link, std::nullopt);

    // Drafts since a moment: 59 s before counts, 61 s before does not; at most 10 reads.
    const double since = 1'700'000'000;
    json list = json::array();
    for (int i = 0; i < 15; ++i) {
        const std::string id = "d" + std::to_string(i);
        list.push_back({{"id", id}});
        fake.gmailMessages[id] = message(id, json::array({header("Subject", "S" + std::to_string(i))}), json::object(),
                                         std::to_string(static_cast<long long>((since - (i == 0 ? 59 : 61)) * 1000)));
    }
    list[1] = {{"id", "bad.id"}};
    fake.draftList = {{"drafts", list}};
    fake.fetched.clear();
    const auto drafts = gmail().drafts(platform::Date::fromUnix(since), google, patience, {});
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].id, "d0");
    EXPECT_EQ(drafts[0].subject, "S0");
    EXPECT_EQ(fake.fetched.size(), 9u);
}

json graphMessage(const std::string& id, const std::string& received, json extra = json::object()) {
    json m{{"id", id},
           {"conversationId", "conv'1"},
           {"subject", "Hello " + id},
           {"from", {{"emailAddress", {{"name", "Pat \"P\" Kim"}, {"address", "pat@example.com"}}}}},
           {"toRecipients", json::array({{{"emailAddress", {{"address", "me@example.test"}}}}})},
           {"receivedDateTime", received},
           {"internetMessageId", "<" + id + "@example.com>"},
           {"webLink", "https://outlook.live.com/owa/?ItemID=" + id}};
    m.update(extra);
    return m;
}

std::string hoursAgo(double hours) {
    return platform::iso8601::format(platform::Date::now().adding(-hours * 3600), false);
}

TEST_F(MailBoxes, OutlookLooksWithinTheWindow) {
    json list = json::array();
    list.push_back(graphMessage("new", hoursAgo(1)));
    list.push_back(graphMessage("old", hoursAgo(24 * 100)));
    list.push_back(graphMessage("junk", hoursAgo(2), {{"parentFolderId", "folder-junkemail"}}));
    list.push_back(graphMessage("draft", hoursAgo(2), {{"isDraft", true}}));
    list.push_back(graphMessage("bad id", hoursAgo(2)));
    list.push_back(graphMessage("nodate", "yesterday"));
    json noSender = graphMessage("nofrom", hoursAgo(3));
    noSender.erase("from");
    list.push_back(noSender);
    for (int i = 0; i < 20; ++i) list.push_back(graphMessage("x" + std::to_string(i), hoursAgo(1)));
    fake.graphMessages = list;

    auto mails = outlook().look({MailAsk::Kind::tracking, "", ""}, microsoft, std::nullopt, patience, {});
    ASSERT_FALSE(mails.empty());
    EXPECT_EQ(fake.queries.back(), "search \"(tracking OR shipped OR shipment OR delivery OR 송장 OR 운송장 OR 배송 OR 택배)\"|20");
    std::vector<std::string> ids;
    for (const auto& mail : mails) ids.push_back(mail.id);
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
              (std::vector<std::string>{"new", "junk", "draft", "nofrom"}));
    EXPECT_EQ(ids.size(), 4u + 13u);  // 20 read, the old, bad and undated ones left out
    EXPECT_EQ(mails[0].sender, (MailSender{"Pat P Kim", "pat@example.com", false, false}));
    EXPECT_EQ(mails[0].thread, "conv'1");
    EXPECT_EQ(mails[0].messageID, "<new@example.com>");
    EXPECT_EQ(mails[0].to, std::vector<std::string>{"me@example.test"});
    EXPECT_EQ(mails[0].link, "https://outlook.live.com/owa/?ItemID=new");
    EXPECT_FALSE(mails[0].isAside);
    EXPECT_TRUE(mails[1].isAside);
    EXPECT_TRUE(mails[2].isAside);
    EXPECT_EQ(mails[3].sender.address, "");

    fake.foldersFail = true;
    mails = outlook().look({MailAsk::Kind::about, "pat \"x\"", ""}, microsoft, std::nullopt, patience, {});
    EXPECT_EQ(fake.queries.back(), "search \"from:pat AND from:x\"|8");
    EXPECT_EQ(mails[1].id, "old");    // within the window of an about question
    EXPECT_FALSE(mails[2].isAside);  // the junk folder is unknown now
    EXPECT_TRUE(mails[3].isAside);   // a draft stays aside

    outlook().look({MailAsk::Kind::recent, "", ""}, microsoft, std::nullopt, patience, {});
    EXPECT_EQ(fake.queries.back(), "inbox");
}

TEST_F(MailBoxes, OutlookReadsThreadsAndDrafts) {
    fake.graphRead = {{"uniqueBody", {{"content", "Thanks!\n\nOn Mon, Pat wrote:\n> earlier"}}},
                      {"internetMessageHeaders",
                       json::array({header("Authentication-Results", "x; dmarc=pass header.from=example.com")})}};
    MailItem item;
    item.id = "m1";
    item.sender = MailSender{"Pat", "pat@example.com", false, false};
    const auto read = outlook().read(item, microsoft, patience, {});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, "Thanks!");
    EXPECT_TRUE(read->sender.isChecked);
    EXPECT_EQ(read->sender.name, "Pat");
    EXPECT_EQ(fake.prefer, R"(outlook.body-content-type="text", outlook.timezone="UTC")");
    item.id = "gone";
    EXPECT_EQ(outlook().read(item, microsoft, patience, {}), std::nullopt);

    fake.graphMessages = json::array({graphMessage("b", "2026-05-02T00:00:00Z"), graphMessage("a", "2026-05-01T00:00:00Z")});
    item.thread = "conv'1";
    const auto thread = outlook().thread(item, microsoft, patience, {});
    ASSERT_EQ(thread.size(), 2u);
    EXPECT_EQ(thread[0].id, "a");
    EXPECT_EQ(fake.queries.back(), "filter conversationId eq 'conv''1'");
    item.thread = "";
    EXPECT_TRUE(outlook().thread(item, microsoft, patience, {}).empty());

    // A reply goes to the recipients the user confirmed, not where the service would answer.
    MailItem own;
    own.id = "m1";
    const MailDraft reply({"kim@x.com"}, "Re: plan", "ok", own);
    const auto kept = outlook().keep(reply, microsoft, patience, {});
    EXPECT_EQ(kept.id, "draft-1");
    EXPECT_EQ(kept.to, std::vector<std::string>{"kim@x.com"});
    EXPECT_EQ(fake.paths.back(), "/v1.0/me/messages/m1/createReply");
    EXPECT_EQ(fake.posted.back()["message"]["toRecipients"][0]["emailAddress"]["address"], "kim@x.com");
    EXPECT_EQ(fake.posted.back()["message"]["body"], (json{{"contentType", "Text"}, {"content", "ok"}}));
    outlook().keep(MailDraft({"kim@x.com"}, "New", "hi", std::nullopt), microsoft, patience, {});
    EXPECT_EQ(fake.paths.back(), "/v1.0/me/messages");
    EXPECT_EQ(fake.posted.back()["subject"], "New");

    const auto since = *platform::iso8601::parse("2026-05-01T00:01:00Z", false);
    const auto drafts = outlook().drafts(since, microsoft, patience, {});
    EXPECT_EQ(fake.queries.back(), "drafts createdDateTime ge 2026-05-01T00:00:00Z");
    EXPECT_EQ(drafts.size(), 2u);
    EXPECT_EQ(outlook().inbox(microsoft, patience, {}), (MailBox::Inbox{0, 0}));
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

TEST_F(MailBoxes, HubFindAsksAccountsInTurnUntilOneAnswers) {
    auto second = good("google", {GoogleScope::mail, GoogleScope::drafts});
    second.subject = "sam";
    testing::store(hub->keepers().at("google")->book(), second);
    const MailAsk ask{MailAsk::Kind::recent, "", ""};

    // Nothing in either account: both are asked, the answer is empty.
    EXPECT_EQ(hub->find(ask, "gmail", patience), std::nullopt);
    EXPECT_EQ(fake.queries.size(), 2u);

    // The first account's answer ends the search.
    fake.queries.clear();
    fake.gmailList = {{"messages", json::array({{{"id", "m1"}}})}};
    fake.gmailMessages["m1"] = message("m1", json::array({header("From", "Ana <ana@x.com>")}), leaf("text/plain", "Hi there"));
    const auto found = hub->find(ask, "gmail", patience);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value, "Hi there");
    EXPECT_EQ(found->item.account, "google:pat");
    EXPECT_EQ(fake.queries.size(), 1u);

    // The run's source asks the same question of Gmail.
    const auto source = hub->mail();
    EXPECT_EQ(source->app(), "gmail");
    EXPECT_EQ(source->find(ask, platform::Date::distantPast(), {}), found);

    // An app without a box needs access at once and notes nothing.
    EXPECT_THROW(hub->find(ask, "notion", patience), AccessNeeded);
    EXPECT_EQ(hub->trouble("notion"), std::nullopt);
}

TEST_F(MailBoxes, HubFindTroubles) {
    const MailAsk ask{MailAsk::Kind::recent, "", ""};
    hub->keepers().at("microsoft")->book().change("pat", [](AccountRecord& r) { r.ended = true; });
    EXPECT_THROW(hub->find(ask, "outlook-mail", patience), AccessNeeded);
    EXPECT_EQ(hub->trouble("outlook-mail"), ConnectionError(ConnectionError::signInAgain));

    const auto& book = hub->keepers().at("microsoft")->book();
    book.store->remove(book.key("pat"));
    EXPECT_THROW(hub->find(ask, "outlook-mail", patience), AccessNeeded);
    EXPECT_EQ(hub->trouble("outlook-mail"), ConnectionError(ConnectionError::notConnected));

    // A success forgets the app's trouble.
    try {
        hub->reading("gmail", [] { throw ConnectionError(ConnectionError::broken); });
    } catch (const AccessNeeded&) {
    }
    EXPECT_EQ(hub->find(ask, "gmail", patience), std::nullopt);
    EXPECT_EQ(hub->trouble("gmail"), std::nullopt);
}

TEST_F(MailBoxes, HubThreadInboxAndKeep) {
    fake.gmailThread = json::array({message("a", json::array(), json::object(), "1000")});
    MailItem item;
    item.id = "a";
    item.thread = "t1";
    item.account = "google:pat";
    EXPECT_EQ(hub->thread(item, "gmail", patience).size(), 1u);
    // A mail read from an account since disconnected.
    item.account = "google:gone";
    EXPECT_THROW(hub->thread(item, "gmail", patience), AccessNeeded);
    EXPECT_EQ(hub->trouble("gmail"), ConnectionError(ConnectionError::notConnected));

    EXPECT_EQ(hub->inbox("gmail", google), (MailBox::Inbox{3, 0}));
    EXPECT_EQ(hub->trouble("gmail"), std::nullopt);
    fake.queries.clear();
    EXPECT_EQ(hub->inbox("notion", google), (MailBox::Inbox{0, 0}));
    EXPECT_TRUE(fake.queries.empty());

    ConfirmedDraft confirmed(MailDraft({"kim@x.com"}, "s", "b", std::nullopt));
    EXPECT_EQ(hub->keep(confirmed), "r1");
    EXPECT_THROW(hub->keep(confirmed), AccessNeeded);
    EXPECT_EQ(hub->trouble("gmail"), ConnectionError(ConnectionError::broken));
    EXPECT_EQ(fake.posted.size(), 1u);
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

AskedDraft asked(const std::string& text, bool sure = false) {
    AskedDraft draft;
    draft.text = text;
    draft.language = text.find("내") != std::string::npos || text.find("찾") != std::string::npos ? "ko" : "en";
    draft.calendar = RunRequest::newCalendar();
    draft.isSure = sure;
    return draft;
}

TEST_F(MailBoxes, MailFindersReadRequests) {
    const auto finders = hub->mailFinders();
    ASSERT_EQ(finders.size(), 2u);
    EXPECT_EQ(finders[0]->app(), "gmail");
    EXPECT_EQ(finders[1]->app(), "outlook-mail");
    EXPECT_EQ(finders[1]->grammar().names.front(), "outlook mail");

    struct Case {
        const char* text;
        bool sure;
        const char* gmail;    // the words the Gmail finder reads, or null when it does not take it
        const char* outlook;  // the same for Outlook
    };
    const Case cases[] = {
        {"Where is my package?", false, nullptr, nullptr},
        {"find my tracking number", false, "", nullptr},
        {"tracking number", false, nullptr, nullptr},
        {"내 송장번호 찾아 줘", false, "", nullptr},
        {"last mail from Jane in my outlook", false, nullptr, "jane"},
        {"last mail from Jane", false, "jane", nullptr},
        {"what is in the outlook calendar", true, nullptr, nullptr},
        {"can you send me the file", true, nullptr, nullptr},
        {"budget meeting", true, "budget meeting", "budget meeting"},
        {"email about the budget in gmail", true, "budget", nullptr},
        {"messages from Jane", true, "jane", "jane"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto gmail = finders[0]->reads(asked(c.text, c.sure));
        const auto outlook = finders[1]->reads(asked(c.text, c.sure));
        ASSERT_EQ(gmail.has_value(), c.gmail != nullptr);
        ASSERT_EQ(outlook.has_value(), c.outlook != nullptr);
        if (gmail) {
            EXPECT_EQ(gmail->words, c.gmail);
            EXPECT_EQ(gmail->want, FindAsk::Want::text);
            EXPECT_EQ(gmail->draft, c.text);
        }
        if (outlook) {
            EXPECT_EQ(outlook->words, c.outlook);
        }
    }
}

TEST_F(MailBoxes, MailFinderFallsBackToOutlook) {
    auto finder = hub->mailFinders().front();
    fake.graphMessages = json::array({graphMessage("o1", hoursAgo(1))});
    fake.graphRead = {{"uniqueBody", {{"content", "Your order shipped."}}}};
    const auto ask = finder->reads(asked("last mail from pat"));
    ASSERT_TRUE(ask);
    const auto items = finder->find(*ask, platform::Date::now(), {});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].app, "outlook-mail");
    EXPECT_EQ(items[0].id, "microsoft:pat/o1");
    EXPECT_EQ(items[0].title, "Hello o1");
    EXPECT_EQ(items[0].subtitle, "Pat P Kim (pat@example.com)");
    EXPECT_FALSE(items[0].isCertain);  // its sender was not checked
    EXPECT_EQ(items[0].detail, "Sender not checked");

    // The request names Gmail: Outlook is not tried.
    const auto named = finder->reads(asked("last mail from pat in my gmail"));
    ASSERT_TRUE(named);
    EXPECT_TRUE(finder->find(*named, platform::Date::now(), {}).empty());

    // Outlook failing counts as nothing found.
    fake.graphFails = true;
    EXPECT_TRUE(finder->find(*ask, platform::Date::now(), {}).empty());
}

TEST_F(MailBoxes, MailFinderSearchesOnlyWhatTheRequestAsks) {
    // Nothing is found, so each search is the first Gmail query.
    auto finder = hub->mailFinders().front();
    fake.graphMessages = json::array();
    struct Case {
        const char* text;
        const char* words;  // a looser search's words; null: the words as read
        const char* query;
    };
    const Case cases[] = {
        {"messages from Jane", nullptr, R"(newer_than:1y from:("jane")|8)"},
        {"email about the budget in gmail", nullptr, R"("budget"|8)"},
        {"messages from Jane about the budget plan", nullptr, R"(from:("Jane") "budget" "plan"|8)"},
        {"messages from Jane about the budget plan", "plan", R"(from:("Jane") "plan"|8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto ask = finder->reads(asked(c.text, true));
        ASSERT_TRUE(ask);
        if (c.words) ask->words = c.words;
        fake.queries.clear();
        EXPECT_TRUE(finder->find(*ask, platform::Date::now(), {}).empty());
        ASSERT_FALSE(fake.queries.empty());
        EXPECT_EQ(fake.queries.front(), c.query);
    }
}

TEST(MailFinder, CertaintyAndItems) {
    const auto mail = [](const std::string& address, bool checked, const std::string& subject = "Order 12") {
        MailItem m;
        m.id = "m";
        m.account = "google:pat";
        m.subject = subject;
        m.sender = MailSender{"Jane", address, checked, false};
        m.date = platform::Date::fromUnix(1700000000);
        m.link = "https://mail.google.com/x";
        return m;
    };
    const MailAsk last{MailAsk::Kind::last, "jane", ""};
    const MailAsk byAddress{MailAsk::Kind::last, "jane@x.com", ""};
    const MailAsk tracking{MailAsk::Kind::tracking, "", ""};
    MailFound one{"hi", mail("jane@x.com", true), {}, MailAsk::Kind::last};
    MailFound two = one;
    two.others.push_back(MailFound{"yo", mail("jane@y.com", true), {}, MailAsk::Kind::last});
    MailFound same = one;
    same.others.push_back(MailFound{"yo", mail("jane@x.com", true), {}, MailAsk::Kind::last});
    MailFound unchecked{"hi", mail("jane@x.com", false), {}, MailAsk::Kind::last};
    struct Case {
        const MailFound* found;
        const MailAsk* ask;
        bool certain;
    };
    const Case cases[] = {{&one, &last, true},       {&two, &last, false},       {&same, &last, true},
                          {&two, &byAddress, true},  {&two, &tracking, true},    {&unchecked, &tracking, false}};
    for (const Case& c : cases) EXPECT_EQ(MailFinder::isCertain(*c.found, *c.ask), c.certain);

    FindAsk ask{"gmail", "jane", std::nullopt, FindAsk::Want::text, "last mail from jane", "en"};
    MailFound longer{std::string(700, 'a') + "\nrest", mail("jane@x.com", true), {}, MailAsk::Kind::last};
    const auto calendar = RunRequest::newCalendar();
    auto item = MailFinder::found(longer, "gmail", ask, calendar, true);
    EXPECT_EQ(item.id, "google:pat/m");
    EXPECT_EQ(item.title, "Order 12");
    EXPECT_EQ(item.detail, Say::day(platform::Date::fromUnix(1700000000), false, calendar));
    ASSERT_EQ(item.forms.size(), 2u);
    EXPECT_LE(platform::characterCount(item.forms[0].text), 600u);
    EXPECT_EQ(item.forms[1], (FoundItem::Form{FoundItem::Form::Kind::title, "Order 12"}));
    EXPECT_EQ(item.link, "https://mail.google.com/x");

    // No subject: titled by the sender, one form, kept whole for a number.
    MailFound number{"1Z999", mail("jane@x.com", true, ""), {}, MailAsk::Kind::tracking};
    item = MailFinder::found(number, "gmail", ask, calendar, false);
    EXPECT_EQ(item.title, "Jane (jane@x.com)");
    EXPECT_EQ(item.forms, (std::vector<FoundItem::Form>{{FoundItem::Form::Kind::text, "1Z999"}}));
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

TEST_F(MailBoxes, RunnerAnswersMailQuestionsThroughTheFinders) {
    Runner runner;
    runner.tools.finders = hub->mailFinders();
    const auto run = [&](const std::string& text) -> std::string {
        runner.request = planner::request(planner::builtIn("auto"), text, std::nullopt, {"en"});
        try {
            return runner.run([](const RunEvent&) {}, {}).value_or("(none)");
        } catch (const EngineError& error) {
            return "refused: " + error.text();
        } catch (const Choosing& choosing) {
            return "choosing " + std::to_string(choosing.items.size());
        }
    };

    fake.gmailList = {{"messages", json::array({{{"id", "j1"}}})}};
    fake.gmailMessages["j1"] = message("j1",
                                       json::array({header("From", "Jane Roe <jane@example.com>"),
                                                    header("Subject", "Lunch plans"),
                                                    header("Authentication-Results",
                                                           "mx.google.com; dmarc=pass header.from=example.com")}),
                                       leaf("text/plain", "Shall we meet at noon on Friday?"));
    const std::string jane = run("last mail from Jane");
    EXPECT_NE(jane.find("noon on Friday"), std::string::npos) << jane;
    EXPECT_NE(fake.queries.back().find("jane"), std::string::npos) << fake.queries.back();

    fake.gmailList = {{"messages", json::array({{{"id", "s1"}}})}};
    fake.gmailMessages["s1"] = message("s1",
                                       json::array({header("From", "Shop <orders@shop.example>"),
                                                    header("Subject", "Your order has shipped"),
                                                    header("Authentication-Results",
                                                           "mx.google.com; dmarc=pass header.from=shop.example")}),
                                       leaf("text/plain", "Tracking number: 1Z999AA10123456784\nThanks for shopping."));
    const std::string tracking = run("what's the tracking number of my order");
    EXPECT_NE(tracking.find("1Z999AA10123456784"), std::string::npos) << tracking;
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

class ScriptedMail final : public MailSource {
public:
    explicit ScriptedMail(std::function<std::optional<MailFound>()> answer) : answer_(std::move(answer)) {}
    const std::string& app() const override { return app_; }
    std::optional<MailFound> find(const MailAsk&, platform::Date, std::stop_token) const override { return answer_(); }

private:
    std::string app_ = "gmail";
    std::function<std::optional<MailFound>()> answer_;
};

TEST(MailLookup, StepsOfEachOutcome) {
    const auto answer = [](bool checked) {
        MailFound found;
        found.value = "1Z9";
        found.kind = MailAsk::Kind::tracking;
        found.item.subject = "Your order";
        found.item.sender = MailSender{"Acme Store", "orders@acme.example", checked, false};
        return found;
    };
    using State = RunStep::State;
    struct Case {
        const char* name;
        std::function<std::optional<MailFound>()> source;
        std::vector<std::tuple<std::string, std::string, State>> steps;
        std::string failure;  // empty when the look-up answers
    };
    const std::vector<Case> cases{
        {"checked", [&] { return answer(true); },
         {{"gmail", "Looking in your mail", State::working}, {"gmail", "Found in “Your order” from Acme Store (orders@acme.example)", State::done}},
         ""},
        {"unchecked", [&] { return answer(false); },
         {{"gmail", "Looking in your mail", State::working},
          {"gmail", "Found in “Your order” from Acme Store (orders@acme.example)", State::done},
          {"sender", "Gmail couldn't check who sent it", State::failed}},
         ""},
        {"nothing", [] { return std::optional<MailFound>(); },
         {{"gmail", "Looking in your mail", State::working}},
         "refused: Nothing like that is in your mail."},
        {"failing", []() -> std::optional<MailFound> { throw AccessNeeded("gmail"); },
         {{"gmail", "Looking in your mail", State::working}},
         "access gmail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::tuple<std::string, std::string, State>> steps;
        const auto emit = [&](const RunEvent& event) {
            const auto* step = std::get_if<RunEvent::Step>(&event.value());
            ASSERT_NE(step, nullptr);
            EXPECT_EQ(step->step.parent, std::nullopt);
            steps.emplace_back(step->step.id, step->step.title, step->step.state);
        };
        std::string failure;
        try {
            EXPECT_EQ(MailLookup({MailAsk::Kind::tracking, "", ""}, std::make_shared<ScriptedMail>(c.source))
                          .run(platform::Date::now(), emit)
                          .value,
                      "1Z9");
        } catch (const EngineError& error) {
            failure = "refused: " + error.text();
        } catch (const AccessNeeded& error) {
            failure = "access " + error.app;
        }
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(failure, c.failure);
    }
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

TEST(MailDraftAction, ReplySubjects) {
    const std::pair<const char*, const char*> cases[] = {
        {"RE: Budget", "RE: Budget"}, {"Fwd: Budget", "Re: Fwd: Budget"}, {"답장: 일정", "답장: 일정"},
        {"回复：会议", "回复：会议"},   {"", "Re: "},                        {"re:x", "re:x"}};
    for (const auto& [subject, reply] : cases) EXPECT_EQ(MailDraftAction::replySubject(subject), reply) << subject;
    const MailDraftAction::Answered answered{"google:pat", "m1", "t1", "<a@b>"};
    EXPECT_EQ(MailDraftAction::Answered::read(answered.text()), answered);
    EXPECT_EQ(MailDraftAction::Answered::read("not json"), std::nullopt);
    EXPECT_EQ(MailDraftAction::Answered::read(R"({"account":"a","id":"b","thread":"c"})"), std::nullopt);
}

TEST_F(MailBoxes, DraftActionRepliesAndSavesOnce) {
    MailDraftAction action(hub, "gmail");
    EXPECT_EQ(action.kind().id, "gmail.draft");
    const json signedHeader = header("Authentication-Results", "mx.google.com; dmarc=pass header.from=x.com");
    fake.gmailList = {{"messages", json::array({{{"id", "t1"}}})}};
    fake.gmailMessages["t1"] = message("t1",
                                       json::array({header("From", "Tom <tom@x.com>"), header("Subject", "Fwd: Budget"),
                                                    header("Reply-To", "tom-replies@x.com"),
                                                    header("Message-ID", "<t1@x.com>"), signedHeader}),
                                       leaf("text/plain", "See the budget."), "1700000000000");
    // A newer mail in the thread from a look-alike sender must not redirect the reply.
    fake.gmailThread = json::array(
        {fake.gmailMessages["t1"],
         message("evil", json::array({header("From", "\"tom@x.com\" <thief@evil.example>"), header("Subject", "Re: Budget"),
                                      header("Reply-To", "thief@evil.example")}),
                 json::object(), "1800000000000")});

    const auto ask = action.reads(asked("draft a reply to Tom: thanks, see you Monday"));
    ASSERT_TRUE(ask);
    std::vector<RunStep> steps;
    ActionContext context;
    context.now = platform::Date::now();
    context.step = [&](const RunStep& step) { steps.push_back(step); };
    const Proposal proposal = action.propose(*ask, context, {});
    EXPECT_EQ(proposal.kind, "gmail.draft");
    EXPECT_EQ(proposal.text("to"), "tom-replies@x.com");
    EXPECT_EQ(proposal.text("title"), "Re: Fwd: Budget");
    EXPECT_EQ(proposal.text("notes"), "thanks, see you Monday");
    const auto choice = proposal.choice("answers");
    ASSERT_TRUE(choice && choice->option());
    const auto answered = MailDraftAction::Answered::read(choice->option()->id);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->id, "t1");
    EXPECT_EQ(answered->account, "google:pat");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].state, RunStep::State::done);

    const auto receipt = action.perform(proposal, {});
    EXPECT_EQ(fake.posted.size(), 1u);
    EXPECT_EQ(fake.posted[0]["message"]["threadId"], "tt1");
    EXPECT_EQ(OrderToken::read(receipt.token), OrderToken("google:pat", "r1"));
    EXPECT_EQ(receipt.title, "Re: Fwd: Budget");
    EXPECT_THROW(action.undo(receipt, {}), ActionError);

    // A draft already saved is found by case-blind subject and a shared recipient.
    fake.gmailMessages["d1"] = message("d1", json::array({header("Subject", "RE: FWD: BUDGET"),
                                                          header("To", "tom-replies@x.com")}),
                                       json::object(), std::to_string(static_cast<long long>(platform::Date::now().unixSeconds() * 1000)));
    fake.draftList = {{"drafts", json::array({{{"id", "d1"}}})}};
    const auto done = action.alreadyDone(proposal, platform::Date::now().adding(-30), {});
    ASSERT_TRUE(done);
    EXPECT_EQ(fake.posted.size(), 1u);

    // Nobody to answer.
    fake.gmailList = json::object();
    EXPECT_THROW(action.propose(*action.reads(asked("draft a reply to Zed: ok")), context, {}), EngineError);
}

TEST_F(MailBoxes, DraftActionsTakeTheAppNamed) {
    // Both apps connected: naming one chooses it, and the draft keeps its text.
    MailDraftAction gmail(hub, "gmail"), outlook(hub, "outlook-mail");
    struct Case {
        const char* text;
        bool gmail, outlook;
    };
    const Case cases[] = {
        {"draft a reply to Jane in Gmail: I'll be there", true, false},
        {"draft a reply to Jane in Outlook: I'll be there", false, true},
        {"draft a reply to Jane in my hotmail: I'll be there", false, true},
        {"draft a reply to Jane: I'll be there", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto byGmail = gmail.reads(asked(c.text));
        const auto byOutlook = outlook.reads(asked(c.text));
        ASSERT_EQ(byGmail.has_value(), c.gmail);
        ASSERT_EQ(byOutlook.has_value(), c.outlook);
        const ActionAsk& ask = c.gmail ? *byGmail : *byOutlook;
        EXPECT_EQ(ask.parts.at("to"), "jane");
        EXPECT_EQ(ask.about, "I'll be there");
        EXPECT_EQ(ask.draft, c.text);
    }
}

TEST_F(MailBoxes, DraftActionNewMailAndWrongFields) {
    MailDraftAction action(hub, "gmail");
    const auto ask = action.reads(asked("draft an email to Kim@X.com: hello there"));
    ASSERT_TRUE(ask);
    ActionContext context;
    context.now = platform::Date::now();
    Proposal proposal = action.propose(*ask, context, {});
    EXPECT_EQ(proposal.text("to"), "kim@x.com");
    EXPECT_EQ(proposal.text("title"), "");
    EXPECT_FALSE(proposal.choice("answers"));

    proposal.setValue("to", Proposal::Text{"A@x.com, b@X.com  c@x.com"});
    EXPECT_EQ(action.read(proposal).second.to, (std::vector<std::string>{"a@x.com", "b@x.com", "c@x.com"}));
    const std::pair<const char*, const char*> wrong[] = {{"to", "kim@@x.com"}, {"notes", "   "}};
    for (const auto& [id, value] : wrong) {
        Proposal bad = proposal;
        if (std::string(id) == "to")
            bad.setValue(id, Proposal::Text{value});
        else
            bad.setValue(id, Proposal::Long{value});
        try {
            action.read(bad);
            ADD_FAILURE() << id;
        } catch (const ActionError& error) {
            EXPECT_EQ(error.kind, ActionError::Case::invalid);
            EXPECT_EQ(error.field, id);
        }
    }
    const auto receipt = action.perform(proposal, {});
    EXPECT_EQ(receipt.title, "a@x.com, b@x.com, c@x.com");
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

TEST_F(MailBoxes, RunnerProposesAReplyDraft) {
    fake.gmailList = {{"messages", json::array({{{"id", "t1"}}})}};
    fake.gmailMessages["t1"] = message("t1",
                                       json::array({header("From", "Tom <tom@x.com>"), header("Subject", "Lunch"),
                                                    header("Reply-To", "tom-replies@x.com"),
                                                    header("Authentication-Results",
                                                           "mx.google.com; dmarc=pass header.from=x.com")}),
                                       leaf("text/plain", "Monday?"));
    fake.gmailThread = json::array({fake.gmailMessages["t1"]});
    Runner runner;
    runner.tools.finders = hub->mailFinders();
    runner.tools.actions = {std::make_shared<MailDraftAction>(hub, "gmail")};
    runner.request = planner::request(planner::builtIn("auto"), "draft a reply to Tom: thanks, see you Monday",
                                      std::nullopt, {"en"});
    const auto proposed = testing::proposalOf(runner);
    ASSERT_TRUE(proposed);
    EXPECT_EQ(proposed->text("to"), "tom-replies@x.com");
    EXPECT_EQ(proposed->kind, "gmail.draft");
}

}  // namespace
}  // namespace velmoran
