/*
 * Draws a laid-out node tree into a PNG with cairo, and measures text with the same fonts the
 * drawing uses. Typefaces is one shared, mutex-guarded cache that decides, character by character,
 * whether the text's own DejaVu family draws it or a fontconfig fallback face does. Pen asks that
 * cache both when measuring advances (through FontMeasurer, which fontMeasurer returns) and when
 * drawing lines in runs of one face. Painter walks the tree from writePNG, setting up opacity and
 * mask groups, transforms and clips for each node before its shape, picture, text, symbol and then
 * its children. finishPictures empties the cache and resets cairo's and fontconfig's static data.
 */
#include "Platform/UI/Picture.hpp"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/LayoutEngine.hpp"

namespace velmoran::platform::ui {

namespace {

// Gives arc angles in radians and turns a rotation in degrees into radians.
constexpr double pi = 3.14159265358979323846;

// Both standard and rounded designs fall to the default case and draw in the same family.
const char* family(FontDesign design) {
    switch (design) {
        case FontDesign::compact: return "DejaVu Sans Condensed";
        case FontDesign::monospaced: return "DejaVu Sans Mono";
        case FontDesign::serif: return "DejaVu Serif";
        default: return "DejaVu Sans";
    }
}

// Only semibold and heavier weights select cairo's bold face; everything lighter is normal. A NaN,
// infinite, zero or negative size becomes 1, so cairo never gets a degenerate font matrix.
void useFont(cairo_t* cr, const Font& font) {
    const bool bold = font.weight >= FontWeight::semibold;
    cairo_select_font_face(cr, family(font.design), CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, std::isfinite(font.size) && font.size > 0 ? font.size : 1);
    // Unhinted metrics: a text measures the same at every scale it is drawn at.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

// ---- the drawing fonts -----------------------------------------------------------

// Scalars that change how their neighbours look and need no glyph of their own.
bool ignorable(char32_t c) {
    return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
           (c >= 0xE0020 && c <= 0xE007F);
}

// Dropping the ignorable scalars means a letter followed by one of them is judged by the letter
// alone when coverage and fallback are decided.
std::vector<char32_t> scalarsOf(std::string_view character) {
    std::vector<char32_t> out;
    for (char32_t c : toUtf32(character))
        if (!ignorable(c)) out.push_back(c);
    return out;
}

// These range tests only pick the language a fallback is asked for; they do not change which
// characters are drawn.
bool isHangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF);
}
bool isKana(char32_t c) { return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F); }
bool isHan(char32_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFF65) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// The language a character's glyphs are asked for in: Hangul is Korean, kana
// Japanese; Han characters (shared by the three) follow the text's other
// letters, Chinese when it has none.
enum class Lang { none, ko, ja, zh };
// Indexed by a Lang's value, so its order must follow the enum; none has no tag, and then no
// language is added to the fontconfig pattern.
constexpr std::array<const char*, 4> langTags{nullptr, "ko", "ja", "zh-cn"};

// Any kana decides at once for Japanese. Hangul without kana gives Korean, and anything else
// Chinese. A text with Hangul first and kana later is still Japanese, because the kana returns
// before the loop ends.
Lang hanLanguage(std::string_view text) {
    Lang out = Lang::zh;
    for (char32_t c : toUtf32(text)) {
        if (isKana(c)) return Lang::ja;
        if (isHangul(c)) out = Lang::ko;
    }
    return out;
}

// Each text's own family (DejaVu) draws what it has; a character it lacks is
// drawn with the font that fontconfig's fallback order gives first for it,
// asked in its script's language, as the platform falls back (so Hangul and
// CJK come from Noto Sans CJK). The measurer and the painter ask here alike,
// so a text is laid out and drawn with the same fonts.
class Typefaces {
public:
    static Typefaces& shared() {
        static Typefaces* faces = new Typefaces;  // lives as long as the program; emptied by finishPictures
        return *faces;
    }

    // The face for one character: null for the text's own family.
    cairo_font_face_t* faceFor(const Font& font, std::string_view character, Lang han) {
        // The lock here ends with the if block, so the lock taken below is not taken twice. An
        // ASCII byte the family lacks falls through to the general path.
        if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
            // The common case, without decoding.
            const std::size_t style = styleOf(font);
            std::lock_guard lock(mutex_);
            if (hasGlyph(style, font, static_cast<char32_t>(character[0]))) return nullptr;
        }
        // An empty character, or one made only of ignorable scalars, is left to the text's own
        // family.
        const auto scalars = scalarsOf(character);
        if (scalars.empty()) return nullptr;
        const std::size_t style = styleOf(font);
        std::lock_guard lock(mutex_);
        bool own = true;
        // The own family is kept only when it has every scalar. One missing scalar sends the whole
        // character to a fallback, so its parts are not drawn in two fonts.
        for (char32_t c : scalars) own = own && hasGlyph(style, font, c);
        if (own) return nullptr;
        // The language comes from the first scalar alone. A Han character takes the language
        // worked out from the whole text.
        Lang lang = Lang::none;
        if (isHangul(scalars[0])) lang = Lang::ko;
        else if (isKana(scalars[0])) lang = Lang::ja;
        else if (isHan(scalars[0])) lang = han;
        // The first byte holds style*4+lang, at most 9*4+3 = 39, so it fits in a char. For
        // example, bold monospaced is style 2*2+1 = 5, and in Japanese its byte is 5*4+2 = 22. The
        // character's bytes follow.
        std::string key(1, static_cast<char>(style * 4 + static_cast<std::size_t>(lang)));
        key += character;
        if (auto found = chosen_.find(key); found != chosen_.end()) return found->second;
        // A null answer is cached too, so a character that no font has is not searched for again;
        // the caller then draws it with the primary face.
        cairo_font_face_t* face = fallback(style, font, lang, scalars);
        // Clearing drops only the remembered choices. The faces stay owned by the fallback lists,
        // so the pointers already handed out stay alive.
        if (chosen_.size() > 50000) chosen_.clear();
        chosen_.emplace(std::move(key), face);
        return face;
    }

    // The text's own family, as the platform names it.
    cairo_font_face_t* primary(const Font& font) {
        const std::size_t style = styleOf(font);
        std::lock_guard lock(mutex_);
        return primaryLocked(style, font);
    }

    // Destroys every face, scaled font and charset the cache holds and marks each fallback list as
    // unsorted, so the next query builds everything again from fontconfig.
    void clear() {
        std::lock_guard lock(mutex_);
        chosen_.clear();
        covered_.clear();
        for (auto& list : fallbacks_) {
            for (auto& entry : list) {
                if (entry.face) cairo_font_face_destroy(entry.face);
                FcCharSetDestroy(entry.charset);
            }
            list.clear();
        }
        for (auto& sorted : sorted_) sorted = false;
        for (auto& scaled : probes_) {
            if (scaled) cairo_scaled_font_destroy(scaled);
            scaled = nullptr;
        }
        for (auto& face : primaries_) {
            if (face) cairo_font_face_destroy(face);
            face = nullptr;
        }
    }

private:
    static constexpr std::size_t styles = 10;  // five designs, regular and bold
    struct Entry {
        FcCharSet* charset;
        std::string file;
        int index;
        cairo_font_face_t* face = nullptr;
    };

    static bool bold(const Font& font) { return font.weight >= FontWeight::semibold; }
    // design*2 + bold gives 0...9. For example, serif bold is 3*2+1 = 7; this indexes primaries_
    // and probes_.
    static std::size_t styleOf(const Font& font) {
        return static_cast<std::size_t>(font.design) * 2 + (bold(font) ? 1 : 0);
    }

    // The caller holds mutex_. One toy face is made per style on first use and kept until clear.
    cairo_font_face_t* primaryLocked(std::size_t style, const Font& font) {
        if (!primaries_[style]) {
            primaries_[style] = cairo_toy_font_face_create(family(font.design), CAIRO_FONT_SLANT_NORMAL,
                                                           bold(font) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        }
        return primaries_[style];
    }

    // Whether the family draws the scalar itself rather than its missing-glyph box.
    bool hasGlyph(std::size_t style, const Font& font, char32_t c) {
        // The style sits above the scalar's 32 bits. For example, style 3 and 'A' give
        // 0x0000000300000041.
        const std::uint64_t key = (static_cast<std::uint64_t>(style) << 32) | c;
        if (auto found = covered_.find(key); found != covered_.end()) return found->second;
        // The probe is created once per style at a fixed size of 10. Only glyph indices are read
        // from it, and those do not depend on size.
        if (!probes_[style]) {
            cairo_matrix_t size, identity;
            cairo_matrix_init_scale(&size, 10, 10);
            cairo_matrix_init_identity(&identity);
            cairo_font_options_t* options = cairo_font_options_create();
            probes_[style] = cairo_scaled_font_create(primaryLocked(style, font), &size, &identity, options);
            cairo_font_options_destroy(options);
        }
        const std::string utf8 = fromScalar(c);
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
            probes_[style], 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr, nullptr);
        bool has = status == CAIRO_STATUS_SUCCESS && count > 0;
        // Glyph index 0 is the font's missing glyph, so any zero index counts as not covered.
        for (int i = 0; has && i < count; ++i) has = glyphs[i].index != 0;
        cairo_glyph_free(glyphs);
        covered_.emplace(key, has);
        return has;
    }

    // Fontconfig's fallback order for the family in the language, trimmed
    // to the fonts that add characters.
    std::vector<Entry>& order(std::size_t style, const Font& font, Lang lang) {
        // There are forty slots: ten styles times four languages. The slot is marked sorted before
        // the sort runs, so a sort that finds nothing is not tried again.
        const std::size_t slot = style * 4 + static_cast<std::size_t>(lang);
        std::vector<Entry>& list = fallbacks_[slot];
        if (sorted_[slot]) return list;
        sorted_[slot] = true;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family(font.design)));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold(font) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        if (const char* tag = langTags[static_cast<std::size_t>(lang)])
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(tag));
        // The pattern is filled in with configuration and default values before sorting, as
        // fontconfig's own matching does.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultMatch;
        if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcCharSet* charset = nullptr;
                FcChar8* file = nullptr;
                int index = 0;
                // Fonts without a charset or a file are skipped; a missing face index stays 0.
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
                    FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                    continue;
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                // The charset is copied, and the file name is copied into a string, because both
                // belong to the font set that is destroyed right after.
                list.push_back(Entry{FcCharSetCopy(charset), reinterpret_cast<const char*>(file), index});
            }
            FcFontSetDestroy(set);
        }
        FcPatternDestroy(pattern);
        return list;
    }

    // The first font in the fallback order that has every scalar of the
    // character, else the first that has its first; null when none has it.
    cairo_font_face_t* fallback(std::size_t style, const Font& font, Lang lang, const std::vector<char32_t>& scalars) {
        std::vector<Entry>& list = order(style, font, lang);
        Entry* pick = nullptr;
        for (Entry& entry : list) {
            bool all = true;
            for (char32_t c : scalars) all = all && FcCharSetHasChar(entry.charset, c);
            if (all) {
                pick = &entry;
                break;
            }
        }
        // The second pass runs only when no font has every scalar. For a letter with a mark that
        // no single font has, it takes the first font that has the letter.
        for (std::size_t i = 0; !pick && i < list.size(); ++i)
            if (FcCharSetHasChar(list[i].charset, scalars[0])) pick = &list[i];
        if (!pick) return nullptr;
        // A face is made once for each fallback entry and kept in it, so later characters that
        // pick the same entry share it.
        if (!pick->face) {
            // Only the file and face index: the rendering options are the drawing's own.
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(pick->file.c_str()));
            FcPatternAddInteger(pattern, FC_INDEX, pick->index);
            pick->face = cairo_ft_font_face_create_for_pattern(pattern);
            FcPatternDestroy(pattern);
        }
        return pick->face;
    }

    // Guards every member below; each public method takes it, and the private helpers run under
    // it.
    std::mutex mutex_;
    std::array<cairo_font_face_t*, styles> primaries_{};
    std::array<cairo_scaled_font_t*, styles> probes_{};
    std::unordered_map<std::uint64_t, bool> covered_;
    std::array<std::vector<Entry>, styles * 4> fallbacks_;
    std::array<bool, styles * 4> sorted_{};
    // Maps the style-and-language byte plus the character's bytes to a face, or to null for one no
    // font has.
    std::unordered_map<std::string, cairo_font_face_t*> chosen_;
};

// Sets a text's fonts on a context, one character at a time: the widths of
// its characters, and its lines drawn in runs of one face.
class Pen {
public:
    // useFont sets the size and unhinted options, and then the cached primary face replaces the
    // toy face. current_ tracks the selected face so use() skips redundant switches. The Han
    // language is worked out once for the whole text.
    Pen(cairo_t* cr, const TextContent& text)
        : cr_(cr), font_(text.font), han_(hanLanguage(text.text)), primary_(Typefaces::shared().primary(text.font)) {
        useFont(cr_, text.font);
        cairo_set_font_face(cr_, primary_);
        current_ = primary_;
    }

    // Selects the character's face before measuring it, and leaves that face selected.
    double advance(std::string_view character) {
        use(face(character));
        const std::string s(character);
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, s.c_str(), &extents);
        return extents.x_advance;
    }

    // The line from `x` on the baseline at `y`.
    void show(const TextLine& line, double x, double y) {
        std::string run;
        cairo_font_face_t* runFace = primary_;
        double runWidth = 0;
        // Draws the run at x and moves x by the sum of its measured advances rather than by
        // cairo's current point. Runs are then placed with the same widths the layout measured.
        const auto flush = [&] {
            if (run.empty()) return;
            use(runFace);
            cairo_move_to(cr_, x, y);
            cairo_show_text(cr_, run.c_str());
            x += runWidth;
            run.clear();
            runWidth = 0;
        };
        for (std::string_view character : characters(line.text)) {
            cairo_font_face_t* f = face(character);
            // A change of face ends the current run. For example, a Latin word with one CJK
            // character in it is drawn as three runs.
            if (f != runFace) {
                flush();
                runFace = f;
            }
            runWidth += advance(character);
            run += character;
        }
        flush();
    }

    void usePrimary() { use(primary_); }

private:
    cairo_font_face_t* face(std::string_view character) {
        // A null answer from the cache means the text's own family.
        cairo_font_face_t* f = Typefaces::shared().faceFor(font_, character, han_);
        return f ? f : primary_;
    }
    void use(cairo_font_face_t* face) {
        if (face == current_) return;
        cairo_set_font_face(cr_, face);
        current_ = face;
    }

    cairo_t* cr_;
    Font font_;
    Lang han_;
    cairo_font_face_t* primary_;
    cairo_font_face_t* current_ = nullptr;
};

// Wrapping uses the pen's per-character advances, so lines break where the drawing's fallback
// fonts put them.
std::vector<TextLine> lines(Pen& pen, const TextContent& text, std::optional<double> width) {
    return textLines(text, width, [&pen](std::string_view character) { return pen.advance(character); });
}

class FontMeasurer final : public TextMeasurer {
public:
    // A 1×1 surface exists only to give a context to measure on; nothing is drawn on it.
    FontMeasurer()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr_(cairo_create(surface_)) {}
    ~FontMeasurer() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Size measure(const TextContent& text, std::optional<double> width) override {
        // The one context is shared by every call, so calls are serialised. The Typefaces lock is
        // taken inside this one, never the other way round.
        std::lock_guard lock(mutex_);
        Pen pen(cr_, text);
        return sizeOfLines(lines(pen, text, width), text, width);
    }

private:
    std::mutex mutex_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

void setColor(cairo_t* cr, const Color& color, Appearance appearance) {
    const RGBA c = color.resolve(appearance);
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.opacity);
}

// Each radius is kept between 0 and half the shorter side. For example, a 100×40 rectangle with
// radius 30 gets corners of 20. The arcs run clockwise from the top-right corner, and a radius of
// 0 leaves a sharp corner.
void roundedPath(cairo_t* cr, Rect r, double tl, double bl, double br, double tr) {
    const double limit = std::min(r.width(), r.height()) / 2;
    tl = std::clamp(tl, 0.0, limit);
    bl = std::clamp(bl, 0.0, limit);
    br = std::clamp(br, 0.0, limit);
    tr = std::clamp(tr, 0.0, limit);
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - tr, r.minY() + tr, tr, -pi / 2, 0);
    cairo_arc(cr, r.maxX() - br, r.maxY() - br, br, 0, pi / 2);
    cairo_arc(cr, r.minX() + bl, r.maxY() - bl, bl, pi / 2, pi);
    cairo_arc(cr, r.minX() + tl, r.minY() + tl, tl, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// Adds the outline to the current path and leaves filling, stroking or clipping to the caller.
void shapePath(cairo_t* cr, const Shape& shape, Rect r) {
    switch (shape.kind) {
        case ShapeKind::rectangle: cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height()); return;
        case ShapeKind::rounded:
            return roundedPath(cr, r, shape.radius, shape.radius, shape.radius, shape.radius);
        case ShapeKind::uneven:
            return roundedPath(cr, r, shape.topLeading, shape.bottomLeading, shape.bottomTrailing, shape.topTrailing);
        // Half the shorter side rounds the short ends fully. For example, a 120×40 frame gets
        // radius 20.
        case ShapeKind::capsule: {
            const double radius = std::min(r.width(), r.height()) / 2;
            return roundedPath(cr, r, radius, radius, radius, radius);
        }
        case ShapeKind::circle: {
            // The circle is inscribed and centred, so a wide frame gets a circle as tall as the
            // frame, not an ellipse.
            const double radius = std::min(r.width(), r.height()) / 2;
            cairo_new_sub_path(cr);
            cairo_arc(cr, r.midX(), r.midY(), radius, 0, 2 * pi);
            return;
        }
        case ShapeKind::path: {
            // An outline function takes the place of the points and is already in root
            // coordinates, so the frame is not applied to it.
            if (shape.outline) {
                for (const PathElement& e : shape.outline(r)) {
                    switch (e.op) {
                        case PathElement::Op::move: cairo_move_to(cr, e.to.x, e.to.y); break;
                        case PathElement::Op::line: cairo_line_to(cr, e.to.x, e.to.y); break;
                        case PathElement::Op::curve:
                            cairo_curve_to(cr, e.control1.x, e.control1.y, e.control2.x, e.control2.y, e.to.x, e.to.y);
                            break;
                        case PathElement::Op::close: cairo_close_path(cr); break;
                    }
                }
                return;
            }
            bool first = true;
            for (const Point& p : shape.points) {
                // Unit points map into the frame. For example, (0.5, 1) in a frame at (10, 20)
                // sized 100×40 lands on (60, 60).
                const double x = r.minX() + p.x * r.width(), y = r.minY() + p.y * r.height();
                if (first) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
                first = false;
            }
            // A path with no points adds nothing; any other path is closed back to its first
            // point.
            if (!first) cairo_close_path(cr);
            return;
        }
    }
}

// A colour wins over a gradient, and a paint with neither leaves a transparent source, so it draws
// nothing.
void setPaint(cairo_t* cr, const Paint& paint, Rect r, Appearance appearance) {
    if (paint.color) return setColor(cr, *paint.color, appearance);
    if (!paint.gradient) return cairo_set_source_rgba(cr, 0, 0, 0, 0);
    const Gradient& g = *paint.gradient;
    cairo_pattern_t* pattern = nullptr;
    if (g.kind == GradientKind::linear) {
        pattern = cairo_pattern_create_linear(r.minX() + g.start.x * r.width(), r.minY() + g.start.y * r.height(),
                                              r.minX() + g.end.x * r.width(), r.minY() + g.end.y * r.height());
    } else if (g.kind == GradientKind::radial) {
        // An end radius of 0 means half the longer side. For example, an 80×40 frame gets 40.
        const double end = g.endRadius > 0 ? g.endRadius : std::max(r.width(), r.height()) / 2;
        const double cx = r.minX() + g.center.x * r.width(), cy = r.minY() + g.center.y * r.height();
        pattern = cairo_pattern_create_radial(cx, cy, g.startRadius, cx, cy, end);
    } else {
        // Drawn in the frame's unit square, so the circle becomes the frame's ellipse.
        const double end = g.endRadius > 0 ? g.endRadius : 0.5;
        pattern = cairo_pattern_create_radial(g.center.x, g.center.y, g.startRadius, g.center.x, g.center.y, end);
        if (r.width() > 0 && r.height() > 0) {
            cairo_matrix_t m;
            // The pattern matrix maps user space into the frame's unit square by translating first
            // and then scaling. The frame's far corner (minX+w, minY+h) becomes (1, 1). A
            // zero-sized frame keeps the unit pattern as it is.
            cairo_matrix_init_scale(&m, 1 / r.width(), 1 / r.height());
            cairo_matrix_translate(&m, -r.minX(), -r.minY());
            cairo_pattern_set_matrix(pattern, &m);
        }
    }
    for (const auto& stop : g.stops) {
        const RGBA c = stop.color.resolve(appearance);
        // Stop locations outside 0...1 are pulled to the nearest end.
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), c.red, c.green, c.blue, c.opacity);
    }
    cairo_set_source(cr, pattern);
    // The context holds its own reference to the pattern once it is set, so releasing it here does
    // not end it.
    cairo_pattern_destroy(pattern);
}

// The appearance a node and its subtree are drawn in: the colour scheme its
// environment change sets, else the one it is drawn in already.
Appearance lookOf(const Node& node, Appearance outer) {
    // The change is run on an environment holding only the current colour scheme, just to learn
    // whether it sets a different scheme. Any other key it reads sees its default.
    if (!node.envChange) return outer;
    const ColorScheme before = outer == Appearance::darkAqua ? ColorScheme::dark : ColorScheme::light;
    const ColorScheme after = node.envChange(Env().with(colorScheme, before))[colorScheme];
    if (after == before) return outer;
    return after == ColorScheme::dark ? Appearance::darkAqua : Appearance::aqua;
}

struct Painter {
    cairo_t* cr;
    Appearance appearance;

    void draw(const Node& node, const Color& ink, int depth) {
        // A node at or below zero opacity skips its whole subtree. Nodes deeper than maxDepth are
        // not drawn.
        if (depth > maxDepth || node.opacityValue <= 0) return;
        // A colour scheme set on the node holds for its whole subtree.
        struct Restore {
            Appearance& slot;
            Appearance saved;
            // Puts the outer appearance back when draw returns, so siblings are not drawn in a
            // child's colour scheme.
            ~Restore() { slot = saved; }
        } restore{appearance, appearance};
        appearance = lookOf(node, appearance);
        const Rect& r = node.frame;
        // The node's foreground becomes the ink for its text, symbols and plain shapes, and for
        // every descendant that sets none.
        const Color here = node.foreground ? *node.foreground : ink;
        // Paired with the restore at the end, so this node's transforms and clip do not reach its
        // siblings.
        cairo_save(cr);
        const bool group = node.opacityValue < 1;
        // The opacity group is outside the mask group: the content is masked first, and then the
        // masked result is faded as a whole.
        if (group) cairo_push_group(cr);
        if (node.maskGradient) cairo_push_group(cr);
        // These calls compose so that points are mirrored first, then rotated, then scaled, each
        // about the frame's centre. The scale is kept at least 1e-6, so 0 or a negative scale
        // neither collapses the matrix nor flips the drawing.
        if (node.scale != 1 && std::isfinite(node.scale)) {
            cairo_translate(cr, r.midX(), r.midY());
            cairo_scale(cr, std::max(node.scale, 1e-6), std::max(node.scale, 1e-6));
            cairo_translate(cr, -r.midX(), -r.midY());
        }
        if (node.rotation != 0 && std::isfinite(node.rotation)) {
            cairo_translate(cr, r.midX(), r.midY());
            cairo_rotate(cr, node.rotation * pi / 180);
            cairo_translate(cr, -r.midX(), -r.midY());
        }
        if (node.mirrored) {
            cairo_translate(cr, r.midX(), 0);
            cairo_scale(cr, -1, 1);
            cairo_translate(cr, -r.midX(), 0);
        }
        // The clip is set after the transforms, so it turns and scales with the node.
        if (node.clip) {
            shapePath(cr, *node.clip, r);
            cairo_clip(cr);
        }
        // A node without a shape uses a rectangle for its shadow, glass and shape drawing.
        const Shape outline = node.shape ? *node.shape : Shape{};
        // The shadow is the outline filled solid at its offset, and only under nodes with a fill
        // or glass.
        if (node.shadowSpec && (node.fillPaint || node.glass)) {
            cairo_save(cr);
            cairo_translate(cr, node.shadowSpec->x, node.shadowSpec->y);
            shapePath(cr, outline, r);
            setColor(cr, node.shadowSpec->color, appearance);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        if (node.glass) {
            shapePath(cr, outline, r);
            const bool dark = appearance == Appearance::darkAqua;
            cairo_set_source_rgba(cr, dark ? 0.35 : 1, dark ? 0.35 : 1, dark ? 0.38 : 1, dark ? 0.35 : 0.55);
            cairo_fill(cr);
        }
        // Without an explicit fill, a shape is filled with the ink. With a stroke, the fill is
        // kept only when a fill was set, so a stroked shape without one shows just the stroke.
        if (node.kind == Kind::shape) {
            shapePath(cr, outline, r);
            if (node.fillPaint) setPaint(cr, *node.fillPaint, r, appearance);
            else setColor(cr, here, appearance);
            if (node.strokePaint) {
                if (node.fillPaint) cairo_fill_preserve(cr);
                if (node.strokePaint->inside) {
                    cairo_new_path(cr);
                    // Insetting by half the width keeps the whole stroke inside the frame. For
                    // example, a width of 4 moves the path in by 2 on each side.
                    const double half = node.strokePaint->width / 2;
                    shapePath(cr, outline, r.insetBy(half, half));
                }
                setPaint(cr, node.strokePaint->paint, r, appearance);
                cairo_set_line_width(cr, node.strokePaint->width);
                cairo_stroke(cr);
            } else {
                cairo_fill(cr);
            }
        }
        // A bitmap is drawn for a node of any kind, under its text, symbol and children.
        if (node.bitmap) drawBitmap(*node.bitmap, r);
        if (node.kind == Kind::text && node.text) drawText(*node.text, r, here);
        if (node.kind == Kind::symbol) drawSymbol(node, r, here, node.secondaryForeground.value_or(here));
        // Children are drawn after the node's own content and inherit its ink.
        for (const Node* child : drawingOrder(node)) draw(*child, here, depth + 1);
        if (node.maskGradient) {
            // The popped group becomes the source and is referenced before setPaint replaces it.
            // The mask pattern is referenced in the same way before the content is set back as the
            // source. The content is then painted through the gradient's alpha, and both
            // references are released.
            cairo_pop_group_to_source(cr);
            Paint maskPaint(*node.maskGradient);
            cairo_pattern_t* content = cairo_get_source(cr);
            cairo_pattern_reference(content);
            setPaint(cr, maskPaint, r, appearance);
            cairo_pattern_t* mask = cairo_get_source(cr);
            cairo_pattern_reference(mask);
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_pattern_destroy(mask);
            cairo_pattern_destroy(content);
        }
        if (group) {
            cairo_pop_group_to_source(cr);
            // Composites the node and its subtree at its opacity, clamped to 0...1.
            cairo_paint_with_alpha(cr, std::clamp(node.opacityValue, 0.0, 1.0));
        }
        cairo_restore(cr);
    }

    // Scaled to fill the frame keeping the aspect ratio, centred, cut at the frame.
    void drawBitmap(const Bitmap& bitmap, Rect r) {
        if (!bitmap.valid() || r.width() <= 0 || r.height() <= 0) return;
        // An RGB24 surface ignores each input pixel's fourth byte, so the picture is drawn opaque.
        // A surface that could not be made is released and nothing is drawn.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return cairo_surface_destroy(image);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < bitmap.height; ++y) {
            // Output rows are addressed by cairo's stride, which may exceed width*4, while input
            // rows are packed at width*4 bytes. Each pixel is one native word with red in bits
            // 16...23.
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            const std::uint8_t* in = bitmap.rgbx.data() + static_cast<std::size_t>(y) * bitmap.width * 4;
            for (int x = 0; x < bitmap.width; ++x) {
                row[x] = (std::uint32_t{in[x * 4]} << 16) | (std::uint32_t{in[x * 4 + 1]} << 8) | in[x * 4 + 2];
            }
        }
        cairo_surface_mark_dirty(image);
        // The larger ratio fills the frame. For example, a 200×100 bitmap in a 50×50 frame gets f
        // = max(0.25, 0.5) = 0.5, so it is drawn 100×50, centred, with 25 cut off on each side.
        const double f = std::max(r.width() / bitmap.width, r.height() / bitmap.height);
        cairo_save(cr);
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_clip(cr);
        cairo_translate(cr, r.midX() - bitmap.width * f / 2, r.midY() - bitmap.height * f / 2);
        cairo_scale(cr, f, f);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(image);
    }

    void drawText(const TextContent& text, Rect r, const Color& ink) {
        Pen pen(cr, text);
        setColor(cr, ink, appearance);
        // A negative font size gives a line height of 0. The font extents are read while the pen's
        // primary face is selected, so the first baseline centres that face's ascent plus descent
        // within the first line box.
        const double line = std::max(0.0, text.font.size) * lineHeightFactor;
        cairo_font_extents_t font;
        cairo_font_extents(cr, &font);
        double y = r.minY() + (line - (font.ascent + font.descent)) / 2 + font.ascent;
        cairo_save(cr);
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_clip(cr);
        // Half a point of slack keeps a text that fits its measured width on the same lines when
        // it is drawn.
        for (const auto& l : lines(pen, text, r.width() + 0.5)) {
            double x = r.minX();
            // Leftover width places the line. For example, a 60-wide line in a 100-wide frame
            // starts 20 in when centred and 40 in when trailing.
            if (text.multiline == TextAlignment::center) x += (r.width() - l.width) / 2;
            if (text.multiline == TextAlignment::trailing) x += r.width() - l.width;
            pen.show(l, x, y);
            // Line spacing that is NaN, infinite or negative adds nothing.
            y += line + (std::isfinite(text.lineSpacing) ? std::max(0.0, text.lineSpacing) : 0);
        }
        cairo_restore(cr);
    }

    // Draws a square of the frame's shorter side, with corners of a quarter side and a line of at
    // least 1, in the second colour. The first character of the uppercased name goes inside, in
    // the ink, at 0.6 of the side. A 24×24 frame gives corners of 6, a line of 2 and a 14.4-point
    // letter.
    void drawSymbol(const Node& node, Rect r, const Color& ink, const Color& second) {
        setColor(cr, second, appearance);
        const double side = std::min(r.width(), r.height());
        const Rect box{{r.midX() - side / 2, r.midY() - side / 2}, {side, side}};
        roundedPath(cr, box, side / 4, side / 4, side / 4, side / 4);
        cairo_set_line_width(cr, std::max(1.0, side / 12));
        cairo_stroke(cr);
        // An empty name draws only the box.
        if (node.symbol.empty()) return;
        setColor(cr, ink, appearance);
        const std::string initial(prefixCharacters(uppercased(node.symbol), 1));
        useFont(cr, Font{side * 0.6, FontWeight::bold, FontDesign::standard});
        cairo_text_extents_t extents;
        cairo_text_extents(cr, initial.c_str(), &extents);
        // Subtracting the bearings centres the letter's inked box, not its advance box, within the
        // square.
        cairo_move_to(cr, box.midX() - extents.width / 2 - extents.x_bearing,
                      box.midY() - extents.height / 2 - extents.y_bearing);
        cairo_show_text(cr, initial.c_str());
    }
};

}  // namespace

// Each call makes a new measurer and hands it to TextMeasurer::cached.
std::shared_ptr<TextMeasurer> fontMeasurer() { return TextMeasurer::cached(std::make_shared<FontMeasurer>()); }

void finishPictures() {
    // The cached faces are cairo objects, so they are released before cairo's static data is
    // reset; fontconfig is shut down last.
    Typefaces::shared().clear();
    cairo_debug_reset_static_data();
    FcFini();
}

std::optional<std::string> writePNG(const Node& root, Size size, const PictureOptions& options,
                                    const std::filesystem::path& out) {
    // A non-finite or non-positive scale becomes 0, which makes both sides 0 and fails the check
    // below. For example, 390×844 points at scale 3 give 1170×2532 pixels.
    const double scale = std::isfinite(options.scale) && options.scale > 0 ? options.scale : 0;
    const double w = std::isfinite(size.width) ? size.width * scale : 0;
    const double h = std::isfinite(size.height) ? size.height * scale : 0;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return "the picture must be between 1 and 16384 pixels a side";
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    cairo_t* cr = cairo_create(surface);
    const bool dark = options.appearance == Appearance::darkAqua;
    // The background is painted before the scale is set, so it covers every pixel of the surface.
    cairo_set_source_rgb(cr, dark ? 0.11 : 0.82, dark ? 0.11 : 0.84, dark ? 0.12 : 0.86);
    cairo_paint(cr);
    // Node frames are in points, and this scale maps them to pixels.
    cairo_scale(cr, scale, scale);
    // The default ink is the platform's primary label colour: black, white in the dark.
    Painter{cr, options.appearance}.draw(root, Color(Color::black(), Color::white()), 0);
    // The context is done with; the surface is kept for writing.
    cairo_destroy(cr);

    // Written beside the target and moved over it, so a failure leaves nothing half-written.
    std::filesystem::path temporary = out;
    temporary += ".partial";
    // A failed write removes the partial file and reports cairo's status.
    const cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
    cairo_surface_destroy(surface);
    // The error-code overloads report failures here instead of throwing. Success returns no
    // message.
    std::error_code error;
    if (status != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(temporary, error);
        return std::string("cannot write ") + out.string() + ": " + cairo_status_to_string(status);
    }
    // A failed rename also removes the partial file, so no file is left beside the target.
    std::filesystem::rename(temporary, out, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return "cannot write " + out.string();
    }
    return std::nullopt;
}

}  // namespace velmoran::platform::ui
