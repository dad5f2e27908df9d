#pragma once
// One thing a run found for the user, with the forms in which it can be
// inserted into the field.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/Place.hpp"

namespace velmoran {

struct FoundItem {
    struct Form {
        enum class Kind { whole, title, address, link, phone, date, state, text, answer };
        Kind kind = Kind::whole;
        std::string text;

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

    // The item's first form of `kind`, or nothing.
    const Form* form(Form::Kind kind) const {
        for (const auto& f : forms)
            if (f.kind == kind) return &f;
        return nullptr;
    }

    friend bool operator==(const FoundItem&, const FoundItem&) = default;
};

}  // namespace velmoran
