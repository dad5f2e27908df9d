#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

#include <memory>

#include "Platform/Runtime/Task.hpp"

namespace velmoran {

std::string_view rawValue(VoicePermission permission) {
    switch (permission) {
        case VoicePermission::unasked: return "unasked";
        case VoicePermission::granted: return "granted";
        case VoicePermission::denied: return "denied";
    }
    return "unasked";
}

std::optional<VoicePermission> fromVoicePermissionRaw(std::string_view raw) {
    for (auto p : {VoicePermission::unasked, VoicePermission::granted, VoicePermission::denied})
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

VoiceTranscriptStream VoiceRecogniser::transcribe(std::vector<VoiceAudio> recording, const VoiceLanguage& language) {
    auto [audio, feed] = platform::makeStream<VoiceAudio>();
    for (auto& piece : recording) feed.yield(std::move(piece));
    feed.finish();
    auto inner = std::make_shared<VoiceTranscriptStream>(transcribe(std::move(audio), language));

    auto [out, continuation] = platform::makeStream<VoiceTranscript>();
    // The reader stopping cancels the inner stream, which stops its work.
    continuation.onTermination([inner] { inner->cancel(); });
    collecting_.start([inner, continuation = continuation](std::stop_token token) {
        std::stop_callback going(token, [&continuation] { continuation.abandon(); });
        std::string latest;
        std::exception_ptr broke;
        try {
            while (auto transcript = inner->next()) latest = std::move(transcript->text);
        } catch (...) {
            broke = std::current_exception();
        }
        if (broke) {
            // The transcription's reader hears of it, once this thread's
            // catch has ended: the reader then frees the error it reads.
            continuation.fail(std::move(broke));
            return;
        }
        if (continuation.isCancelled()) return;
        continuation.yield(VoiceTranscript(latest, true, latest));
        continuation.finish();
    });
    return std::move(out);
}

}  // namespace velmoran
