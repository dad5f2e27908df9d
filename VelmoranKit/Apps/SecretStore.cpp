/*
 * Carries out the SecretStore contract on the platform keychain and in memory. A keychain item
 * sits under the fixed service and the optional group, with the prefix plus the key as its
 * account. Its version is held as eight big-endian bytes in the generic attribute. The version is
 * also put into the match query, so a replace or remove of the wrong version finds no item, which
 * gives compare-and-swap. `check` turns keychain statuses into true, false or VaultError.
 * MemoryStore keeps a sorted map under one mutex and a lock flag under another, and each operation
 * checks the flag first.
 */
#include "VelmoranKit/Apps/SecretStore.hpp"

#include <algorithm>

#include "Platform/Foundation/Keychain.hpp"

namespace velmoran {

namespace Keychain = platform::Keychain;

const char* VaultError::what() const noexcept {
    return value == locked ? "secret store locked" : "secret store failed";
}

// Most significant byte first: version 0x0102 gives six zero bytes, then 0x01 and 0x02.
std::string versionBytes(std::uint64_t version) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(version & 0xFF);
        version >>= 8;
    }
    return bytes;
}

// A missing attribute reads as 0. Bytes past the eighth shift the earliest ones out of the 64-bit
// value.
std::uint64_t versionOf(const std::optional<std::string>& bytes) {
    std::uint64_t version = 0;
    if (bytes) {
        for (unsigned char byte : *bytes) version = version << 8 | byte;
    }
    return version;
}

namespace {

// Success and the operation's own nothing-there status answer; the rest fail.
bool check(Keychain::Status status, Keychain::Status nothing) {
    // The operation's own nothing-there status gives false; interactionNotAllowed becomes locked;
    // any other status throws failure carrying that status.
    if (status == Keychain::success) return true;
    if (status == nothing) return false;
    if (status == Keychain::interactionNotAllowed) throw VaultError::lockedStore();
    throw VaultError::failure(status);
}

}  // namespace

KeychainStore::KeychainStore(std::optional<std::string> group) : group_(std::move(group)) {
    // An empty group is dropped so it never reaches a query.
    if (group_ && group_->empty()) group_.reset();
}

namespace {

// Without a key the query covers every item of the service, as listing needs. With a version, only
// an item holding those generic bytes matches.
Keychain::Query base(const std::optional<std::string>& group, std::optional<std::string_view> key = std::nullopt,
                     std::optional<std::uint64_t> version = std::nullopt) {
    Keychain::Query query;
    query.service = std::string(KeychainStore::service);
    query.group = group;
    if (key) query.account = std::string(KeychainStore::prefix) + std::string(*key);
    if (version) query.generic = versionBytes(*version);
    return query;
}

}  // namespace

std::optional<Sealed> KeychainStore::read(const std::string& key) const {
    Keychain::Item item;
    // itemNotFound reads as no value. An item with no generic attribute reads as version 0.
    if (!check(Keychain::copyOne(base(group_, key), item), Keychain::itemNotFound)) return std::nullopt;
    return Sealed{std::move(item.data), versionOf(item.generic)};
}

std::vector<std::string> KeychainStore::keys(std::string_view wanted) const {
    std::vector<Keychain::Item> items;
    std::vector<std::string> out;
    // All of the service's items are listed, then filtered here by the full account prefix. The
    // store prefix is stripped, and the keys are sorted to give the ascending order the interface
    // promises.
    if (!check(Keychain::copyAttributes(base(group_), items), Keychain::itemNotFound)) return out;
    std::string full = std::string(prefix) + std::string(wanted);
    for (auto& item : items) {
        if (item.account.compare(0, full.size(), full) == 0 && item.account.size() >= full.size()) {
            out.push_back(item.account.substr(prefix.size()));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool KeychainStore::add(const std::string& key, const std::string& data, std::uint64_t version) const {
    // duplicateItem gives false whatever version the existing item has.
    return check(Keychain::add(base(group_, key, version), data), Keychain::duplicateItem);
}

bool KeychainStore::replace(const std::string& key, const std::string& data, std::uint64_t from,
                            std::uint64_t to) const {
    // The query carries `from`, so an item at any other version is not found and the call returns
    // false; a match gets the new data and `to`.
    return check(Keychain::update(base(group_, key, from), data, versionBytes(to)), Keychain::itemNotFound);
}

bool KeychainStore::remove(const std::string& key, std::optional<std::uint64_t> version) const {
    return check(Keychain::remove(base(group_, key, version)), Keychain::itemNotFound);
}

// The lock flag has its own mutex, so setting it never waits on item operations.
bool MemoryStore::isLocked() const {
    std::lock_guard guard(shutLock_);
    return shut_;
}

void MemoryStore::setLocked(bool locked) {
    std::lock_guard guard(shutLock_);
    shut_ = locked;
}

// Throws locked before the items lock is taken, so a locked store reads and changes nothing.
void MemoryStore::checkOpen() const {
    if (isLocked()) throw VaultError::lockedStore();
}

std::optional<Sealed> MemoryStore::read(const std::string& key) const {
    checkOpen();
    std::lock_guard guard(itemsLock_);
    auto found = items_.find(key);
    if (found == items_.end()) return std::nullopt;
    return found->second;
}

std::vector<std::string> MemoryStore::keys(std::string_view prefix) const {
    checkOpen();
    std::lock_guard guard(itemsLock_);
    std::vector<std::string> out;
    // The transparent comparator lets lower_bound take the string_view directly. The map's order
    // makes the keys ascending, and the walk stops at the first key without the prefix. Keys come
    // back whole; an empty prefix returns every key.
    for (auto it = items_.lower_bound(prefix); it != items_.end() && it->first.starts_with(prefix); ++it) {
        out.push_back(it->first);
    }
    return out;
}

bool MemoryStore::add(const std::string& key, const std::string& data, std::uint64_t version) const {
    checkOpen();
    std::lock_guard guard(itemsLock_);
    auto& items = items_;
    // emplace never overwrites, so an existing key gives false whatever its version.
    return items.emplace(key, Sealed{data, version}).second;
}

bool MemoryStore::replace(const std::string& key, const std::string& data, std::uint64_t from,
                          std::uint64_t to) const {
    checkOpen();
    std::lock_guard guard(itemsLock_);
    auto& items = items_;
    auto found = items.find(key);
    // A missing key or any version other than `from` leaves the item untouched.
    if (found == items.end() || found->second.version != from) return false;
    found->second = Sealed{data, to};
    return true;
}

bool MemoryStore::remove(const std::string& key, std::optional<std::uint64_t> version) const {
    checkOpen();
    std::lock_guard guard(itemsLock_);
    auto& items = items_;
    auto found = items.find(key);
    // With no version given, any existing item is removed.
    if (found == items.end() || (version && found->second.version != *version)) return false;
    items.erase(found);
    return true;
}

}  // namespace velmoran
