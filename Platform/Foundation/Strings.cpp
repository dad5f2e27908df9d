/*
 * Converts, measures, slices, trims, changes the case of and normalises UTF-8 text, and repairs
 * ill-formed bytes the same way everywhere: nextScalar and previousScalar decode with ICU's U8
 * macros and turn each bad sequence into U+FFFD. Character functions walk the text through
 * CharacterBoundaries, which steps through ASCII by hand and through other text with a per-thread
 * ICU grapheme iterator over a UTF-16 copy, mapping unit indices back to byte offsets.
 * Normalisation fetches ICU's three normalisers once under one static. Many functions take a fast
 * path when every byte is ASCII.
 */
#include "Platform/Foundation/Strings.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <memory>

namespace velmoran::platform {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Also true for the empty text, so empty input takes every ASCII fast path below.
bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Decodes the scalar at `i` and advances past it. An ill-formed sequence
// yields U+FFFD and advances by its maximal subpart, so every function here
// repairs the same way and one bad byte never swallows good text after it.
char32_t nextScalar(std::string_view text, std::size_t& i) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto at = static_cast<int32_t>(i);
    UChar32 c;
    // U8_NEXT reads no further than length, sets c negative for an ill-formed sequence and leaves
    // at just past the bytes it consumed.
    U8_NEXT(s, at, length, c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? replacementCharacter : static_cast<char32_t>(c);
}

// Decodes the scalar that ends at `i` and moves back to its start.
char32_t previousScalar(std::string_view text, std::size_t& i) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    auto at = static_cast<int32_t>(i);
    UChar32 c;
    // U8_PREV stops at offset 0, so it never reads before the buffer; it steps back over one
    // scalar or one ill-formed piece.
    U8_PREV(s, 0, at, c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? replacementCharacter : static_cast<char32_t>(c);
}

}  // namespace

void appendUtf8(std::string& out, char32_t c) {
    // Values past U+10FFFF and lone surrogates have no UTF-8 form, so they become U+FFFD; for
    // example 0xD800 is written as EF BF BD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacementCharacter;
    // Worked example for the two-byte branch: U+00E9 gives 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 =
    // 0xA9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

void appendUtf16(std::u16string& out, char32_t c) {
    // Callers here pass scalars from nextScalar. A value at or above 0x10000 becomes a lead and
    // trail surrogate pair.
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(static_cast<char16_t>(U16_LEAD(c)));
        out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
}

icu::UnicodeString toUnicode(std::string_view text) {
    icu::UnicodeString result;
    // Passing a capacity to getBuffer and then calling releaseBuffer(0) reserves text.size() units
    // but leaves the string empty. UTF-8 never needs more UTF-16 units than it has bytes.
    result.getBuffer(static_cast<int32_t>(text.size()));  // reserve
    result.releaseBuffer(0);
    // Decoding through nextScalar gives the same U+FFFD repair as every other function here.
    for (std::size_t i = 0; i < text.size();) result.append(static_cast<UChar32>(nextScalar(text, i)));
    return result;
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The grapheme break iterator is costly to make, so each thread keeps one.
icu::BreakIterator* characterIterator() {
    // Being thread_local, threads never share an iterator's text or position. If ICU fails, the
    // pointer stays null for that thread and callers step by scalars instead.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

// Character boundaries of a text, as byte offsets into the original bytes.
// ASCII needs no tables (CR LF is its only multi-byte cluster); anything else
// is decoded once to UTF-16 with a map back to byte offsets, so ill-formed
// bytes break exactly as their U+FFFD would and every boundary lands on the
// start of an original sequence.
class CharacterBoundaries {
public:
    explicit CharacterBoundaries(std::string_view text) : text_(text), ascii_(isAscii(text)) {
        if (ascii_) return;
        units_.getBuffer(static_cast<int32_t>(text.size()));
        units_.releaseBuffer(0);
        byteOffsets_.reserve(text.size() + 1);
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t start = i;
            const char32_t c = nextScalar(text, i);
            units_.append(static_cast<UChar32>(c));
            byteOffsets_.push_back(static_cast<uint32_t>(start));
            // Each UTF-16 unit gets one byte offset. A supplementary scalar fills two units, so
            // its start is pushed twice: for "é😀" (2 + 4 bytes) the map ends up 0, 2, 2, 6.
            if (c >= 0x10000) byteOffsets_.push_back(static_cast<uint32_t>(start));
        }
        // The extra final entry maps the end index, so a break after the last unit gives
        // text.size().
        byteOffsets_.push_back(static_cast<uint32_t>(text.size()));
        iterator_ = characterIterator();
        // The iterator is per thread, so two live instances on one thread would share it; each
        // function here keeps only one alive at a time.
        if (iterator_ != nullptr) iterator_->setText(units_);
    }
    CharacterBoundaries(const CharacterBoundaries&) = delete;
    CharacterBoundaries& operator=(const CharacterBoundaries&) = delete;
    ~CharacterBoundaries() {
        // Leave no reference to our buffer in the shared iterator.
        if (iterator_ != nullptr) iterator_->setText(icu::UnicodeString());
    }

    // Positions at the start; next() gives each following boundary, or npos.
    std::size_t first() {
        position_ = 0;
        // The ICU iterator is moved as well, so its position stays in step with position_.
        if (!ascii_ && iterator_ != nullptr) iterator_->first();
        return 0;
    }
    std::size_t last() {
        position_ = text_.size();
        if (!ascii_ && iterator_ != nullptr) iterator_->last();
        return position_;
    }
    std::size_t next() {
        // At the end, npos tells callers to stop.
        if (position_ >= text_.size()) return npos;
        if (ascii_) {
            // In ASCII only CR followed by LF forms one character, so that step is two bytes and
            // every other step is one.
            position_ += (text_[position_] == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n') ? 2 : 1;
        } else if (iterator_ == nullptr) {
            nextScalar(text_, position_);  // no break data: fall back to scalars
        } else {
            // A DONE from ICU becomes npos through toBytes. position_ then lies past the end, so
            // later calls also return npos.
            position_ = toBytes(iterator_->next());
        }
        return position_;
    }
    std::size_t previous() {
        if (position_ == 0) return npos;
        if (ascii_) {
            // Steps back over CR LF as a unit, mirroring next().
            position_ -= (position_ >= 2 && text_[position_ - 1] == '\n' && text_[position_ - 2] == '\r') ? 2 : 1;
        } else if (iterator_ == nullptr) {
            previousScalar(text_, position_);
        } else {
            position_ = toBytes(iterator_->previous());
        }
        return position_;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    std::size_t toBytes(int32_t unitIndex) const {
        if (unitIndex == icu::BreakIterator::DONE) return npos;
        // unitIndex runs from 0 to units_.length(), and byteOffsets_ covers that whole range with
        // one entry per unit plus the end.
        return byteOffsets_[static_cast<std::size_t>(unitIndex)];
    }

    std::string_view text_;
    bool ascii_;
    icu::UnicodeString units_;
    std::vector<uint32_t> byteOffsets_;
    icu::BreakIterator* iterator_ = nullptr;
    std::size_t position_ = 0;
};

// The values index the array in normalizerOf, so their order must match it: nfc, nfd, nfkc.
enum class Form { nfc, nfd, nfkc };

// ICU makes each normaliser once, behind atomics of its own that a thread
// sanitizer cannot see; fetching the three under one static of ours orders
// every later use after their making where it can be seen. Null when ICU
// could not make one.
const icu::Normalizer2* normalizerOf(Form form) {
    static const std::array<const icu::Normalizer2*, 3> made = [] {
        auto fetched = [](auto get) -> const icu::Normalizer2* {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Normalizer2* out = get(status);
            return U_FAILURE(status) ? nullptr : out;
        };
        return std::array<const icu::Normalizer2*, 3>{
            fetched([](UErrorCode& s) { return icu::Normalizer2::getNFCInstance(s); }),
            fetched([](UErrorCode& s) { return icu::Normalizer2::getNFDInstance(s); }),
            fetched([](UErrorCode& s) { return icu::Normalizer2::getNFKCInstance(s); })};
    }();
    return made[static_cast<std::size_t>(form)];
}

std::string normalized(std::string_view text, Form form) {
    // NFC, NFD and NFKC all leave ASCII unchanged, so it is copied without calling ICU.
    if (isAscii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = normalizerOf(form);
    // Without a normaliser the text is only repaired, not normalised.
    if (!normalizer) return repairUtf8(text);
    // Repairing first hands ICU well-formed UTF-8, so bad bytes turn into U+FFFD here as they do
    // elsewhere.
    const std::string repaired = repairUtf8(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(repaired.size()));
    normalizer->normalizeUTF8(0, repaired, sink, nullptr, status);
    // On failure the caller gets the repaired input rather than a partial result.
    if (U_FAILURE(status)) return repaired;
    return out;
}

}  // namespace

// --- encoding -------------------------------------------------------------

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // ASCII bytes skip the macro; only lead bytes at or above 0x80 are decoded.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const auto* s = reinterpret_cast<const uint8_t*>(text.data());
        auto at = static_cast<int32_t>(i);
        UChar32 c;
        U8_NEXT(s, at, static_cast<int32_t>(text.size()), c);
        if (c < 0) return false;
        i = static_cast<std::size_t>(at);
    }
    return true;
}

std::string repairUtf8(std::string_view text) {
    // Valid text is copied unchanged; only ill-formed text is re-encoded.
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // Each bad byte can grow to three bytes of U+FFFD, so the reserve is a hint, not a bound.
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) appendUtf8(out, nextScalar(text, i));
    return out;
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) appendUtf16(out, nextScalar(text, i));
    return out;
}

std::string fromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(text.data(), i, length, c);
        // U16_NEXT returns an unpaired surrogate as is, so it is replaced by U+FFFD here.
        appendUtf8(out, U_IS_SURROGATE(c) ? replacementCharacter : static_cast<char32_t>(c));
    }
    return out;
}

std::u32string toUtf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) out.push_back(nextScalar(text, i));
    return out;
}

std::string fromUtf32(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    // appendUtf8 turns out-of-range values and surrogates into U+FFFD.
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::string fromScalar(char32_t scalar) {
    std::string out;
    appendUtf8(out, scalar);
    return out;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    // A scalar at or above U+10000 counts as two units, a surrogate pair.
    for (std::size_t i = 0; i < text.size();) units += nextScalar(text, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::size_t utf16Offset(std::string_view text, std::size_t utf8Offset) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = nextScalar(text, i);
        // An offset inside a scalar rounds down to that scalar's start. For "a😀b" and utf8Offset
        // 3, 'a' moves i to 1, the emoji moves i to 5 > 3, and the result is 1.
        if (i > utf8Offset) break;  // the offset is inside (or at the start of) this one
        units += c >= 0x10000 ? 2 : 1;
    }
    return units;
}

std::size_t utf8Offset(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t next = i;
        const std::size_t width = nextScalar(text, next) >= 0x10000 ? 2 : 1;
        // A target that falls inside a surrogate pair stops before that scalar. For "a😀" and
        // utf16Offset 2, 1 + 2 > 2 breaks at byte 1. Offsets past the end give text.size().
        if (units + width > utf16Offset) break;
        units += width;
        i = next;
    }
    return i;
}

// --- characters -----------------------------------------------------------

std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) {
        std::size_t count = text.size();
        // Each CR LF pair is one character, so it takes one off the byte count.
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i] == '\n' && text[i - 1] == '\r') --count;
        }
        return count;
    }
    CharacterBoundaries bounds(text);
    bounds.first();
    std::size_t count = 0;
    while (bounds.next() != CharacterBoundaries::npos) ++count;
    return count;
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    CharacterBoundaries bounds(text);
    std::size_t start = bounds.first();
    // For empty text, next() gives npos at once and the vector stays empty.
    for (std::size_t end = bounds.next(); end != CharacterBoundaries::npos; end = bounds.next()) {
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

std::size_t characterOffset(std::string_view text, std::size_t n) {
    CharacterBoundaries bounds(text);
    std::size_t offset = bounds.first();
    for (std::size_t i = 0; i < n; ++i) {
        offset = bounds.next();
        // An n beyond the character count clamps to text.size(), so prefixCharacters then returns
        // the whole text.
        if (offset == CharacterBoundaries::npos) return text.size();
    }
    return offset;
}

std::string_view prefixCharacters(std::string_view text, std::size_t n) {
    return text.substr(0, characterOffset(text, n));
}

namespace {

std::string_view suffixOfWhole(std::string_view text, std::size_t n) {
    CharacterBoundaries bounds(text);
    std::size_t offset = bounds.last();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t previous = bounds.previous();
        // Too few characters: the whole text is the suffix.
        if (previous == CharacterBoundaries::npos) return text;
        offset = previous;
    }
    return text.substr(offset);
}

// The regional indicator letters, which pair up into flags.
bool regionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

}  // namespace

// Keyboard rules ask for the last character of texts of any length, so only
// a window at the end is read. A boundary near the window's start may be one
// the whole text does not have (a joiner or a mark whose base was cut off),
// so an answer counts only when a further boundary inside the window stands
// before it; otherwise the window grows. Regional indicators pair from the
// start of their run, so the window never begins inside one.
std::string_view suffixCharacters(std::string_view text, std::size_t n) {
    if (n == 0) return text.substr(text.size());
    // The window starts at 64 bytes per wanted character plus one and quadruples: n = 1 tries 128,
    // 512, 2048 bytes and so on. A text no longer than the window goes straight to suffixOfWhole.
    for (std::size_t window = 64 * (n + 1); window < text.size(); window *= 4) {
        std::size_t start = text.size() - window;
        // Backs up over at most three continuation bytes (10xxxxxx) so the window begins on a lead
        // byte.
        for (int back = 0; back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++back)
            --start;
        while (start > 0) {
            std::size_t previous = start;
            if (!regionalIndicator(previousScalar(text, previous))) break;
            start = previous;
        }
        // Backing up reached the text's start, so the window is the whole text and the whole-text
        // walk is used.
        if (start == 0) break;
        const std::string_view part = text.substr(start);
        CharacterBoundaries bounds(part);
        std::size_t offset = bounds.last();
        bool enough = true;
        for (std::size_t i = 0; i < n && enough; ++i) {
            const std::size_t previous = bounds.previous();
            // A boundary at 0 is only the window's own start, which the whole text may not share,
            // so it does not count.
            if (previous == CharacterBoundaries::npos || previous == 0) enough = false;
            else offset = previous;
        }
        // Not enough trusted boundaries: the loop tries a window four times as wide.
        if (!enough) continue;
        const std::size_t guard = bounds.previous();
        // Without a guard boundary before the answer, the loop widens the window as well.
        if (guard != CharacterBoundaries::npos && guard > 0) return part.substr(offset);
    }
    return suffixOfWhole(text, n);
}

// --- trimming -------------------------------------------------------------

bool isWhitespace(char32_t c) {
    // Below 0x80 only space and tab count; line breaks are left to isWhitespaceOrNewline. Above
    // it, any space separator (Zs) counts.
    if (c < 0x80) return c == 0x20 || c == 0x09;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c) {
    // 0x09 to 0x0D covers tab, LF, VT, FF and CR.
    if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    // U+0085 is a control character rather than a separator in Unicode, so it is listed by hand.
    if (c == 0x85) return true;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

namespace {
template <typename InSet>
std::string_view trimmed(std::string_view text, InSet inSet) {
    // Leading scalars are dropped first, then trailing ones; end never passes start, so all-blank
    // text gives an empty view. The result is a view into the caller's text.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t next = start;
        if (!inSet(nextScalar(text, next))) break;
        start = next;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t previous = end;
        // Ill-formed bytes decode as U+FFFD, which is not in either set, so trimming stops at
        // them.
        if (!inSet(previousScalar(text, previous))) break;
        end = previous;
    }
    return text.substr(start, end - start);
}
}  // namespace

std::string_view trimWhitespace(std::string_view text) { return trimmed(text, isWhitespace); }

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
    return trimmed(text, isWhitespaceOrNewline);
}

bool isBlank(std::string_view text) { return trimWhitespaceAndNewlines(text).empty(); }

// --- case and normalization -------------------------------------------------

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        }
        return out;
    }
    icu::UnicodeString units = toUnicode(text);
    // The root locale gives language-neutral mappings, and the length can change: 'ß' upper-cases
    // to "SS".
    units.toLower(icu::Locale::getRoot());
    return toUtf8(units);
}

std::string uppercased(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
        }
        return out;
    }
    icu::UnicodeString units = toUnicode(text);
    units.toUpper(icu::Locale::getRoot());
    return toUtf8(units);
}

std::string caseFolded(std::string_view text) {
    // For ASCII, case folding is plain lower-casing.
    if (isAscii(text)) return lowercased(text);
    icu::UnicodeString units = toUnicode(text);
    units.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(units);
}

std::string folded(std::string_view text) {
    if (isAscii(text)) return lowercased(text);
    // Decomposition splits letters from their marks, so 'é' becomes 'e' plus U+0301, and the loop
    // below drops the mark.
    const std::string decomposed = nfd(text);
    std::string bare;
    bare.reserve(decomposed.size());
    // Only nonspacing marks are diacritics; spacing marks carry the vowels
    // of many scripts and must stay.
    for (std::size_t i = 0; i < decomposed.size();) {
        const char32_t c = nextScalar(decomposed, i);
        if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) appendUtf8(bare, c);
    }
    // Case folding happens after stripping, and NFC then recomposes whatever marks remain.
    return nfc(caseFolded(bare));
}

std::string nfc(std::string_view text) { return normalized(text, Form::nfc); }

std::string nfkc(std::string_view text) { return normalized(text, Form::nfkc); }

std::string nfd(std::string_view text) { return normalized(text, Form::nfd); }

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Normalisation leaves ASCII unchanged, so two different ASCII texts are never canonically
    // equal.
    if (isAscii(a) && isAscii(b)) return false;
    return nfd(a) == nfd(b);
}

std::string replacedAll(std::string_view text, std::string_view what, std::string_view with) {
    // An empty pattern would match at every position, so the text comes back unchanged.
    if (what.empty()) return std::string(text);
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit = text.find(what); hit != std::string_view::npos; hit = text.find(what, at)) {
        out.append(text, at, hit - at);
        out.append(with);
        // The search resumes after each replaced match, so matches never overlap and inserted text
        // is never searched again: "aaa" with "aa" replaced by "b" gives "ba".
        at = hit + what.size();
    }
    out.append(text, at);
    return out;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        // A separator is added only once out is non-empty, so leading empty parts add none: {"",
        // "a"} joins to "a".
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

}  // namespace velmoran::platform
