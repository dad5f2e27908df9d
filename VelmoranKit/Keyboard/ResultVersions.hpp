#pragma once
// The versions of one run's result: its own text and every refinement made
// of it, the refinement being written now, one that waits for an app's
// access, and a short note shown under the result. Main queue only.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"

namespace velmoran {

class ResultVersions final : public std::enable_shared_from_this<ResultVersions> {
    struct Made {};

public:
    struct Version {
        std::string text;
        std::optional<Refinement> by;  // none for the run's own text and a kept one
        friend bool operator==(const Version&, const Version&) = default;
    };

    static std::shared_ptr<ResultVersions> make() { return std::make_shared<ResultVersions>(Made{}); }
    explicit ResultVersions(Made) {}
    ResultVersions(const ResultVersions&) = delete;
    ResultVersions& operator=(const ResultVersions&) = delete;

    platform::Observers& observers() { return observers_; }

    const std::vector<Version>& list() const { return list_; }
    int index() const { return index_; }
    const std::optional<Refinement>& running() const { return running_; }
    const std::string& writing() const { return writing_; }
    const std::optional<std::string>& note() const { return note_; }
    int made() const { return made_; }
    const std::optional<Refinement>& waiting() const { return waiting_; }
    void setWaiting(std::optional<Refinement> waiting) { put(waiting_, std::move(waiting), "waiting"); }
    const std::optional<platform::MainTask>& task() const { return task_; }
    platform::Clock::Duration noteLasts = std::chrono::seconds(4);

    std::optional<Version> current() const;
    bool canGoBack() const { return !running_ && index_ > 0; }
    bool canGoForward() const { return !running_ && index_ + 1 < static_cast<int>(list_.size()); }

    // The run's result as the only version.
    void start(std::string text);
    // No versions, nothing running or waiting; `made` and a note's timer stay.
    void end();
    // Keeps `text` as a version unless it is the one shown.
    void stand(const std::string& text);
    // A refinement starts writing; the earlier refinement task is cancelled.
    void begin(Refinement refinement, platform::MainTask task);
    void wrote(std::string text);
    void finish(const std::string& text, const Refinement& by);
    // The refinement ended; its task is let go without being cancelled.
    void stopped();
    // The refinement is called off, and so is one that waits.
    void stop();
    // A note for `noteLasts`; its timer clears only its own text.
    void say(std::string text);
    bool back();
    bool forward();

private:
    void add(std::string text, std::optional<Refinement> by);
    platform::MainTask noteTimer(std::string text);
    template <class T>
    void put(T& slot, T value, const char* name) {
        if (slot == value) return;
        slot = std::move(value);
        observers_.tell(name);
    }

    std::vector<Version> list_;
    int index_ = 0;
    std::optional<Refinement> running_;
    std::string writing_;
    std::optional<std::string> note_;
    int made_ = 0;
    std::optional<Refinement> waiting_;
    std::optional<platform::MainTask> task_;
    std::optional<platform::MainTask> noteTask_;
    platform::Observers observers_;
};

}  // namespace velmoran
