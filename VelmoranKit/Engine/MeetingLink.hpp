#pragma once
// The one link of a calendar event the user would click to join: a link of a
// known video-meeting service, and, when asked, otherwise a link to a shared
// document. Looked for in the event's URL field first, then in the links
// written in its location and then in its notes; a meeting link anywhere wins
// over a document link anywhere.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::MeetingLink {

struct Service {
    std::string_view name;
    std::string_view host;  // lower case; every sub-domain matches too
    std::vector<std::string_view> prefixes;
};

// Tried in this order.
const std::vector<Service>& services();
const std::array<std::string_view, 10>& documents();

// A link of a meeting service: http or https, a host of the table (or one of
// its sub-domains) and a path that goes past one of its prefixes (or is
// exactly "/join").
bool isMeeting(std::string_view url);
// A link of a document host: https only, a path of at least 2 characters.
bool isDocument(std::string_view url);

// The meeting link, as written.
std::optional<std::string> find(const std::optional<std::string>& url, const std::optional<std::string>& location,
                                const std::optional<std::string>& notes);
// The same; when `documents` and no meeting link exists, the document link.
std::optional<std::string> find(const std::optional<std::string>& url, const std::optional<std::string>& location,
                                const std::optional<std::string>& notes, bool documents);

// The links written in a text, in text order: URLs with a scheme as written,
// and "www." forms with "http://" put before them. Punctuation that ends a
// sentence around a link is not part of it.
std::vector<std::string> links(std::string_view text);

}  // namespace velmoran::MeetingLink
