#pragma once
// One entry of the clipboard history, text or picture, and what the history
// knows of a kept picture.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct ClipPicture {
    std::string type;  // "public.png", "public.jpeg" or "com.compuserve.gif"
    std::int64_t width = 0;  // as shown, orientation applied
    std::int64_t height = 0;
    std::string digest;      // SHA-256 of the copied bytes, lower-case hex
    std::string keptDigest;  // SHA-256 of the kept file's bytes

    // A picture copy noticed but not kept yet: no type, no size, no digests.
    static const ClipPicture coming;
    bool isComing() const { return digest.empty(); }

    friend bool operator==(const ClipPicture&, const ClipPicture&) = default;
};

struct ClipItem {
    std::string id;  // a UUID
    std::string text;  // "" for a picture entry
    platform::Date copiedAt;
    bool pinned = false;  // kept by the user
    std::optional<ClipPicture> picture = std::nullopt;

    // The whole text is one http or https address (scheme in lower case).
    bool isLink() const;
    // The entry's address: the whole text for a link entry, else the first
    // http or https address in a text that holds "http"; none for a picture.
    std::optional<std::string> link() const;

    friend bool operator==(const ClipItem&, const ClipItem&) = default;
};

// The clipboard file's form, keys in the order id, text, copiedAt, pinned,
// picture (left out when none); the UUID in upper case (either case read).
// Reading throws when a required key is missing or of the wrong type.
void to_json(nlohmann::json& json, const ClipItem& item);
void to_json(nlohmann::ordered_json& json, const ClipItem& item);
void from_json(const nlohmann::json& json, ClipItem& item);
void to_json(nlohmann::json& json, const ClipPicture& picture);
void to_json(nlohmann::ordered_json& json, const ClipPicture& picture);
void from_json(const nlohmann::json& json, ClipPicture& picture);

}  // namespace velmoran
