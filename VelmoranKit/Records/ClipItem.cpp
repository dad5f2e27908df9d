#include "VelmoranKit/Records/ClipItem.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Url.hpp"
#include "VelmoranKit/Records/RecordFields.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using namespace RecordFields;

// Where an address begins; it runs to the next white space or a character
// that cannot stand in an address unescaped.
const Find::Pattern webAddress{R"(\bhttps?://[^\s<>"'`{}|\\^]+)"};

template <class Json>
void encode(Json& json, const ClipPicture& picture) {
    json = Json::object();
    json["type"] = picture.type;
    json["width"] = picture.width;
    json["height"] = picture.height;
    json["digest"] = picture.digest;
    json["keptDigest"] = picture.keptDigest;
}

template <class Json>
void encode(Json& json, const ClipItem& item) {
    json = Json::object();
    json["id"] = item.id;
    json["text"] = item.text;
    json["copiedAt"] = item.copiedAt.secondsSince2001;
    json["pinned"] = item.pinned;
    if (item.picture) {
        Json picture;
        encode(picture, *item.picture);
        json["picture"] = std::move(picture);
    }
}

// An http or https address as a whole: the scheme in lower case, a host,
// and no white space or control character anywhere.
bool isWebAddress(std::string_view text) {
    if (!text.starts_with("http://") && !text.starts_with("https://")) return false;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    auto parts = platform::parseUrl(text);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && !parts->host.empty();
}

// Marks that end a sentence rather than an address.
std::string_view trimmedAddress(std::string_view found) {
    while (!found.empty()) {
        const char last = found.back();
        if (std::string_view(".,;:!?").find(last) != std::string_view::npos) {
            found.remove_suffix(1);
            continue;
        }
        if (last == ')' || last == ']') {
            const char open = last == ')' ? '(' : '[';
            if (std::count(found.begin(), found.end(), open) < std::count(found.begin(), found.end(), last)) {
                found.remove_suffix(1);
                continue;
            }
        }
        break;
    }
    return found;
}

}  // namespace

const ClipPicture ClipPicture::coming{};

bool ClipItem::isLink() const { return !picture && isWebAddress(text); }

std::optional<std::string> ClipItem::link() const {
    if (picture) return std::nullopt;
    if (isLink()) return text;
    if (text.find("http") == std::string::npos) return std::nullopt;
    for (const auto& groups : Find::all(webAddress, text)) {
        if (!groups.empty() && groups[0]) {
            std::string address(trimmedAddress(*groups[0]));
            // The scheme as the address is used: lower case.
            std::transform(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(address.find(':')),
                           address.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (isWebAddress(address)) return address;
        }
    }
    return std::nullopt;
}

void to_json(nlohmann::json& json, const ClipItem& item) { encode(json, item); }
void to_json(nlohmann::ordered_json& json, const ClipItem& item) { encode(json, item); }
void to_json(nlohmann::json& json, const ClipPicture& picture) { encode(json, picture); }
void to_json(nlohmann::ordered_json& json, const ClipPicture& picture) { encode(json, picture); }

void from_json(const nlohmann::json& json, ClipPicture& picture) {
    picture.type = text(json, "type");
    picture.width = integer(json, "width");
    picture.height = integer(json, "height");
    picture.digest = text(json, "digest");
    picture.keptDigest = text(json, "keptDigest");
}

void from_json(const nlohmann::json& json, ClipItem& item) {
    item.id = uuid(json);
    item.text = text(json, "text");
    item.copiedAt = date(json, "copiedAt");
    item.pinned = flag(json, "pinned");
    auto picture = json.find("picture");
    if (picture == json.end() || picture->is_null()) {
        item.picture.reset();
    } else {
        item.picture = picture->get<ClipPicture>();
    }
}

}  // namespace velmoran
