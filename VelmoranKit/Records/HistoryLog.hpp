#pragma once
// A history: one append-only file of JSON lines in the app group's
// container, shared by the keyboard and its app, read back newest first and
// thinned by a retention window and a count limit. Every access goes
// through file coordination; a load, a removal or a due prune holds one
// writing access across its read and rewrite, so an append another process
// makes meanwhile is never lost. Nothing is reported: a file that cannot be
// written loses the record, one that cannot be read reads as no history, and
// a line that does not decode is passed over until the next rewrite.
#include <concepts>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Records/ClipRetention.hpp"
#include "VelmoranKit/Records/RunRecord.hpp"

namespace velmoran::platform {
class Defaults;
}

namespace velmoran {

class KeyboardSettings;

template <class Record>
class HistoryLog {
public:
    static constexpr std::size_t limit = 500;
    static constexpr double pruneEvery = 43200;  // seconds

    HistoryLog(const std::filesystem::path& directory, const std::string& name);
    HistoryLog(const HistoryLog&) = delete;
    HistoryLog& operator=(const HistoryLog&) = delete;

    static std::shared_ptr<HistoryLog> runs(const std::filesystem::path& directory)
        requires std::same_as<Record, RunRecord>;
    static std::shared_ptr<HistoryLog> voice(const std::filesystem::path& directory)
        requires std::same_as<Record, VoiceRecord>;
    // The history in the app group's container; none without one.
    static std::shared_ptr<HistoryLog> shared();

    const std::filesystem::path& url() const { return url_; }

    // Appends one line, unless the retention is off; never reads the file.
    void add(const Record& record, ClipRetention retention) const;
    // The records the retention leaves, newest first; the file is rewritten
    // when the prune dropped any.
    std::vector<Record> load(platform::Date now, ClipRetention retention) const;
    // Prunes when more than 12 hours passed since the stamp in `defaults`.
    void pruneIfDue(ClipRetention retention, platform::Defaults& defaults, platform::Date now) const;
    bool wouldDelete(platform::Date now, ClipRetention retention) const;
    void remove(const std::string& id) const;
    void removeAll() const;
    // The records (oldest first) a retention leaves, oldest first.
    static std::vector<Record> prune(std::vector<Record> records, platform::Date now, ClipRetention retention);

    // The closure a run controller records its finished runs through: nil
    // while the run history is off or there is no log. Making it starts a due
    // prune; each record is appended on a task of the log's own, when the
    // setting (read again per record) is on and `recordable` agrees.
    static std::function<void(const RunRecord&)> recorder(const KeyboardSettings& settings,
                                                          std::shared_ptr<HistoryLog> history,
                                                          std::function<bool()> recordable)
        requires std::same_as<Record, RunRecord>;

    // The tasks the recorder started; the log waits for them when it goes.
    platform::TaskGroup& tasks() const { return tasks_; }

private:
    std::optional<std::vector<Record>> read() const;
    void rewrite(const std::vector<Record>& records) const;

    std::filesystem::path url_;
    mutable platform::TaskGroup tasks_;
};

extern template class HistoryLog<RunRecord>;
extern template class HistoryLog<VoiceRecord>;

}  // namespace velmoran
