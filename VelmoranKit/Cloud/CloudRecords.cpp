/*
 * Reads and writes the gateway records as JSON through a small set of strict readers that every
 * record decoder shares. Each reader finds its key with member, which treats a null value like an
 * absent one, then checks the value's kind and throws CloudDecodingError naming the key on a
 * mismatch. The answer, writing and credits decoders build the whole record before assigning it,
 * so a failed decode leaves the target as it was. Nested costs and voice are the exception to
 * strictness: a malformed one falls back to its defaults. Encoders leave out unset optional fields
 * and throw CloudEncodingError for numbers that are not finite.
 */
#include "VelmoranKit/Cloud/CloudRecords.hpp"

#include <cmath>
#include <limits>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

using nlohmann::json;

namespace {

// The bounds that saturating arithmetic clamps to, used by saturatingSub and by the balance sum in
// CloudCredits::make.
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// a - b, clamped on overflow: a negative b can only overflow upward, giving int64Max, and a
// positive b only downward, giving int64Min; e.g. int64Max - (-1) gives int64Max.
std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? int64Max : int64Min;
    return out;
}

// The value under key, or nullptr when the key is absent or null, so each optional reader treats
// null as unset; a value that is not an object fails before any look-up.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) throw CloudDecodingError("not an object");
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// Like member, but an absent or null key fails with "missing <key>".
const json& required(const json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value) throw CloudDecodingError(std::string("missing ") + key);
    return *value;
}

std::int64_t wholeNumber(const json& value, const char* key) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(int64Max)) {
            throw CloudDecodingError(std::string("too large: ") + key);
        }
        return value.get<std::int64_t>();
    }
    // A whole number written with a fraction of zero ("40.0") is still whole.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The bounds are -2^63 and 2^63 as doubles; the upper one is exclusive because 2^63 itself
        // does not fit, and the check must come before the cast, since converting an out-of-range
        // double to an integer is undefined.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0) {
            return static_cast<std::int64_t>(number);
        }
    }
    throw CloudDecodingError(std::string("not an integer: ") + key);
}

// A nested record that falls back to its defaults as a whole when malformed.
template <class T>
std::optional<T> lenient(const json& object, const char* key, T (*read)(const json&)) {
    // Any decoding failure inside the nested record yields nothing, so the caller's defaults
    // replace the record as a whole; e.g. costs {fast: 2, standard: "x"} reads as the default 1,
    // 18, 36, not 2, 18, 36.
    try {
        const auto* value = member(object, key);
        if (!value) return std::nullopt;
        return read(*value);
    } catch (const CloudDecodingError&) {
        return std::nullopt;
    }
}

// All three costs are required inside the nested object; one bad or missing cost sends lenient
// back to the defaults.
CloudCreditCosts readCosts(const json& j) {
    return {CloudJson::integer(j, "fast"), CloudJson::integer(j, "standard"), CloudJson::integer(j, "advanced")};
}

CloudCreditVoice readVoice(const json& j) {
    return {CloudJson::integer(j, "perMinute"), CloudJson::integer(j, "multilingualPerMinute")};
}

// The used and left pair of an answer's credits; unlike costs and voice, a malformed one fails the
// whole answer.
CloudAnswer::Spent spentOf(const json& j) {
    CloudJson::object(j);
    return {CloudJson::integer(j, "used"), CloudJson::integer(j, "left")};
}

// Encodes one field value; a NaN or infinite number throws CloudEncodingError instead of reaching
// nlohmann, which would write it as null.
json valueJson(const CloudValue& value) {
    return std::visit(
        [](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, double>) {
                if (!std::isfinite(v)) throw CloudEncodingError{};
                return v;
            } else {
                return v;
            }
        },
        value);
}

}  // namespace

// --- shared readers -----------------------------------------------------------------------

namespace CloudJson {

const json& object(const json& value) {
    if (!value.is_object()) throw CloudDecodingError("not an object");
    return value;
}

std::int64_t integer(const json& object, const char* key) { return wholeNumber(required(object, key), key); }

std::optional<std::int64_t> optionalInteger(const json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    return wholeNumber(*value, key);
}

std::string text(const json& object, const char* key) {
    const auto& value = required(object, key);
    if (!value.is_string()) throw CloudDecodingError(std::string("not a text: ") + key);
    return value.get<std::string>();
}

std::optional<std::string> optionalText(const json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_string()) throw CloudDecodingError(std::string("not a text: ") + key);
    return value->get<std::string>();
}

bool boolean(const json& object, const char* key) {
    const auto& value = required(object, key);
    if (!value.is_boolean()) throw CloudDecodingError(std::string("not a Bool: ") + key);
    return value.get<bool>();
}

std::optional<bool> optionalBoolean(const json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value) return std::nullopt;
    if (!value->is_boolean()) throw CloudDecodingError(std::string("not a Bool: ") + key);
    return value->get<bool>();
}

// Any JSON number, integer or not, becomes a double, so 3 reads as 3.0 and Item::number finds it;
// arrays and objects fail.
CloudValue value(const json& value) {
    if (value.is_null()) return nullptr;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return value.get<std::string>();
    throw CloudDecodingError("not a plain value");
}

// Every entry must be a plain value; one nested array or object fails the whole map.
std::map<std::string, CloudValue> values(const json& object) {
    CloudJson::object(object);
    std::map<std::string, CloudValue> out;
    for (const auto& [key, entry] : object.items()) out.emplace(key, value(entry));
    return out;
}

// A failing dump, such as a string that is not valid UTF-8 under nlohmann's default strict
// handling, is reported as CloudEncodingError, the same error a non-finite number gives.
std::string dump(const json& value) {
    try {
        return value.dump();
    } catch (const json::exception&) {
        throw CloudEncodingError{};
    }
}

}  // namespace CloudJson

// --- CloudCredits ------------------------------------------------------------------------------

std::int64_t CloudCreditCosts::of(CloudTier tier) const {
    switch (tier) {
        case CloudTier::fast: return fast;
        case CloudTier::standard: return standard;
        case CloudTier::advanced: return advanced;
    }
    // Reached only for a tier value outside the three named ones; such a value costs what fast
    // costs.
    return fast;
}

CloudCredits CloudCredits::make(std::string period, std::int64_t allowance, std::int64_t used, std::int64_t left,
                                std::string resetsAt, std::int64_t bought, std::optional<std::int64_t> balance,
                                Costs costs, std::vector<std::string> hidden, Voice voice) {
    CloudCredits out;
    out.period = std::move(period);
    out.allowance = allowance;
    out.used = used;
    out.left = left;
    out.resetsAt = std::move(resetsAt);
    out.bought = bought;
    // A balance given by the caller is kept as is, even when it differs from left + bought;
    // otherwise the sum saturates, e.g. left int64Max with bought 1 gives int64Max.
    if (balance) {
        out.balance = *balance;
    } else if (__builtin_add_overflow(left, bought, &out.balance)) {
        out.balance = bought < 0 ? int64Min : int64Max;
    }
    out.costs = costs;
    out.hidden = std::move(hidden);
    out.voice = voice;
    return out;
}

// Zero or a negative balance is not low; only 1 through 3 is.
bool CloudCredits::isLow() const { return balance >= 1 && balance <= 3; }

std::optional<platform::Date> CloudCredits::resets() const {
    // The parse with fractional seconds is tried first, then the plain one; a text that neither
    // accepts gives nothing.
    if (auto date = platform::iso8601::parse(resetsAt, true)) return date;
    return platform::iso8601::parse(resetsAt, false);
}

std::string CloudCredits::line() const {
    // Only the translated template's first %lld is replaced by the balance; a translation without
    // it is shown unchanged.
    std::string text = Words::shown("%lld credits");
    const auto number = std::to_string(balance);
    if (const auto at = text.find("%lld"); at != std::string::npos) text.replace(at, 4, number);
    return text;
}

// The new balance is split so bought credits are kept and the allowance takes the spend: e.g.
// allowance 100, bought 20, leaving 50 gives bought 20, left 30, used 70; leaving 10 gives bought
// 10, left 0, used 100. A negative leaving counts as 0, and used stays at 0 or above.
CloudCredits CloudCredits::spent(std::int64_t leaving) const {
    CloudCredits out = *this;
    const std::int64_t b = leaving < 0 ? 0 : leaving;
    out.bought = std::min(b, bought);
    out.left = saturatingSub(b, out.bought);
    out.used = std::max<std::int64_t>(0, saturatingSub(allowance, out.left));
    out.balance = b;
    return out;
}

void to_json(json& j, const CloudCredits& value) {
    // Writes every field, balance included, so reading it back never needs the left + bought
    // fallback.
    j = {{"period", value.period},
         {"allowance", value.allowance},
         {"used", value.used},
         {"left", value.left},
         {"resetsAt", value.resetsAt},
         {"bought", value.bought},
         {"balance", value.balance},
         {"costs", {{"fast", value.costs.fast}, {"standard", value.costs.standard}, {"advanced", value.costs.advanced}}},
         {"hidden", value.hidden},
         {"voice",
          {{"perMinute", value.voice.perMinute}, {"multilingualPerMinute", value.voice.multilingualPerMinute}}}};
}

void from_json(const json& j, CloudCredits& value) {
    CloudJson::object(j);
    // An absent or null bought counts as 0.
    const auto bought = CloudJson::optionalInteger(j, "bought").value_or(0);
    const auto left = CloudJson::integer(j, "left");
    auto balance = CloudJson::optionalInteger(j, "balance");
    // The sum is taken here rather than in make so that an overflowing sum fails the record
    // instead of saturating.
    if (!balance) {
        std::int64_t sum = 0;
        // A sum that leaves 64 bits is a record that cannot be true.
        if (__builtin_add_overflow(left, bought, &sum)) throw CloudDecodingError("balance out of range");
        balance = sum;
    }
    std::vector<std::string> hidden;
    // hidden may be absent or null, giving an empty list; otherwise each entry must be a string or
    // the whole record fails.
    if (const auto* list = member(j, "hidden")) {
        if (!list->is_array()) throw CloudDecodingError("hidden");
        for (const auto& entry : *list) {
            if (!entry.is_string()) throw CloudDecodingError("hidden");
            hidden.push_back(entry.get<std::string>());
        }
    }
    // lenient lets a malformed costs or voice object fall back to its defaults while the rest of
    // the record still has to read.
    value = CloudCredits::make(CloudJson::text(j, "period"), CloudJson::integer(j, "allowance"),
                               CloudJson::integer(j, "used"), left, CloudJson::text(j, "resetsAt"), bought, balance,
                               lenient(j, "costs", readCosts).value_or(CloudCredits::Costs{}),
                               std::move(hidden),
                               lenient(j, "voice", readVoice).value_or(CloudCredits::Voice{}));
}

// --- CloudToolInfo --------------------------------------------------------------------------------

void to_json(json& j, const CloudToolInfo& value) {
    j = {{"name", value.name},
         {"group", value.group},
         {"provider", value.provider},
         {"credits", value.credits},
         {"enabled", value.enabled}};
}

// All five keys are required; fields are assigned as they read, so a failure part-way leaves the
// earlier fields of value already changed.
void from_json(const json& j, CloudToolInfo& value) {
    CloudJson::object(j);
    value.name = CloudJson::text(j, "name");
    value.group = CloudJson::text(j, "group");
    value.provider = CloudJson::text(j, "provider");
    value.credits = CloudJson::integer(j, "credits");
    value.enabled = CloudJson::boolean(j, "enabled");
}

// --- CloudAnswer -------------------------------------------------------------------------------------

std::optional<std::string> CloudAnswer::Item::string(const std::string& key) const {
    // A JSON null stored in fields also gives nothing from these accessors, as nullptr matches
    // none of the three kinds.
    if (!fields) return std::nullopt;
    const auto found = fields->find(key);
    if (found == fields->end()) return std::nullopt;
    if (const auto* v = std::get_if<std::string>(&found->second)) return *v;
    return std::nullopt;
}

std::optional<double> CloudAnswer::Item::number(const std::string& key) const {
    if (!fields) return std::nullopt;
    const auto found = fields->find(key);
    if (found == fields->end()) return std::nullopt;
    if (const auto* v = std::get_if<double>(&found->second)) return *v;
    return std::nullopt;
}

std::optional<bool> CloudAnswer::Item::boolean(const std::string& key) const {
    if (!fields) return std::nullopt;
    const auto found = fields->find(key);
    if (found == fields->end()) return std::nullopt;
    if (const auto* v = std::get_if<bool>(&found->second)) return *v;
    return std::nullopt;
}

// Optional item and source keys, fields and credits are written only when set; a non-finite field
// number throws from valueJson.
void to_json(json& j, const CloudAnswer& value) {
    json items = json::array();
    for (const auto& item : value.items) {
        json entry = {{"title", item.title}};
        if (item.subtitle) entry["subtitle"] = *item.subtitle;
        if (item.text) entry["text"] = *item.text;
        if (item.url) entry["url"] = *item.url;
        if (item.fields) {
            json fields = json::object();
            for (const auto& [key, v] : *item.fields) fields[key] = valueJson(v);
            entry["fields"] = std::move(fields);
        }
        items.push_back(std::move(entry));
    }
    json source = {{"name", value.source.name}};
    if (value.source.url) source["url"] = *value.source.url;
    j = {{"tool", value.tool}, {"items", std::move(items)}, {"source", std::move(source)}};
    if (value.credits) j["credits"] = {{"used", value.credits->used}, {"left", value.credits->left}};
}

void from_json(const json& j, CloudAnswer& value) {
    CloudJson::object(j);
    // The answer is built in out and moved into value only after everything reads; one bad item
    // fails the whole answer.
    CloudAnswer out;
    out.tool = CloudJson::text(j, "tool");
    const auto& items = required(j, "items");
    if (!items.is_array()) throw CloudDecodingError("items");
    for (const auto& entry : items) {
        CloudJson::object(entry);
        CloudAnswer::Item item;
        item.title = CloudJson::text(entry, "title");
        item.subtitle = CloudJson::optionalText(entry, "subtitle");
        item.text = CloudJson::optionalText(entry, "text");
        item.url = CloudJson::optionalText(entry, "url");
        // A fields key that is present and not null must be an object of plain values.
        if (const auto* fields = member(entry, "fields")) item.fields = CloudJson::values(*fields);
        out.items.push_back(std::move(item));
    }
    const auto& source = required(j, "source");
    CloudJson::object(source);
    out.source.name = CloudJson::text(source, "name");
    out.source.url = CloudJson::optionalText(source, "url");
    // credits, when present and not null, must be an object holding both used and left.
    if (const auto* credits = member(j, "credits")) out.credits = spentOf(*credits);
    value = std::move(out);
}

// --- CloudValueInput ----------------------------------------------------------------------------------

void to_json(json& j, const CloudValueInput& input) {
    // Plain doubles and both point coordinates must be finite; integers, text and text lists are
    // written as they are.
    const auto finite = [](double v) {
        if (!std::isfinite(v)) throw CloudEncodingError{};
        return v;
    };
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, double>) {
                j = finite(v);
            } else if constexpr (std::is_same_v<T, CloudPoint>) {
                j = {{"latitude", finite(v.latitude)}, {"longitude", finite(v.longitude)}};
            } else {
                j = v;
            }
        },
        input.value);
}

// --- CloudWriting -----------------------------------------------------------------------------------------

CloudWriting CloudWriting::make(std::optional<CloudTier> tier, std::optional<std::string> model, bool usedTools,
                                std::string runId, std::string instructions, std::vector<Example> examples,
                                std::string ask, std::int64_t maxCharacters) {
    CloudWriting out;
    // The tier travels as its raw text, which from_json reads back as optional text.
    if (tier) out.tier = std::string(rawValue(*tier));
    out.model = std::move(model);
    if (usedTools) out.usedTools = true;
    out.runId = std::move(runId);
    out.instructions = std::move(instructions);
    out.examples = std::move(examples);
    out.ask = std::move(ask);
    out.maxCharacters = maxCharacters;
    return out;
}

void to_json(json& j, const CloudWriting& value) {
    json examples = json::array();
    for (const auto& e : value.examples) examples.push_back({{"ask", e.ask}, {"answer", e.answer}});
    j = {{"runId", value.runId},
         {"instructions", value.instructions},
         {"examples", std::move(examples)},
         {"ask", value.ask},
         {"maxCharacters", value.maxCharacters}};
    // Optional keys are added after the required ones and only when set.
    if (value.tier) j["tier"] = *value.tier;
    if (value.model) j["model"] = *value.model;
    if (value.usedTools) j["usedTools"] = *value.usedTools;
}

void from_json(const json& j, CloudWriting& value) {
    CloudJson::object(j);
    // Built in out and assigned at the end like the answer; examples is required and may be empty,
    // but each entry needs both ask and answer as text.
    CloudWriting out;
    out.tier = CloudJson::optionalText(j, "tier");
    out.model = CloudJson::optionalText(j, "model");
    out.usedTools = CloudJson::optionalBoolean(j, "usedTools");
    out.runId = CloudJson::text(j, "runId");
    out.instructions = CloudJson::text(j, "instructions");
    const auto& examples = required(j, "examples");
    if (!examples.is_array()) throw CloudDecodingError("examples");
    for (const auto& e : examples) {
        CloudJson::object(e);
        out.examples.push_back({CloudJson::text(e, "ask"), CloudJson::text(e, "answer")});
    }
    out.ask = CloudJson::text(j, "ask");
    out.maxCharacters = CloudJson::integer(j, "maxCharacters");
    value = std::move(out);
}

}  // namespace velmoran
