/*
 * Turns keyboard language codes into dictation languages and readable names through ICU's
 * likely-subtags data. It also maps each VoiceProblem case to and from its case name for JSON and
 * for what(). Both directions walk the one names table, so a case and its name always pair the
 * same way.
 */
#include "VelmoranKit/Voice/VoiceLanguage.hpp"

#include <utility>

#include "Platform/Foundation/Json.hpp"
#include <unicode/uloc.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

using C = VoiceProblem::Case;
// Each case paired with its name; rawValue, fromVoiceProblemRaw and what() all read this table, so
// a case left out here reads as "failed" and its name does not parse.
constexpr std::array<std::pair<C, std::string_view>, 11> names{{
    {C::microphoneDenied, "microphoneDenied"},
    {C::languageMissing, "languageMissing"},
    {C::languageUnheard, "languageUnheard"},
    {C::unsupported, "unsupported"},
    {C::interrupted, "interrupted"},
    {C::asleep, "asleep"},
    {C::tooLong, "tooLong"},
    {C::failed, "failed"},
    {C::noMicrophoneHere, "noMicrophoneHere"},
    {C::didNotOpen, "didNotOpen"},
    {C::left, "left"},
}};

}  // namespace

namespace {

// A locale identifier run through one of ICU's likely-subtags operations;
// nothing when ICU cannot read it.
std::optional<std::string> likely(const std::string& tag, bool add) {
    UErrorCode status = U_ZERO_ERROR;
    char id[ULOC_FULLNAME_CAPACITY] = {};
    int32_t parsed = 0;
    uloc_forLanguageTag(tag.c_str(), id, sizeof id, &parsed, &status);
    // A tag ICU reads only in part names nothing it can expand.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || parsed != static_cast<int32_t>(tag.size()))
        return std::nullopt;
    // A fresh zeroed buffer and a reset status, so the second call does not inherit a warning from
    // the first.
    char out[ULOC_FULLNAME_CAPACITY] = {};
    status = U_ZERO_ERROR;
    if (add)
        uloc_addLikelySubtags(id, out, sizeof out, &status);
    else
        uloc_minimizeSubtags(id, out, sizeof out, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return std::nullopt;
    return std::string(out);
}

// Reads one component of an ICU locale id, language or country, through the given getter; a
// failure, or a result that filled the buffer unterminated, gives an empty string.
std::string part(const std::string& id, int32_t (*get)(const char*, char*, int32_t, UErrorCode*)) {
    UErrorCode status = U_ZERO_ERROR;
    char out[ULOC_FULLNAME_CAPACITY] = {};
    get(id.c_str(), out, sizeof out, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING) return {};
    return out;
}

}  // namespace

VoiceLanguage::VoiceLanguage(const KeyboardLanguage& keyboard) {
    // Traced for "ko": it expands to "ko_Kore_KR", giving language "ko" and region "KR", so
    // rawValue is "ko-KR" and the script is never copied. When ICU cannot read the code, expanded
    // is empty, the language falls back to keyboard.base() and no region is added.
    const std::string expanded = likely(keyboard.code, true).value_or(std::string());
    std::string language = part(expanded, uloc_getLanguage);
    if (language.empty()) language = keyboard.base();
    const std::string region = part(expanded, uloc_getCountry);
    rawValue = region.empty() ? language : language + "-" + region;
}

// Codes the catalogue does not know are dropped; order and repeats are kept.
std::vector<VoiceLanguage> VoiceLanguage::typed(const std::vector<std::string>& codes) {
    std::vector<VoiceLanguage> out;
    for (const auto& code : codes) {
        if (LanguageCatalog::info(code)) out.emplace_back(KeyboardLanguage{code});
    }
    return out;
}

std::string VoiceLanguage::name() const {
    // Minimizing first drops a region that is the likely one: "en-US" reduces to "en", while
    // "en-GB" stays "en_GB" and becomes "en-GB".
    if (auto minimal = likely(rawValue, false)) {
        std::string tag = platform::replacedAll(*minimal, "_", "-");
        if (auto shown = platform::Locale{Words::locale()}.tagName(tag)) return *shown;
    }
    return rawValue;
}

void to_json(nlohmann::json& json, const VoiceLanguage& language) { json = language.rawValue; }

void from_json(const nlohmann::json& json, VoiceLanguage& language) {
    language.rawValue = json.get<std::string>();
}

// The names are string literals, so the view's data ends in the terminator that what() needs.
const char* VoiceProblem::what() const noexcept { return rawValue(case_).data(); }

std::string_view rawValue(VoiceProblem::Case problem) {
    for (auto& [c, name] : names)
        if (c == problem) return name;
    return "failed";
}

std::optional<VoiceProblem::Case> fromVoiceProblemRaw(std::string_view raw) {
    for (auto& [c, name] : names)
        if (name == raw) return c;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const VoiceProblem& problem) { json = std::string(rawValue(problem.kind())); }

void from_json(const nlohmann::json& json, VoiceProblem& problem) {
    auto c = fromVoiceProblemRaw(json.get<std::string>());
    // A string that is no case name is refused with other_error 501; a value that is not a string
    // already throws from get.
    if (!c) throw nlohmann::json::other_error::create(501, "unknown voice problem", &json);
    problem = VoiceProblem(*c);
}

}  // namespace velmoran
