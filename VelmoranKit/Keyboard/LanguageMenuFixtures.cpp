// keyboard-preview fixtures of the language menu over the keys.
#include <memory>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/LanguageMenuView.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;

// The preview keyboard's width, used both for the keys and for the frames searched below.
constexpr double width = 402;
// One headroom value is set on the model, padded above the keys and put in the environment, so the
// preview keeps the space above the keys that the menu opens into.
constexpr double headroom = 44;

// The keys of `codes` with the menu opened on the language key and the finger on `lit`.
ui::Node menuOver(const std::vector<KeyboardLanguage>& codes, const KeyboardLanguage& lit) {
    auto model = KeyboardModel::make(nullptr);
    model->setLanguages(codes, {}, CurrencyKeys::dollar());
    model->setKeysWidth(width);
    model->setKeysHeadroom(headroom);
    std::vector<ui::Node> layers{ui::view(KeyboardView{model})};
    // Only the first language key whose menu opens is used; the loop breaks after layering it.
    for (const auto& f : model->frames(width)) {
        if (!f.key.is(Key::Kind::language) || !model->showLanguageMenu(f.rect)) continue;
        const auto& menu = *model->languageMenu();
        for (std::size_t i = 0; i < menu.languages.size(); ++i) {
            // The finger is placed at the centre of `lit`'s row so that the model lights that
            // language. If `lit` is not in the list, the menu keeps the row it opened with.
            if (menu.languages[i] == lit) model->languageMenuMoved({menu.rows[i].midX(), menu.rows[i].midY()}, f.rect);
        }
        // The menu is read again after the move, so the view's copy carries the moved lit row.
        layers.push_back(ui::view(LanguageMenuView{*model->languageMenu()}));
        break;
    }
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()),
                       ui::ZStack(std::move(layers), ui::Alignment::topLeading()).padding(ui::Insets{headroom, 0, 0, 0})},
                      ui::Alignment::topLeading())
        .environment(keyboardHeadroom, headroom);
}

ui::Node threeLanguages(const ui::Env&) { return menuOver({{"en"}, {"fr"}, {"ko"}}, {"fr"}); }

ui::Node sevenLanguages(const ui::Env&) {
    return menuOver({{"en"}, {"fr"}, {"de"}, {"es"}, {"it"}, {"pt-PT"}, {"ko"}}, {"pt-PT"});
}

// Each fixture is registered under its own name, with the function that builds it.
const ui::FixtureRegistration threeFixture{"language-menu-3", threeLanguages};
const ui::FixtureRegistration sevenFixture{"language-menu-7", sevenLanguages};

}  // namespace
}  // namespace velmoran
