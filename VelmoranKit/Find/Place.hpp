#pragma once
// A place the user can be pointed to: a saved place, a contact's address, an
// event's location or a map result.
#include <string>

namespace velmoran {

struct Place {
    std::string name;
    std::string address;

    friend bool operator==(const Place&, const Place&) = default;
};

}  // namespace velmoran
