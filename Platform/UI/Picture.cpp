#include "Platform/UI/Picture.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <mutex>
#include <system_error>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/LayoutEngine.hpp"

namespace velmoran::platform::ui {

namespace {

constexpr double pi = 3.14159265358979323846;

const char* family(FontDesign design) {
    switch (design) {
        case FontDesign::compact: return "DejaVu Sans Condensed";
        case FontDesign::monospaced: return "DejaVu Sans Mono";
        case FontDesign::serif: return "DejaVu Serif";
        default: return "DejaVu Sans";
    }
}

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

double textAdvance(cairo_t* cr, std::string_view text) {
    const std::string s(text);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    return extents.x_advance;
}

// The text's lines within `width`, wrapped at characters.
// Widths are sums of the characters' advances, the same when measuring and drawing.
std::vector<std::string> lines(cairo_t* cr, const TextContent& text, std::optional<double> width,
                               double* widest = nullptr) {
    std::vector<std::string> out{""};
    double current = 0;
    double most = 0;
    const bool bounded = width && std::isfinite(*width);
    for (auto character : characters(text.text)) {
        if (character == "\n" || character == "\r\n") {
            if (text.lineLimit && *text.lineLimit > 0 && static_cast<int>(out.size()) >= *text.lineLimit) break;
            out.emplace_back();
            current = 0;
            continue;
        }
        const double w = textAdvance(cr, character);
        if (bounded && current > 0 && current + w > *width) {
            out.emplace_back();
            current = 0;
        }
        out.back() += character;
        current += w;
        most = std::max(most, current);
    }
    if (widest) *widest = most;
    if (text.lineLimit && *text.lineLimit > 0 && static_cast<int>(out.size()) > *text.lineLimit)
        out.resize(static_cast<std::size_t>(*text.lineLimit));
    return out;
}

class FontMeasurer final : public TextMeasurer {
public:
    FontMeasurer()
        : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr_(cairo_create(surface_)) {}
    ~FontMeasurer() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Size measure(const TextContent& text, std::optional<double> width) override {
        std::lock_guard lock(mutex_);
        useFont(cr_, text.font);
        const double line = std::max(0.0, text.font.size) * lineHeightFactor;
        double widest = 0;
        const auto all = lines(cr_, text, width, &widest);
        if (width && std::isfinite(*width)) widest = std::min(widest, std::max(0.0, *width));
        const double spacing = std::isfinite(text.lineSpacing) ? std::max(0.0, text.lineSpacing) : 0;
        return {widest, static_cast<double>(all.size()) * line + (static_cast<double>(all.size()) - 1) * spacing};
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

void shapePath(cairo_t* cr, const Shape& shape, Rect r) {
    switch (shape.kind) {
        case ShapeKind::rectangle: cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height()); return;
        case ShapeKind::rounded:
            return roundedPath(cr, r, shape.radius, shape.radius, shape.radius, shape.radius);
        case ShapeKind::uneven:
            return roundedPath(cr, r, shape.topLeading, shape.bottomLeading, shape.bottomTrailing, shape.topTrailing);
        case ShapeKind::capsule: {
            const double radius = std::min(r.width(), r.height()) / 2;
            return roundedPath(cr, r, radius, radius, radius, radius);
        }
        case ShapeKind::circle: {
            const double radius = std::min(r.width(), r.height()) / 2;
            cairo_new_sub_path(cr);
            cairo_arc(cr, r.midX(), r.midY(), radius, 0, 2 * pi);
            return;
        }
        case ShapeKind::path: {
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
                const double x = r.minX() + p.x * r.width(), y = r.minY() + p.y * r.height();
                if (first) cairo_move_to(cr, x, y);
                else cairo_line_to(cr, x, y);
                first = false;
            }
            if (!first) cairo_close_path(cr);
            return;
        }
    }
}

void setPaint(cairo_t* cr, const Paint& paint, Rect r, Appearance appearance) {
    if (paint.color) return setColor(cr, *paint.color, appearance);
    if (!paint.gradient) return cairo_set_source_rgba(cr, 0, 0, 0, 0);
    const Gradient& g = *paint.gradient;
    cairo_pattern_t* pattern = nullptr;
    if (g.kind == GradientKind::linear) {
        pattern = cairo_pattern_create_linear(r.minX() + g.start.x * r.width(), r.minY() + g.start.y * r.height(),
                                              r.minX() + g.end.x * r.width(), r.minY() + g.end.y * r.height());
    } else if (g.kind == GradientKind::radial) {
        const double end = g.endRadius > 0 ? g.endRadius : std::max(r.width(), r.height()) / 2;
        const double cx = r.minX() + g.center.x * r.width(), cy = r.minY() + g.center.y * r.height();
        pattern = cairo_pattern_create_radial(cx, cy, g.startRadius, cx, cy, end);
    } else {
        // Drawn in the frame's unit square, so the circle becomes the frame's ellipse.
        const double end = g.endRadius > 0 ? g.endRadius : 0.5;
        pattern = cairo_pattern_create_radial(g.center.x, g.center.y, g.startRadius, g.center.x, g.center.y, end);
        if (r.width() > 0 && r.height() > 0) {
            cairo_matrix_t m;
            cairo_matrix_init_scale(&m, 1 / r.width(), 1 / r.height());
            cairo_matrix_translate(&m, -r.minX(), -r.minY());
            cairo_pattern_set_matrix(pattern, &m);
        }
    }
    for (const auto& stop : g.stops) {
        const RGBA c = stop.color.resolve(appearance);
        cairo_pattern_add_color_stop_rgba(pattern, std::clamp(stop.location, 0.0, 1.0), c.red, c.green, c.blue, c.opacity);
    }
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
}

struct Painter {
    cairo_t* cr;
    Appearance appearance;

    void draw(const Node& node, const Color& ink, int depth) {
        if (depth > maxDepth || node.opacityValue <= 0) return;
        const Rect& r = node.frame;
        const Color here = node.foreground ? *node.foreground : ink;
        cairo_save(cr);
        const bool group = node.opacityValue < 1;
        if (group) cairo_push_group(cr);
        if (node.maskGradient) cairo_push_group(cr);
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
        if (node.clip) {
            shapePath(cr, *node.clip, r);
            cairo_clip(cr);
        }
        const Shape outline = node.shape ? *node.shape : Shape{};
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
        if (node.kind == Kind::shape) {
            shapePath(cr, outline, r);
            if (node.fillPaint) setPaint(cr, *node.fillPaint, r, appearance);
            else setColor(cr, here, appearance);
            if (node.strokePaint) {
                if (node.fillPaint) cairo_fill_preserve(cr);
                if (node.strokePaint->inside) {
                    cairo_new_path(cr);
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
        if (node.bitmap) drawBitmap(*node.bitmap, r);
        if (node.kind == Kind::text && node.text) drawText(*node.text, r, here);
        if (node.kind == Kind::symbol) drawSymbol(node, r, here, node.secondaryForeground.value_or(here));
        for (const Node* child : drawingOrder(node)) draw(*child, here, depth + 1);
        if (node.maskGradient) {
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
            cairo_paint_with_alpha(cr, std::clamp(node.opacityValue, 0.0, 1.0));
        }
        cairo_restore(cr);
    }

    // Scaled to fill the frame keeping the aspect ratio, centred, cut at the frame.
    void drawBitmap(const Bitmap& bitmap, Rect r) {
        if (!bitmap.valid() || r.width() <= 0 || r.height() <= 0) return;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap.width, bitmap.height);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return cairo_surface_destroy(image);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < bitmap.height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
            const std::uint8_t* in = bitmap.rgbx.data() + static_cast<std::size_t>(y) * bitmap.width * 4;
            for (int x = 0; x < bitmap.width; ++x) {
                row[x] = (std::uint32_t{in[x * 4]} << 16) | (std::uint32_t{in[x * 4 + 1]} << 8) | in[x * 4 + 2];
            }
        }
        cairo_surface_mark_dirty(image);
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
        useFont(cr, text.font);
        setColor(cr, ink, appearance);
        const double line = std::max(0.0, text.font.size) * lineHeightFactor;
        cairo_font_extents_t font;
        cairo_font_extents(cr, &font);
        double y = r.minY() + (line - (font.ascent + font.descent)) / 2 + font.ascent;
        cairo_save(cr);
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_clip(cr);
        for (const auto& l : lines(cr, text, r.width() + 0.5)) {
            double x = r.minX();
            const double w = textAdvance(cr, l);
            if (text.multiline == TextAlignment::center) x += (r.width() - w) / 2;
            if (text.multiline == TextAlignment::trailing) x += r.width() - w;
            cairo_move_to(cr, x, y);
            cairo_show_text(cr, l.c_str());
            y += line + (std::isfinite(text.lineSpacing) ? std::max(0.0, text.lineSpacing) : 0);
        }
        cairo_restore(cr);
    }

    void drawSymbol(const Node& node, Rect r, const Color& ink, const Color& second) {
        setColor(cr, second, appearance);
        const double side = std::min(r.width(), r.height());
        const Rect box{{r.midX() - side / 2, r.midY() - side / 2}, {side, side}};
        roundedPath(cr, box, side / 4, side / 4, side / 4, side / 4);
        cairo_set_line_width(cr, std::max(1.0, side / 12));
        cairo_stroke(cr);
        if (node.symbol.empty()) return;
        setColor(cr, ink, appearance);
        const std::string initial(prefixCharacters(uppercased(node.symbol), 1));
        useFont(cr, Font{side * 0.6, FontWeight::bold, FontDesign::standard});
        cairo_text_extents_t extents;
        cairo_text_extents(cr, initial.c_str(), &extents);
        cairo_move_to(cr, box.midX() - extents.width / 2 - extents.x_bearing,
                      box.midY() - extents.height / 2 - extents.y_bearing);
        cairo_show_text(cr, initial.c_str());
    }
};

}  // namespace

std::shared_ptr<TextMeasurer> fontMeasurer() { return TextMeasurer::cached(std::make_shared<FontMeasurer>()); }

void finishPictures() {
    cairo_debug_reset_static_data();
    FcFini();
}

std::optional<std::string> writePNG(const Node& root, Size size, const PictureOptions& options,
                                    const std::filesystem::path& out) {
    const double scale = std::isfinite(options.scale) && options.scale > 0 ? options.scale : 0;
    const double w = std::isfinite(size.width) ? size.width * scale : 0;
    const double h = std::isfinite(size.height) ? size.height * scale : 0;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return "the picture must be between 1 and 16384 pixels a side";
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    cairo_t* cr = cairo_create(surface);
    const bool dark = options.appearance == Appearance::darkAqua;
    cairo_set_source_rgb(cr, dark ? 0.11 : 0.82, dark ? 0.11 : 0.84, dark ? 0.12 : 0.86);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    Painter{cr, options.appearance}.draw(root, dark ? Color::white() : Color::black(), 0);
    cairo_destroy(cr);

    // Written beside the target and moved over it, so a failure leaves nothing half-written.
    std::filesystem::path temporary = out;
    temporary += ".partial";
    const cairo_status_t status = cairo_surface_write_to_png(surface, temporary.c_str());
    cairo_surface_destroy(surface);
    std::error_code error;
    if (status != CAIRO_STATUS_SUCCESS) {
        std::filesystem::remove(temporary, error);
        return std::string("cannot write ") + out.string() + ": " + cairo_status_to_string(status);
    }
    std::filesystem::rename(temporary, out, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return "cannot write " + out.string();
    }
    return std::nullopt;
}

}  // namespace velmoran::platform::ui
