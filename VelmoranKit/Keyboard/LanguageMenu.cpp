/*
 * Lays out the language menu once, when it opens, and then tracks which row the finger lights. The
 * constructor first makes the key rectangle, width and top finite. It then picks one or two
 * columns by whether the room above the key gives each language 30 points, and fixes the row
 * rectangles and the panel in keyboard coordinates. `move` never changes that layout; it only sets
 * `lit`, testing in a fixed priority: a row, then the key, then the area near the panel, else
 * nothing. `move` takes the key rectangle afresh on each call rather than keeping one.
 */
#include "VelmoranKit/Keyboard/LanguageMenu.hpp"

#include <algorithm>
#include <cmath>

namespace velmoran {
namespace {

using platform::Point;
using platform::Rect;

constexpr double gap = 8;            // between the key's top and the panel
constexpr double rowNeed = 30;       // a row of one column needs this much room
constexpr double oneColumn = 210;
constexpr double twoColumnsAtMost = 176;
constexpr double inset = 6;
constexpr double rowCap = 40;
constexpr double side = 6.5;
constexpr double keyLead = 4;
constexpr double rowCatch = 2;
constexpr double keyCatchX = 10, keyCatchY = 8;
constexpr double panelCatch = 44;
constexpr double sideways = 0.2;

// NaN and infinities become 0, so the min/max arithmetic below always stays finite.
double finite(double v) { return std::isfinite(v) ? v : 0; }

// A key rectangle the host measured badly still lays out a finite menu.
Rect finite(Rect r) {
    return {{finite(r.minX()), finite(r.minY())}, {std::max(finite(r.width()), 0.0), std::max(finite(r.height()), 0.0)}};
}

// The first position of `language`, or none when it is absent; a menu opened on a language that is
// not in its list starts with nothing lit.
std::optional<int> indexOf(const std::vector<KeyboardLanguage>& languages, const KeyboardLanguage& language) {
    const auto at = std::find(languages.begin(), languages.end(), language);
    if (at == languages.end()) return std::nullopt;
    return static_cast<int>(at - languages.begin());
}

}  // namespace

LanguageMenu::LanguageMenu(std::vector<KeyboardLanguage> list, const KeyboardLanguage& on, Rect key, double width,
                           double top)
    : languages(std::move(list)) {
    key = finite(key);
    width = std::max(finite(width), 0.0);
    top = finite(top);
    const auto n = static_cast<double>(languages.size());
    // The height between `top` and the gap above the key, less the panel's insets. For example, a
    // key at y 300 with top -44 gives 300 - 8 + 44 - 12 = 324.
    const double room = key.minY() - gap - top - 2 * inset;
    // Two columns when one column cannot give every language 30 points: 7 languages need 210, so a
    // room of 200 splits them.
    const bool twoColumns = room < n * rowNeed;
    // A keyboard narrower than the margins, or a key with no room above it,
    // gives empty rows rather than rows of negative size.
    const double columnWidth = std::max(twoColumns ? std::min((width - 13 - 12) * 0.5, twoColumnsAtMost) : oneColumn, 0.0);
    // The insets apply once on each side of the whole panel, not per column.
    const double panelWidth = columnWidth * (twoColumns ? 2 : 1) + 2 * inset;
    // Rounded up: 7 languages give 4 rows in the first column and 3 in the second.
    const int perColumn = twoColumns ? static_cast<int>((languages.size() + 1) / 2) : static_cast<int>(languages.size());
    // The room is shared evenly, but no row is taller than 40. `max(perColumn, 1)` avoids dividing
    // by zero for an empty list. A room of 324 over 3 rows gives 108, which is capped to 40.
    const double rowHeight = std::max(std::min(room / std::max(perColumn, 1), rowCap), 0.0);
    const double panelHeight = rowHeight * perColumn + 2 * inset;
    // The panel prefers to start 4 left of the key, never below 6.5, but shifts left enough to
    // keep 6.5 clear of the right edge (never below 0). With width 402 and panel width 222: a key
    // at x 10 gives 6.5; a key at x 300 gives 173.5.
    const double panelX = std::min(std::max(width - panelWidth - side, 0.0), std::max(key.minX() - keyLead, side));
    // The panel's bottom sits exactly `gap` above the key's top; a short room can put it above
    // `top`'s y only by the clamped row heights.
    const double panelY = key.minY() - gap - panelHeight;
    rows.reserve(languages.size());
    for (int i = 0; i < static_cast<int>(languages.size()); ++i) {
        // Rows fill column by column: with 4 per column, language 5 goes to column 1, row 1.
        const int column = perColumn > 0 ? i / perColumn : 0;
        const int row = perColumn > 0 ? i % perColumn : 0;
        rows.push_back(Rect{{panelX + inset + columnWidth * column, panelY + inset + rowHeight * row},
                            {columnWidth, rowHeight}});
    }
    panel = Rect{{panelX, panelY}, {panelWidth, panelHeight}};
    // The lit row starts on the language in use, found by value in the list.
    lit = indexOf(languages, on);
}

// The tests run in order and the first that hits wins. Rows widened 2 points sideways catch a
// finger in the gap between columns before the key or the panel area is tried.
void LanguageMenu::move(Point to, Rect key, const KeyboardLanguage& on) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].insetBy(-rowCatch, 0).contains(to)) {
            lit = static_cast<int>(i);
            return;
        }
    }
    // Back on the key, with 10 and 8 points of slack, the lit row returns to `on`, the language in
    // use.
    if (key.insetBy(-keyCatchX, -keyCatchY).contains(to)) {
        lit = indexOf(languages, on);
        return;
    }
    // Within 44 points of the panel, the row whose centre is nearest lights up. Horizontal
    // distance counts one fifth, so the finger's height mostly decides the row. Ties keep the
    // earlier row because the comparison is strict.
    if (panel.insetBy(-panelCatch, -panelCatch).contains(to)) {
        std::optional<int> nearest;
        double best = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const double d = std::abs(rows[i].midY() - to.y) + sideways * std::abs(rows[i].midX() - to.x);
            if (!nearest || d < best) {
                nearest = static_cast<int>(i);
                best = d;
            }
        }
        // With no rows, `nearest` stays empty and nothing is lit.
        lit = nearest;
        return;
    }
    // Anywhere farther away, nothing is lit.
    lit = std::nullopt;
}

}  // namespace velmoran
