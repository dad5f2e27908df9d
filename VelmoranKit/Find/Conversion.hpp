#pragma once
// What the converter works out: the records every reader and the conversion
// finder speak in, and the placeholders the readers leave in a text where
// they marked an amount.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/Zone.hpp"

namespace velmoran {

struct Conversion {
    // An amount of currency `from` (upper-case code), to be shown in `to`.
    struct Money {
        double amount = 0;
        std::string from;
        std::optional<std::string> to;
        friend bool operator==(const Money&, const Money&) = default;
    };
    // The rate of one unit of `from` in `to`.
    struct Rate {
        std::string from;
        std::optional<std::string> to;
        friend bool operator==(const Rate&, const Rate&) = default;
    };
    // A quantity in the measure with symbol `from`, to be shown in `to`.
    struct Measured {
        double amount = 0;
        std::string from;
        std::optional<std::string> to;
        friend bool operator==(const Measured&, const Measured&) = default;
    };
    // A clock time (minutes after midnight, 0 to 1439) read in `from` and
    // shown in `to`; an absent zone is the user's own, never both.
    struct Clock {
        int minutes = 0;
        std::optional<Zone> from;
        std::optional<Zone> to;
        friend bool operator==(const Clock&, const Clock&) = default;
    };
    // The time now in a zone.
    struct Now {
        Zone zone;
        friend bool operator==(const Now&, const Now&) = default;
    };
    // A tip of `percent` on `bill`, shared by `people` or not shared.
    struct Tip {
        double percent = 0;
        double bill = 0;
        std::optional<int> people;
        std::optional<std::string> currency;
        friend bool operator==(const Tip&, const Tip&) = default;
    };
    // A small computation already worked out: the line to show and the result alone.
    struct Worked {
        std::string line;
        std::string answer;
        friend bool operator==(const Worked&, const Worked&) = default;
    };
    // The day some days, weeks, months or years away from an anchor.
    struct Day {
        platform::Date date;
        friend bool operator==(const Day&, const Day&) = default;
    };
    // A day, today or later, to count down to.
    struct Until {
        platform::Date date;
        friend bool operator==(const Until&, const Until&) = default;
    };

    std::variant<Money, Rate, Measured, Clock, Now, Tip, Worked, Day, Until> value;

    template <class Case>
    const Case* as() const { return std::get_if<Case>(&value); }

    friend bool operator==(const Conversion&, const Conversion&) = default;
};

// A marked span of a request text is replaced by "⟦", a kind letter (m an
// amount of money, c a currency, q a quantity with its unit, u a unit, t a
// clock time, z a zone, h the user's own place), the circled digit of the
// mark's position (① for the first) and "⟧". Readers capture the digit with
// "(.)" and find the mark by its index.
namespace Placeholder {
inline constexpr std::size_t most = 20;
inline constexpr char32_t firstIndex = U'\u2460';
// The placeholder of the mark at `index` (0 for the first; below `most`).
std::string make(char kind, std::size_t index);
// The index a captured digit stands for: its first scalar less U+2460;
// nothing for an empty capture or a scalar below U+2460. The caller checks
// it against its list of marks.
std::optional<std::size_t> index(std::string_view capture);
}  // namespace Placeholder

}  // namespace velmoran
