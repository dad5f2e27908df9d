/*
 * Keeps a run's result versions as a list with an index into it, together with the refinement
 * being written, the text it has streamed so far, one that waits for access and a short timed
 * note. Every change goes through `put`, which tells the observers the field's name only when the
 * value really changes. A refinement goes `begin`, then any number of `wrote`, then `finish` or
 * `stop`; `finish` appends a version after dropping any versions ahead of the shown one, as in a
 * browser history. Moving back or forward is refused while a refinement runs.
 */
#include "VelmoranKit/Keyboard/ResultVersions.hpp"

#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

std::optional<ResultVersions::Version> ResultVersions::current() const {
    // After `end` the list is empty and the index 0, so this returns nothing rather than reading
    // past the list.
    if (index_ < 0 || index_ >= static_cast<int>(list_.size())) return std::nullopt;
    return list_[static_cast<std::size_t>(index_)];
}

void ResultVersions::start(std::string text) {
    // Ending first cancels a running task and clears every field before the run's text becomes the
    // single version.
    end();
    put(list_, std::vector<Version>{Version{std::move(text), std::nullopt}}, "list");
}

void ResultVersions::end() {
    if (task_) task_->cancel();
    task_.reset();
    put(list_, {}, "list");
    put(index_, 0, "index");
    put(running_, {}, "running");
    put(writing_, {}, "writing");
    put(note_, {}, "note");
    put(waiting_, {}, "waiting");
}

void ResultVersions::stand(const std::string& text) {
    if (auto shown = current(); shown && shown->text == text) return;
    add(text, std::nullopt);
}

void ResultVersions::add(std::string text, std::optional<Refinement> by) {
    std::vector<Version> kept = list_;
    // Versions ahead of the shown one are dropped before appending: with three versions and index
    // 0, the list is cut to one and the new version lands at index 1.
    if (index_ + 1 < static_cast<int>(kept.size())) kept.resize(static_cast<std::size_t>(index_) + 1);
    kept.push_back(Version{std::move(text), std::move(by)});
    const int last = static_cast<int>(kept.size()) - 1;
    put(list_, std::move(kept), "list");
    put(index_, last, "index");
}

void ResultVersions::begin(Refinement refinement, platform::MainTask task) {
    if (task_) task_->cancel();
    task_ = std::move(task);
    put(running_, std::optional(std::move(refinement)), "running");
    put(writing_, {}, "writing");
    put(note_, {}, "note");
    put(waiting_, {}, "waiting");
}

void ResultVersions::wrote(std::string text) {
    // Text that arrives when no refinement is running is ignored.
    if (running_) put(writing_, std::move(text), "writing");
}

void ResultVersions::finish(const std::string& text, const Refinement& by) {
    stopped();
    // A refinement that returns the shown text adds no version and is not counted in `made`; the
    // note says so instead.
    if (auto shown = current(); shown && shown->text == text) {
        say(Words::shown("Nothing changed."));
        return;
    }
    add(text, by);
    put(made_, made_ + 1, "made");
}

void ResultVersions::stopped() {
    task_.reset();
    put(running_, {}, "running");
    put(writing_, {}, "writing");
    put(note_, {}, "note");
}

void ResultVersions::stop() {
    // Unlike `stopped`, this cancels the task before letting it go.
    if (task_) task_->cancel();
    put(waiting_, {}, "waiting");
    stopped();
}

void ResultVersions::say(std::string text) {
    put(note_, std::optional(text), "note");
    if (noteTask_) noteTask_->cancel();
    noteTask_ = noteTimer(std::move(text));
}

// A pause: an interrupted sleep still clears the note if it is still ours.
platform::MainTask ResultVersions::noteTimer(std::string text) {
    co_await platform::MainTask::pause(noteLasts);
    // Compared against its own text so an older timer cannot clear a newer note.
    if (note_ == text) put(note_, {}, "note");
}

bool ResultVersions::back() {
    if (!canGoBack()) return false;
    // Moving between versions clears any note about the version left.
    put(index_, index_ - 1, "index");
    put(note_, {}, "note");
    return true;
}

bool ResultVersions::forward() {
    if (!canGoForward()) return false;
    put(index_, index_ + 1, "index");
    put(note_, {}, "note");
    return true;
}

}  // namespace velmoran
