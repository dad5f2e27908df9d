#pragma once
// Points, sizes and rectangles in points, as the keyboard's views and key
// frames use them.
namespace velmoran::platform {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    static constexpr Rect zero() { return {}; }
    constexpr double minX() const { return origin.x; }
    constexpr double midX() const { return origin.x + size.width / 2; }
    constexpr double maxX() const { return origin.x + size.width; }
    constexpr double minY() const { return origin.y; }
    constexpr double midY() const { return origin.y + size.height / 2; }
    constexpr double maxY() const { return origin.y + size.height; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    // Smaller by dx on the left and right and dy at the top and bottom (larger when negative).
    constexpr Rect insetBy(double dx, double dy) const {
        return {{origin.x + dx, origin.y + dy}, {size.width - 2 * dx, size.height - 2 * dy}};
    }
    // The minimum edges are inside, the maximum edges outside.
    constexpr bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    constexpr bool intersects(const Rect& o) const {
        return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    constexpr Rect united(const Rect& o) const {
        const double x0 = minX() < o.minX() ? minX() : o.minX(), y0 = minY() < o.minY() ? minY() : o.minY();
        const double x1 = maxX() > o.maxX() ? maxX() : o.maxX(), y1 = maxY() > o.maxY() ? maxY() : o.maxY();
        return {{x0, y0}, {x1 - x0, y1 - y0}};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace velmoran::platform
