#pragma once
// The keyboard side of skill runs: it reads the text to work on from the
// host field, runs the skill through the engine, follows the run's events
// into its phase, steps, trace and text, and refines the result. At most one
// run is held at a time; a run number fences every wait, so no event of an
// older run reaches the fields. Main queue only.
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/SkillEngine.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/OpenRequest.hpp"
#include "VelmoranKit/Keyboard/FieldWork.hpp"
#include "VelmoranKit/Keyboard/ResultVersions.hpp"
#include "VelmoranKit/Records/Analytics.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/RunRecord.hpp"
#include "VelmoranKit/Records/RunTrace.hpp"

namespace velmoran {

class ActionDesk;
class KeyboardModel;
class PanelLine;

// A field of the controller that its views observe: a store of an equal
// value tells nobody.
#define VELMORAN_RUN_OBSERVED(Type, name, Setter)                    \
public:                                                              \
    const Type& name() const { return name##_; }                     \
    void Setter(Type value) { put(name##_, std::move(value), #name); } \
                                                                     \
private:                                                             \
    Type name##_
#define VELMORAN_RUN_PLAIN(Type, name, Setter)              \
public:                                                     \
    const Type& name() const { return name##_; }            \
    void Setter(Type value) { name##_ = std::move(value); } \
                                                            \
private:                                                    \
    Type name##_

class RunController final : public std::enable_shared_from_this<RunController> {
    struct Made {};

public:
    // The panel the keyboard shows for the run.
    class Phase {
    public:
        enum class Case { idle, running, result, choosing, needsPlace, needsAccess, proposed, doing, done, failed };

        static Phase idle() { return Phase(Case::idle, {}); }
        static Phase running() { return Phase(Case::running, {}); }
        static Phase result() { return Phase(Case::result, {}); }
        static Phase choosing(Choosing c) { return Phase(Case::choosing, std::move(c)); }
        static Phase needsPlace(std::string word) { return Phase(Case::needsPlace, std::move(word)); }
        static Phase needsAccess(std::string app) { return Phase(Case::needsAccess, std::move(app)); }
        static Phase proposed(Proposal p) { return Phase(Case::proposed, std::move(p)); }
        static Phase doing(Proposal p) { return Phase(Case::doing, std::move(p)); }
        static Phase done(ActionReceipt r) { return Phase(Case::done, std::move(r)); }
        static Phase failed(std::string line) { return Phase(Case::failed, std::move(line)); }

        Case kind() const { return case_; }
        bool is(Case c) const { return case_ == c; }
        // The word of needsPlace, the app of needsAccess, the line of failed.
        const std::string* text() const { return std::get_if<std::string>(&payload_); }
        const Choosing* choosing() const { return std::get_if<Choosing>(&payload_); }
        // The proposal of proposed and doing.
        const Proposal* proposal() const { return std::get_if<Proposal>(&payload_); }
        const ActionReceipt* receipt() const { return std::get_if<ActionReceipt>(&payload_); }

        friend bool operator==(const Phase&, const Phase&) = default;

    private:
        using Payload = std::variant<std::monostate, std::string, Choosing, Proposal, ActionReceipt>;
        Phase(Case c, Payload p) : case_(c), payload_(std::move(p)) {}
        Case case_ = Case::idle;
        Payload payload_;
    };

    // A run that waits for access to an app, to go on once it is given.
    struct Paused {
        std::string app;
        Skill skill;
        std::string input;
        std::optional<CopiedMessage> copied;
        RunRequest::Mode mode = RunRequest::Mode::decide;
        platform::Date at;
        std::optional<std::string> fieldID;
        friend bool operator==(const Paused&, const Paused&) = default;
    };
    using Undoable = std::pair<std::string, std::string>;  // inserted, original
    using Trouble = std::pair<std::optional<std::string>, std::string>;  // field name, reason
    using Recent = std::pair<FoundItem, platform::Date>;
    using Picked = std::map<std::string, FoundItem>;  // by the choosing's question
    using Work = std::function<FieldWork(std::shared_ptr<TextTarget>)>;
    // Where the phase reports go: the diagnostics journal and analytics.
    struct Reports {
        std::function<void(const std::string& name)> note;
        std::function<void(const std::string& name, Analytics::Properties)> capture;
    };

    static constexpr double recentLasts = 1800;  // seconds a found item stays recent
    static constexpr double pauseLasts = 300;    // seconds a paused run may go on
    static constexpr std::int64_t readLimit = 4000;

    static std::shared_ptr<RunController> make(std::shared_ptr<SkillEngine> engine, std::shared_ptr<TextTarget> target,
                                               std::shared_ptr<ActionDesk> desk);
    RunController(Made, std::shared_ptr<SkillEngine> engine, std::shared_ptr<TextTarget> target,
                  std::shared_ptr<ActionDesk> desk);
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    platform::Observers& observers() { return observers_; }

    // "idle", "running", "result", ... exactly as the cases are named.
    static std::string_view name(const Phase& phase);
    static std::string_view name(Phase::Case phase);
    // "none", a built-in skill's id, or "own".
    std::string skillName() const;

    // Lets the keyboard's rail stops and skill keys start runs here.
    void serve(KeyboardModel& model);

    // ---- starting and following runs ------------------------------------
    void start(const Skill& skill);
    void start(int railStop);
    void start(std::string_view key);
    void retry();
    void again();
    void skip(const std::string& app);
    void back();
    void close();
    void leave();
    void fieldSaid();
    void leftField();
    void goOn();
    void prewarm();
    // A polish of `text` for the host, handed to `done`: none when no result
    // came back. Changes no field of the controller.
    void tidied(std::string text, std::function<void(std::optional<std::string>)> done);
    // The request of a refinement of the shown result, which is kept as a version.
    std::optional<RunRequest> request(const Refinement& refinement);
    // Runs `skill` on `input`; every rerun comes here.
    void run(const Skill& skill, std::string input, std::optional<CopiedMessage> copied, RunRequest::Mode mode);
    // Hands the run to the `history` hook as a record with this outcome.
    void record(RunRecord::Outcome outcome);
    // Empties the shared cache of compiled patterns.
    static void dropPatterns();
    // Lets go of the warmed on-device model session.
    static void letGoOfWarmModel();

    // ---- putting the result in, undo and take-back ------------------------
    // Puts `text` in over the selection it read, in place of the text it
    // read, or at the caret, and offers the undo.
    void insert();
    // Takes the last insert back and restores what it replaced; when that
    // cannot be done the offer is renewed.
    void undo();
    void dropUndo();
    // Goes on with a paused run, then settles actions left half done.
    void settle();

    // ---- proposals and actions ---------------------------------------------
    // The words of an action kind; none for a kind the desk does not know.
    std::optional<ActionWords> words(std::string_view kind) const;
    // A known kind whose done actions cannot be taken back from the keyboard.
    bool staysDone(std::string_view kind) const;
    bool canTakeBack(const ActionReceipt& receipt) const { return !staysDone(receipt.kind); }
    void change(const std::string& id, Proposal::Value value);
    void type(std::shared_ptr<PanelLine> line);
    void endTyping();
    void confirm();
    void undoAction();
    // Keeps the proposal for the app and opens it there through `open`,
    // which takes an app path.
    void openDraft(const std::function<void(const std::string&)>& open);
    bool canWriteInstead() const { return skill_ && skill_->id == Skill::autoID; }
    void writeInstead();
    void insertSentence();
    bool hasDraft() const;
    void clearDraft();

    // ---- what the run panels show and offer ---------------------------------
    // The line naming the apps skipped for this input.
    std::optional<std::string> leftOut() const;
    // The refinement being written while there is some, else the result.
    std::string shown() const;
    // The found item's open request in phase result; none without an opener.
    std::optional<OpenRequest> openable() const;
    std::optional<OpenRequest> openable(const FoundItem& item) const;
    std::optional<OpenRequest> openable(const ActionReceipt& receipt) const;
    // Where else to search for a choosing's question.
    std::optional<OpenRequest> openable(const Choosing& elsewhere) const;
    void open(const OpenRequest& request);
    // Whether the result panel's first button opens rather than inserts.
    bool opensFirst() const;
    std::string insertLabel() const;
    void use(const FoundItem::Form& form);
    bool canMake() const;
    void makeOfIt();
    void pick(const FoundItem& item);
    void pickNone();
    void useElsewhere();
    // Whether a request names one day with a time of it.
    static bool namesATime(std::string_view text);
    static bool namesATime(std::string_view text, platform::Date now);

    // ---- refining ---------------------------------------------------------
    std::vector<Refinement> refinements() const;
    void refine(const Refinement& refinement);
    void versionBack();
    void versionForward();

    // The line a failed run shows for an error.
    static std::string failure(const std::exception_ptr& error);

    // ---- observed fields --------------------------------------------------
    const Phase& phase() const { return phase_; }
    void setPhase(Phase phase);
    VELMORAN_RUN_OBSERVED(std::vector<RunStep>, steps, setSteps);
    VELMORAN_RUN_OBSERVED(RunTrace, trace, setTrace);
    VELMORAN_RUN_OBSERVED(std::string, text, setText);
    VELMORAN_RUN_OBSERVED(std::optional<Skill>, skill, setSkill);
    VELMORAN_RUN_OBSERVED(std::optional<Undoable>, undoable, setUndoable);
    VELMORAN_RUN_OBSERVED(int, edits, setEdits) = 0;
    VELMORAN_RUN_OBSERVED(std::optional<std::string>, readFrom, setReadFrom);
    VELMORAN_RUN_OBSERVED(std::optional<CopiedMessage>, copiedUsed, setCopiedUsed);
    VELMORAN_RUN_OBSERVED(std::optional<FoundItem>, found, setFound);
    VELMORAN_RUN_OBSERVED(std::optional<std::string>, sentence, setSentence);
    VELMORAN_RUN_OBSERVED(std::optional<Trouble>, trouble, setTrouble);
    VELMORAN_RUN_OBSERVED(std::optional<ActionReceipt>, takeBack, setTakeBack);
    VELMORAN_RUN_OBSERVED(std::vector<Skill>, skills, setSkills);
    VELMORAN_RUN_OBSERVED(std::vector<Refinement>, resultButtons, setResultButtons);
    VELMORAN_RUN_OBSERVED(bool, namesATime, setNamesATime) = false;
    VELMORAN_RUN_OBSERVED(std::optional<std::string>, editing, setEditing);
    VELMORAN_RUN_OBSERVED(std::shared_ptr<PanelLine>, line, setLine);

public:
    // Observed; told on every assignment (a hook has no equality).
    const std::function<void(const OpenRequest&)>& opener() const { return opener_; }
    void setOpener(std::function<void(const OpenRequest&)> opener);

    // ---- plain fields -----------------------------------------------------
    const std::shared_ptr<ResultVersions>& versions() const { return versions_; }
    const std::shared_ptr<SkillEngine>& engine() const { return engine_; }
    const std::shared_ptr<ActionDesk>& desk() const { return desk_; }
    std::shared_ptr<TextTarget> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<TextTarget>& target) { target_ = target; }
    VELMORAN_RUN_PLAIN(std::vector<std::string>, languages, setLanguages){"en", "ko"};
    VELMORAN_RUN_PLAIN(std::function<std::optional<FieldContext>()>, field, setField);
    VELMORAN_RUN_PLAIN(std::function<std::vector<ClipItem>()>, clips, setClips);
    VELMORAN_RUN_PLAIN(std::string, original, setOriginal);
    VELMORAN_RUN_PLAIN(std::string, trailing, setTrailing);
    VELMORAN_RUN_PLAIN(int, runID, setRunID) = 0;
    VELMORAN_RUN_PLAIN(std::string, lastInput, setLastInput);
    VELMORAN_RUN_PLAIN(std::optional<CopiedMessage>, lastCopied, setLastCopied);
    VELMORAN_RUN_PLAIN(RunRequest::Mode, lastMode, setLastMode) = RunRequest::Mode::decide;
    VELMORAN_RUN_PLAIN(std::set<std::string>, skipped, setSkipped);
    VELMORAN_RUN_PLAIN(Picked, picked, setPicked);
    VELMORAN_RUN_PLAIN(std::optional<Recent>, recent, setRecent);
    VELMORAN_RUN_PLAIN(std::optional<Paused>, paused, setPaused);
    VELMORAN_RUN_PLAIN(std::function<std::optional<std::string>()>, fieldID, setFieldID);
    VELMORAN_RUN_PLAIN(std::function<bool(const std::string&)>, allowed, setAllowed);
    VELMORAN_RUN_PLAIN(std::optional<platform::MainTask>, undoTimer, setUndoTimer);
    VELMORAN_RUN_PLAIN(std::optional<platform::MainTask>, takeBackTimer, setTakeBackTimer);
    VELMORAN_RUN_PLAIN(bool, selection, setSelection) = false;
    VELMORAN_RUN_PLAIN(std::string, head, setHead);
    VELMORAN_RUN_PLAIN(bool, headIsWhole, setHeadIsWhole) = false;
    VELMORAN_RUN_PLAIN(bool, busy, setBusy) = false;
    VELMORAN_RUN_PLAIN(std::shared_ptr<FieldWork::Taking>, taking, setTaking);
    VELMORAN_RUN_PLAIN(Work, work, setWork);
    VELMORAN_RUN_PLAIN(platform::Clock::Duration, undoLasts, setUndoLasts) = std::chrono::seconds(6);
    VELMORAN_RUN_PLAIN(platform::Clock::Duration, takeBackLasts, setTakeBackLasts) = std::chrono::seconds(60);
    VELMORAN_RUN_PLAIN(std::optional<platform::MainTask>, refining, setRefining);
    VELMORAN_RUN_PLAIN(std::function<void(const std::string&)>, notice, setNotice);
    VELMORAN_RUN_PLAIN(std::function<void(const RunRecord&)>, history, setHistory);
    // The wall clock runs are dated by.
    VELMORAN_RUN_PLAIN(std::function<platform::Date()>, now, setNow);
    VELMORAN_RUN_PLAIN(Reports, reports, setReports);

public:
    const std::optional<platform::MainTask>& task() const { return task_; }

private:
    template <class T>
    void put(T& slot, T value, const char* name) {
        if (slot == value) return;
        slot = std::move(value);
        observers_.tell(name);
    }
    void report(const Phase& old);
    // Whether the cloud gateway's "no credits left" ended or diverted this run.
    bool outOfCredits() const;
    void put(const std::string& text, const std::string& replaced, TextTarget& target);
    void showUndo();
    void putBack(const std::string& replaced, TextTarget& target);
    void offerTakeBack();
    platform::MainTask takingBack(FieldWork worker, std::string text, std::string replaced);
    platform::MainTask lettingGo(FieldWork worker, std::string text);
    platform::MainTask madeOf(FieldWork worker, std::string text, std::string after);
    platform::MainTask undoWindow(platform::Clock::Duration lasts);
    platform::MainTask undoingWatched(FieldWork worker, std::string inserted, std::string replaced);
    platform::MainTask takeBackWindow();
    platform::MainTask settling();
    platform::MainTask confirming(Proposal proposal, int id);
    platform::MainTask undoing(ActionReceipt receipt, int id, std::optional<ActionWords> words);
    void working(const Skill& skill);
    void clearLeftovers();
    void begin(const Skill& skill, const FieldWork::Reading& reading);
    void begin(const Skill& skill, const FieldWork::Selection& selected);
    std::optional<CopiedMessage> copiedFor(const Skill& skill, std::string_view draft) const;
    void handle(const RunEvent& event);
    void ended();
    void fail(const std::exception_ptr& error);
    bool refinedAgain();
    platform::MainTask read(Skill skill, std::shared_ptr<TextTarget> target, bool selected, int id);
    platform::MainTask follow(platform::Stream<RunEvent> stream, int id);
    platform::MainTask polish(platform::Stream<RunEvent> stream, std::function<void(std::optional<std::string>)> done);
    platform::MainTask refiner(RunRequest request, Refinement refinement, int id,
                               std::optional<platform::MainTask> before);

    Phase phase_ = Phase::idle();
    std::function<void(const OpenRequest&)> opener_;
    std::shared_ptr<ResultVersions> versions_ = ResultVersions::make();
    std::shared_ptr<SkillEngine> engine_;
    std::shared_ptr<ActionDesk> desk_;
    std::weak_ptr<TextTarget> target_;
    std::optional<platform::MainTask> task_;
    platform::Observers observers_;
    platform::TaskGroup warming_;  // last: the prewarm goes before the engine it uses
};

#undef VELMORAN_RUN_OBSERVED
#undef VELMORAN_RUN_PLAIN

}  // namespace velmoran
