/*
 * Keeps a bounded journal of diagnostic events and, for the keyboard writer, of keyboard sessions,
 * and saves them as JSON-lines files in a shared group folder. The event and session methods of
 * Diagnostics take the time where needed and post their work to the serial queue owned by Core, so
 * journal state is touched on that queue; flush and held block on it with sync. A session is
 * opened by loading or willAppear, moves through the appearance callbacks, and is closed by
 * didDisappear, by released, or by the next begin. While a session is open, a one-second tick
 * probes the main queue for lateness and samples memory and CPU use. Writes are either immediate
 * or gathered into a four-second delayed flush, and each write trims records to byte budgets and
 * drops records older than a clear stamp found in the folder.
 */
#include "VelmoranKit/Records/Diagnostics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <sstream>
#include <utility>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/SerialQueue.hpp"

namespace velmoran {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Longest text kept for any name, tag key or value, field or trait list once cleaned; longer
// cleaned text is cut to this many bytes.
constexpr std::size_t freeTextLimit = 64;
// Most tag pairs one event keeps; because the map iterates in key order, the six alphabetically
// first keys survive.
constexpr std::size_t tagsKept = 6;

// Rounds to three decimals, e.g. 12.34567 becomes 12.346; used for second timestamps so they keep
// millisecond resolution.
double r3(double value) { return std::round(value * 1000) / 1000; }
// Rounds to one decimal, e.g. 41.26 becomes 41.3; used for milliseconds, megabytes and other
// measured values.
double r1(double value) { return std::round(value * 10) / 10; }

// Cleans before cutting, so the limit counts only characters that survive cleaning.
std::string cleanCut(std::string_view text) {
    std::string cleaned = Diagnostics::clean(text);
    if (cleaned.size() > freeTextLimit) cleaned.resize(freeTextLimit);
    return cleaned;
}

// Turns NaN or infinity into no value so such numbers never reach a file; an empty input passes
// through unchanged.
std::optional<double> finiteOrNone(std::optional<double> value) {
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Each writer has its own events file, so the keyboard and app processes do not overwrite each
// other's events; only the keyboard writer also keeps the sessions file.
const char* eventsFile(Diagnostics::Writer writer) {
    return writer == Diagnostics::Writer::keyboard ? "keyboard-events.jsonl" : "app-events.jsonl";
}
constexpr const char* sessionsFile = "keyboard-sessions.jsonl";

// The report's clear stamp, as seconds since 1970.
std::optional<double> clearedIn(const fs::path& folder) {
    // An unreadable file, contents over 4096 bytes, or text that does not parse as ISO 8601 all
    // give no stamp.
    auto contents = platform::AtomicFile::read(folder / "cleared");
    if (contents.status != platform::AtomicFile::ReadResult::Status::ok || contents.bytes.size() > 4096)
        return std::nullopt;
    const std::string text = platform::repairUtf8(contents.bytes);
    auto date = platform::iso8601::parse(platform::trimWhitespaceAndNewlines(text), true);
    if (!date) return std::nullopt;
    return date->unixSeconds();
}

// Ends every line with a newline and replaces the whole file; an empty vector writes an empty
// file.
void save(const fs::path& file, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    // The coordination also clears temporary files a killed writer left.
    platform::FileCoordination::coordinate(file, platform::FileCoordination::Access::writing, [&] {
        try {
            platform::AtomicFile::write(file, bytes);
        } catch (const std::exception&) {
            // The older file stays.
        }
    });
}

}  // namespace

// Holds all journal state behind one serial queue; it derives from enable_shared_from_this so the
// main-queue probe can hold a weak pointer and drop its answer once the Core is gone.
struct Diagnostics::Core : std::enable_shared_from_this<Core> {
    // Each reader falls back to the matching Diagnostics static when its option is empty, so a
    // caller can supply its own clock, readers and main queue.
    Core(std::int32_t pid, Options options)
        : pid(pid),
          clock(options.clock ? options.clock : platform::Clock::system()),
          readMemory(options.readMemory ? std::move(options.readMemory) : MemoryReader(&Diagnostics::memory)),
          readUse(options.readUse ? std::move(options.readUse) : UseReader(&Diagnostics::use)),
          startReader(options.processStart ? std::move(options.processStart)
                                           : std::function<std::optional<double>()>(&Diagnostics::processStart)),
          mainQueue(options.mainQueue),
          queue(clock) {}

    // Fixed at creation.
    const std::int32_t pid;
    const std::shared_ptr<platform::Clock> clock;
    const MemoryReader readMemory;
    const UseReader readUse;
    const std::function<std::optional<double>()> startReader;
    platform::MainQueue* const mainQueue;

    // Everything below is touched on the queue only.
    std::optional<fs::path> directory;
    Writer writer = Writer::keyboard;
    std::vector<DiagnosticSession> sessions;
    std::vector<DiagnosticEvent> events;
    // Index into sessions of the session being recorded; it can point at an ended session or past
    // the end, so code reads it through openIndex.
    std::optional<std::size_t> open;
    // Token of the caller that began the open session; willAppear and released act on that session
    // only when their token matches.
    std::optional<std::int64_t> owner;
    // Set when records in memory are newer than the files; every write clears it first.
    bool dirty = false;
    // Pending delayed flush; while it is set, later schedules no second one.
    std::shared_ptr<platform::WorkItem> flushing;
    // Pending tick; arm cancels and replaces it.
    std::shared_ptr<platform::WorkItem> timer;
    bool ticking = false;
    std::int64_t ticks = 0;
    // Clock time at which the current main-queue probe was sent, kept while its answer is
    // outstanding; at most one probe is in flight.
    std::optional<double> ping;
    // Peak and last footprint of the open session, and the clock time, as of the last write;
    // sample compares against these to choose between writing now, later, or not at all.
    double peakAtWrite = 0;
    double footprintAtWrite = 0;
    double wroteAt = 0;
    // CPU and wakeup counters read when the current session began; sample stores differences from
    // these.
    std::optional<Use> useAtBegin;
    // Clear stamp already applied, so applyClear acts once for each new stamp.
    std::optional<double> clearedSeen;
    // The outer optional records that the start reader has run and the inner one holds its result,
    // so a failed read is not retried.
    std::optional<std::optional<double>> startedOnce;

    // Declared last: destroyed first, so no queued work outlives the fields.
    platform::SerialQueue queue;

    double nowOnClock() const {
        return std::chrono::duration<double>(clock->now().time_since_epoch()).count();
    }

    std::optional<double> started() {
        // Calls the start reader at most once per Core.
        if (!startedOnce) startedOnce = startReader();
        return *startedOnce;
    }

    std::optional<std::size_t> openIndex() const {
        // Gives the index only when it is in range and that session has no end reason.
        if (!open || *open >= sessions.size() || sessions[*open].end) return std::nullopt;
        return open;
    }

    // Stores the latest step name and its time, rounded to the millisecond, on the session.
    void touch(std::size_t i, const std::string& name, double at) {
        sessions[i].last = name;
        sessions[i].lastAt = r3(at);
    }

    // ---- set-up

    void configure(bool keeps, Writer newWriter) {
        // With keeping on, the folder comes from the app group container; a missing container
        // turns recording off just as keeps being false does.
        std::optional<fs::path> newDirectory = keeps ? Diagnostics::folder() : std::nullopt;
        // When it is already writing to a folder and is asked to keep writing, nothing changes,
        // including the writer.
        if (directory && newDirectory) return;
        directory = newDirectory;
        writer = newWriter;
        // Turning recording off drops every record held in memory and stops the tick; the files
        // are left as they are.
        if (!directory) {
            sessions.clear();
            events.clear();
            open.reset();
            owner.reset();
            stopTicking();
            return;
        }
        platform::makePrivateDirectory(*directory);
        // Takes the current clear stamp as already seen, so applyClear only acts on a stamp that
        // appears after this point.
        clearedSeen = clearedIn(*directory);
        events = DiagnosticLines::readEvents(*directory / eventsFile(writer));
        // The app writer keeps events only.
        if (writer != Writer::keyboard) return;
        sessions = DiagnosticLines::readSessions(*directory / sessionsFile);
        bool changed = false;
        for (auto& session : sessions) {
            // An unended session from another process id can no longer be closed by its own
            // process, so it is marked as ended without notice and the files are rewritten at
            // once.
            if (!session.end && session.pid != pid) {
                session.end = DiagnosticSession::withoutNotice;
                changed = true;
            }
        }
        if (changed) write();
    }

    // ---- events

    void event(std::string_view name, const std::map<std::string, double>& values,
               const std::map<std::string, std::string>& tags, double at) {
        DiagnosticEvent e;
        e.e = cleanCut(name);
        // t is the caller's clock time; at is a wall stamp with local offset, which applyClear
        // compares with the clear stamp.
        e.t = r3(at);
        e.at = Diagnostics::stamp(platform::Date::now());
        e.pid = pid;
        // Links the event to the open session's number.
        if (auto i = openIndex()) e.s = sessions[*i].n;
        std::map<std::string, double> kept;
        for (const auto& [key, value] : values) {
            // Non-finite values are dropped, e.g. {"h": NaN, "w": 320.04} keeps only w, as 320.
            if (std::isfinite(value)) kept[key] = r1(value);
        }
        if (!kept.empty()) e.v = std::move(kept);
        if (!tags.empty()) {
            std::map<std::string, std::string> cleaned;
            std::size_t taken = 0;
            for (const auto& [key, value] : tags) {
                // Keeps the first six pairs; keys that clean to the same text merge into a single
                // entry holding the later value.
                if (taken++ == tagsKept) break;
                cleaned[cleanCut(key)] = cleanCut(value);
            }
            e.tag = std::move(cleaned);
        }
        if (writer == Writer::app) e.p = "app";
        events.push_back(std::move(e));
        const std::size_t limit = writer == Writer::keyboard ? eventsKept : appEventsKept;
        // Keeps only the newest limit events by erasing from the front.
        if (events.size() > limit) events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(limit));
        // The event also becomes the open session's latest step.
        if (auto i = openIndex()) touch(*i, events.back().e, at);
    }

    // ---- writing

    void later() {
        // Gathers writes: the first call schedules a write four seconds out, and calls in between
        // only mark the journal dirty.
        dirty = true;
        if (flushing) return;
        flushing = queue.after(4s, [this] {
            flushing.reset();
            // A flush or immediate write in between may already have cleared dirty, in which case
            // the delayed write is skipped.
            if (dirty) write();
        });
    }

    void flush() {
        // With nothing dirty and nothing scheduled there is nothing to save.
        if (!dirty && !flushing) return;
        if (flushing) flushing->cancel();
        flushing.reset();
        write();
    }

    void write() {
        // Dirty is cleared even when recording is off, so a pending delayed write then does
        // nothing.
        dirty = false;
        if (!directory) return;
        applyClear();
        // Keeps the newest sessionsKept sessions and shifts the open index to match, e.g. with
        // three removed, index 5 becomes 2 and index 1 becomes none.
        if (writer == Writer::keyboard && sessions.size() > sessionsKept) {
            const std::size_t removed = sessions.size() - sessionsKept;
            sessions.erase(sessions.begin(), sessions.begin() + static_cast<std::ptrdiff_t>(removed));
            if (open) open = *open >= removed ? std::optional<std::size_t>(*open - removed) : std::nullopt;
        }
        std::vector<std::string> sessionLines;
        if (writer == Writer::keyboard) {
            for (const auto& session : sessions) {
                // A record that fails to encode is left out of the file but stays in memory.
                if (auto line = DiagnosticLines::encode(session)) sessionLines.push_back(std::move(*line));
            }
        }
        std::vector<std::string> eventLines;
        for (const auto& e : events) {
            if (auto line = DiagnosticLines::encode(e)) eventLines.push_back(std::move(*line));
        }
        // Each line counts with its newline; oldest events go first until the total fits or no
        // event lines remain.
        const std::size_t budget = writer == Writer::keyboard ? keyboardBytesKept : appBytesKept;
        std::size_t size = 0;
        for (const auto& line : sessionLines) size += line.size() + 1;
        for (const auto& line : eventLines) size += line.size() + 1;
        std::size_t dropEvents = 0;
        while (size > budget && dropEvents < eventLines.size()) size -= eventLines[dropEvents++].size() + 1;
        eventLines.erase(eventLines.begin(), eventLines.begin() + static_cast<std::ptrdiff_t>(dropEvents));
        // The same number of events is dropped from memory so the next write does not bring them
        // back.
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(dropEvents, events.size())));
        std::size_t dropSessions = 0;
        while (size > budget && sessionLines.size() - dropSessions > 1) size -= sessionLines[dropSessions++].size() + 1;
        if (dropSessions > 0) {
            sessionLines.erase(sessionLines.begin(), sessionLines.begin() + static_cast<std::ptrdiff_t>(dropSessions));
            const std::size_t removed = std::min(dropSessions, sessions.size());
            sessions.erase(sessions.begin(), sessions.begin() + static_cast<std::ptrdiff_t>(removed));
            if (open) open = *open >= removed ? std::optional<std::size_t>(*open - removed) : std::nullopt;
        }
        if (writer == Writer::keyboard) save(*directory / sessionsFile, sessionLines);
        save(*directory / eventsFile(writer), eventLines);
        // Records the memory figures just written as the baseline sample measures from.
        if (auto i = openIndex(); i && sessions[*i].memory) {
            peakAtWrite = sessions[*i].memory->peak;
            footprintAtWrite = sessions[*i].memory->last;
        }
        wroteAt = nowOnClock();
    }

    // Records from before the last clear, which this process still had in
    // memory, do not return to the files.
    void applyClear() {
        const auto cleared = clearedIn(*directory);
        if (!cleared || cleared == clearedSeen) return;
        clearedSeen = cleared;
        // Records stamped less than a millisecond before the clear survive; wall gives 0 for an
        // unparseable stamp, so such a record is always cut.
        const double cut = *cleared - 0.001;
        std::erase_if(events, [cut](const DiagnosticEvent& e) { return Diagnostics::wall(e.at) < cut; });
        // The open session is kept whatever its age and open is moved to its new index; other
        // sessions older than the cut are removed.
        const auto keep = openIndex();
        std::vector<DiagnosticSession> kept;
        std::optional<std::size_t> newOpen;
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            if (keep && i == *keep) {
                newOpen = kept.size();
            } else if (Diagnostics::wall(sessions[i].at) < cut) {
                continue;
            }
            kept.push_back(std::move(sessions[i]));
        }
        sessions = std::move(kept);
        open = newOpen;
    }

    // ---- sessions

    void begin(std::int64_t token, double at) {
        // A session still open at begin is closed: clean if it had reached willDisappear,
        // otherwise as ended without notice within this same process.
        if (auto i = openIndex()) {
            auto& previous = sessions[*i];
            if (previous.willDisappear) {
                previous.end = DiagnosticSession::clean;
            } else {
                previous.end = DiagnosticSession::withoutNotice;
                previous.sameProcess = true;
            }
        }
        DiagnosticSession session;
        // Cold when no kept session has this process id, so only the first session of a process
        // counts as cold.
        session.cold = std::none_of(sessions.begin(), sessions.end(),
                                    [this](const DiagnosticSession& s) { return s.pid == pid; });
        // Numbers continue from the last session, starting at 1 on an empty list.
        session.n = sessions.empty() ? 1 : sessions.back().n + 1;
        session.at = Diagnostics::stamp(platform::Date::now());
        session.build = Diagnostics::build();
        session.os = Diagnostics::system();
        session.pid = pid;
        if (auto start = started(); start && std::isfinite(*start)) session.processStart = r3(*start);
        session.lastAt = r3(at);
        if (auto memory = readMemory()) {
            // The first three figures start at the current footprint, then come the process peak
            // and the limit when it is positive.
            session.memory = DiagnosticMemory{memory->footprint, memory->footprint, memory->footprint, memory->peak,
                                              memory->limit > 0 ? std::optional<double>(memory->limit) : std::nullopt};
            // Sets the write baseline to this footprint so the first sample compares against the
            // session's start.
            peakAtWrite = footprintAtWrite = memory->footprint;
        }
        useAtBegin = readUse();
        // Counters start at zero so a session with a use baseline shows counts even before its
        // first sample.
        if (useAtBegin) {
            session.cpuS = 0;
            session.wakeups = 0;
            session.idleWakeups = 0;
        }
        sessions.push_back(std::move(session));
        open = sessions.size() - 1;
        owner = token;
        startTicking();
    }

    bool recordsSessions() const { return directory && writer == Writer::keyboard; }

    void loading(std::int64_t token, double at, bool fullAccess) {
        // Loading always begins a new session, closing any open one, and writes at once.
        if (!recordsSessions()) return;
        begin(token, at);
        auto& session = sessions[*open];
        session.loaded = r3(at);
        session.fullAccess = fullAccess;
        touch(*open, "load", at);
        write();
    }

    void loaded(double ms) {
        auto i = openIndex();
        if (!i) return;
        // Rounded to a tenth; a non-finite duration is stored as no value.
        sessions[*i].loadMs = finiteOrNone(r1(ms));
        touch(*i, "loaded", nowOnClock());
        later();
    }

    void willAppear(std::int64_t token, double at, const std::optional<std::string>& field, std::optional<bool> web) {
        if (!recordsSessions()) return;
        auto i = openIndex();
        // A repeated willAppear from the same owner while the session is showing only logs an
        // appear.again event.
        if (i && owner == token && sessions[*i].willAppear && !sessions[*i].willDisappear) {
            event("appear.again", {}, {}, at);
            return;
        }
        // Starts a new session when none is open, the owner differs, or the open one is already
        // disappearing; e.g. loading(7) then willAppear(7) reuses the session, whereas
        // willAppear(8) ends it without notice and begins another.
        if (!i || owner != token || sessions[*i].willDisappear) begin(token, at);
        auto& session = sessions[*open];
        session.willAppear = r3(at);
        session.field = field ? std::optional<std::string>(cleanCut(*field)) : std::nullopt;
        session.web = web;
        touch(*open, "appear", at);
        write();
    }

    void willAppeared(double ms) {
        auto i = openIndex();
        if (!i) return;
        sessions[*i].willAppearMs = finiteOrNone(r1(ms));
        touch(*i, "appeared", nowOnClock());
        later();
    }

    void firstFrame(double at) {
        auto i = openIndex();
        // Only the first frame of a session counts.
        if (!i || sessions[*i].frame) return;
        auto& s = sessions[*i];
        s.frame = r3(at);
        // Intervals in milliseconds from appear, load and, for cold sessions, process start, e.g.
        // appear 10.250 and frame 10.731 give 481.0.
        if (s.willAppear) s.frameFromAppearMs = r1((*s.frame - *s.willAppear) * 1000);
        if (s.loaded) s.frameFromLoadMs = r1((*s.frame - *s.loaded) * 1000);
        if (s.cold && s.processStart) s.frameFromStartMs = r1((*s.frame - *s.processStart) * 1000);
        touch(*i, "frame", at);
        write();
    }

    void didAppear(double at) {
        auto i = openIndex();
        if (!i) return;
        // Keeps the first didAppear time and ignores later ones.
        if (!sessions[*i].didAppear) sessions[*i].didAppear = r3(at);
        touch(*i, "didAppear", at);
        later();
    }

    void willDisappear(double at, const std::optional<DiagnosticLeaving>& leaving) {
        auto i = openIndex();
        if (!i) return;
        auto& s = sessions[*i];
        // A later willDisappear overwrites the earlier time.
        s.willDisappear = r3(at);
        if (leaving) {
            s.sinceTouchS = leaving->sinceTouch ? finiteOrNone(r1(*leaving->sinceTouch)) : std::nullopt;
            s.touched = leaving->touched;
            s.sinceFieldS = leaving->sinceField ? finiteOrNone(r1(*leaving->sinceField)) : std::nullopt;
            s.windowNil = leaving->windowNil;
            s.endField = leaving->field ? std::optional<std::string>(cleanCut(*leaving->field)) : std::nullopt;
            s.pace = leaving->pace ? std::optional<std::string>(cleanCut(*leaving->pace)) : std::nullopt;
        }
        // Takes a closing sample of CPU and memory.
        sample(*i, std::nullopt);
        touch(*i, "willDisappear", at);
        later();
    }

    void close(std::size_t i, double at, const char* end, const char* step) {
        // Samples before marking the end, clears the waiting figure, gives up ownership, stops the
        // tick and writes at once.
        sample(i, std::nullopt);
        auto& s = sessions[i];
        s.ended = r3(at);
        s.end = end;
        s.waitingMs.reset();
        touch(i, step, at);
        open.reset();
        owner.reset();
        stopTicking();
        write();
    }

    void didDisappear(double at) {
        if (auto i = openIndex()) close(*i, at, DiagnosticSession::clean, "didDisappear");
    }

    void released(std::int64_t token) {
        auto i = openIndex();
        if (!i || owner != token) return;
        // The end reason is released if the session reached willAppear, and neverUp otherwise.
        close(*i, nowOnClock(), sessions[*i].willAppear ? DiagnosticSession::released : DiagnosticSession::neverUp,
              "released");
    }

    void traitsChanged(const std::vector<std::string>& names, bool noted, double at) {
        if (names.empty()) return;
        if (auto i = openIndex()) {
            auto& s = sessions[*i];
            s.traitChanges = s.traitChanges.value_or(0) + 1;
            std::set<std::string> all;
            // The stored list is split back into a set so names accumulate sorted and without
            // duplicates.
            if (s.traits) {
                std::string_view rest = *s.traits;
                while (!rest.empty()) {
                    const auto comma = rest.find(',');
                    const auto piece = rest.substr(0, comma);
                    if (!piece.empty()) all.emplace(piece);
                    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
                }
            }
            for (const auto& name : names) {
                auto cleaned = cleanCut(name);
                if (!cleaned.empty()) all.insert(std::move(cleaned));
            }
            std::string joined;
            for (const auto& name : all) {
                if (!joined.empty()) joined += ',';
                joined += name;
                // Stops once past the limit; cleanCut then trims the last name, keeping the
                // commas.
                if (joined.size() > freeTextLimit) break;
            }
            s.traits = cleanCut(joined);
        }
        if (noted) {
            // The noted event lists names in call order, duplicates included, and event cuts the
            // tag to the text limit.
            std::string joined;
            for (const auto& name : names) {
                if (!joined.empty()) joined += ',';
                joined += cleanCut(name);
            }
            event("traits", {}, {{"names", joined}}, at);
        }
        later();
    }

    void sizeChanged(double width, double height, bool noted, double at) {
        if (auto i = openIndex()) {
            auto& s = sessions[*i];
            s.sizeChanges = s.sizeChanges.value_or(0) + 1;
            s.width = finiteOrNone(r1(width));
            s.height = finiteOrNone(r1(height));
        }
        // Passes raw sizes; event rounds them and drops non-finite ones.
        if (noted) event("size", {{"w", width}, {"h", height}}, {}, at);
        later();
    }

    void memoryWarning() {
        if (!directory) return;
        auto i = openIndex();
        if (i) sessions[*i].memoryWarnings = sessions[*i].memoryWarnings.value_or(0) + 1;
        std::map<std::string, double> measures;
        auto memory = readMemory();
        if (memory) {
            // The limit is 0 when the memory reader found no limit.
            measures = {{"mb", memory->footprint}, {"limit", memory->limit}};
            // Reuses this reading in sample instead of reading memory again.
            if (i) sample(*i, memory);
        }
        event("memory.warning", measures, {}, nowOnClock());
        write();
    }

    void sample(std::size_t i, std::optional<Memory> memory) {
        auto& s = sessions[i];
        // CPU and wakeups are sampled only when begin got a baseline.
        if (useAtBegin) {
            if (auto counters = readUse()) {
                s.cpuS = r3(counters->cpu - useAtBegin->cpu);
                s.wakeups = counters->wakeups - useAtBegin->wakeups;
                s.idleWakeups = counters->idleWakeups - useAtBegin->idleWakeups;
            }
        }
        if (!memory) memory = readMemory();
        if (!memory || !std::isfinite(memory->footprint) || !std::isfinite(memory->peak)) return;
        // With no figures yet, this footprint becomes the starting point.
        DiagnosticMemory figures = s.memory.value_or(DiagnosticMemory{memory->footprint, memory->footprint, 0, {}, {}});
        figures.peak = std::max(memory->footprint, figures.peak);
        figures.last = memory->footprint;
        figures.lifetimePeak = memory->peak;
        if (memory->limit > 0) figures.limit = memory->limit;
        s.memory = figures;
        // In the megabytes Diagnostics::memory reports, a peak 8 above the last write writes now,
        // e.g. 120 to 128.4, while a footprint change of 1 or a minute since the last write
        // schedules a later one.
        if (figures.peak - peakAtWrite >= 8) {
            write();
        } else if (std::fabs(memory->footprint - footprintAtWrite) >= 1 || nowOnClock() - wroteAt > 60) {
            later();
        }
    }

    // ---- the tick and the main-thread probe

    void arm(double seconds) {
        // Any scheduled tick is replaced.
        if (timer) timer->cancel();
        timer = queue.after(std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds)),
                            [this] {
                                timer.reset();
                                tock();
                                // Reschedules a second later unless the tick stopped ticking or
                                // another timer was armed meanwhile.
                                if (ticking && !timer) arm(1.0);
                            });
    }

    void startTicking() {
        ticking = true;
        ticks = 0;
        ping.reset();
        arm(1.0);
    }

    void stopTicking() {
        ticking = false;
        if (timer) timer->cancel();
        timer.reset();
        ping.reset();
    }

    void tock() {
        auto i = openIndex();
        // A tick with no open session stops the ticking.
        if (!i) return stopTicking();
        ++ticks;
        const double now = nowOnClock();
        if (!ping) {
            // With no probe outstanding, one is sent: the main queue reads the clock and posts the
            // answer back onto this queue.
            ping = now;
            const double sent = now;
            // The weak pointer makes an answer arriving after the Core is destroyed do nothing.
            std::weak_ptr<Core> weak = weak_from_this();
            auto clockOfProbe = clock;
            auto& main = mainQueue ? *mainQueue : platform::MainQueue::shared();
            main.async([weak, sent, clockOfProbe] {
                const double answer = std::chrono::duration<double>(clockOfProbe->now().time_since_epoch()).count();
                if (auto core = weak.lock()) {
                    Core* self = core.get();
                    core->queue.async([self, sent, answer] { self->answered(sent, answer); });
                }
            });
        } else {
            // While the probe goes unanswered the session shows how long the main queue has kept
            // it waiting, and past 0.9 s that figure is written at once.
            sessions[*i].waitingMs = r1((now - *ping) * 1000);
            if (now - *ping > 0.9) write();
        }
        // Every second tick, about every two seconds, samples the open session.
        if (ticks % 2 == 0) {
            if (auto j = openIndex()) sample(*j, std::nullopt);
        }
    }

    void late(std::size_t i, double seconds, std::map<std::string, double> measures, double at) {
        const double ms = r1(seconds * 1000);
        // Keeps the largest lateness seen in the session, logs the event at the time given and
        // writes at once.
        sessions[i].mainLateMs = std::max(sessions[i].mainLateMs.value_or(0), ms);
        measures["ms"] = ms;
        event("main.late", measures, {}, at);
        write();
    }

    void answered(double sent, double at) {
        // Answers to an earlier probe, or after beat cleared the ping, are ignored.
        if (ping != sent) return;
        ping.reset();
        auto i = openIndex();
        if (!i) return;
        sessions[*i].waitingMs.reset();
        // More than 250 ms counts as late, e.g. sent at 100.000 and answered at 100.400 give 400.0
        // ms.
        if (at - sent > 0.25) late(*i, at - sent, {}, sent);
    }

    void beat(double lateBy, double next, double at) {
        auto i = openIndex();
        if (!i || !ticking) return;
        // The expected interval is capped at an hour, and a non-finite or non-positive value
        // becomes 0; the timer waits 1.2 times it plus a second, e.g. 5 gives 7 s and 0 gives 1 s.
        const double delay = std::isfinite(next) && next > 0 ? std::min(next, 3600.0) : 0;
        arm(delay * 1.2 + 1);
        // Dropping the ping makes any outstanding probe answer be ignored.
        ping.reset();
        sessions[*i].waitingMs.reset();
        // The late event is stamped when the beat was due, at - lateBy.
        if (std::isfinite(lateBy) && lateBy > 0.25) late(*i, lateBy, {{"beat", 1}}, at - lateBy);
        if (auto j = openIndex()) sample(*j, std::nullopt);
    }
};

Diagnostics::Diagnostics(std::int32_t pid) : Diagnostics(pid, Options{}) {}

Diagnostics::Diagnostics(std::int32_t pid, Options options)
    : core_(std::make_shared<Core>(pid, std::move(options))) {}

Diagnostics::~Diagnostics() { core_->queue.close(); }

Diagnostics& Diagnostics::shared() {
    // Made on first use for this process's id.
    static Diagnostics journal(static_cast<std::int32_t>(::getpid()));
    return journal;
}

double Diagnostics::clockNow() const { return core_->nowOnClock(); }

void Diagnostics::configure(bool keeps, Writer writer) {
    core_->queue.async([core = core_.get(), keeps, writer] { core->configure(keeps, writer); });
}

void Diagnostics::note(std::string_view name, const std::map<std::string, double>& values,
                       const std::map<std::string, std::string>& tags, bool urgent) {
    // The time is taken on the caller's thread, so it reflects the call rather than the queue's
    // delay.
    const double at = core_->nowOnClock();
    core_->queue.async([core = core_.get(), name = std::string(name), values, tags, urgent, at] {
        // Nothing is recorded while recording is off.
        if (!core->directory) return;
        core->event(name, values, tags, at);
        if (urgent) {
            core->write();
        } else {
            core->later();
        }
    });
}

void Diagnostics::holdTile(int stop, std::string_view skill, std::string_view colour, std::string_view top,
                           std::string_view bottom, const std::optional<std::string>& drawn) {
    std::map<std::string, std::string> tags;
    if (!skill.empty()) tags["skill"] = std::string(skill);
    if (!colour.empty()) tags["colour"] = std::string(colour);
    if (!top.empty()) tags["top"] = std::string(top);
    if (!bottom.empty()) tags["bottom"] = std::string(bottom);
    if (drawn) tags["drawn"] = *drawn;
    // Empty strings are left out of the tags, and the event name marks whether a tile was drawn.
    note(drawn ? "hold.tile.drawn" : "hold.tile", {{"stop", static_cast<double>(stop)}}, tags, false);
}

void Diagnostics::flush() {
    // Blocks until any pending change has been written.
    core_->queue.sync([core = core_.get()] { core->flush(); });
}

void Diagnostics::loading(std::int64_t owner, double at, bool fullAccess) {
    core_->queue.async([core = core_.get(), owner, at, fullAccess] { core->loading(owner, at, fullAccess); });
}
void Diagnostics::loaded(double ms) {
    core_->queue.async([core = core_.get(), ms] { core->loaded(ms); });
}
void Diagnostics::willAppear(std::int64_t owner, double at, const std::optional<std::string>& field,
                             std::optional<bool> web) {
    core_->queue.async([core = core_.get(), owner, at, field, web] { core->willAppear(owner, at, field, web); });
}
void Diagnostics::willAppeared(double ms) {
    core_->queue.async([core = core_.get(), ms] { core->willAppeared(ms); });
}
void Diagnostics::firstFrame(double at) {
    core_->queue.async([core = core_.get(), at] { core->firstFrame(at); });
}
void Diagnostics::didAppear(double at) {
    core_->queue.async([core = core_.get(), at] { core->didAppear(at); });
}
void Diagnostics::willDisappear(double at, const std::optional<DiagnosticLeaving>& leaving) {
    core_->queue.async([core = core_.get(), at, leaving] { core->willDisappear(at, leaving); });
}
void Diagnostics::didDisappear(double at) {
    core_->queue.async([core = core_.get(), at] { core->didDisappear(at); });
}
void Diagnostics::released(std::int64_t owner) {
    core_->queue.async([core = core_.get(), owner] { core->released(owner); });
}
void Diagnostics::traitsChanged(const std::vector<std::string>& names, bool noted) {
    const double at = core_->nowOnClock();
    core_->queue.async([core = core_.get(), names, noted, at] { core->traitsChanged(names, noted, at); });
}
void Diagnostics::sizeChanged(double width, double height, bool noted) {
    const double at = core_->nowOnClock();
    core_->queue.async([core = core_.get(), width, height, noted, at] { core->sizeChanged(width, height, noted, at); });
}
void Diagnostics::memoryWarning() {
    core_->queue.async([core = core_.get()] { core->memoryWarning(); });
}
void Diagnostics::beat(double late, double next) {
    const double at = core_->nowOnClock();
    core_->queue.async([core = core_.get(), late, next, at] { core->beat(late, next, at); });
}

Diagnostics::Held Diagnostics::held() const {
    Held held;
    // Copies the state inside a sync block so the caller gets one consistent snapshot.
    core_->queue.sync([&] {
        held.sessions = core_->sessions;
        held.events = core_->events;
        held.open = core_->openIndex();
        held.dirty = core_->dirty;
        held.writePending = core_->flushing != nullptr;
        held.ticking = core_->ticking;
    });
    return held;
}

// ---- free helpers

std::string Diagnostics::clean(std::string_view text) {
    // Keeps only ASCII letters, digits and . _ - : , so e.g. "Hello World!" becomes "HelloWorld".
    std::string kept;
    kept.reserve(std::min<std::size_t>(text.size(), 256));
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of a non-ASCII scalar are all 0x80 or above, so they fall out here.
        const bool alnum = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (alnum || u == '.' || u == '_' || u == '-' || u == ':' || u == ',') kept += c;
    }
    return kept;
}

std::string Diagnostics::stamp(platform::Date date) {
    const double unix = date.unixSeconds();
    long offset = 0;
    if (std::isfinite(unix)) {
        // Clamping keeps the conversion to time_t in range before asking for the local offset.
        const auto whole = static_cast<std::time_t>(std::clamp(std::floor(unix), -6.0e10, 2.5e11));
        std::tm local{};
        if (::localtime_r(&whole, &local)) offset = local.tm_gmtoff;
    }
    // Shifts the date by the local offset, formats it, then swaps the trailing Z for the offset,
    // e.g. 19800 s gives 330 minutes and "+05:30".
    std::string text = platform::iso8601::format(date.adding(static_cast<double>(offset)), true);
    if (offset == 0 || text.empty() || text.back() != 'Z') return text;
    text.pop_back();
    const long minutes = std::labs(offset) / 60;
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text + zone;
}

double Diagnostics::wall(std::string_view stamp) {
    auto date = platform::iso8601::parse(stamp, true);
    // An unparseable stamp gives 0, which counts as older than any clear.
    return date ? date->unixSeconds() : 0;
}

std::optional<std::filesystem::path> Diagnostics::folder() {
    auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return *container / "Diagnostics";
}

// ---- process facts, from the kernel

namespace {

// An unreadable file gives no value.
std::optional<std::string> smallFile(const fs::path& file) {
    auto contents = platform::AtomicFile::read(file);
    if (contents.status != platform::AtomicFile::ReadResult::Status::ok) return std::nullopt;
    return std::move(contents.bytes);
}

// A "Name:  value kB" line of /proc/self/status, in bytes.
std::optional<double> statusBytes(const std::string& status, std::string_view name) {
    // Matches a line only when the name is followed directly by ':', e.g. "VmRSS:   51200 kB"
    // gives 52428800; a negative or unparseable number gives none.
    std::size_t at = 0;
    while (at < status.size()) {
        const auto end = std::min(status.find('\n', at), status.size());
        std::string_view line(status.data() + at, end - at);
        at = end + 1;
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') continue;
        line.remove_prefix(name.size() + 1);
        double kilobytes = 0;
        std::istringstream in{std::string(line)};
        if (!(in >> kilobytes) || kilobytes < 0) return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;
}

// What this process's memory control group still allows, in bytes; nothing
// without a limit.
std::optional<double> cgroupRoom() {
    auto groups = smallFile("/proc/self/cgroup");
    if (!groups) return std::nullopt;
    // Looks for the unified hierarchy line "0::<path>"; a path containing ".." is refused, and the
    // rest is resolved under /sys/fs/cgroup.
    const auto unified = groups->find("0::");
    if (unified == std::string::npos) return std::nullopt;
    auto end = groups->find('\n', unified);
    std::string path = groups->substr(unified + 3, end == std::string::npos ? std::string::npos : end - unified - 3);
    if (path.find("..") != std::string::npos) return std::nullopt;
    const fs::path dir = fs::path("/sys/fs/cgroup") / fs::path(path).relative_path();
    auto max = smallFile(dir / "memory.max");
    auto current = smallFile(dir / "memory.current");
    // A memory.max starting with "max" means no limit.
    if (!max || !current || max->rfind("max", 0) == 0) return std::nullopt;
    try {
        // stod reads the leading number of each file; no room left, or a negative result, gives
        // none.
        const double room = std::stod(*max) - std::stod(*current);
        return room > 0 ? std::optional<double>(room) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// e.g. 52428800 bytes give 50.0.
double megabytes(double bytes) { return r1(bytes / 1048576.0); }

double secondsOf(clockid_t clock) {
    timespec ts{};
    ::clock_gettime(clock, &ts);
    // ts starts zeroed, so a failing clock_gettime gives 0.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

double Diagnostics::now() { return secondsOf(CLOCK_MONOTONIC); }

std::optional<Diagnostics::Memory> Diagnostics::memory() {
    auto status = smallFile("/proc/self/status");
    if (!status) return std::nullopt;
    auto resident = statusBytes(*status, "VmRSS");
    if (!resident) return std::nullopt;
    // The peak is the larger of the resident size and VmHWM.
    const double peak = std::max(*resident, statusBytes(*status, "VmHWM").value_or(0));
    const auto room = cgroupRoom();
    // The limit is resident size plus the room left, e.g. 50 MB resident and 450 MB room give
    // 500.0, or 0 with no cgroup limit.
    return Memory{megabytes(*resident), megabytes(peak), room ? megabytes(*resident + *room) : 0};
}

std::optional<Diagnostics::Use> Diagnostics::use() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
    const auto seconds = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1'000'000;
    };
    // CPU is user plus system time; wakeups come from voluntary context switches, and idle wakeups
    // are always 0.
    return Use{seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_nvcsw), 0};
}

std::optional<double> Diagnostics::processStart() {
    auto stat = smallFile("/proc/self/stat");
    if (!stat) return std::nullopt;
    // The command name may hold spaces and parentheses: fields count from the last ')'.
    const auto close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    // The state is field 3; the start time (clock ticks after boot) field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0) return std::nullopt;
    try {
        const double startedAfterBoot = std::stod(field) / static_cast<double>(ticksPerSecond);
        // Converts to the monotonic clock: now minus the process age, clamped at 0; e.g. 100 ticks
        // a second and start 4500 give 45 s, boot time 345 gives age 300, and now 1000 gives 700.
        const double age = secondsOf(CLOCK_BOOTTIME) - startedAfterBoot;
        return now() - std::max(age, 0.0);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const std::string& Diagnostics::build() {
    // Read once; "?" when the bundle has no version entry.
    static const std::string value = [] {
        auto info = platform::Bundle::main().info();
        auto it = info.find("CFBundleVersion");
        return it == info.end() ? std::string("?") : it->second;
    }();
    return value;
}

const std::string& Diagnostics::system() {
    // Parses up to three dot-separated numbers from the kernel release, e.g. "6.1.0-13" gives
    // "6.1.0" and "5.15" gives "5.15.0"; runs over six digits stop parsing, which keeps stoi in
    // range.
    static const std::string value = [] {
        utsname names{};
        int parts[3] = {0, 0, 0};
        if (::uname(&names) == 0) {
            std::string_view release(names.release);
            for (int& part : parts) {
                std::size_t digits = 0;
                while (digits < release.size() && release[digits] >= '0' && release[digits] <= '9') ++digits;
                if (digits == 0 || digits > 6) break;
                part = std::stoi(std::string(release.substr(0, digits)));
                release.remove_prefix(digits);
                if (release.empty() || release.front() != '.') break;
                release.remove_prefix(1);
            }
        }
        return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
    }();
    return value;
}

}  // namespace velmoran
