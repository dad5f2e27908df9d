#pragma once
// An audio engine for tests and the helper's test mode: plays an audio file,
// or buffers it is given, through the tap as if they came from a microphone.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Audio/AudioEngine.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Simulation/SimulatedMicrophone.hpp"

namespace velmoran::platform {

class SimulatedAudioEngine final : public AudioEngine {
public:
    explicit SimulatedAudioEngine(std::shared_ptr<Clock> clock = Clock::system());
    ~SimulatedAudioEngine() override;

    // --- the script -------------------------------------------------------------
    // The file each start plays from its beginning; nothing for no file. A
    // file that cannot be opened makes start() fail.
    void setFile(std::optional<std::string> path);
    // Buffers each start plays (when no file is set), in order.
    void setBuffers(std::vector<std::shared_ptr<const AudioBuffer>> buffers);
    // Whether start() fails.
    void setFails(bool fails);
    // 1 plays in real time on the clock, 2 twice as fast; 0 as fast as the
    // tap takes the buffers.
    void setSpeed(double speed);
    // The input format when neither a file nor buffers say otherwise.
    void setFormat(AudioFormat format);

    // Calls the tap with `buffer` on the calling thread, as the audio thread
    // would; false when no tap is installed.
    bool deliver(const AudioBuffer& buffer);

    // --- what happened ------------------------------------------------------------
    int starts() const;
    // Buffers the tap was given since the last start.
    int played() const;
    // Blocks (in real time, up to `timeout`) until the current source has
    // been played to its end.
    bool waitUntilPlayed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    // --- AudioEngine ----------------------------------------------------------------
    AudioFormat inputFormat() override;
    void installTap(std::uint32_t bufferSize, TapBlock block) override;
    void removeTap() override;
    void start() override;
    void stop() override;
    bool isRunning() const override;

private:
    void play(std::stop_token token, std::optional<std::string> file,
              std::vector<std::shared_ptr<const AudioBuffer>> buffers, double speed, std::uint32_t size);
    void pace(const AudioBuffer& buffer, double speed, std::stop_token token);
    bool callTap(const AudioBuffer& buffer);
    void markPlayed();

    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<std::string> file_;
    std::vector<std::shared_ptr<const AudioBuffer>> buffers_;
    bool fails_ = false;
    double speed_ = 1;
    AudioFormat format_ = AudioFormat::standard(48000, 1);
    std::shared_ptr<TapBlock> tap_;
    std::uint32_t bufferSize_ = 4096;
    bool running_ = false;
    bool done_ = false;
    int starts_ = 0;
    int played_ = 0;
    std::jthread player_;
    // A player stopped from inside its own tap cannot wait for itself; the
    // engine keeps it and joins it when it stops again or goes.
    std::jthread retired_;
};

// The test mode's "mic" control line: "permission" (a permission's case
// name), "file" (a path the engine plays, or null for none), "fails" (bool).
// Only the keys present change anything; a value of the wrong kind changes
// nothing at all and names the key in `error`.
bool configureMicrophone(const nlohmann::json& line, SimulatedMicrophone& microphone, SimulatedAudioEngine& engine,
                         std::string& error);

}  // namespace velmoran::platform
