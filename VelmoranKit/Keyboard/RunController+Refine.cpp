// New versions of a result: which refinements are offered, the request of
// one, and the refinement runs, one after another.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/RefinementNames.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

using Case = RunController::Phase::Case;

// Shown when a refinement brings back no text, or when the engine fails with exactly
// nothingToInsert; the earlier version stays.
constexpr std::string_view asItWas = "That didn't come out right, so it's as it was.";
// Compared with the whole of an EngineError's text in refiner.
constexpr std::string_view nothingToInsert = "That didn't come out right, so there's nothing to insert. Try again.";

std::size_t letterCount(std::string_view text) {
    // Walks UTF-8 code points with U8_NEXT. A malformed sequence yields a negative c and is not
    // counted.
    std::size_t letters = 0;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (c >= 0 && u_isalpha(c)) ++letters;
    }
    return letters;
}

}  // namespace

std::vector<Refinement> RunController::refinements() const {
    // No refinements while a found item is showing.
    if (found_) return {};
    // The first kept version is the base when there is one, else text_. At least two letters are
    // needed: "ok" qualifies, while "a" or "?!" gives none.
    const std::string& base = versions_->list().empty() ? text_ : versions_->list().front().text;
    if (letterCount(Lang::letters(base)) < 2) return {};
    return RefinementNames::present(resultButtons_, skills_);
}

std::optional<RunRequest> RunController::request(const Refinement& refinement) {
    // The current text is handed to versions_->stand before the request is built. The request's
    // text is the shown text_, with no picks and in decide mode.
    versions_->stand(text_);
    const std::optional<Skill> found = RefinementNames::skill(refinement, skills_);
    RunRequest request{.skill = {},
                       .text = text_,
                       .languages = languages_,
                       .now = now_(),
                       .skippedApps = skipped_,
                       .copied = std::nullopt,
                       .refine = std::nullopt,
                       .picked = {},
                       .recent = std::nullopt,
                       .mode = RunRequest::Mode::decide,
                       .field = std::nullopt,
                       .calendar = RunRequest::newCalendar()};
    const Refinement::Kind* kind = refinement.asKind();
    // A refinement with no kind only reruns a matching skill with the last copied message, and has
    // no refine ask. Without a matching skill there is no request.
    if (!kind) {
        if (!found) return std::nullopt;
        request.skill = *found;
        request.copied = lastCopied_;
        return request;
    }
    const std::string name = refinement.id();
    // The skill is taken from the user's skills, then from the built-in seed of that id, and
    // otherwise is a built-in stand-by skill named by the id.
    if (found) {
        request.skill = *found;
    } else if (std::optional<Skill> seeded = BuiltInSkills::seed(name)) {
        request.skill = *seeded;
    } else {
        Skill standBy;
        standBy.id = name;
        standBy.name = name;
        standBy.color = SkillColor::graphite;
        standBy.icon = "Text";
        standBy.builtIn = true;
        standBy.updatedAt = Skill::now();
        request.skill = std::move(standBy);
    }
    // The ask carries the last input as the draft, the copied message's text if there was one, and
    // every kept version's text as earlier.
    RefineAsk ask{.kind = *kind, .draft = lastInput_, .message = std::nullopt, .earlier = {}};
    if (lastCopied_) ask.message = lastCopied_->text;
    for (const ResultVersions::Version& version : versions_->list()) ask.earlier.push_back(version.text);
    request.refine = std::move(ask);
    return request;
}

void RunController::refine(const Refinement& refinement) {
    // Refines only from a shown result, and not while a remote read is pending.
    if (!phase_.is(Case::result) || busy_) return;
    std::optional<RunRequest> made = request(refinement);
    if (!made) return;
    // The previous refining task is taken out of refining_ and handed to the new task, which waits
    // for it before writing.
    std::optional<platform::MainTask> before = std::exchange(refining_, std::nullopt);
    platform::MainTask task = refiner(std::move(*made), refinement, runID_, std::move(before));
    refining_ = task;
    versions_->begin(refinement, std::move(task));
}

// Waits for the refinement before it (which `begin` has called off) so
// that two never write at once.
platform::MainTask RunController::refiner(RunRequest request, Refinement refinement, int id,
                                          std::optional<platform::MainTask> before) {
    while (before && !before->isFinished()) co_await platform::MainTask::sleep(platform::Clock::Duration::zero());
    // A new run or a close since this refinement started makes it go unused.
    if (runID_ != id) co_return;
    // Keeps its own reference to the versions for the rest of this coroutine.
    const std::shared_ptr<ResultVersions> versions = versions_;
    platform::Stream<RunEvent> stream = engine_->run(request);
    std::optional<std::string> answer;
    std::string line;
    try {
        while (true) {
            std::optional<RunEvent> event = co_await platform::MainTask::next(stream);
            // Checked after every wait, so no event of a stale run reaches the versions.
            if (runID_ != id) co_return;
            if (!event) break;
            if (const auto* e = event->as<RunEvent::Partial>()) {
                versions->wrote(e->text);
            } else if (const auto* e = event->as<RunEvent::Result>()) {
                answer = e->text;
            } else if (const auto* e = event->as<RunEvent::NeedsAccess>()) {
                // Stops the version and remembers the refinement as waiting, so refinedAgain can
                // repeat it once access is settled.
                versions->stopped();
                versions->setWaiting(refinement);
                setPhase(Phase::needsAccess(e->app));
                co_return;
            }
        }
    } catch (const platform::Cancelled&) {
        // A refinement that was called off ends silently, with no line shown.
        co_return;
    } catch (const EngineError& e) {
        // The engine's "nothing to insert" failure is shown as asItWas, because the earlier
        // version is still there. Other errors go through failure().
        line = e.kind() == EngineError::Case::failed && e.text() == nothingToInsert ? std::string(asItWas)
                                                                                     : failure(std::current_exception());
    } catch (...) {
        line = failure(std::current_exception());
    }
    // Checked again because the catch may run after a newer run has begun.
    if (runID_ != id) co_return;
    if (!line.empty()) {
        versions->stopped();
        versions->say(line);
        co_return;
    }
    // A result that is empty or missing falls through to asItWas.
    if (answer && !answer->empty()) {
        versions->finish(*answer, refinement);
        if (auto shown = versions->current()) setText(shown->text);
        co_return;
    }
    versions->stopped();
    versions->say(std::string(asItWas));
}

bool RunController::refinedAgain() {
    // Used by again(). The phase is set back to result first because refine() only acts in the
    // result phase.
    const std::optional<Refinement> waiting = versions_->waiting();
    if (!waiting) return false;
    setPhase(Phase::result());
    refine(*waiting);
    return true;
}

void RunController::versionBack() {
    // Works only in the result phase. When there is no earlier version, nothing changes; otherwise
    // text_ follows the version now current.
    if (!phase_.is(Case::result)) return;
    if (!versions_->back()) return;
    if (auto shown = versions_->current()) setText(shown->text);
}

void RunController::versionForward() {
    // Works like versionBack, moving the other way.
    if (!phase_.is(Case::result)) return;
    if (!versions_->forward()) return;
    if (auto shown = versions_->current()) setText(shown->text);
}

// ---- polish for the host ------------------------------------------------------

void RunController::tidied(std::string text, std::function<void(std::optional<std::string>)> done) {
    // Prefers the user's undeleted "polish" skill, then the built-in one. With neither, done gets
    // nullopt straight away.
    std::optional<Skill> polisher;
    for (const Skill& skill : skills_) {
        if (skill.id == "polish" && !skill.deleted) {
            polisher = skill;
            break;
        }
    }
    if (!polisher) {
        for (const Skill& skill : BuiltInSkills::all()) {
            if (skill.id == "polish") {
                polisher = skill;
                break;
            }
        }
    }
    if (!polisher) {
        if (done) done(std::nullopt);
        return;
    }
    // The host's text runs with no skipped apps, no copied message and no picks.
    RunRequest request{.skill = *polisher,
                       .text = std::move(text),
                       .languages = languages_,
                       .now = now_(),
                       .skippedApps = {},
                       .copied = std::nullopt,
                       .refine = std::nullopt,
                       .picked = {},
                       .recent = std::nullopt,
                       .mode = RunRequest::Mode::decide,
                       .field = std::nullopt,
                       .calendar = RunRequest::newCalendar()};
    polish(engine_->run(request), std::move(done));
}

platform::MainTask RunController::polish(platform::Stream<RunEvent> stream,
                                         std::function<void(std::optional<std::string>)> done) {
    // Only the first Result counts and partials are ignored. If the stream ends without a Result,
    // or anything throws, done gets nullopt. done is called once, at the end.
    std::optional<std::string> answer;
    try {
        while (true) {
            std::optional<RunEvent> event = co_await platform::MainTask::next(stream);
            if (!event) break;
            if (const auto* e = event->as<RunEvent::Result>()) {
                answer = e->text;
                break;
            }
        }
    } catch (...) {
        answer.reset();
    }
    if (done) done(std::move(answer));
}

}  // namespace velmoran
