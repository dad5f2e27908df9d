#pragma once
// The reader and writer of the user's Google Tasks: the open tasks of the
// account's lists, the lists as containers, and adding and ticking off a task.
// An item id carries its list: list id, "/", task id.
#include <optional>
#include <set>
#include <string>

#include "VelmoranKit/Apps/AppSource.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"

namespace velmoran {

class GoogleTasksApp final : public AppSource {
public:
    GoogleTasksApp(std::string app, GoogleAPI api) : app_(std::move(app)), api_(std::move(api)) {}

    // The Google Tasks web host.
    static const std::set<std::string>& links();

    const std::string& app() const override { return app_; }
    // The open tasks of the account's first lists that answer the query,
    // earliest due first; review requests are no tasks.
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The account's task lists under "list".
    Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const override;

    // Adds a task to the list (the user's default list when none is given),
    // due on the due date's day in the calendar; nothing when the answer
    // names no usable task.
    std::optional<AppItem> make(const std::string& title, const std::optional<platform::Date>& due,
                                const std::optional<std::string>& list, const Account& account,
                                const platform::Calendar& calendar, const Patience& patience,
                                std::stop_token stop = {}) const;
    // Marks the task with the item id completed.
    void finish(const std::string& id, const Account& account, const Patience& patience,
                std::stop_token stop = {}) const;

    // The due member of a task due on the date's day in the calendar: that
    // day at midnight UTC, as Google keeps task days.
    static std::string due(platform::Date date, const platform::Calendar& calendar);

private:
    std::vector<AccountChoice> lists(const Account& account, const Patience& patience, std::stop_token stop) const;
    std::vector<AppItem> tasks(const AccountChoice& list, const Account& account, const platform::Calendar& calendar,
                               const Patience& patience, std::stop_token stop) const;

    std::string app_;
    GoogleAPI api_;
};

}  // namespace velmoran
