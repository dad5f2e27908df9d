#include "VelmoranKit/Voice/DeepgramRecogniser.hpp"

#include <condition_variable>
#include <cstring>
#include <exception>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Stream.hpp"
#include "VelmoranKit/Voice/VoiceConverter.hpp"

namespace velmoran {

namespace {

using Codes = std::set<std::string, std::less<>>;

const std::string closeStream = R"({"type":"CloseStream"})";

// The receiving side's end, awaited by the sending side.
struct Received {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr failure;
    bool timedOut = false;

    void finish(std::exception_ptr error) {
        std::lock_guard guard(lock);
        done = true;
        failure = std::move(error);
        changed.notify_all();
    }
};

// The default upload: one POST through a session of its own.
std::pair<int, std::string> post(const platform::Http::Request& request, std::string_view bytes,
                                 std::stop_token stop) {
    static platform::Http::Session session;
    auto upload = request;
    upload.body = std::string(bytes);
    std::string body;
    platform::Http::Handlers handlers;
    handlers.data = [&](std::string_view chunk) {
        body.append(chunk);
        return true;
    };
    auto response = session.send(upload, handlers, std::move(stop));
    return {response.status, std::move(body)};
}

}  // namespace

const Codes& DeepgramRecogniser::heard() {
    static const Codes codes{"af", "am", "ar", "as", "az", "be", "bg", "bn", "bs", "ca", "cs", "cy", "da", "de",
                             "el", "en", "es", "et", "eu", "fa", "fi", "fr", "gl", "gu", "ha", "he", "hi", "hr",
                             "hu", "hy", "id", "is", "it", "ja", "ka", "kk", "kn", "ko", "ky", "lt", "lv", "mk",
                             "ml", "mn", "mr", "ms", "ne", "nl", "no", "or", "pa", "pl", "ps", "pt", "ro", "ru",
                             "sd", "si", "sk", "sl", "sq", "sr", "sv", "sw", "ta", "te", "th", "tl", "tr", "uk",
                             "ur", "uz", "vi", "yo", "zh", "zu"};
    return codes;
}

const Codes& DeepgramRecogniser::mixed() {
    static const Codes codes{"af", "ar", "be", "bg", "bn", "bs", "ca", "cs", "da", "de", "el", "en", "es",
                             "et", "fa", "fi", "fr", "gl", "gu", "he", "hi", "hr", "hu", "id", "it", "ja",
                             "kn", "ko", "lt", "lv", "mk", "mr", "ms", "nl", "no", "pl", "pt", "ro", "ru",
                             "sk", "sl", "sr", "sv", "ta", "te", "th", "tl", "tr", "uk", "vi", "zh", "zu"};
    return codes;
}

const Codes& DeepgramRecogniser::unspaced() {
    static const Codes codes{"ja", "zh", "th"};
    return codes;
}

const platform::AudioFormat& DeepgramRecogniser::format() {
    static const platform::AudioFormat relay{platform::SampleFormat::int16, 16000, 1, true};
    return relay;
}

DeepgramRecogniser::DeepgramRecogniser(std::shared_ptr<DeepgramDoor> door,
                                       std::shared_ptr<DeepgramConnector> connector, Languages languages,
                                       std::shared_ptr<platform::Clock> clock)
    : door_(std::move(door)),
      connector_(std::move(connector)),
      languages_(std::move(languages)),
      clock_(std::move(clock)),
      poster_(post) {}

DeepgramRecogniser::~DeepgramRecogniser() { tasks_.close(); }

std::chrono::milliseconds DeepgramRecogniser::settleWithin() const {
    std::lock_guard guard(settingsLock_);
    return settleWithin_;
}

void DeepgramRecogniser::setSettleWithin(std::chrono::milliseconds value) {
    std::lock_guard guard(settingsLock_);
    settleWithin_ = value;
}

void DeepgramRecogniser::setHeardBy(HeardBy observer) {
    std::lock_guard guard(settingsLock_);
    heardBy_ = std::move(observer);
}

void DeepgramRecogniser::setPoster(Poster poster) {
    std::lock_guard guard(settingsLock_);
    poster_ = std::move(poster);
}

std::string DeepgramRecogniser::code(const VoiceLanguage& language) {
    auto code = platform::Locale{language.rawValue}.languageCode().value_or(language.rawValue);
    return code == "nb" ? "no" : code;
}

VoiceReadiness DeepgramRecogniser::readiness(const VoiceLanguage& language, std::stop_token) {
    return heard().contains(code(language)) ? VoiceReadiness::ready : VoiceReadiness::unheard;
}

void DeepgramRecogniser::prepare(const VoiceLanguage&, const std::function<void(double)>& progress,
                                 std::stop_token) {
    if (progress) progress(1.0);
}

platform::Http::Request DeepgramRecogniser::request(const DeepgramAccess& access,
                                                    const VoiceLanguage& language) const {
    const std::string main = code(language);
    std::vector<std::string> codes{main};
    for (const auto& other : languages_ ? languages_() : std::vector<VoiceLanguage>{}) {
        auto c = code(other);
        if (std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(std::move(c));
    }
    bool mixable = codes.size() >= 2 &&
                   std::all_of(codes.begin(), codes.end(), [](const auto& c) { return mixed().contains(c); });
    std::string query;
    if (mixable) {
        query = "language=multi";
        for (std::size_t i = 0; i < codes.size() && i < 5; ++i) query += "&language_hint=" + codes[i];
    } else {
        query = "language=" + main;
    }
    // The query given here is the whole query: one the address had goes.
    auto url = access.url.substr(0, access.url.find_first_of("?#"));
    platform::Http::Request request;
    request.url = url + "?" + query;
    request.timeout = std::chrono::seconds(10);
    request.headers = {{"Authorization", "Bearer " + access.bearer}};
    return request;
}

platform::Http::Request DeepgramRecogniser::recording(platform::Http::Request request) {
    auto colon = request.url.find("://");
    std::string scheme = colon == std::string::npos ? "" : request.url.substr(0, colon);
    std::string rest = colon == std::string::npos ? request.url : request.url.substr(colon + 3);
    auto pathEnd = rest.find_first_of("?#");
    std::string path = rest.substr(0, pathEnd);
    std::string tail = pathEnd == std::string::npos ? "" : rest.substr(pathEnd);
    const std::string stream = "/v1/voice/stream", transcribe = "/v1/voice/transcribe";
    for (auto at = path.find(stream); at != std::string::npos; at = path.find(stream, at + transcribe.size())) {
        path.replace(at, stream.size(), transcribe);
    }
    request.url = (scheme == "ws" ? "http://" : "https://") + path + tail;
    return request;
}

std::string DeepgramRecogniser::bytes(const platform::AudioBuffer& buffer) {
    const std::int16_t* samples = buffer.int16Channel(0);
    if (!samples || buffer.format().sampleFormat != platform::SampleFormat::int16) return {};
    std::string out(std::size_t{buffer.frameLength()} * 2, '\0');
    if (buffer.stride() == 1) {
        std::memcpy(out.data(), samples, out.size());
    } else {
        for (std::uint32_t i = 0; i < buffer.frameLength(); ++i) {
            std::memcpy(out.data() + std::size_t{i} * 2, samples + std::size_t{i} * buffer.stride(), 2);
        }
    }
    return out;
}

VoiceTranscriptStream DeepgramRecogniser::transcribe(VoiceAudioStream audio, const VoiceLanguage& language) {
    auto [out, continuation] = platform::makeStream<VoiceTranscript>();
    auto input = std::make_shared<VoiceAudioStream>(std::move(audio));
    // The reader stopping ends the wait for the next buffer at once.
    continuation.onTermination([input] { input->cancel(); });
    tasks_.start([this, input, language, continuation = continuation](std::stop_token stop) {
        // The recogniser going ends the transcription as the reader going would.
        std::stop_callback going(stop, [&continuation] { continuation.abandon(); });
        // A failure reaches the reader only once this thread's catch has
        // ended, so the reader frees the error it reads rather than this
        // thread freeing it under the reader.
        platform::feed(continuation, [&](const platform::Continuation<VoiceTranscript>& out) {
            stream(*input, language, out, out.stopToken());
        });
    });
    return std::move(out);
}

void DeepgramRecogniser::stream(VoiceAudioStream& audio, const VoiceLanguage& language,
                                const platform::Continuation<VoiceTranscript>& out, std::stop_token stop) {
    auto access = door_->access(stop);
    if (!access) throw DeepgramError::noAccess();
    std::shared_ptr<DeepgramSocket> socket;
    try {
        socket = connector_->connect(request(*access, language), stop);
    } catch (const DeepgramError& e) {
        if (e.kind() == DeepgramError::Case::refused) door_->refused(e.status());
        throw;
    }
    // Every way out closes the socket.
    struct Closing {
        std::shared_ptr<DeepgramSocket> socket;
        ~Closing() { socket->close(); }
    } closing{socket};

    auto text = std::make_shared<DeepgramText>(unspaced().contains(code(language)) ? "" : " ");
    HeardBy heardBy;
    std::chrono::milliseconds settle;
    {
        std::lock_guard guard(settingsLock_);
        heardBy = heardBy_;
        settle = settleWithin_;
    }
    if (heardBy) heardBy(text);

    auto received = std::make_shared<Received>();
    auto receiving = tasks_.start([socket, text, received, out](std::stop_token stop) {
        try {
            while (auto message = socket->receive(stop)) {
                if (auto transcript = text->take(*message)) out.yield(std::move(*transcript));
            }
            received->finish(nullptr);
        } catch (...) {
            received->finish(std::current_exception());
        }
    });

    VoiceConverter converter(format());
    while (!stop.stop_requested()) {
        auto piece = audio.next();
        if (!piece) break;
        auto converted = converter.convert(piece->buffer());
        if (!converted) continue;
        auto frame = bytes(*converted);
        if (!frame.empty()) socket->send(frame, stop);
    }
    if (stop.stop_requested()) {
        // Closed before the receiving side is cancelled, so that the relay
        // sees a normal closure rather than a broken connection.
        socket->close();
        receiving.cancel();
        out.finish();
        return;
    }
    socket->sendText(closeStream, stop);

    // The settle wait: the receiving side's end, or the time running out.
    auto timer = clock_->schedule(platform::Clock::later(clock_->now(), settle), [received] {
        std::lock_guard guard(received->lock);
        received->timedOut = true;
        received->changed.notify_all();
    });
    {
        std::unique_lock guard(received->lock);
        received->changed.wait(guard, [&] { return received->done || received->timedOut; });
    }
    timer->cancel();
    socket->close();
    receiving.cancel();
    std::exception_ptr failure;
    {
        std::lock_guard guard(received->lock);
        if (received->done) {
            failure = received->failure;
        } else {
            failure = std::make_exception_ptr(DeepgramError::closed("timeout"));
        }
    }
    if (failure) std::rethrow_exception(failure);
    auto whole = text->whole();
    out.yield(VoiceTranscript(whole, true, whole));
    out.finish();
}

std::string DeepgramRecogniser::transcribed(const std::vector<VoiceAudio>& recording, const VoiceLanguage& language,
                                            std::stop_token stop) {
    auto access = door_->access(stop);
    if (!access) throw DeepgramError::noAccess();
    VoiceConverter converter(format());
    std::string gathered;
    for (const auto& piece : recording) {
        if (auto converted = converter.convert(piece.buffer())) gathered += bytes(*converted);
    }
    if (gathered.empty()) return {};
    auto upload = DeepgramRecogniser::recording(request(*access, language));
    upload.method = "POST";
    upload.headers.emplace_back("Content-Type", "application/octet-stream");
    upload.timeout = std::chrono::milliseconds(
        static_cast<long long>((static_cast<double>(gathered.size()) / 32000.0 / 3.0 + 20.0) * 1000.0));
    Poster poster;
    {
        std::lock_guard guard(settingsLock_);
        poster = poster_;
    }
    auto [status, body] = poster(upload, gathered, stop);
    if (status != 200) {
        door_->refused(status);
        throw DeepgramError::refused(status);
    }
    // A body that does not decode fails with the decoder's error.
    auto answer = nlohmann::json::parse(body);
    return answer.at("text").get<std::string>();
}

}  // namespace velmoran
