// A user's roads through the phone keyboard's runs, end to end: the real
// keyboard-preview binary plays a script from tests/Platform/scripts over the
// product's engine, the phone's tool box and a scripted world, with the
// outside services it reaches served on 127.0.0.1 by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "tests/support/FakeServices.hpp"
#include "tests/support/KeyboardScript.hpp"
#include "tests/support/RestFake.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using testing::KeyboardRoads;
using testing::Played;
using testing::roads::scripts;
using testing::roads::slurp;
using testing::roads::tool;

TEST_F(KeyboardRoads, TomorrowsCalendarFromTheRail) {
    const Played r = play("calendar-tomorrow.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result");
    EXPECT_EQ(r.said["result"], "Tomorrow (Dec 16)\n10:00–11:00 Design review\n12:30–13:30 Lunch with Mina");
    // Read from the phone's calendar: the model was asked nothing.
    EXPECT_EQ(r.said["asked"], json::array());
}

TEST_F(KeyboardRoads, AResultRefinedShorter) {
    const Played r = play("refine.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result");
    EXPECT_EQ(r.said["result"], "An apple and a pear for lunch today.");
    // The refinement starts from the fixed text, not the typed one.
    EXPECT_EQ(r.said["asked"], json::array({"<draft>\ni has a apple and a pear for lunch today\n</draft>\nThe message, fixed:",
                                            "<draft>\nI have an apple and a pear for lunch today.\n</draft>\nShorter:"}));
}

TEST_F(KeyboardRoads, ARunIsKeptInTheHistoryTheUserAllows) {
    const auto file = *platform::AppGroup::container() / "run-history.jsonl";
    // Off until the user keeps history.
    ASSERT_EQ(play("calendar-tomorrow.jsonl").status, 0);
    EXPECT_FALSE(fs::exists(file));

    ASSERT_TRUE(platform::Defaults::suite(platform::AppGroup::id)->set("runHistoryDays", 7));
    ASSERT_EQ(play("calendar-tomorrow.jsonl").status, 0);
    std::istringstream lines(slurp(file));
    std::vector<json> kept;
    for (std::string line; std::getline(lines, line);) kept.push_back(json::parse(line));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["input"], "what's on my calendar tomorrow?");
    EXPECT_EQ(kept[0]["output"], "Tomorrow (Dec 16)\n10:00–11:00 Design review\n12:30–13:30 Lunch with Mina");
    EXPECT_EQ(kept[0]["outcome"], "result");
    EXPECT_EQ(kept[0]["apps"], json::array({"calendar"}));
}

// Each of these suites is one test process: the roads are split so that
// none plays more scripts through the binary than a slow machine finishes in
// time.
class KeyboardProposals : public KeyboardRoads {};
class KeyboardLocaleProposals : public KeyboardRoads {};

TEST_F(KeyboardProposals, AReminderIsProposedConfirmedOnceAndUndone) {
    const Played proposed = play("remind-form.jsonl");
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    EXPECT_EQ(proposed.said["phase"], "proposed");
    EXPECT_EQ(proposed.said["proposal"]["title"], "Send the form");
    // The day and the short time of the interface locale, an American
    // English one here (a narrow no-break space before "PM"), then the zone.
    EXPECT_EQ(proposed.said["proposal"]["time"], "Tue, Dec 15 3:00\u202fPM, GMT+9");
    EXPECT_EQ(proposed.said["store"]["reminders"], json::array());

    // Pressed twice, it is done once.
    const json one = json::array({{{"title", "Send the form"}, {"due", "2026-12-15T15:00:00"}}});
    const Played done = play("remind-form.jsonl", {}, {R"({"op":"confirm"})", R"({"op":"confirm"})"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.said["phase"], "done");
    EXPECT_EQ(done.said["store"]["reminders"], one);

    // The same script played again over the same home, as a host killed
    // and started again would: the reminder is found, not made twice.
    const Played replayed = play("remind-form.jsonl", {}, {R"({"op":"confirm"})"});
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.said["phase"], "done");
    EXPECT_EQ(replayed.said["store"]["reminders"], one);

    // Taken back, the bar says so, and the one reminder is gone.
    const Played undone = play("remind-form.jsonl", {}, {R"({"op":"confirm"})", R"({"op":"undo"})"});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(undone.said["notice"], "Taken out of your reminders");
    EXPECT_EQ(undone.said["store"]["reminders"], json::array());
}

TEST_F(KeyboardRoads, ARefusedReminderEndsInTheAccessPanel) {
    // Refused before the run: the run asks for access, it does not propose.
    const Played refused = play("remind-denied.jsonl");
    ASSERT_EQ(refused.status, 0) << refused.err;
    EXPECT_EQ(refused.said["phase"], "needsAccess");
    EXPECT_TRUE(refused.said["panel"].get<std::string>().starts_with("Reminders access is off"));
    EXPECT_EQ(refused.said["store"]["reminders"], json::array());
}

TEST_F(KeyboardRoads, LookUpsAnsweredOnTheDevice) {
    struct Case {
        std::string ask, result;
    };
    for (const Case& c : std::vector<Case>{
             {"5 miles in km", "5 mi ≈ 8.05 km"},
             {"what time is it in Tokyo", "9 AM, Tuesday (Dec 15) in Tokyo"},
         }) {
        const Played r = play("lookups.jsonl", {{"ASK", c.ask}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.said["result"], c.result) << c.ask;
    }
}

// The public services a look-up reaches, each under its own name on one
// local TLS server, answering in the service's documented format.
class PublicServices : public KeyboardRoads {
protected:
    void SetUp() override {
        server.routes().Get(R"(/points/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            asked.push_back(req.path);
            res.set_content(R"({"properties":{"forecast":"https://api.weather.gov/gridpoints/LWX/96,70/forecast"}})",
                            "application/geo+json");
        });
        server.routes().Get("/gridpoints/LWX/96,70/forecast", [this](const httplib::Request& req, httplib::Response& res) {
            asked.push_back(req.path);
            res.set_content(forecast.dump(), "application/geo+json");
        });
        server.routes().Get("/w/api.php", [this](const httplib::Request& req, httplib::Response& res) {
            asked.push_back(req.path + "?" + req.get_param_value("gsrsearch"));
            if (answer) return answer(res);
            res.set_content(wikipedia.dump(), "application/json");
        });
        server.start();
    }
    std::map<std::string, std::string> fill() const {
        return {{"PORT", std::to_string(server.port())}, {"AUTHORITY", certificates().authorityFile().string()}};
    }
    static const testing::TlsCertificates& certificates() {
        static const testing::TlsCertificates shared({"api.weather.gov", "en.wikipedia.org"});
        return shared;
    }
    static json period(const std::string& name, const std::string& start, bool day, int f, const std::string& sky) {
        return {{"name", name},         {"startTime", start},    {"isDaytime", day},
                {"temperature", f},     {"temperatureUnit", "F"}, {"shortForecast", sky},
                {"probabilityOfPrecipitation", {{"unitCode", "wmoUnit:percent"}, {"value", day ? 40 : 10}}}};
    }

    // Set before a play, to answer Wikipedia otherwise.
    std::function<void(httplib::Response&)> answer;
    // Whether a play is over, for an answer held until then.
    void release(bool value) {
        std::lock_guard held(gate);
        over = value;
        played.notify_all();
    }
    std::mutex gate;
    std::condition_variable played;
    bool over = false;
    std::vector<std::string> asked;
    json forecast{{"properties",
                   {{"periods", json::array({period("Today", "2026-12-15T09:00:00-05:00", true, 41, "Sunny"),
                                             period("Tonight", "2026-12-15T18:00:00-05:00", false, 28, "Clear"),
                                             period("Wednesday", "2026-12-16T06:00:00-05:00", true, 46, "Rain Likely"),
                                             period("Wednesday Night", "2026-12-16T18:00:00-05:00", false, 35,
                                                    "Chance Rain")})}}}};
    json wikipedia{{"query",
                    {{"pages", json::array({{{"pageid", 3171},
                                             {"index", 1},
                                             {"title", "Seoul"},
                                             {"description", "Capital of South Korea"},
                                             {"fullurl", "https://en.wikipedia.org/wiki/Seoul"},
                                             {"extract", "Seoul is the capital and largest city of South Korea. "
                                                         "It lies on the Han River. About ten million people "
                                                         "live there. It has many palaces."}}})}}}};
    // Last, so that it ends first: a handler still answering a run the test
    // has given up on (the slow answer) reads the members above.
    testing::LocalServer server{&certificates()};
};

TEST_F(PublicServices, WeatherTomorrowFromTheNationalService) {
    const Played r = play("weather-tomorrow.jsonl", fill());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result");
    EXPECT_EQ(r.said["result"], "Tomorrow in Washington: Rain likely, high 46°F, low 35°F, 40% chance of rain.");
    EXPECT_EQ(asked, (std::vector<std::string>{"/points/38.8894,-77.0352", "/gridpoints/LWX/96,70/forecast"}));
}

TEST_F(PublicServices, SeoulLookedUpOnWikipedia) {
    const Played r = play("wikipedia-seoul.jsonl", fill());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result");
    EXPECT_EQ(r.said["result"], "Seoul is the capital and largest city of South Korea. It lies on the Han River. About ten "
                                "million people live there.\nhttps://en.wikipedia.org/wiki/Seoul");
    EXPECT_EQ(asked, std::vector<std::string>{"/w/api.php?Seoul"});
}

TEST_F(PublicServices, OneOfTwoArticlesPickedByTap) {
    // Neither is the article on Seoul itself.
    json& first = wikipedia["query"]["pages"][0];
    first["title"] = "Seoul Station";
    first["fullurl"] = "https://en.wikipedia.org/wiki/Seoul_Station";
    first["extract"] = "Seoul Station is a railway station. Trains leave for Busan.";
    json second = first;
    second["pageid"] = 4242;
    second["index"] = 2;
    second["title"] = "N Seoul Tower";
    second["fullurl"] = "https://en.wikipedia.org/wiki/N_Seoul_Tower";
    second["extract"] = "N Seoul Tower is a tower on Namsan. It is 236 metres tall.";
    wikipedia["query"]["pages"].push_back(second);
    const Played listed = play("wikipedia-seoul.jsonl", fill());
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.said["phase"], "choosing") << listed.said.dump();

    const Played picked = play("wikipedia-seoul.jsonl", fill(), {R"({"op":"choose","index":1})", R"({"op":"wait","seconds":1})"});
    ASSERT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(picked.said["phase"], "result");
    EXPECT_EQ(picked.said["result"],
              "N Seoul Tower is a tower on Namsan. It is 236 metres tall.\nhttps://en.wikipedia.org/wiki/N_Seoul_Tower");
}

class FailingServices : public PublicServices {
protected:
    void TearDown() override { release(true); }
};

TEST_F(FailingServices, AFailingServiceEndsInAPanel) {
    const std::string busy = "Wikipedia couldn't answer just now. Try again in a moment.";
    struct Case {
        std::string name;
        std::function<void(httplib::Response&)> answer;
        std::string panel;
    };
    const Case cases[] = {
        {"refused", [](httplib::Response& res) { res.status = 401; }, busy},
        {"busy",
         [](httplib::Response& res) {
             res.status = 429;
             res.set_header("Retry-After", "1");
         },
         busy},
        {"broken", [](httplib::Response& res) { res.status = 500; }, busy},
        {"huge",
         [](httplib::Response& res) {
             res.set_content(R"({"query":{"pages":[{"title":")" + std::string(8'000'000, 'a') + R"("}]}})",
                             "application/json");
         },
         busy},
        // The server goes away halfway through its answer.
        {"cut",
         [](httplib::Response& res) {
             res.set_content_provider(
                 4096, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                     const std::string half = R"({"query":{"pages":[{"pageid":3171,"title":"Seoul","extract":"Seoul is)";
                     sink.write(half.data(), half.size());
                     return false;
                 });
         },
         "Wikipedia couldn't be reached. Check the connection and try again."},
        // Past the run's patience.
        {"slow",
         [this](httplib::Response& res) {
             // Held until the run is over: the run gives up on its own
             // patience, and the server's last handler ends with the test.
             std::unique_lock held(gate);
             played.wait_for(held, std::chrono::seconds(8), [this] { return over; });
             res.set_content(wikipedia.dump(), "application/json");
         },
         "Wikipedia couldn't be reached. Check the connection and try again."},
    };
    for (const Case& c : cases) {
        answer = c.answer;
        release(false);
        const Played r = play("wikipedia-seoul.jsonl", fill());
        release(true);
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(r.said["phase"], "failed") << c.name;
        EXPECT_EQ(r.said["panel"], c.panel) << c.name;
        EXPECT_EQ(r.said["result"], nullptr) << c.name;
    }
}

// Gmail for the one signed-in account whose token is "good".
class Mailbox : public KeyboardRoads {
protected:
    void SetUp() override {
        auto& routes = server.routes();
        const auto allowed = [this](const httplib::Request& req, httplib::Response& res) {
            const std::string token = req.get_header_value("Authorization");
            if (token == "Bearer renewed" || (token == "Bearer good" && !(expireAfterList && listed))) return true;
            res.status = 401;
            res.set_content(R"({"error":{"code":401}})", "application/json");
            return false;
        };
        routes.Get("/gmail/v1/users/me/messages", [this, allowed](const httplib::Request& req, httplib::Response& res) {
            if (!allowed(req, res)) return;
            listed = true;
            asked.push_back("list " + req.get_param_value("q"));
            res.set_content(json{{"messages", json::array({{{"id", "m1"}, {"threadId", "t1"}}})}}.dump(),
                            "application/json");
        });
        routes.Get(R"(/gmail/v1/users/me/messages/([^/]+))", [this, allowed](const httplib::Request& req,
                                                                            httplib::Response& res) {
            if (!allowed(req, res)) return;
            asked.push_back("get " + std::string(req.matches[1]));
            res.set_content(jane.dump(), "application/json");
        });
        routes.Get(R"(/gmail/v1/users/me/threads/(.+))", [this, allowed](const httplib::Request& req,
                                                                        httplib::Response& res) {
            if (!allowed(req, res)) return;
            res.set_content(json{{"messages", json::array({jane})}}.dump(), "application/json");
        });
        routes.Post("/gmail/v1/users/me/drafts", [this, allowed](const httplib::Request& req, httplib::Response& res) {
            if (!allowed(req, res)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(saving.load()));
            drafts.push_back(json::parse(req.body));
            res.set_content(R"({"id":"r1","message":{"id":"m9","threadId":"t1"}})", "application/json");
        });
        // Google's token host: a refresh token made from "good" renews it.
        routes.Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
            ++renewals;
            if (req.get_param_value("grant_type") != "refresh_token" ||
                req.get_param_value("refresh_token") != "refresh-good") {
                res.status = 400;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
                return;
            }
            res.set_content(R"({"access_token":"renewed","expires_in":3599,"token_type":"Bearer"})", "application/json");
        });
        server.start();
    }
    std::map<std::string, std::string> fill(const std::string& ask, const std::string& token = "good",
                                            int minutes = 60) const {
        return {{"PORT", std::to_string(server.port())},
                {"AUTHORITY", certificates().authorityFile().string()},
                {"ASK", ask},
                {"TOKEN", token},
                {"MINUTES", std::to_string(minutes)}};
    }
    static const testing::TlsCertificates& certificates() {
        static const testing::TlsCertificates shared(
            {"gmail.googleapis.com", "oauth2.googleapis.com", "www.googleapis.com"});
        return shared;
    }

    static json header(const std::string& name, const std::string& value) { return {{"name", name}, {"value", value}}; }
    json jane{{"id", "m1"},
              {"threadId", "t1"},
              {"labelIds", json::array({"INBOX"})},
              {"internalDate", "1765836000000"},
              {"snippet", "Could you send the signed form by Friday?"},
              {"payload",
               {{"mimeType", "text/plain"},
                {"headers", json::array({header("From", "Jane Park <jane@example.com>"),
                                         header("To", "pat@example.com"), header("Subject", "The form"),
                                         header("Date", "Mon, 15 Dec 2026 06:00:00 +0900"),
                                         header("Message-ID", "<form-1@example.com>")})},
                // "Hi Pat,\nCould you send the signed form by Friday?\nJane", base64url
                {"body", {{"data", "SGkgUGF0LApDb3VsZCB5b3Ugc2VuZCB0aGUgc2lnbmVkIGZvcm0gYnkgRnJpZGF5PwpKYW5l"}}}}}};
    std::vector<std::string> asked;
    std::vector<json> drafts;
    // Whether the token "good" stops being taken once the list is read.
    std::atomic<bool> expireAfterList{false};
    std::atomic<bool> listed{false};
    std::atomic<int> renewals{0};
    // How long a draft takes to save, in milliseconds.
    std::atomic<int> saving{0};
    testing::LocalServer server{&certificates()};
};

TEST_F(Mailbox, TheLastMailFromJane) {
    const Played r = play("mail.jsonl", fill("last mail from Jane"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_EQ(r.said["result"], "Hi Pat,\nCould you send the signed form by Friday?\nJane");
    EXPECT_EQ(asked[0], R"(list newer_than:1y from:("jane"))");
}

class MailboxTrouble : public Mailbox {};

TEST_F(MailboxTrouble, TroubleWithTheAccountEndsInAPanel) {
    struct Case {
        std::string name, script, ask, token;
        int minutes;
        std::string panel;
    };
    const std::string signedOut = "Gmail isn't connected Connect it in the app, and skills can use it.";
    const std::string again = "Connect Gmail again Google has ended the sign-in. You can connect it again in the app.";
    // Signed out, a question names the app to reach it; with no mail app
    // connected an unnamed one is not taken for mail.
    const Case cases[] = {
        {"signed out", "mail-signed-out.jsonl", "last mail from Jane in Gmail", "good", 60, signedOut},
        {"token refused", "mail.jsonl", "last mail from Jane", "stale", 60, again},
        // Run out, and its refresh token refused at the token host too.
        {"token expired", "mail.jsonl", "last mail from Jane", "lapsed", 0, again},
    };
    for (const Case& c : cases) {
        const Played r = play(c.script, fill(c.ask, c.token, c.minutes));
        ASSERT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(r.said["phase"], "needsAccess") << c.name;
        EXPECT_EQ(r.said["panel"], c.panel) << c.name;
    }
}

TEST_F(Mailbox, AReplyToJaneIsSavedOnce) {
    const Played proposed = play("mail.jsonl", fill("draft a reply to Jane: Sure, I will send it today."),
                                 {R"({"op":"confirm"})", R"({"op":"confirm"})"});
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    // Pressed twice, saved once, as a reply in Jane's thread.
    EXPECT_EQ(proposed.said["phase"], "done") << proposed.said.dump();
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0]["message"]["threadId"], "t1");
    EXPECT_EQ(proposed.said["store"]["drafts"], json::array({{{"app", "gmail"}, {"title", "Re: The form"}}}));
}

TEST_F(KeyboardLocaleProposals, AProposalShowsItsTimeInTheUsersLocale) {
    // A phone set to a 24-hour region shows "by 3 pm" as 15:00.
    struct Case {
        std::string locale, time;
    };
    for (const Case& c : std::vector<Case>{{"en_GB", "Tue, 15 Dec 15:00, GMT+9"}, {"ko_KR", "12월 15일 (화) 오후 3:00, GMT+9"}}) {
        const Played r = play("remind-form-locale.jsonl", {{"LOCALE", c.locale}});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.said["proposal"]["time"], c.time) << c.locale;
    }
    // An unknown locale is a line the host cannot play.
    const Played bad = play("remind-form-locale.jsonl", {{"LOCALE", "xx_QQ"}});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("no locale"), std::string::npos) << bad.err;
}

TEST_F(KeyboardProposals, ACrowdedCalendarStillAnswers) {
    // Five thousand events over a fortnight, tomorrow's two among them.
    json events = json::array();
    for (int i = 0; i < 4998; ++i) {
        const int day = 1 + i % 14, hour = 6 + (i / 14) % 12, minute = (i / 168) % 60;
        if (day == 16) continue;
        char start[32], end[32];
        std::snprintf(start, sizeof start, "2026-12-%02dT%02d:%02d:00", day, hour, minute);
        std::snprintf(end, sizeof end, "2026-12-%02dT%02d:%02d:00", day, hour + 1, minute);
        events.push_back({{"title", "Block " + std::to_string(i)}, {"start", start}, {"end", end}});
    }
    while (events.size() < 4998) events.push_back({{"title", "Late"}, {"start", "2026-12-20T20:00:00"}, {"end", "2026-12-20T21:00:00"}});
    events.push_back({{"title", "Design review"}, {"start", "2026-12-16T10:00:00"}, {"end", "2026-12-16T11:00:00"}});
    events.push_back({{"title", "Lunch with Mina"}, {"start", "2026-12-16T12:30:00"}, {"end", "2026-12-16T13:30:00"}});
    ASSERT_EQ(events.size(), 5000u);
    const Played r = play("calendar-crowded.jsonl", {{"EVENTS", events.dump()}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result");
    EXPECT_EQ(r.said["result"], "Tomorrow (Dec 16)\n10:00–11:00 Design review\n12:30–13:30 Lunch with Mina");
    EXPECT_EQ(r.said["store"]["events"].size(), 5000u);
}

// A port on this machine that nobody listens on.
int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

TEST_F(FailingServices, AClosedPortIsNoNetwork) {
    auto filled = fill();
    filled["PORT"] = std::to_string(closedPort());
    const Played r = play("wikipedia-seoul.jsonl", filled);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "failed");
    EXPECT_EQ(r.said["panel"], "Wikipedia couldn't be reached. Check the connection and try again.");
    EXPECT_EQ(r.said["result"], nullptr);
}

TEST_F(Mailbox, AMailWithNoBodyAnswersWithItsExcerpt) {
    // The text is all in an attachment: no body the reader takes.
    jane["payload"].erase("body");
    jane["payload"]["mimeType"] = "multipart/mixed";
    jane["payload"]["parts"] = json::array({{{"mimeType", "application/pdf"}, {"filename", "form.pdf"},
                                             {"body", {{"attachmentId", "a1"}, {"size", 120}}}}});
    jane["snippet"] = "Could you send the signed form by Friday? It&#39;s attached.";
    Played r = play("mail.jsonl", fill("last mail from Jane"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_EQ(r.said["result"], "Could you send the signed form by Friday? It's attached.");

    // Without an excerpt either, the subject is what it says.
    jane.erase("snippet");
    r = play("mail.jsonl", fill("last mail from Jane"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["result"], "The form");
}

TEST_F(MailboxTrouble, ATokenThatRunsOutMidRunIsRenewedOnce) {
    // The list is read with the token; by the message, the service has let
    // it go and takes only a renewed one.
    expireAfterList = true;
    const Played r = play("mail.jsonl", fill("last mail from Jane"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_EQ(r.said["result"], "Hi Pat,\nCould you send the signed form by Friday?\nJane");
    EXPECT_EQ(renewals, 1);
}

// The connected apps beyond Gmail, each signed in with the token "good", on
// one local server answering under every service host in the services'
// documented JSON: Microsoft Graph, Slack's Web API, GitHub's REST API and
// Todoist's API.
class ConnectedApps : public KeyboardRoads {
protected:
    std::map<std::string, std::string> fill() const {
        return {{"PORT", std::to_string(services.port())},
                {"AUTHORITY", testing::serviceCertificates().authorityFile().string()}};
    }
    // Every request the apps sent, as "METHOD /path", each checked to carry
    // the account's token.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const auto& seen : services.take()) {
            EXPECT_EQ(seen.token, "Bearer good") << seen.path;
            out.push_back(seen.method + " " + seen.path);
        }
        return out;
    }

    testing::RestFake services{{R"(/v1\.0/.*)", R"(/api/.*)", R"(/search/.*)", R"(/user.*)", R"(/repos/.*)"}};
};

TEST_F(ConnectedApps, TheLastMailFromJaneInOutlook) {
    services.answer("GET /v1.0/me/messages",
                    {{"value", json::array({{{"id", "m1"},
                                             {"conversationId", "c1"},
                                             {"subject", "The form"},
                                             {"from", {{"emailAddress", {{"name", "Jane Park"}, {"address", "jane@example.com"}}}}},
                                             {"toRecipients", json::array({{{"emailAddress", {{"address", "pat@example.com"}}}}})},
                                             {"receivedDateTime", "2026-12-14T21:00:00Z"},
                                             {"internetMessageId", "<form-1@example.com>"},
                                             {"webLink", "https://outlook.live.com/owa/?ItemID=m1"}}})}});
    services.answer("GET /v1.0/me/messages/m1",
                    {{"uniqueBody", {{"contentType", "text"}, {"content", "Hi Pat,\nCould you send the signed form by Friday?\nJane"}}}});
    const Played r = play("outlook-mail.jsonl", fill());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_EQ(r.said["result"], "Hi Pat,\nCould you send the signed form by Friday?\nJane");
    const auto calls = sent();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GET /v1.0/me/messages/m1"), calls.end());
}

TEST_F(ConnectedApps, MySlackMentions) {
    services.answer("GET /api/search.messages",
                    {{"ok", true},
                     {"messages",
                      {{"matches", json::array({{{"ts", "1765756800.000200"},
                                                 {"text", "<@U0ME> the budget sheet is ready: <https://acme.example/budget|budget>"},
                                                 {"permalink", "https://acme.slack.com/archives/C1/p1765756800000200"},
                                                 {"username", "ann"},
                                                 {"channel", {{"name", "finance"}}}}})}}}});
    const Played r = play("slack-mentions.jsonl", fill());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_NE(r.said["result"].get<std::string>().find("the budget sheet is ready"), std::string::npos) << r.said.dump();
    EXPECT_EQ(sent(), std::vector<std::string>{"GET /api/search.messages"});
}

TEST_F(ConnectedApps, MyOpenPullRequestsOnGitHub) {
    services.answer("GET /search/issues",
                    {{"total_count", 1},
                     {"items", json::array({{{"repository_url", "https://api.github.com/repos/acme/app"},
                                             {"number", 42},
                                             {"title", "Fix the login form"},
                                             {"state", "open"},
                                             {"html_url", "https://github.com/acme/app/pull/42"},
                                             {"pull_request", {{"url", "https://api.github.com/repos/acme/app/pulls/42"}}},
                                             {"user", {{"login", "pat"}}},
                                             {"created_at", "2026-12-14T09:00:00Z"},
                                             {"updated_at", "2026-12-14T10:00:00Z"}}})}});
    // The account line asks GitHub whose the token is, as a sign-in does.
    services.answer("GET /user", {{"login", "pat"}, {"id", 7}});
    const Played r = play("github-prs.jsonl", fill());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result") << r.said.dump();
    EXPECT_NE(r.said["result"].get<std::string>().find("Fix the login form"), std::string::npos) << r.said.dump();
    const auto calls = sent();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "GET /user");
    for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_EQ(calls[i], "GET /search/issues");
}

TEST_F(ConnectedApps, ATodoistTaskIsProposedAndAddedOnce) {
    services.answer("GET /api/v1/projects",
                    {{"results", json::array({{{"id", "6Jf8VQXxpwv56VQ7"}, {"name", "Inbox"}, {"inbox_project", true}}})}});
    services.answer("POST /api/v1/tasks", {{"id", "6X7rM8997g3RQmvh"}, {"content", "Buy milk"}, {"project_id", "6Jf8VQXxpwv56VQ7"}});
    const Played proposed = play("todoist-task.jsonl", fill());
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    EXPECT_EQ(proposed.said["phase"], "proposed") << proposed.said.dump();
    EXPECT_EQ(proposed.said["proposal"]["title"], "buy milk");
    sent();

    // Pressed twice, added once.
    const Played done = play("todoist-task.jsonl", fill(), {R"({"op":"confirm"})", R"({"op":"confirm"})"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.said["phase"], "done") << done.said.dump();
    int added = 0;
    for (const auto& seen : services.take()) {
        if (seen.method != "POST") continue;
        ++added;
        EXPECT_EQ(json::parse(seen.body)["content"], "buy milk");
    }
    EXPECT_EQ(added, 1);
}

TEST_F(ConnectedApps, AnAccountNeedsItsServiceHere) {
    // Signed in before its service is pointed here, or to a service with no
    // accounts: lines the host cannot play.
    for (const std::string line : {R"({"op":"account","service":"slack","email":"pat@example.com","token":"good"})",
                                   R"({"op":"account","service":"weather","email":"pat@example.com","token":"good"})",
                                   R"({"op":"service","name":"slack","base":"https://example.com:443"})"}) {
        const Played r = play("bad-line.jsonl", {{"LINE", line}});
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_FALSE(r.err.empty()) << line;
    }
}

TEST_F(MailboxTrouble, AConfirmDuringACancelSavesOnce) {
    // The draft takes a while to save; the panel is closed while it does,
    // and the same reply asked for and confirmed again.
    saving = 1500;
    const Played r = play("mail.jsonl", fill("draft a reply to Jane: Sure, I will send it today."),
                          {R"({"op":"tap","id":"proposal-confirm"})", R"({"op":"tap","id":"run-close"})",
                           R"({"op":"hold","key":"space","seconds":1})", R"({"op":"wait","seconds":1})",
                           R"({"op":"confirm"})", R"({"op":"wait","seconds":3})"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LE(drafts.size(), 1u) << r.said.dump();
    // Confirmed again while the first is at work, it may have been saved (a
    // panel); once the first is done, the draft it saved is found.
    EXPECT_TRUE(r.said["panel"].is_string() || (r.said["phase"] == "done" && drafts.size() == 1u)) << r.said.dump();
}

TEST_F(KeyboardProposals, ARouteTimeFromTheMapService) {
    const Played r = play("route-time.jsonl");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.said["phase"], "result");
    EXPECT_EQ(r.said["result"], "About 25 min by car to Gangnam Station (16 mi), there around 9:25 AM.");
}

}  // namespace
}  // namespace velmoran
