/*
 * Turns a request's words into a saved-place kind or into one particular saved place, and reads
 * and writes saved places as JSON. Every word is compared in one normal form: lower case, trimmed
 * of spaces and tabs, a leading "the " or "my " dropped, then made plain by NameMatch. Each kind's
 * words are put in that form once, into a static table, on first use. A lookup by text tries the
 * saved places' own names before their kinds. The kinds' raw strings share one index with the
 * enum's order, and the JSON code relies on that.
 */
#include "VelmoranKit/Find/SavedPlace.hpp"

#include <array>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Anchored at the start and needing the trailing space, so only a separate leading article goes;
// "theater" keeps its letters.
const Find::Pattern leadingArticle{"^(?:the|my) "};

// Position must follow SavedPlace::Kind's declaration order (work 0 through other 4), because
// rawValue and fromSavedKindRaw cast between the two by index.
constexpr std::array<std::string_view, 5> kindRaws{"work", "home", "school", "gym", "other"};

// Trims only spaces and tabs; newlines and other whitespace stay in the text.
std::string_view trimSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// Precondition: kind is one of the five declared values, since it indexes the array directly.
std::string_view rawValue(SavedPlace::Kind kind) { return kindRaws[static_cast<std::size_t>(kind)]; }

// Exact, case-sensitive match, so "Work" or an unknown word gives nothing.
std::optional<SavedPlace::Kind> fromSavedKindRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kindRaws.size(); ++i)
        if (kindRaws[i] == raw) return static_cast<SavedPlace::Kind>(i);
    return std::nullopt;
}

const std::vector<std::string_view>& SavedPlace::words(Kind kind) {
    // One vector per kind in enum order. The fifth, for other, is empty, so no word ever names
    // other. The table is built once, on the first call.
    static const std::array<std::vector<std::string_view>, 5> table{{
        {"회사", "사무실", "직장", "work", "office", "my office", "the office", "workplace", "会社", "オフィス",
         "職場", "公司", "办公室", "oficina", "bureau", "büro", "văn phòng", "công ty"},
        {"집", "우리 집", "우리집", "home", "my place", "my house", "家", "自宅", "casa", "maison", "zuhause",
         "nhà"},
        {"학교", "school", "campus", "学校", "escuela", "école", "schule", "trường"},
        {"헬스장", "헬스", "체육관", "gym", "the gym", "ジム", "健身房", "gimnasio"},
        {},
    }};
    return table[static_cast<std::size_t>(kind)];
}

// Lower-casing comes before the article pattern so "The " and "My " are caught too. Example: "  My
// Office\t" → "  my office\t" → "my office" → "office", then NameMatch::plain.
std::string SavedPlace::normal(std::string_view text) {
    const std::string lower = platform::lowercased(text);
    return NameMatch::plain(Find::replace(leadingArticle, trimSpacesAndTabs(lower), ""));
}

namespace {

// Every kind's words in normal form, made once.
const std::array<std::vector<std::string>, 5>& normalWords() {
    // Normalising the kind words once means names() only compares strings; "my office" and "the
    // office" both collapse to the same entry as "office".
    static const auto table = [] {
        std::array<std::vector<std::string>, 5> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            for (const auto word : SavedPlace::words(static_cast<SavedPlace::Kind>(i)))
                out[i].push_back(SavedPlace::normal(word));
        return out;
    }();
    return table;
}

// Exact equality on normal forms, so the caller must pass text that is already normalised.
bool names(SavedPlace::Kind kind, const std::string& normal) {
    for (const auto& word : normalWords()[static_cast<std::size_t>(kind)])
        if (word == normal) return true;
    return false;
}

}  // namespace

// Kinds are tried in enum order, so a word listed under two kinds goes to the earlier one.
std::optional<SavedPlace::Kind> SavedPlace::kindOf(std::string_view text) {
    const std::string wanted = normal(text);
    for (std::size_t i = 0; i < kindRaws.size(); ++i)
        if (names(static_cast<Kind>(i), wanted)) return static_cast<Kind>(i);
    return std::nullopt;
}

SavedPlace::Kind SavedPlace::kindFor(std::string_view text) { return kindOf(text).value_or(Kind::other); }

// Blank text (only spaces or tabs) returns nothing rather than matching a place whose name is
// empty.
std::optional<SavedPlace> SavedPlace::called(std::string_view text, const std::vector<SavedPlace>& in) {
    const std::string wanted = normal(text);
    if (wanted.empty()) return std::nullopt;
    // Names win over kinds, so a place named "Gym" is found before the first place whose kind is
    // gym. Within each pass, the first match in the vector's order is returned.
    for (const auto& saved : in)
        if (normal(saved.name) == wanted) return saved;
    for (const auto& saved : in)
        if (names(saved.kind, wanted)) return saved;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const SavedPlace& saved) {
    json = nlohmann::json::object();
    json["id"] = saved.id;
    // The kind is stored as its raw string, not as its enum number.
    json["kind"] = std::string(rawValue(saved.kind));
    json["name"] = saved.name;
    json["place"] = saved.place;
}

void from_json(const nlohmann::json& json, SavedPlace& saved) {
    // Decodes into a local and assigns only at the end, so a throw from a missing key or a bad
    // value leaves the caller's SavedPlace untouched.
    SavedPlace out;
    // The platform decodes the id as a UUID: any other text fails the file.
    const auto& id = json.at("id");
    const auto uuid = platform::uuidFromString(id.get<std::string>());
    if (!uuid) throw nlohmann::json::other_error::create(501, "saved-place id is not a UUID", &id);
    out.id = *uuid;
    const auto& raw = json.at("kind");
    // An unknown kind string is an error, not a fallback to other.
    const auto kind = fromSavedKindRaw(raw.get<std::string>());
    if (!kind) throw nlohmann::json::other_error::create(501, "unknown saved-place kind", &raw);
    out.kind = *kind;
    out.name = json.at("name").get<std::string>();
    out.place = json.at("place").get<Place>();
    saved = std::move(out);
}

}  // namespace velmoran
