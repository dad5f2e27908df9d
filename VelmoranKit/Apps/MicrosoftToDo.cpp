#include "VelmoranKit/Apps/MicrosoftToDo.hpp"

#include <condition_variable>
#include <mutex>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/AppWords.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"

namespace velmoran {

namespace {

constexpr const char* scope = "Tasks.ReadWrite";
constexpr std::size_t mostName = 60;
constexpr std::size_t mostTitle = 200;

std::string base(const std::string& path) { return ServiceHosts::url(HostKind::microsoftGraph, "/v1.0/me/todo/" + path); }

JSON::List values(const JSON& answer) {
    const auto list = answer["value"];
    if (!list || !list->asList()) return {};
    return *list->asList();
}

std::optional<std::string> textOf(const std::optional<JSON>& value) {
    if (!value) return std::nullopt;
    return value->text();
}

// What the list reads running at once share: the lists' items as they come,
// and the first failure.
struct Gathered {
    std::mutex lock;
    std::condition_variable ready;
    std::vector<AppItem> items;
    std::exception_ptr failure;
    std::size_t finished = 0;
};

}  // namespace

JSON MicrosoftToDo::day(platform::Date date, const platform::Calendar& calendar) {
    return JSON::object({{"dateTime", JSON::string(AppText::iso(date, calendar) + "T00:00:00")},
                         {"timeZone", JSON::string("UTC")}});
}

std::vector<AccountChoice> MicrosoftToDo::lists(const Account& account, const Patience& patience,
                                                std::stop_token stop) const {
    const JSON answer = api().get(base("lists"), {{"$top", "50"}}, account, scope, patience, {}, stop);
    std::vector<AccountChoice> out;
    for (const auto& list : values(answer)) {
        const auto* members = list.asObject();
        if (!members || members->empty()) continue;
        const auto id = AppText::id(textOf(list["id"]).value_or(""));
        if (!id) continue;
        out.push_back(AccountChoice{*id, MailText::oneLine(textOf(list["displayName"]).value_or(""), mostName),
                                    std::nullopt});
    }
    return out;
}

std::vector<AppItem> MicrosoftToDo::tasks(const AccountChoice& list, const Account& account,
                                          const platform::Calendar& calendar, const Patience& patience,
                                          std::stop_token stop) const {
    const JSON answer = api().get(base("lists/" + GoogleAPI::path(list.id) + "/tasks"),
                                  {{"$top", "100"},
                                   {"$filter", "status ne 'completed'"},
                                   {"$select", "id,title,status,dueDateTime"}},
                                  account, scope, patience, {}, stop);
    std::vector<AppItem> out;
    for (const auto& task : values(answer)) {
        if (!task.asObject()) continue;
        const auto id = AppText::id(textOf(task["id"]).value_or(""));
        const auto title = textOf(task["title"]);
        if (!id || !title) continue;
        AppItem item;
        item.app = app();
        item.account = account.id();
        item.kind = AppItem::Kind::task;
        item.id = list.id + "/" + *id;
        item.title = MailText::oneLine(*title, mostTitle);
        const auto status = task["status"];
        item.stage = status && status->asString() && *status->asString() == "completed" ? AppItem::Stage::done
                                                                                         : AppItem::Stage::waiting;
        if (const auto due = task["dueDateTime"])
            if (const auto when = (*due)["dateTime"]; when && when->asString())
                item.due = AppText::day(*when->asString(), calendar);
        item.place = list.name;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<AppItem> MicrosoftToDo::find(const AppQuery& query, const Account& account,
                                         const platform::Calendar& calendar, const Patience& patience,
                                         std::stop_token stop) const {
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return {};
    auto all = lists(account, patience, stop);
    if (all.size() > listsRead) all.resize(listsRead);

    // The lists are read at once; the first failure ends the whole read.
    const auto gathered = std::make_shared<Gathered>();
    {
        platform::TaskGroup reads;
        const auto reader = std::make_shared<const MicrosoftToDo>(*this);
        for (const auto& list : all)
            reads.start([gathered, reader, list, account, calendar, patience](std::stop_token token) {
                std::vector<AppItem> read;
                std::exception_ptr failure;
                try {
                    read = reader->tasks(list, account, calendar, patience, token);
                } catch (...) {
                    failure = std::current_exception();
                }
                {
                    std::lock_guard guard(gathered->lock);
                    if (failure && !gathered->failure) gathered->failure = failure;
                    gathered->items.insert(gathered->items.end(), std::make_move_iterator(read.begin()),
                                           std::make_move_iterator(read.end()));
                    ++gathered->finished;
                }
                gathered->ready.notify_all();
            });
        std::stop_callback wake(stop, [gathered] {
            std::lock_guard guard(gathered->lock);
            gathered->ready.notify_all();
        });
        std::unique_lock guard(gathered->lock);
        gathered->ready.wait(guard, [&] {
            return gathered->finished == all.size() || gathered->failure || stop.stop_requested();
        });
        guard.unlock();
        reads.cancelAll();
        reads.waitFor(platform::TaskGroup::defaultLimit);
    }
    platform::checkCancelled(stop);
    std::lock_guard guard(gathered->lock);
    if (gathered->failure) std::rethrow_exception(gathered->failure);
    return AppWords::tasks(std::move(gathered->items), query, calendar, platform::Date::now(), false);
}

AppSource::Choices MicrosoftToDo::choices(const Account& account, const Patience& patience,
                                          std::stop_token stop) const {
    return {{"list", lists(account, patience, stop)}};
}

std::optional<AppItem> MicrosoftToDo::make(const std::string& title, std::optional<platform::Date> due,
                                           const std::optional<std::string>& list, const Account& account,
                                           const platform::Calendar& calendar, const Patience& patience,
                                           std::stop_token stop) const {
    std::string listID;
    if (list) {
        listID = *list;
    } else {
        const auto all = lists(account, patience, stop);
        if (all.empty()) throw MCPProblem(MCPProblem::gone);
        listID = all.front().id;
    }
    const auto path = GoogleAPI::path(listID);
    if (path.empty()) throw MCPProblem(MCPProblem::invalid);
    JSON::Object body{{"title", JSON::string(title)}};
    if (due) body.emplace("dueDateTime", day(*due, calendar));
    const JSON answer = api().write("POST", base("lists/" + path + "/tasks"), JSON::object(std::move(body)), account,
                                    scope, patience, stop);
    const auto id = AppText::id(textOf(answer["id"]).value_or(""));
    if (!id) return std::nullopt;
    AppItem item;
    item.app = app();
    item.account = account.id();
    item.kind = AppItem::Kind::task;
    item.id = listID + "/" + *id;
    item.title = MailText::oneLine(title, mostTitle);
    item.due = due;
    return item;
}

void MicrosoftToDo::finish(const std::string& id, const Account& account, const Patience& patience,
                           std::stop_token stop) const {
    change(id, JSON::object({{"status", JSON::string("completed")}}), account, patience, stop);
}

void MicrosoftToDo::change(const std::string& id, const JSON& body, const Account& account, const Patience& patience,
                           std::stop_token stop) const {
    const auto slash = id.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == id.size()) throw MCPProblem(MCPProblem::invalid);
    const auto list = GoogleAPI::path(id.substr(0, slash));
    const auto task = GoogleAPI::path(id.substr(slash + 1));
    if (list.empty() || task.empty()) throw MCPProblem(MCPProblem::invalid);
    api().write("PATCH", base("lists/" + list + "/tasks/" + task), body, account, scope, patience, stop);
}

}  // namespace velmoran
