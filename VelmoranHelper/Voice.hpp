#pragma once
// The helper's dictation: while Fn is held the microphone feeds the
// on-device recogniser, with the input level and the partial transcripts
// reported; on release the final transcript is typed at the caret of the
// focused field. "voiceFile" runs the same on an audio file. Everything
// reaches the desktop app as "voice" messages.
//
// start(), stop(), play() and the command handlers run on the main thread
// (checked in test builds). The tap runs on the audio engine's thread, the
// transcription and the file's reading on tasks of the recorder's group,
// and the insertion back on the main queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Audio/AudioBuffer.hpp"
#include "Platform/Audio/AudioEngine.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Audio/Microphone.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceLanguage.hpp"

namespace velmoran::helper {

class Voice : public std::enable_shared_from_this<Voice> {
public:
    // What the recorder works with; anything left empty takes the process's
    // own: the on-device recogniser over SpeechAnalyzer::current(), and
    // AudioEngine::current() and Microphone::current() looked up at each
    // start, the system clock, and Field::insertAtCaret.
    struct Parts {
        std::shared_ptr<VoiceRecogniser> recogniser;
        std::shared_ptr<platform::AudioEngine> engine;
        std::shared_ptr<platform::Microphone> microphone;
        std::shared_ptr<platform::Clock> clock;
        std::function<bool(const std::string& text)> insert;
    };

    // Frames per buffer of the microphone's tap and of a file's reading.
    static constexpr std::uint32_t bufferFrames = 4096;
    // Buffers of a file read ahead of the transcription at most: a long file
    // is streamed, never held whole.
    static constexpr int fileReadAhead = 16;

    static std::shared_ptr<Voice> make(Parts parts = {});

    // Fn held: starts recording (or reports why not).
    void start();
    // Fn released: stops recording and finishes the dictation.
    void stop();
    // Transcribes an audio file and types the result.
    void play(const std::string& path);

    // The command "voiceFile": plays "path" when it is a string.
    void fileCommand(const nlohmann::json& command);
    // The "voice" field of "config": the dictation language, when it is a
    // string.
    void configCommand(const nlohmann::json& command);

    void setLanguage(VoiceLanguage language);
    VoiceLanguage language() const { return language_; }
    bool isOn() const { return on_; }

    // The level message's value for a buffer's first channel: -50 dB and
    // below give 0, -10 dB and above 1. Nothing for a buffer without float samples.
    static std::optional<double> level(const platform::AudioBuffer& buffer);

    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

private:
    // How a transcription ended, set by its task before it finishes.
    struct Heard {
        std::string text;  // when it ended normally
        bool cancelled = false;
        bool failed = false;
    };
    struct Hearing {
        platform::Task task;
        std::shared_ptr<Heard> heard;
    };

    explicit Voice(Parts parts);

    void tap(const platform::AudioBuffer& buffer);
    Hearing hear(VoiceAudioStream audio);
    void finish();
    std::shared_ptr<platform::AudioEngine> engine() const;
    std::shared_ptr<platform::Microphone> microphone() const;

    Parts parts_;
    std::shared_ptr<VoiceRecogniser> recogniser_;
    std::shared_ptr<platform::Clock> clock_;
    std::shared_ptr<platform::AudioEngine> recording_;  // the engine of the current recording
    std::optional<platform::Continuation<VoiceAudio>> feed_;
    std::optional<Hearing> hearing_;
    std::optional<platform::Clock::Instant> lastLevel_;  // the audio thread's only
    bool on_ = false;
    VoiceLanguage language_ = VoiceLanguage::english();
    platform::TaskGroup tasks_;  // last: the dictation's work goes first
};

}  // namespace velmoran::helper
