#pragma once
// What the tests of the runner's searches and gatherers share: a find source
// answered by a function (recording every ask), found items, a runner on a
// fixed Tuesday morning in Seoul, and the steps a run emitted.
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran::testing {

class FunctionFinder : public FindSource {
public:
    using Answer = std::function<std::vector<FoundItem>(const FindAsk&, std::stop_token)>;

    explicit FunctionFinder(std::string app, Answer answer = {}, FindGrammar grammar = {})
        : app_(std::move(app)), grammar_(std::move(grammar)), answer_(std::move(answer)) {}

    std::string app() const override { return app_; }
    FindGrammar grammar() const override { return grammar_; }
    std::vector<FoundItem> find(const FindAsk& ask, platform::Date, std::stop_token token) override {
        {
            std::lock_guard guard(lock_);
            asked_.push_back(ask);
        }
        return answer_ ? answer_(ask, token) : std::vector<FoundItem>{};
    }
    std::optional<std::string> body(const FoundItem& item, std::stop_token token) override {
        return bodyOf ? bodyOf(item, token) : std::nullopt;
    }

    std::function<std::optional<std::string>(const FoundItem&, std::stop_token)> bodyOf;

    std::vector<FindAsk> asked() const {
        std::lock_guard guard(lock_);
        return asked_;
    }
    std::vector<std::string> askedWords() const {
        std::vector<std::string> words;
        for (const auto& ask : asked()) words.push_back(ask.words);
        return words;
    }

private:
    std::string app_;
    FindGrammar grammar_;
    Answer answer_;
    mutable std::mutex lock_;
    std::vector<FindAsk> asked_;
};

// Answers asks by their words (or, with no words, by their draft).
inline FunctionFinder::Answer byWords(std::vector<std::pair<std::string, std::vector<FoundItem>>> table) {
    return [table = std::move(table)](const FindAsk& ask, std::stop_token) {
        const std::string& key = ask.words.empty() ? ask.draft : ask.words;
        for (const auto& [words, items] : table)
            if (words == key) return items;
        return std::vector<FoundItem>{};
    };
}

inline FoundItem item(std::string title, bool certain = false) {
    FoundItem found;
    found.id = title;
    found.title = std::move(title);
    found.isCertain = certain;
    return found;
}

// Waits for the run to be stopped, then ends as a stopped source does.
inline std::vector<FoundItem> hangUntilStopped(std::stop_token token) {
    while (!token.stop_requested()) std::this_thread::yield();
    throw platform::Cancelled{};
}

inline platform::Calendar seoul() { return platform::Calendar{"gregorian", "Asia/Seoul", "ko_KR"}; }
// Tuesday 10 March 2026, 10:00 in Seoul.
inline platform::Date tuesdayMorning() { return platform::Date{794797200.0}; }

inline Runner runnerAt(platform::Date now = tuesdayMorning(), platform::Calendar calendar = seoul()) {
    Runner runner;
    runner.request.now = now;
    runner.request.calendar = std::move(calendar);
    return runner;
}

// Collects what a run emits.
struct Emitted {
    std::vector<RunEvent> events;
    Runner::Emit emit() {
        return [this](const RunEvent& event) { events.push_back(event); };
    }
    // "working calendar Checking your calendar", one per step event.
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const auto& event : events)
            if (const auto* step = event.as<RunEvent::Step>())
                out.push_back(std::string(rawValue(step->step.state)) + " " + step->step.id + " " + step->step.title);
        return out;
    }
};

}  // namespace velmoran::testing
