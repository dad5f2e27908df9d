/*
 * Answers language-model requests from a script kept in one shared State, which the model's
 * setters write under its mutex and each Session reads when a response begins. A streamed response
 * copies its reply, pace and error out of the State under the lock. It then plays on a task of the
 * model's TaskGroup, yielding growing prefixes cut by nextSnapshotEnd, and updates the running and
 * stopped counts when it ends. Structured responses are answered at once from the scripted content
 * or error. Sessions and prompts are recorded for tests, each history trimmed to the last `kept`
 * entries.
 */
#include "Platform/Simulation/ScriptedLanguageModel.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

// Appends, then drops from the front until at most `kept` remain; with kept 16, the seventeenth
// push drops the oldest, leaving entries 2 to 17.
template <class T>
void keepLast(std::deque<T>& kept, T value) {
    kept.push_back(std::move(value));
    while (kept.size() > ScriptedLanguageModel::kept) kept.pop_front();
}

}  // namespace

// --- ScriptedLanguageModel -------------------------------------------------

struct ScriptedLanguageModel::State {
    // Set by the constructor, which falls back to the system clock when given null; streamed
    // responses sleep on it between snapshots.
    std::shared_ptr<Clock> clock;

    mutable std::mutex mutex;
    ModelAvailability availability = ModelAvailability::available;
    std::vector<std::string> languages{"en"};
    // Answered in turn; the last one answers every response after it.
    std::vector<std::string> replies{std::string()};
    // Counts streamed responses begun since the replies were last set; a response takes reply
    // min(answered, size - 1), so with three replies the fourth and every later response get the
    // third.
    std::size_t answered = 0;
    Clock::Duration pace = Clock::Duration::zero();
    std::exception_ptr error;
    std::optional<GeneratedContent> structured;

    int prewarms = 0;
    std::deque<Made> sessions;  // the last `kept`
    std::deque<Asked> asked;    // the last `kept`
    // Raised only by a streamed response's Running guard, when its reader stopped it early.
    int stopped = 0;
    // Raised when a streamed response is begun and lowered by its Running guard however the
    // producer ends, so it counts producers not yet finished.
    int running = 0;
};

class ScriptedLanguageModel::Session : public LanguageModelSession {
public:
    // Keeps the model's task group only weakly, so a session left alive does not keep the group
    // alive; streamResponse checks it before each response.
    Session(std::shared_ptr<State> state, std::weak_ptr<TaskGroup> tasks, SystemLanguageModel model,
            Transcript transcript)
        : LanguageModelSession(model, std::move(transcript)), state_(std::move(state)), tasks_(std::move(tasks)) {}

    void prewarm(std::optional<std::string>) override {
        std::lock_guard lock(state_->mutex);
        ++state_->prewarms;
    }

    // Takes this response's turn and copies its script under the lock, so later setters cannot
    // change a response already begun; then spawns a producer that yields one snapshot per word
    // and ends with the scripted error, if any.
    Stream<ResponseSnapshot> streamResponse(std::string prompt, GenerationOptions options) override {
        struct Play {
            std::string reply;
            Clock::Duration pace;
            std::exception_ptr error;
        };
        // With the model's task group gone, the stream fails with Cancelled at once, and neither a
        // turn nor the prompt is recorded.
        const auto tasks = tasks_.lock();
        if (!tasks) {
            // The model is gone: nothing answers any more.
            auto [stream, continuation] = makeStream<ResponseSnapshot>();
            continuation.fail(std::make_exception_ptr(Cancelled{}));
            return std::move(stream);
        }
        Play play;
        {
            std::lock_guard lock(state_->mutex);
            // replies is never empty (it starts with one entry, and setReplies turns an empty list
            // into one), so size() - 1 cannot underflow; two replies and answered 5 give turn 1.
            const std::size_t turn = std::min(state_->answered, state_->replies.size() - 1);
            ++state_->answered;
            play = Play{state_->replies[turn], state_->pace, state_->error};
            keepLast(state_->asked, Asked{std::move(prompt), options, std::nullopt});
            // Counted before the producer is spawned, so running() includes this response as soon
            // as streamResponse returns.
            ++state_->running;
        }
        // The producer holds the state, not the session: a response outlives
        // a session its caller has let go (never the model: its group).
        return Stream<ResponseSnapshot>::spawn(
            *tasks, [state = state_, play = std::move(play)](const Continuation<ResponseSnapshot>& out) {
                // Its destructor updates the counts on every way out of the producer: normal end,
                // Cancelled, or the rethrown scripted error; stopped is set just before each
                // Cancelled throw.
                struct Running {
                    State& state;
                    bool stopped = false;
                    ~Running() {
                        std::lock_guard lock(state.mutex);
                        --state.running;
                        if (stopped) ++state.stopped;
                    }
                } running{*state};
                const std::stop_token token = out.stopToken();
                bool first = true;
                for (auto end = nextSnapshotEnd(play.reply, 0); end; end = nextSnapshotEnd(play.reply, *end)) {
                    // No pause comes before the first snapshot, so pace only separates snapshots:
                    // a three-word reply at a pace of 1 s takes two seconds on the clock.
                    if (!first && play.pace > Clock::Duration::zero()) state->clock->sleep(play.pace, token);
                    first = false;
                    if (token.stop_requested()) {
                        running.stopped = true;
                        throw Cancelled{};
                    }
                    // Made only once the reader has taken the one before: a
                    // long reply never has all its growing snapshots at once.
                    if (!out.awaitRoom(1)) {
                        running.stopped = true;
                        throw Cancelled{};
                    }
                    // Each snapshot is the reply's prefix up to this word's end; for "hi there"
                    // the reader gets "hi", then "hi there".
                    out.yield(ResponseSnapshot{play.reply.substr(0, *end)});
                }
                // The scripted error comes only after every snapshot has been sent; an empty reply
                // yields no snapshot and fails at once if an error is set.
                if (play.error) std::rethrow_exception(play.error);
            });
    }

    // Records the prompt with its schema but touches neither answered nor running; the scripted
    // error wins over the scripted content, and with neither the call throws decodingFailure.
    GeneratedContent respond(std::string prompt, const GenerationSchema& schema, bool,
                             GenerationOptions options) override {
        std::exception_ptr error;
        std::optional<GeneratedContent> content;
        {
            std::lock_guard lock(state_->mutex);
            keepLast(state_->asked, Asked{std::move(prompt), options, schema});
            error = state_->error;
            content = state_->structured;
        }
        if (error) std::rethrow_exception(error);
        if (!content) throw GenerationError(GenerationError::Case::decodingFailure);
        return *content;
    }

private:
    std::shared_ptr<State> state_;
    std::weak_ptr<TaskGroup> tasks_;  // the model's
};

ScriptedLanguageModel::ScriptedLanguageModel(std::shared_ptr<Clock> clock)
    : state_(std::make_shared<State>()), tasks_(std::make_shared<TaskGroup>()) {
    state_->clock = clock ? std::move(clock) : Clock::system();
}

ScriptedLanguageModel::~ScriptedLanguageModel() = default;

void ScriptedLanguageModel::setAvailability(ModelAvailability availability) {
    std::lock_guard lock(state_->mutex);
    state_->availability = availability;
}

// An unparsed name leaves the availability as it was.
bool ScriptedLanguageModel::setAvailability(std::string_view caseName) {
    const auto availability = fromModelAvailabilityRaw(caseName);
    if (!availability) return false;
    setAvailability(*availability);
    return true;
}

void ScriptedLanguageModel::setLanguages(std::vector<std::string> languages) {
    std::lock_guard lock(state_->mutex);
    state_->languages = std::move(languages);
}

void ScriptedLanguageModel::setStructured(std::optional<GeneratedContent> content) {
    std::lock_guard lock(state_->mutex);
    state_->structured = std::move(content);
}

void ScriptedLanguageModel::setReply(std::string reply) { setReplies({std::move(reply)}); }

void ScriptedLanguageModel::setReplies(std::vector<std::string> replies) {
    // An empty list becomes one empty reply, so the turn computation in streamResponse always has
    // an entry to index.
    if (replies.empty()) replies.emplace_back();
    std::lock_guard lock(state_->mutex);
    state_->replies = std::move(replies);
    // Restarts the turns, so the next streamed response gets the first of the new replies.
    state_->answered = 0;
}

void ScriptedLanguageModel::setPace(Clock::Duration pace) {
    std::lock_guard lock(state_->mutex);
    state_->pace = pace;
}

void ScriptedLanguageModel::setError(std::exception_ptr error) {
    std::lock_guard lock(state_->mutex);
    state_->error = std::move(error);
}

bool ScriptedLanguageModel::setError(std::string_view caseName) {
    // An empty name clears the error instead of being looked up.
    if (caseName.empty()) {
        setError(std::exception_ptr());
        return true;
    }
    auto error = modelErrorNamed(caseName);
    if (!error) return false;
    setError(std::move(error));
    return true;
}

int ScriptedLanguageModel::prewarms() const {
    std::lock_guard lock(state_->mutex);
    return state_->prewarms;
}

std::vector<ScriptedLanguageModel::Made> ScriptedLanguageModel::sessions() const {
    std::lock_guard lock(state_->mutex);
    return {state_->sessions.begin(), state_->sessions.end()};
}

std::vector<ScriptedLanguageModel::Asked> ScriptedLanguageModel::asked() const {
    std::lock_guard lock(state_->mutex);
    return {state_->asked.begin(), state_->asked.end()};
}

int ScriptedLanguageModel::stopped() const {
    std::lock_guard lock(state_->mutex);
    return state_->stopped;
}

int ScriptedLanguageModel::running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

ModelAvailability ScriptedLanguageModel::availability() const {
    std::lock_guard lock(state_->mutex);
    return state_->availability;
}

std::vector<std::string> ScriptedLanguageModel::supportedLanguages() const {
    std::lock_guard lock(state_->mutex);
    return state_->languages;
}

std::shared_ptr<LanguageModelSession> ScriptedLanguageModel::session(const SystemLanguageModel& model,
                                                                     Transcript transcript) {
    {
        std::lock_guard lock(state_->mutex);
        // Records a copy of the transcript, because the original is moved into the new Session.
        keepLast(state_->sessions, Made{model, transcript});
    }
    return std::make_shared<Session>(state_, tasks_, model, std::move(transcript));
}

// Scans from from + 1 for the first gap that follows a non-gap. For "a  b": from 0 it returns 1;
// from 1 it skips the second space, whose predecessor is a gap, and returns 4; from 4 it returns
// nothing.
std::optional<std::size_t> ScriptedLanguageModel::nextSnapshotEnd(std::string_view reply, std::size_t from) {
    if (from >= reply.size()) return std::nullopt;
    // A snapshot ends where a word meets the gap after it. Bytes of a
    // multi-byte character are never spaces or line feeds, so a cut here
    // never splits a character.
    const auto isGap = [&](std::size_t i) { return reply[i] == ' ' || reply[i] == '\n'; };
    for (std::size_t i = from + 1; i < reply.size(); ++i) {
        if (isGap(i) && !isGap(i - 1)) return i;
    }
    // With no further word end, the rest of the reply, trailing gaps included, is the last
    // snapshot: "a " gives "a", then "a ".
    return reply.size();
}

// Applies the same cuts as the streaming producer, all at once, so a test can predict what a
// streamed response yields.
std::vector<std::string> ScriptedLanguageModel::snapshots(std::string_view reply) {
    std::vector<std::string> out;
    for (auto end = nextSnapshotEnd(reply, 0); end; end = nextSnapshotEnd(reply, *end)) {
        out.emplace_back(reply.substr(0, *end));
    }
    return out;
}

}  // namespace velmoran::platform
