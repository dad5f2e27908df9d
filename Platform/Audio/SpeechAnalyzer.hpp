#pragma once
// The platform's on-device speech analysis, as the on-device recogniser asks
// for it: two kinds of transcriber (general speech, and dictation as the
// fallback), the locales each supports and has installed, the asset
// inventory (status, locale reservations with a limit, installation requests
// with observable progress), the audio format an analyzer wants, and the
// analyzer itself: audio buffers in, volatile and final results out, ending
// after the input has ended and been finalized.
//
// Locales are BCP 47 identifiers ("en-US"). This machine has no speech
// assets and no transcriber: MachineSpeechAnalyzer says so. Tests and the helper's
// test mode use SimulatedSpeechAnalyzer (Platform/Simulation). The process-wide one is
// SpeechAnalyzer::current().
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Audio/AudioBuffer.hpp"
#include "Platform/Runtime/Stream.hpp"

namespace velmoran::platform {

enum class TranscriberKind { speech, dictation };
enum class AssetStatus { unsupported, supported, downloading, installed };

class SpeechError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SpeechResult {
    std::string text;
    bool isFinal = false;
    friend bool operator==(const SpeechResult&, const SpeechResult&) = default;
};

using AnalyzerInput = std::shared_ptr<const AudioBuffer>;

// A request to fetch and install a transcriber's assets.
class AssetInstallationRequest {
public:
    virtual ~AssetInstallationRequest() = default;
    // Calls `fn` with the fraction completed (0 to 1) on every change, on any
    // thread, until observe(nullptr).
    virtual void observe(std::function<void(double)> fn) = 0;
    // Downloads and installs; throws on failure (Cancelled when the token stops it).
    virtual void downloadAndInstall(std::stop_token token) = 0;
};

// One analyzer over one transcriber module.
class SpeechAnalysis {
public:
    virtual ~SpeechAnalysis() = default;
    // Sets up for a format; may throw.
    virtual void prepareToAnalyze(const AudioFormat& format) = 0;
    // Starts reading the input; throws when the analyzer cannot start.
    virtual void start(Stream<AnalyzerInput> input) = 0;
    // The transcriber's results; ends after the analyzer has finished, or
    // fails. Taken once.
    virtual Stream<SpeechResult> results() = 0;
    // Waits until the input has ended and every buffer is analysed, then
    // ends the results; throws on failure.
    virtual void finalizeAndFinishThroughEndOfInput() = 0;
    // Stops at once; the results end without more.
    virtual void cancelAndFinishNow() = 0;
};

class SpeechAnalyzer {
public:
    virtual ~SpeechAnalyzer() = default;

    virtual bool speechTranscriberAvailable() = 0;
    // The supported locale equivalent to `identifier`, or nothing.
    virtual std::optional<std::string> supportedLocale(TranscriberKind kind, std::string_view identifier) = 0;
    virtual std::vector<std::string> installedLocales(TranscriberKind kind) = 0;
    virtual std::vector<std::string> dictationSupportedLocales() = 0;

    virtual AssetStatus status(TranscriberKind kind, const std::string& locale) = 0;
    virtual std::vector<std::string> reservedLocales() = 0;
    virtual std::size_t maximumReservedLocales() = 0;
    virtual bool reserve(const std::string& locale) = 0;
    virtual bool release(const std::string& locale) = 0;
    // nullptr when nothing is missing; throws when no request can be made.
    virtual std::shared_ptr<AssetInstallationRequest> installationRequest(TranscriberKind kind,
                                                                          const std::string& locale) = 0;

    virtual std::optional<AudioFormat> bestAudioFormat(TranscriberKind kind, const std::string& locale) = 0;
    virtual std::shared_ptr<SpeechAnalysis> analyzer(TranscriberKind kind, const std::string& locale) = 0;

    static std::shared_ptr<SpeechAnalyzer> current();
    // nullptr goes back to this machine's.
    static void setCurrent(std::shared_ptr<SpeechAnalyzer> analyzer);
};

// This machine: no transcriber of either kind, no locale, no assets.
class MachineSpeechAnalyzer final : public SpeechAnalyzer {
public:
    bool speechTranscriberAvailable() override { return false; }
    std::optional<std::string> supportedLocale(TranscriberKind, std::string_view) override { return std::nullopt; }
    std::vector<std::string> installedLocales(TranscriberKind) override { return {}; }
    std::vector<std::string> dictationSupportedLocales() override { return {}; }
    AssetStatus status(TranscriberKind, const std::string&) override { return AssetStatus::unsupported; }
    std::vector<std::string> reservedLocales() override { return {}; }
    std::size_t maximumReservedLocales() override { return 0; }
    bool reserve(const std::string&) override { return false; }
    bool release(const std::string&) override { return false; }
    std::shared_ptr<AssetInstallationRequest> installationRequest(TranscriberKind, const std::string&) override;
    std::optional<AudioFormat> bestAudioFormat(TranscriberKind, const std::string&) override { return std::nullopt; }
    std::shared_ptr<SpeechAnalysis> analyzer(TranscriberKind, const std::string&) override;
};

// A BCP 47 identifier for a locale identifier in either form ("en_US" and
// "en-US" both give "en-US"); empty when ICU makes nothing of it.
std::string bcp47(std::string_view identifier);
// The language code of a locale identifier ("en" for "en-US"); empty when it has none.
std::string languageCode(std::string_view identifier);

}  // namespace velmoran::platform
