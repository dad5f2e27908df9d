#pragma once
// A contact store held in memory, for tests: a settable status and request
// answer, contacts in store order, contacts that fail to load, a pass that
// fails part-way, and a pause before each contact on the injectable clock.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Device/ContactStore.hpp"
#include "Platform/Runtime/Clock.hpp"

namespace velmoran::platform {

class ScriptedContactStore : public ContactStore {
public:
    explicit ScriptedContactStore(std::shared_ptr<Clock> clock = Clock::system());

    // Starts "not determined"; a request answered yes makes it authorized.
    void setStatus(Contacts::AuthorizationStatus status);
    void setRequestAnswer(bool granted);
    void setRequestFailure(std::exception_ptr error);
    // Contacts with every key; the pass hands out only their names.
    void setContacts(std::vector<Contacts::Contact> contacts);
    // Loading this contact in full fails.
    void failToLoad(const std::string& identifier);
    // The pass fails after handing out this many contacts.
    void failEnumerationAfter(std::optional<std::size_t> count);
    // The pass waits this long on the clock before each contact.
    void setPause(Clock::Duration pause);

    // Contacts the pass handed out, and identifiers loaded in full, so far.
    std::size_t enumerated() const;
    std::vector<std::string> loaded() const;

    Contacts::AuthorizationStatus authorizationStatus() const override;
    bool requestAccess() override;
    void enumerateNames(const std::function<bool(const Contacts::Contact&)>& each) override;
    Contacts::Contact contact(const std::string& identifier) override;

private:
    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    Contacts::AuthorizationStatus status_ = Contacts::AuthorizationStatus::notDetermined;
    bool answer_ = false;
    std::exception_ptr requestFailure_;
    std::shared_ptr<const std::vector<Contacts::Contact>> contacts_;
    std::set<std::string> failing_;
    std::optional<std::size_t> failAfter_;
    Clock::Duration pause_ = Clock::Duration::zero();
    std::size_t enumerated_ = 0;
    std::vector<std::string> loaded_;
};

}  // namespace velmoran::platform
