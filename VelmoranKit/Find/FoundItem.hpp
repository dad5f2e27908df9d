#pragma once
// One thing a look-up found for the user, with the forms in which it can be
// inserted into the field.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/Place.hpp"

namespace velmoran {

struct FoundItem {
    struct Form {
        enum class Kind { whole, title, address, link, phone, date, state, text, answer };
        Kind kind = Kind::whole;
        std::string text;

        Form() = default;
        Form(Kind kind, std::string text) : kind(kind), text(std::move(text)) {}

        // The kind's raw value: two forms of one kind share it.
        std::string_view id() const;
        // The kind's name in the interface language ("All of it", "Name", ...).
        std::string label() const;

        friend bool operator==(const Form&, const Form&) = default;
    };

    std::string id;
    std::string app;
    std::string title;
    std::string subtitle;
    std::string detail;
    std::optional<std::string> link;  // a URL
    std::optional<platform::Date> date;
    std::optional<std::string> state;
    std::optional<Place> place;
    std::vector<Form> forms;
    bool isCertain = false;

    FoundItem() = default;
    // Makes title and subtitle one line of at most 120 characters and detail
    // one of at most 40; decoding keeps what it reads as it is.
    FoundItem(std::string id, std::string app, std::string_view title, std::string_view subtitle,
              std::string_view detail, std::optional<std::string> link, std::optional<platform::Date> date,
              std::optional<std::string> state, std::optional<Place> place, std::vector<Form> forms,
              bool isCertain);

    // A text as one line: invisible direction and width controls dropped
    // (the zero-width joiner stays), runs of white space and line or
    // paragraph separators made one space, trimmed, and cut to `limit`
    // characters.
    static std::string line(std::string_view text, std::size_t limit);

    // The item's first form of `kind`, or nothing.
    const Form* form(Form::Kind kind) const {
        for (const auto& f : forms)
            if (f.kind == kind) return &f;
        return nullptr;
    }

    friend bool operator==(const FoundItem&, const FoundItem&) = default;
};

std::string_view rawValue(FoundItem::Form::Kind kind);
std::optional<FoundItem::Form::Kind> fromFormKindRaw(std::string_view raw);

void to_json(nlohmann::json& json, const FoundItem::Form& form);
void from_json(const nlohmann::json& json, FoundItem::Form& form);
// Absent link, date, state and place are left out; the other keys are
// required when decoding (nlohmann::json::exception otherwise).
void to_json(nlohmann::json& json, const FoundItem& item);
void from_json(const nlohmann::json& json, FoundItem& item);

}  // namespace velmoran
