// The hub's lists of action performers and of finders.
#include <memory>

#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/CalendlyFinder.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/GitHubApp.hpp"
#include "VelmoranKit/Apps/IssueAction.hpp"
#include "VelmoranKit/Apps/IssueChangeAction.hpp"
#include "VelmoranKit/Apps/IssueHome.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/MailDraftAction.hpp"
#include "VelmoranKit/Apps/MeetFinder.hpp"
#include "VelmoranKit/Apps/NotionActions.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Apps/TaskAction.hpp"
#include "VelmoranKit/Apps/TaskHome.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

namespace {

using Performers = std::vector<std::shared_ptr<ActionPerformer>>;

void addIssues(Performers& out, const std::shared_ptr<Connections>& hub, std::shared_ptr<const IssueHome> home) {
    const Orders orders{hub, home->app()};
    out.push_back(std::make_shared<IssueAction>(orders, home));
    for (const auto what : IssueChangeAction::all) {
        // Jira takes due days on its issues though its creation form has none.
        if (what == IssueChangeAction::What::due && !home->hasDue() && home->app() != "jira") continue;
        if (what == IssueChangeAction::What::mine && !home->hasMine()) continue;
        out.push_back(std::make_shared<IssueChangeAction>(orders, home, what));
    }
}

void addTasks(Performers& out, const std::shared_ptr<Connections>& hub, std::shared_ptr<const TaskHome> home) {
    const Orders orders{hub, home->app()};
    out.push_back(std::make_shared<TaskAction>(orders, home));
    out.push_back(std::make_shared<TaskDoneAction>(orders, home));
}

// The app's connector when the app can be offered and its reader is one.
template <class App>
std::shared_ptr<App> connector(const Connections& hub, const std::string& app) {
    if (!hub.isAvailable(app)) return nullptr;
    return std::dynamic_pointer_cast<App>(hub.source(app));
}

}  // namespace

Performers Connections::performers() {
    const auto self = shared_from_this();
    Performers out;
    if (const auto linear = connector<LinearApp>(*this, "linear"))
        addIssues(out, self, std::make_shared<LinearIssues>(*linear, "team", true, true));
    if (const auto jira = connector<JiraApp>(*this, "jira"))
        addIssues(out, self, std::make_shared<JiraIssues>(*jira, "project", false, false));
    if (const auto github = connector<GitHubApp>(*this, "github"))
        addIssues(out, self, std::make_shared<GitHubIssues>(*github, "repository", false, false));
    if (const auto notion = connector<NotionApp>(*this, "notion")) {
        const Orders orders{self, "notion"};
        out.push_back(std::make_shared<NotionAppendAction>(orders, *notion));
        out.push_back(std::make_shared<NotionPageAction>(orders, *notion));
    }
    if (const auto todoist = connector<TodoistApp>(*this, "todoist"))
        addTasks(out, self, std::make_shared<TodoistTasks>(*todoist, true));
    if (const auto tasks = connector<GoogleTasksApp>(*this, std::string(googleTasksApp)))
        addTasks(out, self, std::make_shared<GoogleTasks>(*tasks, false));
    if (const auto todo = connector<MicrosoftToDo>(*this, "microsoft-todo"))
        addTasks(out, self, std::make_shared<MicrosoftTasks>(*todo, false));
    for (const auto& app : mailApps()) out.push_back(std::make_shared<MailDraftAction>(self, app));
    return out;
}

std::vector<std::shared_ptr<FindSource>> Connections::finders(const std::shared_ptr<ContactsSource>& contacts) {
    const auto self = shared_from_this();
    // The app finders share one set of reads, whose task group owns the
    // per-account reads; the hub holds neither.
    std::shared_ptr<ConnectionsFind> reads;
    std::vector<std::shared_ptr<FindSource>> out;
    for (const auto& row : AppService::all()) {
        if (!AppAsks::names(row.app) || !source(row.app) || !isAvailable(row.app)) continue;
        if (!reads) reads = std::make_shared<ConnectionsFind>(self);
        out.push_back(std::make_shared<AppFinder>(row.app, self, reads));
    }
    for (auto& finder : mailFinders(contacts)) out.push_back(std::move(finder));
    return out;
}

std::vector<std::shared_ptr<FindSource>> Connections::meetingFinders() {
    std::vector<std::shared_ptr<FindSource>> out;
    const std::vector<std::shared_ptr<FindSource>> all{std::make_shared<MeetFinder>(shared_from_this()),
                                                       std::make_shared<CalendlyFinder>(shared_from_this())};
    for (const auto& finder : all)
        if (isAvailable(finder->app())) out.push_back(finder);
    return out;
}

}  // namespace velmoran
