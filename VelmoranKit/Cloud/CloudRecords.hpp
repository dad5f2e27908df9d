#pragma once
// The records that travel between the kit and the cloud gateway, with their
// JSON forms. Decoding ignores keys a record does not list; a required key
// that is missing, null or of another type fails the whole record (and the
// answer that holds it) with CloudDecodingError. "integer" is a signed
// 64-bit whole number. Encoding leaves out optional fields without a value.
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Cloud/CloudTier.hpp"

namespace velmoran {

// A record that does not read.
struct CloudDecodingError : std::exception {
    explicit CloudDecodingError(std::string why) : why(std::move(why)) {}
    const char* what() const noexcept override { return why.c_str(); }
    std::string why;
};

// A request body that cannot be written (a number that is not finite).
struct CloudEncodingError : std::exception {
    const char* what() const noexcept override { return "a number that is not finite cannot be encoded"; }
};

// The credits one writing request costs at each tier.
struct CloudCreditCosts {
    std::int64_t fast = 1;
    std::int64_t standard = 18;
    std::int64_t advanced = 36;
    std::int64_t of(CloudTier tier) const;
    friend bool operator==(const CloudCreditCosts&, const CloudCreditCosts&) = default;
};

// Credits per minute of cloud voice typing.
struct CloudCreditVoice {
    std::int64_t perMinute = 8;
    std::int64_t multilingualPerMinute = 9;
    friend bool operator==(const CloudCreditVoice&, const CloudCreditVoice&) = default;
};

struct CloudCredits {
    using Costs = CloudCreditCosts;
    using Voice = CloudCreditVoice;

    std::string period;
    std::int64_t allowance = 0;
    std::int64_t used = 0;
    std::int64_t left = 0;
    std::string resetsAt;
    std::int64_t bought = 0;
    std::int64_t balance = 0;
    Costs costs;
    std::vector<std::string> hidden;
    Voice voice;

    // From every field; without a balance it is left + bought (saturating).
    static CloudCredits make(std::string period, std::int64_t allowance, std::int64_t used, std::int64_t left,
                             std::string resetsAt, std::int64_t bought = 0,
                             std::optional<std::int64_t> balance = std::nullopt, Costs costs = {},
                             std::vector<std::string> hidden = {}, Voice voice = {});

    // A balance of 1 to 3.
    bool isLow() const;
    // resetsAt as a date, with or without fractional seconds.
    std::optional<platform::Date> resets() const;
    // "<balance> credits" in the interface language.
    std::string line() const;
    // A copy after a spend that leaves `balance`: the allowance goes first.
    CloudCredits spent(std::int64_t leaving) const;

    friend bool operator==(const CloudCredits&, const CloudCredits&) = default;
};

struct CloudToolInfo {
    std::string name;
    std::string group;
    std::string provider;
    std::int64_t credits = 0;
    bool enabled = false;

    const std::string& id() const { return name; }
    friend bool operator==(const CloudToolInfo&, const CloudToolInfo&) = default;
};

// One JSON value inside an item's fields or an error body's details.
using CloudValue = std::variant<std::string, double, bool, std::nullptr_t>;

struct CloudAnswer {
    struct Item {
        std::string title;
        std::optional<std::string> subtitle;
        std::optional<std::string> text;
        std::optional<std::string> url;
        std::optional<std::map<std::string, CloudValue>> fields;

        // The value under `key` only when it is of that kind; nothing is converted.
        std::optional<std::string> string(const std::string& key) const;
        std::optional<double> number(const std::string& key) const;
        std::optional<bool> boolean(const std::string& key) const;
        friend bool operator==(const Item&, const Item&) = default;
    };
    struct Source {
        std::string name;
        std::optional<std::string> url;
        friend bool operator==(const Source&, const Source&) = default;
    };
    struct Spent {
        std::int64_t used = 0;
        std::int64_t left = 0;
        friend bool operator==(const Spent&, const Spent&) = default;
    };

    std::string tool;
    std::vector<Item> items;
    Source source;
    std::optional<Spent> credits;

    friend bool operator==(const CloudAnswer&, const CloudAnswer&) = default;
};

// One input value of a tool call; only ever encoded.
struct CloudPoint {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const CloudPoint&, const CloudPoint&) = default;
};
struct CloudValueInput {
    std::variant<std::string, double, std::int64_t, std::vector<std::string>, CloudPoint> value;

    static CloudValueInput string(std::string text) { return {std::move(text)}; }
    static CloudValueInput number(double number) { return {number}; }
    static CloudValueInput integer(std::int64_t number) { return {number}; }
    static CloudValueInput strings(std::vector<std::string> texts) { return {std::move(texts)}; }
    static CloudValueInput point(double latitude, double longitude) { return {CloudPoint{latitude, longitude}}; }
    friend bool operator==(const CloudValueInput&, const CloudValueInput&) = default;
};
using CloudInput = std::map<std::string, CloudValueInput>;

struct CloudWriting {
    struct Example {
        std::string ask;
        std::string answer;
        friend bool operator==(const Example&, const Example&) = default;
    };

    std::optional<std::string> tier;
    std::optional<std::string> model;
    std::optional<bool> usedTools;
    std::string runId;
    std::string instructions;
    std::vector<Example> examples;
    std::string ask;
    std::int64_t maxCharacters = 0;

    // usedTools is kept only when true, so the key goes out only as true.
    static CloudWriting make(std::optional<CloudTier> tier, std::optional<std::string> model, bool usedTools,
                             std::string runId, std::string instructions, std::vector<Example> examples,
                             std::string ask, std::int64_t maxCharacters);
    friend bool operator==(const CloudWriting&, const CloudWriting&) = default;
};

// The summary of a finished streamed writing.
struct CloudDone {
    std::optional<std::int64_t> left;
    std::optional<std::int64_t> used;
    std::optional<std::string> model;
    friend bool operator==(const CloudDone&, const CloudDone&) = default;
};

// JSON forms. from_json throws CloudDecodingError; to_json of an input with
// a number that is not finite throws CloudEncodingError.
void to_json(nlohmann::json& j, const CloudCredits& value);
void from_json(const nlohmann::json& j, CloudCredits& value);
void to_json(nlohmann::json& j, const CloudToolInfo& value);
void from_json(const nlohmann::json& j, CloudToolInfo& value);
void to_json(nlohmann::json& j, const CloudAnswer& value);
void from_json(const nlohmann::json& j, CloudAnswer& value);
void to_json(nlohmann::json& j, const CloudWriting& value);
void from_json(const nlohmann::json& j, CloudWriting& value);
void to_json(nlohmann::json& j, const CloudValueInput& value);

namespace CloudJson {
// The building blocks the other cloud readers share.
std::int64_t integer(const nlohmann::json& object, const char* key);
std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, const char* key);
std::string text(const nlohmann::json& object, const char* key);
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key);
bool boolean(const nlohmann::json& object, const char* key);
std::optional<bool> optionalBoolean(const nlohmann::json& object, const char* key);
const nlohmann::json& object(const nlohmann::json& value);
CloudValue value(const nlohmann::json& value);
std::map<std::string, CloudValue> values(const nlohmann::json& object);
// The value's JSON text; nlohmann would write a non-finite number as null.
std::string dump(const nlohmann::json& value);
}  // namespace CloudJson

}  // namespace velmoran
