#pragma once
// The transcript a streamed cloud transcription adds up to, read from the
// relay's result messages: the parts the service declared final, in order,
// the interim part the next message may replace, and how far into the audio
// the final parts reach (where a lost stream's replay to the device starts).
// Shared by the receiving side, the sending side and an observer; each
// message is applied at once under the object's lock.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class DeepgramText {
public:
    // What the object holds, read at once under its lock.
    struct Parts {
        std::vector<std::string> finals;  // never an empty string
        std::string interim;
        double settledUntil = 0;  // seconds of streamed audio; never decreases
    };

    // A single space, or nothing for languages written without spaces.
    explicit DeepgramText(std::string joiner) : joiner_(std::move(joiner)) {}

    const std::string& joiner() const { return joiner_; }

    // The transcript so far after a result message with at least one
    // alternative (never final: only the recogniser ends a transcription);
    // nothing for any other message, which changes nothing. Never throws.
    std::optional<VoiceTranscript> take(std::string_view message);

    Parts parts() const;
    // The finals followed by the interim part, joined.
    std::string whole() const;
    // The finals joined: the text that will not change.
    std::string settled() const;
    double settledUntil() const;

private:
    // Under the lock.
    std::string withInterim() const;

    const std::string joiner_;
    mutable std::mutex lock_;
    Parts parts_;
    std::string settled_;  // the finals joined, kept as they come
};

}  // namespace velmoran
