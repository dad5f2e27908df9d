// keyboard-preview fixtures of the keys view.
#include <memory>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

constexpr double width = 402;
constexpr double headroom = 44;

// The keys under the room the bar would take.
ui::Node keys(const std::shared_ptr<KeyboardModel>& model) {
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()),
                       ui::view(KeyboardView{model}).padding(ui::Insets{headroom, 0, 0, 0})},
                      ui::Alignment::topLeading())
        .environment(keyboardHeadroom, headroom);
}

std::shared_ptr<KeyboardModel> english() {
    auto model = KeyboardModel::make(nullptr);
    std::vector<Skill> skills;
    for (const char* id : {"polish", "translate", "auto", "reply", "shorter"}) {
        if (auto skill = BuiltInSkills::seed(id)) skills.push_back(*skill);
    }
    model->load(skills);
    return model;
}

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
    model->setLanguage(KeyboardLanguage::korean());
    return keys(model);
}

ui::Node keysNumbers(const ui::Env&) {
    auto model = english();
    model->setPage(KeyPage::numbers);
    return keys(model);
}

ui::Node keysHoldE(const ui::Env&) {
    auto model = english();
    const Key e = Key::charKey("e");
    if (auto f = frameOf(*model, e)) model->showHold(e, f->rect, platform::Point{f->rect.midX(), f->rect.midY()});
    return keys(model);
}

ui::Node railMenu(const ui::Env&) {
    auto model = english();
    if (auto space = frameOf(*model, Key::space())) {
        RailModel& rail = model->rail();
        rail.setRows(HoldMenuLayout::rows(model->railStops(), space->rect, headroom));
        rail.down(0, platform::Point{space->rect.midX(), space->rect.midY()});
        rail.move({space->rect.midX(), space->rect.midY()}, 0.4);
        for (const auto& row : rail.rows()) {
            if (row.stop == 3) rail.move({row.rect.midX(), row.rect.midY()}, 0.5);
        }
    }
    return keys(model);
}

const ui::FixtureRegistration keysEnFixture{"keys-en", keysEn};
const ui::FixtureRegistration keysEnDarkFixture{"keys-en-dark", keysEnDark};
const ui::FixtureRegistration keysKoFixture{"keys-ko", keysKo};
const ui::FixtureRegistration keysNumbersFixture{"keys-numbers", keysNumbers};
const ui::FixtureRegistration keysHoldEFixture{"keys-hold-e", keysHoldE};
const ui::FixtureRegistration railMenuFixture{"rail-menu", railMenu};

}  // namespace

}  // namespace velmoran
