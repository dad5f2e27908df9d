#pragma once
// Script transforms of the platform's string-transform service, over ICU.
#include <string>
#include <string_view>

namespace velmoran::platform {

// Han characters written in Latin letters by their Mandarin reading, with
// tone marks (pinyin); every other character as it is. A character with
// several readings gets the one the transform's data give first.
std::string mandarinLatin(std::string_view text);
// Latin letters written in Hangul by the Unicode "Latin-Hangul" transform;
// the text unchanged when ICU lacks it.
std::string latinHangul(std::string_view text);
// Every script written in Latin letters by the "Any-Latin" transform; the
// text unchanged when ICU lacks it. Costly to make: one per thread.
std::string anyLatin(std::string_view text);

}  // namespace velmoran::platform
