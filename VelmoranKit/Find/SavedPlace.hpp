#pragma once
// A place the user saved with a kind and a name of their own, and the rules
// that tell which kind or which saved place a request's words mean.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Find/Place.hpp"

namespace velmoran {

struct SavedPlace {
    enum class Kind { work, home, school, gym, other };

    std::string id;  // a UUID, upper case
    Kind kind = Kind::other;
    std::string name;
    Place place;

    friend bool operator==(const SavedPlace&, const SavedPlace&) = default;

    // The words that name a kind, in table order (none for `other`).
    static const std::vector<std::string_view>& words(Kind kind);
    // The kind a word or phrase names ("my office", "회사"), or nothing.
    static std::optional<Kind> kindOf(std::string_view text);
    // As kindOf, `other` when no kind is named.
    static Kind kindFor(std::string_view text);
    // The saved place the words name: by its name first, then by its kind.
    static std::optional<SavedPlace> called(std::string_view text, const std::vector<SavedPlace>& in);
    static std::optional<SavedPlace> named(std::string_view text, const std::vector<SavedPlace>& in) {
        return called(text, in);
    }
    // The comparable form of a word: lower case, trimmed, without a leading
    // "the " or "my ", then plain as names are.
    static std::string normal(std::string_view text);
};

std::string_view rawValue(SavedPlace::Kind kind);
std::optional<SavedPlace::Kind> fromSavedKindRaw(std::string_view raw);

// All four keys are required when decoding (nlohmann::json::exception otherwise).
void to_json(nlohmann::json& json, const SavedPlace& saved);
void from_json(const nlohmann::json& json, SavedPlace& saved);

}  // namespace velmoran
