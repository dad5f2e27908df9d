#include "VelmoranHelper/Voice.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Audio/AudioFile.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Field.hpp"
#include "VelmoranHelper/Pipe.hpp"
#include "VelmoranKit/Voice/SpeechAnalyzerRecogniser.hpp"

namespace velmoran::helper {

using platform::AudioBuffer;
using platform::Clock;

namespace {

void sayVoice(const char* event, nlohmann::json fields = nlohmann::json::object()) {
    fields["event"] = event;
    Pipe::say("voice", std::move(fields));
}

void sayError(const char* code) { sayVoice("error", {{"code", code}}); }

// Counts a file's buffers that are still alive anywhere downstream, so that
// the reader never runs more than a few buffers ahead of the transcription.
struct ReadAhead {
    std::mutex mutex;
    std::condition_variable_any freed;
    int outstanding = 0;

    bool acquire(int limit, std::stop_token token) {
        std::unique_lock lock(mutex);
        if (!freed.wait(lock, token, [&] { return outstanding < limit; })) return false;
        ++outstanding;
        return true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            --outstanding;
        }
        freed.notify_all();
    }
};

}  // namespace

std::shared_ptr<Voice> Voice::make(Parts parts) { return std::shared_ptr<Voice>(new Voice(std::move(parts))); }

Voice::Voice(Parts parts) : parts_(std::move(parts)) {
    recogniser_ = parts_.recogniser ? parts_.recogniser : std::make_shared<SpeechAnalyzerRecogniser>();
    clock_ = parts_.clock ? parts_.clock : Clock::system();
    if (!parts_.insert) parts_.insert = [](const std::string& text) { return Field::insertAtCaret(text); };
}

std::shared_ptr<platform::AudioEngine> Voice::engine() const {
    return parts_.engine ? parts_.engine : platform::AudioEngine::current();
}

std::shared_ptr<platform::Microphone> Voice::microphone() const {
    return parts_.microphone ? parts_.microphone : platform::Microphone::current();
}

void Voice::setLanguage(VoiceLanguage language) { language_ = std::move(language); }

void Voice::configCommand(const nlohmann::json& command) {
    // Taken as given, unchecked: a code nothing hears is reported when dictation starts.
    if (auto code = Commands::text(command, "voice")) setLanguage(VoiceLanguage(*code));
}

void Voice::fileCommand(const nlohmann::json& command) {
    if (auto path = Commands::text(command, "path")) play(*path);
}

void Voice::start() {
    VELMORAN_MAIN_THREAD_ONLY();
    if (on_) return;
    auto mic = microphone();
    switch (mic->permission()) {
        case platform::MicrophonePermission::notDetermined:
            mic->request();
            sayError("mic_ask");
            return;
        case platform::MicrophonePermission::denied:
        case platform::MicrophonePermission::restricted:
            sayError("mic_denied");
            return;
        case platform::MicrophonePermission::authorized:
            break;
    }

    on_ = true;
    auto [audio, feed] = platform::makeStream<VoiceAudio>();
    feed_ = feed;
    recording_ = engine();
    recording_->removeTap();
    std::weak_ptr<Voice> weak = weak_from_this();
    recording_->installTap(bufferFrames, [feed = feed, weak](const AudioBuffer& buffer) {
        // The engine reuses its buffer: keep a copy, never the original.
        auto copy = buffer.copy();
        if (!copy) return;
        feed.yield(VoiceAudio(copy));
        if (auto self = weak.lock()) self->tap(*copy);
    });
    recording_->prepare();
    try {
        recording_->start();
    } catch (const std::exception&) {
        on_ = false;
        recording_->removeTap();
        recording_.reset();
        feed.finish();
        feed_.reset();
        sayError("mic_failed");
        return;
    }
    sayVoice("start");
    hearing_ = hear(std::move(audio));
}

void Voice::stop() {
    VELMORAN_MAIN_THREAD_ONLY();
    if (!on_) return;
    on_ = false;
    if (recording_) {
        recording_->removeTap();
        recording_->stop();
        recording_.reset();
    }
    if (feed_) feed_->finish();
    feed_.reset();
    finish();
}

std::optional<double> Voice::level(const AudioBuffer& buffer) {
    const float* samples = buffer.floatChannel(0);
    if (!samples) return std::nullopt;
    std::uint32_t frames = buffer.frameLength();
    if (frames == 0) return std::nullopt;
    double sum = 0;
    std::size_t stride = buffer.stride();
    for (std::uint32_t i = 0; i < frames; ++i) {
        double x = samples[i * stride];
        sum += x * x;
    }
    double rms = std::sqrt(sum / frames);
    double value = (20 * std::log10(std::max(rms, 0.00001)) + 50) / 40;
    if (!std::isfinite(value)) return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

void Voice::tap(const AudioBuffer& buffer) {
    auto now = clock_->now();
    if (lastLevel_ && now - *lastLevel_ <= std::chrono::milliseconds(50)) return;
    if (!buffer.floatChannel(0)) return;
    lastLevel_ = now;
    if (auto value = level(buffer)) sayVoice("level", {{"level", *value}});
}

Voice::Hearing Voice::hear(VoiceAudioStream audio) {
    auto heard = std::make_shared<Heard>();
    auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
    auto task = tasks_.start([recogniser = recogniser_, language = language_, input, heard](std::stop_token token) {
        try {
            {
                // The recorder going stops the audio, and with it the transcription.
                std::stop_callback going(token, [input] { input->cancel(); });
                switch (recogniser->readiness(language, token)) {
                    case VoiceReadiness::unheard:
                    case VoiceReadiness::unsupported:
                        sayError("voice_unsupported");
                        throw platform::Cancelled{};
                    case VoiceReadiness::needsDownload:
                        sayVoice("preparing");
                        recogniser->prepare(
                            language, [](double fraction) { sayVoice("preparing", {{"progress", fraction}}); },
                            token);
                        break;
                    case VoiceReadiness::ready:
                        break;
                }
            }
            platform::checkCancelled(token);
            auto transcripts = recogniser->transcribe(std::move(*input), language);
            std::stop_callback stopTranscribing(token, [&transcripts] { transcripts.cancel(); });
            std::string latest;
            while (auto transcript = transcripts.next()) {
                latest = transcript->text;
                if (!transcript->isFinal) sayVoice("partial", {{"text", transcript->text}});
            }
            heard->text = std::move(latest);
        } catch (const platform::Cancelled&) {
            heard->cancelled = true;
            throw;
        } catch (...) {
            // Rule: a transcription that fails reaches the desktop app as
            // "voice_failed" (finish() sends it).
            heard->failed = true;
        }
    });
    return {task, heard};
}

void Voice::finish() {
    auto hearing = std::exchange(hearing_, std::nullopt);
    auto insert = parts_.insert;
    tasks_.start([hearing, insert](std::stop_token token) {
        std::string text;
        bool cancelled = false;
        bool failed = false;
        if (hearing) {
            hearing->task.wait();
            cancelled = hearing->heard->cancelled;
            failed = hearing->heard->failed;
            if (!cancelled && !failed) text = hearing->heard->text;
        }
        // The recorder is going: nothing is typed any more.
        if (token.stop_requested()) return;
        platform::MainQueue::shared().async([text = std::move(text), cancelled, failed, insert] {
            if (failed) {
                sayError("voice_failed");
                return;
            }
            std::string trimmed(platform::trimWhitespaceAndNewlines(text));
            if (cancelled || trimmed.empty()) {
                sayVoice("end", {{"inserted", false}});
                return;
            }
            bool inserted = insert(trimmed);
            sayVoice("end", {{"inserted", inserted},
                             {"length", static_cast<std::int64_t>(platform::characterCount(trimmed))}});
        });
    });
}

void Voice::play(const std::string& path) {
    VELMORAN_MAIN_THREAD_ONLY();
    if (on_) return;
    std::shared_ptr<platform::AudioFile> file;
    try {
        file = std::make_shared<platform::AudioFile>(path);
    } catch (const platform::AudioFileError&) {
        // Missing, a directory or device, not audio, empty or cut short: the
        // desktop app hears that it failed rather than nothing at all.
        sayError("voice_failed");
        return;
    }

    auto [audio, feed] = platform::makeStream<VoiceAudio>();
    auto window = std::make_shared<ReadAhead>();
    tasks_.start([file, window, feed = feed](std::stop_token stop) {
        // The reader of the audio stopping, or the recorder going, stops the reading.
        std::stop_callback going(stop, [&feed] { feed.abandon(); });
        auto token = feed.stopToken();
        std::exception_ptr broke;
        try {
            while (window->acquire(fileReadAhead, token)) {
                std::shared_ptr<AudioBuffer> raw = file->read(bufferFrames);
                if (!raw) {
                    window->release();
                    break;
                }
                // The count drops when the last holder lets the buffer go.
                std::shared_ptr<const AudioBuffer> counted(raw.get(), [raw, window](const AudioBuffer*) mutable {
                    raw.reset();
                    window->release();
                });
                if (!feed.yield(VoiceAudio(std::move(counted)))) break;
            }
            feed.finish();
        } catch (...) {
            broke = std::current_exception();
        }
        if (broke) {
            // Rule: a file that breaks off part of the way fails the
            // transcription, whose reader hears of it (outside the catch, so
            // the reader frees the error it reads).
            window->release();
            feed.fail(std::move(broke));
        }
    });

    sayVoice("start");
    hearing_ = hear(std::move(audio));
    finish();
}

}  // namespace velmoran::helper
