#include "Platform/Foundation/Locale.hpp"

#include <map>
#include <memory>
#include <mutex>

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/udisplaycontext.h>
#include <unicode/unistr.h>

namespace velmoran::platform {

namespace {

// Display-name tables are costly to build and immutable once built; one per
// locale is kept for the life of the process.
std::shared_ptr<const icu::LocaleDisplayNames> displayNames(const std::string& identifier) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const icu::LocaleDisplayNames>> made;
    std::lock_guard lock(mutex);
    const auto found = made.find(identifier);
    if (found != made.end()) return found->second;
    // Without substitution ICU answers "no name" instead of echoing the code.
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    std::shared_ptr<const icu::LocaleDisplayNames> names(
        icu::LocaleDisplayNames::createInstance(icu::Locale(identifier.c_str()), contexts, 1));
    if (made.size() < 64) made.emplace(identifier, names);
    return names;
}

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
    if (result.isBogus() || result.isEmpty()) return std::nullopt;
    std::string utf8;
    result.toUTF8String(utf8);
    return utf8;
}

}  // namespace velmoran::platform
