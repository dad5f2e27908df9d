#pragma once
// A stand-in for the system's language model in tests and in the helper's
// test mode.
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Intelligence/LanguageModel.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran::platform {

// A language model that answers from a script. Every response streams the
// reply as growing snapshots, one more word each time, with `pace` between
// them on the injected clock; then it fails with the scripted error, if any.
// Safe to configure from one thread while sessions run on others: each
// response plays from the script as it was when the response began.
// Responses run in the model's task group: they may outlive their session,
// never the model. Each snapshot is made when it is sent, and only the last
// `kept` sessions and prompts are remembered, so a long test run or a long
// reply costs no more memory than one reply.
class ScriptedLanguageModel : public LanguageModel {
public:
    static constexpr std::size_t kept = 16;

    explicit ScriptedLanguageModel(std::shared_ptr<Clock> clock = Clock::system());
    ~ScriptedLanguageModel() override;

    // --- the script ---
    void setAvailability(ModelAvailability availability);
    // By case name; false (and nothing changed) for an unknown name.
    bool setAvailability(std::string_view caseName);
    void setLanguages(std::vector<std::string> languages);
    // One reply for every response.
    void setReply(std::string reply);
    // Replies given in turn, one per response from now on; the last one
    // answers every response after it. An empty list is one empty reply.
    void setReplies(std::vector<std::string> replies);
    void setPace(Clock::Duration pace);
    // The error every response ends with; nullptr for none.
    void setError(std::exception_ptr error);
    // The content every structured response gives (unless the scripted
    // error is set); with none, structured responses fail with
    // decodingFailure.
    void setStructured(std::optional<GeneratedContent> content);
    // By the name of a model error's case; an empty name clears it. False
    // (and nothing changed) for an unknown name.
    bool setError(std::string_view caseName);

    // --- what happened ---
    int prewarms() const;
    // The last `kept` sessions made, in order: the model and the transcript of each.
    struct Made {
        SystemLanguageModel model;
        Transcript transcript;
    };
    std::vector<Made> sessions() const;
    struct Asked {
        std::string prompt;
        GenerationOptions options;
        std::optional<GenerationSchema> schema;  // for a structured response
    };
    // The last `kept` prompts answered (or begun), in order.
    std::vector<Asked> asked() const;
    // Responses stopped by their reader before they were done.
    int stopped() const;
    // Responses that are still generating.
    int running() const;

    // --- LanguageModel ---
    ModelAvailability availability() const override;
    std::vector<std::string> supportedLanguages() const override;
    using LanguageModel::session;
    std::shared_ptr<LanguageModelSession> session(const SystemLanguageModel& model,
                                                  Transcript transcript) override;

    // The reply's snapshots: the text up to the end of each word in turn
    // (words end at spaces and line feeds); none for an empty reply.
    static std::vector<std::string> snapshots(std::string_view reply);
    // Where the snapshot after the one ending at `from` ends (0 to start);
    // nothing after the last.
    static std::optional<std::size_t> nextSnapshotEnd(std::string_view reply, std::size_t from);

private:
    class Session;
    struct State;
    std::shared_ptr<State> state_;
    std::shared_ptr<TaskGroup> tasks_;  // its responses; sessions hold it weakly
};

}  // namespace velmoran::platform
