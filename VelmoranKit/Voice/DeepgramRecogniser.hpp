#pragma once
// Dictation through the product's speech relay: audio streamed over a web
// socket as 16-bit 16 kHz mono frames, the relay's result messages read into
// transcripts, and a whole recording uploaded for a one-shot text. The
// recogniser holds no secret and no address: a door hands out access for
// each transcription and hears of refusals; a connector opens the sockets.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Voice/DeepgramSocket.hpp"
#include "VelmoranKit/Voice/DeepgramText.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"

namespace velmoran {

class DeepgramDoor {
public:
    virtual ~DeepgramDoor() = default;
    // The relay's address and the pass for one transcription; none when there is no usable pass.
    virtual std::optional<DeepgramAccess> access(std::stop_token stop = {}) = 0;
    // The relay refused with this HTTP status.
    virtual void refused(int status) = 0;
};

class DeepgramRecogniser : public VoiceRecogniser {
public:
    using Languages = std::function<std::vector<VoiceLanguage>()>;
    using HeardBy = std::function<void(const std::shared_ptr<DeepgramText>&)>;
    // Uploads the bytes with the request: the HTTP status (0 when the answer
    // is not HTTP) and the body. Throws transport failures.
    using Poster = std::function<std::pair<int, std::string>(const platform::Http::Request&, std::string_view bytes,
                                                             std::stop_token stop)>;

    // The languages the relay hears, those one multilingual stream may mix,
    // and those written without spaces (two-letter codes).
    static const std::set<std::string, std::less<>>& heard();
    static const std::set<std::string, std::less<>>& mixed();
    static const std::set<std::string, std::less<>>& unspaced();
    // What the relay receives: 16-bit signed samples, 16 kHz, mono, interleaved.
    static const platform::AudioFormat& format();

    DeepgramRecogniser(std::shared_ptr<DeepgramDoor> door, std::shared_ptr<DeepgramConnector> connector,
                       Languages languages, std::shared_ptr<platform::Clock> clock = platform::Clock::system());
    ~DeepgramRecogniser() override;

    const std::shared_ptr<DeepgramDoor>& door() const { return door_; }
    const std::shared_ptr<DeepgramConnector>& connector() const { return connector_; }
    const Languages& languages() const { return languages_; }
    const std::shared_ptr<platform::Clock>& clock() const { return clock_; }

    // How long to wait after the audio for the last results and the close.
    std::chrono::milliseconds settleWithin() const;
    void setSettleWithin(std::chrono::milliseconds value);
    void setHeardBy(HeardBy observer);
    void setPoster(Poster poster);

    VoiceReadiness readiness(const VoiceLanguage& language, std::stop_token token = {}) override;
    void prepare(const VoiceLanguage& language, const std::function<void(double)>& progress,
                 std::stop_token token = {}) override;
    VoiceTranscriptStream transcribe(VoiceAudioStream audio, const VoiceLanguage& language) override;
    using VoiceRecogniser::transcribe;

    // The batch upload of a whole recording; its text. Throws DeepgramError,
    // the converter's failure, the poster's failure or a body that does not
    // decode.
    std::string transcribed(const std::vector<VoiceAudio>& recording, const VoiceLanguage& language,
                            std::stop_token stop = {});

    // The stream request for an access and a language.
    platform::Http::Request request(const DeepgramAccess& access, const VoiceLanguage& language) const;

    // The service's code of a language ("en" of en-US, "no" of nb-NO).
    static std::string code(const VoiceLanguage& language);
    // The stream request turned into the batch upload's.
    static platform::Http::Request recording(platform::Http::Request request);
    // Channel 0's 16-bit samples as bytes; none for a buffer of other samples.
    static std::string bytes(const platform::AudioBuffer& buffer);

private:
    void stream(VoiceAudioStream& audio, const VoiceLanguage& language,
                const platform::Continuation<VoiceTranscript>& out, std::stop_token stop);

    const std::shared_ptr<DeepgramDoor> door_;
    const std::shared_ptr<DeepgramConnector> connector_;
    const Languages languages_;
    const std::shared_ptr<platform::Clock> clock_;
    mutable std::mutex settingsLock_;
    std::chrono::milliseconds settleWithin_{std::chrono::seconds(5)};
    HeardBy heardBy_;
    Poster poster_;
    // Last: every transcription's tasks use what is above.
    platform::TaskGroup tasks_;
};

}  // namespace velmoran
