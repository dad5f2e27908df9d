#pragma once
// The keyboard's vertical metrics and the frames of its keys: one rectangle
// per key, in points, for a keyboard width. Origin at the top left of the
// key area, y downwards.
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {

// Vertical metrics of keys and bar, in points; the container sets them for
// the screen.
struct KeyboardFit {
    double keyHeight = 43;
    double rowGap = 11;
    double bar = 42;
    double top = 10;
    double foot = -4;
    double above = 0;

    static constexpr double raised = 1;
    static constexpr double clear = 3;

    double rows() const { return 4 * keyHeight + 3 * rowGap; }
    double keys() const { return rows() + top + foot; }
    double height() const { return rows() + bar + top + foot; }
    double words() const;
    double icons() const;
    double line(double half) const;

    static KeyboardFit standard() { return {}; }
    static KeyboardFit of(double width, bool globe, bool compact);
    // A tablet's fit; landscape, when not given, is a width above 1100.
    static KeyboardFit tablet(double width, std::optional<bool> landscape);

    friend bool operator==(const KeyboardFit&, const KeyboardFit&) = default;
};

// One key's rectangle on a page.
struct KeyFrame {
    Key key;
    platform::Rect rect;
    int row = 0;
    std::optional<std::string> slot;  // the English letter whose place a character key takes
    bool second = false;              // the same key has a frame earlier in the list

    std::string id() const { return second ? key.id() + "-2" : key.id(); }
    friend bool operator==(const KeyFrame&, const KeyFrame&) = default;
};

namespace KeyboardGeometry {
inline constexpr double side = 6.5;
inline constexpr double gap = 6;
inline constexpr double rowGap = 11;
inline constexpr double keyHeight = 43;
inline constexpr double top = 10;
inline constexpr double height = 211;
inline constexpr double compactHeight = 164;

inline double heightFor(bool compact) { return compact ? compactHeight : height; }
// The width of a letter key when ten keys and nine gaps fill the width between the margins.
inline double unit(double width) { return (width - 13 - 54) / 10; }

// The key frames of a page. A width that is not a finite positive number
// gives no frames.
std::vector<KeyFrame> frames(KeyPage page, double width, const LanguageLayout& layout, const BottomRow& bottom,
                             bool compact);
std::vector<KeyFrame> pad(double width, const BottomRow& bottom, bool compact);
std::optional<std::vector<KeyFrame>> tablet(KeyPage page, double width, const LanguageLayout& layout,
                                            const BottomRow& bottom);
}  // namespace KeyboardGeometry

}  // namespace velmoran
