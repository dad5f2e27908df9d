#include "VelmoranKit/Engine/MeetingLink.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::MeetingLink {

namespace {

// A scheme (of bounded length, so a long dotted run costs little at each
// place it could start) followed by "://", or "www." not inside a word; then
// everything up to blank space, quotes or angle brackets. The scheme needs no
// boundary before it: a match starts at the leftmost letter anyway.
const Find::Pattern linkPattern{R"((?:[a-z][a-z0-9+.\-]{0,30}://|(?<![a-z0-9])www\.)[^\s<>"]+)"};

const std::array<std::string_view, 10> documentHosts{
    "docs.google.com",    // Google Docs
    "drive.google.com",   // Google Drive
    "notion.so",          // Notion
    "www.notion.so",      // Notion (www)
    "atlassian.net",      // Confluence and Jira cloud sites
    "sharepoint.com",     // SharePoint sites
    "onedrive.live.com",  // OneDrive on the web
    "1drv.ms",            // OneDrive short links
    "figma.com",          // Figma
    "www.figma.com",      // Figma (www)
};

// The parts the tests look at, or nothing for what is not a URL. The scheme
// is compared in lower case, as URL schemes are case-insensitive.
struct Parts {
    std::string scheme;
    std::string host;
    std::string path;
};

std::optional<Parts> partsOf(std::string_view url) {
    auto parsed = platform::parseUrl(url);
    if (!parsed || parsed->host.empty()) return std::nullopt;
    return Parts{platform::lowercased(parsed->scheme), platform::lowercased(parsed->host), parsed->path};
}

bool hostMatches(std::string_view host, std::string_view table) {
    if (host == table) return true;
    return host.size() > table.size() && host.ends_with(table) && host[host.size() - table.size() - 1] == '.';
}

bool meeting(const Parts& parts) {
    if (parts.scheme != "https" && parts.scheme != "http") return false;
    for (const auto& service : services()) {
        if (!hostMatches(parts.host, service.host)) continue;
        for (const auto prefix : service.prefixes) {
            if (parts.path.size() > prefix.size() && parts.path.starts_with(prefix)) return true;
            if (prefix == "/join" && parts.path == "/join") return true;
        }
    }
    return false;
}

bool document(const Parts& parts) {
    if (parts.scheme != "https") return false;
    if (platform::characterCount(parts.path) < 2) return false;
    return std::any_of(documentHosts.begin(), documentHosts.end(),
                       [&](std::string_view table) { return hostMatches(parts.host, table); });
}

// Cuts the marks that close a sentence or a bracket around the link, keeping
// a closing bracket that the link itself opened.
std::string_view trimmedLink(std::string_view link) {
    long round = 0;
    long square = 0;
    for (const char c : link) {
        if (c == '(')
            ++round;
        else if (c == ')')
            --round;
        else if (c == '[')
            ++square;
        else if (c == ']')
            --square;
    }
    while (!link.empty()) {
        const char last = link.back();
        if (last == ')' && round < 0)
            ++round;
        else if (last == ']' && square < 0)
            ++square;
        else if (std::string_view(".,;:!?'`*").find(last) == std::string_view::npos && last != '}')
            break;
        link.remove_suffix(1);
    }
    return link;
}

template <class Test>
std::optional<std::string> firstIn(const std::vector<std::string>& candidates, Test test) {
    for (const auto& link : candidates) {
        if (auto parts = partsOf(link); parts && test(*parts)) return link;
    }
    return std::nullopt;
}

}  // namespace

const std::vector<Service>& services() {
    static const std::vector<Service> table{
        {"Zoom", "zoom.us", {"/j/", "/my/", "/s/", "/w/", "/wc/"}},
        {"Google Meet", "meet.google.com", {"/"}},
        {"Microsoft Teams", "teams.microsoft.com", {"/l/meetup-join", "/meet/"}},
        {"Microsoft Teams (personal)", "teams.live.com", {"/meet/"}},
        {"Webex", "webex.com", {"/meet/", "/join/", "/wbxmjs/", "/webappng/"}},
        {"Whereby", "whereby.com", {"/"}},
        {"FaceTime", "facetime.apple.com", {"/join"}},
    };
    return table;
}

const std::array<std::string_view, 10>& documents() { return documentHosts; }

bool isMeeting(std::string_view url) {
    const auto parts = partsOf(url);
    return parts && meeting(*parts);
}

bool isDocument(std::string_view url) {
    const auto parts = partsOf(url);
    return parts && document(*parts);
}

std::vector<std::string> links(std::string_view text) {
    std::vector<std::string> found;
    for (const auto& groups : Find::all(linkPattern, text)) {
        if (groups.empty() || !groups[0]) continue;
        const std::string_view link = trimmedLink(*groups[0]);
        if (link.empty()) continue;
        if (platform::lowercased(link.substr(0, 4)) == "www.")
            found.push_back("http://" + std::string(link));
        else
            found.emplace_back(link);
    }
    return found;
}

std::optional<std::string> find(const std::optional<std::string>& url, const std::optional<std::string>& location,
                                const std::optional<std::string>& notes) {
    return find(url, location, notes, false);
}

std::optional<std::string> find(const std::optional<std::string>& url, const std::optional<std::string>& location,
                                const std::optional<std::string>& notes, bool documents) {
    const auto field = url ? partsOf(*url) : std::nullopt;
    if (field && meeting(*field)) return *url;
    // Location first, then notes; each text is read for links once.
    std::vector<std::string> written;
    for (const auto* text : {&location, &notes}) {
        if (!*text) continue;
        auto more = links(**text);
        written.insert(written.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    if (auto link = firstIn(written, meeting)) return link;
    if (!documents) return std::nullopt;
    if (field && document(*field)) return *url;
    return firstIn(written, document);
}

}  // namespace velmoran::MeetingLink
