#include "VelmoranKit/Apps/LinearApp.hpp"

#include <algorithm>
#include <initializer_list>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern linearKeyForm(R"(\A[A-Za-z][A-Za-z0-9]{0,9}-[0-9]{1,7}\z)", true);

constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostState = 40;
constexpr std::size_t mostName = 60;
constexpr std::size_t mostDate = 40;
constexpr std::size_t mostStates = 60;
constexpr std::size_t mostTeams = 100;
constexpr int askedTeams = 50;
constexpr int askedMine = 40;
constexpr int askedMade = 20;
constexpr double madeLeeway = 60;

const JSON& fields() {
    static const JSON value = [] {
        JSON::List names;
        for (const auto* name : {"id", "title", "status", "statusType", "assignee", "dueDate", "url", "updatedAt",
                                 "team", "project", "priority"})
            names.push_back(JSON::string(name));
        return JSON::list(std::move(names));
    }();
    return value;
}

// A member as text, else the first name of it as an object; cut to `most`.
std::string named(const std::optional<JSON>& value, std::size_t most) {
    if (!value) return {};
    auto text = value->text();
    if (!text && value->asObject())
        if (const auto name = value->first({"name", "displayName", "title", "value"})) text = name->text();
    return text ? MailText::oneLine(*text, most) : std::string();
}

std::optional<AppItem::Stage> stageOf(const std::string& type) {
    if (type == "triage" || type == "backlog" || type == "unstarted") return AppItem::Stage::waiting;
    if (type == "started") return AppItem::Stage::going;
    if (type == "completed") return AppItem::Stage::done;
    if (type == "canceled" || type == "duplicate") return AppItem::Stage::dropped;
    return std::nullopt;
}

std::optional<AppItem> issue(const JSON& element, const Account& account, const platform::Calendar& calendar) {
    if (!element.asObject()) return std::nullopt;
    const auto rawId = element.first({"identifier", "id"});
    const auto idText = rawId ? rawId->text() : std::nullopt;
    const auto id = idText ? AppText::id(*idText) : std::nullopt;
    const auto title = element["title"] ? element["title"]->text() : std::nullopt;
    if (!id || !title) return std::nullopt;

    AppItem item;
    item.app = "linear";
    item.account = account.id();
    item.kind = AppItem::Kind::issue;
    item.id = *id;
    if (Find::has(linearKeyForm, *id)) item.key = *id;
    item.title = MailText::oneLine(*title, mostTitle);
    item.state = named(element.first({"status", "state"}), mostState);
    std::optional<std::string> type = element["statusType"] ? element["statusType"]->text() : std::nullopt;
    if (!type)
        if (const auto state = element["state"]; state && (*state)["type"]) type = (*state)["type"]->text();
    if (type) item.stage = stageOf(*type);
    item.person = named(element["assignee"], mostName);
    if (const auto due = element["dueDate"]; due && due->asString()) item.due = AppText::day(*due->asString(), calendar);
    if (const auto updated = element["updatedAt"]; updated && updated->asString() && updated->asString()->size() <= mostDate)
        item.updated = EventsPage::Moment::withOffset(*updated->asString());
    if (const auto url = element["url"]; url && url->asString()) item.link = AppText::link(*url->asString(), LinearApp::links());
    item.place = named(element.first({"project", "team"}), mostName);
    item.team = named(element["team"], mostName);
    return item;
}

// The issue an answer of one issue carries under "issue", else the answer.
JSON single(const JSON& answer) { return answer["issue"].value_or(answer); }

std::vector<AccountChoice> choicesIn(const JSON& list, std::size_t most, std::size_t mostNamed) {
    std::vector<AccountChoice> out;
    const auto& elements = *list.asList();
    for (std::size_t i = 0; i < elements.size() && i < most; ++i) {
        const auto& element = elements[i];
        if (!element.asObject()) continue;
        const auto idText = element["id"] ? element["id"]->text() : std::nullopt;
        const auto id = idText ? AppText::id(*idText) : std::nullopt;
        const auto name = element["name"] ? element["name"]->text() : std::nullopt;
        if (!id || !name) continue;
        out.push_back(AccountChoice{*id, MailText::oneLine(*name, mostNamed), std::nullopt});
    }
    return out;
}

void cut(std::vector<AppItem>& items, int most) {
    const auto keep = static_cast<std::size_t>(std::max(most, 0));
    if (items.size() > keep) items.resize(keep);
}

}  // namespace

const std::set<std::string>& LinearApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::linearWeb))};
    return value;
}

const MCPServer& LinearApp::server() {
    static const MCPServer value{
        ServiceHosts::url(HostKind::linearMCP, "/mcp"),
        {
            // Who signed in: "whoami" on the server as it was, "get_user" for
            // "me" on the one Linear publishes now.
            {"whoami", {}},
            {"get_user", {{{"query", "string"}}, {}, false, {}}},
            {"list_issues",
             {{},
              {{"query", "string"}, {"assignee", "string"}, {"team", "string"}, {"state", "string"},
               {"limit", "number"}, {"fields", "array"}, {"orderBy", "string"}, {"createdAt", "string"},
               {"creator", "string"}},
              false,
              {}}},
            {"get_issue", {{{"id", "string"}}, {{"fields", "array"}}, false, {}}},
            {"list_teams", {{}, {{"limit", "number"}}, false, {}}},
            {"list_issue_statuses", {{{"team", "string"}}, {}, false, {}}},
            {"list_users", {{}, {{"query", "string"}, {"limit", "number"}}, false, {}}},
            {"save_issue",
             {{},
              {{"id", "string"}, {"title", "string"}, {"team", "string"}, {"description", "string"},
               {"state", "string"}, {"assignee", "string"}, {"dueDate", "string"}, {"priority", "number"}},
              true,
              {}}},
            {"save_comment", {{{"body", "string"}, {"issueId", "string"}}, {}, true, {}}},
            // The same writes, on a server that keeps creating apart from
            // changing.
            {"create_issue",
             {{{"title", "string"}, {"team", "string"}},
              {{"description", "string"}, {"assignee", "string"}, {"dueDate", "string"}},
              true,
              {}}},
            {"update_issue",
             {{{"id", "string"}}, {{"state", "string"}, {"assignee", "string"}, {"dueDate", "string"}}, true, {}}},
            {"create_comment", {{{"body", "string"}, {"issueId", "string"}}, {}, true, {}}},
        },
        MCPServer::Era::handshake};
    return value;
}

std::vector<AppItem> LinearApp::items(const JSON& answer, const Account& account, const platform::Calendar& calendar) {
    std::optional<JSON::List> list = answer.listed({"issues", "results", "nodes", "items", "data"});
    if (!list && (answer["id"] || answer["identifier"])) list = JSON::List{answer};
    std::vector<AppItem> out;
    if (!list) return out;
    for (const auto& element : *list)
        if (auto item = issue(element, account, calendar)) out.push_back(std::move(*item));
    return out;
}

std::vector<AppItem> LinearApp::find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                                     const Patience& patience, std::stop_token stop) const {
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) {
        try {
            const auto answer =
                mcp()->call("get_issue", {{"id", JSON::string(key->key)}, {"fields", fields()}}, account, patience, stop);
            if (!answer.json) return {};
            auto found = items(single(*answer.json), account, calendar);
            const auto wanted = platform::lowercased(key->key);
            std::erase_if(found, [&](const AppItem& item) { return platform::lowercased(item.key) != wanted; });
            return found;
        } catch (const MCPProblem& problem) {
            if (problem == MCPProblem::gone || problem == MCPProblem::invalid) return {};
            throw;
        }
    }
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return {};
    const bool mine = std::holds_alternative<AppQuery::Mine>(query.what);
    JSON::Object arguments{{"fields", fields()}, {"orderBy", JSON::string("updatedAt")}};
    if (mine) {
        arguments["limit"] = JSON::number(askedMine);
        arguments["assignee"] = JSON::string("me");
    } else {
        arguments["limit"] = JSON::number(query.most);
        arguments["query"] = JSON::string(std::get<AppQuery::Words>(query.what).words);
    }
    const auto answer = mcp()->call("list_issues", arguments, account, patience, stop);
    if (!answer.json) throw ConnectionError(ConnectionError::broken);
    auto found = items(*answer.json, account, calendar);
    if (mine) {
        std::erase_if(found, [&](const AppItem& item) {
            if (item.stage == AppItem::Stage::done || item.stage == AppItem::Stage::dropped) return true;
            if (query.days.empty()) return false;
            return !item.due || std::find(query.days.begin(), query.days.end(), *item.due) == query.days.end();
        });
    }
    cut(found, query.most);
    return found;
}

AppSource::Choices LinearApp::choices(const Account& account, const Patience& patience, std::stop_token stop) const {
    const auto answer = mcp()->call("list_teams", {{"limit", JSON::number(askedTeams)}}, account, patience, stop);
    const auto list = answer.json ? answer.json->listed({"teams", "results", "nodes"}) : std::nullopt;
    if (!list) throw ConnectionError(ConnectionError::broken);
    return {{"team", choicesIn(JSON::list(*list), mostTeams, mostName)}};
}

std::optional<AppItem> LinearApp::make(const NewIssue& issue, const Account& account,
                                       const platform::Calendar& calendar, const Patience& patience,
                                       std::stop_token stop) const {
    JSON::Object arguments{{"title", JSON::string(issue.title)}, {"team", JSON::string(issue.team)}};
    if (!issue.description.empty()) arguments["description"] = JSON::string(issue.description);
    if (issue.due) arguments["dueDate"] = JSON::string(*issue.due);
    if (issue.mine) arguments["assignee"] = JSON::string("me");
    const auto answer = mcp()->call(listed({"save_issue", "create_issue"}, account), arguments, account, patience, stop);
    if (!answer.json) return std::nullopt;
    auto found = items(single(*answer.json), account, calendar);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<AppItem> LinearApp::made(const std::string& title, platform::Date since, const Account& account,
                                       const platform::Calendar& calendar, const Patience& patience,
                                       std::stop_token stop) const {
    if (!mcp()->has("list_issues", {"query", "creator", "createdAt"}, account)) throw MCPProblem(MCPProblem::unsure);
    const auto answer = mcp()->call("list_issues",
                                    {{"limit", JSON::number(askedMade)},
                                     {"fields", fields()},
                                     {"orderBy", JSON::string("updatedAt")},
                                     {"query", JSON::string(title)},
                                     {"creator", JSON::string("me")},
                                     {"createdAt", JSON::string(platform::iso8601::format(since.adding(-madeLeeway), false))}},
                                    account, patience, stop);
    if (!answer.json) throw ConnectionError(ConnectionError::broken);
    const auto wanted = MailText::oneLine(title, mostTitle);
    for (auto& item : items(*answer.json, account, calendar))
        if (item.title == wanted) return item;
    return std::nullopt;
}

MCPSource::Needs LinearApp::needs() const {
    return {{"list_issues"}, {"get_issue"}, {"list_teams"}, {"list_issue_statuses"}};
}

std::vector<AccountChoice> LinearApp::states(const std::string& team, const Account& account, const Patience& patience,
                                             std::stop_token stop) const {
    const auto answer = mcp()->call("list_issue_statuses", {{"team", JSON::string(team)}}, account, patience, stop);
    const auto list = answer.json ? answer.json->listed({"statuses", "states", "results", "nodes"}) : std::nullopt;
    if (!list) throw ConnectionError(ConnectionError::broken);
    return choicesIn(JSON::list(*list), mostStates, mostState);
}

}  // namespace velmoran
