/*
 * Simulates an audio input for tests. Setters record a script under mutex_. start() captures a
 * copy of the file path, buffers, speed and buffer size, then runs a jthread player that hands
 * each buffer to the tap and sleeps on the clock between buffers. When the player finishes, it
 * sets done_ and wakes waitUntilPlayed(). Script changes made after a start only take effect on
 * the next start. stop() can run on the player thread itself, from inside the tap; in that case
 * the thread is parked in retired_ and joined later.
 */
#include "Platform/Simulation/SimulatedAudioEngine.hpp"

#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Audio/AudioFile.hpp"

namespace velmoran::platform {

// A null clock falls back to the system clock.
SimulatedAudioEngine::SimulatedAudioEngine(std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : Clock::system()) {}

// Joining here means no player thread can call into the engine after it is destroyed.
SimulatedAudioEngine::~SimulatedAudioEngine() { stop(); }

void SimulatedAudioEngine::setFile(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    file_ = std::move(path);
}

void SimulatedAudioEngine::setBuffers(std::vector<std::shared_ptr<const AudioBuffer>> buffers) {
    std::lock_guard lock(mutex_);
    buffers_ = std::move(buffers);
}

void SimulatedAudioEngine::setFails(bool fails) {
    std::lock_guard lock(mutex_);
    fails_ = fails;
}

void SimulatedAudioEngine::setSpeed(double speed) {
    std::lock_guard lock(mutex_);
    // Zero or negative speeds become 0, and pace() treats 0 as "never wait".
    speed_ = speed > 0 ? speed : 0;
}

void SimulatedAudioEngine::setFormat(AudioFormat format) {
    std::lock_guard lock(mutex_);
    format_ = format;
}

int SimulatedAudioEngine::starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

int SimulatedAudioEngine::played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

bool SimulatedAudioEngine::waitUntilPlayed(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns false on timeout. Each start() resets done_, so this waits for the current run only.
    return changed_.wait_for(lock, timeout, [&] { return done_; });
}

AudioFormat SimulatedAudioEngine::inputFormat() {
    std::optional<std::string> file;
    {
        std::lock_guard lock(mutex_);
        // Buffers decide the format only when no file is set and the first buffer is non-null.
        if (!file_ && !buffers_.empty() && buffers_.front()) return buffers_.front()->format();
        if (!file_) return format_;
        file = file_;
    }
    // The path was copied so the file is opened without holding the mutex; a file that fails to
    // open falls back to format_.
    try {
        return AudioFile(*file).processingFormat();
    } catch (const AudioFileError&) {
        std::lock_guard lock(mutex_);
        return format_;
    }
}

void SimulatedAudioEngine::installTap(std::uint32_t bufferSize, TapBlock block) {
    std::lock_guard lock(mutex_);
    // An empty block clears the tap. A zero buffer size becomes 4096.
    tap_ = block ? std::make_shared<TapBlock>(std::move(block)) : nullptr;
    bufferSize_ = bufferSize > 0 ? bufferSize : 4096;
}

void SimulatedAudioEngine::removeTap() {
    std::lock_guard lock(mutex_);
    tap_.reset();
}

bool SimulatedAudioEngine::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void SimulatedAudioEngine::start() {
    // Stopping first means a restart never leaves two players running.
    stop();
    std::unique_lock lock(mutex_);
    // The count goes up before the failure checks, so failed starts are counted too.
    ++starts_;
    if (fails_) throw AudioEngineError("the audio input did not start");
    auto file = file_;
    if (file) {
        // The file is probed unlocked. If it throws, running_ stays false, because stop() already
        // cleared it.
        lock.unlock();
        try {
            AudioFile probe(*file);
        } catch (const AudioFileError& e) {
            throw AudioEngineError(e.what());
        }
        lock.lock();
    }
    running_ = true;
    done_ = false;
    played_ = 0;
    // The thread gets copies, so later setter calls cannot change a run in progress.
    player_ = std::jthread([this, file, buffers = buffers_, speed = speed_, size = bufferSize_](std::stop_token token) {
        play(token, file, buffers, speed, size);
    });
}

void SimulatedAudioEngine::stop() {
    std::jthread player;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        // player_ is moved out under the lock but joined outside it. The player's callTap and
        // markPlayed take mutex_, so joining under the lock would deadlock.
        player = std::move(player_);
    }
    std::jthread earlier;
    if (player.joinable()) {
        player.request_stop();
        // A thread cannot join itself. A stop from inside the tap parks the player in retired_ and
        // hands any previously retired thread to `earlier` for joining.
        if (player.get_id() == std::this_thread::get_id()) {
            std::lock_guard lock(mutex_);
            earlier = std::exchange(retired_, std::move(player));
        } else {
            player.join();
        }
    }
    {
        std::lock_guard lock(mutex_);
        // A retired player is joined on the next stop from any other thread.
        if (retired_.joinable() && retired_.get_id() != std::this_thread::get_id()) earlier = std::move(retired_);
    }
    if (earlier.joinable() && earlier.get_id() != std::this_thread::get_id()) earlier.join();
}

bool SimulatedAudioEngine::deliver(const AudioBuffer& buffer) { return callTap(buffer); }

// The tap is copied under the lock and called without it. This lets the tap call stop() or
// removeTap(), and the shared_ptr keeps the block alive meanwhile. played_ counts only buffers a
// tap actually received.
bool SimulatedAudioEngine::callTap(const AudioBuffer& buffer) {
    std::shared_ptr<TapBlock> tap;
    {
        std::lock_guard lock(mutex_);
        tap = tap_;
    }
    if (!tap) return false;
    (*tap)(buffer);
    std::lock_guard lock(mutex_);
    ++played_;
    return true;
}

void SimulatedAudioEngine::markPlayed() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

void SimulatedAudioEngine::pace(const AudioBuffer& buffer, double speed, std::stop_token token) {
    if (speed <= 0) return;
    // For example, a buffer whose seconds() is 0.5 at speed 2 sleeps 0.25 s. Passing the token
    // lets stop() cut the sleep short.
    auto seconds = buffer.seconds() / speed;
    clock_->sleep(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)), token);
}

void SimulatedAudioEngine::play(std::stop_token token, std::optional<std::string> file,
                                std::vector<std::shared_ptr<const AudioBuffer>> buffers, double speed,
                                std::uint32_t size) {
    if (file) {
        try {
            AudioFile audio(*file);
            // One buffer, reused for every delivery, as a real input does.
            auto buffer = AudioBuffer::make(audio.processingFormat(), size);
            // A read of zero frames ends the file. The stop token is checked on every pass.
            while (buffer && !token.stop_requested() && audio.read(*buffer, size) > 0) {
                callTap(*buffer);
                pace(*buffer, speed, token);
            }
        } catch (const AudioFileError&) {
            // A file that breaks off mid-way ends the input like the end of the file.
        }
    } else {
        for (auto& buffer : buffers) {
            if (token.stop_requested()) break;
            // Null buffers are skipped without being counted.
            if (!buffer) continue;
            callTap(*buffer);
            pace(*buffer, speed, token);
        }
    }
    // This also runs after a stop mid-way, so waiters are released either way.
    markPlayed();
}

// Every key is validated before anything is applied, so an error leaves the microphone and engine
// unchanged.
bool configureMicrophone(const nlohmann::json& line, SimulatedMicrophone& microphone, SimulatedAudioEngine& engine,
                         std::string& error) {
    if (!line.is_object()) {
        error = "the line is not an object";
        return false;
    }
    std::optional<MicrophonePermission> permission;
    if (line.contains("permission")) {
        // A non-string value and an unknown case name both leave permission empty and fail below.
        if (line["permission"].is_string()) permission = fromMicrophonePermissionRaw(line["permission"].get<std::string>());
        if (!permission) {
            error = "\"permission\" must be notDetermined, denied, restricted or authorized";
            return false;
        }
    }
    if (line.contains("file") && !line["file"].is_string() && !line["file"].is_null()) {
        error = "\"file\" must be a path or null";
        return false;
    }
    if (line.contains("fails") && !line["fails"].is_boolean()) {
        error = "\"fails\" must be a boolean";
        return false;
    }
    if (permission) microphone.setPermission(*permission);
    if (line.contains("file"))
        engine.setFile(line["file"].is_string() ? std::optional(line["file"].get<std::string>()) : std::nullopt);
    if (line.contains("fails")) engine.setFails(line["fails"].get<bool>());
    return true;
}

}  // namespace velmoran::platform
