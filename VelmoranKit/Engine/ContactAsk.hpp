#pragma once
// A question about one of the user's contacts: which card field is wanted,
// the spellings to search under, and the kind of field when one was named.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct ContactAsk {
    enum class Field { phone, email, address, birthday };

    Field field = Field::phone;
    // Best first; for the user's own card, the one self word used ("내", "my").
    std::vector<std::string> names;
    std::optional<std::string> kind;  // "work", "home" or "mobile"

    friend bool operator==(const ContactAsk&, const ContactAsk&) = default;

    // Whether the character is a precomposed Hangul syllable that ends in a
    // consonant (a final, or batchim). False for no character and for
    // anything that is not a Hangul syllable.
    static bool closed(std::optional<std::string_view> character);
};

}  // namespace velmoran
