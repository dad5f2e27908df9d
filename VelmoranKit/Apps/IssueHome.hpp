#pragma once
// Where the issue actions create and change issues: one home per tracker,
// each mapping the same few operations onto its connector. Every operation
// that reaches the tracker gives itself a fresh deadline, so a slow first
// call never shortens a later one.
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/AppQuery.hpp"
#include "VelmoranKit/Apps/GitHubApp.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"

namespace velmoran {

class IssueHome {
public:
    virtual ~IssueHome() = default;
    virtual std::string app() const = 0;
    // What issues live in: "repository", "project" or "team".
    virtual std::string container() const { return container_; }
    virtual bool hasDue() const { return hasDue_; }
    virtual bool hasMine() const { return hasMine_; }

    // The created issue; nothing when the answer holds no readable issue.
    virtual std::optional<AppItem> make(const std::string& title, const std::string& notes, const std::string& in,
                                        std::optional<platform::Date> due, bool mine, const Account& account,
                                        const platform::Calendar& calendar, std::stop_token stop = {}) const = 0;
    // The issue of that title created in the container since about `since`.
    virtual std::optional<AppItem> made(const std::string& title, const std::string& in, platform::Date since,
                                        const Account& account, const platform::Calendar& calendar,
                                        std::stop_token stop = {}) const = 0;
    // Undoes a creation as far as the tracker allows.
    virtual void takeBack(const std::string& id, const Account& account, std::stop_token stop = {}) const = 0;
    virtual std::vector<AccountChoice> states(const AppItem& item, const Account& account,
                                              std::stop_token stop = {}) const = 0;
    virtual void put(const std::string& id, const AccountChoice& state, const Account& account,
                     const platform::Calendar& calendar, std::stop_token stop = {}) const = 0;
    // Unless a home says otherwise, due dates and assignment are refused
    // before anything is sent.
    virtual void due(const std::string& id, std::optional<platform::Date> day, const Account& account,
                     const platform::Calendar& calendar, std::stop_token stop = {}) const;
    virtual void mine(const std::string& id, const Account& account, const platform::Calendar& calendar,
                      std::stop_token stop = {}) const;
    virtual void comment(const std::string& text, const std::string& id, const Account& account,
                         std::stop_token stop = {}) const = 0;

    // The deadline each call of a home gets.
    static Patience patience();

protected:
    IssueHome() = default;
    IssueHome(std::string container, bool hasDue, bool hasMine)
        : container_(std::move(container)), hasDue_(hasDue), hasMine_(hasMine) {}

private:
    std::string container_;
    bool hasDue_ = false;
    bool hasMine_ = false;
};

class GitHubIssues final : public IssueHome {
public:
    GitHubIssues(GitHubApp github, std::string container = "repository", bool hasDue = false, bool hasMine = false)
        : IssueHome(std::move(container), hasDue, hasMine), github_(std::move(github)) {}

    std::string app() const override { return "github"; }
    std::optional<AppItem> make(const std::string& title, const std::string& notes, const std::string& in,
                                std::optional<platform::Date> due, bool mine, const Account& account,
                                const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    std::optional<AppItem> made(const std::string& title, const std::string& in, platform::Date since,
                                const Account& account, const platform::Calendar& calendar,
                                std::stop_token stop = {}) const override;
    // A GitHub issue is never deleted: taking it back closes it.
    void takeBack(const std::string& id, const Account& account, std::stop_token stop = {}) const override;
    std::vector<AccountChoice> states(const AppItem& item, const Account& account,
                                      std::stop_token stop = {}) const override;
    // "open" reopens; any other state closes.
    void put(const std::string& id, const AccountChoice& state, const Account& account,
             const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void comment(const std::string& text, const std::string& id, const Account& account,
                 std::stop_token stop = {}) const override;

private:
    GitHubApp github_;
};

class JiraIssues final : public IssueHome {
public:
    explicit JiraIssues(JiraApp jira, std::string container = "project", bool hasDue = false, bool hasMine = false)
        : IssueHome(std::move(container), hasDue, hasMine), jira_(std::move(jira)) {}

    std::string app() const override { return "jira"; }
    std::optional<AppItem> make(const std::string& title, const std::string& notes, const std::string& in,
                                std::optional<platform::Date> due, bool mine, const Account& account,
                                const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    std::optional<AppItem> made(const std::string& title, const std::string& in, platform::Date since,
                                const Account& account, const platform::Calendar& calendar,
                                std::stop_token stop = {}) const override;
    // A Jira issue is not taken back.
    void takeBack(const std::string& id, const Account& account, std::stop_token stop = {}) const override;
    // The transitions the issue may take now.
    std::vector<AccountChoice> states(const AppItem& item, const Account& account,
                                      std::stop_token stop = {}) const override;
    void put(const std::string& id, const AccountChoice& state, const Account& account,
             const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void due(const std::string& id, std::optional<platform::Date> day, const Account& account,
             const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void comment(const std::string& text, const std::string& id, const Account& account,
                 std::stop_token stop = {}) const override;

    // The search for an issue of that title the user reported in the project
    // since shortly before `since` (minutes back from `now`).
    static std::string madeQuery(const std::string& title, const std::string& project, platform::Date since,
                                 platform::Date now);

private:
    JiraApp jira_;
};

class LinearIssues final : public IssueHome {
public:
    explicit LinearIssues(LinearApp linear, std::string container = "team", bool hasDue = true, bool hasMine = true)
        : IssueHome(std::move(container), hasDue, hasMine), linear_(std::move(linear)) {}

    std::string app() const override { return "linear"; }
    std::optional<AppItem> make(const std::string& title, const std::string& notes, const std::string& in,
                                std::optional<platform::Date> due, bool mine, const Account& account,
                                const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    std::optional<AppItem> made(const std::string& title, const std::string& in, platform::Date since,
                                const Account& account, const platform::Calendar& calendar,
                                std::stop_token stop = {}) const override;
    // Moves the issue to the canceled state.
    void takeBack(const std::string& id, const Account& account, std::stop_token stop = {}) const override;
    // The workflow states of the issue's team.
    std::vector<AccountChoice> states(const AppItem& item, const Account& account,
                                      std::stop_token stop = {}) const override;
    void put(const std::string& id, const AccountChoice& state, const Account& account,
             const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void due(const std::string& id, std::optional<platform::Date> day, const Account& account,
             const platform::Calendar& calendar, std::stop_token stop = {}) const override;
    void mine(const std::string& id, const Account& account, const platform::Calendar& calendar,
              std::stop_token stop = {}) const override;
    void comment(const std::string& text, const std::string& id, const Account& account,
                 std::stop_token stop = {}) const override;

private:
    void save(const std::string& id, const std::string& name, const std::string& value, const Account& account,
              std::stop_token stop) const;

    LinearApp linear_;
};

}  // namespace velmoran
