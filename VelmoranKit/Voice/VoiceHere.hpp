#pragma once
// Listening inside the keyboard: opens the capture (with patience and one
// more try), passes its audio to the recogniser as it comes (streaming) or
// as one recording once the microphone closed (collecting), and tells one
// listener what it heard and how the dictation ended.
//
// Everything runs on the main queue. Work left over from an earlier
// dictation knows it by its round and does nothing. The static join() is
// also the joining rule of the recogniser that moves between the cloud and
// the device.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/VoiceLanguage.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class VoiceHere : public std::enable_shared_from_this<VoiceHere> {
public:
    struct Event {
        enum class Kind { heard, ended, failed, listening };
        Kind kind = Kind::listening;
        VoiceTranscript transcript;                              // heard only
        VoiceProblem::Case problem = VoiceProblem::Case::failed;  // ended and failed only

        static Event heard(VoiceTranscript transcript) { return {Kind::heard, std::move(transcript), {}}; }
        static Event ended(VoiceProblem::Case problem) { return {Kind::ended, {}, problem}; }
        static Event failed(VoiceProblem::Case problem) { return {Kind::failed, {}, problem}; }
        static Event listening() { return {}; }

        friend bool operator==(const Event& a, const Event& b);
    };
    using Say = std::function<void(const Event&)>;
    // Where steps are noted: the journal (name, measures, urgent) and the
    // system log (step, milliseconds).
    using Journal = std::function<void(const std::string&, const std::map<std::string, double>&, bool)>;
    using Log = std::function<void(const std::string&, long)>;

    static std::shared_ptr<VoiceHere> make(std::shared_ptr<VoiceCapture> capture,
                                           std::shared_ptr<VoiceRecogniser> recogniser);
    ~VoiceHere();
    VoiceHere(const VoiceHere&) = delete;
    VoiceHere& operator=(const VoiceHere&) = delete;

    // One attempt to open the capture may take this long.
    platform::Clock::Duration patience = std::chrono::seconds(12);
    // Attempts after the first.
    int retries = 1;
    // The longest listening, from the moment the capture opened.
    platform::Clock::Duration stretchLimit = std::chrono::seconds(300);
    // Keep the audio and transcribe it in one pass once the capture closed.
    bool collects = false;
    // The loudness of every buffer.
    std::function<void(float)> onSound;

    // The journal of the process, the system log and this process's memory
    // footprint in MB by default.
    Journal journal;
    Log log;
    std::function<std::optional<double>()> memory;

    const std::shared_ptr<VoiceCapture>& capture() const { return capture_; }
    const std::shared_ptr<VoiceRecogniser>& recogniser() const { return recogniser_; }

    // Begins a dictation; an earlier one ends without a word.
    void start(const VoiceLanguage& language, Say say);
    // Ends the current dictation without sending anything.
    void stop();
    // The user is done: closes the open capture; the final text follows.
    void finish();
    // Goes on listening in another language (streaming only).
    void turn(const VoiceLanguage& to);
    void warm();

    // Pieces joined left to right: the first non-empty one as it is, each
    // later one trimmed and spaced by VoiceText's rule.
    static std::string join(const std::vector<std::string>& pieces);
    // The problem behind an error name reported by a capture in a web page.
    static VoiceProblem problem(std::string_view page);

    // The syslog(3) line of a step.
    static void systemLog(const std::string& step, long ms);

private:
    struct Part {
        VoiceTranscript heard;
        platform::MainTask task;
    };

    VoiceHere(std::shared_ptr<VoiceCapture> capture, std::shared_ptr<VoiceRecogniser> recogniser);

    void open(int round);
    platform::MainTask opening(int round, int attempt);
    void couldNotOpen(std::exception_ptr error, int round, int attempt);
    void didNotOpen(const std::string& reason);
    bool opened(int round, int attempt);
    bool hand(const VoiceAudio& audio, int round);
    void soundOver(int round);
    void hear(const VoiceLanguage& language, int round, std::optional<std::vector<VoiceAudio>> recording);
    platform::MainTask hearing(VoiceLanguage language, int round, std::optional<VoiceAudioStream> live,
                               std::vector<VoiceAudio> recording, std::size_t index);
    platform::MainTask checkReady(VoiceLanguage language, int round);
    void hearAll(int round);
    void heard(const VoiceTranscript& transcript, std::size_t index);
    void close();
    void soundEnded(VoiceProblem::Case problem);
    void end();
    void fail(VoiceProblem::Case problem);
    void broke(VoiceProblem::Case problem);
    platform::MainTask after(platform::Clock::Duration wait, int round, std::function<void(VoiceHere&)> action);
    void note(const std::string& step, bool urgent = false);
    std::string text() const;
    std::string settled() const;
    bool allFinal() const;
    platform::Clock::Instant now() const;

    std::optional<platform::Clock::Instant> startedAt_;
    bool soundCame_ = false;
    bool wordsCame_ = false;
    std::shared_ptr<VoiceCapture> capture_;
    std::shared_ptr<VoiceRecogniser> recogniser_;
    Say say_;
    int round_ = 0;
    platform::MainTask opening_;
    int tries_ = 0;
    platform::MainTask waitingToOpen_;
    std::vector<platform::MainTask> limits_;
    std::vector<Part> parts_;
    std::optional<platform::Continuation<VoiceAudio>> feed_;
    std::vector<VoiceAudio> kept_;
    VoiceLanguage language_ = VoiceLanguage::english();
    bool isOpen_ = false;
    bool closed_ = false;
    std::optional<VoiceProblem::Case> ending_;
    // The threads that wait for the capture to open; last, so they go first.
    platform::TaskGroup starting_;
};

}  // namespace velmoran
