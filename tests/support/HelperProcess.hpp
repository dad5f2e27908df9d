#pragma once
// The real helper binary as a child process, spoken to over its standard
// input and output, the way the desktop app speaks to it.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include <nlohmann/json_fwd.hpp>

namespace velmoran::testing {

class HelperProcess {
public:
    using Millis = std::chrono::milliseconds;
    // A guard against a helper that hangs, not a measure of speed: a sanitizer
    // build starting under a loaded CI machine can take several seconds.
    static constexpr Millis defaultTimeout{30000};

    // The binary the build made: VELMORAN_HELPER_BINARY when set, else the
    // path compiled in.
    static std::string binaryPath();

    // Starts the helper with this process's environment plus `environment`
    // (entries there replace inherited ones; VELMORAN_HOME, for example).
    explicit HelperProcess(const std::map<std::string, std::string>& environment = {},
                           const std::string& binary = binaryPath());
    // Kills the helper if it still runs.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes bytes as they are; false when they could not all be written in
    // time (or the helper no longer reads).
    bool write(std::string_view bytes, Millis timeout = defaultTimeout);
    // Writes `line` followed by "\n".
    bool writeLine(std::string_view line, Millis timeout = defaultTimeout);
    // Writes one command object as a line.
    bool send(const nlohmann::json& command, Millis timeout = defaultTimeout);
    void closeInput();

    // The next line of output without its "\n"; nullopt when none arrives in
    // time or output ended.
    std::optional<std::string> readLine(Millis timeout = defaultTimeout);
    // The next line parsed as JSON; nullopt as for readLine or when it is not JSON.
    std::optional<nlohmann::json> readMessage(Millis timeout = defaultTimeout);
    // Everything still to come until output ends; nullopt when it does not
    // end in time.
    std::optional<std::string> readToEnd(Millis timeout = defaultTimeout);

    // The exit status once the helper has ended (128 + signal number when a
    // signal ended it); nullopt when it still runs after `timeout`.
    std::optional<int> waitExit(Millis timeout = defaultTimeout);

private:
    bool fillOutput(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;   // the helper's standard input, our writing end
    int output_ = -1;  // the helper's standard output, our reading end
    int pidfd_ = -1;
    bool outputEnded_ = false;
    std::optional<int> status_;
    std::string pending_;
};

}  // namespace velmoran::testing
