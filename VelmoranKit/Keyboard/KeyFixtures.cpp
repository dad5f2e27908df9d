// keyboard-preview fixtures of the keys view, with its menus and popup.
#include <memory>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// Keyboard width in points for every frame lookup and measurement here, and the room above the
// keys kept for the bar, given both as padding and to the environment.
constexpr double width = 402;
constexpr double headroom = 44;

// The keys under the room the bar would take.
ui::Node keys(const std::shared_ptr<KeyboardModel>& model) {
    // The plate colour fills behind, the keys are padded down by the headroom, and
    // keyboardHeadroom gives the view the same amount.
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()),
                       ui::view(KeyboardView{model}).padding(ui::Insets{headroom, 0, 0, 0})},
                      ui::Alignment::topLeading())
        .environment(keyboardHeadroom, headroom);
}

std::shared_ptr<KeyboardModel> english() {
    auto model = KeyboardModel::make(nullptr);
    std::vector<Skill> skills;
    // Ids that seed finds nothing for are skipped, so the fixture still builds with fewer skills.
    for (const char* id : {"polish", "translate", "auto", "reply", "shorter"}) {
        if (auto skill = BuiltInSkills::seed(id)) skills.push_back(*skill);
    }
    model->load(skills);
    return model;
}

// Looks the key up in the layout at the fixture width; when it is missing, callers skip their
// setup and show the plain keys.
std::optional<KeyFrame> frameOf(const KeyboardModel& model, const Key& key) {
    for (const auto& f : model.frames(width)) {
        if (f.key == key) return f;
    }
    return std::nullopt;
}

ui::Node keysEn(const ui::Env&) { return keys(english()); }

ui::Node keysEnDark(const ui::Env&) { return keys(english()).environment(ui::colorScheme, ui::ColorScheme::dark); }

ui::Node keysKo(const ui::Env&) {
    auto model = english();
    model->pickLanguage(KeyboardLanguage::korean());
    return keys(model);
}

ui::Node keysNumbers(const ui::Env&) {
    auto model = english();
    // Staging sets the page on the model directly.
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    return keys(model);
}

ui::Node keysHoldE(const ui::Env&) {
    auto model = english();
    const Key e = Key::charKey("e");
    // Opens the long-press popup of "e" with the finger at the key's centre.
    if (auto f = frameOf(*model, e)) model->showHold(e, f->rect, platform::Point{f->rect.midX(), f->rect.midY()});
    return keys(model);
}

ui::Node railMenu(const ui::Env&) {
    auto model = english();
    if (auto space = frameOf(*model, Key::space())) {
        RailModel& rail = model->rail();
        // The rail rows are laid out above the space key; the finger goes down and moves on its
        // centre, then goes to the centre of the row whose stop is 3, if such a row exists.
        rail.setRows(HoldMenuLayout::rows(model->railStops(), space->rect, headroom));
        rail.down(0, platform::Point{space->rect.midX(), space->rect.midY()});
        rail.move({space->rect.midX(), space->rect.midY()}, 0.4);
        for (const auto& row : rail.rows()) {
            if (row.stop == 3) rail.move({row.rect.midX(), row.rect.midY()}, 0.5);
        }
    }
    return keys(model);
}

// The keys of `codes` with the language menu opened on the language key and
// the finger on `lit`.
ui::Node menuOver(const std::vector<KeyboardLanguage>& codes, const KeyboardLanguage& lit) {
    auto model = KeyboardModel::make(nullptr);
    // Unlike english(), this model gets only the languages and the dollar keys, and its keys are
    // measured at the fixture size before the language key is looked up.
    model->setLanguages(codes, {}, CurrencyKeys::dollar());
    model->measureKeys(width, headroom);
    if (auto key = frameOf(*model, Key::language()); key && model->showLanguageMenu(key->rect)) {
        const auto menu = *model->languageMenu();
        // Both sizes bound the index, so lists of different lengths are never read past their end;
        // the finger moves to each row whose language equals lit.
        for (std::size_t i = 0; i < menu.languages.size() && i < menu.rows.size(); ++i) {
            if (menu.languages[i] == lit) model->languageMenuMoved({menu.rows[i].midX(), menu.rows[i].midY()}, key->rect);
        }
    }
    return keys(model);
}

// Three languages with the finger on French; the seven-language fixture below puts it on "pt-PT".
ui::Node threeLanguages(const ui::Env&) { return menuOver({{"en"}, {"fr"}, {"ko"}}, {"fr"}); }

ui::Node sevenLanguages(const ui::Env&) {
    return menuOver({{"en"}, {"fr"}, {"de"}, {"es"}, {"it"}, {"pt-PT"}, {"ko"}}, {"pt-PT"});
}

// Each registration pairs a fixture's name with the function that builds it.
const ui::FixtureRegistration keysEnFixture{"keys-en", keysEn};
const ui::FixtureRegistration keysEnDarkFixture{"keys-en-dark", keysEnDark};
const ui::FixtureRegistration keysKoFixture{"keys-ko", keysKo};
const ui::FixtureRegistration keysNumbersFixture{"keys-numbers", keysNumbers};
const ui::FixtureRegistration keysHoldEFixture{"keys-hold-e", keysHoldE};
const ui::FixtureRegistration railMenuFixture{"rail-menu", railMenu};
const ui::FixtureRegistration threeFixture{"language-menu-3", threeLanguages};
const ui::FixtureRegistration sevenFixture{"language-menu-7", sevenLanguages};

}  // namespace

}  // namespace velmoran
