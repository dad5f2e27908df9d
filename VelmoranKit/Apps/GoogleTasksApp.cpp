/*
 * Reads and writes Google Tasks through the Tasks API v1. find() lists the account's task lists,
 * reads the open tasks of the first few, and hands them to AppWords::tasks to answer the query.
 * make() posts a new task and finish() patches one completed. Item ids join list id and task id
 * with "/", and finish() splits them again with parts() before building its URL.
 */
#include "VelmoranKit/Apps/GoogleTasksApp.hpp"

#include <algorithm>
#include <chrono>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/AppWords.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

namespace {

// Lists beyond these are not read for a question: a user keeps the tasks
// that matter in their first lists, and every list is one more request.
constexpr std::size_t listsRead = 8;

std::string base(const std::string& path) {
    return ServiceHosts::url(HostKind::googleTasksAPI, "/tasks/v1/" + path);
}

// Empty text for an absent member or one with no text, so callers test emptiness only.
std::string textOf(const std::optional<JSON>& value) {
    if (!value) return {};
    return value->text().value_or("");
}

// The elements of an answer's "items"; none when there are none.
JSON::List items(const JSON& answer) {
    const auto list = answer["items"];
    if (!list || !list->asList()) return {};
    return *list->asList();
}

// A list id and a task id from an item id; MCPProblem::invalid unless both are there.
std::pair<std::string, std::string> parts(const std::string& id) {
    // Splits at the first slash; a missing slash, or one at either end, leaves a part empty and is
    // refused before anything is encoded. "L1/T9" gives the encoded L1 and T9.
    const auto slash = id.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == id.size())
        throw MCPProblem(MCPProblem::invalid);
    auto list = GoogleAPI::path(id.substr(0, slash));
    auto task = GoogleAPI::path(id.substr(slash + 1));
    // An encoding that comes out empty is refused too, so no URL is built with an empty segment.
    if (list.empty() || task.empty()) throw MCPProblem(MCPProblem::invalid);
    return {std::move(list), std::move(task)};
}

platform::Http::Request write(const std::string& method, const std::string& url, const nlohmann::json& body) {
    platform::Http::Request request;
    request.url = url;
    request.method = method;
    // Every write sends a JSON body with a 60-second timeout; the body is the caller's object
    // serialized as is.
    request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    request.body = body.dump();
    request.timeout = std::chrono::seconds(60);
    return request;
}

}  // namespace

const std::set<std::string>& GoogleTasksApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::googleTasksWeb))};
    return value;
}

std::string GoogleTasksApp::due(platform::Date date, const platform::Calendar& calendar) {
    // The date's day in the given calendar as ISO text, with midnight UTC appended: day D becomes
    // D followed by T00:00:00.000Z, whatever the calendar's zone.
    return AppText::iso(date, calendar) + "T00:00:00.000Z";
}

std::vector<AccountChoice> GoogleTasksApp::lists(const Account& account, const Patience& patience,
                                                 std::stop_token stop) const {
    const JSON answer = api_.get(base("users/@me/lists"), {{"maxResults", "100"}}, account, GoogleScope::tasks,
                                 patience, stop);
    // A reply that is no JSON object is a broken connection; lists with no usable id are skipped,
    // and titles are clipped to one line of 60.
    if (!answer.asObject()) throw ConnectionError(ConnectionError::broken);
    std::vector<AccountChoice> out;
    for (const auto& list : items(answer)) {
        const auto id = AppText::id(textOf(list["id"]));
        if (!id) continue;
        out.push_back({*id, MailText::oneLine(textOf(list["title"]), 60), std::nullopt});
    }
    return out;
}

std::vector<AppItem> GoogleTasksApp::tasks(const AccountChoice& list, const Account& account,
                                           const platform::Calendar& calendar, const Patience& patience,
                                           std::stop_token stop) const {
    const auto path = GoogleAPI::path(list.id);
    if (path.empty()) return {};
    JSON answer;
    // Completed and hidden tasks are left out by the request itself, and at most 100 tasks are
    // read per list.
    try {
        answer = api_.get(base("lists/" + path + "/tasks"),
                          {{"maxResults", "100"}, {"showCompleted", "false"}, {"showHidden", "false"}}, account,
                          GoogleScope::tasks, patience, stop);
    } catch (const GoogleAPI::Missing& missing) {
        // A list removed since it was listed holds no tasks.
        if (missing.value == GoogleAPI::Missing::gone) return {};
        throw;
    }
    std::vector<AppItem> out;
    for (const auto& task : items(answer)) {
        const auto id = AppText::id(textOf(task["id"]));
        const auto title = task["title"] ? task["title"]->text() : std::nullopt;
        if (!id || !title || title->empty()) continue;
        // A task id holding "/" could not be taken apart again.
        if (id->find('/') != std::string::npos) continue;
        AppItem item;
        item.app = app_;
        item.account = account.id();
        item.kind = AppItem::Kind::task;
        // The item id joins the list id as given with the task id, the shape parts() later takes
        // apart.
        item.id = list.id + "/" + *id;
        item.title = MailText::oneLine(*title, 200);
        // Any status other than completed counts as waiting.
        item.stage = textOf(task["status"]) == "completed" ? AppItem::Stage::done : AppItem::Stage::waiting;
        if (const auto dueText = task["due"] ? task["due"]->asString() : nullptr)
            item.due = AppText::day(*dueText, calendar);
        if (const auto link = task["webViewLink"] ? task["webViewLink"]->asString() : nullptr)
            item.link = AppText::link(*link, links());
        item.place = list.name;
        out.push_back(std::move(item));
    }
    return out;
}

AppSource::Choices GoogleTasksApp::choices(const Account& account, const Patience& patience,
                                           std::stop_token stop) const {
    return {{"list", lists(account, patience, stop)}};
}

std::vector<AppItem> GoogleTasksApp::find(const AppQuery& query, const Account& account,
                                          const platform::Calendar& calendar, const Patience& patience,
                                          std::stop_token stop) const {
    // Review questions and a limit of zero or less return nothing without any request.
    if (std::holds_alternative<AppQuery::Reviews>(query.what) || query.most <= 0) return {};
    auto all = lists(account, patience, stop);
    // With twelve lists, only the first eight are read, in the order the API gave them.
    if (all.size() > listsRead) all.resize(listsRead);
    std::vector<AppItem> found;
    for (const auto& list : all) {
        // Checked between lists, so a stop ends the loop before the next request.
        platform::checkCancelled(stop);
        auto read = tasks(list, account, calendar, patience, stop);
        found.insert(found.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    }
    return AppWords::tasks(std::move(found), query, calendar, platform::Date::now(), query.withLink);
}

std::optional<AppItem> GoogleTasksApp::make(const std::string& title, const std::optional<platform::Date>& due,
                                            const std::optional<std::string>& list, const Account& account,
                                            const platform::Calendar& calendar, const Patience& patience,
                                            std::stop_token stop) const {
    // With no list given the task goes to @default; the id must pass AppText::id and encode to
    // something non-empty, else the call is invalid before any request.
    const std::string listID = list.value_or("@default");
    const auto path = GoogleAPI::path(listID);
    if (path.empty() || !AppText::id(listID)) throw MCPProblem(MCPProblem::invalid);
    nlohmann::json body{{"title", title}};
    if (due) body["due"] = GoogleTasksApp::due(*due, calendar);
    const auto reply = JSON::read(api_.send(write("POST", base("lists/" + path + "/tasks"), body), account,
                                            GoogleScope::tasks, patience, false, stop));
    // A reply that does not parse as JSON gives nothing, as does a task id that is unusable or
    // holds "/".
    if (!reply) return std::nullopt;
    const auto id = AppText::id(textOf((*reply)["id"]));
    if (!id || id->find('/') != std::string::npos) return std::nullopt;
    AppItem item;
    item.app = app_;
    item.account = account.id();
    item.kind = AppItem::Kind::task;
    item.id = listID + "/" + *id;
    item.title = MailText::oneLine(title, 200);
    // The due date is echoed from the request, not read back from the reply.
    item.due = due;
    return item;
}

void GoogleTasksApp::finish(const std::string& id, const Account& account, const Patience& patience,
                            std::stop_token stop) const {
    // parts() throws invalid on a malformed id before the PATCH is sent, and only the status
    // member is changed.
    const auto [list, task] = parts(id);
    api_.send(write("PATCH", base("lists/" + list + "/tasks/" + task), {{"status", "completed"}}), account,
              GoogleScope::tasks, patience, false, stop);
}

}  // namespace velmoran
