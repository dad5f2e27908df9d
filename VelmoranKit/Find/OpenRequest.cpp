/*
 * Builds open requests from found items and done actions, checking each link against the link
 * rules for the app it will open in, and reads and writes requests as JSON. Building goes through
 * make, which checks the link with OpenLinks::allows and cleans the title. Decoding only checks
 * the shape of the id and that the url parses. The label, tile and destination name all come from
 * OpenLinks::destination for the request's url and app.
 */
#include "VelmoranKit/Find/OpenRequest.hpp"

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/OpenLinks.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// The most characters a title keeps, passed to FoundItem::line in make.
constexpr std::size_t mostTitle = 200;

// True only for exactly 36 characters with '-' at indexes 8, 13, 18 and 23 and a hex digit of
// either case everywhere else. For example, "123e4567-e89b-12d3-a456-426614174000" passes, but the
// same digits without dashes (32 characters) fail on length.
bool isUUID(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<OpenRequest> OpenRequest::make(std::string app, std::string_view title,
                                             const std::optional<std::string>& url, std::string id) {
    if (!url || !OpenLinks::allows(*url, app)) return std::nullopt;
    // The found-item line rules are this title's: invisible controls dropped
    // (the zero-width joiner kept), white space made single spaces, trimmed.
    return OpenRequest{std::move(id), std::move(app), FoundItem::line(title, mostTitle), *url};
}

std::optional<OpenRequest> OpenRequest::of(const FoundItem& item) {
    if (!item.link) return std::nullopt;
    // Map links from any map service share one app id, so a map link goes under "maps" whatever
    // app found it. Any other link is then checked in make against the item's own app.
    std::string app = OpenLinks::allows(*item.link, OpenLinks::maps) ? std::string(OpenLinks::maps) : item.app;
    return make(std::move(app), item.title, item.link, platform::uuidString());
}

std::optional<OpenRequest> OpenRequest::of(const ActionReceipt& receipt) {
    return make(receipt.app, receipt.title, receipt.link, platform::uuidString());
}

bool OpenRequest::isAllowed() const { return OpenLinks::allows(url, app); }

std::string OpenRequest::host() const {
    const auto parts = URLParts::parse(url);
    if (!parts || !parts->host) return {};
    return platform::lowercased(*parts->host);
}

std::string OpenRequest::opensIn() const { return OpenLinks::destination(url, app).name; }

std::string OpenRequest::tile() const { return OpenLinks::destination(url, app).tile; }

std::string OpenRequest::label() const { return Words::filled("Open in %@", {opensIn()}); }

std::string OpenRequest::sendLabel() const { return Words::filled("Open in %@ to send", {opensIn()}); }

void to_json(nlohmann::json& json, const OpenRequest& request) {
    json = nlohmann::json{{"id", request.id}, {"app", request.app}, {"title", request.title}, {"url", request.url}};
}

void from_json(const nlohmann::json& json, OpenRequest& request) {
    // Decoded into a local copy and moved in only after every key and check has passed, so a throw
    // leaves the caller's request unchanged.
    OpenRequest read;
    json.at("id").get_to(read.id);
    json.at("app").get_to(read.app);
    json.at("title").get_to(read.title);
    json.at("url").get_to(read.url);
    // Thrown as a nlohmann JSON error, so readKept, which catches nlohmann::json::exception,
    // reports a bad id or url as unreadable.
    if (!isUUID(read.id)) throw nlohmann::json::other_error::create(501, "\"id\" is not a UUID", &json);
    if (!URLParts::parse(read.url)) throw nlohmann::json::other_error::create(501, "\"url\" is not a URL", &json);
    request = std::move(read);
}

}  // namespace velmoran

// Folds the four field hashes into one seed in a fixed order, so requests that are equal under
// operator== hash alike.
std::size_t std::hash<velmoran::OpenRequest>::operator()(const velmoran::OpenRequest& request) const noexcept {
    std::size_t seed = 0;
    for (const std::string* field : {&request.id, &request.app, &request.title, &request.url})
        seed ^= std::hash<std::string>{}(*field) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
