#pragma once
// The normalised form of a short request that every calendar, reminder and
// app question reader works on, and the reading that makes it.
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran::Asking {

// A short request lower-cased, each date expression replaced by "¤" and each
// clock time or part of day by "◷", trailing punctuation and laughter gone.
struct Plain {
    std::string text;       // never empty
    bool question = false;  // it ended as a question
    bool korean = false;    // it holds Hangul

    friend bool operator==(const Plain&, const Plain&) = default;
};

inline constexpr std::string_view dateMarker = "¤";
inline constexpr std::string_view timeMarker = "◷";

// None for an empty, multi-line or over-long request, or an unsure date reading.
std::optional<Plain> plain(std::string_view request, platform::Date now, const platform::Calendar& calendar);

}  // namespace velmoran::Asking
