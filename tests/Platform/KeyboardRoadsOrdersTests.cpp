// A user's road to a Todoist task through the phone keyboard: the real
// keyboard-preview binary adds the task to a Todoist served on 127.0.0.1
// that takes and refuses a new task as Todoist's API reference says.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/FakeServices.hpp"
#include "tests/support/KeyboardScript.hpp"
#include "tests/support/RestFake.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::KeyboardRoads;
using testing::Played;

// Todoist's API for one signed-in user with the project Inbox and the
// others given (id, name). A new task needs its content; its due is at most
// one of a day ("YYYY-MM-DD") and an instant in UTC (RFC 3339); anything
// else is refused with 400 and nothing is added.
class Todoist {
public:
    explicit Todoist(const std::vector<std::pair<std::string, std::string>>& more = {}) {
        json projects = json::array({{{"id", "6Jf8VQXxpwv56VQ7"}, {"name", "Inbox"}, {"inbox_project", true}}});
        for (const auto& [id, name] : more) projects.push_back({{"id", id}, {"name", name}, {"inbox_project", false}});
        api.answer("GET /api/v1/projects", {{"results", projects}, {"next_cursor", nullptr}});
        api.hook([](const testing::RestFake::Seen& seen) -> std::optional<std::pair<int, json>> {
            if (seen.method != "POST" || seen.path != "/api/v1/tasks") return std::nullopt;
            if (seen.token != "Bearer good") return std::pair{401, json("Unauthorized")};
            const json body = json::parse(seen.body, nullptr, false);
            const auto refused = [](const std::string& argument) {
                return std::pair{400, json{{"error", "Invalid argument value"},
                                           {"error_code", 20},
                                           {"error_extra", {{"argument", argument}}},
                                           {"error_tag", "INVALID_ARGUMENT_VALUE"},
                                           {"http_code", 400}}};
            };
            if (!body.is_object() || !body.contains("content") || !body["content"].is_string() ||
                body["content"].get<std::string>().empty())
                return refused("content");
            const bool day = body.contains("due_date"), instant = body.contains("due_datetime");
            if (day && instant) return refused("due_date");
            static const std::regex dayShape(R"(\d{4}-\d{2}-\d{2})");
            static const std::regex instantShape(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?Z)");
            if (day && (!body["due_date"].is_string() || !std::regex_match(body["due_date"].get<std::string>(), dayShape)))
                return refused("due_date");
            if (instant && (!body["due_datetime"].is_string() ||
                            !std::regex_match(body["due_datetime"].get<std::string>(), instantShape)))
                return refused("due_datetime");
            json task{{"id", "6X7rM8997g3RQmvh"},
                      {"content", body["content"]},
                      {"description", ""},
                      {"project_id", body.value("project_id", "6Jf8VQXxpwv56VQ7")},
                      {"checked", false},
                      {"is_deleted", false},
                      {"labels", json::array()},
                      {"priority", 1},
                      {"due", nullptr}};
            if (day)
                task["due"] = {{"date", body["due_date"]}, {"string", body["due_date"]}, {"is_recurring", false},
                               {"timezone", nullptr}, {"lang", "en"}};
            if (instant)
                task["due"] = {{"date", body["due_datetime"]}, {"string", body["due_datetime"]},
                               {"is_recurring", false}, {"timezone", "Asia/Seoul"}, {"lang", "en"}};
            return std::pair{200, task};
        });
    }
    std::map<std::string, std::string> fill(const std::string& ask) const {
        return {{"PORT", std::to_string(api.port())},
                {"AUTHORITY", testing::serviceCertificates().authorityFile().string()},
                {"ASK", ask}};
    }
    // The bodies of the tasks it was asked to add.
    std::vector<json> added() {
        std::vector<json> out;
        for (const auto& seen : api.take())
            if (seen.method == "POST" && seen.path == "/api/v1/tasks") out.push_back(json::parse(seen.body));
        return out;
    }

    testing::RestFake api{{R"(/api/.*)"}};
};

class TodoistRoads : public KeyboardRoads {
protected:
    Todoist todoist{{{"6Jf8VQXxpwv56VQ8", "Work"}}};
};

TEST_F(TodoistRoads, ATaskHoldsNeitherTheAppNorTheWordsOfItsDue) {
    const auto ask = todoist.fill("put call the dentist on my todoist for tomorrow at 9 a.m.");
    const Played proposed = play("todoist-ask.jsonl", ask);
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    EXPECT_EQ(proposed.said["proposal"]["title"], "call the dentist") << proposed.said.dump();
    EXPECT_TRUE(todoist.added().empty());
    const Played done = play("todoist-ask.jsonl", ask, {R"({"op":"confirm"})"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.said["phase"], "done") << done.said.dump();
    const auto added = todoist.added();
    ASSERT_EQ(added.size(), 1u) << done.said.dump();
    EXPECT_EQ(added[0]["content"], "call the dentist");
    // 09:00 in Seoul the next day.
    EXPECT_EQ(added[0]["due_datetime"], "2026-12-16T00:00:00Z") << added[0].dump();
}

// A project called Work takes nothing from the words of a task that goes
// to work: the content keeps them, wherever the task goes.
TEST_F(TodoistRoads, ATaskKeepsItsWordsThatAProjectIsNamedBy) {
    const auto ask = todoist.fill("add bike to work tomorrow to my todoist");
    const Played proposed = play("todoist-ask.jsonl", ask);
    ASSERT_EQ(proposed.status, 0) << proposed.err;
    EXPECT_EQ(proposed.said["proposal"]["title"], "bike to work") << proposed.said.dump();
    const Played done = play("todoist-ask.jsonl", ask, {R"({"op":"confirm"})"});
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.said["phase"], "done") << done.said.dump();
    const auto added = todoist.added();
    ASSERT_EQ(added.size(), 1u) << done.said.dump();
    EXPECT_EQ(added[0]["content"], "bike to work") << added[0].dump();
    EXPECT_EQ(added[0]["due_date"], "2026-12-16") << added[0].dump();
}

}  // namespace
}  // namespace velmoran
