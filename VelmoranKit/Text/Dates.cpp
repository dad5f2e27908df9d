/*
 * Recovers what the markers in a reading's text refer to, and the days the text states.
 * markerDigits scans `rest` for digit runs enclosed in the marker brackets. marks turns each run
 * into an index into `found` and skips any that does not parse or is out of range. said gathers
 * days from those findings, then sorts them and removes duplicates. rawValue and fromKindRaw
 * convert between Kind and its name by position in kindNames.
 */
#include "VelmoranKit/Text/Dates.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace velmoran {

namespace {

// Must follow the order of Kind, since both conversions index by position: Kind::weekend is 2,
// "weekend".
constexpr std::array<std::string_view, 5> kindNames = {"day", "week", "weekend", "month", "range"};

constexpr std::string_view open = "⟦";
constexpr std::string_view close = "⟧";

// The digits of every marker ("⟦12⟧"), left to right.
std::vector<std::string_view> markerDigits(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
        const std::size_t first = at + open.size();
        std::size_t end = first;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > first && text.substr(end, close.size()) == close) {
            out.push_back(text.substr(first, end - first));
            // Continue after the closing bracket, so "⟦12⟧⟦3⟧" yields "12" then "3".
            at = end + close.size();
        } else {
            // A bracket without digits and a close, as in "⟦x", is passed over and the search
            // resumes after it.
            at = first;
        }
    }
    return out;
}

}  // namespace

std::vector<Dates::Found> Dates::marks() const {
    std::vector<Found> out;
    if (found.empty()) return out;
    for (const std::string_view digits : markerDigits(rest)) {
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
        // A day finding gives its days; a span gives only the days the text states inside it.
        const auto& days = f.kind == Kind::day ? f.days : f.said;
        out.insert(out.end(), days.begin(), days.end());
    }
    // unique drops only adjacent duplicates, so sort first; two markers of one finding would
    // otherwise repeat its days.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string_view rawValue(Dates::Kind kind) { return kindNames[static_cast<std::size_t>(kind)]; }

std::optional<Dates::Kind> fromKindRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kindNames.size(); ++i) {
        // Exact, case-sensitive match; an unknown name gives nullopt.
        if (kindNames[i] == raw) return static_cast<Dates::Kind>(i);
    }
    return std::nullopt;
}

}  // namespace velmoran
