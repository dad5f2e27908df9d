#pragma once
// One contact as the contacts source hands it over.
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/DueDate.hpp"

namespace velmoran {

// One labelled entry: a phone number, an e-mail address or a one-line postal
// address, with its label in the system language (empty when unlabelled).
struct Labelled {
    std::string label;
    std::string value;

    friend bool operator==(const Labelled&, const Labelled&) = default;
};

struct ContactCard {
    std::string name;  // full display name, else the organisation's
    std::string organization;
    std::vector<Labelled> phones;
    std::vector<Labelled> emails;
    std::vector<Labelled> addresses;
    std::optional<DateParts> birthday;  // the year may be missing
    // Found by a name match of the exact grade (90 or more).
    bool isExact = false;

    friend bool operator==(const ContactCard&, const ContactCard&) = default;
};

}  // namespace velmoran
