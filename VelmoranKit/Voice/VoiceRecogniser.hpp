#pragma once
// The one interface of every speech recogniser, the records voice code
// exchanges, and the two interfaces of where audio comes from.
//
// The recogniser's asynchronous operations are blocking calls here: callers
// run them on a task of their own. Each takes a stop token where waiting is
// involved. Transcriptions return a stream at once and do their work on a
// task that stops when the reader stops reading.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Runtime/Stream.hpp"
#include "VelmoranKit/Voice/VoiceAudio.hpp"
#include "VelmoranKit/Voice/VoiceLanguage.hpp"

namespace velmoran {

struct VoiceTranscript {
    std::string text;      // everything heard so far in this transcription
    bool isFinal = false;  // the last transcript of a transcription that ended normally
    std::string settled;   // the leading part of `text` that will not change

    VoiceTranscript() = default;
    // Without `settled`: the whole text when final, else nothing.
    VoiceTranscript(std::string text, bool isFinal, std::optional<std::string> settled = std::nullopt)
        : text(std::move(text)), isFinal(isFinal), settled(settled ? std::move(*settled) : (isFinal ? this->text : "")) {}

    friend bool operator==(const VoiceTranscript&, const VoiceTranscript&) = default;
};

enum class VoiceReadiness { ready, needsDownload, unheard, unsupported };

enum class VoicePermission { unasked, granted, denied };
std::string_view rawValue(VoicePermission permission);
// Exact and case-sensitive.
std::optional<VoicePermission> fromVoicePermissionRaw(std::string_view raw);

struct VoiceMicrophoneEvent {
    enum class Kind { ended, interrupted, lost };
    Kind kind = Kind::interrupted;
    bool mayResume = false;  // only for `ended`

    static VoiceMicrophoneEvent ended(bool mayResume) { return {Kind::ended, mayResume}; }
    static VoiceMicrophoneEvent interrupted() { return {Kind::interrupted, false}; }
    static VoiceMicrophoneEvent lost() { return {Kind::lost, false}; }

    friend bool operator==(const VoiceMicrophoneEvent& a, const VoiceMicrophoneEvent& b) {
        return a.kind == b.kind && (a.kind != Kind::ended || a.mayResume == b.mayResume);
    }
};

using VoiceAudioStream = platform::Stream<VoiceAudio>;
using VoiceTranscriptStream = platform::Stream<VoiceTranscript>;

class VoiceRecogniser {
public:
    virtual ~VoiceRecogniser() = default;

    // Never fails.
    virtual VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token token = {}) = 0;
    // Fetches what the language needs, reporting fractions 0..1 from any
    // thread; throws what kept it from being made ready (platform::Cancelled
    // when the token stops it).
    virtual void prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                         std::stop_token token = {}) = 0;
    // Transcripts of the audio, each the whole text so far; the last one of a
    // normal end is final and comes after the audio has ended. Failures end
    // the stream with the error.
    virtual VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage& language) = 0;
    // One final transcript of a whole recording (or the error): the audio is
    // queued in full, run through transcribe(), and only the latest text is kept.
    virtual VoiceTranscriptStream transcribe(std::vector<VoiceAudio> recording, const VoiceLanguage& language);
    virtual bool hasBetter(const VoiceLanguage& /*language*/) { return false; }
    virtual void keep(const std::vector<VoiceLanguage>& /*languages*/) {}

private:
    // The whole-recording transcriptions' own; a derived recogniser's work
    // belongs to a group of its own, which goes before this one.
    platform::TaskGroup collecting_;
};

// A capture started for one dictation.
class VoiceCapture {
public:
    virtual ~VoiceCapture() = default;
    // The captured audio, ending when the capture stops; throws the reason
    // the capture did not start.
    virtual VoiceAudioStream start() = 0;
    virtual void stop() = 0;
    // Called when the capture ends by itself (not through stop()).
    std::function<void(const VoiceProblem&)> onEnd;
    virtual void warm() {}
};

// A microphone a voice service keeps open across dictations.
class VoiceMicrophone {
public:
    virtual ~VoiceMicrophone() = default;
    virtual bool isOpen() const = 0;
    // Throws when the microphone cannot be opened.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual VoiceAudioStream audio() = 0;
    virtual void endAudio() = 0;
    // Called on interruptions and loss.
    std::function<void(const VoiceMicrophoneEvent&)> onEvent;
};

}  // namespace velmoran
