#pragma once
// The user's Todoist tasks: the open tasks a filter finds, the projects a new
// task may go into, and adding and closing a task.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class TodoistApp final : public RestSource {
public:
    using RestSource::RestSource;
    using Projects = std::map<std::string, std::string>;

    // Todoist's web app and its web site.
    static const std::set<std::string>& links();

    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The projects under "list", by name.
    Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const override;
    // The created task; nothing when the answer is no usable task.
    std::optional<AppItem> make(const std::string& title, std::optional<platform::Date> due, bool dueHasTime,
                                const std::optional<std::string>& list, const Account& account,
                                const platform::Calendar& calendar, const Patience& patience,
                                std::stop_token stop = {}) const;
    void finish(const std::string& id, const Account& account, const Patience& patience,
                std::stop_token stop = {}) const;

    // Words a filter can hold: the filter's operators and line breaks become
    // spaces, and runs of spaces one.
    static std::string plain(std::string_view text);
    // The filter text of a query; nothing for one that reads no tasks.
    static std::optional<std::string> filter(const AppQuery& query, const platform::Calendar& calendar,
                                             platform::Date now);
    static std::optional<AppItem> item(const JSON& task, const Account& account, const Projects& projects,
                                       const platform::Calendar& calendar);
    // A due date-time: with its own offset, else its clock time in the named
    // zone (the calendar's when the name is unknown).
    static std::optional<platform::Date> moment(std::string_view text, const std::optional<std::string>& zone,
                                                const platform::Calendar& calendar);
    // The one due member of a new task: the instant in UTC, or the day.
    static std::pair<std::string, std::string> due(platform::Date date, bool hasTime,
                                                   const platform::Calendar& calendar);

private:
    Projects projects(const Account& account, const Patience& patience, std::stop_token stop) const;
};

}  // namespace velmoran
