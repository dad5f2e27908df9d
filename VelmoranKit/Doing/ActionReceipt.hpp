#pragma once
// The proof that a confirmed action was done, and the ways an action fails.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct ActionReceipt {
    std::string id;     // the settled proposal's UUID
    std::string kind;   // the performer's kind id
    std::string app;
    std::string token;  // the performer's own handle to find the change again
    std::string title;
    std::optional<std::string> link;  // a URL
    platform::Date doneAt;

    ActionReceipt() = default;
    // The title is made one line of at most 120 characters; reading a stored
    // receipt keeps its title as stored.
    ActionReceipt(std::string id, std::string kind, std::string app, std::string token, std::string_view title,
                  std::optional<std::string> link, platform::Date doneAt);

    friend bool operator==(const ActionReceipt&, const ActionReceipt&) = default;
};

// "link" is left out when absent and may be missing or null on reading;
// every other key is required and "id" must be a UUID
// (nlohmann::json::exception otherwise).
void to_json(nlohmann::json& json, const ActionReceipt& receipt);
void from_json(const nlohmann::json& json, ActionReceipt& receipt);

struct ActionError : std::exception {
    enum class Case {
        invalid,  // a field's value was not accepted
        refused,  // refused or impossible; nothing changed
        unknown,  // the outcome is not known: it may have happened
    };

    Case kind = Case::refused;
    std::string field;  // only for `invalid`
    std::string message;

    static ActionError invalid(std::string field, std::string message) {
        return ActionError(Case::invalid, std::move(field), std::move(message));
    }
    static ActionError refused(std::string message) { return ActionError(Case::refused, {}, std::move(message)); }
    static ActionError unknown(std::string message) { return ActionError(Case::unknown, {}, std::move(message)); }

    static constexpr std::string_view notTakenBack = "It couldn't be taken back. Open the app to change it.";

    // The one line the user sees for any error met while confirming an
    // action: an ActionError's message, the catalogue's title for missing
    // access, else the fixed fallback (in English, a strings-table key).
    static std::string line(const std::exception_ptr& error);
    static constexpr std::string_view fallbackLine = "That didn't work, and nothing was changed. Try again.";

    const char* what() const noexcept override { return message.c_str(); }
    friend bool operator==(const ActionError& a, const ActionError& b) {
        return a.kind == b.kind && a.field == b.field && a.message == b.message;
    }

private:
    ActionError(Case kind, std::string field, std::string message)
        : kind(kind), field(std::move(field)), message(std::move(message)) {}
};

}  // namespace velmoran
