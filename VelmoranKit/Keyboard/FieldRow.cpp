/*
 * Draws one field of a proposal as a tappable row and works out its texts. Static helpers read the
 * field's value variant to get the main text, the second text, whether it counts as empty, whether
 * it can be removed, and a trailing glyph. `body` puts these together into an icon, the texts, an
 * optional "Check this" badge and the glyph, inside a button that runs `edit`. A place that is set
 * in a non-fixed field also gets a remove button that runs `clear`.
 */
#include "VelmoranKit/Keyboard/FieldRow.hpp"

#include <algorithm>
#include <variant>
#include <utility>

#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/FieldNames.hpp"
#include "VelmoranKit/Keyboard/PanelRowStyle.hpp"
#include "VelmoranKit/Keyboard/PanelScroll.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;
using Value = Proposal::Value;

namespace {

// Overload set for std::visit, with one lambda per alternative. The deduction guide lets
// `Cases{...}` be built straight from lambdas.
template <class... F>
struct Cases : F... {
    using F::operator()...;
};
template <class... F>
Cases(F...) -> Cases<F...>;

// Newlines become spaces so that multi-line text fits the row's single line.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

const char* symbolOf(const Value& value) {
    return std::visit(Cases{[](const Proposal::Text&) { return "textformat"; },
                            [](const Proposal::Long&) { return "text.alignleft"; },
                            [](const Proposal::Span&) { return "clock"; },
                            [](const Proposal::DueValue&) { return "clock"; },
                            [](const Proposal::PlaceValue&) { return "mappin.and.ellipse"; },
                            [](const Proposal::Choice&) { return "tray"; },
                            [](const Proposal::Flag&) { return "switch.2"; },
                            [](const Proposal::Link&) { return "link"; }},
                      value);
}

ui::Font font(double size, ui::FontWeight weight = ui::FontWeight::regular) {
    return ui::Font{size, weight, ui::FontDesign::standard};
}

}  // namespace

std::string FieldRow::shown(const Proposal::Field& field) {
    return std::visit(
        Cases{[&](const Proposal::Text& t) { return t.text.empty() ? FieldNames::name(field) : oneLine(t.text); },
              [&](const Proposal::Long& t) { return t.text.empty() ? FieldNames::name(field) : oneLine(t.text); },
              [](const Proposal::Span& s) {
                  // All-day spans show only their days; timed spans add their hours after the day.
                  return s.allDay ? FieldNames::day(s) : FieldNames::day(s) + " " + FieldNames::hours(s);
              },
              [](const Proposal::DueValue& d) { return d.due ? FieldNames::due(*d.due) : Words::shown("No date"); },
              [](const Proposal::PlaceValue& p) { return p.place ? p.place->name : Words::shown("No place"); },
              [&](const Proposal::Choice& c) {
                  const auto* option = c.option();
                  // A choice with no chosen option shows the field's name.
                  return option ? option->title : FieldNames::name(field);
              },
              [&](const Proposal::Flag&) { return FieldNames::name(field); },
              [&](const Proposal::Link& l) { return l.url ? *l.url : FieldNames::name(field); }},
        field.value);
}

bool FieldRow::isEmpty(const Proposal::Field& field) {
    return std::visit(Cases{[](const Proposal::Text& t) { return t.text.empty(); },
                            [](const Proposal::Long& t) { return t.text.empty(); },
                            [](const Proposal::DueValue& d) { return !d.due; },
                            [](const Proposal::PlaceValue& p) { return !p.place; },
                            [](const Proposal::Link& l) { return !l.url; },
                            [](const auto&) { return false; }},
                      field.value);
}

std::optional<std::string> FieldRow::more(const Proposal::Field& field) {
    using Out = std::optional<std::string>;
    return std::visit(
        Cases{[](const Proposal::Span& s) -> Out {
                  // All-day spans show "All day" instead of a zone abbreviation. Timed spans show
                  // the zone as it stands at the start.
                  return s.allDay ? Words::shown("All day") : FieldNames::zone(s.zone, s.start);
              },
              [](const Proposal::DueValue& d) -> Out {
                  if (!d.due || !d.due->hasTime) return std::nullopt;
                  return FieldNames::zone(d.due->zone, d.due->date);
              },
              [](const Proposal::PlaceValue& p) -> Out {
                  if (!p.place) return std::nullopt;
                  if (!p.place->address.empty()) return p.place->address;
                  // A place with no address shows "no address" when a coordinate is missing, and
                  // no second text when both coordinates are present.
                  if (!p.place->latitude || !p.place->longitude) return Words::shown("no address");
                  return std::nullopt;
              },
              [](const Proposal::Choice& c) -> Out {
                  const auto* option = c.option();
                  if (!option || option->subtitle.empty()) return std::nullopt;
                  return option->subtitle;
              },
              [](const auto&) -> Out { return std::nullopt; }},
        field.value);
}

bool FieldRow::removable(const Proposal::Field& field) {
    const auto* place = std::get_if<Proposal::PlaceValue>(&field.value);
    // Only a place that is set, in a field that is not fixed, can be taken off.
    return place && place->place && !field.fixed;
}

std::string FieldRow::glyph(const Proposal::Field& field) {
    // Flags show their state, the pickers show an up-down chevron, text shows a pencil, and the
    // remaining kinds show an outward arrow.
    return std::visit(Cases{[](const Proposal::Text&) { return "pencil"; },
                            [](const Proposal::Flag& f) { return f.on ? "checkmark.circle.fill" : "circle"; },
                            [](const Proposal::Span&) { return "chevron.up.chevron.down"; },
                            [](const Proposal::DueValue&) { return "chevron.up.chevron.down"; },
                            [](const Proposal::Choice&) { return "chevron.up.chevron.down"; },
                            [](const auto&) { return "arrow.up.forward.app"; }},
                      field.value);
}

ui::Node FieldRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const bool canRemove = removable(field);
    const std::string text = shown(field);
    const std::optional<std::string> second = more(field);

    ui::Node icon;
    const auto* choice = std::get_if<Proposal::Choice>(&field.value);
    const auto* option = choice ? choice->option() : nullptr;
    // The title row shows the app's tile. A chosen option that has a colour shows a dot of that
    // colour in place of the symbol.
    if (field.id == Proposal::Field::title) {
        icon = ui::view(AppTile{proposal.app, 22});
    } else if (option && option->color) {
        icon = ui::Circle().fill(ui::Paint(ui::Color::hex(*option->color))).framed(11, 11);
    } else {
        icon = ui::Symbol(symbolOf(field.value), 15).font(font(15, ui::FontWeight::medium)).foregroundColor(colors.note);
    }
    const bool isTitle = field.id == Proposal::Field::title;
    std::vector<ui::Node> parts{std::move(icon).framed(22, 22),
                                ui::Text(text, isTitle ? font(17, ui::FontWeight::semibold) : font(15))
                                    .foregroundColor(isEmpty(field) ? colors.note : colors.label)
                                    .lineLimit(1)
                                    .truncationMode(ui::Truncation::tail)};
    // The second text gets layout priority -1, so it is truncated before the main text.
    if (second) {
        parts.push_back(ui::Text(*second, font(15))
                            .foregroundColor(colors.note)
                            .lineLimit(1)
                            .truncationMode(ui::Truncation::tail)
                            .layoutPriority(-1));
    }
    parts.push_back(ui::Spacer(4));
    if (field.guessed) {
        ui::FrameSpec tall;
        tall.height = 22;
        parts.push_back(ui::Text(Words::shown("Check this"), font(13, ui::FontWeight::medium))
                            .foregroundColor(colors.label)
                            .padding(ui::Insets::horizontal(7))
                            .framed(tall)
                            .background(ui::Capsule().fill(ui::Paint(colors.soft)))
                            .fixedSize());
    }
    // The glyph appears only on editable rows that have no remove button.
    if (!field.fixed && !canRemove) {
        parts.push_back(ui::Symbol(glyph(field), 13).font(font(13, ui::FontWeight::semibold)).foregroundColor(colors.note));
    }
    ui::FrameSpec line;
    line.height = 34;
    line.maxWidth = ui::infinity;
    ui::Node label = ui::HStack(std::move(parts), 10)
                         .padding(ui::Insets{0, 12, 0, canRemove ? 0.0 : 12.0})
                         .framed(line);
    // The element's value reads both texts joined by a comma, so "Work" with a subtitle "Team"
    // reads "Work, Team".
    const std::string value = second ? text + ", " + *second : text;
    const auto said = [value](ui::Node element, const ui::Env&) { return std::move(element).value(value); };
    std::vector<ui::Node> row{
        ui::view(ui::Button{std::move(label), PanelRowStyle{}, edit, "proposal-" + field.id, said}).disabled(field.fixed)};
    if (canRemove) {
        const std::string remove = Words::shown("Take the place off");
        const auto named = [remove](ui::Node element, const ui::Env&) { return std::move(element).label(remove); };
        row.push_back(ui::view(ui::Button{ui::Symbol("xmark.circle.fill", 16).foregroundColor(colors.note).framed(40, 34),
                                          nullptr, clear, "proposal-remove-" + field.id, named}));
    }
    // `trouble` tints the row with the soft colour, and the padding insets that fill by 2 on each
    // side.
    return ui::HStack(std::move(row), 0)
        .background(ui::RoundedRectangle(14)
                        .fill(ui::Paint(trouble ? colors.soft : ui::Color::clear()))
                        .padding(ui::Insets::all(2)))
        .element(ui::ElementMode::contain);
}

}  // namespace velmoran
