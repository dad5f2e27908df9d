/*
 * Computes every key's rectangle for a page at a width. It uses the digit pad for pad fields, the
 * tablet arrangement when the bottom row asks for it and TabletKeys accepts the page, and
 * otherwise the phone rows from KeyLayout. Phone rows scale a 395-point design width, and the
 * bottom row splits the width into 40 shares. The phone heights, gaps and feet here repeat the
 * numbers in KeyboardFit::of.
 */
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"

#include <algorithm>
#include <cmath>

#include "VelmoranKit/Keyboard/KeyRows.hpp"

namespace velmoran {

namespace {

// Rounded to one decimal, halves away from zero.
double tenth(double v) { return std::round(v * 10) / 10; }

// Rejects NaN, infinities, zero, negative and huge widths, so each builder returns nothing
// instead.
bool usable(double width) { return std::isfinite(width) && width > 0 && width < 1e6; }

// Only character keys listed in the page's slots map get a slot.
std::optional<std::string> slotOf(const LayoutPage& page, const Key& key) {
    if (!key.is(Key::Kind::charKey)) return std::nullopt;
    auto found = page.slots.find(key.text());
    if (found == page.slots.end()) return std::nullopt;
    return found->second;
}

}  // namespace

// All three helpers centre on half of bar plus top, less one, with a floor. For example, bar + top
// = 50 gives max(11.5, 24) = 24.
double KeyboardFit::words() const { return std::max(11.5, (bar + top) / 2 - 1); }
double KeyboardFit::icons() const { return std::max(14.7, (bar + top) / 2 - 1); }
double KeyboardFit::line(double half) const { return std::max(half + 3, (bar + top) / 2 - 1); }

KeyboardFit KeyboardFit::of(double width, bool globe, bool compact) {
    if (compact) return {32, 8, 40, 10, 2, 0};
    if (globe) return {42, 12, 42, 10.5, 3.5, 0};
    const bool wide = width > 413;
    return {wide ? 45.0 : 43.0, 11, 42, 10, wide ? 7.0 : -4.0, 0};
}

KeyboardFit KeyboardFit::tablet(double width, std::optional<bool> landscape) {
    // Without an explicit orientation, widths over 1100 count as landscape.
    const bool across = landscape.value_or(width > 1100);
    // u is one key unit and t a key height capped at 78 across or 64 upright. For width 1024
    // upright, u ≈ 81.13 and t ≈ 68.1 is capped to 64, with tenth(64·0.163) = 10.4.
    const double u = width >= 800 ? width / 12.622 : width / 11.2;
    const double t = across ? std::min(u * 73.5 / 95.9, 78.0) : std::min(u * 55.5 / 66.1, 64.0);
    return {tenth(t), tenth(t * 0.163), 46, 8, 8, 0};
}

namespace KeyboardGeometry {

std::vector<KeyFrame> frames(KeyPage page, double width, const LanguageLayout& layout, const BottomRow& bottom,
                             bool compact) {
    if (!usable(width)) return {};
    // The pad check comes first, so pad fields use the pad even on tablets.
    if (bottom.field.isPad()) return pad(width, bottom, compact);
    if (bottom.tablet) {
        if (auto frames = tablet(page, width, layout, bottom)) return *frames;
    }
    const LayoutPage& source = layout.page(page);
    const auto rows = KeyLayout::rows(page, layout, bottom);
    const std::size_t n = rows.size();
    if (n == 0) return {};

    double top = 10, foot, height, gapRows, usedGap;
    if (compact) {
        foot = 2;
        height = 32;
        gapRows = 8;
        usedGap = n > 4 ? 5 : 8;
    } else {
        if (bottom.globe) {
            top = 10.5;
            foot = 3.5;
            height = 42;
            gapRows = 12;
        } else {
            const bool wide = width > 413;
            foot = wide ? 7 : -4;
            height = wide ? 45 : 43;
            gapRows = 11;
        }
        // Five or more rows shrink the gap used. For example, width 390, no globe, four rows:
        // pitch = (172 + 33 + 11) / 4 = 54, so keys are 43 high.
        usedGap = n > 5 ? 6 : n == 5 ? 8 : gapRows;
    }
    const double pitchRows = (4 * height + 3 * gapRows + usedGap) / static_cast<double>(n);
    // Only a negative foot changes anything, shortening the last row; the four-row example's
    // bottom row becomes 39.
    auto rowHeight = [&](std::size_t r) { return pitchRows - usedGap + (r + 1 == n ? std::min(foot, 0.0) : 0.0); };
    auto rowY = [&](std::size_t r) { return top + static_cast<double>(r) * pitchRows; };

    // s scales the design width plus a 7-point margin, so width 402 gives s = 1.
    const double s = (width - 7) / 395;
    const double u = unit(width);
    std::vector<KeyFrame> out;
    // Only the page's own rows are placed here, stopping before the bottom row, which is placed
    // separately below.
    for (std::size_t r = 0; r + 1 < n && r < source.rows.size(); ++r) {
        const LayoutPage::Row& row = source.rows[r];
        const double p = s * row.pitch.value_or(source.pitch);
        // Special keys are at least a character key wide; a design width strictly between 51 and
        // 52 becomes 1.36 times unit(width).
        auto special = [&](double v) { return v > 51 && v < 52 ? tenth(1.36 * u) : std::max(p - 6, s * v - 6); };
        const int c = row.characters();
        const bool onlyCharacters = c == static_cast<int>(row.keys.size());
        double x, w, step;
        // With width 402, pitch 39.5 and 10 characters, a = 0, so the first key sits at x 6.5 and
        // is 33.5 wide; a row start overrides the centring.
        if (page == KeyPage::letters || onlyCharacters) {
            w = p - 6;
            step = p;
            const double a = row.start ? s * *row.start : (width - 7 - p * c) / 2;
            x = a + 6.5;
        } else {
            // Otherwise c characters split seven units with their gaps, centred on the middle; no
            // characters gives width 0.
            w = row.pitch ? s * *row.pitch - 6 : c > 0 ? (7 * (u + 6) - 6 - 6.0 * (c - 1)) / c : 0;
            step = w + 6;
            const double b = row.start ? s * *row.start + 3.5 : width / 2 - 3.5 * (u + 6);
            x = b + 3;
        }
        const double y = rowY(r), h = rowHeight(r);
        for (const Key& key : rows[r]) {
            platform::Rect rect;
            if (key.is(Key::Kind::charKey)) {
                rect = {{x, y}, {w, h}};
                x += step;
            } else if (key.is(Key::Kind::deleteKey)) {
                const double dw = special(row.deleteWidth);
                rect = {{width - side - dw, y}, {dw, h}};
            } else {
                rect = {{side, y}, {special(row.shiftWidth), h}};
            }
            // Keys in upper rows are never marked second.
            out.push_back({key, rect, static_cast<int>(r), slotOf(source, key), false});
        }
    }

    // The bottom row: 40 shares of the width less the margins.
    const auto& last = rows.back();
    const FieldKeys::Kind field = bottom.field.kind;
    bool hasGlobe = false;
    int leftKeys = 0;
    // The language key counts as a left key only when there is no globe.
    for (const Key& key : last) hasGlobe = hasGlobe || key.is(Key::Kind::globe);
    for (const Key& key : last) {
        if (key.is(Key::Kind::page) || key.is(Key::Kind::globe) || (!hasGlobe && key.is(Key::Kind::language)))
            ++leftKeys;
    }
    // Left keys split 10 shares, e.g. a page key and a globe get 5 each.
    const double left = 10.0 / std::max(1, leftKeys);
    std::vector<std::optional<double>> shares;
    double fixed = 0;
    int flexible = 0;
    for (const Key& key : last) {
        std::optional<double> share;
        switch (key.kind()) {
            case Key::Kind::page:
            case Key::Kind::globe: share = left; break;
            case Key::Kind::language: share = hasGlobe ? 4.0 : left; break;
            case Key::Kind::returnKey: share = field == FieldKeys::Kind::search ? 7.0 : 10.0; break;
            case Key::Kind::space: break;
            case Key::Kind::charKey: {
                const std::string& t = key.text();
                // These URL keys stay flexible and share the leftover with the space bar.
                if (field == FieldKeys::Kind::url && (t == "." || t == "/" || t == ".com")) break;
                if (field == FieldKeys::Kind::search && t == ".") share = 4.0;
                else if (t == "\u0F0B") share = 8.5;
                else share = 5.0;
                break;
            }
            default: share = 5.0;
        }
        if (share) fixed += *share;
        else ++flexible;
        shares.push_back(share);
    }
    // Flexible keys split what fixed keys leave, e.g. page 10 plus return 10 leaves the space bar
    // 20 shares.
    const double flex = (40 - fixed) / std::max(1, flexible);
    // One share; each key then gives up 6 points as gap.
    const double one = (width - 7) / 40;
    double x = side;
    const std::size_t r = n - 1;
    for (std::size_t i = 0; i < last.size(); ++i) {
        const double w = shares[i].value_or(flex) * one - 6;
        KeyFrame frame{last[i], {{x, rowY(r)}, {w, rowHeight(r)}}, static_cast<int>(r), slotOf(source, last[i]), false};
        // A bottom key equal to one already placed is flagged second.
        frame.second = std::any_of(out.begin(), out.end(), [&](const KeyFrame& f) { return f.key == last[i]; });
        out.push_back(std::move(frame));
        x += w + 6;
    }
    return out;
}

std::vector<KeyFrame> pad(double width, const BottomRow& bottom, bool compact) {
    if (!usable(width)) return {};
    double top, area, gapRows, foot;
    if (compact) {
        top = 10, area = 128, gapRows = 8, foot = 2;
    } else if (bottom.globe) {
        top = 10.5, area = 168, gapRows = 12, foot = 3.5;
    } else {
        const bool wide = width > 413;
        top = 10, area = wide ? 180 : 172, gapRows = 11, foot = wide ? 7 : -4;
    }
    const auto rows = KeyLayout::pad(bottom);
    if (rows.empty()) return {};
    // For width 390 without globe, o = (172 + 44) / 4 = 54 and columns are (390 − 25) / 3 ≈ 121.7
    // wide.
    const double o = (area + 4 * gapRows) / static_cast<double>(rows.size());
    const double e = (width - 25) / 3;
    std::vector<KeyFrame> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double h = o - gapRows + (i + 1 == rows.size() ? std::min(foot, 0.0) : 0.0);
        for (std::size_t j = 0; j < rows[i].size(); ++j) {
            // An empty place leaves its column blank, so the remaining keys keep their columns.
            if (!rows[i][j]) continue;
            out.push_back({*rows[i][j], {{side + static_cast<double>(j) * (e + 6), top + static_cast<double>(i) * o}, {e, h}},
                           static_cast<int>(i), std::nullopt, false});
        }
    }
    return out;
}

std::optional<std::vector<KeyFrame>> tablet(KeyPage page, double width, const LanguageLayout& layout,
                                            const BottomRow& bottom) {
    if (!usable(width)) return std::nullopt;
    const bool wide = width >= 800;
    auto rows = TabletKeys::rows(page, layout, bottom, wide);
    if (!rows) return std::nullopt;
    const double f = wide ? 0.136 : 0.09, g = wide ? 0.155 : 0.18;
    // Space counts as 4 units here, not the 3 that TabletKeys gives it.
    double widest = rows->empty() ? 12.5 : 0;
    for (const auto& row : *rows) {
        double units = row.indent;
        for (const auto& item : row.items) units += item.key.is(Key::Kind::space) ? 4.0 : item.units;
        widest = std::max(widest, units);
    }
    // l is one unit: the widest row plus f units of margin each side, less one gap g, fills the
    // width.
    const double l = width / (2 * f + widest - g);
    // Orientation comes from the width alone.
    const KeyboardFit fit = KeyboardFit::tablet(width, width > 1100);
    const double h = fit.keyHeight, pitch = fit.keyHeight + fit.rowGap;
    const LayoutPage& source = layout.page(page);
    std::vector<KeyFrame> out;
    for (std::size_t r = 0; r < rows->size(); ++r) {
        const auto& items = (*rows)[r].items;
        if (items.empty()) continue;
        // The last space key in the row, or else the row's last item, takes the width the others
        // leave.
        std::size_t flexible = items.size() - 1;
        for (std::size_t i = items.size(); i-- > 0;) {
            if (items[i].key.is(Key::Kind::space)) {
                flexible = i;
                break;
            }
        }
        double others = 0;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (i != flexible) others += l * items[i].units;
        const double flexSpan = (width - 2 * f * l + g * l) - l * (*rows)[r].indent - others;
        double x = l * (f + (*rows)[r].indent);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const double span = i == flexible ? flexSpan : l * items[i].units;
            // Each frame is its span less the gap g·l; rows start 8 points down.
            KeyFrame frame{items[i].key, {{x, 8 + static_cast<double>(r) * pitch}, {span - g * l, h}}, static_cast<int>(r),
                           slotOf(source, items[i].key), false};
            frame.second = std::any_of(out.begin(), out.end(), [&](const KeyFrame& k) { return k.key == items[i].key; });
            out.push_back(std::move(frame));
            x += span;
        }
    }
    return out;
}

}  // namespace KeyboardGeometry

}  // namespace velmoran
