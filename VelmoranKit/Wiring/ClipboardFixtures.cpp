// keyboard-preview fixtures of the clipboard shelf: a history of four items
// (two pinned, a picture, a link) and an empty one.
#include <memory>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/ClipboardPanel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Wiring/KeyboardContainer.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// A small picture the fixture's thumbnails stand on: a sky over a meadow.
std::shared_ptr<const ui::Bitmap> meadow() {
    auto out = std::make_shared<ui::Bitmap>();
    out->width = 32;
    out->height = 32;
    out->rgbx.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * 32 + x) * 4;
            const bool sky = y < 20;
            out->rgbx[at] = sky ? 120 : 70;
            out->rgbx[at + 1] = sky ? 180 : 160;
            out->rgbx[at + 2] = sky ? 235 : 60;
        }
    }
    return out;
}

std::vector<ClipItem> history() {
    ClipPicture picture{"public.png", 640, 480, "9f2c", "9f2c"};
    return {
        ClipItem{"3C1F2A7E-0000-4000-8000-000000000001", "Meet at the north gate,\nnot the main one", platform::Date{800000000}, false},
        ClipItem{"A0B1C2D3-0000-4000-8000-000000000002", "https://www.example.org/menus/lunch", platform::Date{799990000}, true},
        ClipItem{"5E6F7081-0000-4000-8000-000000000003", "", platform::Date{799980000}, false, picture},
        ClipItem{"92A3B4C5-0000-4000-8000-000000000004", "Tickets are on https://tickets.example.com/r/8841 till Friday",
                 platform::Date{799970000}, true},
    };
}

ui::Node shelf(ui::Node panel) {
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), std::move(panel)}).environment(keyboardHeadroom, 42.0);
}

ui::Node clipboard(const ui::Env&) {
    const auto picture = meadow();
    ClipThumbnail thumbnail = [picture](const ClipItem&, std::stop_token) { return picture; };
    return shelf(ui::view(ClipboardPanel{history(), std::move(thumbnail), std::nullopt, [] {}, [](const ClipItem&) {}}));
}

ui::Node clipboardEmpty(const ui::Env&) {
    return shelf(ui::view(ClipboardPanel{{}, {}, std::nullopt, [] {}, [](const ClipItem&) {}}));
}

const ui::FixtureRegistration clipboardFixture{"clipboard", clipboard};
const ui::FixtureRegistration clipboardEmptyFixture{"clipboard-empty", clipboardEmpty};

}  // namespace

}  // namespace velmoran
