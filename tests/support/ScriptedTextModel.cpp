#include "tests/support/ScriptedTextModel.hpp"

#include <memory>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/OnDeviceModel.hpp"

namespace velmoran::testing {

ScriptedTextModel::Answer ScriptedTextModel::says(std::string text) { return Answer{std::move(text), {}, nullptr, false}; }

ScriptedTextModel::Answer ScriptedTextModel::streams(std::vector<std::string> partials, std::string text) {
    return Answer{std::move(text), std::move(partials), nullptr, false};
}

ScriptedTextModel::Answer ScriptedTextModel::growing(std::string text) {
    std::vector<std::string> partials;
    for (std::size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', space + 1))
        if (space > 0) partials.push_back(text.substr(0, space));
    partials.push_back(text);
    return Answer{std::move(text), std::move(partials), nullptr, false};
}

ScriptedTextModel::Answer ScriptedTextModel::fails(const EngineError& error) {
    return Answer{{}, {}, std::make_exception_ptr(error), false};
}

ScriptedTextModel::Answer ScriptedTextModel::refuses() {
    return fails(EngineError::refused("Apple's model won't write this one."));
}

ScriptedTextModel::Answer ScriptedTextModel::timesOut() {
    return fails(EngineError::failed(std::string(OnDeviceModel::tookTooLong)));
}

ScriptedTextModel::Answer ScriptedTextModel::holds(std::vector<std::string> partials, std::string text) {
    return Answer{std::move(text), std::move(partials), nullptr, true};
}

ScriptedTextModel::ScriptedTextModel() = default;

ScriptedTextModel::~ScriptedTextModel() {
    release();
    tasks_.close();
}

void ScriptedTextModel::queue(Answer answer) {
    std::lock_guard<std::mutex> held(lock_);
    answers_.push_back(std::move(answer));
}

void ScriptedTextModel::setAvailability(EngineAvailability availability) {
    std::lock_guard<std::mutex> held(lock_);
    availability_ = std::move(availability);
}

void ScriptedTextModel::setLanguages(std::vector<std::string> languages) {
    std::lock_guard<std::mutex> held(lock_);
    languages_ = std::move(languages);
}

void ScriptedTextModel::release() {
    {
        std::lock_guard<std::mutex> held(lock_);
        ++released_;
    }
    changed_.notify_all();
}

bool ScriptedTextModel::waitUntilHolding(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> held(lock_);
    return changed_.wait_for(held, timeout, [this] { return holding_ > 0; });
}

std::vector<Writing> ScriptedTextModel::asked() const {
    std::lock_guard<std::mutex> held(lock_);
    return asked_;
}

std::size_t ScriptedTextModel::calls() const {
    std::lock_guard<std::mutex> held(lock_);
    return asked_.size();
}

std::size_t ScriptedTextModel::left() const {
    std::lock_guard<std::mutex> held(lock_);
    return answers_.size();
}

std::size_t ScriptedTextModel::prewarms() const {
    std::lock_guard<std::mutex> held(lock_);
    return prewarms_;
}

EngineAvailability ScriptedTextModel::availability() const {
    std::lock_guard<std::mutex> held(lock_);
    return availability_;
}

bool ScriptedTextModel::writes(std::string_view language) const {
    std::lock_guard<std::mutex> held(lock_);
    if (languages_.empty()) return true;
    for (const std::string& l : languages_)
        if (l == language) return true;
    return false;
}

void ScriptedTextModel::prewarm() {
    std::lock_guard<std::mutex> held(lock_);
    ++prewarms_;
}

std::string ScriptedTextModel::write(const Writing& writing, const Partial& partial, std::stop_token token) {
    platform::checkCancelled(token);
    Answer answer;
    {
        std::lock_guard<std::mutex> held(lock_);
        asked_.push_back(writing);
        if (answers_.empty()) throw EngineError::failed("No answer is scripted.");
        answer = std::move(answers_.front());
        answers_.pop_front();
    }

    if (!answer.partials.empty() || answer.hold) {
        // The snapshots come from the model's own thread while the caller
        // waits, which is where a real model sends them from.
        struct Progress {
            bool finished = false;
        };
        auto progress = std::make_shared<Progress>();
        const std::uint64_t seen = [this] {
            std::lock_guard<std::mutex> held(lock_);
            return released_;
        }();
        platform::Task task = tasks_.start([this, &answer, &partial, progress, seen](std::stop_token stop) {
            for (const std::string& snapshot : answer.partials) {
                if (stop.stop_requested()) break;
                if (partial) partial(snapshot);
            }
            std::unique_lock<std::mutex> held(lock_);
            if (answer.hold && !stop.stop_requested()) {
                ++holding_;
                changed_.notify_all();
                changed_.wait(held, stop, [this, seen] { return released_ != seen; });
                --holding_;
            }
            progress->finished = true;
            changed_.notify_all();
        });
        std::unique_lock<std::mutex> held(lock_);
        const bool finished = changed_.wait(held, token, [&progress] { return progress->finished; });
        held.unlock();
        if (!finished) {
            task.cancel();
            task.wait();
            throw platform::Cancelled{};
        }
        task.wait();
    }
    platform::checkCancelled(token);
    if (answer.error) std::rethrow_exception(answer.error);
    return answer.text;
}

void ScriptedTranslator::queue(std::optional<std::string> answer) {
    std::lock_guard<std::mutex> held(lock_);
    answers_.emplace_back(std::move(answer), nullptr);
}

void ScriptedTranslator::queueFailure(std::exception_ptr error) {
    std::lock_guard<std::mutex> held(lock_);
    answers_.emplace_back(std::nullopt, std::move(error));
}

std::vector<ScriptedTranslator::Call> ScriptedTranslator::calls() const {
    std::lock_guard<std::mutex> held(lock_);
    return calls_;
}

std::optional<std::string> ScriptedTranslator::translate(std::string_view text, std::string_view from,
                                                         std::string_view to, std::stop_token token) {
    platform::checkCancelled(token);
    std::lock_guard<std::mutex> held(lock_);
    calls_.push_back(Call{std::string(text), std::string(from), std::string(to)});
    if (answers_.empty()) return std::nullopt;
    auto [answer, error] = std::move(answers_.front());
    answers_.pop_front();
    if (error) std::rethrow_exception(error);
    return answer;
}

}  // namespace velmoran::testing
