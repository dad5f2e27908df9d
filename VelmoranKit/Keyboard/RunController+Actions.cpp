// A proposed action: editing its fields, confirming it through the action
// desk, handing it to the app, writing a text instead, and after it is done:
// its sentence, clearing the request, and taking it back.
#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/ProposalDrafts.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

using Case = RunController::Phase::Case;

// Spaces and tabs only: a line break the user typed is theirs.
std::string trimSpacesAndTabs(std::string_view text) {
    // "  hi\n\t" gives "hi\n"; a text of only spaces and tabs gives an empty string.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::optional<ActionWords> RunController::words(std::string_view kind) const {
    if (!desk_) return std::nullopt;
    if (auto known = desk_->kind(kind)) return known->words;
    return std::nullopt;
}

// True only when the desk is there, knows the kind and that kind has no undo.
bool RunController::staysDone(std::string_view kind) const {
    if (!desk_) return false;
    const std::optional<ActionKind> known = desk_->kind(kind);
    return known && !known->undo;
}

void RunController::change(const std::string& id, Proposal::Value value) {
    const Proposal* shown = phase_.proposal();
    if (!shown || !phase_.is(Case::proposed)) return;
    Proposal changed = *shown;
    changed.setValue(id, std::move(value));
    // Trouble is cleared when it names no field or names the field just changed; trouble about
    // another field stays.
    if (!trouble_ || !trouble_->first || *trouble_->first == id) setTrouble(std::nullopt);
    setPhase(Phase::proposed(std::move(changed)));
}

void RunController::type(std::shared_ptr<PanelLine> line) {
    if (!phase_.is(Case::proposed) || !line) return;
    // Held weakly because the controller keeps the line and the line keeps this callback; a strong
    // capture would keep both alive.
    std::weak_ptr<RunController> weak = weak_from_this();
    line->onDone = [weak] {
        if (auto run = weak.lock()) run->endTyping();
    };
    setLine(std::move(line));
}

void RunController::endTyping() {
    if (!line_) return;
    // `line_` is emptied before `change` runs, since `confirm` refuses while a line is being
    // typed.
    const std::shared_ptr<PanelLine> done = std::exchange(line_, nullptr);
    observers_.tell("line");
    change(done->field(), Proposal::Text{trimSpacesAndTabs(done->text())});
}

void RunController::confirm() {
    const Proposal* shown = phase_.proposal();
    // Refused while another step is busy or a field is still being typed, so a half-typed value is
    // never confirmed.
    if (!shown || !phase_.is(Case::proposed) || busy_ || line_) return;
    const Proposal proposal = *shown;
    // Only the first missing field is named, with one line for the user.
    if (const std::vector<std::string> missing = proposal.missing(); !missing.empty()) {
        setTrouble(Trouble{missing.front(), "Fill this in first."});
        return;
    }
    setTrouble(std::nullopt);
    setPhase(Phase::doing(proposal));
    // The run id goes along so the answer can tell whether the same run is still on screen.
    if (desk_) confirming(proposal, runID_);
}

platform::MainTask RunController::confirming(Proposal proposal, int id) {
    const std::shared_ptr<ActionDesk> desk = desk_;
    // The desk's answer or its error, made a value off the main thread.
    using Answer = std::pair<std::optional<ActionReceipt>, std::exception_ptr>;
    // The proposal is held in a shared const copy so the off-main closure reads it without
    // touching the controller.
    auto asked = std::make_shared<const Proposal>(proposal);
    std::function<Answer(std::stop_token)> work = [desk, asked](std::stop_token token) -> Answer {
        try {
            return {desk->confirm(*asked, token), nullptr};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    };
    auto waiting = platform::MainTask::offMain(std::move(work));
    const Answer answer = co_await waiting;
    const std::optional<ActionReceipt>& receipt = answer.first;
    const std::exception_ptr& error = answer.second;
    // The answer is shown only if it is the same run and it still shows the doing phase; otherwise
    // it is told through the take-back offer or a notice.
    const bool stillShown = runID_ == id && phase_.is(Case::doing);
    if (receipt) {
        // The receipt is kept for taking back in both cases; when the run has moved on, the
        // take-back is offered for its timed window instead.
        setTakeBack(*receipt);
        if (stillShown) {
            setSentence(desk->sentence(proposal, receipt));
            setPhase(Phase::done(*receipt));
        } else {
            offerTakeBack();
        }
        co_return;
    }
    // The desk names what went wrong; anything else reaches the observer and
    // is told with the plain line. A cancelled confirm is told the same way.
    std::optional<std::string> needsAccess;
    std::optional<std::string> field;
    platform::handle(
        error, [&](const AccessNeeded& e) { needsAccess = e.app; },
        [&](const ActionError& e) {
            if (e.kind == ActionError::Case::invalid) field = e.field;
        },
        [](const platform::Cancelled&) {});
    // An app that needs access gets its own phase; any other error returns to the proposal with
    // trouble on the invalid field, or on no field.
    if (stillShown) {
        if (needsAccess) {
            setPhase(Phase::needsAccess(*needsAccess));
            co_return;
        }
        setTrouble(Trouble{field, ActionError::line(error)});
        setPhase(Phase::proposed(std::move(proposal)));
    } else if (notice_) {
        notice_(Words::shown(ActionError::line(error)));
    }
}

void RunController::undoAction() {
    std::optional<ActionReceipt> receipt;
    // A receipt shown in the done phase comes first, else the pending take-back.
    if (const ActionReceipt* shown = phase_.receipt()) receipt = *shown;
    if (!receipt) receipt = takeBack_;
    if (!receipt) return;
    // Cleared and its timer cancelled before undoing, so the same receipt cannot be taken back
    // twice.
    setTakeBack(std::nullopt);
    if (takeBackTimer_) takeBackTimer_->cancel();
    takeBackTimer_.reset();
    if (desk_) undoing(*receipt, runID_, words(receipt->kind));
}

platform::MainTask RunController::undoing(ActionReceipt receipt, int id, std::optional<ActionWords> words) {
    const std::shared_ptr<ActionDesk> desk = desk_;
    auto given = std::make_shared<const ActionReceipt>(receipt);
    std::function<std::optional<std::string>(std::stop_token)> work =
        [desk, given](std::stop_token token) -> std::optional<std::string> {
        try {
            desk->undo(*given, token);
            return std::nullopt;
        } catch (...) {
            // A refusal says why; anything else reaches the observer, and
            // the user hears only that it was not taken back.
            std::string line(ActionError::notTakenBack);
            platform::handle(
                std::current_exception(),
                [&](const ActionError& e) {
                    if (e.kind == ActionError::Case::refused) line = e.message;
                },
                [](const platform::Cancelled&) {});
            // A returned line means failure; no value means the undo went through.
            return line;
        }
    };
    auto waiting = platform::MainTask::offMain(std::move(work));
    const std::optional<std::string> line = co_await waiting;
    const bool stillShown = runID_ == id && phase_.is(Case::done);
    if (!line) {
        // When the desk does not know the kind, the notice gets an empty string.
        if (notice_) notice_(words ? words->undone : std::string());
        if (stillShown) close();
        co_return;
    }
    if (stillShown) {
        setTrouble(Trouble{std::nullopt, *line});
    } else if (notice_) {
        notice_(*line);
    }
}

void RunController::openDraft(const std::function<void(const std::string&)>& open) {
    const Proposal* shown = phase_.proposal();
    if (!shown || !phase_.is(Case::proposed)) return;
    const std::shared_ptr<ProposalDrafts> drafts = ProposalDrafts::shared();
    const std::optional<std::string> id = platform::uuidFromString(shown->id);
    // The proposal's id must parse as a UUID and the drafts store must keep the draft; otherwise
    // the user is asked to turn on Full Access.
    if (!drafts || !id || !drafts->keep(*shown, now_())) {
        setTrouble(Trouble{std::nullopt, "It couldn't be opened in the app. Turn on Full Access, then try again."});
        return;
    }
    // The app is opened at "do/" followed by the draft's id.
    if (open) open("do/" + *id);
}

void RunController::writeInstead() {
    if (!phase_.is(Case::proposed) || !canWriteInstead()) return;
    // The picks of the proposal are cleared before the same skill runs again on the last input in
    // write mode.
    picked_.clear();
    const Skill skill = *skill_;
    run(skill, lastInput_, std::nullopt, RunRequest::Mode::write);
}

void RunController::insertSentence() {
    if (!phase_.is(Case::done) || !sentence_ || busy_) return;
    // The take-back is offered before the sentence becomes the result text and goes in through the
    // usual `insert`.
    offerTakeBack();
    setText(*sentence_);
    setPhase(Phase::result());
    insert();
}

bool RunController::hasDraft() const {
    const std::shared_ptr<TextTarget> target = target_.lock();
    if (!target || original_.empty()) return false;
    // False when the field is gone or the run had no request text to look for.
    return work_(target).stands(original_);
}

// A selection run whose selection has gone: the request is cleared from
// before the caret like any read text, since `hasDraft` found it standing
// there; `insert` then takes it back rather than leaving it in place.
void RunController::clearDraft() {
    if (!phase_.is(Case::done) || busy_ || !hasDraft()) return;
    offerTakeBack();
    selection_ = false;
    setText("");
    setPhase(Phase::result());
    insert();
}

}  // namespace velmoran
