#pragma once
// The helper's test mode: VELMORAN_SIMULATION=<directory> swaps every
// platform stand-in for its scripted form (the simulated desktop, the
// scripted language model, microphone, audio engine and recogniser) and lets
// a test drive them through control lines on the Unix socket
// <directory>/desktop.sock: one JSON object per line, each answered with one
// JSON line, {"ok":true, …} or {"ok":false,"error":"…"}.
//
// The socket is the current user's alone: the directory must be theirs and
// writable by nobody else, the socket is made with mode 0600, and a peer of
// another user is turned away. Without the variable none of this exists.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace velmoran::platform {
class SimulatedDesktop;
class ScriptedLanguageModel;
class SimulatedMicrophone;
class SimulatedAudioEngine;
class SimulatedSpeechAnalyzer;
}  // namespace velmoran::platform

namespace velmoran::helper {

// Why test mode could not begin (an unsafe directory, a socket that cannot
// be made).
class TestModeRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TestMode {
public:
    static constexpr std::string_view variable = "VELMORAN_SIMULATION";
    static constexpr std::string_view socketName = "desktop.sock";
    // The helper's exit status when the variable names a directory it refuses.
    static constexpr int refusedStatus = 78;

    // Nothing when the variable is unset or empty. Otherwise switches the
    // process to the scripted stand-ins and listens; throws TestModeRefused.
    static std::unique_ptr<TestMode> fromEnvironment();
    // The same for a given directory.
    static std::unique_ptr<TestMode> open(const std::filesystem::path& directory);

    // Why the directory may not hold the socket, or nothing when it may: it
    // must be a directory (not a link to one) owned by the current user and
    // writable by no group or other user.
    static std::optional<std::string> unsafe(const std::filesystem::path& directory);

    // Answers one control line (already parsed).
    nlohmann::json handle(const nlohmann::json& line);
    // Answers one control line as it came, with its line of answer (no newline).
    std::string answer(std::string_view line);

    const std::filesystem::path& socketPath() const;
    const std::shared_ptr<platform::SimulatedDesktop>& desktop() const;

    // Stops listening and removes the socket.
    ~TestMode();
    TestMode(const TestMode&) = delete;
    TestMode& operator=(const TestMode&) = delete;

private:
    struct State;
    explicit TestMode(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace velmoran::helper
