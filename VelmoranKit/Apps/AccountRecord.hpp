#pragma once
// One signed-in identity at one provider, as stored (AccountRecord, with its
// tokens) and as everything outside the token machinery sees it (Account,
// without any token).
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/OwnClients.hpp"
#include "VelmoranKit/Apps/Secret.hpp"

namespace velmoran {

struct AccountCalendar {
    std::string id;
    std::string name;
    bool isPrimary = false;
    bool isOwn = false;
    std::optional<bool> choice;
    bool isOnPhone = false;  // never stored
    std::optional<bool> mayWrite;

    AccountCalendar() = default;
    AccountCalendar(std::string id, std::string name, bool isPrimary, bool isOwn, std::optional<bool> choice)
        : id(std::move(id)), name(std::move(name)), isPrimary(isPrimary), isOwn(isOwn), choice(choice) {}

    // Shown: the user's pick, else own calendars the phone does not show already.
    bool isOn() const { return choice ? *choice : isOwn && !isOnPhone; }
    friend bool operator==(const AccountCalendar&, const AccountCalendar&) = default;
};

void to_json(nlohmann::json& json, const AccountCalendar& calendar);
void from_json(const nlohmann::json& json, AccountCalendar& calendar);

struct AccountChoice {
    std::string id;
    std::string name;
    std::optional<std::string> kind;
    friend bool operator==(const AccountChoice&, const AccountChoice&) = default;
};

void to_json(nlohmann::json& json, const AccountChoice& choice);
void from_json(const nlohmann::json& json, AccountChoice& choice);

struct Account {
    std::string provider;
    std::string subject;
    std::string email;
    std::set<std::string> scopes;
    bool mustConnectAgain = false;
    std::optional<std::vector<AccountCalendar>> calendars;
    std::string place;
    std::set<std::string> keys;
    std::map<std::string, AccountChoice> chosen;
    bool isUnreadable = false;

    std::string id() const { return provider + ":" + subject; }
    friend bool operator==(const Account&, const Account&) = default;
};

struct AccountRecord {
    std::string provider;
    std::string subject;
    std::string email;
    std::set<std::string> scopes;
    Secret refresh;
    std::optional<Secret> access;
    std::optional<platform::Date> accessFrom;
    std::optional<platform::Date> accessUntil;
    bool ended = false;
    std::optional<std::vector<AccountCalendar>> chosen;
    std::optional<OwnClient> client;
    std::optional<std::string> place;
    std::optional<std::map<std::string, AccountChoice>> choices;
    std::optional<std::set<std::string>> keys;
    std::optional<std::map<std::string, MCPTool>> tools;

    // Tokens are given up 120 s before they run out.
    static constexpr double spareBeforeEnd = 120;
    // A clock set back this far since the token was stored still accepts it.
    static constexpr double clockSlack = 300;

    Account account() const;
    std::optional<Secret> usable(platform::Date now) const;

    std::string encoded() const;
    // Nothing for a document that is cut, lacks a required key or holds a
    // value of the wrong type.
    static std::optional<AccountRecord> decode(const std::string& data);

    friend bool operator==(const AccountRecord&, const AccountRecord&) = default;
};

void to_json(nlohmann::json& json, const AccountRecord& record);
void from_json(const nlohmann::json& json, AccountRecord& record);

}  // namespace velmoran
