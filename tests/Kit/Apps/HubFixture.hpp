#pragma once
// A connections hub over an in-memory store, with accounts stored to order,
// troubles noted as a read would note them, and a scripted app reader.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "tests/support/AccountsFixture.hpp"

namespace velmoran::testing {

// Every service offered: Google with Gmail, the connectors by registration.
inline std::map<std::string, std::string> everyService() {
    return {{"VLGoogleClientID", "1234-abc.apps.googleusercontent.com"},
            {"VLGoogleGmail", "YES"},
            {"VLGoogleTasks", "YES"},
            {"VLConnectors", "linear notion jira todoist"},
            {"VLRedirectHost", "velmoran.example.com"},
            {"VLBrandHost", "velmoran.example.com"},
            {"VLGitHubClientID", "Iv1.0123456789abcdef"},
            {"VLSlackClientID", "1234.5678"},
            {"VLMicrosoftClientID", "00000000-0000-0000-0000-000000000000"}};
}

// An account of the app's provider holding every scope the app needs, asks
// for and writes with.
inline AccountRecord fullRecord(const std::string& app, const std::string& subject, const std::string& email = "") {
    const auto row = AppService::of(app);
    AccountRecord record;
    record.provider = row->provider;
    record.subject = subject;
    record.email = email.empty() ? subject + "@example.com" : email;
    record.scopes = row->needs;
    record.scopes.insert(row->asks.begin(), row->asks.end());
    if (row->writes) record.scopes.insert(row->writes->begin(), row->writes->end());
    record.refresh = Secret("refresh-" + subject);
    return record;
}

// Stores such an account, signed in now with the access token
// "token-<subject>" for an hour.
inline Account signedIn(const Connections& hub, const std::string& app, const std::string& subject,
                        const std::string& email = "") {
    auto record = fullRecord(app, subject, email);
    record.access = Secret("token-" + subject);
    record.accessFrom = platform::Date::now().adding(-60);
    record.accessUntil = platform::Date::now().adding(3600);
    testing::store(hub.keepers().at(record.provider)->book(), record);
    return record.account();
}

struct Hub {
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<Connections> hub;

    explicit Hub(std::map<std::string, std::string> info = everyService())
        : hub(std::make_shared<Connections>(Connections::Config(info), store, ConnectionNet(), TokenKeeper::Now{},
                                            clock)) {}

    // An account of the app's provider holding every scope the app needs,
    // asks for and writes with, and `more` besides.
    Account add(const std::string& app, const std::string& subject, const std::string& email = "",
                std::set<std::string> more = {}, bool ended = false, const std::string& place = "") const {
        auto record = fullRecord(app, subject, email);
        record.scopes.insert(more.begin(), more.end());
        record.ended = ended;
        if (!place.empty()) record.place = place;
        testing::store(hub->keepers().at(record.provider)->book(), record);
        return record.account();
    }

    void edit(const Account& account, const std::function<void(AccountRecord&)>& change) const {
        hub->keepers().at(account.provider)->book().change(account.subject, change);
    }

    // Notes a trouble as a failed read would.
    void fail(const std::string& app, ConnectionError trouble) const {
        try {
            hub->reading(app, [&] { throw trouble; });
        } catch (const AccessNeeded&) {
        }
    }
};

// A reader whose answers the test sets per account subject.
class ScriptedSource final : public AppSource {
public:
    using Answer = std::function<std::vector<AppItem>(const AppQuery&, const Account&, std::stop_token)>;

    explicit ScriptedSource(std::string app) : app_(std::move(app)) {}

    const std::string& app() const override { return app_; }
    std::vector<AppItem> find(const AppQuery& query, const Account& account, const platform::Calendar&,
                              const Patience&, std::stop_token stop) const override {
        Answer answer;
        {
            std::lock_guard guard(lock_);
            asked_.push_back(account.subject);
            queries_.push_back(query);
            const auto found = answers_.find(account.subject);
            if (found != answers_.end()) answer = found->second;
        }
        return answer ? answer(query, account, stop) : std::vector<AppItem>{};
    }
    Choices choices(const Account& account, const Patience&, std::stop_token) const override {
        std::lock_guard guard(lock_);
        const auto found = choices_.find(account.subject);
        return found == choices_.end() ? Choices{} : found->second;
    }

    void answer(const std::string& subject, Answer answer) {
        std::lock_guard guard(lock_);
        answers_[subject] = std::move(answer);
    }
    void items(const std::string& subject, std::size_t count) {
        answer(subject, [count](const AppQuery&, const Account&, std::stop_token) {
            return std::vector<AppItem>(count);
        });
    }
    template <class Failure>
    void fails(const std::string& subject, Failure failure) {
        answer(subject, [failure](const AppQuery&, const Account&, std::stop_token) -> std::vector<AppItem> {
            throw failure;
        });
    }
    void setChoices(const std::string& subject, Choices choices) {
        std::lock_guard guard(lock_);
        choices_[subject] = std::move(choices);
    }
    std::vector<std::string> asked() const {
        std::lock_guard guard(lock_);
        return asked_;
    }
    std::vector<AppQuery> queries() const {
        std::lock_guard guard(lock_);
        return queries_;
    }

private:
    std::string app_;
    mutable std::mutex lock_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, Choices> choices_;
    mutable std::vector<std::string> asked_;
    mutable std::vector<AppQuery> queries_;
};

// A confirmation as a later keyboard host makes it: a desk of its own over
// the ledger in `directory`, which every such desk shares.
inline ActionReceipt confirmedByANewDesk(ActionPerformer& performer, const Proposal& proposal,
                                         const std::filesystem::path& directory) {
    std::shared_ptr<ActionPerformer> held(&performer, [](ActionPerformer*) {});
    ActionDesk desk({held}, std::make_shared<ActionLedger>(directory));
    return desk.confirm(proposal);
}

}  // namespace velmoran::testing
