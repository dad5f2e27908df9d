#include "VelmoranKit/Apps/AppText.hpp"

#include <algorithm>
#include <cctype>

#include "VelmoranKit/Apps/URLText.hpp"

namespace velmoran::AppText {

namespace {

bool visible(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte <= 0x7E;
    });
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<std::string> id(std::string_view text) {
    if (text.empty() || text.size() > 300 || !visible(text)) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> link(std::string_view text, const std::set<std::string>& hosts) {
    if (text.size() > 2000 || !visible(text)) return std::nullopt;
    auto parts = URLParts::parse(text);
    if (!parts || lowered(parts->scheme) != "https" || !parts->host || parts->host->empty()) return std::nullopt;
    if (parts->user || parts->password || (parts->port && *parts->port != 443)) return std::nullopt;
    std::string host = lowered(*parts->host);
    for (const auto& allowed : hosts) {
        if (allowed == host) return std::string(text);
        if (allowed.starts_with("*.")) {
            std::string_view tail = std::string_view(allowed).substr(1);  // ".example.com"
            if (host.size() > tail.size() && host.ends_with(tail)) return std::string(text);
        }
    }
    return std::nullopt;
}

}  // namespace velmoran::AppText
