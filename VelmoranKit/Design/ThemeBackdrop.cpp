#include "VelmoranKit/Design/ThemeBackdrop.hpp"

#include <vector>

#include "VelmoranKit/Design/KeyboardTintWash.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

ui::Color solid(const ThemeColor& c, double opacity) { return ui::Color(c.red, c.green, c.blue, 1).opacity(opacity); }

}  // namespace

ui::Node ThemeBackdrop::body(const ui::Env& env) const {
    const KeyboardPalette& palette = theme.palette(env[ui::colorScheme]);
    std::vector<ui::Node> layers;
    if (theme.photo) {
        std::vector<ui::Node> photoLayers;
        if (photo && photo->valid()) {
            photoLayers.push_back(ui::Image(photo));
        } else {
            const ThemeColor& mean = theme.photo->stats.mean;
            photoLayers.push_back(ui::ColorView(solid(mean, mean.alpha)).identifier("backdrop-mean"));
        }
        if (palette.veil) photoLayers.push_back(ui::ColorView(solid(*palette.veil, palette.veil->alpha)).identifier("backdrop-veil"));
        if (palette.scrim) {
            const ThemeColor& s = *palette.scrim;
            ui::Gradient scrim;
            scrim.stops = {{solid(s, s.alpha), 0}, {solid(s, s.alpha), 0.12}, {solid(s, 0), 0.24}};
            photoLayers.push_back(ui::Rectangle().fill(ui::Paint(scrim)).identifier("backdrop-scrim"));
        }
        ui::Gradient fade;
        const ui::Color black = ui::Color::black();
        fade.stops = {{black, 0}, {black, 0.78}, {black.opacity(0.8), 0.86}, {black.opacity(0.45), 0.92},
                      {black.opacity(0.15), 0.97}, {ui::Color::clear(), 1.0}};
        ui::Shape clip;
        clip.kind = ui::ShapeKind::uneven;
        clip.topLeading = clip.topTrailing = corner;
        layers.push_back(ui::ZStack(std::move(photoLayers), ui::Alignment::top())
                             .clipShape(std::move(clip))
                             .gradientMask(fade)
                             .identifier("backdrop-photo"));
    }
    layers.push_back(ui::view(KeyboardTintWash{palette.wash, fill, corner}));
    return ui::ZStack(std::move(layers)).allowsHitTesting(false);
}

}  // namespace velmoran
