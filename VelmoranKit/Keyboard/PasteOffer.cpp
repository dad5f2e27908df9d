#include "VelmoranKit/Keyboard/PasteOffer.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"

namespace velmoran {
namespace {

bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x2028 || c == 0x2029 || c == 0x85; }

// The host of a link, or none when the text is not one.
std::optional<std::string> linkHost(std::string_view text) {
    const auto trimmed = platform::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return std::nullopt;
    for (const char32_t c : platform::toUtf32(trimmed)) {
        if (platform::isWhitespaceOrNewline(c)) return std::nullopt;
    }
    const auto url = platform::parseUrl(trimmed);
    if (!url || (url->scheme != "http" && url->scheme != "https") || url->host.empty()) return std::nullopt;
    // "https:///path" names no host, however leniently a parser reads it.
    const auto rest = trimmed.substr(url->scheme.size() + 1);
    if (!rest.starts_with("//") || rest.substr(2).starts_with("/")) return std::nullopt;
    return url->host;
}

}  // namespace

bool PasteOffer::isLink() const { return isRead() ? linkHost(text).has_value() : saysLink; }

std::string PasteOffer::shown() const {
    if (!isRead()) return {};
    if (auto host = linkHost(text)) return host->starts_with("www.") ? host->substr(4) : *host;
    const auto scalars = platform::toUtf32(text);
    std::u32string line;
    std::u32string out;
    const auto finish = [&] {
        // White space runs become one space; ends are dropped.
        bool gap = false;
        for (const char32_t c : line) {
            if (platform::isWhitespaceOrNewline(c)) {
                gap = !out.empty();
                continue;
            }
            if (gap) out.push_back(U' ');
            gap = false;
            out.push_back(c);
        }
        line.clear();
    };
    for (const char32_t c : scalars) {
        if (isLineBreak(c)) {
            finish();
            if (!out.empty()) break;
            continue;
        }
        line.push_back(c);
    }
    if (out.empty()) finish();
    return platform::fromUtf32(out);
}

}  // namespace velmoran
