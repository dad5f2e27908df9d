#pragma once
// The test side of the helper's test mode: the control socket that drives
// the simulated desktop, and a helper started in test mode with it.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Json.hpp"

#include "tests/support/HelperProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::testing {

// One connection to <directory>/desktop.sock.
class DesktopControl {
public:
    using Millis = std::chrono::milliseconds;

    // Connects, retrying until `timeout` while the socket is not there yet.
    // Throws std::runtime_error when it cannot.
    explicit DesktopControl(const std::filesystem::path& socket, Millis timeout = Millis(5000));
    ~DesktopControl();
    DesktopControl(const DesktopControl&) = delete;
    DesktopControl& operator=(const DesktopControl&) = delete;

    // Sends the line as it is (a newline is added) and reads the one line of
    // answer; nullopt when none comes in time.
    std::optional<std::string> request(std::string_view line, Millis timeout = Millis(5000));
    // Sends one control object and returns the answer; throws when no answer
    // comes or it is not JSON.
    nlohmann::json send(const nlohmann::json& line, Millis timeout = Millis(5000));

private:
    int fd_ = -1;
    std::string pending_;
};

// A private directory (mode 0700) for a test, removed afterwards.
class PrivateDirectory {
public:
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The helper binary in test mode in a fresh home: started, its first
// "ready" read, and the control socket connected.
class SimulatedHelper {
public:
    explicit SimulatedHelper(const std::map<std::string, std::string>& environment = {});

    HelperProcess& helper() { return *helper_; }
    DesktopControl& desktop() { return *desktop_; }
    const std::filesystem::path& directory() const { return directory_.path(); }
    // The "ready" the helper sent at start-up.
    const nlohmann::json& firstReady() const { return ready_; }

    // The next message of the helper; throws when none comes in time.
    nlohmann::json next(HelperProcess::Millis timeout = HelperProcess::defaultTimeout);
    // Sends a command; throws when it cannot be written.
    void send(const nlohmann::json& command);
    // Sends a control line and throws unless it is answered with "ok" true.
    nlohmann::json control(const nlohmann::json& line);

    // A frontmost application with a focused text area holding `value`.
    void focus(const std::string& value, const std::string& app = "Notes");
    // Presses Option+Space, sends nothing else, and returns "hold" "down".
    nlohmann::json holdDown();
    // Lets go of Space and Option; returns "hold" "up".
    nlohmann::json holdUp();
    // The same key events without reading what the helper says about them.
    void pressHold();
    void releaseHold();

private:
    TempHome home_;
    PrivateDirectory directory_;
    std::unique_ptr<HelperProcess> helper_;
    nlohmann::json ready_;
    std::unique_ptr<DesktopControl> desktop_;
};

}  // namespace velmoran::testing
