#include "VelmoranKit/Text/Dates.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

constexpr std::array<std::string_view, 5> kindNames = {"day", "week", "weekend", "month", "range"};

const Find::Pattern markerPattern{R"(⟦([0-9]+)⟧)"};

}  // namespace

std::vector<Dates::Found> Dates::marks() const {
    std::vector<Found> out;
    for (const Find::Groups& groups : Find::all(markerPattern, rest)) {
        if (groups.size() < 2 || !groups[1]) continue;
        const std::string& digits = *groups[1];
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // The reader writes only markers of existing findings; anything else
        // (a Dates built by hand) is passed over rather than trusted.
        if (error != std::errc{} || end != digits.data() + digits.size() || index >= found.size()) continue;
        out.push_back(found[index]);
    }
    return out;
}

std::vector<platform::Date> Dates::said() const {
    std::vector<platform::Date> out;
    if (unsure) return out;
    for (const Found& f : marks()) {
        const auto& days = f.kind == Kind::day ? f.days : f.said;
        out.insert(out.end(), days.begin(), days.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string_view rawValue(Dates::Kind kind) { return kindNames[static_cast<std::size_t>(kind)]; }

std::optional<Dates::Kind> fromKindRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        if (kindNames[i] == raw) return static_cast<Dates::Kind>(i);
    }
    return std::nullopt;
}

}  // namespace velmoran
