#pragma once
// The line protocol with the desktop app: one JSON object per line, commands
// on standard input, messages on standard output.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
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

    // With a stoppable token, reading gives up (as at the end of input) once
    // it is asked to stop, even while no byte arrives.
    explicit LineReader(int fd, std::size_t limit = defaultLimit, std::stop_token stop = {});

    // The next line without its "\n" or "\r\n"; nullopt once input has ended
    // (or reading failed). A last line without a newline is still returned.
    std::optional<std::string> next();

private:
    bool fill();
    bool readable();

    int fd_;
    std::size_t limit_;
    std::stop_token stop_;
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

// How long ending the helper waits for the messages still queued: a desktop
// app that stopped reading must not keep the process alive.
inline constexpr std::chrono::milliseconds exitGrace{2000};

// Reads commands from fd until input ends (or `stop` fires), calling
// each(object) on the reading thread for every valid one.
void read(int fd, const Receiver& each, std::stop_token stop = {});

// Reads standard input on the calling thread, queueing handler(object) on
// the main queue for every command. When input ends, the main queue is
// stopped once the commands already queued have run. Returns then, or when
// `stop` fires.
void listen(Handler handler, std::stop_token stop);

// Queues one message; callable from any thread, never waits for the reader.
// A writer thread sends the queue in order; a run's "partial" still queued
// when a newer "partial" of the same run comes is replaced by the newer one
// (each carries the whole text so far), which then takes its place at the
// end. Lines never interleave. A message that cannot be encoded is dropped.
void say(std::string_view type, nlohmann::json fields);
void say(std::string_view type);

// Waits until every message queued so far has been written, or `limit`
// passes; true when none is left.
bool flush(std::chrono::milliseconds limit = exitGrace);

// The descriptor messages go to: standard output unless redirected (tests
// and benchmarks point it elsewhere). What was queued before goes to the old
// one first (within exitGrace). Returns the previous one.
int setOutput(int fd);
int output();

}  // namespace Pipe
}  // namespace velmoran::helper
