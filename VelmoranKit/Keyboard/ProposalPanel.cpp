/*
 * Builds the panel for a proposed action from the run controller's state. body reads the editing
 * field id, the trouble and the action words from the controller. If the editing id names a field,
 * it shows that field's FieldEditor; otherwise it shows a scrolling card of notes followed by one
 * FieldRow per field. Below either comes a pill row: Done while editing, or else confirm, Edit
 * and, when allowed, "Write it instead". Every callback captures only a weak pointer and acts
 * through the controller, so a tap after the controller is gone does nothing. edit chooses what a
 * row tap does from the kind of the field's value.
 */
#include "VelmoranKit/Keyboard/ProposalPanel.hpp"

#include <utility>
#include <vector>

#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/FieldEditor.hpp"
#include "VelmoranKit/Keyboard/FieldRow.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/PanelRowStyle.hpp"
#include "VelmoranKit/Keyboard/PanelScroll.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

// Produces a full-width, leading-aligned line of 15-point text. Strong notes use medium weight and
// the label colour; the others use regular weight and the note colour.
ui::Node note(const std::string& text, const std::string& id, bool strong, const KeyboardColors& colors) {
    ui::FrameSpec wide;
    wide.maxWidth = ui::infinity;
    wide.alignment = ui::Alignment::leading();
    return ui::Text(text, ui::Font{15, strong ? ui::FontWeight::medium : ui::FontWeight::regular, ui::FontDesign::standard})
        .foregroundColor(strong ? colors.label : colors.note)
        .framed(wide)
        .padding(ui::Insets::horizontal(16))
        .padding(ui::Insets::vertical(4))
        .identifier(id);
}

// What a tap on a field's row does, by the kind of its value.
void edit(const std::shared_ptr<RunController>& run, const Proposal::Field& field,
          const std::function<void(const std::string&)>& openApp) {
    // A fixed field ignores taps of every kind.
    if (field.fixed) return;
    if (const auto* text = std::get_if<Proposal::Text>(&field.value)) {
        // A text value is handed to the controller as a PanelLine that holds the field id and its
        // current text.
        run->type(std::make_shared<PanelLine>(field.id, text->text));
    } else if (const auto* flag = std::get_if<Proposal::Flag>(&field.value)) {
        // A flag toggles in place through change, and no editor opens.
        run->change(field.id, Proposal::Flag{!flag->on});
    } else if (std::holds_alternative<Proposal::Span>(field.value) ||
               std::holds_alternative<Proposal::DueValue>(field.value) ||
               std::holds_alternative<Proposal::Choice>(field.value)) {
        // These three kinds have an editor inside the panel. Setting the editing id makes the next
        // body show FieldEditor for this field.
        run->setEditing(field.id);
    } else {
        // Every other value kind, such as a place or long notes, goes to the draft through
        // openApp.
        run->openDraft(openApp);
    }
}

}  // namespace

ui::Node ProposalPanel::body(const ui::Env& env) const {
    if (!run) return ui::EmptyView();
    const KeyboardColors& colors = env[keyboardColors];
    const std::optional<ActionWords> words = run->words(proposal.kind);
    const std::optional<std::string>& editing = run->editing();
    const std::optional<RunController::Trouble>& trouble = run->trouble();
    std::weak_ptr<RunController> weak = run;

    // An editing id that matches no field leaves open null, so the card is drawn. The action row
    // still shows Done, because it tests editing rather than open.
    const Proposal::Field* open = nullptr;
    if (editing) {
        for (const Proposal::Field& field : proposal.fields) {
            if (field.id == *editing) {
                open = &field;
                break;
            }
        }
    }

    ui::Node content;
    if (open) {
        content = ui::view(FieldEditor{*open,
                                       [weak, id = open->id](Proposal::Value value) {
                                           if (auto live = weak.lock()) live->change(id, std::move(value));
                                       },
                                       [weak] {
                                           if (auto live = weak.lock()) live->setEditing(std::nullopt);
                                       }});
    } else {
        std::vector<ui::Node> card;
        // The trouble note comes first and in the strong style. The two notes after it depend on
        // the proposal and the kind.
        if (trouble) card.push_back(note(Words::shown(trouble->second, trouble->second), "proposal-trouble", true, colors));
        if (proposal.fromCopied) {
            card.push_back(note(Words::shown("The time comes from what you copied."), "proposal-from-copied", false, colors));
        }
        if (run->staysDone(proposal.kind)) {
            card.push_back(note(Words::shown("This can't be taken back from here."), "proposal-stays", false, colors));
        }
        for (const Proposal::Field& field : proposal.fields) {
            // A row is marked only when the trouble names a field id equal to this field's. A
            // trouble with no field marks no row.
            const bool marked = trouble && trouble->first && *trouble->first == field.id;
            card.push_back(ui::view(FieldRow{proposal, field, marked,
                                             [weak, field, openApp = openApp] {
                                                 if (auto live = weak.lock()) edit(live, field, openApp);
                                             },
                                             [weak, id = field.id] {
                                                 // The row's second callback replaces this field's
                                                 // value with an empty PlaceValue.
                                                 if (auto live = weak.lock()) live->change(id, Proposal::PlaceValue{});
                                             }})
                               .id(field.id));
        }
        content = ui::view(PanelScroll{std::move(card)}).identifier("proposal-card");
    }

    ui::Node actions;
    // Done only closes the editor. The editor's changes were already sent through change as each
    // one happened.
    if (editing) {
        actions = ui::view(PillRow{pill(Words::shown("Done"), PillStyle::Kind::primary, "proposal-edit-done",
                                        [weak] {
                                            if (auto live = weak.lock()) live->setEditing(std::nullopt);
                                        }),
                                   {}});
    } else {
        std::vector<ui::Node> more{pill(Words::shown("Edit"), PillStyle::Kind::plain, "proposal-more",
                                        [weak, openApp = openApp] {
                                            if (auto live = weak.lock()) live->openDraft(openApp);
                                        })};
        if (run->canWriteInstead()) {
            more.push_back(pill(Words::shown("Write it instead"), PillStyle::Kind::plain, "proposal-write", [weak] {
                if (auto live = weak.lock()) live->writeInstead();
            }));
        }
        // The confirm caption comes from the kind's action words, or is "Add" when there are none.
        const std::string confirm = words ? words->confirm : Words::shown("Add");
        actions = ui::view(PillRow{pill(confirm, PillStyle::Kind::primary, "proposal-confirm",
                                        [weak] {
                                            if (auto live = weak.lock()) live->confirm();
                                        }),
                                   std::move(more)});
    }
    return ui::view(Panel{std::move(content), std::move(actions)}).animate("smooth", 0.2);
}

}  // namespace velmoran
