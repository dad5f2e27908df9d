#pragma once
// A write action proposed to the user as a form to confirm.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct Proposal {
    // One field of the form. Its typed value belongs with the actions that
    // fill and read it.
    struct Field {
        std::string id;
        bool required = false;
        bool fixed = false;
        bool guessed = false;
        std::optional<std::string> label;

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

    friend bool operator==(const Proposal&, const Proposal&) = default;
};

}  // namespace velmoran
