#pragma once
// What the connectors share in reading the services' event and item times.
#include <optional>
#include <string_view>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct EventsPage {
    struct Moment {
        // An ISO 8601 date-time that carries its zone ("Z" or an offset),
        // with or without a fraction (Graph writes seven digits); nothing
        // for a text without a zone or that is no such date-time.
        static std::optional<platform::Date> withOffset(std::optional<std::string_view> text);
    };
};

}  // namespace velmoran
