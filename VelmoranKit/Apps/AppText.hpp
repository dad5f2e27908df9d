#pragma once
// Identifiers and links taken from outside answers, kept only in a form that
// is safe to store, compare and open.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmoran::AppText {

// 1 to 300 bytes, each visible ASCII (no space); else none.
std::optional<std::string> id(std::string_view text);
// An https link of at most 2000 visible ASCII bytes, without user, password
// or a port other than 443, on one of the hosts (lower-cased) or under one of
// their "*." patterns; else none.
std::optional<std::string> link(std::string_view text, const std::set<std::string>& hosts);

}  // namespace velmoran::AppText
