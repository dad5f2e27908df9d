#pragma once
// A URL read into its parts as written, and the percent-encoding of a text
// for a place in a URL. Reading a URL needs no network: code that only
// looks at a link's host or path uses this, not the HTTP layer.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::platform {

// A URL's parts, as written (the host keeps its percent-encoding; an IPv6
// host keeps its brackets).
struct UrlParts {
    std::string scheme;
    std::string host;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<int> port;
    std::string path;
    // Without its "?".
    std::optional<std::string> query;
};
std::optional<UrlParts> parseUrl(std::string_view url);

// Every byte but ASCII letters, digits, "-", ".", "_", "~" and those in
// `alsoKept` written as "%" and two upper-case hex digits.
std::string percentEncoded(std::string_view text, std::string_view alsoKept = {});
// Every byte but ASCII letters, digits and those in `kept` written as "%" and
// two upper-case hex digits.
std::string percentEncodedKeeping(std::string_view text, std::string_view kept);

}  // namespace velmoran::platform
