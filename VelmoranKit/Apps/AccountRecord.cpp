/*
 * Converts account records, their calendars and their choices to and from JSON, and decides
 * whether a stored access token can be used now. Each from_json resets its target first, so no
 * field survives from an earlier value. Optional keys that are missing or null become nothing, and
 * Booleans and dates are read strictly by type. encoded() and decode() wrap this conversion for
 * the store: encoded() maps a write failure to VaultError unreadable, and decode() turns any parse
 * or type failure into nothing.
 */
#include "VelmoranKit/Apps/AccountRecord.hpp"

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

// A key holding JSON null counts as absent, so an optional field written as null decodes as
// nothing.
bool present(const nlohmann::json& json, const char* key) { return json.contains(key) && !json.at(key).is_null(); }

template <class T>
std::optional<T> optional(const nlohmann::json& json, const char* key) {
    if (!present(json, key)) return std::nullopt;
    return json.at(key).get<T>();
}

// Strict reads: the platform's decoder takes no number for a Boolean and no
// Boolean for a number.
bool flag(const nlohmann::json& json) {
    // Thrown as a library type_error, so callers that catch nlohmann::json::exception, such as
    // decode(), handle a wrong type here the same as any other.
    if (!json.is_boolean()) throw nlohmann::json::type_error::create(302, "not a Boolean", &json);
    return json.get<bool>();
}

platform::Date date(const nlohmann::json& json) {
    if (!json.is_number()) throw nlohmann::json::type_error::create(302, "not a date", &json);
    // A date is stored as a bare number of seconds since 2001, the same number the writers take
    // from secondsSince2001.
    return platform::Date{json.get<double>()};
}

}  // namespace

void to_json(nlohmann::json& json, const AccountCalendar& calendar) {
    json = {{"id", calendar.id}, {"name", calendar.name}, {"isPrimary", calendar.isPrimary}, {"isOwn", calendar.isOwn}};
    if (calendar.choice) json["choice"] = *calendar.choice;
    if (calendar.mayWrite) json["mayWrite"] = *calendar.mayWrite;
}

void from_json(const nlohmann::json& json, AccountCalendar& calendar) {
    // Resetting first keeps choice, mayWrite and isOnPhone from carrying over from the object's
    // earlier contents.
    calendar = AccountCalendar{};
    calendar.id = json.at("id").get<std::string>();
    calendar.name = json.at("name").get<std::string>();
    calendar.isPrimary = flag(json.at("isPrimary"));
    // isOwn is taken from the stored isOwn, else true for a primary calendar, else the legacy isOn
    // flag, else false.
    if (present(json, "isOwn")) {
        calendar.isOwn = flag(json.at("isOwn"));
    } else if (calendar.isPrimary) {
        calendar.isOwn = true;
    } else {
        // Older documents said "isOn" for calendars of the account's own.
        calendar.isOwn = present(json, "isOn") && flag(json.at("isOn"));
    }
    // A key that is present must hold a Boolean, or the whole decode fails.
    if (present(json, "choice")) calendar.choice = flag(json.at("choice"));
    if (present(json, "mayWrite")) calendar.mayWrite = flag(json.at("mayWrite"));
}

void to_json(nlohmann::json& json, const AccountChoice& choice) {
    json = {{"id", choice.id}, {"name", choice.name}};
    if (choice.kind) json["kind"] = *choice.kind;
}

void from_json(const nlohmann::json& json, AccountChoice& choice) {
    choice = AccountChoice{json.at("id").get<std::string>(), json.at("name").get<std::string>(),
                           optional<std::string>(json, "kind")};
}

void to_json(nlohmann::json& json, const AccountRecord& record) {
    json = nlohmann::json::object();
    json["provider"] = record.provider;
    json["subject"] = record.subject;
    json["email"] = record.email;
    json["scopes"] = record.scopes;
    json["refresh"] = record.refresh;
    if (record.access) json["access"] = *record.access;
    // Written as bare seconds, which date() reads back.
    if (record.accessFrom) json["accessFrom"] = record.accessFrom->secondsSince2001;
    if (record.accessUntil) json["accessUntil"] = record.accessUntil->secondsSince2001;
    json["ended"] = record.ended;
    if (record.chosen) json["chosen"] = *record.chosen;
    if (record.client) json["client"] = *record.client;
    if (record.place) json["place"] = *record.place;
    if (record.choices) json["choices"] = *record.choices;
    if (record.keys) json["keys"] = *record.keys;
    if (record.tools) json["tools"] = *record.tools;
}

void from_json(const nlohmann::json& json, AccountRecord& record) {
    record = AccountRecord{};
    record.provider = json.at("provider").get<std::string>();
    record.subject = json.at("subject").get<std::string>();
    record.email = json.at("email").get<std::string>();
    record.scopes = json.at("scopes").get<std::set<std::string>>();
    // refresh is required, so a document without it does not decode.
    record.refresh = json.at("refresh").get<Secret>();
    record.access = optional<Secret>(json, "access");
    if (present(json, "accessFrom")) record.accessFrom = date(json.at("accessFrom"));
    if (present(json, "accessUntil")) record.accessUntil = date(json.at("accessUntil"));
    // ended is required and must be a Boolean; a record without it does not decode.
    record.ended = flag(json.at("ended"));
    record.chosen = optional<std::vector<AccountCalendar>>(json, "chosen");
    record.client = optional<OwnClient>(json, "client");
    record.place = optional<std::string>(json, "place");
    record.choices = optional<std::map<std::string, AccountChoice>>(json, "choices");
    record.keys = optional<std::set<std::string>>(json, "keys");
    record.tools = optional<std::map<std::string, MCPTool>>(json, "tools");
}

Account AccountRecord::account() const {
    Account out;
    out.provider = provider;
    out.subject = subject;
    out.email = email;
    out.scopes = scopes;
    out.mustConnectAgain = ended;
    // calendars stays optional, keeping a record with no chosen list apart from one with an empty
    // list.
    out.calendars = chosen;
    out.place = place.value_or("");
    // Absent keys and choices read as empty for callers outside the token code.
    out.keys = keys.value_or(std::set<std::string>{});
    out.chosen = choices.value_or(std::map<std::string, AccountChoice>{});
    return out;
}

std::optional<Secret> AccountRecord::usable(platform::Date now) const {
    // An ended sign-in or any missing part of the token gives nothing.
    if (ended || !access || !accessFrom || !accessUntil) return std::nullopt;
    // The token must have more than spareBeforeEnd seconds left: with accessUntil at 10000 it is
    // refused from 9880 on.
    if (!(now.secondsSince2001 < accessUntil->secondsSince2001 - spareBeforeEnd)) return std::nullopt;
    // now must be later than accessFrom minus clockSlack: with accessFrom at 10000, a clock
    // reading 9701 still accepts the token and 9700 does not.
    if (!(now.secondsSince2001 > accessFrom->secondsSince2001 - clockSlack)) return std::nullopt;
    return access;
}

std::string AccountRecord::encoded() const {
    try {
        return nlohmann::json(*this).dump();
    } catch (const nlohmann::json::exception&) {
        // Only a text that is not UTF-8 cannot be written.
        throw VaultError::failure(VaultError::unreadable);
    }
}

std::optional<AccountRecord> AccountRecord::decode(const std::string& data) {
    // Bad text parses to a discarded value rather than throwing, and that value is not an object,
    // so a cut document returns nothing here.
    auto json = nlohmann::json::parse(data, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    try {
        // A missing key or a wrong type throws from the from_json functions and ends as nothing.
        return json.get<AccountRecord>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace velmoran
