#pragma once
// The containing app's half of voice typing through the app: it keeps the
// microphone open while the app may listen, answers the keyboard's commands
// with reports, publishes its own status, watches the keyboard's heartbeat
// during a dictation and closes itself when idle, lost or turned off.
//
// A dictation it hears is a stretch, named by the id of the start command
// that began it; at most one runs at a time. Everything here runs on the
// main queue, and every task holds the service weakly and checks after each
// wait that it is still about the same stretch.
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "VelmoranKit/Voice/VoiceChannel.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class VoiceService : public std::enable_shared_from_this<VoiceService> {
public:
    using Duration = platform::Clock::Duration;
    enum class State { off, ready, listening };

    // The channel starts over (old reports and beats go, a ready status turns
    // off) and the microphone's events reach the service while it lives.
    static std::shared_ptr<VoiceService> make(VoiceChannel channel, std::shared_ptr<VoiceMicrophone> microphone,
                                              std::shared_ptr<VoiceRecogniser> recogniser,
                                              std::function<bool()> allowed);
    ~VoiceService();
    VoiceService(const VoiceService&) = delete;
    VoiceService& operator=(const VoiceService&) = delete;

    // Read when the timer that uses them is armed. No idle limit: the
    // service never idles out and stays ready until the distant future.
    std::optional<Duration> idleLimit = std::chrono::seconds(300);
    Duration stretchLimit = std::chrono::seconds(300);
    Duration pickUp = std::chrono::seconds(5);
    Duration pulse = std::chrono::seconds(1);
    int missedPulses = 5;

    // Throws VoiceProblem(asleep) when the app may not listen, and the
    // microphone's own error when it does not open; nothing changes then.
    void open();
    void close(std::optional<VoiceProblem::Case> problem = std::nullopt);
    void has(const VoiceLanguage& language);
    // Reads the channel's command and handles it.
    void commandArrived();

    State state() const { return state_; }
    std::optional<platform::Date> until() const { return until_; }
    // Languages whose assets the recogniser missed during a stretch.
    const std::set<VoiceLanguage>& missing() const { return missing_; }
    // Fields told: "state", "until", "missing".
    platform::Observers& observers() { return observers_; }

    // The ids of the last 16 start commands handled, oldest first.
    const std::deque<std::string>& answered() const { return answered_; }
    static constexpr std::size_t answersKept = 16;
    // How long a stretch cut at its limit waits for the recogniser's last
    // words before it ends without them.
    static constexpr Duration lastWords = std::chrono::seconds(5);

private:
    VoiceService(VoiceChannel channel, std::shared_ptr<VoiceMicrophone> microphone,
                 std::shared_ptr<VoiceRecogniser> recogniser, std::function<bool()> allowed);

    struct Stretch {
        std::string id;
        std::uint64_t serial = 0;  // tells a later stretch of a reused id apart
        platform::MainTask task;
    };

    void setState(State state);
    void setUntil(std::optional<platform::Date> until);

    void microphone(const VoiceMicrophoneEvent& event);
    void touch();
    void rest();
    void countDown();
    void start(const VoiceCommand& command);
    void abandon();
    void drop();
    void finished(const std::string& id);
    void stayInTouch(const std::string& id);
    void stopPulse(const std::string& id);
    void report(const std::string& id, VoiceReport::Kind kind, std::string text,
                std::optional<VoiceProblem::Case> problem) const;
    void status(const VoiceStatus& status) const;
    bool isStretch(const std::string& id) const { return stretch_ && stretch_->id == id; }

    platform::MainTask hear(std::string id, std::uint64_t serial, std::shared_ptr<VoiceRecogniser> recogniser,
                            VoiceLanguage language, VoiceAudioStream audio);
    platform::MainTask idleOut(platform::Clock::Instant deadline);
    platform::MainTask limitStretch(std::string id, std::uint64_t serial, Duration limit);
    platform::MainTask beat(std::string id, std::uint64_t serial, Duration pulse, int missedPulses);

    State state_ = State::off;
    std::optional<platform::Date> until_;
    std::set<VoiceLanguage> missing_;

    VoiceChannel channel_;
    std::shared_ptr<VoiceMicrophone> microphone_;
    std::shared_ptr<VoiceRecogniser> recogniser_;
    std::function<bool()> allowed_;
    std::deque<std::string> answered_;
    std::optional<Stretch> stretch_;
    std::uint64_t stretches_ = 0;
    std::optional<VoiceProblem::Case> ending_;
    std::string lastHeard_;  // the running stretch's latest text
    platform::MainTask idle_;
    platform::MainTask limit_;
    platform::MainTask pulsing_;
    std::optional<platform::Clock::Instant> deadline_;
    bool interrupted_ = false;
    // The report removals: they run to the end even when the service goes.
    std::vector<platform::MainTask> removals_;
    platform::Observers observers_;
};

}  // namespace velmoran
