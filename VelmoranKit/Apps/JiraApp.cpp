#include "VelmoranKit/Apps/JiraApp.hpp"

#include <initializer_list>

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern issueKeyForm(R"(\A[A-Z][A-Z0-9_]{0,19}-[0-9]{1,9}\z)", true);
const Find::Pattern projectKeyForm(R"(\A[A-Z][A-Z0-9_]{0,19}\z)", true);

constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostState = 40;
constexpr std::size_t mostPerson = 60;
constexpr std::size_t mostDate = 40;
constexpr std::size_t mostSteps = 40;
constexpr std::size_t mostProjects = 100;
constexpr int askedProjects = 50;

const JSON& fields() {
    static const JSON value = JSON::list({JSON::string("summary"), JSON::string("status"), JSON::string("assignee"),
                                          JSON::string("duedate"), JSON::string("updated"), JSON::string("project")});
    return value;
}

MCPServer::Use reads(std::map<std::string, std::string> must, std::map<std::string, std::string> may = {},
                     std::vector<std::string> also = {}) {
    return MCPServer::Use{std::move(must), std::move(may), false, std::move(also)};
}

MCPServer::Use writes(std::map<std::string, std::string> must, std::map<std::string, std::string> may = {},
                      std::vector<std::string> also = {}) {
    return MCPServer::Use{std::move(must), std::move(may), true, std::move(also)};
}

bool whole(const Find::Pattern& pattern, std::string_view text) { return Find::has(pattern, text); }

// A value as text, else the first named member of it that is text.
std::optional<std::string> named(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    if (value->asString()) return *value->asString();
    if (const auto name = value->first({"name", "displayName", "title", "value"})) return name->text();
    return std::nullopt;
}

std::optional<std::string> browse(std::string_view host, const std::string& key) {
    return AppText::link("https://" + std::string(host) + "/browse/" + key, JiraApp::links());
}

std::string hostOf(std::string_view link) {
    const auto rest = link.substr(std::string_view("https://").size());
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

std::optional<AppItem> issue(const JSON& element, const Account& account, const platform::Calendar& calendar) {
    if (!element.asObject()) return std::nullopt;
    const JSON body = element["fields"].value_or(element);
    const auto key = element["key"] ? element["key"]->text() : std::nullopt;
    if (!key || !JiraApp::isKey(*key)) return std::nullopt;
    const auto title = body.first({"summary", "title"});
    if (!title || !title->asString()) return std::nullopt;

    AppItem item;
    item.app = "jira";
    item.account = account.id();
    item.kind = AppItem::Kind::issue;
    item.id = *key;
    item.key = *key;
    item.title = MailText::oneLine(*title->asString(), mostTitle);
    const auto status = body["status"];
    item.state = MailText::oneLine(named(status).value_or(""), mostState);
    if (status) {
        const auto category = (*status)["statusCategory"];
        const auto word = category ? (*category)["key"] : std::nullopt;
        const auto text = word && word->asString() ? *word->asString() : std::string();
        if (text == "new") item.stage = AppItem::Stage::waiting;
        else if (text == "indeterminate") item.stage = AppItem::Stage::going;
        else if (text == "done") item.stage = AppItem::Stage::done;
    }
    item.person = MailText::oneLine(named(body["assignee"]).value_or(""), mostPerson);
    if (const auto due = body["duedate"]; due && due->asString()) item.due = AppText::day(*due->asString(), calendar);
    if (const auto updated = body["updated"]; updated && updated->asString() && updated->asString()->size() <= mostDate)
        item.updated = EventsPage::Moment::withOffset(*updated->asString());
    item.place = MailText::oneLine(named(body["project"]).value_or(""), mostPerson);

    if (const auto web = element["webUrl"]; web && web->asString()) item.link = AppText::link(*web->asString(), JiraApp::links());
    if (!item.link) {
        const auto self = element["self"];
        const auto accepted = self && self->asString() ? AppText::link(*self->asString(), JiraApp::links()) : std::nullopt;
        if (accepted) item.link = browse(hostOf(*accepted), *key);
    }
    if (!item.link && !account.place.empty()) item.link = browse(account.place, *key);
    return item;
}

}  // namespace

const std::set<std::string>& JiraApp::links() {
    static const std::set<std::string> value{ServiceHosts::sites(HostKind::atlassianSites),
                                             ServiceHosts::sites(HostKind::jiraSites)};
    return value;
}

const MCPServer& JiraApp::server() {
    static const MCPServer value{
        ServiceHosts::url(HostKind::atlassianMCP, "/v1/mcp"),
        {
            {"atlassianUserInfo", reads({}, {}, {"getJiraCurrentUser"})},
            {"getAccessibleAtlassianResources", reads({})},
            {"searchJiraIssuesUsingJql",
             reads({{"cloudId", "string"}, {"jql", "string"}}, {{"maxResults", "number"}, {"fields", "array"}})},
            {"getJiraIssue", reads({{"cloudId", "string"}, {"issueIdOrKey", "string"}}, {{"fields", "array"}})},
            {"getVisibleJiraProjects", reads({{"cloudId", "string"}}, {{"maxResults", "number"}}, {"listJiraProjects"})},
            {"getTransitionsForJiraIssue",
             reads({{"cloudId", "string"}, {"issueIdOrKey", "string"}}, {}, {"listJiraIssueTransitions"})},
            {"createJiraIssue",
             writes({{"cloudId", "string"}, {"projectKey", "string"}, {"issueTypeName", "string"}, {"summary", "string"}},
                    {{"description", "string"}})},
            {"editJiraIssue", writes({{"cloudId", "string"}, {"issueIdOrKey", "string"}, {"fields", "object"}})},
            {"transitionJiraIssue", writes({{"cloudId", "string"}, {"issueIdOrKey", "string"}, {"transition", "object"}})},
            {"addCommentToJiraIssue",
             writes({{"cloudId", "string"}, {"issueIdOrKey", "string"}, {"commentBody", "string"}}, {},
                    {"addOrEditJiraIssueComment"})},
            {"searchConfluence", reads({{"cloudId", "string"}, {"cql", "string"}}, {{"limit", "number"}},
                                       {"searchConfluenceUsingCql"})},
        },
        MCPServer::Era::handshake};
    return value;
}

bool JiraApp::isKey(std::string_view key) { return whole(issueKeyForm, key); }

bool JiraApp::isProject(std::string_view key) { return whole(projectKeyForm, key); }

std::string JiraApp::site(const Account& account) {
    const std::string& subject = account.subject;
    std::string last;
    std::size_t start = 0;
    bool any = false;
    while (true) {
        const auto at = subject.find('@', start);
        const auto piece = subject.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (at != std::string::npos) any = true;
        // Only what follows an "@" counts, and empty pieces never do.
        if (start > 0 && !piece.empty()) last = piece;
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return any ? last : subject;
}

std::string JiraApp::quoted(std::string_view text) {
    static constexpr std::string_view special = "+-&|!(){}[]^~*?\\:/\"'\n";
    std::string spaced(text);
    for (auto& c : spaced)
        if (special.find(c) != std::string_view::npos) c = ' ';
    std::string out = "\"";
    std::size_t at = 0;
    bool first = true;
    while (at < spaced.size()) {
        const auto end = std::min(spaced.find(' ', at), spaced.size());
        if (end > at) {
            if (!first) out += ' ';
            out.append(spaced, at, end - at);
            first = false;
        }
        at = end + 1;
    }
    return out + "\"";
}

std::vector<AppItem> JiraApp::items(const JSON& answer, const Account& account, const platform::Calendar& calendar) {
    std::optional<JSON::List> list = answer.listed({"issues", "results", "nodes", "values"});
    if (!list) {
        if (const auto issues = answer["issues"]) {
            if (const auto nodes = (*issues)["nodes"]; nodes && nodes->asList()) list = *nodes->asList();
        }
    }
    if (!list && answer["key"]) list = JSON::List{answer};
    std::vector<AppItem> out;
    if (!list) return out;
    for (const auto& element : *list)
        if (auto item = issue(element, account, calendar)) out.push_back(std::move(*item));
    return out;
}

std::vector<AppItem> JiraApp::find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                                   const Patience& patience, std::stop_token stop) const {
    const JSON cloud = JSON::string(site(account));
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) {
        try {
            const auto answer = mcp()->call(
                "getJiraIssue", {{"cloudId", cloud}, {"issueIdOrKey", JSON::string(key->key)}, {"fields", fields()}},
                account, patience, stop);
            return answer.json ? items(*answer.json, account, calendar) : std::vector<AppItem>{};
        } catch (const MCPProblem& problem) {
            if (problem == MCPProblem::gone || problem == MCPProblem::invalid) return {};
            throw;
        }
    }
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return {};
    std::string jql;
    if (const auto* words = std::get_if<AppQuery::Words>(&query.what)) {
        jql = "text ~ " + quoted(words->words);
    } else {
        jql = "assignee = currentUser() AND statusCategory != Done";
        if (!query.days.empty()) {
            const auto [low, high] = std::minmax_element(query.days.begin(), query.days.end());
            jql += " AND duedate >= \"" + AppText::iso(*low, calendar) + "\" AND duedate <= \"" +
                   AppText::iso(*high, calendar) + "\"";
        }
    }
    jql += " ORDER BY updated DESC";
    const auto answer = mcp()->call("searchJiraIssuesUsingJql",
                                    {{"cloudId", cloud},
                                     {"jql", JSON::string(jql)},
                                     {"maxResults", JSON::number(query.most)},
                                     {"fields", fields()}},
                                    account, patience, stop);
    if (!answer.json) throw ConnectionError(ConnectionError::broken);
    auto out = items(*answer.json, account, calendar);
    if (out.size() > static_cast<std::size_t>(std::max(query.most, 0))) out.resize(static_cast<std::size_t>(std::max(query.most, 0)));
    return out;
}

AppSource::Choices JiraApp::choices(const Account& account, const Patience& patience, std::stop_token stop) const {
    const auto answer = mcp()->call("getVisibleJiraProjects",
                                    {{"cloudId", JSON::string(site(account))}, {"maxResults", JSON::number(askedProjects)}},
                                    account, patience, stop);
    const auto list = answer.json ? answer.json->listed({"values", "projects", "results"}) : std::nullopt;
    if (!list) throw ConnectionError(ConnectionError::broken);
    std::vector<AccountChoice> projects;
    for (std::size_t i = 0; i < list->size() && i < mostProjects; ++i) {
        const auto& element = (*list)[i];
        if (!element.asObject()) continue;
        const auto key = element["key"] ? element["key"]->text() : std::nullopt;
        const auto name = element["name"] ? element["name"]->text() : std::nullopt;
        if (!key || !isProject(*key) || !name) continue;
        projects.push_back(AccountChoice{*key, MailText::oneLine(*name, mostPerson), std::nullopt});
    }
    return {{"project", std::move(projects)}};
}

std::optional<AppItem> JiraApp::make(const std::string& title, const std::string& description, const std::string& project,
                                     const Account& account, const platform::Calendar&, const Patience& patience,
                                     std::stop_token stop) const {
    JSON::Object arguments{{"cloudId", JSON::string(site(account))},
                           {"projectKey", JSON::string(project)},
                           {"issueTypeName", JSON::string("Task")},
                           {"summary", JSON::string(title)}};
    if (!description.empty()) arguments["description"] = JSON::string(description);
    const auto answer = mcp()->call("createJiraIssue", arguments, account, patience, stop);
    const auto key = answer.json && (*answer.json)["key"] ? (*answer.json)["key"]->text() : std::nullopt;
    if (!key || !isKey(*key)) return std::nullopt;
    AppItem item;
    item.app = "jira";
    item.account = account.id();
    item.id = *key;
    item.key = *key;
    item.title = MailText::oneLine(title, mostTitle);
    if (!account.place.empty()) item.link = browse(account.place, *key);
    return item;
}

std::vector<AccountChoice> JiraApp::steps(const std::string& key, const Account& account, const Patience& patience,
                                          std::stop_token stop) const {
    const auto answer = mcp()->call("getTransitionsForJiraIssue",
                                    {{"cloudId", JSON::string(site(account))}, {"issueIdOrKey", JSON::string(key)}},
                                    account, patience, stop);
    const auto list = answer.json ? answer.json->listed({"transitions"}) : std::nullopt;
    if (!list) throw ConnectionError(ConnectionError::broken);
    std::vector<AccountChoice> out;
    for (std::size_t i = 0; i < list->size() && i < mostSteps; ++i) {
        const auto& element = (*list)[i];
        if (!element.asObject()) continue;
        const auto id = element["id"] ? element["id"]->text() : std::nullopt;
        const auto checked = id ? AppText::id(*id) : std::nullopt;
        if (!checked) continue;
        std::optional<JSON> name;
        if (const auto to = element["to"]) name = (*to)["name"];
        if (!name) name = element["name"];
        const auto text = name ? name->text() : std::nullopt;
        if (!text) continue;
        out.push_back(AccountChoice{*checked, MailText::oneLine(*text, mostState), std::nullopt});
    }
    return out;
}

void JiraApp::move(const std::string& key, const std::string& transition, const Account& account,
                   const Patience& patience, std::stop_token stop) const {
    mcp()->call("transitionJiraIssue",
                {{"cloudId", JSON::string(site(account))},
                 {"issueIdOrKey", JSON::string(key)},
                 {"transition", JSON::object({{"id", JSON::string(transition)}})}},
                account, patience, stop);
}

void JiraApp::due(const std::string& key, const std::string& day, const Account& account, const Patience& patience,
                  std::stop_token stop) const {
    mcp()->call("editJiraIssue",
                {{"cloudId", JSON::string(site(account))},
                 {"issueIdOrKey", JSON::string(key)},
                 {"fields", JSON::object({{"duedate", JSON::string(day)}})}},
                account, patience, stop);
}

void JiraApp::comment(const std::string& text, const std::string& key, const Account& account,
                      const Patience& patience, std::stop_token stop) const {
    mcp()->call("addCommentToJiraIssue",
                {{"cloudId", JSON::string(site(account))},
                 {"issueIdOrKey", JSON::string(key)},
                 {"commentBody", JSON::string(text)}},
                account, patience, stop);
}

MCPSource::Needs JiraApp::needs() const {
    return {{"searchJiraIssuesUsingJql"}, {"getJiraIssue"}, {"getVisibleJiraProjects"}, {"getTransitionsForJiraIssue"}};
}

}  // namespace velmoran
