#pragma once
// The one place that reads and edits one provider's account records. Edits
// are compare-and-swap on the store's versions, so the processes of the
// product can change the same record at once without losing an edit.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"

namespace velmoran {

struct AccountBook {
    std::string provider;
    std::shared_ptr<const SecretStore> store;

    // Lost races before a compare-and-swap gives up.
    static constexpr int tries = 12;

    std::string prefix() const { return "account:" + provider + ":"; }
    std::string key(const std::string& subject) const { return prefix() + subject; }

    std::vector<std::string> subjects() const;
    // Unreadable records show as placeholders that must be connected again.
    std::vector<Account> accounts() const;
    // Throws VaultError::failure(unreadable) for a record that cannot be used.
    std::optional<std::pair<AccountRecord, std::uint64_t>> record(const std::string& subject) const;
    // False without a record; the edit may run up to `tries` times and must be pure.
    bool change(const std::string& subject, const std::function<void(AccountRecord&)>& edit) const;
    // What a disconnection needs of a document that may no longer decode.
    std::optional<std::pair<Secret, std::optional<OwnClient>>> leftover(const std::string& subject) const noexcept;
};

}  // namespace velmoran
