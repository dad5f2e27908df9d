/*
 * Stores each history as JSON lines, one record per line, appended as records arrive, so prune
 * treats the file's start as its oldest end. Every read and write holds a file coordination on the
 * file's path; load, remove and a due prune take one writing access and call read and rewrite
 * inside it. prune decides what survives by age and count. rewrite replaces the file atomically,
 * or removes it when nothing is left. recorder hands a run controller a closure that appends on
 * the log's own task group.
 */
#include "VelmoranKit/Records/HistoryLog.hpp"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "VelmoranKit/Records/KeptHere.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

namespace {

namespace fs = std::filesystem;
using platform::FileCoordination;

constexpr const char* runFile = "run-history.jsonl";
constexpr const char* voiceFile = "voice-history.jsonl";

template <class Record>
constexpr const char* fileNameOf() {
    // RunRecord picks the run file; any other record type, which here is the voice record, picks
    // the voice file.
    if constexpr (std::is_same_v<Record, RunRecord>) {
        return runFile;
    } else {
        return voiceFile;
    }
}

// A record as one JSON line with its newline; nullopt makes add skip the record and rewrite drop
// it.
std::optional<std::string> line(const auto& record) {
    try {
        return nlohmann::json(record).dump() + "\n";
    } catch (const std::exception&) {
        return std::nullopt;  // a text that is not UTF-8 cannot be written
    }
}

// The retention's raw value is read as days: a value of 7 gives 604,800 seconds.
double window(ClipRetention retention) { return rawValue(retention) * 86400.0; }

}  // namespace

template <class Record>
HistoryLog<Record>::HistoryLog(const fs::path& directory, const std::string& name) : url_(directory / name) {}

template <class Record>
std::shared_ptr<HistoryLog<Record>> HistoryLog<Record>::runs(const fs::path& directory)
    requires std::same_as<Record, RunRecord>
{
    return std::make_shared<HistoryLog>(directory, runFile);
}

template <class Record>
std::shared_ptr<HistoryLog<Record>> HistoryLog<Record>::voice(const fs::path& directory)
    requires std::same_as<Record, VoiceRecord>
{
    return std::make_shared<HistoryLog>(directory, voiceFile);
}

template <class Record>
std::shared_ptr<HistoryLog<Record>> HistoryLog<Record>::shared() {
    auto container = AppGroup::container();
    if (!container) return nullptr;
    return std::make_shared<HistoryLog>(*container, fileNameOf<Record>());
}

template <class Record>
void HistoryLog<Record>::add(const Record& record, ClipRetention retention) const {
    if (retention == ClipRetention::off) return;
    const auto bytes = line(record);
    if (!bytes) return;
    // The lock file sits beside the history, so the folder comes first.
    platform::makePrivateDirectory(url_.parent_path());
    // The append and the backup exclusion run under one writing access, and the exclusion is set
    // again on every append.
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        platform::AtomicFile::appendLine(url_, *bytes);
        KeptHere::leaveOutOfBackups(url_);
    });
}

template <class Record>
std::optional<std::vector<Record>> HistoryLog<Record>::read() const {
    std::optional<std::vector<Record>> records;
    FileCoordination::coordinate(url_, FileCoordination::Access::reading, [&] {
        auto contents = platform::AtomicFile::read(url_);
        // A missing file is an empty history. Any other failed read yields nullopt, which load,
        // remove and wouldDelete treat as leaving the file alone.
        if (contents.status == platform::AtomicFile::ReadResult::Status::missing) {
            records.emplace();
            return;
        }
        if (contents.status != platform::AtomicFile::ReadResult::Status::ok) return;
        records.emplace();
        std::string_view rest = contents.bytes;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            // A last line without a newline is still parsed.
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            // A record nests a few levels deep; a deeper line is not parsed at all.
            if (piece.empty() || platform::nestsDeeperThan(piece, 8)) continue;
            try {
                records->push_back(nlohmann::json::parse(piece).template get<Record>());
            } catch (const std::exception&) {
                // Passed over; it goes at the next rewrite.
            }
        }
    });
    return records;
}

template <class Record>
void HistoryLog<Record>::rewrite(const std::vector<Record>& records) const {
    std::string buffer;
    for (const auto& record : records) {
        if (auto bytes = line(record)) buffer += *bytes;
    }
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        // An empty history removes the file rather than leaving an empty one; a directory at that
        // path is left in place. A record that failed to encode only shortens the buffer.
        if (records.empty()) {
            std::error_code ignored;
            if (!fs::is_directory(url_, ignored)) fs::remove(url_, ignored);
            return;
        }
        try {
            platform::AtomicFile::write(url_, buffer);
            KeptHere::leaveOutOfBackups(url_);
        } catch (const std::exception&) {
            // The old file stays as it was.
        }
    });
}

template <class Record>
std::vector<Record> HistoryLog<Record>::prune(std::vector<Record> records, platform::Date now,
                                              ClipRetention retention) {
    if (retention == ClipRetention::off) return {};
    const platform::Date cutoff = now.adding(-window(retention));
    // Keeps a record only when its time compares at or after the cutoff: with 7 days and now at
    // day 30, anything before day 23 goes.
    std::erase_if(records, [cutoff](const Record& record) { return !(record.at >= cutoff); });
    // The count cap then drops from the front, where the oldest records are: 520 survivors lose
    // their first 20, leaving 500.
    if (records.size() > limit) records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(limit));
    return records;
}

template <class Record>
std::vector<Record> HistoryLog<Record>::load(platform::Date now, ClipRetention retention) const {
    std::vector<Record> kept;
    // One writing access across the read and the rewrite: an append from
    // another process waits for it instead of falling between the two.
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        auto records = read();
        if (!records) return;
        kept = prune(*records, now, retention);
        // Rewrites only when the prune dropped something, so an unchanged history is not rewritten
        // on each load.
        if (kept.size() < records->size()) rewrite(kept);
    });
    // The file and prune run oldest first; callers get newest first.
    std::reverse(kept.begin(), kept.end());
    return kept;
}

template <class Record>
void HistoryLog<Record>::pruneIfDue(ClipRetention retention, platform::Defaults& defaults, platform::Date now) const {
    const std::string key = "pruned." + url_.filename().string();
    platform::Date last = platform::Date::distantPast();
    // With no stored date, the last prune counts as the distant past, so the first call prunes
    // whenever the file exists.
    if (auto stored = defaults.object(key); stored && stored->date()) last = *stored->date();
    // Exactly 12 hours since the stamp is not yet due; the elapsed time must exceed pruneEvery.
    if (!(now.since(last) > pruneEvery)) return;
    std::error_code error;
    if (!fs::exists(url_, error)) return;
    // The stamp is saved before the load, so a prune whose rewrite fails still waits another
    // 43,200 seconds.
    defaults.set(key, now);
    load(now, retention);
}

template <class Record>
bool HistoryLog<Record>::wouldDelete(platform::Date now, ClipRetention retention) const {
    // Only reads: it reports whether load would drop records, without rewriting anything.
    auto records = read();
    if (!records) return false;
    return prune(*records, now, retention).size() < records->size();
}

template <class Record>
void HistoryLog<Record>::remove(const std::string& id) const {
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        auto records = read();
        if (!records) return;
        std::erase_if(*records, [&id](const Record& record) { return record.id == id; });
        // Rewrites even when no id matched, which also drops any lines that did not decode.
        rewrite(*records);
    });
}

template <class Record>
void HistoryLog<Record>::removeAll() const {
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        std::error_code ignored;
        if (!fs::is_directory(url_, ignored)) fs::remove(url_, ignored);
    });
}

template <class Record>
std::function<void(const RunRecord&)> HistoryLog<Record>::recorder(const KeyboardSettings& settings,
                                                                   std::shared_ptr<HistoryLog> history,
                                                                   std::function<bool()> recordable)
    requires std::same_as<Record, RunRecord>
{
    // Some compilers instantiate this member for the voice log too when the
    // class is instantiated below, against its constraint: the body exists
    // for the run log only.
    if constexpr (std::same_as<Record, RunRecord>) {
        // Checked once when the closure is made; the closure checks the setting again for each
        // record.
        if (!history || settings.runHistory() == ClipRetention::off) return nullptr;
        const ClipRetention pruneWith = settings.runHistory();
        HistoryLog* log = history.get();
        // The log's own group waits for these tasks when the log goes, so the
        // raw pointer outlives every one of them.
        log->tasks_.start([log, pruneWith](std::stop_token) {
            if (auto standard = platform::Defaults::standard()) {
                log->pruneIfDue(pruneWith, *standard, platform::Date::now());
            }
        });
        return [settings, history = std::move(history), recordable = std::move(recordable)](const RunRecord& record) {
            const ClipRetention retention = settings.runHistory();
            if (retention == ClipRetention::off) return;
            // An empty recordable allows every record.
            if (recordable && !recordable()) return;
            HistoryLog* log = history.get();
            // The record is captured by value, so the caller's copy may go before the append runs.
            log->tasks_.start([log, record, retention](std::stop_token) { log->add(record, retention); });
        };
    } else {
        return nullptr;
    }
}

// Explicit instantiation compiles both logs here, matching the extern declarations that keep other
// files from instantiating them.
template class HistoryLog<RunRecord>;
template class HistoryLog<VoiceRecord>;

}  // namespace velmoran
