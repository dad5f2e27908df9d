#pragma once
// The display catalogue of everything a skill can draw on: the device's own
// data, the services of connected accounts, the public data sources and the
// map places. Whatever names an app, shows its symbol and colour or lists what
// it lets a skill do takes the app's row from here, by the app's id.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran {

class Connections;

// The platform's standard named colours that the rows use.
enum class AppColor { red, orange, yellow, green, cyan, blue, indigo, purple, pink, gray };

std::string_view rawValue(AppColor color);

namespace AppCatalog {

struct Info {
    std::string id;
    std::string name;
    std::string symbol;  // a system symbol image
    AppColor color = AppColor::gray;
    std::vector<std::string> can;  // what the app lets a skill do, in order shown
    bool available = false;

    friend bool operator==(const Info&, const Info&) = default;
};

// The one button an app's page offers: open the app's page, or try again.
enum class Remedy { open, tryAgain };

// The device's own data: calendar, location, contacts, reminders, music.
const std::vector<Info>& phoneApps();
// The connected-account services followed by the user's AI assistants, each
// available as the connections hub says when the list is first built.
const std::vector<Info>& accounts();
// The rows accounts() holds, over any hub: each service available as the
// hub says, with the abilities its configuration switches on.
std::vector<Info> accountsOf(const Connections& hub);
// The AI assistants' rows, made anew on each call.
std::vector<Info> assistants();
// The public data needing no account: weather, maps, wikipedia, convert.
const std::vector<Info>& publicData();

// Every name a row shows, in catalogue order (a name two rows share comes
// twice), read without asking the hub or the assistants what is connected.
std::vector<std::string> names();

// What a public-data source sends, and where, in the interface language;
// nothing for any other id (compared exactly).
std::optional<std::string> asks(std::string_view id);

// Whether some row has exactly this id.
bool isApp(std::string_view id);
// The first row with this id (phone apps, accounts, public data, places, in
// that order), else a row named by the id capitalized, symbol "app", gray,
// no abilities, not available.
Info info(std::string_view id);

// The path of the app's page in the host app: "apps/<id>" for an account app
// or assistant, "allow/<id>" for a phone app, else "apps".
std::string page(std::string_view id);
// One line per account app or assistant among `ids` that a run left out, in
// catalogue order, joined by a space; nothing when none is among them.
std::optional<std::string> leftOut(const std::set<std::string, std::less<>>& ids);
// The (title, why) to show when a skill needs an app it cannot use.
std::pair<std::string, std::string> needs(std::string_view id);
// The button the app's page offers after the app's last trouble.
Remedy remedy(std::string_view id);
// The same, from the troubles and accounts of the hub the caller was handed
// (a host's own, say) in place of the process's.
std::pair<std::string, std::string> needs(std::string_view id, const Connections& hub);
Remedy remedy(std::string_view id, const Connections& hub);

// Whether the system lets an app be used now: "calendar" and "reminders" with
// full access to events and reminders, "contacts" with full (not limited)
// access, a connected service when the hub has it connected, an assistant
// when it is connected and agreed to; every other id is false.
bool systemAllows(std::string_view id);
// Whether the system has not decided yet about "calendar", "reminders" or
// "contacts"; false for every other id.
bool systemUndecided(std::string_view id);
// Allowed by the system, or still undecided there while a grant recorded
// after the system said yes stands.
bool isAllowed(std::string_view id);
// The same, asking the hub the caller was handed whether a service is connected.
bool systemAllows(std::string_view id, const Connections& hub);
bool isAllowed(std::string_view id, const Connections& hub);

}  // namespace AppCatalog

}  // namespace velmoran
