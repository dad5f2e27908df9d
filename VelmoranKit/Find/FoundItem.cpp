/*
 * Maps form kinds to raw strings and shown labels, normalises text to one line, and encodes items
 * as JSON and back. Kinds are turned into strings by their enum value, used as an index into two
 * parallel nine-entry arrays. The constructor passes title, subtitle and detail through line.
 * Encoding writes the optional fields only when they are present. Decoding requires id, app,
 * title, subtitle, detail, forms and isCertain, treats a missing or null optional key as absent,
 * and keeps the text fields as read, without line.
 */
#include "VelmoranKit/Find/FoundItem.hpp"

#include <array>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Lists U+2028 and U+2029 beside \s so that both separators fold into the same single space as
// other white space.
const Find::Pattern blankRun{R"([\s\u2028\u2029]+)"};

// Indexed by the Kind value, so the order must match the enum's declaration (whole to answer):
// rawValue and fromFormKindRaw cast between index and kind.
constexpr std::array<std::string_view, 9> kinds{"whole", "title", "address", "link", "phone",
                                                 "date",  "state", "text",    "answer"};
// Parallel to kinds: labels[i] is the key that Words::shown turns into the label for kinds[i].
constexpr std::array<std::string_view, 9> labels{"All of it", "Name", "Address", "Link", "Phone",
                                                  "Date",      "Status", "Text", "Answer only"};

// Zero-width space and non-joiner, the two direction marks, the embeddings and overrides
// U+202A–U+202E, and the isolates U+2066–U+2069; U+200D is not in the set, so joined sequences
// survive.
bool isInvisible(char32_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string_view rawValue(FoundItem::Form::Kind kind) { return kinds[static_cast<std::size_t>(kind)]; }

// The match is exact and case-sensitive, so "Title" yields nothing; the index becomes the kind
// only because kinds follows the enum's order.
std::optional<FoundItem::Form::Kind> fromFormKindRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == raw) return static_cast<FoundItem::Form::Kind>(i);
    return std::nullopt;
}

std::string_view FoundItem::Form::id() const { return rawValue(kind); }

std::string FoundItem::Form::label() const { return Words::shown(labels[static_cast<std::size_t>(kind)]); }

FoundItem::FoundItem(std::string id, std::string app, std::string_view title, std::string_view subtitle,
                     std::string_view detail, std::optional<std::string> link, std::optional<platform::Date> date,
                     std::optional<std::string> state, std::optional<Place> place, std::vector<Form> forms,
                     bool isCertain)
    : id(std::move(id)),
      app(std::move(app)),
      title(line(title, 120)),
      subtitle(line(subtitle, 120)),
      detail(line(detail, 40)),
      link(std::move(link)),
      date(date),
      state(std::move(state)),
      place(std::move(place)),
      forms(std::move(forms)),
      isCertain(isCertain) {}

std::string FoundItem::line(std::string_view text, std::size_t limit) {
    std::u32string kept;
    kept.reserve(text.size());
    for (const char32_t c : platform::toUtf32(text))
        if (!isInvisible(c)) kept.push_back(c);
    const std::string folded = Find::replace(blankRun, platform::fromUtf32(kept), " ");
    // The cut comes after trimming, so leading blanks never count against the limit;
    // prefixCharacters counts characters, not bytes.
    return std::string(platform::prefixCharacters(platform::trimWhitespaceAndNewlines(folded), limit));
}

void to_json(nlohmann::json& json, const FoundItem::Form& form) {
    json = nlohmann::json{{"kind", std::string(rawValue(form.kind))}, {"text", form.text}};
}

void from_json(const nlohmann::json& json, FoundItem::Form& form) {
    const auto& raw = json.at("kind");
    const auto kind = fromFormKindRaw(raw.get<std::string>());
    // An unknown kind throws other_error 501 pointing at the "kind" value instead of falling back
    // to whole.
    if (!kind) throw nlohmann::json::other_error::create(501, "unknown form kind", &raw);
    form = FoundItem::Form(*kind, json.at("text").get<std::string>());
}

void to_json(nlohmann::json& json, const FoundItem& item) {
    json = nlohmann::json::object();
    json["id"] = item.id;
    json["app"] = item.app;
    json["title"] = item.title;
    json["subtitle"] = item.subtitle;
    json["detail"] = item.detail;
    if (item.link) json["link"] = *item.link;
    // Stored as the plain number secondsSince2001; from_json reads it back as a double.
    if (item.date) json["date"] = item.date->secondsSince2001;
    if (item.state) json["state"] = *item.state;
    if (item.place) json["place"] = *item.place;
    json["forms"] = item.forms;
    json["isCertain"] = item.isCertain;
}

void from_json(const nlohmann::json& json, FoundItem& item) {
    // Fields are read into a fresh item and moved in only at the end, so any throw leaves `item`
    // unchanged.
    FoundItem out;
    out.id = json.at("id").get<std::string>();
    out.app = json.at("app").get<std::string>();
    out.title = json.at("title").get<std::string>();
    out.subtitle = json.at("subtitle").get<std::string>();
    out.detail = json.at("detail").get<std::string>();
    if (auto link = json.find("link"); link != json.end() && !link->is_null()) out.link = link->get<std::string>();
    if (auto date = json.find("date"); date != json.end() && !date->is_null()) {
        if (!date->is_number()) throw nlohmann::json::type_error::create(302, "date is not a number", &*date);
        out.date = platform::Date{date->get<double>()};
    }
    if (auto state = json.find("state"); state != json.end() && !state->is_null())
        out.state = state->get<std::string>();
    if (auto place = json.find("place"); place != json.end() && !place->is_null())
        out.place = place->get<Place>();
    out.forms = json.at("forms").get<std::vector<FoundItem::Form>>();
    const auto& certain = json.at("isCertain");
    // A number or string here throws type_error 302 instead of being converted to a flag.
    if (!certain.is_boolean()) throw nlohmann::json::type_error::create(302, "isCertain is not a flag", &certain);
    out.isCertain = certain.get<bool>();
    item = std::move(out);
}

}  // namespace velmoran
