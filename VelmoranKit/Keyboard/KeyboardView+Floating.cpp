// The keys' floating views: the preview bubble, a held key's popup, the
// rail's menu, the space bar, and the dimming of keys under a menu.
#include <algorithm>
#include <map>
#include <mutex>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyFont.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardLook.hpp"
#include "VelmoranKit/Keyboard/KeyLabel.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/LanguageMenuView.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::Rect;

// ---- key words ------------------------------------------------------------

namespace KeyWords {
namespace {

// Fills slot with the shown word for key, or with fallback, the first time this once flag is
// passed. Later calls from any thread return the same stored string without looking it up again.
const std::string& word(std::string_view key, std::string_view fallback, std::string& slot, std::once_flag& once) {
    std::call_once(once, [&] { slot = Words::shown(key, fallback); });
    return slot;
}

}  // namespace

// Each expansion defines a function with its own static slot and once flag. Every key word is
// therefore looked up once and then returned by reference for the rest of the process.
#define VELMORAN_KEY_WORD(fn, key, fallback)         \
    const std::string& fn() {                        \
        static std::string slot;                     \
        static std::once_flag once;                  \
        return word(key, fallback, slot, once);      \
    }
VELMORAN_KEY_WORD(shift, "key.shift", "shift")
VELMORAN_KEY_WORD(deleteKey, "key.delete", "delete")
VELMORAN_KEY_WORD(space, "key.space", "space")
VELMORAN_KEY_WORD(returnKey, "key.return", "return")
VELMORAN_KEY_WORD(letters, "key.letters", "letters")
VELMORAN_KEY_WORD(numbers, "key.numbers", "numbers")
VELMORAN_KEY_WORD(symbols, "key.symbols", "symbols")
VELMORAN_KEY_WORD(globe, "key.globe", "next keyboard")
VELMORAN_KEY_WORD(tab, "key.tab", "tab")
VELMORAN_KEY_WORD(capsLock, "key.capslock", "caps lock")
VELMORAN_KEY_WORD(dismiss, "key.dismiss", "hide keyboard")
#undef VELMORAN_KEY_WORD

std::string name(const KeyboardLanguage& language) {
    // The cache below is a plain static map with no lock, so this runs only on the main thread.
    VELMORAN_MAIN_THREAD_ONLY();
    // Keyed by language code. Entries are never removed, so the first name worked out for a code
    // is the one returned from then on.
    static std::map<std::string, std::string> cache;
    if (const auto found = cache.find(language.code); found != cache.end()) return found->second;
    const LanguageInfo info = language.info();
    // Names the language in the locale that Words::locale() gives. When that locale has no name
    // for the tag, it falls back to the language's own native name.
    std::string named = platform::Locale{Words::locale()}.tagName(info.code).value_or(info.nativeName());
    cache.emplace(language.code, named);
    return named;
}

}  // namespace KeyWords

// ---- shadow, bubble and popup ---------------------------------------------

ui::Node PopupShadow::body(ui::Node content) const {
    // A black shadow at 10% opacity, offset straight down. The bubble and the held key's popup
    // both use it, so they float the same way.
    return std::move(content).shadow(ui::ShadowSpec{ui::Color(0, 0, 0, 0.1), 12, 0, 3});
}

Rect KeyCallout::bubble(Rect key, double width, double top) {
    const double w = key.width() + 24;
    const double y = std::max(key.minY() - 3 - 65.7, top + 1);
    const double bottom = std::max(key.minY() - 3, std::min(key.midY(), y + 43));
    const double fit = width - w > 0 ? width - w : 0;
    const double centred = key.midX() - w / 2 > 0 ? key.midX() - w / 2 : 0;
    return {{std::min(fit, centred), y}, {w, bottom - y}};
}

ui::Node KeyCallout::body(const ui::Env& env) const {
    const auto& colors = env[keyboardColors];
    // Passing -headroom as the top lets the bubble rise into the headroom above the keys' own
    // area.
    const Rect b = bubble(key, width, -headroom);
    ui::Node plate = PopupShadow{}.body(ui::RoundedRectangle(14).fill(colors.popup))
                         .framed(b.width(), b.height())
                         .position(b.midX(), b.midY());
    // The caption is capped 4 narrower than the plate. With the 0.4 minimum scale, long labels
    // shrink rather than spill past its edges.
    ui::FrameSpec most;
    most.maxWidth = b.width() - 4;
    ui::Node caption = ui::Text(KeyLabel::drawn(text), KeyFont::compact(38, weight))
                           .foregroundColor(colors.label)
                           .lineLimit(1)
                           .minimumScaleFactor(0.4)
                           .framed(most)
                           .position(b.midX(), b.midY());
    // Top-leading alignment makes the positions above absolute within the keys' space. The whole
    // bubble ignores touches, so presses reach the keys beneath.
    return ui::ZStack({std::move(plate), std::move(caption)}, ui::Alignment::topLeading()).allowsHitTesting(false);
}

// Half the first cell's height, capped at 10.5, and 0 with no cells. The panel's corner adds
// hold.pad, so it stays concentric with the cells inside it.
double KeyHoldPopup::radius() const {
    if (hold.cells.empty()) return 0;
    return std::min(hold.cells.front().height() / 2, 10.5);
}

ui::Node KeyHoldPopup::body(const ui::Env& env) const {
    const auto& colors = env[keyboardColors];
    const auto look = env[keyboardLook];
    const auto weight = look ? look->labelWeight() : KeyLabelWeight::regular;
    // Capitals are forced only when the look asks for uppercase, the page is letters and the
    // language has capitals.
    const bool upper = look && look->alwaysUppercase() && model && model->page() == KeyPage::letters &&
                       model->info().hasCapitals;
    // A called-off hold drops the lit cell's highlight and dims the whole popup to 45%.
    const bool calledOff = model && model->holdCalledOff();
    const double r = radius();
    const auto shown = [&](const std::string& t) {
        // upper can only be true with a model set, which guards the dereference here.
        return upper ? KeyAlternates::capital(t, model->info().capitalLocale()) : t;
    };
    std::vector<ui::Node> layers;
    layers.push_back(PopupShadow{}.body(ui::RoundedRectangle(r + hold.pad).fill(colors.popup))
                         .framed(hold.panel.width(), hold.panel.height())
                         .position(hold.panel.midX(), hold.panel.midY())
                         .identifier("key-popup"));
    // Text and base options take the capital form when upper is set, and numbers are drawn as
    // given. A skill option shows the key's skill tile when there is one, followed by its name.
    const auto cellFace = [&](const KeyHold::Option& option) -> ui::Node {
        switch (option.kind) {
        case KeyHold::Option::Kind::base:
        case KeyHold::Option::Kind::text:
            return ui::Text(KeyLabel::drawn(shown(option.value)), KeyFont::compact(22, weight))
                .foregroundColor(colors.label)
                .lineLimit(1)
                .minimumScaleFactor(0.5)
                .offset(0, -0.3);
        case KeyHold::Option::Kind::number:
            return ui::Text(option.value, KeyFont::compact(22, weight)).foregroundColor(colors.label).offset(0, -0.3);
        case KeyHold::Option::Kind::skill: {
            std::vector<ui::Node> parts;
            if (model) {
                if (auto skill = model->skillOn(hold.key)) parts.push_back(ui::view(SkillTile(*skill, 18)));
            }
            parts.push_back(ui::Text(option.value, ui::Font{15, ui::FontWeight::semibold})
                                .foregroundColor(colors.label)
                                .lineLimit(1)
                                .minimumScaleFactor(0.7));
            return ui::HStack(std::move(parts), 6).padding(ui::Insets::horizontal(7));
        }
        }
        return ui::EmptyView();
    };
    // Each text or base option's identifier carries its value. Number and skill options share
    // fixed names.
    const auto id = [](const KeyHold::Option& option) -> std::string {
        switch (option.kind) {
        case KeyHold::Option::Kind::base:
        case KeyHold::Option::Kind::text: return "key-alt-" + option.value;
        case KeyHold::Option::Kind::number: return "key-bubble-number";
        case KeyHold::Option::Kind::skill: return "key-bubble";
        }
        return "";
    };
    // A popup laid out with fewer cells than options draws only the options it has cells for.
    const std::size_t n = std::min(hold.options.size(), hold.cells.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& option = hold.options[i];
        const Rect cell = hold.cells[i];
        // Only the cell whose index equals hold.lit is lit, so a value outside 0 to n-1 lights
        // none.
        const bool lit = static_cast<int>(i) == hold.lit;
        ui::Node face = cellFace(option).framed(cell.width(), cell.height());
        // The highlight is a background of the cell's frame, so it fills the whole cell with the
        // shared radius.
        if (lit && !calledOff) face = std::move(face).background(ui::RoundedRectangle(r).fill(colors.popupLit));
        // Cells are identified by index, so a slot keeps its identity as its option changes.
        layers.push_back(std::move(face)
                             .position(cell.midX(), cell.midY())
                             .id(std::to_string(i))
                             .element(ui::ElementMode::combine)
                             .identifier(id(option))
                             .button(lit));
    }
    return ui::ZStack(std::move(layers), ui::Alignment::topLeading())
        .opacity(calledOff ? 0.45 : 1)
        .allowsHitTesting(false);
}

// ---- the rail's menu ------------------------------------------------------

ui::Node HoldMenu::body(const ui::Env& env) const {
    // With no model there is nothing to draw, and every later read of model depends on this check.
    if (!model) return ui::EmptyView();
    const auto& colors = env[keyboardColors];
    const auto& names = model->railStops();
    const auto& skills = model->railSkills();
    const RailModel& rail = model->rail();
    const Rect panel = HoldMenuLayout::panel(names, space, bar);
    const auto rows = HoldMenuLayout::rows(names, space, bar);
    // The lit row is the one whose stop equals the rail's lit stop. A cancelled rail lights none,
    // and so does a lit stop that matches no row.
    std::optional<RailModel::Row> litRow;
    if (!rail.cancelled()) {
        for (const auto& row : rows) {
            if (row.stop == rail.lit()) {
                litRow = row;
                break;
            }
        }
    }
    std::vector<ui::Node> layers;
    if (litRow) {
        // The highlight is its own layer, offset from the panel's top-left, so it can fade in and
        // out while the rows stay put.
        layers.push_back(ui::RoundedRectangle(14)
                             .fill(colors.menuLit)
                             .framed(litRow->rect.width(), litRow->rect.height())
                             .offset(litRow->rect.minX() - panel.minX(), litRow->rect.minY() - panel.minY())
                             .transition("opacity"));
    }
    for (const auto& row : rows) {
        const auto s = static_cast<std::size_t>(row.stop);
        const bool lit = litRow && litRow->stop == row.stop;
        const ui::Color ink = lit ? colors.onMenuLit : colors.label;
        std::vector<ui::Node> parts;
        // Skills and names are both indexed by stop. A stop past the end of either list gets no
        // skill or an empty name.
        const std::optional<Skill> skill = s < skills.size() ? skills[s] : std::nullopt;
        if (skill) {
            parts.push_back(ui::view(SkillTile(*skill, 24)));
        } else if (row.stop == RailModel::autoStop) {
            // The auto stop has no tile, so the mark is drawn 15 wide inside a 24 box to line up
            // with the other rows' tiles.
            parts.push_back(VelmoranMark::shape().fill(ink).framed(15, 15).framed(24, 24));
        }
        std::string name = s < names.size() ? names[s] : std::string();
        // An unnamed auto stop takes the built-in auto skill's shown name, or the word "auto" when
        // that skill can't be seeded.
        if (name.empty() && row.stop == RailModel::autoStop) {
            const auto seeded = BuiltInSkills::seed("auto");
            name = seeded ? seeded->shownName() : "auto";
        }
        parts.push_back(ui::Text(name, ui::Font{16, lit ? ui::FontWeight::semibold : ui::FontWeight::regular})
                            .foregroundColor(ink)
                            .lineLimit(1)
                            .minimumScaleFactor(0.8)
                            .layoutPriority(1));
        // The zero spacer pushes icon and name to the leading edge. The name's layout priority
        // lets it keep its width ahead of the spacer.
        parts.push_back(ui::Spacer(0));
        // Each row takes the menu's layout direction, so icon and name swap sides for
        // right-to-left text while the row rects stay where HoldMenuLayout put them.
        layers.push_back(ui::HStack(std::move(parts), 10)
                             .padding(ui::Insets{0, 8, 0, 12})
                             .framed(row.rect.width(), row.rect.height())
                             .environment(ui::layoutDirection, direction)
                             .offset(row.rect.minX() - panel.minX(), row.rect.minY() - panel.minY())
                             .id(std::to_string(row.stop))
                             .element(ui::ElementMode::combine)
                             .identifier("rail-" + std::to_string(row.stop))
                             .button(lit));
    }
    // A cancelled rail eases out in 0.12 and dims to half. An open one springs in 0.16. Neither
    // takes touches.
    return menuGlass(std::move(layers), panel, colors, rail.cancelled() ? "easeOut" : "snappySpring",
                     rail.cancelled() ? 0.12 : 0.16)
        .opacity(rail.cancelled() ? 0.5 : 1)
        .allowsHitTesting(false)
        .identifier("rail");
}

// ---- the space bar --------------------------------------------------------

SpaceKey::Look SpaceKey::look(const ui::Env& env) const {
    // Collects what the space bar is drawn from. It reads model without a check, so callers must
    // confirm the model is set first.
    Look l;
    l.model = model.get();
    l.fade = fade;
    const auto& colors = env[keyboardColors];
    // A press during a blank fade is not shown as down.
    const bool down = press && press->down() && !fade.blank;
    // Uses the theme's key color, or else the plate metric when keys sit on a plate, or else fully
    // clear.
    l.fill = colors.key.value_or(env[keyboardPlate] ? KeyboardMetrics::key() : ui::Color(0, 0, 0, 0));
    if (down) l.fill = colors.specialPressed;
    l.label = colors.label;
    // The mark appears only under the mark hint: fully opaque while pressed, 0.7 with a draft, and
    // 0.32 otherwise. Under other hints mark stays empty and nothing is drawn.
    if (model->spaceBarHint() == SpaceBarHint::mark) l.mark = down ? 1 : model->hasDraft() ? 0.7 : 0.32;
    l.picture = env[keyboardIsPicture];
    l.railStops = model->railStops();
    return l;
}

std::optional<SpaceKey::Look> SpaceKey::inputs(const ui::Env& env) const {
    if (!model) return std::nullopt;
    return look(env);
}

ui::Node SpaceKey::body(const ui::Env& env) const {
    if (!model) return ui::EmptyView();
    const Look l = look(env);
    ui::Node spaceLabel = ui::EmptyView();
    if (l.mark) spaceLabel = VelmoranMark::shape().fill(l.label).framed(15, 15).opacity(*l.mark).animate("easeOut", 0.2);
    // Uses the same durations as KeyboardView::trackpadAnimation: 0.12 when a blank fade comes
    // from the menu, 0.22 for any other blank fade, and 0.24 otherwise.
    const double duration = fade.blank ? (fade.fromMenu ? 0.12 : 0.22) : 0.24;
    // The blank fade sits on a layer of its own, over the mark's draft opacity.
    spaceLabel = ui::ZStack({std::move(spaceLabel)}).opacity(fade.blank ? 0 : 1).animate("easeInOut", duration);
    // The closures hold a weak pointer so the view tree doesn't keep the model alive. Each one
    // checks it before use.
    std::weak_ptr<KeyboardModel> weak = model;
    ui::Node key = ui::RoundedRectangle(KeyboardMetrics::corner)
                       .fill(l.fill)
                       .overlay(std::move(spaceLabel))
                       .element(ui::ElementMode::ignore)
                       .identifier(l.picture ? "" : "key-space")
                       .label(KeyWords::space())
                       .button()
                       // The stand-in's default accessibility action is the tap.
                       .onTap([weak] {
                           auto m = weak.lock();
                           if (!m) return;
                           // Outside coaching, a tap is a full down then up at the same moment,
                           // taking the touch path. While coaching, it activates the space key
                           // instead.
                           if (!m->coach()) {
                               m->spaceDown(platform::Uptime::now(), std::nullopt);
                               m->spaceUp(platform::Uptime::now());
                           } else {
                               m->activate(Key::space(), platform::Uptime::now());
                           }
                       });
    // Adds one named accessibility action per rail stop. Invoking it passes the stop's index to
    // onRun when that callback is set.
    for (std::size_t i = 0; i < l.railStops.size(); ++i) {
        std::move(key).action(l.railStops[i], [weak, i] {
            auto m = weak.lock();
            if (m && m->onRun()) m->onRun()(static_cast<int>(i));
        });
    }
    return key;
}

// ---- dimming under a menu -------------------------------------------------

double MenuDims::opacity() const {
    // During the blank fade every key sits at 60%, whatever menu is open.
    if (fade.blank) return 0.6;
    if (!model) return 1;
    const bool languageMenu = model->languageMenu().has_value();
    // With neither the rail nor the language menu open, keys are fully shown.
    if (!model->rail().isOpen() && !languageMenu) return 1;
    // The language menu takes precedence. Only the key that owns the open menu stays full, and
    // every other key drops to 25%.
    const Key menuKey = languageMenu ? Key::language() : Key::space();
    return key == menuKey ? 1 : 0.25;
}

ui::Node MenuDims::body(ui::Node content) const {
    return std::move(content).opacity(opacity()).animate("menuSpring", 0.26);
}

}  // namespace velmoran
