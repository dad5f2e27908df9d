#pragma once
// Key presses of the word in progress, as the crossover engine keeps them.
#include <optional>
#include <string>

#include "Platform/Foundation/Geometry.hpp"

namespace velmoran {

struct CrossoverPress {
    enum class Kind { letter, shift, deleteKey, mark };
    enum class Shift { off, automatic, byHand, locked, held };

    Kind kind = Kind::letter;
    platform::Point point;  // keyboard coordinates
    std::string key;        // the key hit on the typed layout; empty for shift and delete
    std::string text;       // what it typed, shift applied
    Shift shift = Shift::off;
    std::optional<std::string> alternate;
    bool repeated = false;  // an automatic repeat of a held key
    double time = 0;

    friend bool operator==(const CrossoverPress&, const CrossoverPress&) = default;
};

}  // namespace velmoran
