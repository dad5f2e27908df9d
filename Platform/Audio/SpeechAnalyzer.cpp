/*
 * Converts locale identifiers between ICU and BCP 47 forms through ICU's C API. It also keeps the
 * process-wide analyzer in a mutex-guarded static that starts as the machine analyzer, whose
 * analyses refuse to start.
 */
#include "Platform/Audio/SpeechAnalyzer.hpp"

#include <algorithm>
#include <utility>

#include <unicode/uloc.h>


namespace velmoran::platform {

namespace {

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SpeechAnalyzer>& currentAnalyzer() {
    static std::shared_ptr<SpeechAnalyzer> analyzer = std::make_shared<MachineSpeechAnalyzer>();
    return analyzer;
}

// ICU's own form of an identifier given in either form.
std::string icuIdentifier(std::string_view identifier) {
    std::string text(identifier);
    // Without a hyphen the text is taken as already in ICU form ("en_US", "en") and is passed on
    // unchecked.
    if (text.find('-') == std::string::npos) return text;
    char out[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t parsed = 0;
    uloc_forLanguageTag(text.c_str(), out, sizeof out, &parsed, &status);
    // A result that filled the buffer with no terminator counts as failure, so callers get an
    // empty string rather than a clipped identifier.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    return out;
}

class NoAnalysis final : public SpeechAnalysis {
public:
    void prepareToAnalyze(const AudioFormat&) override {}
    // Throwing here is how callers learn there is no transcriber, since prepareToAnalyze accepts
    // any format.
    void start(Stream<AnalyzerInput>) override { throw SpeechError("no speech analyzer on this machine"); }
    Stream<SpeechResult> results() override { return {}; }
    void finalizeAndFinishThroughEndOfInput() override {}
    void cancelAndFinishNow() override {}
};

}  // namespace

std::string bcp47(std::string_view identifier) {
    std::string icu = icuIdentifier(identifier);
    if (icu.empty()) return {};
    char out[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_toLanguageTag(icu.c_str(), out, sizeof out, false, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    std::string tag = out;
    // "und" is the tag for an undetermined language; an identifier that yields only that is
    // reported as empty.
    return tag == "und" ? std::string() : tag;
}

std::string languageCode(std::string_view identifier) {
    std::string icu = icuIdentifier(identifier);
    if (icu.empty()) return {};
    char out[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(icu.c_str(), out, sizeof out, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    return out;
}

std::shared_ptr<SpeechAnalyzer> SpeechAnalyzer::current() {
    std::lock_guard lock(currentMutex());
    return currentAnalyzer();
}

void SpeechAnalyzer::setCurrent(std::shared_ptr<SpeechAnalyzer> analyzer) {
    if (!analyzer) analyzer = std::make_shared<MachineSpeechAnalyzer>();
    std::lock_guard lock(currentMutex());
    currentAnalyzer() = std::move(analyzer);
}

std::shared_ptr<AssetInstallationRequest> MachineSpeechAnalyzer::installationRequest(TranscriberKind,
                                                                                     const std::string&) {
    // Throws rather than returning nullptr, which callers would read as every asset already being
    // installed.
    throw SpeechError("this machine has no speech assets to install");
}

std::shared_ptr<SpeechAnalysis> MachineSpeechAnalyzer::analyzer(TranscriberKind, const std::string&) {
    return std::make_shared<NoAnalysis>();
}

}  // namespace velmoran::platform
