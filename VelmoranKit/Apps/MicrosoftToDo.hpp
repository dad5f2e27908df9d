#pragma once
// The user's Microsoft To Do tasks: the open tasks of the account's first
// lists, the lists as containers, and adding and ticking off a task. An item
// id carries its list: list id, "/", task id.
#include <optional>
#include <string>

#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/RestSource.hpp"

namespace velmoran {

class MicrosoftToDo final : public RestSource {
public:
    using RestSource::RestSource;

    // Lists read for one question; each is one more request.
    static constexpr std::size_t listsRead = 8;

    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar& calendar,
                              const Patience& patience, std::stop_token stop) const override;
    // The account's lists under "list", in the service's order.
    Choices choices(const Account& account, const Patience& patience, std::stop_token stop) const override;
    // Adds a task to the list (the account's first when none is given), due
    // on the due date's day; nothing when the answer names no usable task.
    std::optional<AppItem> make(const std::string& title, std::optional<platform::Date> due,
                                const std::optional<std::string>& list, const Account& account,
                                const platform::Calendar& calendar, const Patience& patience,
                                std::stop_token stop = {}) const;
    void finish(const std::string& id, const Account& account, const Patience& patience,
                std::stop_token stop = {}) const;

    // The due object of a task due on the date's day in the calendar.
    static JSON day(platform::Date date, const platform::Calendar& calendar);

private:
    std::vector<AccountChoice> lists(const Account& account, const Patience& patience, std::stop_token stop) const;
    std::vector<AppItem> tasks(const AccountChoice& list, const Account& account, const platform::Calendar& calendar,
                               const Patience& patience, std::stop_token stop) const;
    void change(const std::string& id, const JSON& body, const Account& account, const Patience& patience,
                std::stop_token stop) const;
};

}  // namespace velmoran
