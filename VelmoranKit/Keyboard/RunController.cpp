/*
 * Runs one skill from the keyboard: it reads the text before the cursor or the selection
 * (directly, or through an awaited FieldWork read when the target is remote), builds a RunRequest,
 * and follows the engine's event stream on a main task, turning each event into published state
 * and a phase. runID_ is the generation shared by every coroutine: each new run or close bumps it,
 * and each task compares the id it captured after every wait, so stale work is dropped. setPhase
 * tells observers and reports each change of kind; results, lists, cards and failures are written
 * to history. A run that stopped for access can be paused on leave and rerun by goOn when the same
 * field comes back in time.
 */
#include "VelmoranKit/Keyboard/RunController.hpp"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Grants.hpp"
#include "VelmoranKit/Cloud/CloudFailure.hpp"
#include "VelmoranKit/Cloud/CloudTextModel.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Engine/CopiedMessage.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/OnDeviceModel.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

using Case = RunController::Phase::Case;

bool whiteSpace(UChar32 c) { return u_isUWhiteSpace(c); }

// The first `count` pieces of the text between white space, joined by single spaces.
std::string firstWords(std::string_view text, std::size_t count) {
    // For example, with count 4, "  call  mom\tabout dinner now" gives "call mom about dinner".
    // Leading white space is skipped, each new word after the first adds one space, and the fifth
    // word stops the loop. A count of 0 gives "".
    std::string out;
    std::size_t words = 0;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    bool inWord = false;
    while (i < length) {
        const std::int32_t at = i;
        UChar32 c = 0;
        U8_NEXT(text.data(), i, length, c);
        if (whiteSpace(c)) {
            // Once count words are taken, the first white space after the last one ends the walk.
            if (inWord && words == count) break;
            inWord = false;
            continue;
        }
        if (!inWord) {
            if (words == count) break;
            if (!out.empty()) out += ' ';
            ++words;
            inWord = true;
        }
        out.append(text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
    }
    return out;
}

}  // namespace

// The controller must be owned by a shared_ptr because serve() takes weak_from_this(). The Made
// tag routes construction through here.
std::shared_ptr<RunController> RunController::make(std::shared_ptr<SkillEngine> engine,
                                                   std::shared_ptr<TextTarget> target,
                                                   std::shared_ptr<ActionDesk> desk) {
    return std::make_shared<RunController>(Made{}, std::move(engine), std::move(target), std::move(desk));
}

RunController::RunController(Made, std::shared_ptr<SkillEngine> engine, std::shared_ptr<TextTarget> target,
                             std::shared_ptr<ActionDesk> desk)
    : engine_(std::move(engine)), desk_(std::move(desk)), target_(target) {
    resultButtons_ = Refinement::standard();
    field_ = [] { return std::optional<FieldContext>(); };
    clips_ = [] { return std::vector<ClipItem>(); };
    fieldID_ = [] { return std::optional<std::string>(); };
    allowed_ = [](const std::string& app) {
        // An app is allowed when the system allows it, or when the system is undecided and Grants
        // holds it.
        return AppCatalog::systemAllows(app) || (AppCatalog::systemUndecided(app) && Grants::contains(app));
    };
    work_ = [](std::shared_ptr<TextTarget> on) {
        return FieldWork{std::move(on), std::chrono::milliseconds(10), 25};
    };
    // now_ is the single clock for requests, traces, recent-item ages and pauses.
    now_ = [] { return platform::Date::now(); };
    reports_.note = [](const std::string& name) { Diagnostics::shared().note(name); };
    reports_.capture = [](const std::string& name, Analytics::Properties properties) {
        Analytics::client().capture(name, std::move(properties));
    };
}

RunController::~RunController() {
    // Cancels both the running task and the refining task, so neither keeps following the engine.
    if (task_) task_->cancel();
    if (refining_) refining_->cancel();
}

// ---- phases and reports ---------------------------------------------------

std::string_view RunController::name(Phase::Case phase) {
    switch (phase) {
        case Case::idle: return "idle";
        case Case::running: return "running";
        case Case::result: return "result";
        case Case::choosing: return "choosing";
        case Case::needsPlace: return "needsPlace";
        case Case::needsAccess: return "needsAccess";
        case Case::proposed: return "proposed";
        case Case::doing: return "doing";
        case Case::done: return "done";
        case Case::failed: return "failed";
    }
    // Reached only for a value outside the listed cases.
    return "idle";
}

std::string_view RunController::name(const Phase& phase) { return name(phase.kind()); }

std::string RunController::skillName() const {
    if (!skill_) return "none";
    // The user's own skills are reported as "own", never by their id.
    return skill_->builtIn ? skill_->id : "own";
}

void RunController::setPhase(Phase phase) {
    // Setting an equal phase neither tells observers nor reports.
    if (phase_ == phase) return;
    Phase old = std::exchange(phase_, std::move(phase));
    observers_.tell("phase");
    report(old);
}

void RunController::report(const Phase& old) {
    // The note is sent on every change of kind. The "skill_ran" capture is sent only for the
    // outcome kinds listed below.
    if (old.kind() == phase_.kind()) return;
    const std::string now(name(phase_));
    if (reports_.note) reports_.note("run." + now);
    static constexpr Case outcomes[] = {Case::result, Case::failed, Case::done, Case::needsAccess, Case::proposed};
    if (std::find(std::begin(outcomes), std::end(outcomes), phase_.kind()) == std::end(outcomes)) return;
    if (!reports_.capture) return;
    // Rounded to tenths: 3.46 s becomes 34.6, rounds to 35, and is reported as 3.5. A trace with
    // no duration reports 0.
    const double seconds = std::round(trace_.duration().value_or(0) * 10) / 10;
    reports_.capture("skill_ran", {{"skill", Analytics::Value::text(skillName())},
                                   {"outcome", Analytics::Value::text(now)},
                                   {"seconds", Analytics::Value::number(seconds)},
                                   {"apps", Analytics::Value::number(static_cast<double>(trace_.apps().size()))},
                                   {"out_of_credits", Analytics::Value::flag(outOfCredits())}});
}

// The gateway's "no credits left" ends a look-up with its sentence, and
// leaves a written run a failed model step before the device writes instead.
bool RunController::outOfCredits() const {
    // Either a failed "model" step whose title is the cloud model's no-credits line, or a failed
    // phase whose line is the gateway's no-credits line.
    const bool modelStep = std::any_of(trace_.steps.begin(), trace_.steps.end(), [](const RunStep& step) {
        return step.id == "model" && step.state == RunStep::State::failed &&
               step.title == CloudTextModel::noCreditsLine();
    });
    const std::string* line = phase_.text();
    return modelStep || (phase_.is(Case::failed) && line && *line == CloudFailure::noCredits(std::nullopt).line());
}

void RunController::setOpener(std::function<void(const OpenRequest&)> opener) {
    opener_ = std::move(opener);
    // Observers are told so that panels check openable() again.
    observers_.tell("opener");
}

// ---- starting ---------------------------------------------------------------

void RunController::start(const Skill& skill) {
    // Ignored while a remote read is pending or an action is being done. A fresh start forgets any
    // pause, skipped apps and picks.
    if (busy_ || phase_.is(Case::doing)) return;
    paused_.reset();
    skipped_.clear();
    picked_.clear();
    const std::shared_ptr<TextTarget> target = target_.lock();
    // With no target, the run gets an empty reading that counts as whole.
    if (!target) return begin(skill, FieldWork::Reading{"", true});
    const std::optional<std::string> selected = target->selectedText();
    const bool hasSelection = selected && !selected->empty();
    if (target->isRemote()) {
        // Remote reads are awaited. working() shows the running phase and bumps runID_ before
        // read() captures that id.
        working(skill);
        busy_ = true;
        read(skill, target, hasSelection, runID_);
        return;
    }
    const std::string before = target->documentContextBeforeInput().value_or("");
    // A non-empty selection wins over the text before the cursor.
    if (hasSelection) return begin(skill, FieldWork::Selection{*selected, before, true});
    begin(skill, FieldWork::Reading{before, true});
}

// The remote read cannot be called off: a newer run or a close only makes
// what it reads go unused.
platform::MainTask RunController::read(Skill skill, std::shared_ptr<TextTarget> target, bool selected, int id) {
    const FieldWork worker = work_(std::move(target));
    if (selected) {
        std::optional<FieldWork::Selection> got = co_await worker.selection(readLimit);
        // busy_ is cleared before the id check, so even an unused read lets start() run again.
        busy_ = false;
        if (runID_ != id) co_return;
        // No selection back means it was over readLimit.
        if (!got) {
            setPhase(Phase::failed("That's too much at once. Select less of it."));
            co_return;
        }
        begin(skill, *got);
    } else {
        FieldWork::Reading got = co_await worker.textBefore(readLimit);
        busy_ = false;
        if (runID_ != id) co_return;
        begin(skill, got);
    }
}

void RunController::serve(KeyboardModel& model) {
    // The hooks hold only a weak pointer, so the model never keeps the controller alive, and a
    // hook that fires after it is gone does nothing.
    std::weak_ptr<RunController> weak = weak_from_this();
    KeyboardModel::Hooks hooks;
    hooks.onRun = [weak](int stop) {
        if (auto run = weak.lock()) run->start(stop);
    };
    hooks.onRunKey = [weak](const std::string& key) {
        if (auto run = weak.lock()) run->start(std::string_view(key));
    };
    model.connect(std::move(hooks));
}

void RunController::start(int railStop) {
    // Rail stop 2 starts the built-in auto skill. If none is found, the user's skills are searched
    // like any other stop.
    if (railStop == 2) {
        for (const Skill& skill : BuiltInSkills::all()) {
            if (skill.id == Skill::autoID) return start(skill);
        }
    }
    for (const Skill& skill : skills_) {
        // The first undeleted skill at that stop, in list order, runs; with none, nothing happens.
        if (!skill.deleted && skill.runsFrom.railStop == railStop) return start(skill);
    }
}

void RunController::start(std::string_view key) {
    // Keys match without regard to case, and the first undeleted match in list order runs.
    const std::string wanted = platform::lowercased(key);
    for (const Skill& skill : skills_) {
        if (!skill.deleted && skill.runsFrom.key && platform::lowercased(*skill.runsFrom.key) == wanted)
            return start(skill);
    }
}

void RunController::clearLeftovers() {
    setFound(std::nullopt);
    setSentence(std::nullopt);
    setTrouble(std::nullopt);
    setLine(nullptr);
    setEditing(std::nullopt);
}

void RunController::working(const Skill& skill) {
    // Resets like run() does, and also clears the read-from label, the copied message used and the
    // time flag, but sends no request, because the text is still being read.
    if (task_) task_->cancel();
    task_.reset();
    setSkill(skill);
    setSteps({});
    setTrace({});
    setText("");
    versions_->end();
    setReadFrom(std::nullopt);
    setCopiedUsed(std::nullopt);
    setNamesATime(false);
    clearLeftovers();
    setPhase(Phase::running());
    ++runID_;
}

void RunController::begin(const Skill& skill, const FieldWork::Reading& reading) {
    const std::string& all = reading.text;
    selection_ = false;
    head_ = all;
    headIsWhole_ = reading.whole;
    const std::string prepared = RunText::prepare(all);
    // The prepared text is looked for as the last match in the raw reading. Suppose "Hi.\n\nfix
    // this  " prepares to "fix this": then head_ is "Hi.\n\n", original_ is "fix this  " and
    // trailing_ is "  ". With no match, head_ stays the whole text and original_ and trailing_ are
    // empty.
    const std::size_t at = prepared.empty() ? std::string::npos : all.rfind(prepared);
    if (at == std::string::npos) {
        original_.clear();
        trailing_.clear();
    } else {
        original_ = all.substr(at);
        trailing_ = all.substr(at + prepared.size());
        head_ = all.substr(0, at);
    }
    // The four-word label is shown only when something readable comes before the used part, or
    // when the reading was not the whole document.
    const bool readAll = reading.whole && platform::trimWhitespaceAndNewlines(head_).empty();
    if (prepared.empty() || readAll) {
        setReadFrom(std::nullopt);
    } else {
        setReadFrom(firstWords(prepared, 4));
    }
    // The engine gets the whole raw reading, not the prepared part.
    run(skill, all, copiedFor(skill, prepared), RunRequest::Mode::decide);
}

void RunController::begin(const Skill& skill, const FieldWork::Selection& selected) {
    // A selection replaces itself wholly, so nothing trails it and the head is never whole;
    // selection_ follows whether the text is still selected.
    original_ = selected.text;
    trailing_.clear();
    selection_ = selected.still;
    head_ = selected.before;
    headIsWhole_ = false;
    setReadFrom(std::nullopt);
    run(skill, selected.text, copiedFor(skill, selected.text), RunRequest::Mode::decide);
}

std::optional<CopiedMessage> RunController::copiedFor(const Skill& skill, std::string_view draft) const {
    // A copied message is chosen only when JobPlan wants one for this skill and draft. With no
    // clips source, it chooses from an empty list.
    if (!JobPlan::wantsCopied(skill, draft)) return std::nullopt;
    return CopiedMessage::choose(clips_ ? clips_() : std::vector<ClipItem>(), draft, now_());
}

void RunController::run(const Skill& skill, std::string input, std::optional<CopiedMessage> copied,
                        RunRequest::Mode mode) {
    // The old task is cancelled before the id is bumped and captured, so its events are dropped
    // either way.
    if (task_) task_->cancel();
    task_.reset();
    setSkill(skill);
    setSteps({});
    setTrace({});
    setText("");
    versions_->end();
    clearLeftovers();
    setPhase(Phase::running());
    const int id = ++runID_;
    // Kept so that retry, picks, skips and make can rerun the same request.
    lastInput_ = input;
    lastCopied_ = copied;
    lastMode_ = mode;
    setCopiedUsed(std::nullopt);

    const platform::Date now = now_();
    std::optional<FoundItem> recentItem;
    // The last found item goes with the request only within recentLasts seconds of being found.
    if (recent_ && now.secondsSince2001 - recent_->second.secondsSince2001 < recentLasts) recentItem = recent_->first;
    RunRequest request{.skill = skill,
                       .text = std::move(input),
                       .languages = languages_,
                       .now = now,
                       .skippedApps = skipped_,
                       .copied = std::move(copied),
                       .refine = std::nullopt,
                       .picked = picked_,
                       .recent = std::move(recentItem),
                       .mode = mode,
                       .field = field_ ? field_() : std::nullopt,
                       .calendar = RunRequest::newCalendar()};
    // The task owns the stream; replacing or cancelling task_ lets the engine stop.
    task_ = follow(engine_->run(request), id);
}

// ---- following ----------------------------------------------------------------

// The stream lives in this frame: once the task ends (a newer run, a close,
// the controller gone), the stream is let go and the engine stops.
platform::MainTask RunController::follow(platform::Stream<RunEvent> stream, int id) {
    try {
        while (true) {
            std::optional<RunEvent> event = co_await platform::MainTask::next(stream);
            // Events that arrive after a newer run or a close are dropped unread.
            if (runID_ != id) co_return;
            if (!event) break;
            handle(*event);
        }
    } catch (const platform::Cancelled&) {
        // Cancellation comes from a newer run or a close, so it sets no phase.
        co_return;
    } catch (...) {
        if (runID_ != id) co_return;
        fail(std::current_exception());
        record(RunRecord::Outcome::failed);
        co_return;
    }
    // Reached only when the stream ends normally.
    ended();
}

void RunController::handle(const RunEvent& event) {
    // Every event except partials grows the trace, stamped with now_().
    if (!event.is<RunEvent::Partial>()) {
        RunTrace grown = trace_;
        grown.apply(event, now_());
        setTrace(std::move(grown));
    }
    if (const auto* e = event.as<RunEvent::Step>()) {
        std::vector<RunStep> now = steps_;
        // A step with a known id replaces the old one in place; a new id is appended, so the order
        // of first appearance holds.
        auto same = std::find_if(now.begin(), now.end(), [&](const RunStep& s) { return s.id == e->step.id; });
        if (same != now.end()) {
            *same = e->step;
        } else {
            now.push_back(e->step);
        }
        setSteps(std::move(now));
        // The copied message counts as used only once the engine reports its copied step.
        if (e->step.id == RunStep::copied) setCopiedUsed(lastCopied_);
    } else if (const auto* e = event.as<RunEvent::Partial>()) {
        setText(e->text);
    } else if (const auto* e = event.as<RunEvent::Result>()) {
        setText(e->text);
        // The versions start from the final result, so refinements build on it.
        versions_->start(e->text);
        setNamesATime(namesATime(lastInput_, now_()));
        setPhase(Phase::result());
        record(RunRecord::Outcome::result);
    } else if (const auto* e = event.as<RunEvent::Found>()) {
        setFound(e->item);
        // Remembered with its time so that a follow-up run within recentLasts can refer to it.
        recent_ = Recent{e->item, now_()};
    } else if (const auto* e = event.as<RunEvent::Choose>()) {
        setPhase(Phase::choosing(e->choosing));
        record(RunRecord::Outcome::list);
    } else if (const auto* e = event.as<RunEvent::Propose>()) {
        setPhase(Phase::proposed(e->proposal));
        record(RunRecord::Outcome::card);
    } else if (const auto* e = event.as<RunEvent::NeedsPlace>()) {
        setPhase(Phase::needsPlace(e->word));
    } else if (const auto* e = event.as<RunEvent::NeedsAccess>()) {
        setPhase(Phase::needsAccess(e->app));
    }
}

void RunController::ended() {
    // Only a run still in the running phase is settled here. A result, list, card or needs phase
    // set by an event is kept as it is.
    if (!phase_.is(Case::running)) return;
    RunTrace done = trace_;
    done.end(now_());
    setTrace(std::move(done));
    versions_->start(text_);
    // Text that came only from partials still counts as a result. No text at all becomes a
    // failure.
    if (!text_.empty()) {
        setNamesATime(namesATime(lastInput_, now_()));
        setPhase(Phase::result());
        record(RunRecord::Outcome::result);
    } else {
        setPhase(Phase::failed("Nothing came back. Try again."));
        record(RunRecord::Outcome::failed);
    }
}

void RunController::fail(const std::exception_ptr& error) {
    RunTrace stopped = trace_;
    // The trace records where it stopped before the phase shows the line.
    stopped.stop(error, now_());
    setTrace(std::move(stopped));
    setPhase(Phase::failed(failure(error)));
}

std::string RunController::failure(const std::exception_ptr& error) {
    try {
        // A null error falls through to the generic line below.
        if (error) std::rethrow_exception(error);
    } catch (const EngineError& e) {
        switch (e.kind()) {
            case EngineError::Case::unavailable:
                // Unavailability uses the availability's own message when it has one, else this
                // fixed line.
                return e.availability().message().value_or("Apple's model isn't available.");
            case EngineError::Case::refused:
            case EngineError::Case::failed: return e.text();
            case EngineError::Case::nothingToWorkOn: return "Type something first, then hold the space bar.";
        }
    } catch (...) {
        // Any other failure is shown as a run that did not finish.
        return "The run didn't finish.";
    }
    return "The run didn't finish.";
}

// ---- reruns, closing and the field's hooks ---------------------------------

void RunController::retry() {
    if (!skill_) return;
    // Reruns the last input, copied message and mode. run() receives a copy of the skill while it
    // resets skill_.
    const Skill skill = *skill_;
    run(skill, lastInput_, lastCopied_, lastMode_);
}

void RunController::again() {
    // Only from the needs-access phase. A refinement waiting for access is repeated first;
    // otherwise the whole run is.
    if (!phase_.is(Case::needsAccess) || !skill_) return;
    if (refinedAgain()) return;
    retry();
}

void RunController::skip(const std::string& app) {
    if (!phase_.is(Case::needsAccess) || !skill_) return;
    // The rerun's request lists this app in skippedApps, and later reruns keep it until the next
    // start().
    skipped_.insert(app);
    again();
}

void RunController::back() {
    // When a refinement is waiting for access, back drops it and returns to the result; otherwise
    // the run closes.
    if (phase_.is(Case::needsAccess) && versions_->waiting()) {
        versions_->stop();
        setPhase(Phase::result());
        return;
    }
    close();
}

void RunController::close() {
    // The take-back offer must be made before the reset below clears the done phase.
    if (phase_.is(Case::done)) offerTakeBack();
    // Bumped first, so every running coroutine finds its id stale.
    ++runID_;
    if (task_) task_->cancel();
    task_.reset();
    setPhase(Phase::idle());
    setSteps({});
    setTrace({});
    versions_->end();
    setCopiedUsed(std::nullopt);
    clearLeftovers();
    lastCopied_.reset();
    lastInput_.clear();
}

void RunController::leave() {
    if (taking_) {
        // Any taking in progress on the field is stopped while the target is still there.
        if (auto target = target_.lock()) taking_->stop(*target);
    }
    // Only a plain run that stopped for access is paused, not a waiting refinement. The pause
    // keeps the input, copied message, mode, time and field id for goOn.
    if (phase_.is(Case::needsAccess) && !versions_->waiting() && skill_) {
        paused_ = Paused{*phase_.text(), *skill_, lastInput_, lastCopied_, lastMode_, now_(), fieldID_ ? fieldID_() : std::nullopt};
    }
    close();
}

void RunController::fieldSaid() { goOn(); }

void RunController::goOn() {
    if (!paused_) return;
    const std::optional<std::string> now = fieldID_ ? fieldID_() : std::nullopt;
    // When the pause belongs to a field but no field id is known yet, the pause is kept for a
    // later call.
    if (!now && paused_->fieldID) return;
    const Paused was = *std::exchange(paused_, std::nullopt);
    // From here on the pause is used up: a different field drops it.
    if (now != was.fieldID) return;
    const bool fresh = now_().secondsSince2001 - was.at.secondsSince2001 < pauseLasts;
    // Reruns only while idle, within pauseLasts seconds of leaving, and when allowed_ now lets the
    // app through.
    if (phase_.is(Case::idle) && fresh && allowed_ && allowed_(was.app)) run(was.skill, was.input, was.copied, was.mode);
}

void RunController::leftField() {
    // The taking is marked stopped without touching the target, then any undo is dropped and the
    // run closes.
    if (taking_) taking_->markStopped();
    taking_.reset();
    dropUndo();
    close();
}

void RunController::prewarm() {
    if (reports_.note) reports_.note("run.prewarm");
    // The engine is captured as its own shared_ptr, so warming does not depend on the controller;
    // the stop token is not looked at.
    warming_.start([engine = engine_](std::stop_token) { engine->prewarm(); });
}

void RunController::dropPatterns() { Find::dropCache(); }

void RunController::letGoOfWarmModel() { OnDeviceModel::letGo(); }

// ---- history ------------------------------------------------------------------

void RunController::record(RunRecord::Outcome outcome) {
    // Needs both a history sink and a skill.
    if (!history_ || !skill_) return;
    std::string output;
    // The output follows the phase: a card's title, a list's title with each item's title on its
    // own line, a failure's line, or else the result text.
    if (const Proposal* proposal = phase_.proposal()) {
        output = proposal->text(Proposal::Field::title);
    } else if (const Choosing* choosing = phase_.choosing()) {
        output = Words::shown(choosing->title);
        for (const FoundItem& item : choosing->items) output += "\n" + item.title;
    } else if (const std::string* line = phase_.text(); line && phase_.is(Case::failed)) {
        output = Words::shown(*line);
    } else {
        output = text_;
    }
    std::vector<std::string> apps;
    bool mail = false;
    for (const RunStep& step : steps_) {
        // Apps are listed once each, in the order their steps first appear.
        if (AppCatalog::isApp(step.id) && std::find(apps.begin(), apps.end(), step.id) == apps.end()) {
            apps.push_back(step.id);
        }
        mail = mail || step.id == "gmail" || step.id == "mail";
    }
    // What the run read in the user's mail stays there.
    if (mail && outcome == RunRecord::Outcome::result) output = Words::shown("Found in your mail, so it isn't kept.");
    std::optional<RunTrace> trace;
    // An empty trace is not kept. Otherwise the kept copy is told whether mail was read.
    if (!trace_.isEmpty()) trace = trace_.kept(mail);
    history_(RunRecord(platform::uuidString(), now_(), skill_->id, skill_->shownName(),
                       original_.empty() ? lastInput_ : original_, output, outcome, std::move(apps), std::move(trace)));
}

}  // namespace velmoran
