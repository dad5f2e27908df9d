/*
 * Runs text through three ICU script transforms, each made lazily once per thread. Text goes
 * through UTF-16 because ICU transforms act on a UnicodeString. When ICU cannot create a
 * transform, its function gives the text back unchanged.
 */
#include "Platform/Foundation/Transliteration.hpp"

#include <memory>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace velmoran::platform {
namespace {

// A transliterator is not safe to share between threads, so each thread
// makes its own on first use; nullptr when ICU lacks the transform.
std::unique_ptr<icu::Transliterator> made(const char* id) {
    // Any failure status, warnings excluded, drops whatever ICU returned, so callers see only a
    // usable transform or null.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) t.reset();
    return t;
}

const icu::Transliterator* hanLatin() {
    // Each thread keeps its own instance for its lifetime. A creation that failed stays null for
    // that thread, and that thread does not try again.
    thread_local const std::unique_ptr<icu::Transliterator> transform = made("Han-Latin");
    return transform.get();
}

const icu::Transliterator* latinToHangul() {
    thread_local const std::unique_ptr<icu::Transliterator> transform = made("Latin-Hangul");
    return transform.get();
}

const icu::Transliterator* anyToLatin() {
    thread_local const std::unique_ptr<icu::Transliterator> transform = made("Any-Latin");
    return transform.get();
}

// A null transform makes this the identity on the bytes given.
std::string through(const icu::Transliterator* transform, std::string_view text) {
    if (transform == nullptr) return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    transform->transliterate(unicode);
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace

std::string mandarinLatin(std::string_view text) { return through(hanLatin(), text); }

std::string latinHangul(std::string_view text) { return through(latinToHangul(), text); }

std::string anyLatin(std::string_view text) { return through(anyToLatin(), text); }

}  // namespace velmoran::platform
