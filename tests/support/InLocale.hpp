#pragma once
// The process's default locale set for one scope (what the current locale's
// measurement system and region read), put back when the scope ends.
#include <unicode/locid.h>

namespace velmoran::testing {

class InLocale {
public:
    explicit InLocale(const char* name) : saved_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~InLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved_, status);
    }
    InLocale(const InLocale&) = delete;
    InLocale& operator=(const InLocale&) = delete;

private:
    icu::Locale saved_;
};

}  // namespace velmoran::testing
