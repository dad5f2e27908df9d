#pragma once
// Property lists in the published binary form ("bplist00"): a value tree and
// a reader and writer of our own. The reader takes its bytes as hostile: every
// offset, count and reference is checked against the file before use, nesting
// is bounded, and the values it makes are bounded by the file's size.
#include <concepts>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran::platform {

class PropertyListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PropertyList {
    struct Real {
        double value = 0;
        bool single = false;  // stored as a 32-bit float
        friend bool operator==(const Real&, const Real&) = default;
    };
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList, std::less<>>;

    std::variant<bool, std::int64_t, Real, Date, Data, std::string, Array, Dictionary> value;

    // Implicit, so that trees read as what they hold.
    PropertyList() : value(false) {}
    PropertyList(bool v) : value(v) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    PropertyList(I v) : value(static_cast<std::int64_t>(v)) {}
    PropertyList(Real v) : value(v) {}
    PropertyList(Date v) : value(v) {}
    PropertyList(Data v) : value(std::move(v)) {}
    PropertyList(std::string v) : value(std::move(v)) {}
    PropertyList(const char* v) : value(std::string(v)) {}
    PropertyList(Array v) : value(std::move(v)) {}
    PropertyList(Dictionary v) : value(std::move(v)) {}

    template <class T>
    const T* as() const {
        return std::get_if<T>(&value);
    }
    // The member of a dictionary, if this is one and has it.
    const PropertyList* member(std::string_view key) const;

    friend bool operator==(const PropertyList&, const PropertyList&) = default;
};

namespace BinaryPropertyList {

// Deeper nesting than this is refused.
inline constexpr int maximumDepth = 64;

std::string write(const PropertyList& root);
// Throws PropertyListError for anything that is not a well-formed binary
// property list of the supported types (no null, set, UID or fill).
PropertyList read(std::string_view bytes);

}  // namespace BinaryPropertyList

}  // namespace velmoran::platform
