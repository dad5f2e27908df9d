#include "VelmoranHelper/Pipe.hpp"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "Platform/Foundation/Strings.hpp"

namespace velmoran::helper {

using nlohmann::json;

namespace {

constexpr std::size_t chunkSize = 64 * 1024;

// How often a stoppable reader looks at its token while no byte arrives.
constexpr int stopPollMilliseconds = 50;

std::atomic<int> outputFd{STDOUT_FILENO};

// A pre-scan of bracket depth outside strings, cheaper than parsing and
// bounded no matter how the line nests.
bool nestsTooDeep(std::string_view line) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (++depth > Pipe::maxDepth) return true;
            break;
        case '}':
        case ']':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

bool writable(const json& value, int depth) {
    switch (value.type()) {
    case json::value_t::null:
    case json::value_t::boolean:
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return true;
    case json::value_t::number_float:
        return std::isfinite(value.get_ref<const json::number_float_t&>());
    case json::value_t::string:
        return platform::isValidUtf8(value.get_ref<const json::string_t&>());
    case json::value_t::array:
        if (depth >= Pipe::maxDepth) return false;
        for (const auto& element : value.get_ref<const json::array_t&>()) {
            if (!writable(element, depth + 1)) return false;
        }
        return true;
    case json::value_t::object:
        if (depth >= Pipe::maxDepth) return false;
        for (const auto& [key, element] : value.get_ref<const json::object_t&>()) {
            if (!platform::isValidUtf8(key) || !writable(element, depth + 1)) return false;
        }
        return true;
    case json::value_t::binary:
    case json::value_t::discarded:
        return false;
    }
    return false;
}

// Compact JSON, "/" left as it is, text beyond ASCII written as UTF-8. Only
// called on values writable() accepted, so there is nothing to fail. Runs of
// plain bytes are copied whole: a streamed partial text is most of a line.
// True when one of the eight bytes is below 0x20, '"' or '\\': the word
// tests of "Bit Twiddling Hacks" (hasless, haszero), exact as a yes/no.
bool needsEscape(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t control = (word - ones * 0x20) & ~word & highs;
    return (control | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'))) != 0;
}

void appendString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skip whole words of plain bytes; a flagged word is looked at byte by byte.
        while (i + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            if (needsEscape(word)) break;
            i += 8;
        }
        if (i >= text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        out.push_back('\\');
        switch (c) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '\b': out.push_back('b'); break;
        case '\f': out.push_back('f'); break;
        case '\n': out.push_back('n'); break;
        case '\r': out.push_back('r'); break;
        case '\t': out.push_back('t'); break;
        default:
            out.append("u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
            break;
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

template <typename Number>
void appendNumber(std::string& out, Number number) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

void appendJson(std::string& out, const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        out.append("null");
        break;
    case json::value_t::boolean:
        out.append(value.get<bool>() ? "true" : "false");
        break;
    case json::value_t::number_integer:
        appendNumber(out, value.get<json::number_integer_t>());
        break;
    case json::value_t::number_unsigned:
        appendNumber(out, value.get<json::number_unsigned_t>());
        break;
    case json::value_t::number_float:
        // Shortest text that reads back as the same double; 250.0 is "250".
        appendNumber(out, value.get<json::number_float_t>());
        break;
    case json::value_t::string:
        appendString(out, value.get_ref<const json::string_t&>());
        break;
    case json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value.get_ref<const json::array_t&>()) {
            if (!first) out.push_back(',');
            first = false;
            appendJson(out, element);
        }
        out.push_back(']');
        break;
    }
    case json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, element] : value.get_ref<const json::object_t&>()) {
            if (!first) out.push_back(',');
            first = false;
            appendString(out, key);
            out.push_back(':');
            appendJson(out, element);
        }
        out.push_back('}');
        break;
    }
    case json::value_t::binary:
    case json::value_t::discarded:
        break;  // rejected by writable() before encoding starts
    }
}

// Room for the line in one allocation: strings are most of it, escapes rare.
std::size_t sizeHint(const json& value) {
    switch (value.type()) {
    case json::value_t::string:
        return value.get_ref<const json::string_t&>().size() + 8;
    case json::value_t::array: {
        std::size_t size = 2;
        for (const auto& element : value.get_ref<const json::array_t&>()) size += sizeHint(element) + 1;
        return size;
    }
    case json::value_t::object: {
        std::size_t size = 2;
        for (const auto& [key, element] : value.get_ref<const json::object_t&>()) {
            size += key.size() + 4 + sizeHint(element);
        }
        return size;
    }
    default:
        return 24;
    }
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;  // EPIPE and the like: the reader is gone, drop the line
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The messages on their way out, in order, and the thread that writes them.
// Only the writer touches the descriptor, so no caller ever waits on it.
class Outbox {
public:
    // `run`: the run a "run" message belongs to; `partial`: whether it is
    // one of its partials.
    void queue(std::string line, std::optional<std::int64_t> run, bool partial) {
        const std::optional<std::int64_t> partialOf = partial ? run : std::nullopt;
        {
            std::lock_guard lock(shared_->mutex);
            if (partialOf) {
                // The newer partial replaces one not yet written and goes at
                // the end: everything else keeps its order.
                if (auto found = shared_->partials.find(*partialOf); found != shared_->partials.end()) {
                    shared_->lines.erase(found->second);
                }
            } else if (run) {
                // Any other message of the run stands between its earlier
                // partial and later ones: that partial stays where it is.
                shared_->partials.erase(*run);
            }
            shared_->lines.push_back(Line{std::move(line), partialOf});
            if (partialOf) shared_->partials[*partialOf] = std::prev(shared_->lines.end());
            if (!shared_->started) {
                shared_->started = true;
                writer_.start([shared = shared_](std::stop_token stop) { shared->write(stop); });
            }
        }
        shared_->changed.notify_all();
    }

    bool flush(std::chrono::milliseconds limit) {
        std::unique_lock lock(shared_->mutex);
        return shared_->changed.wait_for(lock, limit,
                                         [&] { return shared_->lines.empty() && !shared_->writing; });
    }

private:
    struct Line {
        std::string text;
        std::optional<std::int64_t> partialOf;  // the run whose partial this is
    };
    struct Shared {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::list<Line> lines;
        std::unordered_map<std::int64_t, std::list<Line>::iterator> partials;
        bool writing = false;
        bool started = false;

        void write(const std::stop_token& stop) {
            std::unique_lock lock(mutex);
            for (;;) {
                if (!changed.wait(lock, stop, [&] { return !lines.empty(); })) return;
                Line next = std::move(lines.front());
                if (next.partialOf) {
                    // Only when it is the run's latest queued partial.
                    const auto found = partials.find(*next.partialOf);
                    if (found != partials.end() && found->second == lines.begin()) partials.erase(found);
                }
                lines.pop_front();
                writing = true;
                lock.unlock();
                writeAll(outputFd.load(), next.text.data(), next.text.size());
                lock.lock();
                writing = false;
                changed.notify_all();
            }
        }
    };

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    // A writer stuck on a full pipe nobody reads is left at exit, not waited
    // for: ending the helper already gave the queue its grace.
    platform::TaskGroup writer_{std::chrono::milliseconds(100)};
};

Outbox& outbox() {
    static Outbox box;
    return box;
}

}  // namespace

LineReader::LineReader(int fd, std::size_t limit, std::stop_token stop)
    : fd_(fd), limit_(limit), stop_(std::move(stop)) {}

bool LineReader::readable() {
    if (!stop_.stop_possible()) return true;
    pollfd watched{fd_, POLLIN, 0};
    while (!stop_.stop_requested()) {
        const int ready = ::poll(&watched, 1, stopPollMilliseconds);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true;  // let read() report it
    }
    return false;
}

bool LineReader::fill() {
    if (ended_) return false;
    if (!readable()) {
        ended_ = true;
        return false;
    }
    const std::size_t old = buffer_.size();
    buffer_.resize(old + chunkSize);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + old, chunkSize);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            buffer_.resize(old);
            ended_ = true;
            return false;
        }
        buffer_.resize(old + static_cast<std::size_t>(got));
        return true;
    }
}

std::optional<std::string> LineReader::next() {
    bool skipping = false;  // inside a line over the limit: discard up to its end
    std::size_t scanned = start_;
    for (;;) {
        const std::size_t newline = buffer_.find('\n', scanned);
        if (newline != std::string::npos) {
            const std::size_t begin = start_;
            start_ = newline + 1;
            if (skipping) {
                skipping = false;
                scanned = start_;
                continue;
            }
            std::size_t end = newline;
            if (end > begin && buffer_[end - 1] == '\r') --end;
            return buffer_.substr(begin, end - begin);
        }
        if (!skipping && buffer_.size() - start_ > limit_) skipping = true;
        if (skipping) {
            buffer_.clear();
            start_ = 0;
        } else if (start_ > 0) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
        scanned = buffer_.size();
        if (!fill()) {
            if (skipping || start_ >= buffer_.size()) {
                buffer_.clear();
                start_ = 0;
                return std::nullopt;
            }
            std::string last = buffer_.substr(start_);
            buffer_.clear();
            start_ = 0;
            return last;
        }
    }
}

namespace Pipe {

std::optional<json> parseLine(std::string_view line) {
    if (nestsTooDeep(line)) return std::nullopt;
    json value = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_object()) return std::nullopt;  // also covers a failed parse (discarded)
    return value;
}

std::optional<std::string> encode(std::string_view type, json fields) {
    if (fields.is_null()) fields = json::object();
    if (!fields.is_object()) return std::nullopt;
    fields["type"] = std::string(type);
    if (!writable(fields, 0)) return std::nullopt;
    std::string line;
    line.reserve(sizeHint(fields) + 1);
    appendJson(line, fields);
    line.push_back('\n');
    return line;
}

void read(int fd, const Receiver& each, std::stop_token stop) {
    LineReader reader(fd, LineReader::defaultLimit, std::move(stop));
    while (auto line = reader.next()) {
        if (auto command = parseLine(*line)) each(std::move(*command));
    }
}

void listen(Handler handler, std::stop_token stop) {
    auto shared = std::make_shared<const Handler>(std::move(handler));
    auto& queue = platform::MainQueue::shared();
    read(
        STDIN_FILENO,
        [&](json command) { queue.async([shared, command = std::move(command)] { (*shared)(command); }); },
        stop);
    if (stop.stop_requested()) return;
    // Commands that arrived before the end are handled first: a "copy" or
    // "insert" followed at once by closing the pipe must not be lost.
    queue.async([&queue] { queue.stop(); });
}

void say(std::string_view type, json fields) {
    std::optional<std::int64_t> run;
    bool partial = false;
    if (type == "run" && fields.is_object()) {
        const auto event = fields.find("event");
        const auto number = fields.find("run");
        if (number != fields.end() && number->is_number_integer()) {
            run = number->get<std::int64_t>();
            partial = event != fields.end() && *event == "partial";
        }
    }
    auto line = encode(type, std::move(fields));
    if (!line) return;
    outbox().queue(std::move(*line), run, partial);
}

void say(std::string_view type) { say(type, json::object()); }

bool flush(std::chrono::milliseconds limit) { return outbox().flush(limit); }

int setOutput(int fd) {
    flush();
    return outputFd.exchange(fd);
}

int output() { return outputFd.load(); }

}  // namespace Pipe
}  // namespace velmoran::helper
