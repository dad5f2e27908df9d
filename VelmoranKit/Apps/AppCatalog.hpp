#pragma once
// The display catalogue of everything a skill can draw on: the device's own
// data, the services of connected accounts, the public data sources and the
// map places. Whatever names an app, shows its symbol and colour or lists what
// it lets a skill do takes the app's row from here, by the app's id.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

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

// The device's own data: calendar, location, contacts, reminders, music.
const std::vector<Info>& phoneApps();
// The connected-account services. None is available until this machine can
// connect accounts.
const std::vector<Info>& accounts();
// The public data needing no account: weather, maps, wikipedia, convert.
const std::vector<Info>& publicData();

// Whether some row has exactly this id.
bool isApp(std::string_view id);
// The first row with this id (phone apps, accounts, public data, places, in
// that order), else a row named by the id capitalized, symbol "app", gray,
// no abilities, not available.
Info info(std::string_view id);

// Whether the system lets an app be used now: "calendar" and "reminders" with
// full access to events and reminders, "contacts" with full (not limited)
// access. Connected services and assistants are answered once they can be
// connected here; every other id is false.
bool systemAllows(std::string_view id);
// Whether the system has not decided yet about "calendar", "reminders" or
// "contacts"; false for every other id.
bool systemUndecided(std::string_view id);

}  // namespace AppCatalog

}  // namespace velmoran
