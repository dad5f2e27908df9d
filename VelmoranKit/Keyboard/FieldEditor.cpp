#include "VelmoranKit/Keyboard/FieldEditor.hpp"

#include <utility>
#include <vector>

#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/FieldNames.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelRowStyle.hpp"
#include "VelmoranKit/Keyboard/PanelScroll.hpp"
#include "VelmoranKit/Keyboard/SpanEdits.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;
using Span = Proposal::Span;
using Due = Proposal::Due;

namespace {

ui::Font font(double size, ui::FontWeight weight = ui::FontWeight::regular) {
    return ui::Font{size, weight, ui::FontDesign::standard};
}

ui::FrameSpec line(double height) {
    ui::FrameSpec spec;
    spec.height = height;
    spec.maxWidth = ui::infinity;
    return spec;
}

}  // namespace

// ---- the rows ---------------------------------------------------------------------

ui::Node StepperRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const auto button = [&](const char* symbol, const char* word, std::string id, std::function<void()> action) {
        ui::Node face = ui::Symbol(symbol, 15)
                            .font(font(15, ui::FontWeight::semibold))
                            .foregroundColor(colors.label)
                            .framed(44, 28)
                            .background(ui::Capsule().fill(ui::Paint(colors.soft)));
        const std::string said = label + ", " + Words::shown(word);
        const auto gestures = [said](ui::Node element, const ui::Env&) {
            return reach(std::move(element).label(said).repeatWhileHeld(), ui::Insets{3, 4, 3, 4});
        };
        return ui::view(ui::Button{std::move(face), nullptr, std::move(action), std::move(id), gestures});
    };
    ui::FrameSpec box;
    box.width = valueWidth;
    return ui::HStack({ui::Text(label, font(15)).foregroundColor(colors.note).lineLimit(1).minimumScaleFactor(0.8),
                       ui::Spacer(4), button("minus", "Less", id + "-less", less),
                       ui::Text(value, font(15, ui::FontWeight::medium))
                           .foregroundColor(colors.label)
                           .lineLimit(1)
                           .minimumScaleFactor(0.7)
                           .multilineTextAlignment(ui::TextAlignment::center)
                           .framed(box)
                           .identifier(id + "-value"),
                       button("plus", "More", id + "-more", more)},
                      8)
        .padding(ui::Insets::horizontal(16))
        .framed(line(34));
}

ui::Node SwitchLine::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // The platform's green switch at the mini size.
    const ui::Color green = ui::Color::hex("#34C759");
    ui::Node knob = ui::Circle().fill(ui::Paint(ui::Color::white())).framed(18, 18);
    ui::Node track = ui::ZStack({ui::Capsule().fill(ui::Paint(on ? green : colors.soft)).framed(38, 22), std::move(knob)},
                                on ? ui::Alignment::trailing() : ui::Alignment::leading())
                         .framed(38, 22);
    return ui::HStack({ui::Text(label, font(15)).foregroundColor(colors.note).lineLimit(1), ui::Spacer(8), std::move(track)},
                      8)
        .padding(ui::Insets::horizontal(16))
        .framed(line(34))
        .element(ui::ElementMode::combine)
        .button(on)
        .label(label)
        .onToggle([set = set](bool now) {
            if (set) set(now);
        })
        .identifier(id);
}

// ---- the span and due editors ----------------------------------------------------

ui::Node SpanEditor::body(const ui::Env&) const {
    const auto step = [span = span, change = change](auto edit) {
        return [span, change, edit] {
            if (change) change(edit(span));
        };
    };
    std::vector<ui::Node> rows{ui::view(StepperRow{Words::shown("Day"), FieldNames::day(span.start, span.zone), "span-day",
                                                   step([](const Span& s) { return SpanEdits::move(s, SpanEdits::Days{-1}); }),
                                                   step([](const Span& s) { return SpanEdits::move(s, SpanEdits::Days{1}); })})};
    if (!span.allDay) {
        rows.push_back(ui::view(StepperRow{Words::shown("Starts"), FieldNames::time(span.start, span.zone), "span-start",
                                           step([](const Span& s) { return SpanEdits::move(s, SpanEdits::Minutes{-15}); }),
                                           step([](const Span& s) { return SpanEdits::move(s, SpanEdits::Minutes{15}); })}));
        rows.push_back(ui::view(StepperRow{Words::shown("How long"), FieldNames::length(span.end.since(span.start)),
                                           "span-length", step([](const Span& s) { return SpanEdits::lengthen(s, -15); }),
                                           step([](const Span& s) { return SpanEdits::lengthen(s, 15); })}));
    }
    rows.push_back(ui::view(SwitchLine{Words::shown("All day"), "span-all-day", span.allDay,
                                       [span = span, change = change](bool on) {
                                           if (change) change(SpanEdits::allDay(on, span));
                                       }}));
    return ui::view(PanelScroll{std::move(rows)});
}

ui::Node DueEditor::body(const ui::Env&) const {
    std::vector<ui::Node> rows{ui::view(SwitchLine{Words::shown("Date"), "due-date", due.has_value(),
                                                   [change = change](bool on) {
                                                       if (!change) return;
                                                       if (on) {
                                                           change(SpanEdits::today(platform::Date::now()));
                                                       } else {
                                                           change(std::nullopt);
                                                       }
                                                   }})};
    if (due) {
        const Due now = *due;
        const auto days = [now, change = change](int n) {
            return [now, change, n] {
                // A day the calendar cannot give changes nothing.
                if (auto moved = SpanEdits::move(now, SpanEdits::Days{n}); moved && change) change(*moved);
            };
        };
        const auto minutes = [now, change = change](int m) {
            return [now, change, m] {
                if (change) change(SpanEdits::move(now, SpanEdits::Minutes{m}));
            };
        };
        rows.push_back(ui::view(StepperRow{Words::shown("Day"), FieldNames::day(now.date, now.zone), "due-day", days(-1), days(1)}));
        rows.push_back(ui::view(SwitchLine{Words::shown("Time"), "due-time", now.hasTime, [now, change = change](bool on) {
                                               if (change) change(SpanEdits::timed(on, now));
                                           }}));
        if (now.hasTime) {
            rows.push_back(ui::view(StepperRow{Words::shown("At"), FieldNames::time(now.date, now.zone), "due-at",
                                               minutes(-15), minutes(15)}));
        }
    }
    return ui::view(PanelScroll{std::move(rows)});
}

// ---- the choice list and the editor ------------------------------------------------

ui::Node OptionRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    ui::Node icon;
    if (option.color) {
        icon = ui::Circle().fill(ui::Paint(ui::Color::hex(*option.color))).framed(12, 12);
    } else if (option.app) {
        icon = ui::view(AppTile{*option.app, 20});
    } else {
        icon = ui::Symbol("tray", 15).foregroundColor(colors.note);
    }
    ui::FrameSpec slot;
    slot.width = 22;
    std::vector<ui::Node> parts{std::move(icon).framed(slot),
                                ui::Text(option.title, font(16)).foregroundColor(colors.label).lineLimit(1),
                                ui::Text(option.subtitle, font(15)).foregroundColor(colors.note).lineLimit(1),
                                ui::Spacer(4)};
    if (on) parts.push_back(ui::Symbol("checkmark", 14).font(font(14, ui::FontWeight::semibold)).foregroundColor(colors.done));
    ui::Node row = ui::HStack(std::move(parts), 10)
                       .padding(ui::Insets::horizontal(12))
                       .framed(line(38))
                       .element(ui::ElementMode::combine);
    row.a11y->isSelected = on;
    return row;
}

ui::Node FieldEditor::body(const ui::Env&) const {
    if (const auto* span = std::get_if<Span>(&field.value)) {
        return ui::view(SpanEditor{*span, [change = change](Span s) {
                                       if (change) change(Proposal::Value(std::move(s)));
                                   }});
    }
    if (const auto* due = std::get_if<Proposal::DueValue>(&field.value)) {
        return ui::view(DueEditor{due->due, [change = change](std::optional<Due> d) {
                                      if (change) change(Proposal::Value(Proposal::DueValue{std::move(d)}));
                                  }});
    }
    if (const auto* choice = std::get_if<Proposal::Choice>(&field.value)) {
        std::vector<ui::Node> rows;
        for (const Proposal::Choice::Option& option : choice->options) {
            const auto pick = [change = change, done = done, options = choice->options, id = option.id] {
                if (change) change(Proposal::Value(Proposal::Choice{id, options}));
                if (done) done();
            };
            // Two options of one title share an identifier: the rows are told apart by their identity.
            rows.push_back(ui::view(ui::Button{ui::view(OptionRow{option, option.id == choice->selected}), PanelRowStyle{},
                                               pick, "option-" + option.title, nullptr})
                               .id(option.id));
        }
        return ui::view(PanelScroll{std::move(rows)});
    }
    return ui::EmptyView();
}

}  // namespace velmoran
