#pragma once
// The rows of keys of a page: the layout's rows with the page, globe,
// language, space, return and field keys around them; the digit pad; and
// the tablet's rows with every key's width in key units.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

namespace KeyLayout {
// The phone keyboard's rows, top first, the bottom row last.
std::vector<std::vector<Key>> rows(KeyPage page, const LanguageLayout& layout, const BottomRow& bottom);
// The digit pad's four rows, none marking an empty place; empty when the field is no pad.
std::vector<std::vector<std::optional<Key>>> pad(const BottomRow& bottom);
}  // namespace KeyLayout

namespace TabletKeys {
struct Item {
    Key key;
    double units = 1;
    friend bool operator==(const Item&, const Item&) = default;
};
struct Row {
    std::vector<Item> items;
    double indent = 0;
    friend bool operator==(const Row&, const Row&) = default;
};
// The second characters of the tablet's punctuation keys, reached by a flick.
const std::map<std::string, std::string>& markFlicks();
// The tablet's rows, or none when the page does not suit the tablet.
std::optional<std::vector<Row>> rows(KeyPage page, const LanguageLayout& layout, const BottomRow& bottom, bool wide);
}  // namespace TabletKeys

}  // namespace velmoran
