#pragma once
// Where the task actions add tasks and tick them off: one home per task app,
// each forwarding to its connector with a fresh deadline per write, so a slow
// creation never shortens a later tick.
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Apps/GoogleTasksApp.hpp"
#include "VelmoranKit/Apps/MicrosoftToDo.hpp"
#include "VelmoranKit/Apps/TodoistApp.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

class TaskHome {
public:
    virtual ~TaskHome() = default;
    virtual std::string app() const = 0;
    // Whether the app keeps a time of day on a due date.
    virtual bool hasHours() const = 0;
    // The created task; nothing when the answer held no usable task.
    virtual std::optional<AppItem> make(const std::string& title, const std::optional<Proposal::Due>& due,
                                        const std::optional<std::string>& list, const Account& account,
                                        const platform::Calendar& calendar, std::stop_token stop = {}) const = 0;
    virtual void finish(const std::string& id, const Account& account, std::stop_token stop = {}) const = 0;

    // The deadline of each write.
    static Patience patience();
};

class TodoistTasks final : public TaskHome {
public:
    TodoistTasks(TodoistApp todoist, bool hasHours) : todoist_(std::move(todoist)), hasHours_(hasHours) {}
    std::string app() const override { return "todoist"; }
    bool hasHours() const override { return hasHours_; }
    std::optional<AppItem> make(const std::string& title, const std::optional<Proposal::Due>& due,
                                const std::optional<std::string>& list, const Account& account,
                                const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void finish(const std::string& id, const Account& account, std::stop_token stop = {}) const override;

private:
    TodoistApp todoist_;
    bool hasHours_;
};

class GoogleTasks final : public TaskHome {
public:
    GoogleTasks(GoogleTasksApp tasks, bool hasHours) : tasks_(std::move(tasks)), hasHours_(hasHours) {}
    std::string app() const override { return "google-tasks"; }
    bool hasHours() const override { return hasHours_; }
    std::optional<AppItem> make(const std::string& title, const std::optional<Proposal::Due>& due,
                                const std::optional<std::string>& list, const Account& account,
                                const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void finish(const std::string& id, const Account& account, std::stop_token stop = {}) const override;

private:
    GoogleTasksApp tasks_;
    bool hasHours_;
};

class MicrosoftTasks final : public TaskHome {
public:
    MicrosoftTasks(MicrosoftToDo todo, bool hasHours) : todo_(std::move(todo)), hasHours_(hasHours) {}
    std::string app() const override { return "microsoft-todo"; }
    bool hasHours() const override { return hasHours_; }
    std::optional<AppItem> make(const std::string& title, const std::optional<Proposal::Due>& due,
                                const std::optional<std::string>& list, const Account& account,
                                const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void finish(const std::string& id, const Account& account, std::stop_token stop = {}) const override;

private:
    MicrosoftToDo todo_;
    bool hasHours_;
};

}  // namespace velmoran
