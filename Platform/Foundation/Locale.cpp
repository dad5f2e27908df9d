/*
 * Answers questions about one locale from ICU's data: names for languages and tags, the
 * identifier's language and region, its currency and measurement system, lowercasing and quotation
 * marks. Names come from display-name tables that are built once per locale and shared by every
 * call under a lock. The other answers open ICU's C or C++ locale data on each call. Identifiers
 * pass through icuIdentifier, so an empty one is read as "und", and readLocale also accepts BCP 47
 * tags with hyphens. A question ICU cannot answer yields nothing rather than a code or a guess,
 * except in measurementSystem, which falls back to metric, and lowercased, which falls back to the
 * root locale.
 */
#include "Platform/Foundation/Locale.hpp"

#include <map>
#include <memory>
#include <mutex>

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/ucurr.h>
#include <unicode/ulocdata.h>
#include <unicode/udisplaycontext.h>
#include <unicode/unistr.h>

namespace velmoran::platform {

namespace {

// Display-name tables are costly to build and immutable once built; one per
// locale is kept for the life of the process.
std::shared_ptr<const icu::LocaleDisplayNames> displayNames(const std::string& identifier) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const icu::LocaleDisplayNames>> made;
    // One lock covers both the lookup and the insertion, so two threads asking for the same new
    // locale do not both store a table.
    std::lock_guard lock(mutex);
    const auto found = made.find(identifier);
    if (found != made.end()) return found->second;
    // Without substitution ICU answers "no name" instead of echoing the code.
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    std::shared_ptr<const icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(icu::Locale(identifier.c_str()), contexts, 1));
    // Past 64 locales a table is still built and returned but not kept, which bounds the cache.
    // While there is room, a null table from a failed createInstance is kept like any other, so
    // that locale gets nothing on every later call.
    if (made.size() < 64) made.emplace(identifier, names);
    return names;
}

// ICU's C functions read an empty identifier as the process's own locale;
// the caller's empty locale means none in particular.
const char* icuIdentifier(const std::string& identifier) {
    return identifier.empty() ? "und" : identifier.c_str();
}

// True for 1 to 8 ASCII letters: "ko" and "haw" pass, while "pt-PT", "zh_Hans" and "" do not.
bool plainCode(std::string_view code) {
    if (code.empty() || code.size() > 8) return false;
    for (const char c : code) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> Locale::languageName(std::string_view code) const {
    // Only letters make a language code; anything else would be read by ICU
    // as a whole locale identifier.
    if (!plainCode(code)) return std::nullopt;
    const auto names = displayNames(identifier);
    if (!names) return std::nullopt;
    icu::UnicodeString result;
    names->languageDisplayName(std::string(code).c_str(), result);
    // A bogus or empty result is how a table built without substitution reports a code it has no
    // name for.
    if (result.isBogus() || result.isEmpty()) return std::nullopt;
    std::string utf8;
    result.toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> Locale::languageCode() const {
    const icu::Locale locale(icuIdentifier(identifier));
    // A bogus locale means ICU could not make anything of the identifier.
    if (locale.isBogus()) return std::nullopt;
    const std::string language = locale.getLanguage();
    if (language.empty()) return std::nullopt;
    return language;
}

std::optional<std::string> Locale::tagName(std::string_view tag) const {
    // Tags are limited to 32 characters of ASCII letters, digits and hyphens before ICU parses
    // them, so an identifier with underscores such as "pt_PT" is rejected here.
    if (tag.empty() || tag.size() > 32) return std::nullopt;
    for (const char c : tag) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(tag).c_str(), status);
    if (U_FAILURE(status) || locale.isBogus()) return std::nullopt;
    const auto names = displayNames(identifier);
    if (!names) return std::nullopt;
    icu::UnicodeString result;
    names->localeDisplayName(locale, result);
    if (result.isBogus() || result.isEmpty()) return std::nullopt;
    std::string utf8;
    result.toUTF8String(utf8);
    return utf8;
}

std::optional<std::string> Locale::regionCode() const {
    const icu::Locale locale(icuIdentifier(identifier));
    if (locale.isBogus()) return std::nullopt;
    const std::string region = locale.getCountry();
    if (region.empty()) return std::nullopt;
    return region;
}

std::optional<std::string> Locale::currencyCode() const {
    // A locale without a region has no currency of its own; ICU would
    // otherwise answer with an error or a guess.
    if (!regionCode()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UChar code[4] = {};
    // Four units leave room for a three-letter ISO 4217 code and its terminator; any other length,
    // as after an overflow, yields nothing.
    const int32_t length = ucurr_forLocale(icuIdentifier(identifier), code, 4, &status);
    if (U_FAILURE(status) || length != 3) return std::nullopt;
    std::string out;
    // The code is ASCII, so each UTF-16 unit narrows to one char unchanged.
    for (int32_t i = 0; i < length; ++i) out += static_cast<char>(code[i]);
    return out;
}

Locale::Measurement Locale::measurementSystem() const {
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(icuIdentifier(identifier), &status);
    // A failed lookup counts as metric, like every system other than the US and UK ones.
    if (U_FAILURE(status)) return Measurement::metric;
    if (system == UMS_US) return Measurement::us;
    if (system == UMS_UK) return Measurement::uk;
    return Measurement::metric;
}

namespace {

// A locale of an ICU identifier ("pt_PT") or of a BCP 47 tag ("pt-PT").
icu::Locale readLocale(const std::string& identifier) {
    // Only a hyphen marks a BCP 47 tag: "pt_PT" and "" take the ICU-identifier path, "pt-PT" goes
    // through forLanguageTag, and a tag that will not parse becomes the root locale.
    if (identifier.find('-') == std::string::npos) return icu::Locale(icuIdentifier(identifier));
    UErrorCode error = U_ZERO_ERROR;
    icu::Locale made = icu::Locale::forLanguageTag(identifier, error);
    if (U_FAILURE(error) || made.isBogus()) return icu::Locale::getRoot();
    return made;
}

std::optional<std::string> delimiter(const std::string& identifier, ULocaleDataDelimiterType type) {
    UErrorCode status = U_ZERO_ERROR;
    // The locale goes through readLocale so that BCP 47 tags work here too.
    ULocaleData* data = ulocdata_open(readLocale(identifier).getName(), &status);
    if (U_FAILURE(status) || !data) return std::nullopt;
    UChar mark[16] = {};
    status = U_ZERO_ERROR;
    const int32_t length = ulocdata_getDelimiter(data, type, mark, 16, &status);
    // Closed before the status is checked, so the data is released whether or not a delimiter was
    // found.
    ulocdata_close(data);
    // A mark longer than the 16-unit buffer reports a larger length and yields nothing rather than
    // a cut-off string.
    if (U_FAILURE(status) || length <= 0 || length > 16) return std::nullopt;
    std::string out;
    icu::UnicodeString(mark, length).toUTF8String(out);
    return out;
}

}  // namespace

std::string Locale::lowercased(std::string_view text) const {
    icu::Locale made = readLocale(identifier);
    // This also covers a bogus locale from the identifier path, so lowercasing always runs with
    // some locale.
    if (made.isBogus()) made = icu::Locale::getRoot();
    auto units = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    units.toLower(made);
    std::string out;
    units.toUTF8String(out);
    return out;
}

std::optional<std::string> Locale::quotationStart() const { return delimiter(identifier, ULOCDATA_QUOTATION_START); }

std::optional<std::string> Locale::quotationEnd() const { return delimiter(identifier, ULOCDATA_QUOTATION_END); }

}  // namespace velmoran::platform
