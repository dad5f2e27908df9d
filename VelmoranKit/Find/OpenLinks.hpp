#pragma once
// Which links may be opened in which app: the host entries of every app a
// link may be handed to, the path rules on top of them, how a map link is
// read back into the words it searches for, and the name and tile a
// destination is shown under.
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmoran::OpenLinks {

// The one app id under which every map service is opened.
inline constexpr std::string_view maps = "maps";

// The Apple Maps, Google, Naver Map and Kakao Map web hosts.
const std::set<std::string>& mapHosts();
// The sets no connector keeps.
const std::set<std::string>& gmailHosts();
const std::set<std::string>& googleCalendarHosts();
const std::set<std::string>& wikipediaHosts();
const std::set<std::string>& googleHosts();

// The host entries of an app: plain hosts, and "*." entries that match any
// host under their domain. Empty for an app no link is opened in.
const std::set<std::string>& hosts(std::string_view app);

// Whether the link may be opened for the app: an https link of visible ASCII
// on one of the app's hosts (see AppText::link), and on Google's own host
// only under the app's path (maps under "/maps", the calendar under
// "/calendar", the search only as a results page with its words).
bool allows(std::string_view url, std::string_view app);

struct Destination {
    std::string name;  // shown to the user
    std::string tile;  // the id of the icon tile drawn for it
    friend bool operator==(const Destination&, const Destination&) = default;
};
Destination destination(std::string_view url, std::string_view app);

// The place or search words a map link carries; none for a bare coordinate.
std::optional<std::string> mapWords(std::string_view url);

}  // namespace velmoran::OpenLinks
