// The sharing and gallery calls of the backend client.
#include <stdexcept>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/JsonNesting.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/APIClient.hpp"
#include "VelmoranKit/Skills/SharedSkill.hpp"

namespace velmoran {

using nlohmann::json;

namespace {

// Checks the nesting depth before parsing and parses without exceptions, so both failures come out
// as APIDecodingError with their own messages.
json answerOf(std::string_view body) {
    if (platform::nestsDeeperThan(body)) throw APIDecodingError("the answer nests too deep");
    auto value = json::parse(body, nullptr, false);
    if (value.is_discarded()) throw APIDecodingError("the answer is not JSON");
    return value;
}

}  // namespace

// ---- calls

Share APIClient::share(const Skill& skill, bool gallery, std::stop_token stop) const {
    std::string body;
    try {
        // Serializing throws on text it cannot write, such as invalid UTF-8; that becomes
        // invalid_argument, so no request is sent.
        body = json{{"skill", skill}, {"gallery", gallery}}.dump();
    } catch (const json::exception&) {
        throw std::invalid_argument("the skill cannot be written as JSON");
    }
    return answerOf(send("POST", "v1/shares", body, stop)).get<Share>();
}

// The answer must be an object whose "shares" is an array; an entry that does not decode fails the
// whole call through whatever its decoding throws, and no partial list comes back.
std::vector<Share> APIClient::shares(std::stop_token stop) const {
    const auto answer = answerOf(send("GET", "v1/shares", std::nullopt, stop));
    if (!answer.is_object()) throw APIDecodingError("not an object");
    const auto found = answer.find("shares");
    if (found == answer.end()) throw APIDecodingError("missing shares");
    const auto& list = *found;
    if (!list.is_array()) throw APIDecodingError("no list of shares");
    std::vector<Share> out;
    for (const auto& entry : list) out.push_back(entry.get<Share>());
    return out;
}

void APIClient::stopSharing(const std::string& code, std::stop_token stop) const {
    // The code is escaped as one path segment, so a "/" or "?" in it cannot change the address.
    send("DELETE", "v1/shares/" + segment(code), std::nullopt, stop);
}

PublicShare APIClient::sharedSkill(const std::string& code, std::stop_token stop) const {
    return answerOf(send("GET", "v1/shares/" + segment(code), std::nullopt, stop)).get<PublicShare>();
}

// An empty search is left out, and a longer one is cut to 60 characters before encoding. A value
// that is not valid UTF-8 is silently dropped. Example: search "tea & cake" with cursor "abc"
// gives "v1/gallery?q=tea%20%26%20cake&cursor=abc".
std::string APIClient::galleryPath(const std::optional<std::string>& search, const std::optional<std::string>& cursor) {
    std::vector<std::string> items;
    if (search && !search->empty()) {
        if (auto q = encoded(platform::prefixCharacters(*search, 60))) items.push_back("q=" + *q);
    }
    if (cursor) {
        if (auto c = encoded(*cursor)) items.push_back("cursor=" + *c);
    }
    std::string path = "v1/gallery";
    if (!items.empty()) path += "?" + platform::joined(items, "&");
    return path;
}

GalleryPage APIClient::gallery(const std::optional<std::string>& search, const std::optional<std::string>& cursor,
                               std::stop_token stop) const {
    return answerOf(send("GET", galleryPath(search, cursor), std::nullopt, stop)).get<GalleryPage>();
}

void APIClient::added(const std::string& code, std::stop_token stop) const {
    // Sends no body, so no Content-Type is set.
    send("POST", "v1/shares/" + segment(code) + "/import", std::nullopt, stop);
}

void APIClient::report(const std::string& code, ReportReason reason, std::stop_token stop) const {
    send("POST", "v1/shares/" + segment(code) + "/report", json{{"reason", rawValue(reason)}}.dump(), stop);
}

}  // namespace velmoran
