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

    LanguageMenu() = default;
    // Lays the menu out above the language key `key` on a keyboard `width`
    // wide; `top` is the least y the panel may reach (negative above the
    // keys). The row of `on` starts lit.
    LanguageMenu(std::vector<KeyboardLanguage> languages, const KeyboardLanguage& on, platform::Rect key, double width,
                 double top);

    // Lights the row under the finger: a row, the key (back to `on`), the
    // nearest row near the panel, or none far away.
    void move(platform::Point to, platform::Rect key, const KeyboardLanguage& on);

    friend bool operator==(const LanguageMenu&, const LanguageMenu&) = default;
};

}  // namespace velmoran
