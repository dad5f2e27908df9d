#pragma once
// The open language menu over the language key: its rows, fixed when it
// opens, and the lit row that follows the finger.
#include <optional>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

struct LanguageMenu {
    std::vector<KeyboardLanguage> languages;  // in list order when the menu opened
    std::vector<platform::Rect> rows;         // one per language, keyboard coordinates
    platform::Rect panel;
    std::optional<int> lit;

    friend bool operator==(const LanguageMenu&, const LanguageMenu&) = default;
};

}  // namespace velmoran
