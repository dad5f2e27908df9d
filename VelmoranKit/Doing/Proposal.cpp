/*
 * Implements the look-ups and edits of a proposal form and its stored JSON form. Every accessor
 * goes through firstField, so a later field with a duplicate id is never seen. missing() tests
 * each required field with unfilled, whose rule depends on the value's kind. Writing turns each
 * Value into an object keyed by the name at its variant index in kindNames, and reading reverses
 * that lookup. Each from_json builds a local and moves it into the target only after every key has
 * been read, so a throw leaves the target unchanged.
 */
#include "VelmoranKit/Doing/Proposal.hpp"

#include <array>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

using nlohmann::json;

// Only this constructor shapes title and subtitle; the default constructor, which from_json uses,
// keeps stored text exactly as read.
Proposal::Choice::Option::Option(std::string id, std::string_view title, std::string_view subtitle,
                                 std::optional<std::string> app, std::optional<std::string> color)
    : id(std::move(id)),
      title(FoundItem::line(title, 60)),
      subtitle(FoundItem::line(subtitle, 60)),
      app(std::move(app)),
      color(std::move(color)) {}

namespace {

// Serves both const and mutable field vectors. The cast gives the null return the same pointer
// type as the match, so auto* deduces one type. decltype does not evaluate fields.front(), so an
// empty vector is fine.
template <typename Fields>
auto* firstField(Fields& fields, std::string_view id) {
    for (auto& f : fields)
        if (f.id == id) return &f;
    return static_cast<decltype(&fields.front())>(nullptr);
}

// The rule differs by kind. A span whose end equals its start counts as filled. A choice whose
// selected id matches no option, including one with no options, is unfilled. A flag is never
// unfilled.
bool unfilled(const Proposal::Value& value) {
    struct Visitor {
        bool operator()(const Proposal::Text& v) const { return platform::isBlank(v.text); }
        bool operator()(const Proposal::Long& v) const { return platform::isBlank(v.text); }
        bool operator()(const Proposal::Span& v) const { return v.end < v.start; }
        bool operator()(const Proposal::DueValue& v) const { return !v.due; }
        bool operator()(const Proposal::PlaceValue& v) const { return !v.place; }
        bool operator()(const Proposal::Choice& v) const { return v.option() == nullptr; }
        bool operator()(const Proposal::Flag&) const { return false; }
        bool operator()(const Proposal::Link& v) const { return !v.url; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace

// Returns a copy of the first matching field's value, of whatever kind it holds.
std::optional<Proposal::Value> Proposal::value(std::string_view field) const {
    if (const Field* f = firstField(fields, field)) return f->value;
    return std::nullopt;
}

// The new value's kind is not checked against the old one. guessed is cleared even when the value
// is unchanged.
void Proposal::setValue(std::string_view field, std::optional<Value> value) {
    if (!value) return;
    Field* f = firstField(fields, field);
    if (!f || f->fixed) return;
    f->value = std::move(*value);
    f->guessed = false;
    // Example: an option with app "notes" sets app to "notes". An option without an app, or a
    // selection that matches no option, leaves app as it was.
    if (const auto* choice = std::get_if<Choice>(&f->value))
        if (const auto* option = choice->option(); option && option->app) app = *option->app;
}

std::optional<Proposal::Choice> Proposal::choice(std::string_view field) const {
    if (const Field* f = firstField(fields, field))
        if (const auto* choice = std::get_if<Choice>(&f->value)) return *choice;
    return std::nullopt;
}

// A text and a long field both give their text. A missing field and any other kind both give the
// same empty string.
std::string Proposal::text(std::string_view field) const {
    if (const Field* f = firstField(fields, field)) {
        if (const auto* text = std::get_if<Text>(&f->value)) return text->text;
        if (const auto* text = std::get_if<Long>(&f->value)) return text->text;
    }
    return {};
}

// If the first "when" field holds another kind, the result is nothing even when a later "when"
// field holds a span.
std::optional<Proposal::Span> Proposal::span() const {
    if (const Field* f = firstField(fields, Field::when))
        if (const auto* span = std::get_if<Span>(&f->value)) return *span;
    return std::nullopt;
}

// A DueValue with no due gives nothing, the same as a missing field.
std::optional<Proposal::Due> Proposal::due() const {
    if (const Field* f = firstField(fields, Field::due))
        if (const auto* due = std::get_if<DueValue>(&f->value)) return due->due;
    return std::nullopt;
}

std::optional<Place> Proposal::place() const {
    if (const Field* f = firstField(fields, Field::place))
        if (const auto* place = std::get_if<PlaceValue>(&f->value)) return place->place;
    return std::nullopt;
}

// Each required field is tested in vector order, so duplicate ids can appear more than once.
std::vector<std::string> Proposal::missing() const {
    std::vector<std::string> ids;
    for (const auto& f : fields)
        if (f.required && unfilled(f.value)) ids.push_back(f.id);
    return ids;
}

// --- stored form -------------------------------------------------------------

namespace {

// Throws a json other_error (id 501) that carries the offending object. [[noreturn]] lets callers
// use it where a throw is expected.
[[noreturn]] void refuse(const json& at, const std::string& why) {
    throw json::other_error::create(501, why, &at);
}

// A missing key throws from at(). Integer and floating numbers are both accepted as seconds since
// 2001.
double dateAt(const json& object, const char* key) {
    const json& value = object.at(key);
    if (!value.is_number()) throw json::type_error::create(302, std::string(key) + " is not a number", &value);
    return value.get<double>();
}

// Optional keys may be missing or null.
const json* present(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// The order must match the alternatives of Proposal::Value. valueToJson indexes this array by
// value.index(), and valueFromJson switches on the position, so reordering either side misreads
// stored data.
constexpr std::array<const char*, 8> kindNames = {"text", "long", "span", "due", "place", "choice", "flag", "link"};

}  // namespace

// zone is always written, even when empty, because from_json requires the key.
void to_json(json& out, const Proposal::Span& span) {
    out = json{{"start", span.start.secondsSince2001},
               {"end", span.end.secondsSince2001},
               {"allDay", span.allDay},
               {"zone", span.zone}};
}

void from_json(const json& in, Proposal::Span& span) {
    Proposal::Span read;
    read.start = platform::Date{dateAt(in, "start")};
    read.end = platform::Date{dateAt(in, "end")};
    read.allDay = in.at("allDay").get<bool>();
    read.zone = in.at("zone").get<std::string>();
    span = std::move(read);
}

void to_json(json& out, const Proposal::Due& due) {
    out = json{{"date", due.date.secondsSince2001}, {"hasTime", due.hasTime}, {"zone", due.zone}};
}

void from_json(const json& in, Proposal::Due& due) {
    Proposal::Due read;
    read.date = platform::Date{dateAt(in, "date")};
    read.hasTime = in.at("hasTime").get<bool>();
    read.zone = in.at("zone").get<std::string>();
    due = std::move(read);
}

// An absent app or color is left out. present() on reading treats a missing key and a null alike.
void to_json(json& out, const Proposal::Choice::Option& option) {
    out = json{{"id", option.id}, {"title", option.title}, {"subtitle", option.subtitle}};
    if (option.app) out["app"] = *option.app;
    if (option.color) out["color"] = *option.color;
}

void from_json(const json& in, Proposal::Choice::Option& option) {
    Proposal::Choice::Option read;
    read.id = in.at("id").get<std::string>();
    read.title = in.at("title").get<std::string>();
    read.subtitle = in.at("subtitle").get<std::string>();
    if (const json* app = present(in, "app")) read.app = app->get<std::string>();
    if (const json* color = present(in, "color")) read.color = color->get<std::string>();
    option = std::move(read);
}

void to_json(json& out, const Proposal::Choice& choice) {
    out = json{{"selected", choice.selected}, {"options", choice.options}};
}

// selected is read as stored and need not name any option.
void from_json(const json& in, Proposal::Choice& choice) {
    Proposal::Choice read;
    read.selected = in.at("selected").get<std::string>();
    const json& options = in.at("options");
    if (!options.is_array()) throw json::type_error::create(302, "options is not an array", &options);
    read.options = options.get<std::vector<Proposal::Choice::Option>>();
    choice = std::move(read);
}

// Example: Text{"hi"} becomes {"text":{"_0":"hi"}}, Flag{false} becomes {"flag":{"_0":false}}, and
// a DueValue without a due becomes {"due":{}}.
void valueToJson(json& out, const Proposal::Value& value) {
    json payload = json::object();
    struct Visitor {
        json& payload;
        void operator()(const Proposal::Text& v) const { payload["_0"] = v.text; }
        void operator()(const Proposal::Long& v) const { payload["_0"] = v.text; }
        void operator()(const Proposal::Span& v) const { payload["_0"] = v; }
        void operator()(const Proposal::DueValue& v) const {
            if (v.due) payload["_0"] = *v.due;
        }
        void operator()(const Proposal::PlaceValue& v) const {
            if (v.place) payload["_0"] = *v.place;
        }
        void operator()(const Proposal::Choice& v) const { payload["_0"] = v; }
        void operator()(const Proposal::Flag& v) const { payload["_0"] = v.on; }
        void operator()(const Proposal::Link& v) const {
            if (v.url) payload["_0"] = *v.url;
        }
    };
    std::visit(Visitor{payload}, value);
    out = json::object();
    out[kindNames[value.index()]] = std::move(payload);
}

// Keys that are not kind names are ignored. Example: {"text":{…},"x":1} reads as text, but
// {"text":{…},"link":{…}} gives found 2 and is refused, as is an object with no kind key.
Proposal::Value valueFromJson(const json& in) {
    if (!in.is_object()) throw json::type_error::create(302, "a value is not an object", &in);
    std::size_t kind = kindNames.size();
    int found = 0;
    for (std::size_t i = 0; i < kindNames.size(); ++i)
        if (in.contains(kindNames[i])) {
            kind = i;
            ++found;
        }
    if (found != 1) refuse(in, "Invalid number of keys found, expected one.");
    const json& payload = in.at(kindNames[kind]);
    if (!payload.is_object()) throw json::type_error::create(302, "a value's payload is not an object", &payload);
    // Only due, place and link use inner, so a missing or null "_0" gives them an empty value. The
    // other kinds require "_0" through at().
    const json* inner = present(payload, "_0");
    switch (kind) {
        case 0: return Proposal::Text{payload.at("_0").get<std::string>()};
        case 1: return Proposal::Long{payload.at("_0").get<std::string>()};
        case 2: return payload.at("_0").get<Proposal::Span>();
        case 3: {
            if (!inner) return Proposal::DueValue{};
            // Read in place, not with get<Due>(): clang takes a class nested
            // in one still being defined, with member initialisers, as not
            // default-constructible, and keeps that answer.
            Proposal::Due due;
            from_json(*inner, due);
            return Proposal::DueValue{std::move(due)};
        }
        case 4: return Proposal::PlaceValue{inner ? std::optional(inner->get<Place>()) : std::nullopt};
        case 5: return payload.at("_0").get<Proposal::Choice>();
        case 6: return Proposal::Flag{payload.at("_0").get<bool>()};
        // Here kind is 7: found being exactly one guarantees kind is below kindNames.size().
        default: return Proposal::Link{inner ? std::optional(inner->get<std::string>()) : std::nullopt};
    }
}

// An absent label is left out. The other flags are always written because from_json requires them.
void to_json(json& out, const Proposal::Field& field) {
    json value;
    valueToJson(value, field.value);
    out = json{{"id", field.id},
               {"value", std::move(value)},
               {"required", field.required},
               {"fixed", field.fixed},
               {"guessed", field.guessed}};
    if (field.label) out["label"] = *field.label;
}

void from_json(const json& in, Proposal::Field& field) {
    Proposal::Field read;
    read.id = in.at("id").get<std::string>();
    read.value = valueFromJson(in.at("value"));
    read.required = in.at("required").get<bool>();
    read.fixed = in.at("fixed").get<bool>();
    read.guessed = in.at("guessed").get<bool>();
    if (const json* label = present(in, "label")) read.label = label->get<std::string>();
    field = std::move(read);
}

void to_json(json& out, const Proposal& proposal) {
    out = json{{"id", proposal.id},
               {"kind", proposal.kind},
               {"app", proposal.app},
               {"fields", proposal.fields},
               {"draft", proposal.draft},
               {"language", proposal.language},
               {"fromCopied", proposal.fromCopied},
               {"madeAt", proposal.madeAt.secondsSince2001}};
}

// The stored id is uuidFromString's output, not the raw text. take() compares ids parsed the same
// way.
void from_json(const json& in, Proposal& proposal) {
    Proposal read;
    const auto id = platform::uuidFromString(in.at("id").get<std::string>());
    if (!id) refuse(in, "id is not a UUID");
    read.id = *id;
    read.kind = in.at("kind").get<std::string>();
    read.app = in.at("app").get<std::string>();
    const json& fields = in.at("fields");
    if (!fields.is_array()) throw json::type_error::create(302, "fields is not an array", &fields);
    read.fields = fields.get<std::vector<Proposal::Field>>();
    read.draft = in.at("draft").get<std::string>();
    read.language = in.at("language").get<std::string>();
    read.fromCopied = in.at("fromCopied").get<bool>();
    read.madeAt = platform::Date{dateAt(in, "madeAt")};
    proposal = std::move(read);
}

}  // namespace velmoran
