/*
 * Serves contact lookups from the device's contact store, gated on access that the system gives or
 * that the product itself recorded. find runs search on the task group, off the caller's thread,
 * and waits for it. The caller's stop token is passed on to the task, and the task's cards or
 * exception come back through a shared Outcome guarded by its mutex. search grades every contact's
 * names with NameMatch, keeps only the top grade, loads those contacts in full as cards and sorts
 * them by composed name.
 */
#include "VelmoranKit/Engine/AddressBook.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Device/ContactStore.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Engine/DeviceParts.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"

namespace velmoran {

namespace {

namespace Contacts = platform::Contacts;

// A missing or empty label gives an empty string rather than a localized one.
std::string labelOf(const std::optional<std::string>& label) {
    if (!label || label->empty()) return "";
    return Contacts::localizedLabel(*label);
}

// Folds a multi-line mailing address onto one line: each line break becomes ', '.
std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\n')
            out += ", ";
        else
            out += c;
    }
    return out;
}

ContactCard cardOf(const Contacts::Contact& contact, bool exact) {
    ContactCard card;
    card.name = Contacts::fullName(contact);
    // A contact with no person name is shown by its organization name.
    if (card.name.empty()) card.name = contact.organizationName;
    card.organization = contact.organizationName;
    for (const auto& phone : contact.phoneNumbers) card.phones.push_back({labelOf(phone.label), phone.value});
    for (const auto& email : contact.emailAddresses) card.emails.push_back({labelOf(email.label), email.value});
    for (const auto& address : contact.postalAddresses)
        card.addresses.push_back({labelOf(address.label), oneLine(Contacts::mailingAddress(address.value))});
    if (contact.birthday) card.birthday = datePartsOf(*contact.birthday);
    card.isExact = exact;
    return card;
}

// Reads the whole store once with the name keys, then loads the best in full.
std::vector<ContactCard> search(const std::string& query, std::stop_token stop) {
    auto store = platform::ContactStore::open();
    std::vector<std::pair<std::string, int>> kept;
    store->enumerateNames([&](const Contacts::Contact& contact) {
        // Returning false ends the enumeration early once a stop is requested.
        if (stop.stop_requested()) return false;
        const int score =
            NameMatch::score(query, contact.givenName, contact.familyName, contact.nickname, contact.organizationName);
        // A score of zero means no match, so only hits are kept.
        if (score != 0) kept.emplace_back(contact.identifier, score);
        return true;
    });
    // A stopped run wants no cards: nothing more is loaded.
    platform::checkCancelled(stop);
    if (kept.empty()) return {};
    int best = 0;
    for (const auto& [id, score] : kept) best = std::max(best, score);
    std::vector<ContactCard> cards;
    std::size_t chosen = 0;
    for (const auto& [id, score] : kept) {
        if (score != best) continue;
        // chosen counts tries, not successes, so a contact that fails to load still uses one of
        // the limit slots; at most limit cards come back.
        if (chosen++ == AddressBook::limit) break;
        try {
            // Every kept card shares the best score, so isExact has the same value for all of
            // them.
            cards.push_back(cardOf(store->contact(id), NameMatch::isExact(best)));
        } catch (const Contacts::StoreError&) {
            // A contact that cannot be read is left out; the others still count.
        }
    }
    // Scalar order of the composed names; equal names keep the store's order.
    std::vector<std::pair<std::string, ContactCard>> keyed;
    keyed.reserve(cards.size());
    for (auto& card : cards) keyed.emplace_back(platform::nfc(card.name), std::move(card));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    cards.clear();
    for (auto& [key, card] : keyed) cards.push_back(std::move(card));
    return cards;
}

// Shared by find and its task: the task writes either cards or error, and find reads them after
// the wait. The shared_ptr keeps it alive for whichever of the two finishes last.
struct Outcome {
    std::mutex mutex;
    std::vector<ContactCard> cards;
    std::exception_ptr error;
};

}  // namespace

bool AddressBook::systemAuthorized() {
    return platform::ContactStore::open()->authorizationStatus() == Contacts::AuthorizationStatus::authorized;
}

bool AddressBook::authorized() {
    if (AppCatalog::systemAllows("contacts")) return true;
    // Product grants count only while the system is undecided; a system denial wins over them.
    return AppCatalog::systemUndecided("contacts") && Grants::contains("contacts");
}

bool AddressBook::requestAccess() {
    try {
        (void)platform::ContactStore::open()->requestAccess();
    } catch (const std::exception&) {
        // The answer is read from the status below either way.
    }
    const bool allowed = systemAuthorized();
    // The grant is noted only when the system allows access, so authorized sees it on later calls.
    if (allowed) Grants::note("contacts");
    return allowed;
}

std::vector<ContactCard> AddressBook::find(const std::string& name, std::stop_token token) {
    // Access and cancellation are both checked before any task starts.
    if (!authorized()) throw AccessNeeded("contacts");
    platform::checkCancelled(token);
    auto outcome = std::make_shared<Outcome>();
    platform::Task task = tasks_.start([outcome, name](std::stop_token stop) {
        try {
            auto cards = search(name, stop);
            std::lock_guard lock(outcome->mutex);
            outcome->cards = std::move(cards);
        } catch (...) {
            // Handed to the caller below, who rethrows it.
            std::lock_guard lock(outcome->mutex);
            outcome->error = std::current_exception();
        }
    });
    {
        // The caller's cancellation reaches the pass, so a stopped run stops
        // reading the store.
        std::stop_callback reach(token, [task] { task.cancel(); });
        task.wait();
    }
    // The caller's stop is checked first, so a stopped caller gets Cancelled even if the pass
    // failed. After that come the pass's own error, then a task that was cancelled without an
    // error.
    platform::checkCancelled(token);
    std::lock_guard lock(outcome->mutex);
    if (outcome->error) std::rethrow_exception(outcome->error);
    if (task.isCancelled()) throw platform::Cancelled{};
    return std::move(outcome->cards);
}

}  // namespace velmoran
