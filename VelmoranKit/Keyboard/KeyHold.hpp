#pragma once
// The open long-press popup of a key.
#include <optional>
#include <string>
#include <variant>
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
        static Option alternate(std::string text) { return {Kind::text, std::move(text)}; }
        static Option skill(std::string name) { return {Kind::skill, std::move(name)}; }
        static Option number(std::string digit) { return {Kind::number, std::move(digit)}; }
        friend bool operator==(const Option&, const Option&) = default;
    };

    std::string key;
    platform::Rect keyRect;
    std::vector<Option> options;
    std::vector<platform::Rect> cells;
    std::vector<std::vector<int>> rows;
    platform::Rect panel;
    double pad = 10;
    int home = 0;
    int lit = 0;
    std::optional<platform::Point> start;
    double width = 0;

    friend bool operator==(const KeyHold&, const KeyHold&) = default;
};

}  // namespace velmoran
