#pragma once
// The parts of a URL as written, and the query handling the sign-in needs:
// items percent-encoded one by one, read back strictly. A URL that holds a
// byte a URL may not hold as written, or a "%" without two hex digits, is no
// URL here, so nothing downstream ever sees a half-decoded text.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran {

struct URLParts {
    std::string scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;  // as written (percent-encoded form)
    std::optional<int> port;
    std::string path;  // percent-encoded
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static std::optional<URLParts> parse(std::string_view url);
    // The URL written back from its parts.
    std::string text() const;
};

namespace URLText {
using Items = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Whether a query may hold this text as it stands.
bool isQueryText(std::string_view text);
// A query item's name or value, encoded so that it never splits or merges
// with another item ("&", "=", "+" and "#" are encoded).
std::string encoded(std::string_view text);
// Nothing for a "%" without two hex digits.
std::optional<std::string> decoded(std::string_view text);
// The items of a query, decoded; nothing when the query is not one.
std::optional<Items> items(std::string_view query);
// The items as a query, in order.
std::string query(const std::vector<std::pair<std::string, std::string>>& items);
}  // namespace URLText

}  // namespace velmoran
