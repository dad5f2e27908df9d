#include "VelmoranKit/Apps/IssueHome.hpp"

#include <chrono>
#include <cmath>

#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

constexpr auto callPatience = std::chrono::seconds(8);
constexpr std::size_t mostTitle = 200;
constexpr int madeAsked = 20;
constexpr double madeLeeway = 60;
// The state Linear gives every team for work that will not be done.
constexpr std::string_view linearCanceled = "Canceled";

}  // namespace

Patience IssueHome::patience() { return Patience(callPatience); }

void IssueHome::due(const std::string&, std::optional<platform::Date>, const Account&, const platform::Calendar&,
                    std::stop_token) const {
    throw MCPProblem(MCPProblem::invalid);
}

void IssueHome::mine(const std::string&, const Account&, const platform::Calendar&, std::stop_token) const {
    throw MCPProblem(MCPProblem::invalid);
}

// --- GitHub ------------------------------------------------------------------

std::optional<AppItem> GitHubIssues::make(const std::string& title, const std::string& notes, const std::string& in,
                                          std::optional<platform::Date>, bool, const Account& account,
                                          const platform::Calendar&, std::stop_token stop) const {
    return github_.make(title, notes, in, account, patience(), stop);
}

std::optional<AppItem> GitHubIssues::made(const std::string& title, const std::string& in, platform::Date since,
                                          const Account& account, const platform::Calendar&,
                                          std::stop_token stop) const {
    return github_.made(title, in, since, account, patience(), stop);
}

void GitHubIssues::takeBack(const std::string& id, const Account& account, std::stop_token stop) const {
    github_.set(id, false, account, patience(), stop);
}

std::vector<AccountChoice> GitHubIssues::states(const AppItem&, const Account&, std::stop_token) const {
    return {AccountChoice{"open", Words::shown("Open"), std::nullopt},
            AccountChoice{"closed", Words::shown("Closed"), std::nullopt}};
}

void GitHubIssues::put(const std::string& id, const AccountChoice& state, const Account& account,
                       const platform::Calendar&, std::stop_token stop) const {
    github_.set(id, state.id == "open", account, patience(), stop);
}

void GitHubIssues::comment(const std::string& text, const std::string& id, const Account& account,
                           std::stop_token stop) const {
    github_.comment(text, id, account, patience(), stop);
}

// --- Jira --------------------------------------------------------------------

std::optional<AppItem> JiraIssues::make(const std::string& title, const std::string& notes, const std::string& in,
                                        std::optional<platform::Date>, bool, const Account& account,
                                        const platform::Calendar& calendar, std::stop_token stop) const {
    return jira_.make(title, notes, in, account, calendar, patience(), stop);
}

std::string JiraIssues::madeQuery(const std::string& title, const std::string& project, platform::Date since,
                                  platform::Date now) {
    // Minutes back from now rather than a date, since JQL reads dates in the
    // user's own Jira time zone, which the program does not know.
    const double seconds = now.secondsSince2001 - since.secondsSince2001 + madeLeeway;
    const auto minutes = static_cast<long long>(std::max(1.0, std::ceil(seconds / 60)));
    return "project = \"" + project + "\" AND summary ~ " + JiraApp::quoted(title) +
           " AND reporter = currentUser() AND created >= -" + std::to_string(minutes) + "m ORDER BY created DESC";
}

std::optional<AppItem> JiraIssues::made(const std::string& title, const std::string& in, platform::Date since,
                                        const Account& account, const platform::Calendar& calendar,
                                        std::stop_token stop) const {
    // The project goes into the query: only a well-formed key may.
    if (!JiraApp::isProject(in)) throw MCPProblem(MCPProblem::invalid);
    const auto answer = jira_.mcp()->call(
        "searchJiraIssuesUsingJql",
        {{"cloudId", JSON::string(JiraApp::site(account))},
         {"jql", JSON::string(madeQuery(title, in, since, platform::Date::now()))},
         {"maxResults", JSON::number(madeAsked)},
         {"fields", JSON::list({JSON::string("summary"), JSON::string("status"), JSON::string("project")})}},
        account, patience(), stop);
    if (!answer.json) throw ConnectionError(ConnectionError::broken);
    const auto wanted = MailText::oneLine(title, mostTitle);
    for (auto& item : JiraApp::items(*answer.json, account, calendar))
        if (item.title == wanted) return item;
    return std::nullopt;
}

void JiraIssues::takeBack(const std::string&, const Account&, std::stop_token) const {
    throw MCPProblem(MCPProblem::invalid);
}

std::vector<AccountChoice> JiraIssues::states(const AppItem& item, const Account& account, std::stop_token stop) const {
    return jira_.steps(item.key.empty() ? item.id : item.key, account, patience(), stop);
}

void JiraIssues::put(const std::string& id, const AccountChoice& state, const Account& account,
                     const platform::Calendar&, std::stop_token stop) const {
    jira_.move(id, state.id, account, patience(), stop);
}

void JiraIssues::due(const std::string& id, std::optional<platform::Date> day, const Account& account,
                     const platform::Calendar& calendar, std::stop_token stop) const {
    if (!day) throw MCPProblem(MCPProblem::invalid);
    jira_.due(id, AppText::iso(*day, calendar), account, patience(), stop);
}

void JiraIssues::comment(const std::string& text, const std::string& id, const Account& account,
                         std::stop_token stop) const {
    jira_.comment(text, id, account, patience(), stop);
}

// --- Linear ------------------------------------------------------------------

std::optional<AppItem> LinearIssues::make(const std::string& title, const std::string& notes, const std::string& in,
                                          std::optional<platform::Date> due, bool mine, const Account& account,
                                          const platform::Calendar& calendar, std::stop_token stop) const {
    LinearApp::NewIssue issue{title, in, notes, std::nullopt, mine};
    if (due) issue.due = AppText::iso(*due, calendar);
    return linear_.make(issue, account, calendar, patience(), stop);
}

std::optional<AppItem> LinearIssues::made(const std::string& title, const std::string&, platform::Date since,
                                          const Account& account, const platform::Calendar& calendar,
                                          std::stop_token stop) const {
    return linear_.made(title, since, account, calendar, patience(), stop);
}

void LinearIssues::save(const std::string& id, const std::string& name, const std::string& value,
                        const Account& account, std::stop_token stop) const {
    linear_.mcp()->call(linear_.listed({"save_issue", "update_issue"}, account), {{"id", JSON::string(id)}, {name, JSON::string(value)}}, account, patience(),
                        stop);
}

void LinearIssues::takeBack(const std::string& id, const Account& account, std::stop_token stop) const {
    save(id, "state", std::string(linearCanceled), account, stop);
}

std::vector<AccountChoice> LinearIssues::states(const AppItem& item, const Account& account,
                                                std::stop_token stop) const {
    if (item.team.empty()) throw MCPProblem(MCPProblem::invalid);
    return linear_.states(item.team, account, patience(), stop);
}

void LinearIssues::put(const std::string& id, const AccountChoice& state, const Account& account,
                       const platform::Calendar&, std::stop_token stop) const {
    save(id, "state", state.id, account, stop);
}

void LinearIssues::due(const std::string& id, std::optional<platform::Date> day, const Account& account,
                       const platform::Calendar& calendar, std::stop_token stop) const {
    // The server takes a due day as text only; clearing one is not offered.
    if (!day) throw MCPProblem(MCPProblem::invalid);
    save(id, "dueDate", AppText::iso(*day, calendar), account, stop);
}

void LinearIssues::mine(const std::string& id, const Account& account, const platform::Calendar&,
                        std::stop_token stop) const {
    save(id, "assignee", "me", account, stop);
}

void LinearIssues::comment(const std::string& text, const std::string& id, const Account& account,
                           std::stop_token stop) const {
    linear_.mcp()->call(linear_.listed({"save_comment", "create_comment"}, account), {{"issueId", JSON::string(id)}, {"body", JSON::string(text)}}, account,
                        patience(), stop);
}

}  // namespace velmoran
