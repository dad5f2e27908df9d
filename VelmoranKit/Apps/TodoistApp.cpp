#include "VelmoranKit/Apps/TodoistApp.hpp"

#include <algorithm>
#include <cstdio>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/AppText.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/EventsPage.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// A markdown link with bounded label and target lengths; item keeps only the label.
const Find::Pattern markdownLink(R"(\[([^\]]{1,200})\]\([^)]{1,500}\))");
// An id made only of 1 to 40 letters and digits, the only kind item builds a web link from.
const Find::Pattern webTaskId(R"(\A[A-Za-z0-9]{1,40}\z)", true);
// The first 19 characters of a moment without an offset: year-month-day, T, then
// hour:minute:second.
const Find::Pattern floatingTime(R"(\A(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2}))", true);

constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostPlace = 60;
// find reads at most this many entries of a filter answer.
constexpr std::size_t mostElements = 60;
// A moment text longer than this skips the offset reader.
constexpr std::size_t mostOffset = 40;
// A due text this short or shorter is read as a plain year-month-day.
constexpr std::size_t mostDay = 10;
// The filter always asks for at least 30 tasks; find cuts the result to query.most afterwards.
constexpr int leastLimit = 30;
constexpr const char* readScope = "data:read";
constexpr const char* writeScope = "data:read_write";

std::string rest(std::string_view path) { return ServiceHosts::url(HostKind::todoistAPI, path); }

// Only a JSON string counts; a missing value or one of another type gives nothing.
std::optional<std::string> stringOf(const std::optional<JSON>& value) {
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
}

}  // namespace

const std::set<std::string>& TodoistApp::links() {
    static const std::set<std::string> value{std::string(ServiceHosts::host(HostKind::todoistApp)),
                                             std::string(ServiceHosts::host(HostKind::todoistWeb))};
    return value;
}

// The characters given to AppText::words here are ones the filter syntax uses: space, &, |, !,
// parentheses, backslash, comma and line break.
std::string TodoistApp::plain(std::string_view text) { return AppText::words(text, " &|!()\\,\n"); }

// Words or a key become a search filter, and a Reviews query reads no tasks. With no days the
// filter asks for undated tasks. Otherwise each day becomes a due clause joined with |, e.g. two
// days give "due: D1 | due: D2", and overdue is added when today is among them.
std::optional<std::string> TodoistApp::filter(const AppQuery& query, const platform::Calendar& calendar,
                                              platform::Date now) {
    if (const auto* words = std::get_if<AppQuery::Words>(&query.what)) return "search: " + plain(words->words);
    if (const auto* key = std::get_if<AppQuery::Key>(&query.what)) return "search: " + plain(key->key);
    if (std::holds_alternative<AppQuery::Reviews>(query.what)) return std::nullopt;
    if (query.days.empty()) return "!no date | no date";
    std::string out;
    for (const auto day : query.days) {
        if (!out.empty()) out += " | ";
        out += "due: " + AppText::iso(day, calendar);
    }
    const auto today = platform::CalendarMath(calendar).startOfDay(now);
    if (std::find(query.days.begin(), query.days.end(), today) != query.days.end()) out += " | overdue";
    return out;
}

// Tries the offset reader first for texts of up to 40 characters. Otherwise it reads the
// 19-character form in the Gregorian calendar, in the task's own zone when that zone is known and
// else in the calendar's zone. A day that doesn't exist, an hour over 23, or a minute or second
// over 59 gives nothing; seconds are added after the hour and minute are set.
std::optional<platform::Date> TodoistApp::moment(std::string_view text, const std::optional<std::string>& zone,
                                                 const platform::Calendar& calendar) {
    if (text.size() <= mostOffset)
        if (const auto read = EventsPage::Moment::withOffset(text)) return read;
    const auto parts = Find::first(floatingTime, text.substr(0, 19));
    if (!parts) return std::nullopt;
    int fields[6];
    for (int i = 0; i < 6; ++i) fields[i] = std::stoi(*(*parts)[static_cast<std::size_t>(i) + 1]);
    platform::Calendar in = calendar;
    in.identifier = "gregorian";
    if (zone && platform::isKnownTimeZone(*zone)) in.timeZone = *zone;
    const platform::CalendarMath math(in);
    const auto day = math.date(fields[0], fields[1], fields[2]);
    if (!day || fields[3] > 23 || fields[4] > 59 || fields[5] > 59) return std::nullopt;
    const auto at = math.settingTime(fields[3], fields[4], *day);
    if (!at) return std::nullopt;
    return at->adding(fields[5]);
}

// A timed due is sent as due_datetime in ISO 8601, and a date-only due as due_date, the day in the
// given calendar.
std::pair<std::string, std::string> TodoistApp::due(platform::Date date, bool hasTime,
                                                    const platform::Calendar& calendar) {
    if (hasTime) return {"due_datetime", platform::iso8601::format(date, false)};
    return {"due_date", AppText::iso(date, calendar)};
}

// Gives nothing for a non-object, for an id whose AppText::id form differs from its text, or for
// content that is not a string.
std::optional<AppItem> TodoistApp::item(const JSON& task, const Account& account, const Projects& projects,
                                        const platform::Calendar& calendar) {
    if (!task.asObject()) return std::nullopt;
    const auto idText = task["id"] ? task["id"]->text() : std::nullopt;
    const auto id = idText ? AppText::id(*idText) : std::nullopt;
    if (!id || *id != *idText) return std::nullopt;
    const auto content = stringOf(task["content"]);
    if (!content) return std::nullopt;

    AppItem item;
    item.app = "todoist";
    item.account = account.id();
    item.kind = AppItem::Kind::task;
    item.id = *id;
    item.title = MailText::oneLine(Find::replace(markdownLink, *content, "$1"), mostTitle);
    // datetime wins over date. A text of up to 10 characters is a day, and a longer one is a timed
    // moment read with the due's timezone.
    if (const auto due = task["due"]; due && due->asObject()) {
        auto when = stringOf((*due)["datetime"]);
        if (!when) when = stringOf((*due)["date"]);
        if (when) {
            if (when->size() <= mostDay) {
                item.due = AppText::day(*when, calendar);
            } else {
                item.dueHasTime = true;
                item.due = moment(*when, stringOf((*due)["timezone"]), calendar);
            }
        }
    }
    const auto checked = task["checked"];
    const auto completed = task["is_completed"];
    // Done only when checked or is_completed is boolean true; anything else reads as waiting.
    const bool done = (checked && checked->asBool() && *checked->asBool()) ||
                      (completed && completed->asBool() && *completed->asBool());
    item.stage = done ? AppItem::Stage::done : AppItem::Stage::waiting;
    // The place is set only when the projects map knows the project id; make passes an empty map,
    // so a new task has no place.
    if (const auto project = task["project_id"] ? task["project_id"]->text() : std::nullopt)
        if (const auto name = projects.find(*project); name != projects.end())
            item.place = MailText::oneLine(name->second, mostPlace);
    if (const auto url = stringOf(task["url"])) item.link = AppText::link(*url, links());
    if (!item.link && Find::has(webTaskId, item.id))
        item.link = "https://" + std::string(ServiceHosts::host(HostKind::todoistApp)) + "/app/task/" + item.id;
    return item;
}

// Maps project id to name for up to 100 projects. Entries missing either field are skipped, and an
// answer with no results list gives an empty map.
TodoistApp::Projects TodoistApp::projects(const Account& account, const Patience& patience,
                                          std::stop_token stop) const {
    const JSON answer = api().get(rest("/api/v1/projects"), {{"limit", "100"}}, account, readScope, patience, {}, stop);
    Projects out;
    const auto list = answer.listed({"results"});
    if (!list) return out;
    for (const auto& each : *list) {
        if (!each.asObject()) continue;
        const auto id = each["id"] ? each["id"]->text() : std::nullopt;
        const auto name = each["name"] ? each["name"]->text() : std::nullopt;
        if (id && name) out.emplace(*id, *name);
    }
    return out;
}

std::vector<AppItem> TodoistApp::find(const AppQuery& query, const Account& account,
                                      const platform::Calendar& calendar, const Patience& patience,
                                      std::stop_token stop) const {
    const auto text = filter(query, calendar, platform::Date::now());
    if (!text) return {};
    // Tasks without their project's name are still the tasks asked for.
    const Projects names =
        platform::catching([&] { return projects(account, patience, stop); }, [](const std::exception&) {})
            .value_or(Projects{});
    const JSON answer =
        api().get(rest("/api/v1/tasks/filter"),
                  {{"query", *text}, {"lang", "en"}, {"limit", std::to_string(std::max(query.most, leastLimit))}},
                  account, readScope, patience, {}, stop);
    const auto list = answer.listed({"results"});
    // An answer with no results list counts as a broken connection, not as an empty result.
    if (!list) throw ConnectionError(ConnectionError::broken);
    std::vector<AppItem> out;
    for (std::size_t i = 0; i < list->size() && i < mostElements; ++i)
        if (auto each = item((*list)[i], account, names, calendar)) out.push_back(std::move(*each));
    // The sort is stable: dated tasks come first in due order, then undated ones, each group
    // keeping the answer's order.
    std::stable_sort(out.begin(), out.end(), [](const AppItem& a, const AppItem& b) {
        if (!a.due) return false;
        if (!b.due) return true;
        return *a.due < *b.due;
    });
    // A negative most becomes zero, so nothing is returned.
    const auto most = static_cast<std::size_t>(std::max(query.most, 0));
    if (out.size() > most) out.resize(most);
    return out;
}

// Lists are the projects sorted by shortened name and offered under the key list. Unlike find, a
// failed project read fails here.
AppSource::Choices TodoistApp::choices(const Account& account, const Patience& patience, std::stop_token stop) const {
    std::vector<AccountChoice> lists;
    for (const auto& [id, name] : projects(account, patience, stop))
        lists.push_back(AccountChoice{id, MailText::oneLine(name, mostPlace), std::nullopt});
    std::stable_sort(lists.begin(), lists.end(),
                     [](const AccountChoice& a, const AccountChoice& b) { return a.name < b.name; });
    return {{"list", std::move(lists)}};
}

std::optional<AppItem> TodoistApp::make(const std::string& title, std::optional<platform::Date> due, bool dueHasTime,
                                        const std::optional<std::string>& list, const Account& account,
                                        const platform::Calendar& calendar, const Patience& patience,
                                        std::stop_token stop) const {
    // The body holds content, then a due field when a due is set and project_id when a list is
    // given.
    JSON::Object body{{"content", JSON::string(title)}};
    if (due) {
        auto [name, value] = TodoistApp::due(*due, dueHasTime, calendar);
        body.emplace(std::move(name), JSON::string(std::move(value)));
    }
    if (list) body.emplace("project_id", JSON::string(*list));
    const JSON answer =
        api().write("POST", rest("/api/v1/tasks"), JSON::object(std::move(body)), account, writeScope, patience, stop);
    return item(answer, account, {}, calendar);
}

// An id for which GoogleAPI::path gives an empty segment is refused as invalid before any request.
// The close request has no body.
void TodoistApp::finish(const std::string& id, const Account& account, const Patience& patience,
                        std::stop_token stop) const {
    const auto segment = GoogleAPI::path(id);
    if (segment.empty()) throw MCPProblem(MCPProblem::invalid);
    api().write("POST", rest("/api/v1/tasks/" + segment + "/close"), std::nullopt, account, writeScope, patience,
                stop);
}

}  // namespace velmoran
