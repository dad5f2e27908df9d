// The hub's mail: questions, conversations, inbox counts and confirmed
// drafts over the connected mail accounts, each inside one read of the app.
#include <chrono>

#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/Gmail.hpp"
#include "VelmoranKit/Apps/GoogleAPI.hpp"
#include "VelmoranKit/Apps/MailFinder.hpp"
#include "VelmoranKit/Apps/MailSearch.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"

namespace velmoran {
namespace {

// A run's mail questions put to one mail app through the hub.
class AccountMail final : public MailSource {
public:
    AccountMail(std::shared_ptr<Connections> connections, std::string app)
        : connections_(std::move(connections)), app_(std::move(app)) {}

    const std::string& app() const override { return app_; }
    // The date plays no part: mail search judges recency itself.
    std::optional<MailFound> find(const MailAsk& ask, platform::Date, std::stop_token stop) const override {
        return connections_->find(ask, app_, Patience::run(connections_->clock()), stop);
    }

private:
    std::shared_ptr<Connections> connections_;
    std::string app_;
};

std::shared_ptr<MailBox> boxOf(const std::map<std::string, std::shared_ptr<MailBox>>& boxes, const std::string& app) {
    const auto found = boxes.find(app);
    return found == boxes.end() ? nullptr : found->second;
}

}  // namespace

std::vector<std::shared_ptr<FindSource>> Connections::mailFinders(const std::shared_ptr<ContactsSource>& contacts) {
    std::vector<std::shared_ptr<FindSource>> out;
    for (auto& app : mailApps())
        out.push_back(std::make_shared<MailFinder>(shared_from_this(), std::move(app), contacts));
    return out;
}

std::shared_ptr<MailSource> Connections::mail() {
    return std::make_shared<AccountMail>(shared_from_this(), std::string(gmailApp));
}

std::optional<MailFound> Connections::find(const MailAsk& ask, const std::string& app, const Patience& patience,
                                           std::stop_token stop) {
    const auto box = boxOf(boxes_, app);
    if (!box) throw AccessNeeded(app);
    return reading(
        app,
        [&]() -> std::optional<MailFound> {
            // Every usable account, not only the first few: the answer may be
            // in any of them, and the first one that has it ends the search.
            std::vector<Account> usable;
            for (auto& account : readable(app))
                if (!account.mustConnectAgain) usable.push_back(std::move(account));
            if (usable.empty())
                throw ConnectionError(all(app).empty() ? ConnectionError::notConnected : ConnectionError::signInAgain);
            for (const auto& account : usable) {
                auto found = MailSearch::find(ask, *box, account, std::nullopt, patience, stop);
                if (found) return found;
            }
            return std::nullopt;
        },
        stop);
}

std::vector<MailItem> Connections::thread(const MailItem& item, const std::string& app, const Patience& patience,
                                          std::stop_token stop) {
    const auto box = boxOf(boxes_, app);
    if (!box) throw AccessNeeded(app);
    return reading(
        app,
        [&] {
            for (const auto& account : readable(app)) {
                if (account.id() != item.account || account.mustConnectAgain) continue;
                return box->thread(item, account, patience, stop);
            }
            throw ConnectionError(ConnectionError::notConnected);
        },
        stop);
}

MailBox::Inbox Connections::inbox(const std::string& app, const Account& account, std::stop_token stop) {
    const auto box = boxOf(boxes_, app);
    if (!box) return {};
    return reading(app, [&] { return box->inbox(account, Patience::app(clock_), stop); }, stop);
}

std::string Connections::keep(ConfirmedDraft& draft, std::stop_token stop) {
    const std::string app(gmailApp);
    return reading(
        app,
        [&] {
            const auto accounts = readable(app);
            if (accounts.empty()) throw ConnectionError(ConnectionError::notConnected);
            const Gmail gmail(app, GoogleAPI(google_));
            return gmail.keep(draft, accounts.front(), Patience(std::chrono::seconds(8), clock_), stop);
        },
        stop);
}

}  // namespace velmoran
