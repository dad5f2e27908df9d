/*
 * Maps availability and model-error cases to and from their case names through small pairs tables,
 * keeps the process-wide language model, and supplies this machine's default model, which has no
 * languages and whose sessions fail. rawValue and the from…Raw functions are linear scans of those
 * tables, and modelErrorNamed tries the generation table before the language-model one. current
 * and setCurrent share one lazily made slot guarded by one mutex. The instructions overload of
 * session builds a transcript and forwards it to the virtual transcript overload.
 */
#include "Platform/Intelligence/LanguageModel.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <utility>

#include "Platform/Foundation/Random.hpp"

namespace velmoran::platform {

namespace {

// Gives the name paired with the first entry equal to value, or an empty view when no entry has
// it.
template <class E, std::size_t N>
std::string_view nameIn(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
    for (const auto& [e, name] : table)
        if (e == value) return name;
    return {};
}

// Needs an exact, case-sensitive match of the whole name; any other text gives nothing.
template <class E, std::size_t N>
std::optional<E> caseIn(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw) {
    for (const auto& [e, name] : table)
        if (name == raw) return e;
    return std::nullopt;
}

// Each name is spelled exactly like its enum case, so rawValue and the parser round-trip for every
// case.
constexpr std::array<std::pair<ModelAvailability, std::string_view>, 5> availabilityNames{{
    {ModelAvailability::available, "available"},
    {ModelAvailability::deviceNotEligible, "deviceNotEligible"},
    {ModelAvailability::appleIntelligenceNotEnabled, "appleIntelligenceNotEnabled"},
    {ModelAvailability::modelNotReady, "modelNotReady"},
    {ModelAvailability::unavailable, "unavailable"},
}};

using G = GenerationError::Case;
// Several of these names also appear in languageModelNames (rateLimited, refusal,
// guardrailViolation and others), so modelErrorNamed always resolves those to a GenerationError.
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
    // The cut falls at the first of '-', '_', '@' or '.'; with none, the whole identifier is kept.
    // "en_US@calendar" gives "en", and "-US" gives "", which supportsLocale rejects.
    const auto cut = identifier.find_first_of("-_@.");
    std::string language(identifier.substr(0, cut));
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return language;
}

// A function-local static is made on its first call, so its construction is thread-safe and has no
// static initialization order to depend on.
std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LanguageModel>& currentModel() {
    // Starts as the machine model and is only read or replaced under currentMutex.
    static std::shared_ptr<LanguageModel> model = std::make_shared<MachineLanguageModel>();
    return model;
}

class MachineSession : public LanguageModelSession {
public:
    MachineSession(SystemLanguageModel model, Transcript transcript)
        : LanguageModelSession(model, std::move(transcript)) {}

    void prewarm(std::optional<std::string>) override {}

    // The stream is failed before it is handed out, and no snapshot is ever sent on it.
    Stream<ResponseSnapshot> streamResponse(std::string, GenerationOptions) override {
        auto [stream, continuation] = makeStream<ResponseSnapshot>();
        continuation.fail(std::make_exception_ptr(GenerationError(GenerationError::Case::assetsUnavailable)));
        return std::move(stream);
    }
};

}  // namespace

std::string_view rawValue(ModelAvailability availability) { return nameIn(availabilityNames, availability); }

// Used by every session that does not override it, MachineSession among them.
GeneratedContent LanguageModelSession::respond(std::string, const GenerationSchema&, bool, GenerationOptions) {
    throw GenerationError(GenerationError::Case::assetsUnavailable);
}

std::optional<ModelAvailability> fromModelAvailabilityRaw(std::string_view raw) {
    // The alias is checked before the table. rawValue still writes "appleIntelligenceNotEnabled",
    // so the alias does not round-trip.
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

// For example, "rateLimited" gives a GenerationError, "timedOut" a LanguageModelError, and an
// unknown name a null exception_ptr.
std::exception_ptr modelErrorNamed(std::string_view name) {
    if (auto c = fromGenerationErrorRaw(name)) return std::make_exception_ptr(GenerationError(*c));
    if (auto c = fromLanguageModelErrorRaw(name)) return std::make_exception_ptr(LanguageModelError(*c));
    return nullptr;
}

// The returned pointer is into a NUL-terminated literal held by the static table, so it outlives
// the error object.
const char* GenerationError::what() const noexcept { return rawValue(case_).data(); }
const char* LanguageModelError::what() const noexcept { return rawValue(case_).data(); }

std::string newEntryID() { return uuidString(); }

// --- LanguageModel ---------------------------------------------------------

bool LanguageModel::supportsLocale(std::string_view identifier) const {
    const std::string wanted = languageOf(identifier);
    if (wanted.empty()) return false;
    const auto languages = supportedLanguages();
    // Each supported code is reduced the same way, so "en-GB" in the list matches a request for
    // "en_US".
    return std::any_of(languages.begin(), languages.end(),
                       [&](const std::string& language) { return languageOf(language) == wanted; });
}

std::shared_ptr<LanguageModelSession> LanguageModel::session(const SystemLanguageModel& model,
                                                             std::optional<std::string> instructions) {
    Transcript transcript;
    // Instructions become a single entry with a single segment, each with a fresh ID and no tool
    // definitions. Without instructions, the transcript stays empty.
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
    // A null model restores the machine model. Since the slot starts non-null and is only ever
    // replaced with non-null values, current() never returns null.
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

// With an empty list, supportsLocale is false for every identifier.
std::vector<std::string> MachineLanguageModel::supportedLanguages() const { return {}; }

std::shared_ptr<LanguageModelSession> MachineLanguageModel::session(const SystemLanguageModel& model,
                                                                    Transcript transcript) {
    return std::make_shared<MachineSession>(model, std::move(transcript));
}

}  // namespace velmoran::platform
