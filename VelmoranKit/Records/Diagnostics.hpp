#pragma once
// The diagnostics journal: a small, bounded record of how the keyboard and
// its app behave, kept as JSON lines in the folder "Diagnostics" of the app
// group's container. The keyboard writes its sessions and events, the app its
// own events; each rewrites its files whole and atomically within fixed
// count and byte limits, and the only shared file is the report's clear
// stamp. Every free string is reduced to a safe ASCII alphabet first, so
// nothing typed, copied or said is recorded.
//
// Every operation but flush() only queues work on the journal's own serial
// queue and returns at once; times are read at the call where an operation
// says so. Nothing here reports an error: a file that cannot be read reads as
// empty, a line that does not decode is skipped, a failed save leaves the
// older file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Records/DiagnosticSession.hpp"

namespace velmoran::platform {
class MainQueue;
}

namespace velmoran {

class Diagnostics {
public:
    enum class Writer { keyboard, app };

    // Processor counters since the process started. Linux counts no
    // interrupt wakeups: `wakeups` holds the process's voluntary context
    // switches (each a sleep it was woken from) and `idleWakeups` is 0.
    struct Use {
        double cpu = 0;
        double wakeups = 0;
        double idleWakeups = 0;
    };
    // In MB (2^20 bytes), rounded to 0.1; `limit` is 0 when unknown.
    struct Memory {
        double footprint = 0;
        double peak = 0;
        double limit = 0;
    };
    using MemoryReader = std::function<std::optional<Memory>()>;
    using UseReader = std::function<std::optional<Use>()>;

    static constexpr std::size_t sessionsKept = 50;
    static constexpr std::size_t eventsKept = 200;
    static constexpr std::size_t appEventsKept = 100;
    static constexpr std::size_t bytesKept = 262144;
    static constexpr std::size_t appBytesKept = 24576;
    static constexpr std::size_t keyboardBytesKept = bytesKept - appBytesKept;

    // What a test (or a host) substitutes; each empty member means this
    // machine's own.
    struct Options {
        std::shared_ptr<platform::Clock> clock;  // the journal clock and its timers
        MemoryReader readMemory;
        UseReader readUse;
        std::function<std::optional<double>()> processStart;
        platform::MainQueue* mainQueue = nullptr;  // where the main-thread probe runs
    };

    explicit Diagnostics(std::int32_t pid);
    Diagnostics(std::int32_t pid, Options options);
    // Drops queued work and pending writes and waits for the piece running:
    // nothing is written after the journal is gone.
    ~Diagnostics();
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // The process's journal, made on first use.
    static Diagnostics& shared();

    // The journal clock: system uptime in seconds (the monotonic clock).
    static double now();
    // The journal folder: the app group's container plus "Diagnostics".
    static std::optional<std::filesystem::path> folder();
    // This process's resident footprint, its peak and the headroom its
    // memory control group leaves (footprint plus what the group still
    // allows; 0 without a limit).
    static std::optional<Memory> memory();
    static std::optional<Use> use();
    // The process's start on the journal clock.
    static std::optional<double> processStart();
    // The host's "CFBundleVersion", "?" when it has none.
    static const std::string& build();
    // The kernel's version as major.minor.patch.
    static const std::string& system();
    // A wall-clock stamp: ISO 8601 with milliseconds and the local offset.
    static std::string stamp(platform::Date date);
    // A stamp back as seconds since 1970; 0 for text that does not parse.
    static double wall(std::string_view stamp);
    // Only ASCII letters, digits and . _ - : , are kept.
    static std::string clean(std::string_view text);

    // The journal's own clock (the injected one).
    double clockNow() const;

    void configure(bool keeps, Writer writer);
    void note(std::string_view name, const std::map<std::string, double>& values = {},
              const std::map<std::string, std::string>& tags = {}, bool urgent = false);
    void holdTile(int stop, std::string_view skill, std::string_view colour, std::string_view top,
                  std::string_view bottom, const std::optional<std::string>& drawn);
    // Writes whatever is pending, and waits for it.
    void flush();

    // The keyboard host's moments.
    void loading(std::int64_t owner, double at, bool fullAccess);
    void loaded(double ms);
    void willAppear(std::int64_t owner, double at, const std::optional<std::string>& field,
                    std::optional<bool> web);
    void willAppeared(double ms);
    void firstFrame(double at);
    void didAppear(double at);
    void willDisappear(double at, const std::optional<DiagnosticLeaving>& leaving);
    void didDisappear(double at);
    void released(std::int64_t owner);
    void traitsChanged(const std::vector<std::string>& names, bool noted);
    void sizeChanged(double width, double height, bool noted);
    void memoryWarning();
    // The main thread's own heartbeat: `late` seconds late, the next due in
    // `next` seconds.
    void beat(double late, double next);

    // For tests: what the journal holds now, read on its queue.
    struct Held {
        std::vector<DiagnosticSession> sessions;
        std::vector<DiagnosticEvent> events;
        std::optional<std::size_t> open;
        bool dirty = false;
        bool writePending = false;
        bool ticking = false;
    };
    Held held() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace velmoran
