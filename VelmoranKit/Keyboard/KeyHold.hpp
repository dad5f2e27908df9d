#pragma once
// The open long-press popup of a key: its options, their rows, cells and
// panel in keyboard coordinates, and which option the finger is on.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"

namespace velmoran {

struct KeyHold {
    // base(String), text(String), skill(name:), number(String).
    struct Option {
        enum class Kind { base, text, skill, number };
        Kind kind = Kind::base;
        std::string value;  // the text, or the skill's name

        static Option base(std::string text) { return {Kind::base, std::move(text)}; }
        static Option text(std::string text) { return {Kind::text, std::move(text)}; }
        static Option skill(std::string name) { return {Kind::skill, std::move(name)}; }
        static Option number(std::string digit) { return {Kind::number, std::move(digit)}; }
        friend bool operator==(const Option&, const Option&) = default;
    };

    std::string key;
    platform::Rect keyRect;
    std::vector<Option> options;
    std::vector<platform::Rect> cells;
    std::vector<std::vector<int>> rows;  // row 0 nearest the key, later rows above it
    platform::Rect panel;
    double pad = 10;
    int home = 0;
    int lit = 0;
    std::optional<platform::Point> start;
    double width = 0;

    KeyHold() = default;
    // Lays the popup out above the key; `top` is the highest y it may reach.
    KeyHold(std::string key, platform::Rect keyRect, std::vector<Option> options, std::vector<std::vector<int>> rows,
            int home, double width, double top);

    // The option under a finger, or none when the finger left the popup downwards.
    std::optional<int> option(platform::Point at) const;
    // A finger's x, stretched so that a popup pushed in from the keyboard's
    // edge can be crossed with the room the finger has.
    double across(double x) const;
    // How many key widths an option takes.
    static double units(const Option& option);

    friend bool operator==(const KeyHold&, const KeyHold&) = default;

private:
    double rowUnits(const std::vector<int>& row) const;
};

}  // namespace velmoran

namespace velmoran {
enum class KeyPage;
struct KeyboardLanguage;

namespace KeyAlternates {
// Another language's alternates for a key: its first layout, with the dollar
// keys ("en" for a code the catalogue does not hold).
std::vector<std::vector<std::string>> rows(const std::string& key, KeyPage page, const KeyboardLanguage& language,
                                           bool shifted);
bool offers(const std::string& key, KeyPage page, const KeyboardLanguage& language, bool shifted);
}  // namespace KeyAlternates

}  // namespace velmoran
