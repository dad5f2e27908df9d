/*
 * Splits a URL into its parts with libcurl's URL API, without any network, and percent-encodes
 * text byte by byte.
 */
#include "Platform/Foundation/Url.hpp"

#include <charconv>
#include <memory>

#include <curl/curl.h>

namespace velmoran::platform {

std::optional<UrlParts> parseUrl(std::string_view url) {
    // libcurl's global state is made once, before the first handle.
    static const bool ready = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)ready;
    const auto colon = url.find(':');
    // A text with no colon, or one that starts with it, has no scheme and is refused before
    // libcurl sees it.
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::unique_ptr<CURLU, void (*)(CURLU*)> handle(curl_url(), curl_url_cleanup);
    if (!handle) return std::nullopt;
    const std::string text(url);
    // CURLU_NON_SUPPORT_SCHEME lets a scheme libcurl cannot fetch still parse.
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        return std::nullopt;
    }
    const auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out(value);
        curl_free(value);
        return out;
    };
    UrlParts parts;
    // The scheme is copied from the text as written, case kept, not read back from libcurl.
    parts.scheme = std::string(url.substr(0, colon));
    parts.host = part(CURLUPART_HOST).value_or("");
    parts.user = part(CURLUPART_USER);
    parts.password = part(CURLUPART_PASSWORD);
    if (const auto port = part(CURLUPART_PORT)) {
        int value = 0;
        const auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), value);
        // A port that is not wholly one int, for example one too big for int, refuses the whole
        // URL rather than dropping the port.
        if (ec != std::errc{} || end != port->data() + port->size()) return std::nullopt;
        parts.port = value;
    }
    // With no path, "/" stands in, so the path is never empty.
    parts.path = part(CURLUPART_PATH).value_or("/");
    parts.query = part(CURLUPART_QUERY);
    return parts;
}

std::string percentEncodedKeeping(std::string_view text, std::string_view kept) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only ASCII bytes of `kept` spare a byte. The bytes of a multi-byte character are always
        // encoded, so "é" (C3 A9) becomes "%C3%A9" even when `kept` holds "é".
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                           (byte < 0x80 && kept.find(c) != std::string_view::npos);
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

std::string percentEncoded(std::string_view text, std::string_view alsoKept) {
    // These four are the unreserved marks of RFC 3986, kept in every call.
    std::string kept = "-._~";
    kept += alsoKept;
    return percentEncodedKeeping(text, kept);
}

}  // namespace velmoran::platform
