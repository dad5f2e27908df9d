#pragma once
// A recogniser that listens through the speech relay while its owner allows
// it and the relay hears the language, and on the device otherwise. While
// the cloud streams it keeps the dictation's audio (16 kHz 16-bit mono);
// when the cloud stream is lost it replays what it kept from the cloud's
// settled point to the device and carries on the same transcript there,
// with the text the cloud had settled in front. The reader sees one
// transcription and never the cloud's failure.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/DeepgramRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class TwoEars final : public VoiceRecogniser {
public:
    using UseDeepgram = std::function<bool()>;

    // The text holder the cloud recogniser hands over once its connection is open.
    class HeardBox {
    public:
        std::shared_ptr<DeepgramText> text() const;
        void setText(std::shared_ptr<DeepgramText> text);

    private:
        mutable std::mutex lock_;
        std::shared_ptr<DeepgramText> text_;
    };

    // The audio of one streamed dictation, by absolute sample index: trimmed
    // behind the cloud's settled point and capped while the cloud lives,
    // kept whole once it is gone. One replay reader at most.
    class Kept : public std::enable_shared_from_this<Kept> {
    public:
        static constexpr std::int64_t sampleRate = 16000;
        static constexpr std::int64_t settleMargin = 8000;
        static constexpr std::int64_t leastDrop = 16000;
        static constexpr std::int64_t liveCap = 1'920'000;
        static constexpr std::int64_t replayPiece = 1600;

        // Keeps channel 0 of a buffer of 16-bit samples; others are ignored.
        void add(const platform::AudioBuffer& buffer);
        void end();
        // Lets samples before the absolute index go (not after the cloud is gone).
        void settled(std::int64_t until);
        // The cloud is lost: nothing is dropped any more.
        void setGone();
        bool isGone() const;
        // The kept audio from `start` (the oldest kept sample when that has
        // gone) in pieces of at most replayPiece samples, then what is kept
        // later, until the end. Produced by a task of `owner`, at most a few
        // pieces ahead of the reader. The object must be held by a shared_ptr.
        VoiceAudioStream stream(std::int64_t start, platform::TaskGroup& owner);

        // A buffer in the cloud's format holding exactly these samples.
        static VoiceAudio audio(std::span<const std::int16_t> samples);

        std::int64_t offset() const;
        std::size_t count() const;

    private:
        mutable std::mutex lock_;
        std::condition_variable_any changed_;
        std::vector<std::int16_t> samples_;
        std::size_t first_ = 0;  // samples_[first_] is the sample at offset_
        std::int64_t offset_ = 0;
        bool ended_ = false;
        bool gone_ = false;

        void dropFront(std::size_t n);
    };

    // The sample index of a time in seconds: none when it is not finite or
    // does not fit.
    static std::optional<std::int64_t> sampleAt(double seconds);

    TwoEars(std::shared_ptr<DeepgramRecogniser> deepgram, std::shared_ptr<VoiceRecogniser> iphone,
            UseDeepgram useDeepgram);
    ~TwoEars() override;

    const std::shared_ptr<DeepgramRecogniser>& deepgram() const { return deepgram_; }
    const std::shared_ptr<VoiceRecogniser>& iphone() const { return iphone_; }

    VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token token = {}) override;
    void prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                 std::stop_token token = {}) override;
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage& language) override;
    VoiceTranscriptStream transcribe(std::vector<VoiceAudio> recording, const VoiceLanguage& language) override;
    bool hasBetter(const VoiceLanguage& language) override;
    void keep(const std::vector<VoiceLanguage>& languages) override;

private:
    bool cloudHears(const VoiceLanguage& language) const;
    void listen(const std::shared_ptr<VoiceAudioStream>& input, const VoiceLanguage& language,
                const platform::Continuation<VoiceTranscript>& out);

    const std::shared_ptr<DeepgramRecogniser> deepgram_;
    const std::shared_ptr<VoiceRecogniser> iphone_;
    const UseDeepgram useDeepgram_;
    // Last: every dictation's tasks use what is above.
    platform::TaskGroup tasks_;
};

}  // namespace velmoran
