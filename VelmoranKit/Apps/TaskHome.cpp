#include "VelmoranKit/Apps/TaskHome.hpp"

#include <chrono>

namespace velmoran {

namespace {

// Eight seconds; each call to patience() builds a new Patience from it.
constexpr auto writePatience = std::chrono::seconds(8);

// Nothing when there is no due; otherwise just its date, without the hasTime flag.
std::optional<platform::Date> dateOf(const std::optional<Proposal::Due>& due) {
    if (!due) return std::nullopt;
    return due->date;
}

}  // namespace

Patience TaskHome::patience() { return Patience(writePatience); }

std::optional<AppItem> TodoistTasks::make(const std::string& title, const std::optional<Proposal::Due>& due,
                                          const std::optional<std::string>& list, const Account& account,
                                          const platform::Calendar& calendar, std::stop_token stop) const {
    return todoist_.make(title, dateOf(due), due && due->hasTime, list, account, calendar, patience(), stop);
}

void TodoistTasks::finish(const std::string& id, const Account& account, std::stop_token stop) const {
    todoist_.finish(id, account, patience(), stop);
}

std::optional<AppItem> GoogleTasks::make(const std::string& title, const std::optional<Proposal::Due>& due,
                                         const std::optional<std::string>& list, const Account& account,
                                         const platform::Calendar& calendar, std::stop_token stop) const {
    return tasks_.make(title, dateOf(due), list, account, calendar, patience(), stop);
}

void GoogleTasks::finish(const std::string& id, const Account& account, std::stop_token stop) const {
    tasks_.finish(id, account, patience(), stop);
}

std::optional<AppItem> MicrosoftTasks::make(const std::string& title, const std::optional<Proposal::Due>& due,
                                            const std::optional<std::string>& list, const Account& account,
                                            const platform::Calendar& calendar, std::stop_token stop) const {
    return todo_.make(title, dateOf(due), list, account, calendar, patience(), stop);
}

void MicrosoftTasks::finish(const std::string& id, const Account& account, std::stop_token stop) const {
    todo_.finish(id, account, patience(), stop);
}

}  // namespace velmoran
