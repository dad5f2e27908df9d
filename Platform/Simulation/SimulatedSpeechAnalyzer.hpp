#pragma once
// Speech analysis for tests and the helper's test mode.
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Audio/SpeechAnalyzer.hpp"

namespace velmoran::platform {

// A speech transcriber (no dictation transcriber) for every language, from a
// script:
// - "supported" false: no transcriber at all (the device hears nothing);
// - else "download" true: the language's assets must be fetched first, which
//   reports progress in quarters and installs them (or fails with
//   "downloadFails");
// - else "ready" true: the assets are installed;
// - else the language is not heard (no transcriber supports it).
// The analyzer hears "transcript": each non-empty buffer reveals one more word
// as a volatile result; finalizing gives the whole transcript as one final
// result ("fails" makes finalizing fail instead). It wants 16 kHz mono.
class SimulatedSpeechAnalyzer final : public SpeechAnalyzer,
                                      public std::enable_shared_from_this<SimulatedSpeechAnalyzer> {
public:
    struct Script {
        bool supported = true;
        bool ready = true;
        bool download = false;
        bool downloadFails = false;
        bool fails = false;
        std::string transcript;
    };

    SimulatedSpeechAnalyzer() = default;
    explicit SimulatedSpeechAnalyzer(Script script) : script_(std::move(script)) {}

    void setScript(Script script);
    Script script() const;
    // Applies the fields of a "speech" control line that are present
    // ("ready", "download", "transcript", "supported", "downloadFails",
    // "fails"); nothing (and an error naming the key) for a value of the
    // wrong type.
    bool configure(const nlohmann::json& line, std::string& error);

    int downloads() const;
    int analyses() const;

    bool speechTranscriberAvailable() override;
    std::optional<std::string> supportedLocale(TranscriberKind kind, std::string_view identifier) override;
    std::vector<std::string> installedLocales(TranscriberKind kind) override;
    std::vector<std::string> dictationSupportedLocales() override { return {}; }
    AssetStatus status(TranscriberKind kind, const std::string& locale) override;
    std::vector<std::string> reservedLocales() override;
    std::size_t maximumReservedLocales() override { return 4; }
    bool reserve(const std::string& locale) override;
    bool release(const std::string& locale) override;
    std::shared_ptr<AssetInstallationRequest> installationRequest(TranscriberKind kind,
                                                                  const std::string& locale) override;
    std::optional<AudioFormat> bestAudioFormat(TranscriberKind kind, const std::string& locale) override;
    std::shared_ptr<SpeechAnalysis> analyzer(TranscriberKind kind, const std::string& locale) override;

private:
    class Request;
    class Analysis;
    void installed(const std::string& locale);

    mutable std::mutex mutex_;
    Script script_;
    std::set<std::string> fetched_;  // locales downloaded since the script last asked for a download
    std::vector<std::string> reserved_;
    int downloads_ = 0;
    int analyses_ = 0;
};

}  // namespace velmoran::platform
