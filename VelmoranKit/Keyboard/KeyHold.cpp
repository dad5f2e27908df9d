/*
 * Lays out a key's long-press popup and maps a finger onto it. The constructor drops bad indexes
 * and measures the room above the key. It then merges or splits the rows to fit that room, sizes
 * the cells from each option's units, places the panel over the home option and fills the cells.
 * option and across then read those cells, the panel and start. KeyAlternates takes a language's
 * alternates from its first catalogue layout, falling back to English.
 */
#include "VelmoranKit/Keyboard/KeyHold.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

double KeyHold::units(const Option& option) {
    // Every option but a skill takes one unit. A skill's name counts 8.2 per ASCII character (CRLF
    // as one) and 14 per other: "Polish" gives (49.2 + 40) / 37.5 ≈ 2.38 units, "Hi" clamps up to
    // 2 and a 15-letter ASCII name down to 3.4.
    if (option.kind != Option::Kind::skill) return 1;
    double sum = 0;
    for (std::string_view character : platform::characters(option.value)) {
        const bool ascii = character == "\r\n" || (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80);
        sum += ascii ? 8.2 : 14;
    }
    return std::clamp((sum + 40) / 37.5, 2.0, 3.4);
}

double KeyHold::rowUnits(const std::vector<int>& row) const {
    double sum = 0;
    // Indexes are taken as valid; the constructor has already dropped those that name no option.
    for (int i : row) sum += units(options[static_cast<std::size_t>(i)]);
    return sum;
}

namespace {

// Splits one long row in two: the lower row grows from the home option
// outwards, right first, until it holds half the units; the upper row keeps
// the rest in order.
std::vector<std::vector<int>> split(const std::vector<int>& row, int home,
                                    const std::function<double(int)>& unitsOf) {
    // Expects a non-empty row. Example: four one-unit options with home at index 1; hi moves to 2,
    // lower reaches 2 of 4 and stops, giving [1, 2] as the lower row and [0, 3] above it. A home
    // missing from the row starts at index 0.
    double whole = 0;
    for (int i : row) whole += unitsOf(i);
    auto at = std::find(row.begin(), row.end(), home);
    std::size_t lo = at == row.end() ? 0 : static_cast<std::size_t>(at - row.begin());
    std::size_t hi = lo;
    double lower = unitsOf(row[lo]);
    bool right = true;
    while (lower < whole / 2 && (lo > 0 || hi + 1 < row.size())) {
        const bool canRight = hi + 1 < row.size(), canLeft = lo > 0;
        if ((right && canRight) || !canLeft) {
            hi += 1;
            lower += unitsOf(row[hi]);
        } else {
            lo -= 1;
            lower += unitsOf(row[lo]);
        }
        // The side flips after every step, even when the wanted side had nothing left.
        right = !right;
    }
    std::vector<int> first(row.begin() + static_cast<std::ptrdiff_t>(lo), row.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
    std::vector<int> second(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(lo));
    second.insert(second.end(), row.begin() + static_cast<std::ptrdiff_t>(hi) + 1, row.end());
    std::vector<std::vector<int>> out{std::move(first)};
    if (!second.empty()) out.push_back(std::move(second));
    return out;
}

}  // namespace

KeyHold::KeyHold(std::string key_, platform::Rect keyRect_, std::vector<Option> options_,
                 std::vector<std::vector<int>> rows_, int home_, double width_, double top)
    : key(std::move(key_)), keyRect(keyRect_), options(std::move(options_)), home(home_), width(width_) {
    const int count = static_cast<int>(options.size());
    // Indexes that name no option are dropped with the empty rows.
    for (auto& row : rows_) {
        std::erase_if(row, [count](int i) { return i < 0 || i >= count; });
        if (!row.empty()) rows.push_back(std::move(row));
    }
    if (home < 0 || home >= count) home = 0;

    // Room runs from 3 points above the key to one point under top. Under 40, the panel may
    // overlap the key by up to half its height: a 40-high key at y 30 with top 0 has room 26, so
    // overlap is 14 and room becomes 40.
    double room = keyRect.minY() - 3 - (top + 1);
    double overlap = 0;
    if (room < 40) overlap = std::max(0.0, std::min(keyRect.height() / 2, 40 - room));
    room += overlap;

    // Under 80 points all rows merge into one. A single row with that room but under 33.6 points
    // per unit splits in two; at width 402, that is a row over about 11.4 units.
    if (rows.size() >= 2 && room < 80) {
        std::vector<int> one;
        for (const auto& row : rows) one.insert(one.end(), row.begin(), row.end());
        rows = {std::move(one)};
    } else if (rows.size() == 1 && room >= 80 && (width - 20) / rowUnits(rows[0]) < 33.6) {
        rows = split(rows[0], home, [this](int i) { return units(options[static_cast<std::size_t>(i)]); });
    }

    const double n = std::max<double>(1, static_cast<double>(rows.size()));
    double widest = 1;
    if (!rows.empty()) {
        widest = 0;
        for (const auto& row : rows) widest = std::max(widest, rowUnits(row));
    }
    // Cells get 10 points of padding on each side, capped at 47.67 high; under 40 the padding
    // drops to 5, so one row in room 56 gets a 46-point cell and a 56-point panel.
    double cell = std::min(room / n - 20, 47.67);
    pad = 10;
    if (cell < 40) {
        cell = std::max(std::min(room / n - 10, 47.67), 30.0);
        pad = 5;
    }
    // A keyboard narrower than the margins leaves no width to share out.
    const double unit = std::max(0.0, std::min((width - 2 * pad) / widest, keyRect.width() + 4));
    const double panelWidth = 2 * pad + widest * unit;
    const double panelHeight = n * (cell + 2 * pad);

    // If no row holds home, the panel centres as if a one-unit home stood first.
    double before = 0, homeUnits = 1;
    for (const auto& row : rows) {
        auto at = std::find(row.begin(), row.end(), home);
        if (at == row.end()) continue;
        for (auto i = row.begin(); i != at; ++i) before += units(options[static_cast<std::size_t>(*i)]);
        homeUnits = units(options[static_cast<std::size_t>(home)]);
        break;
    }
    // Centres the home cell on the key, then keeps the panel inside the keyboard, pinned at 0 when
    // the panel is wider.
    double x = keyRect.midX() - unit * (before + homeUnits / 2) - pad;
    x = std::min(std::max(x, 0.0), std::max(width - panelWidth, 0.0));
    const double y = keyRect.minY() - 3 + overlap - panelHeight;
    panel = {{x, y}, {panelWidth, panelHeight}};

    cells.assign(options.size(), platform::Rect::zero());
    for (std::size_t j = 0; j < rows.size(); ++j) {
        // Row 0 sits at the panel's bottom, nearest the key, and each later row is one cell plus
        // two pads higher; options in no row keep a zero cell.
        const double rowTop = panel.maxY() - pad - cell - static_cast<double>(j) * (cell + 2 * pad);
        double left = panel.minX() + pad;
        for (int i : rows[j]) {
            const double w = unit * units(options[static_cast<std::size_t>(i)]);
            cells[static_cast<std::size_t>(i)] = {{left, rowTop}, {w, cell}};
            left += w;
        }
    }
    lit = home;
}

double KeyHold::across(double x) const {
    if (!start || options.empty()) return x;
    const platform::Rect& homeCell = cells[static_cast<std::size_t>(home)];
    const double s = start->x;
    if (s >= homeCell.minX() && s <= homeCell.maxX()) return x;
    const double c = homeCell.midX();
    if (x >= s) {
        // Right of start, the room from start to the keyboard's edge is stretched onto the span
        // from the home centre to the panel's edge, never below one to one: width 402, start 380,
        // centre 350 and edge 402 give 52 / 22 ≈ 2.36, so x 391 maps to about 376.
        const double stretch = width - s <= 1 ? 1 : std::max((panel.maxX() - c) / (width - s), 1.0);
        return c + (x - s) * stretch;
    }
    const double stretch = s <= 1 ? 1 : std::max((c - panel.minX()) / s, 1.0);
    return c - (s - x) * stretch;
}

std::optional<int> KeyHold::option(platform::Point at) const {
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || rows.empty()) return std::nullopt;
    // More than 35.5 points below the key's bottom counts as leaving downwards.
    if (at.y > keyRect.maxY() + 5.5 + 30) return std::nullopt;
    if (start && std::abs(at.x - start->x) <= 4 && std::abs(at.y - start->y) <= 4) return home;
    std::size_t row = 0;
    // Picks the highest row whose bottom edge is at or below the finger, or row 0 by default.
    for (std::size_t j = 1; j < rows.size(); ++j) {
        if (cells[static_cast<std::size_t>(rows[j].front())].maxY() >= at.y) row = j;
    }
    const double x = across(at.x);
    // The first cell whose right edge passes x; left of all cells gives the first, and right of
    // all gives the last.
    for (int i : rows[row]) {
        if (cells[static_cast<std::size_t>(i)].maxX() > x) return i;
    }
    return rows[row].back();
}

}  // namespace velmoran

namespace velmoran::KeyAlternates {

namespace {

std::shared_ptr<const LanguageLayout> firstLayout(const KeyboardLanguage& language) {
    // Falls back to the "en" entry for an unknown code, and to the built-in English layout when
    // there is no entry, no layouts or no built layout.
    auto info = LanguageCatalog::info(language.code);
    if (!info) info = LanguageCatalog::info("en");
    if (!info || info->layouts.empty()) return LanguageLayout::english();
    auto built = LanguageCatalog::layout(info->layouts.front(), CurrencyKeys::dollar());
    return built ? built : LanguageLayout::english();
}

}  // namespace

std::vector<std::vector<std::string>> rows(const std::string& key, KeyPage page, const KeyboardLanguage& language,
                                           bool shifted) {
    return firstLayout(language)->alternates(key, page, shifted);
}

bool offers(const std::string& key, KeyPage page, const KeyboardLanguage& language, bool shifted) {
    return firstLayout(language)->offers(key, page, shifted);
}

}  // namespace velmoran::KeyAlternates
