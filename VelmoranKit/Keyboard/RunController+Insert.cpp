// Putting a run's result into the field, the short undo that follows, the
// offer to take a done action back, and settling actions left half done.
#include <chrono>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

using Case = RunController::Phase::Case;

// Each replaced character keeps the undo a little longer.
constexpr auto perCharacter = std::chrono::microseconds(550);

}  // namespace

void RunController::insert() {
    // Refused while another field step runs or a refinement is being written.
    if (!phase_.is(Case::result) || busy_ || versions_->running()) return;
    const std::shared_ptr<TextTarget> target = target_.lock();
    if (!target) return;
    if (reports_.capture) reports_.capture("result_inserted", {{"skill", Analytics::Value::text(skillName())}});
    const FieldWork worker = work_(target);
    const std::string text = text_;
    if (selection_) {
        const std::optional<std::string> selected = target->selectedText();
        // Inserting over a selection that still holds the request replaces it, so the undo records
        // the request as what was replaced.
        if (selected && *selected == original_) return put(text, original_, *target);
    }
    if (!selection_ && worker.stands(original_)) {
        // The trailing text goes in only on paths where the request before the caret is taken
        // back.
        const std::string fresh = text + trailing_;
        if (worker.takeBack(original_)) return put(fresh, original_, *target);
        // A field that is not remote refused or removed nothing: stepping
        // through it would leave the request and the result side by side.
        if (!target->isRemote()) return put(text, "", *target);
        // `busy_` holds off insert and undo until `takingBack` ends; `taking_` is the token
        // through which it can be stopped.
        busy_ = true;
        taking_ = std::make_shared<FieldWork::Taking>();
        takingBack(worker, fresh, original_);
        return;
    }
    if (target->hasSelection()) {
        busy_ = true;
        lettingGo(worker, text);
        return;
    }
    put(text, "", *target);
}

platform::MainTask RunController::takingBack(FieldWork worker, std::string text, std::string replaced) {
    const std::shared_ptr<FieldWork::Taking> taking = taking_;
    const bool took = co_await worker.takeBackWatching(replaced, head_, headIsWhole_, taking);
    busy_ = false;
    if (taking_ == taking) taking_.reset();
    // A stopped take-back inserts nothing.
    if (taking->stopped()) co_return;
    const std::shared_ptr<TextTarget> target = target_.lock();
    if (!target) co_return;
    // The request is recorded as replaced only if it really was taken back.
    put(text, took ? replaced : std::string(), *target);
}

platform::MainTask RunController::lettingGo(FieldWork worker, std::string text) {
    const bool collapsed = co_await worker.letGoOfSelection();
    busy_ = false;
    const std::shared_ptr<TextTarget> target = target_.lock();
    // The text goes in only if the selection collapsed and the field is still there.
    if (collapsed && target) put(text, "", *target);
}

void RunController::put(const std::string& text, const std::string& replaced, TextTarget& target) {
    // Inserts, records the undo, counts the edit, closes the panel and starts the undo window; a
    // remote field then reports what it really shows.
    target.insertText(text);
    setUndoable(Undoable{text, replaced});
    setEdits(edits_ + 1);
    close();
    showUndo();
    if (target.isRemote()) madeOf(work_(target_.lock()), text, head_);
}

// A remote field may space or quote the text its own way: the undo removes
// what it shows.
platform::MainTask RunController::madeOf(FieldWork worker, std::string text, std::string after) {
    const std::optional<std::string> made = co_await worker.made(text, after);
    // Updated only while the undo still belongs to this text.
    if (made && undoable_ && undoable_->first == text) setUndoable(Undoable{*made, undoable_->second});
}

void RunController::showUndo() {
    if (undoTimer_) undoTimer_->cancel();
    platform::Clock::Duration lasts = undoLasts_;
    // Each replaced character adds 550 µs: replacing 2,000 characters keeps the undo 1.1 s longer
    // than `undoLasts_`.
    if (undoable_) {
        lasts += std::chrono::duration_cast<platform::Clock::Duration>(
            perCharacter * static_cast<std::int64_t>(platform::characterCount(undoable_->second)));
    }
    undoTimer_ = undoWindow(lasts);
}

platform::MainTask RunController::undoWindow(platform::Clock::Duration lasts) {
    co_await platform::MainTask::sleep(lasts);
    setUndoable(std::nullopt);
}

void RunController::dropUndo() {
    if (undoTimer_) undoTimer_->cancel();
    undoTimer_.reset();
    setUndoable(std::nullopt);
}

void RunController::undo() {
    if (!undoable_ || busy_) return;
    const std::shared_ptr<TextTarget> target = target_.lock();
    if (!target) return;
    const FieldWork worker = work_(target);
    const auto [inserted, replaced] = *undoable_;
    // An empty insertion only removed the request; it is put back only if `head_` still ends the
    // text before the caret, or in a remote field that text is a tail of `head_`.
    if (inserted.empty()) {
        const std::string before = target->documentContextBeforeInput().value_or("");
        // With a selection in the field nothing is put back and the window restarts.
        if (target->hasSelection()) return showUndo();
        if (before.ends_with(head_) || (target->isRemote() && head_.ends_with(before))) return putBack(replaced, *target);
        return showUndo();
    }
    // When the inserted text no longer stands before the caret, nothing is taken and the window
    // restarts.
    if (!worker.stands(inserted)) return showUndo();
    if (worker.takeBack(inserted)) return putBack(replaced, *target);
    busy_ = true;
    taking_ = std::make_shared<FieldWork::Taking>();
    undoingWatched(worker, inserted, replaced);
}

platform::MainTask RunController::undoingWatched(FieldWork worker, std::string inserted, std::string replaced) {
    const std::shared_ptr<FieldWork::Taking> taking = taking_;
    const bool took = co_await worker.takeBackWatching(inserted, head_, headIsWhole_, taking);
    busy_ = false;
    if (taking_ == taking) taking_.reset();
    const std::shared_ptr<TextTarget> target = target_.lock();
    // Put back only if the inserted text was taken, the take was not stopped and the field is
    // still there.
    if (took && !taking->stopped() && target) {
        putBack(replaced, *target);
    } else {
        showUndo();
    }
}

void RunController::putBack(const std::string& replaced, TextTarget& target) {
    // An empty replaced text inserts nothing, but the edit is still counted.
    if (!replaced.empty()) target.insertText(replaced);
    if (undoTimer_) undoTimer_->cancel();
    undoTimer_.reset();
    setUndoable(std::nullopt);
    setEdits(edits_ + 1);
}

void RunController::offerTakeBack() {
    // Nothing to offer without a receipt; otherwise the window restarts.
    if (!takeBack_) return;
    if (takeBackTimer_) takeBackTimer_->cancel();
    takeBackTimer_ = takeBackWindow();
}

platform::MainTask RunController::takeBackWindow() {
    co_await platform::MainTask::sleep(takeBackLasts_);
    setTakeBack(std::nullopt);
}

void RunController::settle() {
    goOn();
    if (desk_) settling();
}

platform::MainTask RunController::settling() {
    const std::shared_ptr<ActionDesk> desk = desk_;
    std::function<std::vector<ActionDesk::Settled>(std::stop_token)> work = [desk](std::stop_token token) {
        return desk->settle(token);
    };
    auto waiting = platform::MainTask::offMain(std::move(work));
    const std::vector<ActionDesk::Settled> settled = co_await waiting;
    for (const auto& [proposal, receipt] : settled) {
        // Stops telling results as soon as a new run leaves the idle phase.
        if (!phase_.is(Case::idle)) co_return;
        if (receipt) {
            setTakeBack(*receipt);
            offerTakeBack();
            continue;
        }
        if (!notice_) continue;
        std::string title;
        // The title is read from a plain or a long text value; without either the notice quotes an
        // empty title.
        if (auto value = proposal.value(Proposal::Field::title)) {
            if (const auto* t = std::get_if<Proposal::Text>(&*value)) title = t->text;
            if (const auto* l = std::get_if<Proposal::Long>(&*value)) title = l->text;
        }
        notice_(Words::filled("“%@” wasn't added.", {title}));
    }
}

}  // namespace velmoran
