/*
 * Turns skills to and from JSON and keeps their update stamps in order. Decoding throws
 * SkillDecodeError only when the value is not an object, when id or name is missing or not text,
 * or when instructions are neither null nor text. Every other bad or missing field takes a
 * default: graphite, the pencil icon, the 1970 stamp, or false flags. Stamps are written by iso
 * and read back by parseStamp, and stamp and justAfter use that round trip to produce a stamp that
 * reads back strictly later than the one it follows. The hashes mix every field that the defaulted
 * equality compares, so equal skills hash alike.
 */
#include "VelmoranKit/Skills/Skill.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

namespace {

// Indexed by SkillColor's underlying value, so this order must match the enum's declaration:
// rawValue reads colorRaw[n], and fromSkillColorRaw turns the index it finds back into the enum.
constexpr std::array<std::string_view, 11> colorRaw{
    "red", "orange", "green", "teal", "blue", "indigo", "purple", "pink", "brown", "graphite", "brand"};

// Written by from_json, as it stands, when updatedAt is missing or not text.
constexpr std::string_view neverStamped = "1970-01-01T00:00:00Z";
constexpr std::string_view defaultIcon = "pencil";

// A rail stop is an integer; a whole float (2.0) still reads as one, anything
// else (text, bool, 2.5, out of range) reads as absent.
std::optional<int> readInt(const nlohmann::json& value) {
    // Unsigned JSON integers are checked only against the int maximum, and signed ones against
    // both ends, so 3000000000 or -3000000000 gives nullopt rather than wrapping.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto n = value.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
            return static_cast<int>(n);
        }
        auto n = value.get<std::int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(n);
    }
    // 2.0 passes floor(d) == d and becomes 2; 2.5, NaN and infinity fail the checks and fall
    // through to nullopt.
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            return static_cast<int>(d);
        }
    }
    return std::nullopt;
}

// Returns a pointer into object, or nullptr when the key is absent; the pointer is only good while
// object is unchanged.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Used for id and name, the two fields with no default: an absent or non-text value, null
// included, throws.
std::string requiredText(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) {
        throw SkillDecodeError(std::string("skill has no text \"") + key + "\"");
    }
    return value->get<std::string>();
}

std::string textOr(const nlohmann::json& object, const char* key, std::string_view fallback) {
    const auto* value = member(object, key);
    return value && value->is_string() ? value->get<std::string>() : std::string(fallback);
}

// Anything but a JSON true reads as false, including the text "true" and the number 1.
bool flagOr(const nlohmann::json& object, const char* key) {
    const auto* value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Folds value into seed. The seed's earlier state feeds back through the shifts, so the order in
// which fields are mixed matters.
void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

// Expects one of the eleven declared values, because the enum's value is used directly as the
// index.
std::string_view rawValue(SkillColor color) {
    return colorRaw[static_cast<std::size_t>(color)];
}

// Linear scan over the eleven names. The index of the match converts straight to the enum.
std::optional<SkillColor> fromSkillColorRaw(std::string_view raw) {
    for (std::size_t i = 0; i < colorRaw.size(); ++i) {
        if (colorRaw[i] == raw) return static_cast<SkillColor>(i);
    }
    return std::nullopt;
}

// --- stamps -----------------------------------------------------------------

std::string Skill::iso(platform::Date date) {
    return platform::iso8601::format(date, true);
}

// Tries the fractional form that iso writes first, then the form without fractional seconds, so
// whole-second stamps still read.
std::optional<platform::Date> Skill::parseStamp(std::string_view stamp) {
    if (auto date = platform::iso8601::parse(stamp, true)) return date;
    return platform::iso8601::parse(stamp, false);
}

std::string Skill::now() {
    return iso(platform::Date::now());
}

// Because an unreadable stamp becomes the distant past, it sorts before every readable stamp when
// dates are compared.
platform::Date Skill::updatedDate() const {
    return parseStamp(updatedAt).value_or(platform::Date::distantPast());
}

// Returns iso(now) unless a readable after is at or past it. If the clock is behind the last edit,
// the result is justAfter(after): after ...00.500Z with now at ...00.200Z gives ...00.501Z. An
// unreadable after, or a candidate that does not parse back, leaves iso(now).
std::string Skill::stamp(const std::optional<std::string>& after, platform::Date now) {
    std::string candidate = iso(now);
    if (!after) return candidate;
    auto previous = parseStamp(*after);
    if (!previous) return candidate;
    auto candidateDate = parseStamp(candidate);
    if (!candidateDate) return candidate;
    if (*candidateDate <= *previous) return justAfter(*after);
    return candidate;
}

std::string Skill::justAfter(std::string_view stamp) {
    // An unreadable stamp counts from the Unix epoch, so the result is the first millisecond after
    // 1970.
    platform::Date date = parseStamp(stamp).value_or(platform::Date::fromUnix(0));
    // Count whole milliseconds from the Date's own origin: going through Unix
    // seconds as a double loses the last millisecond to rounding.
    const double seconds = date.secondsSince2001;
    // seconds * 1000 can round either way, so floor can be one off. The two checks settle millis
    // on the last whole millisecond whose value is not past seconds.
    double millis = std::floor(seconds * 1000.0);
    if ((millis + 1) / 1000.0 <= seconds) {
        millis += 1;
    } else if (millis / 1000.0 > seconds) {
        millis -= 1;
    }
    // A stamp at the edge of what the formatter can write (past year 9999)
    // would never read back; give up after a few tries instead of spinning,
    // and keep the stamp as it was.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Each try moves one more millisecond on. Only a text that parses back strictly later than
        // date is accepted, so the formatter's rounding cannot return an equal stamp.
        millis += 1;
        std::string text = iso(platform::Date{millis / 1000.0});
        if (auto back = parseStamp(text); back && *back > date) return text;
    }
    return std::string(stamp);
}

// --- JSON ---------------------------------------------------------------------

void to_json(nlohmann::json& json, const RunsFrom& runsFrom) {
    json = nlohmann::json::object();
    // Absent values are written as explicit nulls rather than left out. from_json reads a null
    // back as absent, because readInt and the is_string check both reject it.
    json["railStop"] = runsFrom.railStop ? nlohmann::json(*runsFrom.railStop) : nlohmann::json(nullptr);
    json["key"] = runsFrom.key ? nlohmann::json(*runsFrom.key) : nlohmann::json(nullptr);
}

void from_json(const nlohmann::json& json, RunsFrom& runsFrom) {
    // Reset first, so a non-object value or missing members leave both fields empty rather than
    // holding stale values.
    runsFrom = RunsFrom{};
    if (!json.is_object()) return;
    // A bad railStop (text, 2.5, or out of int range) becomes nullopt rather than throwing.
    if (const auto* stop = member(json, "railStop")) runsFrom.railStop = readInt(*stop);
    if (const auto* key = member(json, "key"); key && key->is_string()) runsFrom.key = key->get<std::string>();
}

void to_json(nlohmann::json& json, const Skill& skill) {
    json = nlohmann::json::object();
    json["id"] = skill.id;
    json["name"] = skill.name;
    // The colour is written as its raw name, not its number.
    json["color"] = std::string(rawValue(skill.color));
    json["icon"] = skill.icon;
    json["instructions"] = skill.instructions;
    json["apps"] = skill.apps;
    json["runsFrom"] = skill.runsFrom;
    json["builtIn"] = skill.builtIn;
    json["updatedAt"] = skill.updatedAt;
    json["deleted"] = skill.deleted;
}

void from_json(const nlohmann::json& json, Skill& skill) {
    if (!json.is_object()) throw SkillDecodeError("skill is not a JSON object");
    // The skill is decoded into a local and moved in only at the end, so a throw leaves the
    // caller's skill unchanged.
    Skill out;
    out.id = requiredText(json, "id");
    out.name = requiredText(json, "name");

    // An unknown colour name, or a colour that is not text, falls back to graphite, the same as a
    // missing one.
    out.color = SkillColor::graphite;
    if (const auto* color = member(json, "color"); color && color->is_string()) {
        out.color = fromSkillColorRaw(color->get_ref<const std::string&>()).value_or(SkillColor::graphite);
    }
    out.icon = textOr(json, "icon", defaultIcon);

    // Null or missing instructions leave the empty string; any other non-text kind throws.
    if (const auto* instructions = member(json, "instructions"); instructions && !instructions->is_null()) {
        if (!instructions->is_string()) throw SkillDecodeError("skill instructions are not text");
        out.instructions = instructions->get<std::string>();
    }

    // One stray value spoils the whole list: an app list is all texts or nothing.
    if (const auto* apps = member(json, "apps"); apps && apps->is_array()) {
        bool allText = true;
        for (const auto& app : *apps) allText = allText && app.is_string();
        if (allText) {
            for (const auto& app : *apps) out.apps.push_back(app.get<std::string>());
        }
    }

    // A runsFrom that is not an object decodes as empty, because the RunsFrom from_json returns
    // early after resetting.
    if (const auto* runsFrom = member(json, "runsFrom")) from_json(*runsFrom, out.runsFrom);
    out.builtIn = flagOr(json, "builtIn");
    out.updatedAt = textOr(json, "updatedAt", neverStamped);
    out.deleted = flagOr(json, "deleted");
    skill = std::move(out);
}

}  // namespace velmoran

// An absent member mixes in a fixed constant in place of a hash, so both slots are always filled,
// in the same order.
std::size_t std::hash<velmoran::RunsFrom>::operator()(const velmoran::RunsFrom& runsFrom) const noexcept {
    std::size_t seed = 0;
    velmoran::mix(seed, runsFrom.railStop ? std::hash<int>{}(*runsFrom.railStop) : 0x51ed27ULL);
    velmoran::mix(seed, runsFrom.key ? std::hash<std::string>{}(*runsFrom.key) : 0x7e11ULL);
    return seed;
}

std::size_t std::hash<velmoran::Skill>::operator()(const velmoran::Skill& skill) const noexcept {
    std::hash<std::string> text;
    std::size_t seed = 0;
    velmoran::mix(seed, text(skill.id));
    velmoran::mix(seed, text(skill.name));
    velmoran::mix(seed, static_cast<std::size_t>(skill.color));
    velmoran::mix(seed, text(skill.icon));
    velmoran::mix(seed, text(skill.instructions));
    // The app count is mixed before the app hashes, so the length of the list counts as well as
    // its items.
    velmoran::mix(seed, skill.apps.size());
    for (const auto& app : skill.apps) velmoran::mix(seed, text(app));
    velmoran::mix(seed, std::hash<velmoran::RunsFrom>{}(skill.runsFrom));
    velmoran::mix(seed, skill.builtIn ? 1 : 2);
    velmoran::mix(seed, text(skill.updatedAt));
    velmoran::mix(seed, skill.deleted ? 1 : 2);
    return seed;
}
