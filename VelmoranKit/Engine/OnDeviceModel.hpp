#pragma once
// The text model over the system's on-device language model. Every text a
// run writes on the device goes through write(): the writing package becomes
// a session whose transcript holds the instructions and the example turns,
// and the ask is streamed against it under a fixed time limit, partial text
// handed out as it grows. Also here: how the model's availability and errors
// become the kit's, a shared warm-up with a 20-second guard, and `within`,
// the race of any text-producing work against a time limit.
#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Intelligence/LanguageModel.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"

namespace velmoran {

class OnDeviceModel : public TextModel {
public:
    using Duration = platform::Clock::Duration;
    // Work raced by `within`; its token fires once the race is decided.
    using Body = std::function<std::string(std::stop_token)>;

    // What one write may take, whole response included.
    static constexpr Duration writeLimit = std::chrono::seconds(20);
    // A new warm session at most this often.
    static constexpr Duration warmGap = std::chrono::seconds(20);
    // The fewest tokens an answer is allowed.
    static constexpr int leastTokens = 64;

    static constexpr std::string_view tookTooLong = "That took too long. Try again, or with less text.";
    static constexpr std::string_view didNotFinish = "The run didn't finish.";

    // Every instance is the same model: the process's language model
    // (platform::LanguageModel::current(), read at each use) unless `system`
    // is given. Time limits and the warm-up guard run on `clock`.
    explicit OnDeviceModel(std::shared_ptr<platform::Clock> clock = platform::Clock::system(),
                           std::shared_ptr<platform::LanguageModel> system = nullptr);

    // --- TextModel ---
    EngineAvailability availability() const override;
    // Whether the model writes the language of the locale made from `language`.
    bool writes(std::string_view language) const override;
    // Throws EngineError (the time limit, the model's errors as plain()
    // words them) or platform::Cancelled once `token` stops.
    std::string write(const Writing& writing, const Partial& partial, std::stop_token token) override;
    // Warms the model when it is available, at most once per warmGap.
    void prewarm() override;

    // The model every writing of the user's own words uses, and the warm one:
    // general use, guardrails permissive for transforming content.
    static const platform::SystemLanguageModel& rewriting();

    // Whichever comes first: the body's text or error, the time limit
    // (EngineError::failed(tookTooLong)) or the caller's cancellation
    // (platform::Cancelled, at once, even while the body runs). The body runs
    // on a task of its own and is not waited for once the race is decided:
    // its token fires then, and whatever it does later goes nowhere. So the
    // body must own (or share) everything it touches.
    static std::string within(Duration limit, Body body, std::stop_token caller = {},
                              std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    // The error a run should see for an error thrown while the model wrote:
    // EngineError and cancellation as they are, the model's errors as their
    // user sentences, anything else as failed(didNotFinish).
    static std::exception_ptr plain(std::exception_ptr error);

    // Drops the warm session; the next prewarm warms at once.
    static void letGo();

    // --- the rules of write, open for tests ---
    static EngineAvailability availability(platform::ModelAvailability availability);
    static platform::Transcript transcript(const Writing& writing);
    static platform::GenerationOptions options(const Writing& writing);

private:
    std::shared_ptr<platform::LanguageModel> system() const;

    std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<platform::LanguageModel> system_;
};

}  // namespace velmoran
