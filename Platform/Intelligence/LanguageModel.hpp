#pragma once
// The system's language model, as the kit expects of it: whether it can run
// (and why not), which languages it writes, sessions made from instructions or
// from a transcript of instruction, prompt and response entries, prewarming,
// responses streamed as snapshots that each carry the whole text so far,
// generation options, and the model's own errors.
//
// This machine has no such model: the default (MachineLanguageModel) says so
// truthfully. ScriptedLanguageModel (Platform/Simulation) stands in for one in
// tests and in the helper's test mode. The process-wide model is
// LanguageModel::current().
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Platform/Runtime/Stream.hpp"

namespace velmoran::platform {

// --- availability -----------------------------------------------------------

enum class ModelAvailability {
    available,
    deviceNotEligible,
    appleIntelligenceNotEnabled,
    modelNotReady,
    unavailable,  // for a reason without a case of its own
};

std::string_view rawValue(ModelAvailability availability);
// The case names above; "appleIntelligenceOff" is taken for
// appleIntelligenceNotEnabled, as the kit names it.
std::optional<ModelAvailability> fromModelAvailabilityRaw(std::string_view raw);

// --- which model --------------------------------------------------------------

// One of the system's models: what it is tuned for and how strict its
// guardrails are. Sessions are made on one.
struct SystemLanguageModel {
    enum class UseCase { general, contentTagging };
    enum class Guardrails { standard, permissiveContentTransformations };

    UseCase useCase = UseCase::general;
    Guardrails guardrails = Guardrails::standard;

    friend bool operator==(const SystemLanguageModel&, const SystemLanguageModel&) = default;
};

// --- generation options and transcripts --------------------------------------

struct GenerationOptions {
    enum class Sampling { greedy, random };

    std::optional<Sampling> sampling;  // nothing: the model's own default
    std::optional<double> temperature;
    std::optional<int> maximumResponseTokens;

    friend bool operator==(const GenerationOptions&, const GenerationOptions&) = default;
};

struct TranscriptSegment {
    std::string id;
    std::string content;
    friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;
};

struct TranscriptInstructions {
    std::string id;
    std::vector<TranscriptSegment> segments;
    std::vector<std::string> toolDefinitions;
    friend bool operator==(const TranscriptInstructions&, const TranscriptInstructions&) = default;
};

struct TranscriptPrompt {
    std::string id;
    std::vector<TranscriptSegment> segments;
    GenerationOptions options;
    std::optional<std::string> responseFormat;
    friend bool operator==(const TranscriptPrompt&, const TranscriptPrompt&) = default;
};

struct TranscriptResponse {
    std::string id;
    std::vector<std::string> assetIDs;
    std::vector<TranscriptSegment> segments;
    friend bool operator==(const TranscriptResponse&, const TranscriptResponse&) = default;
};

using TranscriptEntry = std::variant<TranscriptInstructions, TranscriptPrompt, TranscriptResponse>;

struct Transcript {
    std::vector<TranscriptEntry> entries;
    friend bool operator==(const Transcript&, const Transcript&) = default;
};

// A fresh random identifier for a transcript entry or segment (an upper-case
// UUID, 36 characters).
std::string newEntryID();

// --- errors -------------------------------------------------------------------

// The errors a response can fail with while it is generated.
class GenerationError : public std::exception {
public:
    enum class Case {
        exceededContextWindowSize,
        assetsUnavailable,
        guardrailViolation,
        unsupportedGuide,
        unsupportedLanguageOrLocale,
        decodingFailure,
        rateLimited,
        concurrentRequests,
        refusal,
    };
    explicit GenerationError(Case c) : case_(c) {}
    Case kind() const { return case_; }
    const char* what() const noexcept override;

private:
    Case case_;
};

// The model's newer, general error.
class LanguageModelError : public std::exception {
public:
    enum class Case {
        contextSizeExceeded,
        rateLimited,
        guardrailViolation,
        refusal,
        unsupportedLanguageOrLocale,
        assetsUnavailable,
        timedOut,
    };
    explicit LanguageModelError(Case c) : case_(c) {}
    Case kind() const { return case_; }
    const char* what() const noexcept override;

private:
    Case case_;
};

std::string_view rawValue(GenerationError::Case error);
std::optional<GenerationError::Case> fromGenerationErrorRaw(std::string_view raw);
std::string_view rawValue(LanguageModelError::Case error);
std::optional<LanguageModelError::Case> fromLanguageModelErrorRaw(std::string_view raw);
// An error of the model by the name of its case, generation errors first
// (their names are the older ones); nothing for a name of neither.
std::exception_ptr modelErrorNamed(std::string_view name);

// --- structured responses -----------------------------------------------------

// The shape of a structured answer: named fields in order, each a text (free,
// or guided to a list of choices) or a truth value, with the description the
// model is shown.
struct GenerationSchema {
    struct Property {
        enum class Kind { string, boolean };
        std::string name;
        std::string description;
        Kind kind = Kind::string;
        std::vector<std::string> anyOf;  // a text guided to one of these
        friend bool operator==(const Property&, const Property&) = default;
    };
    std::string name;
    std::optional<std::string> description;
    std::vector<Property> properties;
    friend bool operator==(const GenerationSchema&, const GenerationSchema&) = default;
};

// A structured answer: each field's value by name.
struct GeneratedContent {
    std::map<std::string, std::variant<std::string, bool>> properties;
    friend bool operator==(const GeneratedContent&, const GeneratedContent&) = default;
};

// --- sessions -------------------------------------------------------------------

struct ResponseSnapshot {
    std::string content;  // the whole response so far
    friend bool operator==(const ResponseSnapshot&, const ResponseSnapshot&) = default;
};

class LanguageModelSession {
public:
    virtual ~LanguageModelSession() = default;

    const Transcript& transcript() const { return transcript_; }
    const SystemLanguageModel& model() const { return model_; }

    // Loads what answering needs ahead of the first prompt. Returns at once.
    virtual void prewarm(std::optional<std::string> promptPrefix = std::nullopt) = 0;

    // Answers the prompt as a stream of snapshots, each carrying the whole
    // text so far. The stream fails with a GenerationError or a
    // LanguageModelError; reading stops the generation when the reader
    // cancels the stream or lets it go.
    virtual Stream<ResponseSnapshot> streamResponse(std::string prompt, GenerationOptions options) = 0;

    // Answers the prompt with content of the schema's shape (the schema shown
    // in the prompt when `includeSchemaInPrompt`). Throws a GenerationError
    // or a LanguageModelError; a model that cannot answer in structure fails
    // with assetsUnavailable.
    virtual GeneratedContent respond(std::string prompt, const GenerationSchema& schema, bool includeSchemaInPrompt,
                                     GenerationOptions options);

protected:
    LanguageModelSession(SystemLanguageModel model, Transcript transcript)
        : model_(model), transcript_(std::move(transcript)) {}

private:
    SystemLanguageModel model_;
    Transcript transcript_;
};

// --- the model ------------------------------------------------------------------

class LanguageModel {
public:
    virtual ~LanguageModel() = default;

    // Answers at once.
    virtual ModelAvailability availability() const = 0;
    // The language codes the model writes ("en", "ko").
    virtual std::vector<std::string> supportedLanguages() const = 0;
    // Whether the locale with this identifier ("en", "en_US", "ko-KR") is in
    // a language the model writes.
    bool supportsLocale(std::string_view identifier) const;

    // A session on `model` whose history is `transcript`.
    virtual std::shared_ptr<LanguageModelSession> session(const SystemLanguageModel& model,
                                                          Transcript transcript) = 0;
    // A session on `model` with only instructions (or none) as its history.
    std::shared_ptr<LanguageModelSession> session(const SystemLanguageModel& model,
                                                  std::optional<std::string> instructions);

    // The process-wide model: this machine's truthful one unless replaced.
    static std::shared_ptr<LanguageModel> current();
    static void setCurrent(std::shared_ptr<LanguageModel> model);
};

// This machine: no language model. Unavailable, device not eligible; no
// languages; a response fails at once with assetsUnavailable.
class MachineLanguageModel : public LanguageModel {
public:
    ModelAvailability availability() const override;
    std::vector<std::string> supportedLanguages() const override;
    using LanguageModel::session;
    std::shared_ptr<LanguageModelSession> session(const SystemLanguageModel& model,
                                                  Transcript transcript) override;
};

}  // namespace velmoran::platform
