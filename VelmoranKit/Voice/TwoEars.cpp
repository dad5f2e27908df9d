/*
 * Sends each transcription either to the cloud recogniser or to the device recogniser, and falls
 * back to the device when the cloud fails. For a streamed dictation, listen starts a feeding task
 * that converts every buffer into Kept and forwards the original to a fresh cloud recogniser. Its
 * reading loop passes on the cloud's transcripts and, from the holder's settled time, lets Kept
 * drop older audio. When the cloud stream throws, Kept stops dropping, the feed ends, and Kept's
 * replay from the settled sample feeds the device, whose text is joined behind the settled prefix.
 * A recording goes whole to the cloud, and whole to the device if that fails.
 */
#include "VelmoranKit/Voice/TwoEars.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Voice/VoiceConverter.hpp"
#include "VelmoranKit/Voice/VoiceHere.hpp"

namespace velmoran {

namespace {

// How far the replay producer may run ahead of the device reading it.
constexpr std::size_t replayAhead = 4;

// Records which ear served a transcription, as a diagnostics note that carries no values.
void noteEar(std::string_view name) { Diagnostics::shared().note(name, {}, {}, false); }

}  // namespace

// ---- HeardBox

std::shared_ptr<DeepgramText> TwoEars::HeardBox::text() const {
    std::lock_guard guard(lock_);
    return text_;
}

void TwoEars::HeardBox::setText(std::shared_ptr<DeepgramText> text) {
    std::lock_guard guard(lock_);
    text_ = std::move(text);
}

// ---- Kept

void TwoEars::Kept::dropFront(std::size_t n) {
    // Runs with lock_ held; callers clamp n to the kept count, so offset_ stays the absolute index
    // of samples_[first_].
    first_ += n;
    offset_ += static_cast<std::int64_t>(n);
    // Compacted once the dropped front outweighs what is kept, so each
    // sample is moved a bounded number of times.
    if (first_ > samples_.size() / 2) {
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(first_));
        first_ = 0;
    }
}

void TwoEars::Kept::add(const platform::AudioBuffer& buffer) {
    // Only channel 0 of an int16 buffer is read; a buffer without one adds nothing and wakes no
    // one.
    const std::int16_t* channel = buffer.int16Channel(0);
    if (!channel) return;
    {
        std::lock_guard guard(lock_);
        const std::size_t stride = buffer.stride();
        const std::uint32_t frames = buffer.frameLength();
        if (stride == 1) {
            samples_.insert(samples_.end(), channel, channel + frames);
        } else {
            // Interleaved data: every stride-th value belongs to channel 0.
            for (std::uint32_t i = 0; i < frames; ++i) samples_.push_back(channel[std::size_t{i} * stride]);
        }
        const std::size_t kept = samples_.size() - first_;
        // While the cloud lives the window is capped at liveCap, which is 120 s at 16 kHz.
        // Example: 1,920,100 kept drops the oldest 100. After setGone nothing is cut, so the
        // replay has the whole tail.
        if (!gone_ && kept > static_cast<std::size_t>(liveCap)) dropFront(kept - static_cast<std::size_t>(liveCap));
    }
    // Notified after unlocking, so the waking replay reader can take the lock at once.
    changed_.notify_all();
}

void TwoEars::Kept::end() {
    {
        std::lock_guard guard(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

void TwoEars::Kept::settled(std::int64_t until) {
    std::lock_guard guard(lock_);
    if (gone_) return;
    const std::int64_t kept = static_cast<std::int64_t>(samples_.size() - first_);
    // until - offset_ cannot overflow for an until below offset_: both are
    // far from the limits when offset_ counts real samples, but a huge until
    // is cut by the min first.
    const std::int64_t d = until <= offset_ ? 0 : (until - offset_ > kept ? kept : until - offset_);
    // A step must exceed leastDrop, one second of audio, so small settles do not shift the vector
    // on each transcript.
    if (d > leastDrop) dropFront(static_cast<std::size_t>(d));
}

void TwoEars::Kept::setGone() {
    std::lock_guard guard(lock_);
    gone_ = true;
}

bool TwoEars::Kept::isGone() const {
    std::lock_guard guard(lock_);
    return gone_;
}

std::int64_t TwoEars::Kept::offset() const {
    std::lock_guard guard(lock_);
    return offset_;
}

std::size_t TwoEars::Kept::count() const {
    std::lock_guard guard(lock_);
    return samples_.size() - first_;
}

VoiceAudio TwoEars::Kept::audio(std::span<const std::int16_t> samples) {
    const auto count = static_cast<std::uint32_t>(samples.size());
    // Capacity is at least one frame even for no samples; the frame length is then set to the true
    // count. A failed allocation yields an empty VoiceAudio.
    auto buffer = platform::AudioBuffer::make(DeepgramRecogniser::format(), std::max<std::uint32_t>(count, 1));
    if (!buffer) return VoiceAudio(nullptr);
    buffer->setFrameLength(count);
    std::copy(samples.begin(), samples.end(), buffer->int16Channel(0));
    return VoiceAudio(std::move(buffer));
}

VoiceAudioStream TwoEars::Kept::stream(std::int64_t start, platform::TaskGroup& owner) {
    return VoiceAudioStream::spawn(owner, [self = shared_from_this(), at = start](
                                              const platform::Continuation<VoiceAudio>& out) mutable {
        auto stop = out.stopToken();
        std::vector<std::int16_t> piece;
        // The producer waits until the reader is within replayAhead pieces and stops when
        // awaitRoom gives false.
        while (out.awaitRoom(replayAhead)) {
            {
                std::unique_lock guard(self->lock_);
                auto unread = [&] {
                    const std::int64_t kept = static_cast<std::int64_t>(self->samples_.size() - self->first_);
                    // A start behind the oldest kept sample counts from that sample, since the gap
                    // is clamped to zero.
                    return std::max<std::int64_t>(0, at - self->offset_) < kept;
                };
                // A stop makes wait return false and ends the producer without a final piece.
                if (!self->changed_.wait(guard, stop, [&] { return self->ended_ || unread(); })) return;
                if (!unread()) return;  // ended, and everything was read
                const std::size_t kept = self->samples_.size() - self->first_;
                const auto i = static_cast<std::size_t>(std::max<std::int64_t>(0, at - self->offset_));
                const std::size_t e = std::min(kept, i + static_cast<std::size_t>(replayPiece));
                const auto* base = self->samples_.data() + self->first_;
                piece.assign(base + i, base + e);
                // at stays absolute, so compaction between pieces does not move it. Example:
                // offset_ 16000, at 10000, kept 5000 gives i 0, e 1600, and at becomes 17600.
                at = self->offset_ + static_cast<std::int64_t>(e);
            }
            // Yielded outside the lock, so add is not blocked while the reader takes a piece.
            out.yield(audio(piece));
        }
    });
}

// ---- TwoEars

std::optional<std::int64_t> TwoEars::sampleAt(double seconds) {
    // Example: 1.5 s times 16000 gives sample 24000; the fraction of a sample is cut toward zero.
    const double samples = std::trunc(seconds * static_cast<double>(Kept::sampleRate));
    // Doubles at the edge of the range do not convert exactly: stay inside it.
    constexpr double limit = 9.2e18;
    if (!std::isfinite(samples) || samples > limit || samples < -limit) return std::nullopt;
    return static_cast<std::int64_t>(samples);
}

TwoEars::TwoEars(std::shared_ptr<DeepgramRecogniser> deepgram, std::shared_ptr<VoiceRecogniser> iphone,
                 UseDeepgram useDeepgram)
    : deepgram_(std::move(deepgram)), iphone_(std::move(iphone)), useDeepgram_(std::move(useDeepgram)) {}

// Closes the task group before any member its dictations use is destroyed.
TwoEars::~TwoEars() { tasks_.close(); }

bool TwoEars::cloudHears(const VoiceLanguage& language) const {
    // The cloud is chosen only when there is a relay, the owner's switch is present and says yes,
    // and the relay hears the language's code.
    return deepgram_ && useDeepgram_ && useDeepgram_() &&
           DeepgramRecogniser::heard().contains(DeepgramRecogniser::code(language));
}

VoiceReadiness TwoEars::readiness(const VoiceLanguage& language, std::stop_token token) {
    // The cloud's readiness counts only while the owner allows it; otherwise, or when the cloud is
    // not ready, the device decides.
    if (deepgram_ && useDeepgram_ && useDeepgram_() &&
        deepgram_->readiness(language, token) == VoiceReadiness::ready) {
        return VoiceReadiness::ready;
    }
    return iphone_->readiness(language, token);
}

void TwoEars::prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                      std::stop_token token) {
    // Only the device has assets to download or keep, so prepare, hasBetter and keep all go to it.
    iphone_->prepare(language, progress, token);
}

bool TwoEars::hasBetter(const VoiceLanguage& language) { return iphone_->hasBetter(language); }

void TwoEars::keep(const std::vector<VoiceLanguage>& languages) { iphone_->keep(languages); }

VoiceTranscriptStream TwoEars::transcribe(VoiceAudioStream audio, const VoiceLanguage& language) {
    if (!cloudHears(language)) {
        noteEar("voice.ear.iphone");
        return iphone_->transcribe(std::move(audio), language);
    }
    noteEar("voice.ear.deepgram");
    // Shared so that both the feeding task and its stop callback can reach the caller's stream.
    auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
    return VoiceTranscriptStream::spawn(tasks_, [this, input, language](const auto& out) {
        listen(input, language, out);
    });
}

void TwoEars::listen(const std::shared_ptr<VoiceAudioStream>& input, const VoiceLanguage& language,
                     const platform::Continuation<VoiceTranscript>& out) {
    auto kept = std::make_shared<Kept>();
    auto [feed, feedIn] = platform::makeStream<VoiceAudio>();

    // The feeding side keeps every buffer and forwards it while the cloud lives.
    auto feeding = tasks_.start([input, kept, feedIn = feedIn](std::stop_token stop) {
        // A stop cancels the caller's stream, so a blocked next() returns and the loop ends.
        std::stop_callback stopping(stop, [input] { input->cancel(); });
        VoiceConverter converter(DeepgramRecogniser::format());
        try {
            while (auto piece = input->next()) {
                // A buffer that cannot be converted is a fault, reported; a
                // replay lacks it, and the cloud still hears it.
                platform::catching([&] {
                    if (auto converted = converter.convert(piece->buffer())) kept->add(*converted);
                });
                // Once the cloud is gone, buffers are only kept for the replay and no longer
                // forwarded.
                if (!kept->isGone()) feedIn.yield(std::move(*piece));
            }
        } catch (...) {
            // The caller's audio failing ends the dictation's audio like its end.
            platform::handle(std::current_exception(), [](const platform::Cancelled&) {});
        }
        // The feed ends before Kept does, so the cloud and the replay both see the end of the
        // audio.
        feedIn.finish();
        kept->end();
    });
    // Cancels the feeding task on every way out of listen, including a throw or an early return.
    struct Stopping {
        platform::Task task;
        ~Stopping() { task.cancel(); }
    } stopFeeding{feeding};

    // A fresh recogniser per dictation, built from the shared relay's parts, so the setHeardBy
    // hook belongs to this dictation only.
    auto cloud = std::make_shared<DeepgramRecogniser>(deepgram_->door(), deepgram_->connector(),
                                                      deepgram_->languages(), deepgram_->clock());
    cloud->setSettleWithin(deepgram_->settleWithin());
    auto box = std::make_shared<HeardBox>();
    // The hook may run on another thread, so the holder is passed through the locked box.
    cloud->setHeardBy([box](const std::shared_ptr<DeepgramText>& text) { box->setText(text); });

    std::string lastSettled;
    bool lost = false;
    {
        auto heard = cloud->transcribe(std::move(feed), language);
        std::stop_callback readerGone(out.stopToken(), [&heard] { heard.cancel(); });
        try {
            while (auto transcript = heard.next()) {
                if (auto text = box->text()) {
                    auto at = sampleAt(text->settledUntil());
                    // The trim point is settleMargin samples (0.5 s) behind the settled sample;
                    // the bound keeps that subtraction from overflowing.
                    if (at && *at >= std::numeric_limits<std::int64_t>::min() + Kept::settleMargin) {
                        kept->settled(*at - Kept::settleMargin);
                    }
                }
                // Remembered for the fallback in case the cloud never handed over a holder.
                lastSettled = transcript->settled;
                out.yield(std::move(*transcript));
            }
        } catch (...) {
            // Any throw counts as loss of the cloud; a normal end of the stream leaves lost false.
            lost = true;
        }
    }
    // The fallback runs only after a loss, and never once the reader has cancelled.
    if (!lost || out.isCancelled()) return;

    // The cloud is lost: the device carries on from where the cloud had settled.
    auto holder = box->text();
    Diagnostics::shared().note("voice.deepgram.gone", {{"settled", holder ? 1.0 : 0.0}}, {}, true);
    // setGone comes first, so no further samples are dropped and the feeding task stops
    // forwarding.
    kept->setGone();
    feedIn.finish();
    const std::string prefix = holder ? holder->settled() : lastSettled;
    std::int64_t start = 0;
    // Example: a settled time of 3.2 s starts the replay at 51200. With no holder the start is 0,
    // which the replay clamps to the oldest kept sample.
    if (!prefix.empty() && holder) start = sampleAt(holder->settledUntil()).value_or(0);

    auto device = iphone_->transcribe(kept->stream(start, tasks_), language);
    std::stop_callback readerGone(out.stopToken(), [&device] { device.cancel(); });
    while (auto transcript = device.next()) {
        VoiceTranscript joined;
        joined.text = VoiceHere::join({prefix, transcript->text});
        joined.isFinal = transcript->isFinal;
        // A final device result settles the whole joined text; otherwise only the device's settled
        // part is joined to the prefix.
        joined.settled = transcript->isFinal ? joined.text : VoiceHere::join({prefix, transcript->settled});
        out.yield(std::move(joined));
    }
}

VoiceTranscriptStream TwoEars::transcribe(std::vector<VoiceAudio> recording, const VoiceLanguage& language) {
    if (!cloudHears(language)) {
        noteEar("voice.ear.iphone");
        return iphone_->transcribe(std::move(recording), language);
    }
    noteEar("voice.ear.deepgram.recording");
    auto kept = std::make_shared<std::vector<VoiceAudio>>(std::move(recording));
    return VoiceTranscriptStream::spawn(tasks_, [this, kept, language](const auto& out) {
        try {
            // The whole recording goes to the cloud, which answers with one final transcript.
            auto text = deepgram_->transcribed(*kept, language, out.stopToken());
            out.yield(VoiceTranscript(text, true, text));
            return;
        } catch (...) {
            // A cancelled reader gets no device fallback.
            if (out.isCancelled()) return;
        }
        Diagnostics::shared().note("voice.deepgram.gone", {{"recording", 1.0}}, {}, true);
        // The recording itself moves to the device, since nothing else uses it after this point.
        auto device = iphone_->transcribe(std::move(*kept), language);
        std::stop_callback readerGone(out.stopToken(), [&device] { device.cancel(); });
        while (auto transcript = device.next()) out.yield(std::move(*transcript));
    });
}

}  // namespace velmoran
