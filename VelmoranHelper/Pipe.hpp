#pragma once
// The line protocol with the desktop app: one JSON object per line, commands
// on standard input, messages on standard output.
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace velmoran::helper {

// Reads lines from a file descriptor through its own buffer. Lines longer
// than the limit are skipped whole (they are never valid commands worth the
// memory), so a sender that never ends a line cannot exhaust the process.
class LineReader {
public:
    static constexpr std::size_t defaultLimit = std::size_t{64} << 20;

    explicit LineReader(int fd, std::size_t limit = defaultLimit);

    // The next line without its "\n" or "\r\n"; nullopt once input has ended
    // (or reading failed). A last line without a newline is still returned.
    std::optional<std::string> next();

private:
    bool fill();

    int fd_;
    std::size_t limit_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool ended_ = false;
};

namespace Pipe {

// Commands nested deeper than this are dropped before parsing, so neither
// the parser nor any handler walking the value can run out of stack.
inline constexpr int maxDepth = 512;

using Handler = std::function<void(const nlohmann::json& command)>;
using Receiver = std::function<void(nlohmann::json command)>;

// One line of input as a command object; nullopt for anything else (empty,
// not JSON, not an object, invalid UTF-8, nested too deep).
std::optional<nlohmann::json> parseLine(std::string_view line);

// One message as its line (with the final newline); nullopt when the fields
// cannot be written as JSON (a non-finite number, a string that is not UTF-8,
// a value JSON has no form for, nesting deeper than maxDepth).
std::optional<std::string> encode(std::string_view type, nlohmann::json fields);

// Reads commands from fd until input ends, calling each(object) on the
// reading thread for every valid one. Returns at end of input.
void read(int fd, const Receiver& each);

// Reads standard input on the calling thread, queueing handler(object) on
// the main queue for every command. When input ends, the process ends with
// status 0 once the commands already queued have run (or after a short
// grace, should the main queue be stuck). Never returns.
[[noreturn]] void listen(Handler handler);

// Writes one message; callable from any thread. Lines from different
// threads never interleave. A message that cannot be encoded is dropped.
void say(std::string_view type, nlohmann::json fields);
void say(std::string_view type);

// Serialises writes to the output. Timed, so that ending the process never
// waits forever behind a writer whose reader has stopped reading.
std::timed_mutex& lock();

// The descriptor messages go to: standard output unless redirected (tests
// and benchmarks point it elsewhere). Returns the previous one.
int setOutput(int fd);
int output();

// Ends the process with `status` once no line is half written. Static
// destructors and other threads get no chance to run or change the status.
[[noreturn]] void exit(int status);

}  // namespace Pipe
}  // namespace velmoran::helper
