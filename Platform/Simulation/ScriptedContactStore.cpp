/*
 * Simulates a contact store for tests: setters script the status, request answer, contacts,
 * failures and a pause under one mutex, and the ContactStore overrides read them back. Contacts
 * are held as a shared pointer to a const vector, so setContacts swaps the whole list while a pass
 * or load already running keeps the list it began with. Passes and loads also record what they
 * handed out, for enumerated() and loaded().
 */
#include "Platform/Simulation/ScriptedContactStore.hpp"

#include <utility>

namespace velmoran::platform {

// Starts with an empty list so passes and loads work before setContacts is called.
ScriptedContactStore::ScriptedContactStore(std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), contacts_(std::make_shared<const std::vector<Contacts::Contact>>()) {}

void ScriptedContactStore::setStatus(Contacts::AuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void ScriptedContactStore::setRequestAnswer(bool granted) {
    std::lock_guard lock(mutex_);
    answer_ = granted;
}

void ScriptedContactStore::setRequestFailure(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    requestFailure_ = std::move(error);
}

void ScriptedContactStore::setContacts(std::vector<Contacts::Contact> contacts) {
    // The vector is built before taking the lock, so the lock covers only the pointer swap.
    auto shared = std::make_shared<const std::vector<Contacts::Contact>>(std::move(contacts));
    std::lock_guard lock(mutex_);
    contacts_ = std::move(shared);
}

void ScriptedContactStore::failToLoad(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    failing_.insert(identifier);
}

void ScriptedContactStore::failEnumerationAfter(std::optional<std::size_t> count) {
    std::lock_guard lock(mutex_);
    failAfter_ = count;
}

void ScriptedContactStore::setPause(Clock::Duration pause) {
    std::lock_guard lock(mutex_);
    pause_ = pause;
}

std::size_t ScriptedContactStore::enumerated() const {
    std::lock_guard lock(mutex_);
    return enumerated_;
}

std::vector<std::string> ScriptedContactStore::loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

Contacts::AuthorizationStatus ScriptedContactStore::authorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

// A scripted failure is thrown before the answer is used and leaves the status as it was; a
// refusal leaves it as it was too.
bool ScriptedContactStore::requestAccess() {
    std::lock_guard lock(mutex_);
    if (requestFailure_) std::rethrow_exception(requestFailure_);
    if (answer_) status_ = Contacts::AuthorizationStatus::authorized;
    return answer_;
}

// Copies the settings under the lock and runs the pass without it, so the callback can call back
// into the store. Only the five name fields are handed out. With failAfter 2, two contacts are
// handed out and the third step throws; with 0 it throws at once unless the list is empty.
// Returning false from each ends the pass.
void ScriptedContactStore::enumerateNames(const std::function<bool(const Contacts::Contact&)>& each) {
    std::shared_ptr<const std::vector<Contacts::Contact>> contacts;
    std::optional<std::size_t> failAfter;
    Clock::Duration pause;
    {
        std::lock_guard lock(mutex_);
        contacts = contacts_;
        failAfter = failAfter_;
        pause = pause_;
    }
    std::size_t handed = 0;
    for (const auto& full : *contacts) {
        if (failAfter && handed >= *failAfter) throw Contacts::StoreError("the contact store could not be read");
        if (pause > Clock::Duration::zero()) clock_->sleep(pause);
        Contacts::Contact names;
        names.identifier = full.identifier;
        names.givenName = full.givenName;
        names.familyName = full.familyName;
        names.nickname = full.nickname;
        names.organizationName = full.organizationName;
        ++handed;
        {
            std::lock_guard lock(mutex_);
            ++enumerated_;
        }
        if (!each(names)) return;
    }
}

// Each attempt is logged before the failure check, so a failed load still shows in loaded(). An
// unknown identifier throws; with duplicates the first match is returned.
Contacts::Contact ScriptedContactStore::contact(const std::string& identifier) {
    std::shared_ptr<const std::vector<Contacts::Contact>> contacts;
    {
        std::lock_guard lock(mutex_);
        loaded_.push_back(identifier);
        if (failing_.count(identifier)) throw Contacts::StoreError("the contact could not be read");
        contacts = contacts_;
    }
    for (const auto& full : *contacts)
        if (full.identifier == identifier) return full;
    throw Contacts::StoreError("no contact has this identifier");
}

}  // namespace velmoran::platform
