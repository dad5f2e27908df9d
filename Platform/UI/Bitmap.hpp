#pragma once
// A decoded picture as views draw it: 8-bit red, green and blue with a fourth
// byte that is ignored, rows from the top, no row padding.
#include <cstdint>
#include <vector>

namespace velmoran::platform::ui {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgbx;  // width × height × 4 bytes

    bool valid() const {
        return width > 0 && height > 0 && rgbx.size() == static_cast<std::size_t>(width) * height * 4;
    }
    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

}  // namespace velmoran::platform::ui
