/*
 * Checks text taken from outside answers before it is kept. Ids and links pass only when every
 * byte is visible ASCII and within a size limit, and links must also be https on an allowed host.
 * Days are read from a leading YYYY-MM-DD and written back in that form. Links are scanned out of
 * free text, and text is split on blank bytes and rejoined.
 */
#include "VelmoranKit/Apps/AppText.hpp"

#include <algorithm>
#include <cctype>

#include <cstdio>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::AppText {

namespace {

// Anchored at the start, and day hands it only the first 10 characters, so "2025-03-04T10:00"
// reads as 2025-03-04.
const Find::Pattern dayForm(R"(\A([0-9]{4})-([0-9]{2})-([0-9]{2}))", true);
const Find::Pattern httpsLink(R"(https://[^\s<>|"'`()\[\]{}]+)", true);

// Caps how much of a long body the link pattern scans.
constexpr std::size_t linkWindow = 8000;

// True for an empty text. Space (0x20), control bytes and every byte above 0x7E fail, so any
// non-ASCII UTF-8 text is refused.
bool visible(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte >= 0x21 && byte <= 0x7E;
    });
}

// Lowers byte by byte, casting through unsigned char so bytes above 0x7F are valid std::tolower
// arguments.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<std::string> id(std::string_view text) {
    // The size check comes first, so an over-long text is refused without a scan.
    if (text.empty() || text.size() > 300 || !visible(text)) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> link(std::string_view text, const std::set<std::string>& hosts) {
    if (text.size() > 2000 || !visible(text)) return std::nullopt;
    auto parts = URLParts::parse(text);
    if (!parts || lowered(parts->scheme) != "https" || !parts->host || parts->host->empty()) return std::nullopt;
    // An explicit port 443 is allowed. Any other port, a user or a password refuses the link.
    if (parts->user || parts->password || (parts->port && *parts->port != 443)) return std::nullopt;
    std::string host = lowered(*parts->host);
    for (const auto& allowed : hosts) {
        // Only the host is lowered, and the allowed entries are compared as given.
        if (allowed == host) return std::string(text);
        if (allowed.starts_with("*.")) {
            // substr(1) keeps the dot, so "*.example.com" takes "a.example.com" but neither
            // "example.com" (the size check) nor "badexample.com".
            std::string_view tail = std::string_view(allowed).substr(1);  // ".example.com"
            if (host.size() > tail.size() && host.ends_with(tail)) return std::string(text);
        }
    }
    return std::nullopt;
}

std::optional<platform::Date> day(std::string_view text, const platform::Calendar& calendar) {
    const auto groups = Find::first(dayForm, platform::prefixCharacters(text, 10));
    if (!groups) return std::nullopt;
    // stoi cannot fail here, since each group is digits only. Refusing an impossible day such as
    // 2025-02-30 rests on CalendarMath::date giving none.
    return platform::CalendarMath(calendar).date(std::stoi(*(*groups)[1]), std::stoi(*(*groups)[2]),
                                                 std::stoi(*(*groups)[3]));
}

std::string iso(platform::Date date, const platform::Calendar& calendar) {
    const auto parts = platform::CalendarMath(calendar).components(date);
    char text[32];
    // Four-digit, zero-padded year, month and day. The 32-byte buffer holds any int fields.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return text;
}

std::vector<std::string> links(std::string_view text, std::size_t most) {
    std::vector<std::string> out;
    // A limit of zero returns before any scan.
    if (most == 0) return out;
    for (const auto& found : Find::all(httpsLink, platform::prefixCharacters(text, linkWindow))) {
        out.push_back(*found[0]);
        if (out.size() >= most) break;
    }
    return out;
}

// space is set only after something has been written, so leading blanks vanish and trailing ones
// add nothing. For example, words(",a,,b,", ",") gives "a b".
std::string words(std::string_view text, std::string_view blanks) {
    std::string out;
    bool space = false;
    for (const char c : text) {
        if (blanks.find(c) != std::string_view::npos) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

}  // namespace velmoran::AppText
