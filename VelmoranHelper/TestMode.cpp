/*
 * Provides a test mode that installs simulated desktop, model, microphone, audio and speech
 * devices and serves a Unix socket in a directory named by an environment variable. An acceptor
 * task admits only peers running as the helper's effective user and starts one serving task per
 * connection. Each connection sends JSON control lines and gets one JSON answer line per line: the
 * line goes through the pipe's parser, then to a handler chosen by "op" that checks every field
 * before changing the simulation, answering {"ok":true,...} or {"ok":false,"error":...}. The
 * shared State stays alive while any task holds it; the destructor marks it ending, closes the
 * task group, removes the socket and uninstalls the simulation.
 */
#include "VelmoranHelper/TestMode.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Audio/AudioEngine.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Intelligence/LanguageModel.hpp"
#include "Platform/Audio/Microphone.hpp"
#include "Platform/Audio/SpeechAnalyzer.hpp"
#include "Platform/Simulation/Simulation.hpp"
#include "VelmoranKit/Cloud/HTTPCloudGateway.hpp"
#include "VelmoranHelper/Cloud.hpp"
#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Diagnostics.hpp"
#include "VelmoranHelper/Pipe.hpp"

namespace velmoran::helper {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The failures the process reported, oldest first, as the "state" answer
// lists them.
json failures() {
    json list = json::array();
    for (const auto& entry : Diagnostics::recent()) {
        // Any kind other than threw and outlived is reported as "wrongThread".
        const char* kind = entry.kind == platform::Failure::Kind::threw      ? "threw"
                           : entry.kind == platform::Failure::Kind::outlived ? "outlived"
                                                                              : "wrongThread";
        list.push_back({{"kind", kind}, {"what", entry.what}, {"file", entry.file}, {"line", entry.line}});
    }
    return list;
}

// How long a "key" line waits for the main run loop to have handled it.
constexpr auto keyAnswerLimit = std::chrono::seconds(5);

json ok(json fields = json::object()) {
    // Overwrites any "ok" the fields carried, so every successful answer reports true.
    fields["ok"] = true;
    return fields;
}

json failure(std::string error) { return json{{"ok", false}, {"error", std::move(error)}}; }

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a peer that hung up fail with an error instead of raising
        // SIGPIPE; partial sends loop over the rest, and EINTR retries.
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) continue;
            // Any other error returns false, which ends the connection.
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<platform::DefaultsValue> defaultsValue(const json& value) {
    // Converts recursively; a single element that cannot be converted fails the whole value.
    switch (value.type()) {
    case json::value_t::boolean:
        return platform::DefaultsValue(value.get<bool>());
    case json::value_t::number_integer:
        return platform::DefaultsValue(value.get<long long>());
    case json::value_t::number_unsigned: {
        const auto n = value.get<std::uint64_t>();
        // Unsigned values above INT64_MAX are stored as doubles instead of being wrapped to
        // negative integers; e.g. 2^63 becomes the double 9.223372036854775808e18.
        if (n > static_cast<std::uint64_t>(INT64_MAX)) return platform::DefaultsValue(static_cast<double>(n));
        return platform::DefaultsValue(static_cast<long long>(n));
    }
    case json::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return platform::DefaultsValue(d);
    }
    case json::value_t::string:
        return platform::DefaultsValue(value.get<std::string>());
    case json::value_t::array: {
        platform::DefaultsValue::Array array;
        for (const auto& element : value) {
            auto converted = defaultsValue(element);
            if (!converted) return std::nullopt;
            array.push_back(std::move(*converted));
        }
        return platform::DefaultsValue(std::move(array));
    }
    case json::value_t::object: {
        platform::DefaultsValue::Dictionary dictionary;
        for (const auto& [key, element] : value.items()) {
            auto converted = defaultsValue(element);
            if (!converted) return std::nullopt;
            dictionary.emplace(key, std::move(*converted));
        }
        return platform::DefaultsValue(std::move(dictionary));
    }
    default:
        // Null, binary and discarded values have no user-defaults form.
        return std::nullopt;
    }
}

}  // namespace

// enable_shared_from_this lets the acceptor hand each connection task its own reference, so the
// State lives as long as any task does.
struct TestMode::State : std::enable_shared_from_this<TestMode::State> {
    fs::path directory;
    fs::path socketPath;
    platform::Simulation::Devices devices;
    // These references alias members of devices, so they stay valid exactly as long as the State
    // does.
    const std::shared_ptr<platform::SimulatedDesktop>& desktop = devices.desktop;
    const std::shared_ptr<platform::ScriptedLanguageModel>& model = devices.model;
    const std::shared_ptr<platform::SimulatedMicrophone>& microphone = devices.microphone;
    const std::shared_ptr<platform::SimulatedAudioEngine>& audio = devices.audio;
    const std::shared_ptr<platform::SimulatedSpeechAnalyzer>& speech = devices.speech;
    // -1 until open() has bound the socket and is listening on it.
    int listening = -1;
    // Read by the "key" wait so it stops waiting once the destructor starts.
    std::atomic<bool> ending{false};  // test mode is going: nothing waits any more
    // The acceptor and one task per connection. A connection's task ends
    // when its peer hangs up or when test mode ends (its socket shut down).
    platform::TaskGroup tasks;

    json handle(const json& line);
    json handleModel(const json& line);
    json handleMic(const json& line);
    json handleDefaults(const json& line);
    json handleToken(const json& line);
    std::string answer(std::string_view text);
    void accept(const std::stop_token& stop);
    void serve(int fd, const std::stop_token& stop);
};

// Each op checks its fields and returns a failure before touching the simulation; an unknown op
// gets an error naming it.
json TestMode::State::handle(const json& line) {
    if (!line.is_object()) return failure("a control line is one JSON object");
    const auto op = Commands::text(line, "op");
    if (!op) return failure("the line has no \"op\"");
    // Filled by the platform parsers and by speech->configure with their reason when they fail.
    std::string error;

    if (*op == "trust") {
        const auto on = Commands::flag(line, "on");
        if (!on) return failure("\"on\" must be a boolean");
        desktop->setTrusted(*on);
        return ok();
    }
    if (*op == "tap") {
        const auto allow = Commands::flag(line, "allow");
        if (!allow) return failure("\"allow\" must be a boolean");
        desktop->setTapAllowed(*allow);
        return ok();
    }
    if (*op == "app") {
        const auto name = Commands::text(line, "name");
        const auto pid = Commands::integer(line, "pid");
        if (!name) return failure("\"name\" must be a string");
        // Bounded by INT32_MAX because the pid is narrowed to int32 for setApplication; e.g. 0 and
        // 2147483648 are both refused.
        if (!pid || *pid <= 0 || *pid > INT32_MAX) return failure("\"pid\" must be a positive integer");
        desktop->setApplication(*name, static_cast<std::int32_t>(*pid));
        return ok();
    }
    if (*op == "field") {
        std::optional<platform::SimulatedField> field;
        // Only "none": true clears the field; false or an absent "none" parses the field from the
        // line.
        if (Commands::flag(line, "none") != std::optional(true)) {
            field = platform::parseSimulatedField(line, error);
            if (!field) return failure(error);
        }
        // A field cannot be set while no application is frontmost.
        if (!desktop->setField(std::move(field))) return failure("no application is frontmost");
        return ok();
    }
    if (*op == "key") {
        const auto event = platform::parseKeyEvent(line, error);
        if (!event) return failure(error);
        // The future resolves once the main run loop has handled the key, with whether it passed
        // through.
        auto passed = desktop->injectKey(*event);
        const auto until = std::chrono::steady_clock::now() + keyAnswerLimit;
        // Polled every 20 ms so that ending or the 5 s limit can end the wait, which a plain get()
        // would not allow.
        while (passed.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (ending.load() || std::chrono::steady_clock::now() > until) {
                return failure("the main run loop did not handle the key in time");
            }
        }
        return ok(json{{"passed", passed.get()}});
    }
    if (*op == "pasteboard") {
        const auto found = line.find("items");
        // A missing "items" is handed to the parser as null.
        const auto items = platform::parsePasteboardItems(found == line.end() ? json() : *found);
        if (!items) return failure("\"items\" must be an array of objects of strings");
        desktop->setPasteboardItems(*items);
        return ok();
    }
    if (*op == "state") {
        // Combines the desktop's state with the tap count, the model's prewarms, whether it is
        // generating, the prompts it was asked in order, and the recorded failures.
        json state = desktop->state();
        state["taps"] = desktop->taps();
        state["prewarms"] = model->prewarms();
        state["generating"] = model->running();
        json asked = json::array();
        for (const auto& prompt : model->asked()) asked.push_back(prompt.prompt);
        state["asked"] = std::move(asked);
        state["failures"] = failures();
        return ok(std::move(state));
    }
    if (*op == "model") return handleModel(line);
    if (*op == "mic") return handleMic(line);
    if (*op == "speech") {
        if (!speech->configure(line, error)) return failure(error);
        return ok();
    }
    if (*op == "defaults") return handleDefaults(line);
    if (*op == "token") return handleToken(line);
    return failure("unknown op \"" + *op + "\"");
}

json TestMode::State::handleModel(const json& line) {
    // Everything is checked before anything changes.
    std::optional<platform::ModelAvailability> availability;
    // A key present with a value that is not a string, or a name with no availability, fails
    // alike.
    if (line.contains("availability")) {
        const auto name = Commands::text(line, "availability");
        if (name) availability = platform::fromModelAvailabilityRaw(*name);
        if (!availability) return failure("\"availability\" names no availability");
    }
    std::optional<std::vector<std::string>> languages;
    if (line.contains("languages")) {
        languages = Commands::texts(line, "languages");
        if (!languages) return failure("\"languages\" must be an array of strings");
    }
    std::optional<std::string> reply;
    if (line.contains("reply")) {
        reply = Commands::text(line, "reply");
        if (!reply) return failure("\"reply\" must be a string");
    }
    std::optional<std::vector<std::string>> replies;
    if (line.contains("replies")) {
        // "reply" and "replies" exclude each other; "reply" is read first so this check can see
        // it.
        if (reply) return failure("give \"reply\" or \"replies\", not both");
        replies = Commands::texts(line, "replies");
        if (!replies || replies->empty()) return failure("\"replies\" must be a non-empty array of strings");
    }
    std::optional<std::string> errorName;
    if (line.contains("error")) {
        // A null "error" becomes the empty name, which is passed to setError without a lookup.
        if (line["error"].is_null()) {
            errorName = "";
        } else {
            errorName = Commands::text(line, "error");
            if (!errorName || (!errorName->empty() && !platform::modelErrorNamed(*errorName))) {
                return failure("\"error\" names no model error");
            }
        }
    }
    std::optional<double> pace;
    if (line.contains("pace")) {
        pace = Commands::number(line, "pace");
        // NaN and infinities fail the isfinite test, so only finite 0 to 60000 ms is accepted.
        if (!pace || !std::isfinite(*pace) || *pace < 0 || *pace > 60000) {
            return failure("\"pace\" must be milliseconds from 0 to 60000");
        }
    }

    if (availability) model->setAvailability(*availability);
    if (languages) model->setLanguages(*languages);
    if (reply) model->setReply(*reply);
    if (replies) model->setReplies(std::move(*replies));
    if (errorName) model->setError(std::string_view(*errorName));
    if (pace) {
        // Converted through a double duration so fractions are kept; e.g. 1.5 becomes 1500
        // microseconds before duration_cast truncates to the clock's tick.
        model->setPace(std::chrono::duration_cast<platform::Clock::Duration>(
            std::chrono::duration<double, std::milli>(*pace)));
    }
    return ok();
}

json TestMode::State::handleMic(const json& line) {
    std::optional<platform::MicrophonePermission> permission;
    if (line.contains("permission")) {
        const auto name = Commands::text(line, "permission");
        if (name) permission = platform::fromMicrophonePermissionRaw(*name);
        if (!permission) return failure("\"permission\" names no permission");
    }
    // The nested optional keeps three cases apart: no "file" key leaves the file as it is, null
    // sets no file, and a string sets that path.
    std::optional<std::optional<std::string>> file;
    if (line.contains("file")) {
        if (line["file"].is_null()) {
            file.emplace(std::nullopt);
        } else {
            const auto path = Commands::text(line, "file");
            if (!path) return failure("\"file\" must be a path or null");
            file.emplace(*path);
        }
    }
    std::optional<bool> fails;
    if (line.contains("fails")) {
        fails = Commands::flag(line, "fails");
        if (!fails) return failure("\"fails\" must be a boolean");
    }
    std::optional<double> speed;
    if (line.contains("speed")) {
        speed = Commands::number(line, "speed");
        // Negative, NaN and infinite speeds are refused; 0 is allowed.
        if (!speed || !std::isfinite(*speed) || *speed < 0) return failure("\"speed\" must be a number from 0");
    }

    // As in handleModel, nothing is applied until every given field has passed its check.
    if (permission) microphone->setPermission(*permission);
    if (file) audio->setFile(*file);
    if (fails) audio->setFails(*fails);
    if (speed) audio->setSpeed(*speed);
    return ok();
}

json TestMode::State::handleDefaults(const json& line) {
    const auto suiteName = Commands::text(line, "suite");
    const auto key = Commands::text(line, "key");
    if (!suiteName) return failure("\"suite\" must be a string");
    if (!key) return failure("\"key\" must be a string");
    std::optional<platform::DefaultsValue> value;
    // An absent or null "value" leaves the optional empty for replace, while a present value that
    // cannot be converted fails the line.
    if (const auto found = line.find("value"); found != line.end() && !found->is_null()) {
        value = defaultsValue(*found);
        if (!value) return failure("\"value\" cannot be stored in user defaults");
    }
    const auto suite = platform::Defaults::suite(*suiteName);
    // The suite is opened only after the line is fully checked, so a malformed line never opens or
    // writes one.
    if (!suite) return failure("the suite cannot be opened");
    if (!suite->replace(*key, value)) return failure("the suite could not be written");
    return ok();
}

json TestMode::State::handleToken(const json& line) {
    std::optional<std::string> expected;
    if (line.contains("expect")) {
        expected = Commands::text(line, "expect");
        if (!expected) return failure("\"expect\" must be a string");
    }
    // Asked the way the gateway asks for its bearer, so the whole relay is
    // exercised: "token" out on the pipe, the command "token" back.
    const auto gateway = std::dynamic_pointer_cast<HTTPCloudGateway>(Cloud::gateway());
    // Only an HTTPCloudGateway can be asked; any other gateway, or none, fails the line.
    if (!gateway) return failure("no cloud gateway is configured");
    const auto token = gateway->bearer();
    // The token itself never leaves the helper, not even here.
    json answer{{"token", token.has_value()}};
    // An absent token never matches a given expectation; "matches" is left out when no "expect"
    // was given.
    if (expected) answer["matches"] = token == expected;
    return ok(std::move(answer));
}

std::string TestMode::State::answer(std::string_view text) {
    const auto line = Pipe::parseLine(text);
    // A line that is not JSON, or not an object, gets the same failure handle() gives a
    // non-object.
    const json reply = line ? handle(*line) : failure("a control line is one JSON object");
    // error_handler_t::replace writes invalid UTF-8 in the answer as U+FFFD, so dumping an answer
    // that echoes bad input does not throw.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

void TestMode::State::accept(const std::stop_token& stop) {
    // Shutting down the listening socket wakes a blocked accept4, so a stop request ends this
    // loop.
    std::stop_callback stopping(stop, [this] { ::shutdown(listening, SHUT_RDWR); });
    for (;;) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // A failure after a stop request is that shutdown, not an error to retry.
            if (stop.stop_requested()) return;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // These errors mean the listening socket itself is no longer usable, so retrying
            // cannot help.
            if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK) return;
            // Out of descriptors and the like: give the process a moment.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Only the user who started the helper may drive its desktop.
        ucred peer{};
        socklen_t size = sizeof peer;
        // SO_PEERCRED reports the connecting process's credentials; a failed query is treated like
        // a foreign user and the connection is closed unanswered.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        // Each connection task keeps the State alive and serves until its peer hangs up or the
        // group asks it to stop.
        tasks.start([self = shared_from_this(), fd](std::stop_token token) { self->serve(fd, token); });
    }
}

void TestMode::State::serve(int fd, const std::stop_token& stop) {
    // The reader has no stop token of its own; shutting the socket down ends its read, so a stop
    // ends the loop.
    std::stop_callback hangUp(stop, [fd] { ::shutdown(fd, SHUT_RDWR); });
    // Control lines longer than 1 MiB are skipped whole rather than answered.
    LineReader reader(fd, std::size_t{1} << 20);
    while (auto line = reader.next()) {
        std::string reply = answer(*line);
        reply.push_back('\n');
        // A failed write means the peer is gone, so the connection ends and its descriptor is
        // closed.
        if (!writeAll(fd, reply)) break;
    }
    ::close(fd);
}

// --- TestMode -----------------------------------------------------------------

TestMode::TestMode(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<TestMode> TestMode::fromEnvironment() {
    const char* value = std::getenv(std::string(variable).c_str());
    // An unset or empty variable means no test mode; any other value is opened as the directory,
    // and open() may throw TestModeRefused.
    if (value == nullptr || *value == '\0') return nullptr;
    return open(value);
}

std::optional<std::string> TestMode::unsafe(const fs::path& directory) {
    struct stat info {};
    // lstat does not follow links, so a symlink to a directory is refused as not a directory.
    if (::lstat(directory.c_str(), &info) != 0) return "the directory does not exist";
    if (!S_ISDIR(info.st_mode)) return "not a directory (links are not followed)";
    if (info.st_uid != ::geteuid()) return "the directory belongs to another user";
    // Any group or other write bit refuses the directory; read bits are allowed.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "the directory is writable by others";
    return std::nullopt;
}

std::unique_ptr<TestMode> TestMode::open(const fs::path& directory) {
    if (auto why = unsafe(directory)) throw TestModeRefused(directory.string() + ": " + *why);
    auto state = std::make_shared<State>();
    state->directory = directory;
    state->socketPath = directory / socketName;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = state->socketPath.string();
    // sun_path has to hold the path and its terminating NUL, so a path of exactly its size is
    // already too long.
    if (path.size() >= sizeof address.sun_path) throw TestModeRefused(path + ": the socket path is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // A socket left by an earlier helper goes; anything else there stays.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        // Any other kind of file at the socket path makes open() refuse rather than delete it.
        if (!S_ISSOCK(existing.st_mode)) throw TestModeRefused(path + ": exists and is not a socket");
        ::unlink(path.c_str());
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw TestModeRefused("no socket: " + std::string(std::strerror(errno)));
    // Made 0600 from the start: there is no moment at which another user
    // could connect.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Saved right after bind, since chmod and listen below may overwrite errno.
    const int boundErrno = errno;
    ::umask(previous);
    // On any failure the descriptor is closed and the socket file unlinked before throwing.
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const std::string reason = std::strerror(bound != 0 ? boundErrno : errno);
        ::close(fd);
        ::unlink(path.c_str());
        throw TestModeRefused(path + ": " + reason);
    }
    state->listening = fd;

    // Installed only once the socket is listening, so a refused open changes no devices.
    platform::Simulation::install(state->devices);

    // The acceptor holds its own reference to the State.
    state->tasks.start([state](std::stop_token stop) { state->accept(stop); });
    return std::unique_ptr<TestMode>(new TestMode(std::move(state)));
}

TestMode::~TestMode() {
    // A "key" line waiting for the main run loop (no longer served) gives up
    // on its own within its limit; the group waits for that too.
    state_->ending.store(true);
    // The group is closed before the listening descriptor goes, while the acceptor may still be
    // using it.
    state_->tasks.close();
    ::close(state_->listening);
    ::unlink(state_->socketPath.c_str());
    // Uninstalled last, after the group of tasks that drive the simulated devices has been closed.
    platform::Simulation::uninstall();
}

// Lets callers in the process drive the same handlers without going through the socket.
json TestMode::handle(const json& line) { return state_->handle(line); }

std::string TestMode::answer(std::string_view line) { return state_->answer(line); }

const fs::path& TestMode::socketPath() const { return state_->socketPath; }

const std::shared_ptr<platform::SimulatedDesktop>& TestMode::desktop() const { return state_->desktop; }

}  // namespace velmoran::helper
