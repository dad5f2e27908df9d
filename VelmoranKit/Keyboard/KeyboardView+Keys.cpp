// The keys view and its key faces, with the bubble and popup layers.
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Design/KeyFont.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Design/KeyboardLook.hpp"
#include "VelmoranKit/Design/LightRenderer.hpp"
#include "VelmoranKit/Keyboard/KeyLabel.hpp"
#include "VelmoranKit/Keyboard/KeyRows.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/LanguageMenuView.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::Rect;

// ---- a key ----------------------------------------------------------------

namespace {

// True only for a non-empty string made entirely of ASCII 0 to 9: "12" passes, while "" and "1a"
// don't. Converting to UTF-32 first means a multi-byte character is checked, and rejected, as one
// code point.
bool allNumbers(std::string_view text) {
    if (text.empty()) return false;
    for (const char32_t c : platform::toUtf32(text)) {
        if (c < U'0' || c > U'9') return false;
    }
    return true;
}

// The corner a wide key's label moves to. For paired page, more-page and shift keys, the second
// copy's label goes trailing and the first's leading. Character and space keys keep a centred
// label.
std::optional<ui::Alignment> corner(const Key& key, bool second) {
    switch (key.kind()) {
    case Key::Kind::page:
    case Key::Kind::morePage:
    case Key::Kind::shift:
        return second ? ui::Alignment::bottomTrailing() : ui::Alignment::bottomLeading();
    case Key::Kind::deleteKey:
    case Key::Kind::returnKey:
    case Key::Kind::dismiss:
        return ui::Alignment::bottomTrailing();
    case Key::Kind::language:
    case Key::Kind::globe:
    case Key::Kind::tab:
    case Key::Kind::capsLock:
        return ui::Alignment::bottomLeading();
    case Key::Kind::charKey:
    case Key::Kind::space:
        return std::nullopt;
    }
    return std::nullopt;
}

// Keeps the text to one line, shrinking it as far as 60% before truncating.
ui::Node fitted(ui::Node text) { return std::move(text).lineLimit(1).minimumScaleFactor(0.6); }

}  // namespace

// Gathers the values a key face is drawn from. model must be set, which inputs and body check
// before calling.
KeyFace::Look KeyFace::look(const ui::Env& env) const {
    Look l;
    l.key = key;
    l.model = model.get();
    l.fade = fade;
    l.second = second;
    l.wide = wide;
    const auto& colors = env[keyboardColors];
    const auto look = env[keyboardLook];
    l.weight = look ? look->labelWeight() : KeyLabelWeight::regular;
    l.picture = env[keyboardIsPicture];
    const bool upper = look && look->alwaysUppercase();
    const bool down = press && press->down();
    const LanguageInfo& info = model->info();
    // Same fallback as the space bar: the theme's key color, else the plate metric, else clear.
    const ui::Color face = colors.key.value_or(env[keyboardPlate] ? KeyboardMetrics::key() : ui::Color(0, 0, 0, 0));
    const bool isChar = key.is(Key::Kind::charKey);
    l.skilled = isChar && model->hasSkill(key.text());
    l.skillKeyHint = model->skillKeyHint();
    // Character labels come from the model, in capital form when the look asks for uppercase.
    if (isChar) l.text = upper ? model->capitalLabel(key.text()) : model->label(key.text());
    l.label = colors.label;
    l.dot = colors.dot;

    l.fill = face;
    if (isChar) {
        // A pressed character key takes the pressed color first. Otherwise a key with a skill
        // takes the marked color only under the brighter hint.
        l.fill = down ? colors.pressed : l.skilled && l.skillKeyHint == SkillKeyHint::brighter ? colors.marked : face;
    } else if (key.is(Key::Kind::language) && model->languageTurned()) {
        l.fill = colors.label;
    } else {
        // Other special keys use the theme's special color when it has one, or else the plain key
        // fill.
        l.fill = down ? colors.specialPressed : colors.special.value_or(face);
    }

    switch (key.kind()) {
    case Key::Kind::page:
        if (key.target() == KeyPage::letters) {
            l.caption = info.abc;
            l.accessibilityName = KeyWords::letters();
        } else {
            // Wide keys put ".?" before the digits caption, so "123" would become ".?123".
            l.caption = wide ? ".?" + info.digits : info.digits;
            l.accessibilityName = KeyWords::numbers();
        }
        break;
    case Key::Kind::morePage:
        if (key.target() == KeyPage::symbols) {
            l.caption = "#+=";
            l.accessibilityName = KeyWords::symbols();
        } else {
            l.caption = info.digits;
            l.accessibilityName = KeyWords::numbers();
        }
        break;
    case Key::Kind::language:
        l.caption = model->languageKeyLabel();
        l.captionColor = model->languageTurned() ? colors.onLabel : colors.label;
        l.accessibilityName = KeyWords::name(model->nextLanguage());
        break;
    case Key::Kind::shift:
        // Three states: locked shows the caps lock glyph, once shows a filled shift, and off shows
        // an outlined shift.
        l.symbol = model->shift() == KeyboardModel::Shift::locked ? "capslock.fill"
                   : model->shift() == KeyboardModel::Shift::once ? "shift.fill"
                                                                  : "shift";
        l.accessibilityName = KeyWords::shift();
        break;
    case Key::Kind::capsLock:
        l.symbol = model->shift() == KeyboardModel::Shift::locked ? "capslock.fill" : "capslock";
        l.accessibilityName = KeyWords::capsLock();
        break;
    case Key::Kind::deleteKey:
        // Right-to-left languages flip the delete and return glyphs.
        l.symbol = info.rightToLeft ? "delete.right" : "delete.left";
        l.accessibilityName = KeyWords::deleteKey();
        break;
    case Key::Kind::returnKey:
        l.symbol = info.rightToLeft ? "return.right" : "return.left";
        l.accessibilityName = KeyWords::returnKey();
        break;
    case Key::Kind::globe:
        l.symbol = "globe";
        l.accessibilityName = KeyWords::globe();
        break;
    case Key::Kind::tab:
        l.symbol = "arrow.right.to.line";
        l.accessibilityName = KeyWords::tab();
        break;
    case Key::Kind::dismiss:
        l.symbol = "keyboard.chevron.compact.down";
        l.accessibilityName = KeyWords::dismiss();
        break;
    case Key::Kind::space:
        l.accessibilityName = KeyWords::space();
        break;
    case Key::Kind::charKey: {
        // The spoken name is the shown label, not the raw key text.
        l.accessibilityName = l.text;
        const std::string& raw = key.text();
        const auto bottom = model->fieldKeys().bottomKeys();
        // On a number pad field, a digit key shows the digit over its pad letters. A digit with no
        // letters gets a single space as its caption.
        if (model->fieldKeys().kind == FieldKeys::Kind::pad && allNumbers(raw)) {
            l.drawn = Look::Drawn::pad;
            l.caption = FieldKeys::padLetters(raw).value_or(" ");
        } else if (model->page() == KeyPage::letters && bottom &&
                   std::find(bottom->begin(), bottom->end(), raw) != bottom->end() && (raw == ".com" || raw == ".")) {
            l.drawn = Look::Drawn::bottom;
        } else if (auto hint = model->hint(raw)) {
            l.drawn = Look::Drawn::hinted;
            l.caption = std::move(*hint);
            l.tablet = model->tablet();
        } else {
            l.drawn = Look::Drawn::plain;
            l.tablet = model->tablet();
        }
        // The skill's shown name becomes a named accessibility action in body.
        if (auto skill = model->skillOn(raw)) l.skill = skill->shownName();
        break;
    }
    }
    return l;
}

// Returns nothing when the face can't be compared by its look: with no model, or when the light
// hint is drawn.
std::optional<KeyFace::Look> KeyFace::inputs(const ui::Env& env) const {
    if (!model) return std::nullopt;
    Look l = look(env);
    // The light follows the renderer's own animation: drawn anew each time.
    if (l.skilled && !l.fade.blank && l.skillKeyHint == SkillKeyHint::light) return std::nullopt;
    return l;
}

// Builds the label from the look, places it, overlays any skill hint, then wires the tap and skill
// actions.
ui::Node KeyFace::body(const ui::Env& env) const {
    if (!model) return ui::EmptyView();
    const Look l = look(env);
    const auto weight = l.weight;
    const auto text = [&](std::string s, double size) {
        return ui::Text(std::move(s), KeyFont::compact(size, weight)).foregroundColor(l.label);
    };
    const auto symbol = [&](const std::string& name) { return ui::Symbol(name, 19).foregroundColor(l.label); };
    ui::Node label = ui::EmptyView();
    switch (key.kind()) {
    case Key::Kind::page:
        label = fitted(text(l.caption, 19)).padding(ui::Insets::horizontal(2)).offset(0, -1);
        break;
    case Key::Kind::morePage:
        label = text(l.caption, 17).offset(0, -1);
        break;
    case Key::Kind::language:
        label = fitted(ui::Text(l.caption, KeyFont::compact(19, weight)).foregroundColor(l.captionColor))
                    .padding(ui::Insets::horizontal(2));
        break;
    case Key::Kind::shift:
    case Key::Kind::capsLock:
    case Key::Kind::deleteKey:
    case Key::Kind::returnKey:
    case Key::Kind::globe:
    case Key::Kind::tab:
    case Key::Kind::dismiss:
        label = symbol(l.symbol);
        break;
    case Key::Kind::space:
        break;
    case Key::Kind::charKey: {
        const std::string& raw = key.text();
        const std::string& t = l.text;
        switch (l.drawn) {
        case Look::Drawn::pad:
            label = ui::VStack({text(raw, 26), ui::Text(l.caption, KeyFont::compact(10, KeyLabelWeight::semibold))
                                                   .foregroundColor(l.label)},
                               0)
                        .offset(0, -1);
            break;
        case Look::Drawn::bottom:
            // ".com" is drawn smaller and raised 1. "." is larger and raised 7.
            label = text(raw, raw == ".com" ? 19 : 23).lineLimit(1).offset(0, raw == ".com" ? -1 : -7);
            break;
        case Look::Drawn::hinted: {
            // Marked flick keys draw both the hint and the character at 80% of the label size,
            // with a full-strength hint. Other keys draw a faint hint at 42% opacity over a main
            // glyph scaled 1.08 on tablets or 0.92 elsewhere.
            const bool marked = TabletKeys::markFlicks().contains(raw);
            const bool tablet = l.tablet;
            const double size = KeyLabel::size(t);
            ui::Node over = ui::Text(l.caption, KeyFont::compact(marked ? size * 0.8 : tablet ? 14 : 10, weight))
                                .foregroundColor(marked ? l.label : l.label.opacity(0.42));
            ui::Node main = fitted(ui::Text(KeyLabel::drawn(t),
                                            KeyFont::compact(size * (marked ? 0.8 : tablet ? 1.08 : 0.92), weight))
                                       .foregroundColor(l.label));
            label = ui::VStack({std::move(over), std::move(main)}, tablet ? 2 : 0).offset(0, tablet ? 1 : 0);
            break;
        }
        case Look::Drawn::plain: {
            const double size = KeyLabel::size(t) * (l.tablet ? 1.08 : 1);
            // Raised by KeyLabel::lift for the given text.
            label = fitted(text(KeyLabel::drawn(t), size)).offset(0, -KeyLabel::lift(t));
            break;
        }
        }
        break;
    }
    }

    ui::Node placed = std::move(label);
    // Labels move into a corner only on wide layouts, inset 9 top and bottom and 12 at the sides.
    // Keys with no corner stay centred.
    if (wide) {
        if (auto at = corner(key, second)) {
            ui::FrameSpec whole;
            whole.maxWidth = ui::infinity;
            whole.maxHeight = ui::infinity;
            whole.alignment = *at;
            placed = std::move(placed).framed(whole).padding(ui::Insets{9, 12, 9, 12});
        }
    }

    // The label fades to 0 during the blank fade, leaving only the key plate.
    ui::Node node = ui::RoundedRectangle(KeyboardMetrics::corner).fill(l.fill).overlay(std::move(placed).opacity(fade.blank ? 0 : 1));
    // Skill hints are hidden during the blank fade as well.
    if (l.skilled && !fade.blank) {
        switch (l.skillKeyHint) {
        case SkillKeyHint::dot:
            node = std::move(node).overlay(ui::Circle().fill(l.dot).framed(4, 4).padding(5.5),
                                           ui::Alignment::topTrailing());
            break;
        case SkillKeyHint::line:
            node = std::move(node).overlay(
                ui::Capsule().fill(l.label.opacity(0.55)).framed(12, 2).padding(ui::Insets{0, 0, 5, 0}),
                ui::Alignment::bottom());
            break;
        case SkillKeyHint::light: {
            const auto& renderer = env[lightRenderer];
            // Without a key renderer in the environment, the light hint draws nothing.
            if (renderer.key) {
                ui::Gradient fadeUp;
                // Runs from clear at the top to opaque at the bottom, so the light grows toward
                // the key's lower edge before the half opacity applies.
                fadeUp.stops = {{ui::Color(0, 0, 0, 0), 0}, {ui::Color(0, 0, 0, 1), 1}};
                node = std::move(node).overlay(renderer.key(model->light(), model->lightPalette(), KeyboardMetrics::corner)
                                                   .gradientMask(fadeUp)
                                                   .opacity(0.5)
                                                   .allowsHitTesting(false));
            }
            break;
        }
        case SkillKeyHint::brighter:
        case SkillKeyHint::none:
            break;
        }
    }
    std::weak_ptr<KeyboardModel> weak = model;
    // Copies the key so the tap closure carries its own value.
    const Key k = key;
    std::move(node)
               .element(ui::ElementMode::ignore)
               .identifier(l.picture ? "" : key.id())
               .label(l.accessibilityName)
               .button()
               // The stand-in's default accessibility action is the tap.
               .onTap([weak, k] {
                   if (auto m = weak.lock()) m->activate(k, platform::Uptime::now());
               });
    // The skill action calls onRunKey with the model's skill letter for this key, or with the raw
    // text when there is none.
    if (l.skill) {
        const std::string raw = key.text();
        std::move(node).action(*l.skill, [weak, raw] {
            auto m = weak.lock();
            if (m && m->onRunKey()) m->onRunKey()(m->skillLetter(raw).value_or(raw));
        });
    }
    return node;
}

// ---- the keys view --------------------------------------------------------

namespace {

// Compared by value, so the rail's rows are rebuilt only when the stop names, the space rect or
// the headroom change.
struct RailRows {
    std::vector<std::string> names;
    Rect space;
    double bar = 0;
    friend bool operator==(const RailRows&, const RailRows&) = default;
};

// The language menu over the language key and the rail's menu above the
// space bar.
struct MenuLayer {
    std::shared_ptr<KeyboardModel> model;
    Rect space;
    double bar = 0;
    ui::LayoutDirection direction = ui::LayoutDirection::leftToRight;
    KeyFade fade;
    ui::Node body(const ui::Env& env) const;
};

// Dereferences model without a check. The language menu goes first and the rail's menu stacks over
// it.
ui::Node MenuLayer::body(const ui::Env&) const {
    std::vector<ui::Node> menus;
    if (const auto& menu = model->languageMenu()) {
        menus.push_back(ui::view(LanguageMenuView{*menu, direction}).allowsHitTesting(false));
    }
    // A rail menu turned trackpad stays through `fromMenu` and fades out
    // instead of vanishing under the finger.
    if (model->rail().isOpen() || fade.fromMenu) {
        // During the blank fade the rail's menu fades to 0 over 0.15 rather than being dropped at
        // once.
        menus.push_back(ui::view(HoldMenu{model, space, bar, direction})
                            .opacity(fade.blank ? 0 : 1)
                            .animate("easeOut", 0.15)
                            .transition("opacityScale", 0.26));
    }
    return ui::ZStack(std::move(menus), ui::Alignment::topLeading()).animate("menuSpring", 0.26);
}

// The bubble over a pressed letter, or the standing preview of a key.
struct CalloutLayer {
    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<KeyPresses> presses;
    std::vector<KeyFrame> frames;
    double width = 0;
    double headroom = 0;
    ui::Node body(const ui::Env& env) const;
};

ui::Node CalloutLayer::body(const ui::Env& env) const {
    const KeyboardModel& model = *this->model;
    const KeyPresses& presses = *this->presses;
    const auto look = env[keyboardLook];
    std::optional<std::pair<Key, Rect>> chosen;
    // The pressed key's bubble is used only when the look enables character previews and the
    // keyboard is not a tablet. Otherwise a preview key from the environment is matched against
    // the frames.
    if (look && look->characterPreview() && !model.tablet() && presses.callout()) {
        chosen = std::pair{presses.callout()->key, presses.callout()->rect};
    } else if (const auto& preview = env[keyCalloutPreview]) {
        for (const auto& f : frames) {
            if (f.key == *preview) {
                chosen = std::pair{f.key, f.rect};
                break;
            }
        }
    }
    // No bubble while a key is held, on a number pad field, or for anything but a character key.
    if (!chosen || model.heldKey() || model.fieldKeys().kind == FieldKeys::Kind::pad ||
        !chosen->first.is(Key::Kind::charKey))
        return ui::EmptyView();
    const std::string& c = chosen->first.text();
    const std::string text = look && look->alwaysUppercase() ? model.capitalLabel(c) : model.label(c);
    return ui::view(KeyCallout{text, chosen->second, width, headroom, look ? look->labelWeight() : KeyLabelWeight::regular})
        .allowsHitTesting(false);
}

// The popup of a held key's alternates, taking no touches.
struct HoldLayer {
    std::shared_ptr<KeyboardModel> model;
    ui::Node body(const ui::Env& env) const;
};

ui::Node HoldLayer::body(const ui::Env&) const {
    // Draws the popup only while the model has a hold, and it takes no touches.
    if (const auto& hold = model->hold()) return ui::view(KeyHoldPopup{*hold, model}).allowsHitTesting(false);
    return ui::EmptyView();
}

}  // namespace

// Returns 0.24 outside trackpad mode. In trackpad mode it returns 0.12 when coming from the rail's
// menu and 0.22 otherwise.
double KeyboardView::trackpadAnimation(bool isTrackpad, bool fromMenu) {
    if (!isTrackpad) return 0.24;
    return fromMenu ? 0.12 : 0.22;
}

namespace {

// The keys laid out at one size, with the layers over them. At rest (no
// menu, popup, bubble or trackpad over the keys) all it shows is the key
// faces, so a key press that changes none of them keeps the whole layer.
struct KeyCells {
    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<KeyPresses> presses;
    platform::Size size;
    ui::LayoutDirection direction = ui::LayoutDirection::leftToRight;
    double headroom = 0;

    // The frames, the same when they are the same object or equal.
    struct Frames {
        std::shared_ptr<const std::vector<KeyFrame>> frames;
        friend bool operator==(const Frames& a, const Frames& b) {
            return a.frames == b.frames || (a.frames && b.frames && *a.frames == *b.frames);
        }
    };
    struct Inputs {
        const KeyboardModel* model = nullptr;
        const KeyPresses* presses = nullptr;
        platform::Size size;
        ui::LayoutDirection direction = ui::LayoutDirection::leftToRight;
        double headroom = 0;
        Frames frames;
        // Including resets means a model reset makes the inputs differ.
        int resets = 0;
        std::vector<std::string> railStops;
        std::vector<KeyFace::Look> faces;
        std::optional<SpaceKey::Look> space;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };

    std::optional<Inputs> inputs(const ui::Env& env) const;
    ui::Node body(const ui::Env& env) const;
};

// Returns nothing whenever a menu, trackpad, popup, bubble or preview is up, since those layers
// read state the faces don't capture.
std::optional<KeyCells::Inputs> KeyCells::inputs(const ui::Env& env) const {
    const KeyboardModel& m = *model;
    // The layers over the keys read more than the faces tell: they are kept only while empty.
    if (m.languageMenu() || m.rail().isOpen() || m.rail().isTrackpad() || m.rail().menuWasUp() || m.hold() ||
        presses->callout() || env[keyCalloutPreview])
        return std::nullopt;
    Inputs in;
    in.model = model.get();
    in.presses = presses.get();
    in.size = size;
    in.direction = direction;
    in.headroom = headroom;
    in.frames.frames = m.sharedFrames(size.width);
    in.resets = m.resets();
    in.railStops = m.railStops();
    // A wide layout means a tablet at least 800 across: 1024 qualifies, 744 doesn't.
    const bool wide = m.tablet() && size.width >= 800;
    in.faces.reserve(in.frames.frames->size());
    for (const auto& f : *in.frames.frames) {
        if (f.key.is(Key::Kind::space)) {
            // The space bar gets its own look with an empty fade, matching the rest state this
            // path requires.
            in.space = SpaceKey{model, presses->press(f.key), {}}.look(env);
            continue;
        }
        auto face = KeyFace{f.key, model, presses->press(f.key), {}, f.second, wide}.inputs(env);
        // One face that can't be compared, such as one under the light hint, makes the whole set
        // uncomparable.
        if (!face) return std::nullopt;
        in.faces.push_back(std::move(*face));
    }
    return in;
}

ui::Node KeyCells::body(const ui::Env&) const {
    const auto& m = model;
    const auto& p = presses;
    const double width = size.width;
    const auto shared = m->sharedFrames(width);
    const auto& frames = *shared;
    // Anchors the rail's menu. It stays a default rect when the layout has no space key.
    Rect space;
    for (const auto& f : frames) {
        if (f.key.is(Key::Kind::space)) {
            space = f.rect;
            break;
        }
    }
    const bool isTrackpad = m->rail().isTrackpad();
    // blank holds throughout trackpad mode. fromMenu holds only when the rail's menu was also up.
    const KeyFade fade{isTrackpad, isTrackpad && m->rail().menuWasUp()};
    const bool wide = m->tablet() && width >= 800;
    std::vector<ui::Node> layers;
    // Room for every key plus the menu, bubble and hold layers.
    layers.reserve(frames.size() + 3);
    for (const auto& f : frames) {
        ui::Node key = f.key.is(Key::Kind::space) ? ui::view(SpaceKey{m, p->press(f.key), fade})
                                                  : ui::view(KeyFace{f.key, m, p->press(f.key), fade, f.second, wide});
        layers.push_back(MenuDims{m, f.key, fade}
                             .body(std::move(key).framed(f.rect.width(), f.rect.height()))
                             .position(f.rect.midX(), f.rect.midY())
                             .id(f.id()));
    }
    // Stacking order: the bubble at 3, the menus at 4, and the held key's popup at 5, on top of
    // all.
    layers.push_back(ui::view(MenuLayer{m, space, headroom, direction, fade}).zIndexed(4));
    layers.push_back(ui::view(CalloutLayer{m, p, frames, width, headroom}).zIndexed(3));
    layers.push_back(ui::view(HoldLayer{m}).zIndexed(5));
    ui::FrameSpec box;
    box.width = width;
    box.height = size.height;
    box.alignment = ui::Alignment::topLeading();
    const RailRows rows{m->railStops(), space, headroom};
    const std::vector<double> measures{width, headroom};
    // Every finger goes to the bridge; a collection with no finger
    // still down is the gesture's end.
    const auto touched = [m, p, width](const std::vector<ui::SpatialTouch>& events) {
        // While any finger is active, the whole set goes to presses->update with the width. When
        // none is active, finish ends the gesture.
        const bool down = std::any_of(events.begin(), events.end(),
                                      [](const ui::SpatialTouch& e) { return e.phase == ui::TouchPhase::active; });
        if (down)
            p->update(events, width, *m);
        else
            p->finish(events, *m);
    };
    return ui::ZStack(std::move(layers), ui::Alignment::topLeading())
        .framed(box)
        .onSpatialTouches(touched)
        .identifier("keyboard-keys")
        .animate("easeInOut", KeyboardView::trackpadAnimation(isTrackpad, fade.fromMenu))
        .onChange<RailRows>(rows, true,
                            [m](const RailRows&, const RailRows& now) {
                                m->rail().setRows(HoldMenuLayout::rows(now.names, now.space, now.bar));
                            })
        .onChange<std::vector<double>>(
            measures, true, [m](const std::vector<double>&, const std::vector<double>& now) { m->measureKeys(now[0], now[1]); })
        .onChange<int>(m->resets(), false, [p](const int&, const int&) { p->reset(); });
}

}  // namespace

// The type tag of the private bubble layer.
std::string KeyboardView::calloutTag() { return ui::typeTag(typeid(CalloutLayer)); }

ui::Node KeyboardView::body(const ui::Env& env) const {
    if (!model) return ui::EmptyView();
    // Read before the content is forced left-to-right below. It is then handed to KeyCells, whose
    // menu layers use it.
    const auto direction = env[ui::layoutDirection];
    const double headroom = env[keyboardHeadroom];
    return ui::GeometryReader([m = model, p = presses, direction, headroom](platform::Size size) {
               return ui::view(KeyCells{m, p, size, direction, headroom});
           })
        .environment(ui::layoutDirection, ui::LayoutDirection::leftToRight);
}

}  // namespace velmoran
