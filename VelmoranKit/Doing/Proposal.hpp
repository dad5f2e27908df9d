#pragma once
// A write action proposed to the user as a form to confirm.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/Place.hpp"

namespace velmoran {

struct Proposal {
    // A stretch of time; an end before the start counts as unfilled.
    struct Span {
        platform::Date start;
        platform::Date end;
        bool allDay = false;
        std::string zone;  // IANA time zone it was read in
        friend bool operator==(const Span&, const Span&) = default;
    };

    struct Due {
        platform::Date date;
        bool hasTime = false;
        std::string zone;
        friend bool operator==(const Due&, const Due&) = default;
    };

    // One option picked out of a list.
    struct Choice {
        struct Option {
            std::string id;
            std::string title;
            std::string subtitle;
            std::optional<std::string> app;
            std::optional<std::string> color;  // hexadecimal text

            Option() = default;
            // Title and subtitle become one line of at most 60 characters.
            Option(std::string id, std::string_view title, std::string_view subtitle,
                   std::optional<std::string> app = std::nullopt, std::optional<std::string> color = std::nullopt);

            friend bool operator==(const Option&, const Option&) = default;
        };

        std::string selected;
        std::vector<Option> options;

        // The selected option, or nothing.
        const Option* option() const {
            for (const auto& o : options)
                if (o.id == selected) return &o;
            return nullptr;
        }

        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // The typed value of a field, one kind of each.
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Long {
        std::string text;
        friend bool operator==(const Long&, const Long&) = default;
    };
    struct DueValue {
        std::optional<Due> due;
        friend bool operator==(const DueValue&, const DueValue&) = default;
    };
    struct PlaceValue {
        std::optional<Place> place;
        friend bool operator==(const PlaceValue&, const PlaceValue&) = default;
    };
    struct Flag {
        bool on = false;
        friend bool operator==(const Flag&, const Flag&) = default;
    };
    struct Link {
        std::optional<std::string> url;
        friend bool operator==(const Link&, const Link&) = default;
    };
    using Value = std::variant<Text, Long, Span, DueValue, PlaceValue, Choice, Flag, Link>;

    // One field of the form.
    struct Field {
        // The ids every performer shares; performers may add their own.
        static constexpr std::string_view title = "title";          // text
        static constexpr std::string_view container = "container";  // choice
        static constexpr std::string_view when = "when";            // span
        static constexpr std::string_view due = "due";              // due
        static constexpr std::string_view notes = "notes";          // long
        static constexpr std::string_view place = "place";          // place
        static constexpr std::string_view link = "link";            // link

        std::string id;
        Value value = Text{};
        bool required = false;
        bool fixed = false;
        bool guessed = false;
        std::optional<std::string> label;

        // A field as a performer first offers it: not yet edited, so not guessed.
        static Field of(std::string_view id, Value value, bool required, bool fixed = false,
                        std::optional<std::string> label = std::nullopt) {
            Field out;
            out.id = std::string(id);
            out.value = std::move(value);
            out.required = required;
            out.fixed = fixed;
            out.label = std::move(label);
            return out;
        }

        friend bool operator==(const Field&, const Field&) = default;
    };

    std::string id;  // a UUID
    std::string kind;
    std::string app;
    std::vector<Field> fields;
    std::string draft;
    std::string language;
    bool fromCopied = false;
    platform::Date madeAt;

    // Every look-up takes the first field with the id.
    // The value of the field, or nothing when no field has the id.
    std::optional<Value> value(std::string_view field) const;
    // An edit of the form: nothing changes for an absent value, an unknown id
    // or a fixed field; otherwise the value replaces the old one whatever its
    // kind, the field is no longer guessed, and a chosen option that names an
    // app moves the proposal to that app.
    void setValue(std::string_view field, std::optional<Value> value);

    // The choice of the field with this id, or nothing when it is missing or
    // holds another kind of value.
    std::optional<Choice> choice(std::string_view field) const;
    // The text of a text or long field; empty otherwise.
    std::string text(std::string_view field) const;
    std::optional<Span> span() const;    // of "when"
    std::optional<Due> due() const;      // of "due"
    std::optional<Place> place() const;  // of "place"
    // The ids of the required fields still unfilled, in field order.
    std::vector<std::string> missing() const;

    friend bool operator==(const Proposal&, const Proposal&) = default;
};

// The stored form: dates as seconds since 2001, the id an upper-case UUID,
// absent optionals left out. A value is one object keyed by its kind holding
// {"_0": payload}. Reading fails as a whole (nlohmann::json::exception) on a
// missing key, a wrong type, an id that is not a UUID or a value object
// without exactly one kind key; reading cleans nothing.
void to_json(nlohmann::json& json, const Proposal::Span& span);
void from_json(const nlohmann::json& json, Proposal::Span& span);
void to_json(nlohmann::json& json, const Proposal::Due& due);
void from_json(const nlohmann::json& json, Proposal::Due& due);
void to_json(nlohmann::json& json, const Proposal::Choice::Option& option);
void from_json(const nlohmann::json& json, Proposal::Choice::Option& option);
void to_json(nlohmann::json& json, const Proposal::Choice& choice);
void from_json(const nlohmann::json& json, Proposal::Choice& choice);
void valueToJson(nlohmann::json& json, const Proposal::Value& value);
Proposal::Value valueFromJson(const nlohmann::json& json);
void to_json(nlohmann::json& json, const Proposal::Field& field);
void from_json(const nlohmann::json& json, Proposal::Field& field);
void to_json(nlohmann::json& json, const Proposal& proposal);
void from_json(const nlohmann::json& json, Proposal& proposal);

}  // namespace velmoran
