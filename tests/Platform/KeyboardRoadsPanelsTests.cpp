// The panels a user's run ends on in the scripted keyboard, end to end: the
// real keyboard-preview binary plays a script against services on 127.0.0.1
// that answer and refuse as their published references say.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/AccountBook.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/KeyboardScript.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::KeyboardRoads;
using testing::Played;

// Google's error object, as its APIs answer a failed call.
json googleError(int code, const std::string& reason, const std::string& status, const std::string& message) {
    return {{"error",
             {{"code", code},
              {"message", message},
              {"errors", json::array({{{"message", message}, {"domain", "global"}, {"reason", reason}}})},
              {"status", status}}}};
}

// Gmail and Google's token host for an account whose token is "good", each
// failing as the case asks.
class AppTroubleRoads : public KeyboardRoads {
protected:
    void SetUp() override {
        server.routes().Get("/gmail/v1/users/me/messages", [this](const httplib::Request& req, httplib::Response& res) {
            ++reads;
            if (req.get_header_value("Authorization") != "Bearer good") {
                res.status = 401;
                res.set_content(googleError(401, "authError", "UNAUTHENTICATED", "Invalid Credentials").dump(),
                                "application/json");
                return;
            }
            answer(res);
        });
        // A refresh token the user took back at Google, per OAuth 2.0.
        server.routes().Post("/token", [this](const httplib::Request&, httplib::Response& res) {
            ++renewals;
            res.status = 400;
            res.set_content(R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
                            "application/json");
        });
        server.start();
    }
    std::map<std::string, std::string> fill(int minutes) const {
        return {{"PORT", std::to_string(server.port())},
                {"AUTHORITY", certificates().authorityFile().string()},
                {"ASK", "last mail from Jane"},
                {"TOKEN", "good"},
                {"MINUTES", std::to_string(minutes)}};
    }
    static const testing::TlsCertificates& certificates() {
        static const testing::TlsCertificates shared(
            {"gmail.googleapis.com", "oauth2.googleapis.com", "www.googleapis.com"});
        return shared;
    }

    std::function<void(httplib::Response&)> answer;
    std::atomic<int> reads{0};
    std::atomic<int> renewals{0};
    testing::LocalServer server{&certificates()};
};

TEST_F(AppTroubleRoads, EachTroubleShowsItsOwnCard) {
    struct Case {
        std::string name;
        std::function<void(httplib::Response&)> answer;
        int minutes;
        std::string panel;
    };
    const Case cases[] = {
        {"failing after its retries",
         [](httplib::Response& res) {
             res.status = 500;
             res.set_content(googleError(500, "backendError", "INTERNAL", "Backend Error").dump(), "application/json");
         },
         60, "Can't reach Gmail Check your connection and try again."},
        {"busy for an hour",
         [](httplib::Response& res) {
             res.status = 429;
             res.set_header("Retry-After", "3600");
             res.set_content(googleError(429, "rateLimitExceeded", "RESOURCE_EXHAUSTED", "Rate Limit Exceeded").dump(),
                             "application/json");
         },
         60, "Gmail is busy Google is answering too many requests. Try again in a minute."},
        // Run out, and its renewal refused at the token host.
        {"renewal refused", [](httplib::Response&) {}, 0,
         "Connect Gmail again Google has ended the sign-in. You can connect it again in the app."},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        const Played r = play("mail.jsonl", fill(c.minutes));
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(r.said["phase"], "needsAccess") << c.name;
        EXPECT_EQ(r.said["panel"], c.panel) << c.name;
    }
    EXPECT_EQ(renewals, 1);
}

// The central bank's daily reference rates, served under the one host the
// rates reader names.
class EuroRatesRoads : public KeyboardRoads {
protected:
    void SetUp() override {
        server.routes().Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard held(lock);
                asked.push_back(req.get_header_value("Host") + req.path);
            }
            if (req.path != "/stats/eurofxref/eurofxref-daily.xml") {
                res.status = 404;
                return;
            }
            res.set_content(feed, "text/xml");
        });
        server.start();
    }
    static const testing::TlsCertificates& certificates() {
        static const testing::TlsCertificates shared({"www.ecb.europa.eu", "data-api.ecb.europa.eu"});
        return shared;
    }

    std::mutex lock;
    std::vector<std::string> asked;
    const std::string feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<gesmes:Envelope xmlns:gesmes="http://www.gesmes.org/xml/2002-08-01" xmlns="http://www.ecb.int/vocabulary/2002-08-01/eurofxref">
	<gesmes:subject>Reference rates</gesmes:subject>
	<gesmes:Sender>
		<gesmes:name>European Central Bank</gesmes:name>
	</gesmes:Sender>
	<Cube>
		<Cube time='2026-12-14'>
			<Cube currency='USD' rate='1.2500'/>
			<Cube currency='JPY' rate='160.00'/>
			<Cube currency='BGN' rate='1.9558'/>
			<Cube currency='CZK' rate='24.500'/>
			<Cube currency='DKK' rate='7.4600'/>
			<Cube currency='GBP' rate='0.85000'/>
			<Cube currency='HUF' rate='390.00'/>
			<Cube currency='PLN' rate='4.2500'/>
			<Cube currency='RON' rate='5.0000'/>
			<Cube currency='SEK' rate='11.000'/>
			<Cube currency='CHF' rate='0.9400'/>
			<Cube currency='KRW' rate='1600.00'/>
		</Cube>
	</Cube>
</gesmes:Envelope>
)";
    testing::LocalServer server{&certificates()};
};

TEST_F(EuroRatesRoads, DollarsInEurosFromTheDailyFeed) {
    const Played r = play("rates.jsonl", {{"PORT", std::to_string(server.port())},
                                          {"AUTHORITY", certificates().authorityFile().string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    const std::string result = r.said["result"].is_string() ? r.said["result"].get<std::string>() : "";
    EXPECT_NE(result.find("80"), std::string::npos) << r.said.dump();
    std::lock_guard held(lock);
    EXPECT_EQ(asked, std::vector<std::string>{"www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml"});
}

// Todoist's API and sign-in host: the API has let the account's token "good"
// go; the token endpoint renews it for the client the program registered, a
// public one that names itself by its id alone, and rotates the refresh token.
class TodoistRenewalRoads : public KeyboardRoads {
protected:
    void SetUp() override {
        server.routes().Get("/api/v1/projects", [this](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Authorization") != "Bearer renewed") {
                res.status = 401;
                res.set_content("Unauthorized", "text/plain");
                return;
            }
            res.set_content(
                json{{"results", json::array({{{"id", "6Jf8VQXxpwv56VQ7"}, {"name", "Inbox"}, {"inbox_project", true}}})},
                     {"next_cursor", nullptr}}
                    .dump(),
                "application/json");
        });
        server.routes().Post("/oauth/access_token", [this](const httplib::Request& req, httplib::Response& res) {
            const auto refuse = [&](const char* error) {
                res.status = 400;
                res.set_content(json{{"error", error}}.dump(), "application/json");
            };
            {
                std::lock_guard held(lock);
                clients.push_back(req.get_param_value("client_id"));
            }
            if (req.get_header_value("Host") != "todoist.com") return refuse("invalid_request");
            // The clients registered with the service are those the home keeps.
            const auto registered = OwnClients{std::make_shared<KeychainStore>()}.kept("todoist");
            if (!registered || req.get_param_value("client_id") != registered->id || req.has_param("client_secret"))
                return refuse("invalid_client");
            if (req.get_param_value("grant_type") != "refresh_token" ||
                req.get_param_value("refresh_token") != "refresh-good")
                return refuse("invalid_grant");
            res.set_content(R"({"access_token":"renewed","token_type":"Bearer","expires_in":3600,"refresh_token":"refresh-next"})",
                            "application/json");
        });
        server.start();
    }

    std::mutex lock;
    std::vector<std::string> clients;
    testing::LocalServer server{&testing::serviceCertificates()};
};

TEST_F(TodoistRenewalRoads, ATokenLetGoIsRenewedForTheRegisteredClient) {
    const Played r = play("todoist-task.jsonl", {{"PORT", std::to_string(server.port())},
                                                 {"AUTHORITY", testing::serviceCertificates().authorityFile().string()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "proposed") << r.said.dump();
    EXPECT_EQ(r.said["proposal"]["title"], "buy milk");
    const auto registered = OwnClients{std::make_shared<KeychainStore>()}.kept("todoist");
    ASSERT_TRUE(registered);
    std::lock_guard held(lock);
    EXPECT_EQ(clients, std::vector<std::string>{registered->id});
    // The account keeps the client it signed in with, and the rotated token.
    const AccountBook book{"todoist", std::make_shared<KeychainStore>()};
    const auto record = book.record("pat@example.com");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->first.client, registered);
    EXPECT_EQ(record->first.refresh.value, "refresh-next");
}

class DonePanelRoads : public KeyboardRoads {};

TEST_F(DonePanelRoads, ADoneReminderPrintsWhatWasDone) {
    const Played r = play("remind-form.jsonl", {}, {R"({"op":"confirm"})"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "done");
    EXPECT_EQ(r.said["panel"], "Send the form In your reminders") << r.said.dump();
}

}  // namespace
}  // namespace velmoran
