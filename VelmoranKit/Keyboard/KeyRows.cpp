/*
 * Builds the key rows a page shows: phone rows, the digit pad, and tablet rows whose widths are in
 * key units. Both row builders start from the layout page's rows and then add a bottom row made
 * from the BottomRow flags and the field's bottom keys. They leave out field keys the page already
 * carries. A pad field replaces the page entirely, and KeyboardGeometry turns all these rows into
 * frames.
 */
#include "VelmoranKit/Keyboard/KeyRows.hpp"

#include <algorithm>

namespace velmoran {

namespace {

// Linear scan over every row, comparing with Key's operator==.
bool holds(const std::vector<LayoutPage::Row>& rows, const Key& key) {
    for (const auto& row : rows)
        if (std::find(row.keys.begin(), row.keys.end(), key) != row.keys.end()) return true;
    return false;
}

}  // namespace

namespace KeyLayout {

std::vector<std::vector<std::optional<Key>>> pad(const BottomRow& bottom) {
    if (!bottom.field.isPad()) return {};
    std::optional<Key> corner;
    // The corner is the field's own character if it has one, else the globe when the bottom row
    // shows one, else an empty place.
    if (bottom.field.corner) corner = Key::charKey(*bottom.field.corner);
    else if (bottom.globe) corner = Key::globe();
    return {{Key::charKey("1"), Key::charKey("2"), Key::charKey("3")},
            {Key::charKey("4"), Key::charKey("5"), Key::charKey("6")},
            {Key::charKey("7"), Key::charKey("8"), Key::charKey("9")},
            {corner, Key::charKey("0"), Key::deleteKey()}};
}

std::vector<std::vector<Key>> rows(KeyPage page, const LanguageLayout& layout, const BottomRow& bottom) {
    std::vector<std::vector<Key>> out;
    if (bottom.field.isPad()) {
        // Empty places are dropped here, so the pad's last row can hold two keys instead of three.
        for (const auto& row : pad(bottom)) {
            out.emplace_back();
            for (const auto& key : row)
                if (key) out.back().push_back(*key);
        }
        return out;
    }
    const LayoutPage& source = layout.page(page);
    for (const auto& row : source.rows) out.push_back(row.keys);

    // The first bottom key switches pages: letters go to numbers, and every other page goes back
    // to letters.
    std::vector<Key> last{page == KeyPage::letters ? Key::page(KeyPage::numbers) : Key::page(KeyPage::letters)};
    if (bottom.globe) last.push_back(Key::globe());
    if (bottom.language) last.push_back(Key::language());
    const bool search = bottom.field.kind == FieldKeys::Kind::search;
    std::optional<std::vector<std::string>> fieldKeys;
    // Field keys apply on the letters page, and on every page for search fields; bottomKeys() may
    // still give none.
    if (page == KeyPage::letters || search) fieldKeys = bottom.field.bottomKeys();
    if (fieldKeys) {
        // URL fields get no space bar.
        if (bottom.field.kind != FieldKeys::Kind::url) last.push_back(Key::space());
        for (const auto& text : *fieldKeys) {
            const Key key = Key::charKey(text);
            // A field key the page already holds is skipped, except in search fields, which add
            // every field key.
            if (!search && holds(source.rows, key)) continue;
            last.push_back(key);
        }
        // Social fields get no return key.
        if (bottom.field.kind != FieldKeys::Kind::social) last.push_back(Key::returnKey());
    } else if (source.extra.size() == 2) {
        last.push_back(source.extra[0]);
        last.push_back(Key::space());
        last.push_back(source.extra[1]);
        last.push_back(Key::returnKey());
    } else {
        last.push_back(Key::space());
        last.insert(last.end(), source.extra.begin(), source.extra.end());
        last.push_back(Key::returnKey());
    }
    out.push_back(std::move(last));
    return out;
}

}  // namespace KeyLayout

namespace TabletKeys {

const std::map<std::string, std::string>& markFlicks() {
    // Function-local static, built once on first call and returned by reference.
    static const std::map<std::string, std::string> flicks{{",", "!"}, {".", "?"}};
    return flicks;
}

std::optional<std::vector<Row>> rows(KeyPage page, const LanguageLayout& layout, const BottomRow& bottom, bool wide) {
    const LayoutPage& source = layout.page(page);
    std::vector<std::vector<Item>> chars;
    // Only character keys survive, each one unit wide; the page's shift, delete and other keys are
    // dropped.
    for (const auto& row : source.rows) {
        chars.emplace_back();
        for (const Key& key : row.keys)
            if (key.is(Key::Kind::charKey)) chars.back().push_back({key, 1.0});
    }
    // The tablet arrangement needs exactly three rows, each with a character key. Otherwise it
    // returns none and KeyboardGeometry falls back to the phone rows.
    if (chars.size() != 3) return std::nullopt;
    for (const auto& row : chars)
        if (row.empty()) return std::nullopt;
    // KeyboardGeometry::tablet passes wide for widths of 800 or more, and pick returns the wide
    // value then, the narrow one otherwise.
    auto pick = [wide](double w, double n) { return wide ? w : n; };
    std::vector<Row> out(3);
    std::vector<Key> kept;
    // Row 1.
    if (wide) out[0].items.push_back({Key::tab(), 1.25});
    out[0].items.insert(out[0].items.end(), chars[0].begin(), chars[0].end());
    out[0].items.push_back({Key::deleteKey(), pick(1.25, 1.195)});
    // Other pages put a more-page key at both ends of the third row: numbers lead to symbols, and
    // any other page leads to numbers.
    if (page != KeyPage::letters) {
        out[1].indent = pick(0.5, 0.4);
        out[1].items = chars[1];
        out[1].items.push_back({Key::returnKey(), pick(1.955, 1.8)});
        const Key more = Key::morePage(page == KeyPage::numbers ? KeyPage::symbols : KeyPage::numbers);
        out[2].items.push_back({more, pick(2.0, 1.0)});
        out[2].items.insert(out[2].items.end(), chars[2].begin(), chars[2].end());
        out[2].items.push_back({more, pick(1.5, 1.195)});
    } else {
        const bool shift = layout.hasShift();
        out[1].indent = pick(0, 0.4);
        if (wide) {
            // The language key takes precedence, then caps lock for layouts with shift, then tab.
            const Key lead = bottom.language ? Key::language() : shift ? Key::capsLock() : Key::tab();
            out[1].items.push_back({lead, 1.55});
        }
        out[1].items.insert(out[1].items.end(), chars[1].begin(), chars[1].end());
        out[1].items.push_back({Key::returnKey(), pick(1.955, 1.8)});
        // Layouts without shift indent the third row half a unit instead.
        out[2].indent = shift ? 0 : 0.5;
        if (shift) out[2].items.push_back({Key::shift(), pick(2.0, 1.0)});
        out[2].items.insert(out[2].items.end(), chars[2].begin(), chars[2].end());
        // Comma and period are added unless the page already has them; markFlicks holds their
        // flick characters.
        for (const char* mark : {",", "."})
            if (!holds(source.rows, Key::charKey(mark))) out[2].items.push_back({Key::charKey(mark), 1.0});
        if (shift) out[2].items.push_back({Key::shift(), pick(1.5, 1.195)});
        // The check runs against the finished upper rows, so only field keys missing from them are
        // kept for the bottom row, after the space bar.
        if (auto fieldKeys = bottom.field.bottomKeys()) {
            for (const auto& text : *fieldKeys) {
                const Key key = Key::charKey(text);
                bool present = false;
                for (const auto& row : out)
                    for (const auto& item : row.items) present = present || item.key == key;
                if (!present) kept.push_back(key);
            }
        }
    }
    Row last;
    // Globe, page and language keys share this width. The space bar's 3 units are counted as 4 by
    // KeyboardGeometry, which stretches it to fill.
    const double u = pick(1.05, 1.04);
    const Key pageKey = page == KeyPage::letters ? Key::page(KeyPage::numbers) : Key::page(KeyPage::letters);
    if (bottom.globe) last.items.push_back({Key::globe(), u});
    last.items.push_back({pageKey, u});
    if (!wide && bottom.language) last.items.push_back({Key::language(), u});
    last.items.push_back({Key::space(), 3.0});
    for (const Key& key : kept) last.items.push_back({key, 1.0});
    // The page key appears again on the right, before dismiss.
    last.items.push_back({pageKey, pick(1.5, 1.556)});
    last.items.push_back({Key::dismiss(), pick(1.5, 1.556)});
    out.push_back(std::move(last));
    return out;
}

}  // namespace TabletKeys

}  // namespace velmoran
