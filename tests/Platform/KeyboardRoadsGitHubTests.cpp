// A user's roads to GitHub through the phone keyboard: the real
// keyboard-preview binary asks a GitHub that this test serves on 127.0.0.1,
// answering as GitHub's REST reference says (the signed-in user, the user's
// repositories, the issue search, a repository's issues, a new issue), and
// keeping the issues it was asked to make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/FakeServices.hpp"
#include "tests/support/KeyboardScript.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::KeyboardRoads;
using testing::Played;

// GitHub's REST interface for one signed-in user, "pat", with the
// repositories acme/web and acme/app; acme/app holds issue #482.
class GitHub {
public:
    GitHub() {
        issues_.push_back(issue("acme/app", 482, "Login fails on Safari", "2026-12-14T09:00:00Z"));
        auto& routes = server.routes();
        routes.Get("/user", [this](const httplib::Request& req, httplib::Response& res) {
            if (!signedIn(req, res)) return;
            res.set_content(json{{"login", "pat"}, {"id", 7}, {"type", "User"}, {"name", "Pat Kim"},
                                 {"html_url", "https://github.com/pat"}}
                                .dump(),
                            "application/json");
        });
        routes.Get("/user/repos", [this](const httplib::Request& req, httplib::Response& res) {
            if (!signedIn(req, res)) return;
            json repositories = json::array();
            for (const auto& name : repositories_) {
                const auto slash = name.find('/');
                repositories.push_back({{"id", repositories.size() + 1},
                                        {"name", name.substr(slash + 1)},
                                        {"full_name", name},
                                        {"owner", {{"login", name.substr(0, slash)}}},
                                        {"private", false},
                                        {"html_url", "https://github.com/" + name},
                                        {"has_issues", true}});
            }
            res.set_content(repositories.dump(), "application/json");
        });
        routes.Get("/search/issues", [this](const httplib::Request& req, httplib::Response& res) {
            if (!signedIn(req, res)) return;
            if (req.get_param_value("q").empty()) {
                res.status = 422;
                res.set_content(json{{"message", "Validation Failed"},
                                     {"errors", json::array({{{"resource", "Search"}, {"field", "q"}, {"code", "missing"}}})}}
                                    .dump(),
                                "application/json");
                return;
            }
            const json items = searched(req.get_param_value("q"));
            res.set_content(json{{"total_count", items.size()}, {"incomplete_results", false}, {"items", items}}.dump(),
                            "application/json");
        });
        routes.Get(R"(/repos/([^/]+/[^/]+)/issues)", [this](const httplib::Request& req, httplib::Response& res) {
            if (!signedIn(req, res) || !known(req.matches[1], res)) return;
            const std::string creator = req.get_param_value("creator");
            {
                std::lock_guard held(lock_);
                creators_.push_back(creator);
            }
            if (req.has_param("creator") && !isLogin(creator)) {
                res.status = 422;
                res.set_content(json{{"message", "Validation Failed"},
                                     {"errors", json::array({{{"resource", "Issue"}, {"field", "creator"}, {"code", "invalid"}}})},
                                     {"documentation_url", "https://docs.github.com/rest"}}
                                    .dump(),
                                "application/json");
                return;
            }
            res.set_content(listed(req.matches[1], req).dump(), "application/json");
        });
        routes.Post(R"(/repos/([^/]+/[^/]+)/issues)", [this](const httplib::Request& req, httplib::Response& res) {
            if (!signedIn(req, res) || !known(req.matches[1], res)) return;
            const json body = json::parse(req.body, nullptr, false);
            if (!body.is_object() || !body.contains("title") || !body["title"].is_string()) {
                res.status = 422;
                res.set_content(R"({"message":"Invalid request.\n\n\"title\" wasn't supplied."})", "application/json");
                return;
            }
            std::lock_guard held(lock_);
            posted_.push_back(body);
            int number = 1;
            for (const auto& each : issues_)
                if (each["repository_url"] == api(req.matches[1])) number = std::max(number, each["number"].get<int>() + 1);
            json made = issue(req.matches[1], number, body["title"], stamp(std::time(nullptr)));
            if (body.contains("body")) made["body"] = body["body"];
            issues_.push_back(made);
            res.status = 201;
            res.set_content(made.dump(), "application/json");
        });
        server.start();
    }

    // The account line names the user by `email`, a login or an address.
    std::map<std::string, std::string> fill(const std::string& ask, const std::string& email = "pat") const {
        return {{"PORT", std::to_string(server.port())},
                {"AUTHORITY", testing::serviceCertificates().authorityFile().string()},
                {"ASK", ask},
                {"EMAIL", email}};
    }
    // Every request, as "METHOD /path".
    std::vector<std::string> asked() {
        std::lock_guard held(lock_);
        return std::exchange(asked_, {});
    }
    // The creators a repository's issues were listed by, in order.
    std::vector<std::string> creators() {
        std::lock_guard held(lock_);
        return std::exchange(creators_, {});
    }
    // The bodies of the issues asked for, in order.
    std::vector<json> posted() {
        std::lock_guard held(lock_);
        return posted_;
    }

    testing::LocalServer server{&testing::serviceCertificates()};

private:
    static std::string api(const std::string& repository) { return "https://api.github.com/repos/" + repository; }
    static std::string stamp(std::time_t at) {
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&at));
        return text;
    }
    static json issue(const std::string& repository, int number, const std::string& title, const std::string& at) {
        return {{"id", 1000 + number},
                {"url", api(repository) + "/issues/" + std::to_string(number)},
                {"repository_url", api(repository)},
                {"html_url", "https://github.com/" + repository + "/issues/" + std::to_string(number)},
                {"number", number},
                {"state", "open"},
                {"state_reason", nullptr},
                {"title", title},
                {"body", nullptr},
                {"user", {{"login", "pat"}, {"id", 7}}},
                {"labels", json::array()},
                {"assignee", nullptr},
                {"assignees", json::array()},
                {"comments", 0},
                {"created_at", at},
                {"updated_at", at},
                {"closed_at", nullptr}};
    }

    bool signedIn(const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard held(lock_);
            asked_.push_back(req.method + " " + req.path);
        }
        if (req.get_header_value("Authorization") == "Bearer good") return true;
        res.status = 401;
        res.set_content(R"({"message":"Bad credentials","documentation_url":"https://docs.github.com/rest"})",
                        "application/json");
        return false;
    }
    // A GitHub login: letters, digits and single hyphens, neither first nor
    // last, at most 39 of them.
    static bool isLogin(const std::string& name) {
        if (name.empty() || name.size() > 39 || name.front() == '-' || name.back() == '-') return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (c == '-' ? name[i + 1] == '-' : !std::isalnum(c)) return false;
        }
        return true;
    }
    bool known(const std::string& repository, httplib::Response& res) const {
        if (std::find(repositories_.begin(), repositories_.end(), repository) != repositories_.end()) return true;
        res.status = 404;
        res.set_content(R"({"message":"Not Found","documentation_url":"https://docs.github.com/rest"})", "application/json");
        return false;
    }

    // A repository's issues: open ones unless "state" says otherwise, by
    // their creator, updated at or after "since", newest first.
    json listed(const std::string& repository, const httplib::Request& req) {
        const std::string state = req.has_param("state") ? req.get_param_value("state") : "open";
        const std::string creator = req.get_param_value("creator");
        const std::string since = req.get_param_value("since");
        std::lock_guard held(lock_);
        json out = json::array();
        for (auto it = issues_.rbegin(); it != issues_.rend(); ++it) {
            const json& each = *it;
            if (each["repository_url"] != api(repository)) continue;
            if (state != "all" && each["state"] != state) continue;
            if (!creator.empty() && each["user"]["login"] != creator) continue;
            if (!since.empty() && each["updated_at"].get<std::string>() < since) continue;
            out.push_back(each);
        }
        return out;
    }

    // The search's words must all be in an issue's title or body; of the
    // qualifiers, the kind and the state are kept to (every issue here is
    // the user's own).
    json searched(const std::string& q) {
        std::vector<std::string> words;
        std::string kind, state;
        std::istringstream split(q);
        for (std::string word; split >> word;) {
            if (word == "is:issue" || word == "is:pr") kind = word;
            else if (word == "is:open" || word == "is:closed") state = word.substr(3);
            else if (word.find(':') == std::string::npos) words.push_back(lower(word));
        }
        std::lock_guard held(lock_);
        json out = json::array();
        for (const auto& each : issues_) {
            if (kind == "is:pr") continue;
            if (!state.empty() && each["state"] != state) continue;
            const std::string text = lower(each["title"].get<std::string>() + " " +
                                           (each["body"].is_string() ? each["body"].get<std::string>() : ""));
            if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; }))
                out.push_back(each);
        }
        return out;
    }
    static std::string lower(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    std::mutex lock_;
    std::vector<std::string> repositories_{"acme/web", "acme/app"};
    std::vector<json> issues_;
    std::vector<std::string> asked_;
    std::vector<std::string> creators_;
    std::vector<json> posted_;
};

class GitHubRoads : public KeyboardRoads {
protected:
    GitHub github;
};

// A test process of its own: the searches play four scripts.
class GitHubSearchRoads : public GitHubRoads {};

TEST_F(GitHubSearchRoads, ASearchSearches) {
    struct Case {
        std::string ask;
        bool shows;
    };
    // "find login issues" searches for both words, which the issue here
    // does not hold.
    const Case cases[] = {
        {"search github for login", true},      {"github issues about login", true}, {"#482 on github", true},
        {"find login issues on github", false}, {"github #482", true},
    };
    for (const Case& c : cases) {
        const Played r = play("github-ask.jsonl", github.fill(c.ask));
        ASSERT_EQ(r.status, 0) << c.ask << r.err;
        const auto asked = github.asked();
        EXPECT_NE(std::find(asked.begin(), asked.end(), "GET /search/issues"), asked.end()) << c.ask << r.said.dump();
        EXPECT_EQ(std::find(asked.begin(), asked.end(), "GET /user/repos"), asked.end()) << c.ask;
        EXPECT_EQ(r.said["proposal"], nullptr) << c.ask;
        if (c.shows) {
            EXPECT_EQ(r.said["phase"], "result") << c.ask << r.said.dump();
            EXPECT_NE(r.said["result"].dump().find("Login fails on Safari"), std::string::npos) << c.ask << r.said.dump();
        }
    }
    EXPECT_TRUE(github.posted().empty());
}

// The account is given by the user's address: GitHub says the login, which
// the replay's look-up of the issue made the first time names.
TEST_F(GitHubRoads, AnOrderConfirmedTwiceMakesOneIssueTitledWithoutItsRepository) {
    const auto ask = github.fill("create a github issue in acme/app: Fix login on Safari", "kim@example.com");
    const Played proposed = play("github-ask.jsonl", ask);
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    EXPECT_EQ(proposed.said["phase"], "proposed") << proposed.said.dump();
    EXPECT_EQ(proposed.said["proposal"]["title"], "Fix login on Safari");
    EXPECT_EQ(github.asked(), (std::vector<std::string>{"GET /user", "GET /user/repos"}));
    EXPECT_TRUE(github.posted().empty());

    const Played done = play("github-ask.jsonl", ask, {R"({"op":"confirm"})"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.said["phase"], "done") << done.said.dump();
    ASSERT_EQ(github.posted().size(), 1u);
    EXPECT_EQ(github.posted()[0]["title"], "Fix login on Safari");
    const auto first = github.asked();
    EXPECT_NE(std::find(first.begin(), first.end(), "POST /repos/acme/app/issues"), first.end());

    // The same order asked and confirmed again by a later host over the
    // same home: the issue made the first time is found, not made again.
    const Played again = play("github-ask.jsonl", ask, {R"({"op":"confirm"})"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.said["phase"], "done") << again.said.dump();
    EXPECT_EQ(github.posted().size(), 1u);
    const auto second = github.asked();
    EXPECT_NE(std::find(second.begin(), second.end(), "GET /repos/acme/app/issues"), second.end());
    EXPECT_EQ(std::find(second.begin(), second.end(), "POST /repos/acme/app/issues"), second.end());
    const auto creators = github.creators();
    EXPECT_FALSE(creators.empty());
    for (const auto& creator : creators) EXPECT_EQ(creator, "pat");
}

// A token GitHub refuses fails the account line, saying so.
TEST_F(GitHubRoads, AnAccountWhoseTokenGitHubRefusesFailsTheLine) {
    const Played r = play("github-ask.jsonl", github.fill("github: Fix login on Safari", "kim@example.com"),
                          {R"({"op":"account","service":"github","email":"kim@example.com","token":"bad"})"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("did not say who signed in"), std::string::npos) << r.err;
    const auto asked = github.asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "GET /user"), 2) << ::testing::PrintToString(asked);
}

TEST_F(GitHubRoads, AnOrderStillProposes) {
    for (const std::string ask : {"create a github issue: Fix login on Safari", "github: Fix login on Safari"}) {
        const Played r = play("github-ask.jsonl", github.fill(ask));
        ASSERT_EQ(r.status, 0) << ask << r.err;
        EXPECT_EQ(r.said["phase"], "proposed") << ask << r.said.dump();
        EXPECT_EQ(r.said["proposal"]["title"], "Fix login on Safari") << ask;
        EXPECT_EQ(github.asked(), (std::vector<std::string>{"GET /user", "GET /user/repos"})) << ask;
    }
    EXPECT_TRUE(github.posted().empty());
}

// A test process of its own, beside the other orders' roads.
class GitHubOrderRoads : public GitHubRoads {};

TEST_F(GitHubOrderRoads, ATitledOrderPostsTheTitleAloneAndALookUpOnlyLooks) {
    // Everything before "titled" is the order's: the verb, the bug, the
    // repository and the app.
    const auto ask = github.fill("file a bug in acme/app on github titled Crash when saving drafts");
    const Played proposed = play("github-ask.jsonl", ask);
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    EXPECT_EQ(proposed.said["proposal"]["title"], "Crash when saving drafts") << proposed.said.dump();
    EXPECT_TRUE(github.posted().empty());
    const Played done = play("github-ask.jsonl", ask, {R"({"op":"confirm"})"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.said["phase"], "done") << done.said.dump();
    ASSERT_EQ(github.posted().size(), 1u);
    EXPECT_EQ(github.posted()[0]["title"], "Crash when saving drafts");
    const auto made = github.asked();
    EXPECT_NE(std::find(made.begin(), made.end(), "POST /repos/acme/app/issues"), made.end());

    // After the app's colon, a look-up searches and proposes nothing.
    const Played found = play("github-ask.jsonl", github.fill("github: find the login bug"));
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.said["proposal"], nullptr) << found.said.dump();
    const auto looked = github.asked();
    EXPECT_NE(std::find(looked.begin(), looked.end(), "GET /search/issues"), looked.end()) << found.said.dump();
    EXPECT_EQ(std::find(looked.begin(), looked.end(), "GET /user/repos"), looked.end());
    EXPECT_EQ(github.posted().size(), 1u);

    // The same in Korean and Japanese, written in the field as their keyboards
    // leave it. Korean searches; a Japanese look-up is no app ask the planner
    // reads, but it never becomes an order to create either.
    const Played korean = play("github-field.jsonl", github.fill("github: 로그인 이슈 찾아줘"));
    ASSERT_EQ(korean.status, 0) << korean.err;
    EXPECT_EQ(korean.said["proposal"], nullptr) << korean.said.dump();
    // The server's issues are all in English: the search finds none of them.
    EXPECT_EQ(korean.said["panel"], "Nothing like that is in GitHub.") << korean.said.dump();
    const Played japanese = play("github-field.jsonl", github.fill("github: ログインを探して"));
    ASSERT_EQ(japanese.status, 0) << japanese.err;
    EXPECT_EQ(japanese.said["proposal"], nullptr) << japanese.said.dump();
    EXPECT_EQ(github.posted().size(), 1u);
}

}  // namespace
}  // namespace velmoran
