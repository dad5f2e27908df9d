#include "Platform/Foundation/Transliteration.hpp"

#include <memory>

#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace velmoran::platform {
namespace {

// A transliterator is not safe to share between threads, so each thread
// makes its own on first use; nullptr when ICU lacks the transform.
const icu::Transliterator* hanLatin() {
    thread_local const std::unique_ptr<icu::Transliterator> made = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8("Han-Latin"), UTRANS_FORWARD, status));
        if (U_FAILURE(status)) t.reset();
        return t;
    }();
    return made.get();
}

}  // namespace

std::string mandarinLatin(std::string_view text) {
    const icu::Transliterator* transform = hanLatin();
    if (transform == nullptr) return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    transform->transliterate(unicode);
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace velmoran::platform
