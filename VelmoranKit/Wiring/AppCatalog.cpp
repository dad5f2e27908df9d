// The catalogue's rows: the device's apps and the public data, and every
// connector and AI assistant with its availability as the connections hub
// and the assistants tell it. Lower areas read it through its header.
#include "VelmoranKit/Apps/AppCatalog+Cards.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"

#include <array>
#include <initializer_list>

#include <unicode/uchar.h>

#include "Platform/Device/ContactStore.hpp"
#include "Platform/Device/EventStore.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppService.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Cloud/Assistants.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

constexpr std::array<std::string_view, 10> colors{"red",  "orange", "yellow", "green", "cyan",
                                                  "blue", "indigo", "purple", "pink",  "gray"};

using Lines = std::initializer_list<std::string_view>;

// A row whose name and abilities are shown in the interface language.
AppCatalog::Info shown(std::string_view id, std::string_view name, std::string_view symbol, AppColor color,
                       Lines can, bool localizedName = true) {
    AppCatalog::Info info;
    info.id = std::string(id);
    info.name = localizedName ? Words::shown(name) : std::string(name);
    info.symbol = std::string(symbol);
    info.color = color;
    for (const auto line : can) info.can.push_back(Words::shown(line));
    info.available = true;
    return info;
}

const std::vector<AppCatalog::Info>& places() {
    static const std::vector<AppCatalog::Info> rows{
        shown("maps", "Apple Maps", "map.fill", AppColor::green, {}),
        shown("google-maps", "Google Maps", "map.fill", AppColor::green, {}, false),
        shown("naver-map", "Naver Map", "map.fill", AppColor::green, {}),
        shown("kakao-map", "KakaoMap", "map.fill", AppColor::yellow, {}),
        shown("google", "Google", "magnifyingglass", AppColor::blue, {}, false),
    };
    return rows;
}

bool isIn(const std::vector<AppCatalog::Info>& rows, std::string_view id) {
    for (const auto& row : rows)
        if (row.id == id) return true;
    return false;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> phoneTitles{{
    {"calendar", "Calendar access is off"},
    {"location", "Location access is off"},
    {"contacts", "Contacts access is off"},
    {"reminders", "Reminders access is off"},
    {"music", "Music access is off"},
}};

// The app rows' palette has no teal or graphite: those show as cyan and gray.
AppColor assistantColor(SkillColor color) {
    switch (color) {
        case SkillColor::green: return AppColor::green;
        case SkillColor::orange: return AppColor::orange;
        case SkillColor::blue: return AppColor::blue;
        case SkillColor::teal: return AppColor::cyan;
        default: return AppColor::gray;
    }
}

const AppCatalog::Info* find(std::string_view id) {
    for (const auto* list : {&AppCatalog::phoneApps(), &AppCatalog::accounts(), &AppCatalog::publicData(), &places()})
        for (const auto& row : *list)
            if (row.id == id) return &row;
    return nullptr;
}

// Each word's first letter upper case and the rest lower case; a word is a
// run of letters and digits, so "kakao-map" reads "Kakao-Map".
std::string capitalized(std::string_view id) {
    std::u32string out;
    bool inWord = false;
    for (const char32_t c : platform::toUtf32(id)) {
        const bool wordly = u_isalnum(static_cast<UChar32>(c));
        if (wordly && !inWord) out.push_back(static_cast<char32_t>(u_totitle(static_cast<UChar32>(c))));
        else if (wordly) out.push_back(static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
        else out.push_back(c);
        inWord = wordly;
    }
    return platform::fromUtf32(out);
}

}  // namespace

std::string_view rawValue(AppColor color) { return colors[static_cast<std::size_t>(color)]; }

namespace AppCatalog {

const std::vector<Info>& phoneApps() {
    static const std::vector<Info> rows{
        shown("calendar", "Calendar", "calendar", AppColor::red,
              {"See what you have on and when", "Find times you're free", "Add an event you said yes to"}),
        shown("location", "Location", "location.fill", AppColor::blue,
              {"Say where you are, as a place name", "Look for places near you first"}),
        shown("contacts", "Contacts", "person.crop.circle", AppColor::gray,
              {"Find a person's number, email or address"}),
        shown("reminders", "Reminders", "checklist", AppColor::orange,
              {"See what's left to do, and when it's due", "Add a reminder you said yes to"}),
        shown("music", "Music", "music.note", AppColor::pink, {"Say what you're listening to, with its link"}),
    };
    return rows;
}

namespace {

// The account apps' rows with the abilities the configuration switches on;
// none is available until a hub says so.
std::vector<Info> accountRows(const Connections::Config& config) {
    const auto account = [](std::string_view id, std::string_view name, std::string_view symbol, AppColor color,
                            std::vector<std::string_view> can) {
        Info row;
        row.id = std::string(id);
        row.name = std::string(name);
        row.symbol = std::string(symbol);
        row.color = color;
        for (const auto line : can) row.can.push_back(Words::shown(line));
        return row;
    };
    // With writes on, only a new event is ever written to Google Calendar (the
    // event home adds; nothing moves or answers an event, or makes a Meet
    // link), so the rows offer no more than that.
    std::vector<std::string_view> calendar{"See what you have on and when", "Find times you're free"};
    if (config.googleWrites) calendar.push_back("Add an event after you say yes");
    std::vector<std::string_view> meet{"Find a meeting and its Meet link", "List a day's meetings with their links"};
    if (config.googleMeetRecords) meet.push_back("Find a meeting's transcript and recording");
    const std::vector<std::string_view> tasks{"See what's left to do, and when it's due",
                                              "Add or tick off a task after you say yes"};
    const std::vector<std::string_view> mail{"Find a number or a mail you ask for", "Save a draft you said yes to"};
    std::vector<Info> rows{
        account("google-calendar", "Google Calendar", "calendar.badge.clock", AppColor::blue, calendar),
        account("gmail", "Gmail", "envelope.fill", AppColor::red, mail),
        account("linear", "Linear", "line.diagonal", AppColor::indigo, {"Make and find issues"}),
        account("notion", "Notion", "doc.text.fill", AppColor::gray, {"Find and add to pages"}),
        account("jira", "Jira", "square.stack.3d.up.fill", AppColor::blue, {"Make and find issues"}),
        account("confluence", "Confluence", "doc.richtext", AppColor::blue, {"Find a page and its link"}),
        account("todoist", "Todoist", "checkmark.circle.fill", AppColor::red, tasks),
        account("google-tasks", "Google Tasks", "checklist", AppColor::blue, tasks),
        account("github", "GitHub", "chevron.left.forwardslash.chevron.right", AppColor::gray,
                {"Issues and pull requests", "See what waits for your review"}),
        account("slack", "Slack", "number", AppColor::purple, {"Find a message, or a link someone sent"}),
        account("google-drive", "Google Drive", "folder.fill", AppColor::green, {"Find a file and its link"}),
        account("outlook-calendar", "Outlook Calendar", "calendar.badge.clock", AppColor::cyan,
                {"See what you have on and when", "Find times you're free"}),
        account("google-meet", "Google Meet", "video.fill", AppColor::green, meet),
        account("calendly", "Calendly", "calendar.badge.plus", AppColor::blue,
                {"Put in your booking link, or one event type's", "See what was booked, and who booked next"}),
        account("outlook-mail", "Outlook Mail", "envelope.fill", AppColor::blue, mail),
        account("microsoft-todo", "Microsoft To Do", "checkmark.square.fill", AppColor::blue, tasks),
        account("onedrive", "OneDrive", "cloud.fill", AppColor::blue, {"Find a file and its link"}),
    };
    return rows;
}

}  // namespace

std::vector<Info> accountsOf(const Connections& hub) {
    auto rows = accountRows(hub.config());
    for (auto& row : rows) row.available = hub.isAvailable(row.id);
    for (auto& row : assistants()) rows.push_back(std::move(row));
    return rows;
}

const std::vector<Info>& accounts() {
    static const std::vector<Info> rows = accountsOf(*Connections::shared());
    return rows;
}

const std::vector<Info>& publicData() {
    static const std::vector<Info> rows{
        shown("weather", "Weather", "cloud.sun.fill", AppColor::cyan,
              {"Say the weather where you are, or where you name",
               "Today, tomorrow, a day of the week or the weekend"}),
        shown("maps", "Apple Maps", "map.fill", AppColor::green,
              {"Find a place by its name",
               "Say how long it takes to get there, by car, on foot or by transit"}),
        shown("wikipedia", "Wikipedia", "book.closed.fill", AppColor::gray,
              {"Sum up a person, a place or a thing in a few sentences", "With the link to the article"}, false),
        shown("convert", "Conversions", "arrow.left.arrow.right", AppColor::orange,
              {"Money in another currency, at the European Central Bank's rates", "Units, time zones and dates",
               "Tips, sums and splitting a bill"}),
    };
    return rows;
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    const auto take = [&](const std::vector<Info>& rows) {
        for (const auto& row : rows) out.push_back(row.name);
    };
    take(phoneApps());
    take(accountRows(Connections::Config{}));
    for (const auto& entry : Assistant::all()) out.push_back(entry.name);
    take(publicData());
    take(places());
    return out;
}

std::optional<std::string> asks(std::string_view id) {
    static constexpr std::pair<std::string_view, std::string_view> lines[] = {
        {"weather", "The place is sent to Apple Weather. In the US without it, to the National Weather Service."},
        {"maps", "Where you are and where you're going are sent to Apple Maps."},
        {"wikipedia", "The words you look up are sent to Wikipedia."},
        {"convert",
         "Only the day's exchange rates are fetched, from the European Central Bank. What you type stays on this iPhone."},
    };
    for (const auto& [app, line] : lines)
        if (app == id) return Words::shown(line);
    return std::nullopt;
}

bool isApp(std::string_view id) { return find(id) != nullptr; }

Info info(std::string_view id) {
    if (const Info* row = find(id)) return *row;
    Info fallback;
    fallback.id = std::string(id);
    fallback.name = capitalized(id);
    fallback.symbol = "app";
    fallback.color = AppColor::gray;
    fallback.available = false;
    return fallback;
}

std::vector<Info> assistants() {
    std::vector<Info> rows;
    for (const auto& entry : Assistant::all()) {
        Info row;
        row.id = entry.id;
        row.name = entry.name;
        row.symbol = "bubble.left.and.text.bubble.right.fill";
        row.color = assistantColor(entry.color);
        row.can = entry.can();
        row.available = Assistants::shared()->isAvailable(entry.id);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string page(std::string_view id) {
    if (isIn(accounts(), id)) return "apps/" + std::string(id);
    if (isIn(phoneApps(), id)) return "allow/" + std::string(id);
    return "apps";
}

std::optional<std::string> leftOut(const std::set<std::string, std::less<>>& ids) {
    std::string lines;
    for (const auto& row : accounts()) {
        if (!ids.contains(row.id)) continue;
        if (!lines.empty()) lines += ' ';
        lines += Words::filled("%@ was left out.", {row.name});
    }
    if (lines.empty()) return std::nullopt;
    return lines;
}

namespace {

// The hub handed in, else the process's, made only when a service asks.
const Connections& over(const Connections* hub) { return hub ? *hub : *Connections::shared(); }

std::pair<std::string, std::string> needsOver(std::string_view id, const Connections* hub) {
    for (const auto& [app, title] : phoneTitles)
        if (app == id)
            return {Words::shown(title), Words::shown("One tap and iOS asks you. Then come back here, and the skill goes on.")};
    if (AppService::of(std::string(id))) return AppCards::card(over(hub), std::string(id));
    if (Assistant::isAssistant(id)) return Assistants::shared()->card(id);
    return {Words::filled("%@ access is off", {info(id).name}),
            Words::shown("Velmoran needs this app for the skill. You can allow it in the app.")};
}

Remedy remedyOver(std::string_view id, const Connections* hub) {
    if (!AppService::of(std::string(id))) return Remedy::open;
    return AppCards::remedy(over(hub), std::string(id));
}

bool systemAllowsOver(std::string_view id, const Connections* hub) {
    using platform::EventKit::AuthorizationStatus;
    using platform::EventKit::EntityType;
    if (id == "calendar")
        return platform::EventStore::open()->authorizationStatus(EntityType::event) == AuthorizationStatus::fullAccess;
    if (id == "reminders")
        return platform::EventStore::open()->authorizationStatus(EntityType::reminder) ==
               AuthorizationStatus::fullAccess;
    if (id == "contacts")
        return platform::ContactStore::open()->authorizationStatus() ==
               platform::Contacts::AuthorizationStatus::authorized;
    if (AppService::of(std::string(id))) return over(hub).isConnected(std::string(id));
    if (Assistant::isAssistant(id)) return Assistants::shared()->isConnected(id);
    return false;
}

}  // namespace

std::pair<std::string, std::string> needs(std::string_view id) { return needsOver(id, nullptr); }
std::pair<std::string, std::string> needs(std::string_view id, const Connections& hub) { return needsOver(id, &hub); }

Remedy remedy(std::string_view id) { return remedyOver(id, nullptr); }
Remedy remedy(std::string_view id, const Connections& hub) { return remedyOver(id, &hub); }

bool isAllowed(std::string_view id) { return systemAllows(id) || (systemUndecided(id) && Grants::contains(id)); }
bool isAllowed(std::string_view id, const Connections& hub) {
    return systemAllows(id, hub) || (systemUndecided(id) && Grants::contains(id));
}

bool systemAllows(std::string_view id) { return systemAllowsOver(id, nullptr); }
bool systemAllows(std::string_view id, const Connections& hub) { return systemAllowsOver(id, &hub); }

bool systemUndecided(std::string_view id) {
    using platform::EventKit::AuthorizationStatus;
    using platform::EventKit::EntityType;
    if (id == "calendar")
        return platform::EventStore::open()->authorizationStatus(EntityType::event) ==
               AuthorizationStatus::notDetermined;
    if (id == "reminders")
        return platform::EventStore::open()->authorizationStatus(EntityType::reminder) ==
               AuthorizationStatus::notDetermined;
    if (id == "contacts")
        return platform::ContactStore::open()->authorizationStatus() ==
               platform::Contacts::AuthorizationStatus::notDetermined;
    return false;
}

}  // namespace AppCatalog

}  // namespace velmoran
