#pragma once
// What the date reader made of a text: the text with every date expression it
// took replaced by a numbered marker ("⟦0⟧", "⟦1⟧", ...), every finding in the
// order it was made (a finding's index is the number in its marker), and
// whether the reading may be incomplete or self-contradictory.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"

namespace velmoran {

struct Dates {
    enum class Kind { day, week, weekend, month, range };

    struct Found {
        // Starts of days in the reader's calendar, ascending.
        std::vector<platform::Date> days;
        Kind kind = Kind::day;
        // The text fixes the day by the calendar rather than counting from today.
        bool absolute = false;
        // A month and day without a year, whose year the reader chose.
        bool yearless = false;
        // For spans: the days the text itself states inside the span.
        std::vector<platform::Date> said;

        friend bool operator==(const Found&, const Found&) = default;
    };

    std::string rest;
    std::vector<Found> found;
    bool unsure = false;

    // The findings the markers in `rest` refer to, in marker order.
    std::vector<Found> marks() const;
    // The sorted distinct days the text states; empty when unsure.
    std::vector<platform::Date> said() const;

    friend bool operator==(const Dates&, const Dates&) = default;
};

std::string_view rawValue(Dates::Kind kind);
std::optional<Dates::Kind> fromKindRaw(std::string_view raw);

}  // namespace velmoran
