#pragma once
// A text model and a translator that answer from a script, for tests of the
// runner's writing.
//
//   auto model = std::make_shared<ScriptedTextModel>();
//   model->queue(ScriptedTextModel::streams({"Hel", "Hello"}, "Hello."));
//   model->queue(ScriptedTextModel::fails(EngineError::failed("...")));
//
// Each write() takes the next queued answer. Partial snapshots are sent from
// the model's own thread (started through its TaskGroup) while write() waits,
// as a real model does; an answer without partials is given at once. A held
// answer stops after its partials until release(), so a test can cancel a
// run mid-stream. Cancelling the caller's token ends write() with
// platform::Cancelled. With nothing queued, write() fails with "No answer is
// scripted." so that an unexpected call shows in the test.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"

namespace velmoran::testing {

class ScriptedTextModel : public TextModel {
public:
    struct Answer {
        std::string text;                   // the finished answer
        std::vector<std::string> partials;  // snapshots sent before it, in order
        std::exception_ptr error;           // thrown in place of the answer, after the partials
        bool hold = false;                  // waits after the partials until release()
    };

    static Answer says(std::string text);
    static Answer streams(std::vector<std::string> partials, std::string text);
    // Streams the text as it grows word by word, then gives it whole.
    static Answer growing(std::string text);
    static Answer fails(const EngineError& error);
    // The model's refusal and its time limit, as the device model words them.
    static Answer refuses();
    static Answer timesOut();
    // Streams the partials, then holds until release() or cancellation.
    static Answer holds(std::vector<std::string> partials, std::string text);

    ScriptedTextModel();
    ~ScriptedTextModel() override;

    void queue(Answer answer);
    void setAvailability(EngineAvailability availability);
    // The languages it writes; every language when empty (the default).
    void setLanguages(std::vector<std::string> languages);
    // Lets held answers go on.
    void release();
    // Whether a held answer is waiting, within `timeout`.
    bool waitUntilHolding(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Every writing asked for, in order.
    std::vector<Writing> asked() const;
    std::size_t calls() const;
    std::size_t left() const;
    std::size_t prewarms() const;

    EngineAvailability availability() const override;
    bool writes(std::string_view language) const override;
    std::string write(const Writing& writing, const Partial& partial, std::stop_token token) override;
    void prewarm() override;

private:
    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<Answer> answers_;
    std::vector<Writing> asked_;
    EngineAvailability availability_;
    std::vector<std::string> languages_;
    std::size_t prewarms_ = 0;
    std::size_t holding_ = 0;
    std::uint64_t released_ = 0;
    platform::TaskGroup tasks_;  // last: its tasks end before the fields they use go
};

class ScriptedTranslator : public TextTranslator {
public:
    struct Call {
        std::string text;
        std::string from;
        std::string to;
        friend bool operator==(const Call&, const Call&) = default;
    };

    // The next translate() answers this (nothing: this machine cannot translate it).
    void queue(std::optional<std::string> answer);
    // The next translate() throws this.
    void queueFailure(std::exception_ptr error);

    std::vector<Call> calls() const;

    // With nothing queued it has no translation.
    std::optional<std::string> translate(std::string_view text, std::string_view from, std::string_view to,
                                         std::stop_token token) override;

private:
    mutable std::mutex lock_;
    std::deque<std::pair<std::optional<std::string>, std::exception_ptr>> answers_;
    std::vector<Call> calls_;
};

}  // namespace velmoran::testing
