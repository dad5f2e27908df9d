#pragma once
// The device's contacts as the run's contacts source: every contact's names
// are graded against the asked name, and only the best-graded ones (at most
// `limit`, the first in store order) come back as cards, sorted by name.
#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Engine/Sources.hpp"

namespace velmoran {

class AddressBook : public ContactsSource {
public:
    static constexpr std::size_t limit = 12;

    // The system gives full access (limited access is not enough).
    static bool systemAuthorized();
    // The system allows contacts; or, while it has not decided, the user
    // granted them inside the product.
    static bool authorized();

    bool isLimited() const override { return false; }
    // Asks the system; notes the grant when the system then allows contacts.
    // Never throws: a failed request reads as the current status.
    bool requestAccess();
    // Throws AccessNeeded("contacts") without access, the store's failure
    // when its pass fails, and Cancelled once `token` is stopped (which stops
    // the pass too).
    std::vector<ContactCard> find(const std::string& name, std::stop_token token) override;

private:
    // The pass over the store runs here, off the caller's thread.
    platform::TaskGroup tasks_;
};

}  // namespace velmoran
