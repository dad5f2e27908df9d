#include "Platform/Intelligence/LanguageModel.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <random>
#include <utility>

#include <openssl/rand.h>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Task.hpp"

namespace velmoran::platform {

namespace {

template <class E, std::size_t N>
std::string_view nameIn(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [e, name] : table)
        if (e == value) return name;
    return {};
}

template <class E, std::size_t N>
std::optional<E> caseIn(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [e, name] : table)
        if (name == raw) return e;
    return std::nullopt;
}

constexpr std::array<std::pair<ModelAvailability, std::string_view>, 5> availabilityNames{{
    {ModelAvailability::available, "available"},
    {ModelAvailability::deviceNotEligible, "deviceNotEligible"},
    {ModelAvailability::appleIntelligenceNotEnabled, "appleIntelligenceNotEnabled"},
    {ModelAvailability::modelNotReady, "modelNotReady"},
    {ModelAvailability::unavailable, "unavailable"},
}};

using G = GenerationError::Case;
constexpr std::array<std::pair<G, std::string_view>, 9> generationNames{{
    {G::exceededContextWindowSize, "exceededContextWindowSize"},
    {G::assetsUnavailable, "assetsUnavailable"},
    {G::guardrailViolation, "guardrailViolation"},
    {G::unsupportedGuide, "unsupportedGuide"},
    {G::unsupportedLanguageOrLocale, "unsupportedLanguageOrLocale"},
    {G::decodingFailure, "decodingFailure"},
    {G::rateLimited, "rateLimited"},
    {G::concurrentRequests, "concurrentRequests"},
    {G::refusal, "refusal"},
}};

using L = LanguageModelError::Case;
constexpr std::array<std::pair<L, std::string_view>, 7> languageModelNames{{
    {L::contextSizeExceeded, "contextSizeExceeded"},
    {L::rateLimited, "rateLimited"},
    {L::guardrailViolation, "guardrailViolation"},
    {L::refusal, "refusal"},
    {L::unsupportedLanguageOrLocale, "unsupportedLanguageOrLocale"},
    {L::assetsUnavailable, "assetsUnavailable"},
    {L::timedOut, "timedOut"},
}};

// The language subtag of a locale identifier or language code, lower-cased:
// "en_US" and "EN-us" are both "en".
std::string languageOf(std::string_view identifier) {
    const auto cut = identifier.find_first_of("-_@.");
    std::string language(identifier.substr(0, cut));
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LanguageModel>& currentModel() {
    static std::shared_ptr<LanguageModel> model = std::make_shared<MachineLanguageModel>();
    return model;
}

class MachineSession : public LanguageModelSession {
public:
    MachineSession(SystemLanguageModel model, Transcript transcript)
        : LanguageModelSession(model, std::move(transcript)) {}

    void prewarm(std::optional<std::string>) override {}

    Stream<ResponseSnapshot> streamResponse(std::string, GenerationOptions) override {
        auto [stream, continuation] = makeStream<ResponseSnapshot>();
        continuation.fail(std::make_exception_ptr(GenerationError(GenerationError::Case::assetsUnavailable)));
        return std::move(stream);
    }
};

}  // namespace

std::string_view rawValue(ModelAvailability availability) { return nameIn(availabilityNames, availability); }

GeneratedContent LanguageModelSession::respond(std::string, const GenerationSchema&, bool, GenerationOptions) {
    throw GenerationError(GenerationError::Case::assetsUnavailable);
}

std::optional<ModelAvailability> fromModelAvailabilityRaw(std::string_view raw) {
    if (raw == "appleIntelligenceOff") return ModelAvailability::appleIntelligenceNotEnabled;
    return caseIn(availabilityNames, raw);
}

std::string_view rawValue(GenerationError::Case error) { return nameIn(generationNames, error); }
std::optional<GenerationError::Case> fromGenerationErrorRaw(std::string_view raw) {
    return caseIn(generationNames, raw);
}
std::string_view rawValue(LanguageModelError::Case error) { return nameIn(languageModelNames, error); }
std::optional<LanguageModelError::Case> fromLanguageModelErrorRaw(std::string_view raw) {
    return caseIn(languageModelNames, raw);
}

std::exception_ptr modelErrorNamed(std::string_view name) {
    if (auto c = fromGenerationErrorRaw(name)) return std::make_exception_ptr(GenerationError(*c));
    if (auto c = fromLanguageModelErrorRaw(name)) return std::make_exception_ptr(LanguageModelError(*c));
    return nullptr;
}

const char* GenerationError::what() const noexcept { return rawValue(case_).data(); }
const char* LanguageModelError::what() const noexcept { return rawValue(case_).data(); }

std::string newEntryID() {
    unsigned char bytes[16] = {};
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Identifiers only need to differ from one another, not to be secret.
        static std::mutex mutex;
        static std::mt19937_64 fallback{std::random_device{}()};
        std::lock_guard lock(mutex);
        for (auto& byte : bytes) byte = static_cast<unsigned char>(fallback());
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// --- LanguageModel ---------------------------------------------------------

bool LanguageModel::supportsLocale(std::string_view identifier) const {
    const std::string wanted = languageOf(identifier);
    if (wanted.empty()) return false;
    const auto languages = supportedLanguages();
    return std::any_of(languages.begin(), languages.end(),
                       [&](const std::string& language) { return languageOf(language) == wanted; });
}

std::shared_ptr<LanguageModelSession> LanguageModel::session(const SystemLanguageModel& model,
                                                             std::optional<std::string> instructions) {
    Transcript transcript;
    if (instructions)
        transcript.entries.emplace_back(
            TranscriptInstructions{newEntryID(), {TranscriptSegment{newEntryID(), std::move(*instructions)}}, {}});
    return session(model, std::move(transcript));
}

std::shared_ptr<LanguageModel> LanguageModel::current() {
    std::lock_guard lock(currentMutex());
    return currentModel();
}

void LanguageModel::setCurrent(std::shared_ptr<LanguageModel> model) {
    if (!model) model = std::make_shared<MachineLanguageModel>();
    std::shared_ptr<LanguageModel> previous;
    {
        std::lock_guard lock(currentMutex());
        previous = std::exchange(currentModel(), std::move(model));
    }
    // `previous` goes outside the lock: its sessions may still be winding down.
}

// --- MachineLanguageModel --------------------------------------------------

ModelAvailability MachineLanguageModel::availability() const { return ModelAvailability::deviceNotEligible; }

std::vector<std::string> MachineLanguageModel::supportedLanguages() const { return {}; }

std::shared_ptr<LanguageModelSession> MachineLanguageModel::session(const SystemLanguageModel& model,
                                                                    Transcript transcript) {
    return std::make_shared<MachineSession>(model, std::move(transcript));
}

// --- ScriptedLanguageModel -------------------------------------------------

struct ScriptedLanguageModel::State {
    std::shared_ptr<Clock> clock;

    mutable std::mutex mutex;
    ModelAvailability availability = ModelAvailability::available;
    std::vector<std::string> languages{"en"};
    std::string reply;
    Clock::Duration pace = Clock::Duration::zero();
    std::exception_ptr error;
    std::optional<GeneratedContent> structured;

    int prewarms = 0;
    std::vector<Made> sessions;
    std::vector<Asked> asked;
    int stopped = 0;
    int running = 0;
};

class ScriptedLanguageModel::Session : public LanguageModelSession {
public:
    Session(std::shared_ptr<State> state, SystemLanguageModel model, Transcript transcript)
        : LanguageModelSession(model, std::move(transcript)), state_(std::move(state)) {}

    void prewarm(std::optional<std::string>) override {
        std::lock_guard lock(state_->mutex);
        ++state_->prewarms;
    }

    Stream<ResponseSnapshot> streamResponse(std::string prompt, GenerationOptions options) override {
        struct Play {
            std::vector<std::string> snapshots;
            Clock::Duration pace;
            std::exception_ptr error;
        };
        Play play;
        {
            std::lock_guard lock(state_->mutex);
            play = Play{snapshots(state_->reply), state_->pace, state_->error};
            state_->asked.push_back(Asked{std::move(prompt), options, std::nullopt});
            ++state_->running;
        }
        // The producer holds the state, not the session: a response outlives
        // a session its caller has let go.
        return Stream<ResponseSnapshot>::spawn(
            [state = state_, play = std::move(play)](const Continuation<ResponseSnapshot>& out) {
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
                for (std::size_t i = 0; i < play.snapshots.size(); ++i) {
                    if (i > 0 && play.pace > Clock::Duration::zero()) state->clock->sleep(play.pace, token);
                    if (token.stop_requested()) {
                        running.stopped = true;
                        throw Cancelled{};
                    }
                    out.yield(ResponseSnapshot{play.snapshots[i]});
                }
                if (play.error) std::rethrow_exception(play.error);
            });
    }

    GeneratedContent respond(std::string prompt, const GenerationSchema& schema, bool,
                             GenerationOptions options) override {
        std::exception_ptr error;
        std::optional<GeneratedContent> content;
        {
            std::lock_guard lock(state_->mutex);
            state_->asked.push_back(Asked{std::move(prompt), options, schema});
            error = state_->error;
            content = state_->structured;
        }
        if (error) std::rethrow_exception(error);
        if (!content) throw GenerationError(GenerationError::Case::decodingFailure);
        return *content;
    }

private:
    std::shared_ptr<State> state_;
};

ScriptedLanguageModel::ScriptedLanguageModel(std::shared_ptr<Clock> clock) : state_(std::make_shared<State>()) {
    state_->clock = clock ? std::move(clock) : Clock::system();
}

void ScriptedLanguageModel::setAvailability(ModelAvailability availability) {
    std::lock_guard lock(state_->mutex);
    state_->availability = availability;
}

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

void ScriptedLanguageModel::setReply(std::string reply) {
    std::lock_guard lock(state_->mutex);
    state_->reply = std::move(reply);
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
    if (caseName.empty()) {
        setError(std::exception_ptr());
        return true;
    }
    auto error = modelErrorNamed(caseName);
    if (!error) return false;
    setError(std::move(error));
    return true;
}

void ScriptedLanguageModel::setStructured(std::optional<GeneratedContent> content) {
    std::lock_guard lock(state_->mutex);
    state_->structured = std::move(content);
}

int ScriptedLanguageModel::prewarms() const {
    std::lock_guard lock(state_->mutex);
    return state_->prewarms;
}

std::vector<ScriptedLanguageModel::Made> ScriptedLanguageModel::sessions() const {
    std::lock_guard lock(state_->mutex);
    return state_->sessions;
}

std::vector<ScriptedLanguageModel::Asked> ScriptedLanguageModel::asked() const {
    std::lock_guard lock(state_->mutex);
    return state_->asked;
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
        state_->sessions.push_back(Made{model, transcript});
    }
    return std::make_shared<Session>(state_, model, std::move(transcript));
}

std::vector<std::string> ScriptedLanguageModel::snapshots(std::string_view reply) {
    std::vector<std::string> out;
    bool inWord = false;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        // Bytes of a multi-byte character are never spaces or line feeds, so
        // a cut here never splits a character.
        const bool gap = reply[i] == ' ' || reply[i] == '\n';
        if (gap && inWord) out.emplace_back(reply.substr(0, i));
        inWord = !gap;
    }
    if (!reply.empty() && (out.empty() || out.back().size() != reply.size())) out.emplace_back(reply);
    return out;
}

}  // namespace velmoran::platform
