#pragma once
// Text basics over UTF-8 std::string. "Characters" are extended grapheme
// clusters (ICU break iterator); UTF-16 offsets appear only where a caller
// speaks them (Accessibility ranges, limits counted in UTF-16 units, regex
// ranges). Every function accepts any bytes: invalid UTF-8 is read as U+FFFD.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

// --- encoding -------------------------------------------------------------
bool isValidUtf8(std::string_view text);
// Replaces every invalid sequence with U+FFFD; valid text comes back as is.
std::string repairUtf8(std::string_view text);
std::u16string toUtf16(std::string_view text);
// Lone surrogates become U+FFFD.
std::string fromUtf16(std::u16string_view text);
std::u32string toUtf32(std::string_view text);
std::string fromUtf32(std::u32string_view text);
// Appends one scalar as UTF-8; a surrogate or a value past Unicode as U+FFFD.
void appendUtf8(std::string& out, char32_t scalar);
std::string fromScalar(char32_t scalar);
std::size_t utf16Length(std::string_view text);
// Offset conversions; an offset inside a sequence is rounded down to its start,
// one past the end gives the end. Ill-formed bytes count as the U+FFFD (one
// unit) that each maximal bad subpart reads as.
std::size_t utf16Offset(std::string_view text, std::size_t utf8Offset);
std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset);

// --- characters (extended grapheme clusters) -------------------------------
std::size_t characterCount(std::string_view text);
// The text split into characters, as views into `text`. The views always
// cover the original bytes end to end; an ill-formed sequence breaks as the
// U+FFFD it reads as, so its view holds the original bad bytes (repair first
// when the pieces must be valid UTF-8). Counts and cuts of a text agree with
// those of its repair.
std::vector<std::string_view> characters(std::string_view text);
// The first / last n characters (all of the text when it has fewer).
std::string_view prefixCharacters(std::string_view text, std::size_t n);
std::string_view suffixCharacters(std::string_view text, std::size_t n);
// Byte offset where character number n starts (text.size() when past the end).
std::size_t characterOffset(std::string_view text, std::size_t n);

// --- trimming ---------------------------------------------------------------
// Trimming works on scalars, as the platform's character-set trims do.
// White space: U+0009 and category Zs.
bool isWhitespace(char32_t c);
// White space and line breaks: the above plus U+000A..U+000D, U+0085, Zl, Zp.
bool isWhitespaceOrNewline(char32_t c);
std::string_view trimWhitespace(std::string_view text);
std::string_view trimWhitespaceAndNewlines(std::string_view text);
// True when the text is empty or holds only white space and line breaks.
bool isBlank(std::string_view text);

// --- case and normalization (locale-free) ----------------------------------
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// Unicode default case folding.
std::string caseFolded(std::string_view text);
// Case- and diacritic-insensitive folding: NFD, nonspacing marks (Mn)
// removed, case folded, NFC. Spacing marks stay: they are vowels in many scripts.
std::string folded(std::string_view text);
std::string nfc(std::string_view text);
// Compatibility composition: full-width letters and digits become ASCII,
// half-width kana full kana, ligatures and circled digits their letters.
std::string nfkc(std::string_view text);
std::string nfd(std::string_view text);
// The platform's string equality: canonically equivalent texts are equal.
bool canonicallyEqual(std::string_view a, std::string_view b);

// --- plain find and replace --------------------------------------------------
// Every occurrence of `what`, left to right and not overlapping, replaced by
// `with`; the replacement is never searched again. An empty `what` leaves the
// text as it is.
std::string replacedAll(std::string_view text, std::string_view what, std::string_view with = {});
// The parts in order with `separator` between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace velmoran::platform
