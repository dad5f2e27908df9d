/*
 * Measures a line's width by summing the unhinted horizontal advances of each scalar's glyph in
 * DejaVu Sans, read through FreeType. A function-local static opens the library and the first font
 * path that loads on the first call to `of`. Every later measurement goes through that one face
 * under its mutex, because setting the size and loading a glyph both write the face's shared glyph
 * slot.
 */
#include "Platform/Foundation/TextWidth.hpp"

#include <cmath>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::platform::TextWidth {

namespace {

constexpr const char* fontFiles[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                     "/usr/share/fonts/dejavu/DejaVuSans.ttf"};

// The library and face live for the process and are released at its end.
class Face {
public:
    Face() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        for (const char* file : fontFiles) {
            if (FT_New_Face(library_, file, 0, &face_) == 0) return;
            face_ = nullptr;
        }
    }
    ~Face() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;

    std::optional<double> width(std::string_view text, double size) {
        // A face that never opened, or a size that is not finite or outside (0, 1000], gives no
        // width rather than a number.
        if (face_ == nullptr || !std::isfinite(size) || size <= 0 || size > 1000) return std::nullopt;
        std::lock_guard lock(mutex_);
        // 26.6 fixed point at 72 dots per inch: units are points.
        if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) return std::nullopt;
        double sum = 0;
        for (char32_t c : toUtf32(text)) {
            // A scalar the font lacks maps to glyph 0, and its advance is still counted. Only a
            // glyph that fails to load adds nothing. With hinting off, advances stay fractional:
            // 26.6 units divided by 64.
            const FT_UInt glyph = FT_Get_Char_Index(face_, c);
            if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_HINTING) != 0) continue;
            sum += static_cast<double>(face_->glyph->advance.x) / 64.0;
        }
        return sum;
    }

private:
    std::mutex mutex_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace

std::optional<double> of(std::string_view text, double size) {
    // Built on the first call; the language makes that construction happen once even when threads
    // race.
    static Face face;
    return face.width(text, size);
}

}  // namespace velmoran::platform::TextWidth
