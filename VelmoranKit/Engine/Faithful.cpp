/*
 * Implements polish, which mends a proofread result toward its draft, along with the finishing
 * steps it chains and the character tests the mending classes use. polish first drops out on
 * empty, unsupported or oversized input. It then composes both texts to NFC and opens the draft's
 * shorthand. Next it hands draft and result to Korean, Characters or Words by language, and runs
 * the mended text through asked, emoji and unstopped in that order. Every case that does not apply
 * returns the result unchanged.
 */
#include "VelmoranKit/Engine/Faithful.hpp"

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/Faithful+Units.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Shorthand.hpp"

namespace velmoran::Faithful {

// --- units ------------------------------------------------------------------

namespace units {

// Only the first user-perceived character is converted, and its first code point is returned; an
// empty input gives U'\0'.
char32_t firstScalar(std::string_view character) {
    const std::u32string scalars = platform::toUtf32(platform::prefixCharacters(character, 1));
    return scalars.empty() ? U'\0' : scalars.front();
}

// Succeeds only for exactly one code point, so a precomposed "é" passes but "e" plus a combining
// accent does not; on failure `scalar` is left as it was.
bool single(std::string_view character, char32_t& scalar) {
    const std::u32string scalars = platform::toUtf32(character);
    if (scalars.size() != 1) return false;
    scalar = scalars.front();
    return true;
}

// Each test below judges only the first code point of the first character.
bool isLetter(std::string_view character) {
    return !character.empty() && u_hasBinaryProperty(static_cast<UChar32>(firstScalar(character)), UCHAR_ALPHABETIC);
}

// Any ICU numeric type counts, so a fraction such as "½" is a number as well as a digit.
bool isNumber(std::string_view character) {
    return !character.empty() &&
           u_getIntPropertyValue(static_cast<UChar32>(firstScalar(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespace(std::string_view character) {
    return !character.empty() && u_isUWhiteSpace(static_cast<UChar32>(firstScalar(character)));
}

// Case is judged by round trip: a character that neither case mapping changes, such as "1" or "가",
// is neither upper nor lower case.
bool isUppercase(std::string_view character) {
    return !character.empty() && platform::lowercased(character) != character &&
           platform::uppercased(character) == character;
}

bool isLowercase(std::string_view character) {
    return !character.empty() && platform::uppercased(character) != character &&
           platform::lowercased(character) == character;
}

// Only the first character is uppercased and the rest is kept byte for byte; an empty text gives
// an empty string.
std::string capitalizedFirst(std::string_view text) {
    const std::string_view first = platform::prefixCharacters(text, 1);
    return platform::uppercased(first) + std::string(text.substr(first.size()));
}

std::vector<std::string_view> characters(std::string_view text) { return platform::characters(text); }

std::size_t count(std::string_view text) { return platform::characterCount(text); }

}  // namespace units

namespace {

using units::characters;

// A draft ending in two or more of these jamo, or in lol, lmao or haha in any case, optionally
// followed by white space.
const Find::Pattern laughterEnd{R"((?:[ㅋㅎㅠㅜ]{2,}|(?i)\b(?:l+o+l+|l+m+a+o+|(?:ha){2,}h?))\s*$)"};
// A result whose final period comes straight after a jamo or a Latin letter.
const Find::Pattern stopAfterLaughter{R"((?:[ㅋㅎㅠㅜ]|(?i)[a-z])\.\s*$)"};
const Find::Pattern stoppedEnd{R"(\.\s*$)"};
// The trailing white space is captured so that replacing with "$1" removes only the period.
const Find::Pattern finalStop{R"(\.(\s*)$)"};

// Opening writes shorthand out and never shortens a text to half; a draft
// over twice the limit is refused before it is opened, so a huge draft costs
// nothing.
constexpr std::size_t draftLimit = 900;
// Counted in characters; a longer result is returned untouched.
constexpr std::size_t resultLimit = 1400;

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The byte length of the core: the text up to and with its last letter,
// number or sentence mark.
std::size_t coreLength(std::string_view text) {
    const std::vector<std::string_view> all = characters(text);
    // Scans from the end. For "Hi!! 😊 " the last qualifying character is the second "!", giving a
    // core length of 4.
    for (std::size_t k = all.size(); k-- > 0;) {
        const std::string_view c = all[k];
        if (units::isLetter(c) || units::isNumber(c) || c == "." || c == "!" || c == "?" || c == "…" || c == "~") {
            return static_cast<std::size_t>(c.data() + c.size() - text.data());
        }
    }
    // With no qualifying character, as in "😊 ", the whole text counts as core.
    return text.size();
}

bool isEmoji(std::string_view character) { return !Facts::emoji(character).empty(); }

// The byte offset where the ending run of white space and emoji begins.
std::size_t tailStart(std::string_view text) {
    const std::vector<std::string_view> all = characters(text);
    std::size_t start = text.size();
    for (std::size_t k = all.size(); k-- > 0;) {
        // `start` moves left only while the characters are white space or emoji. For "ok 👍" it
        // ends at byte 2; for a text ending in a letter it stays at the text's size.
        if (!units::isWhitespace(all[k]) && !isEmoji(all[k])) break;
        start = static_cast<std::size_t>(all[k].data() - text.data());
    }
    return start;
}

enum class Level { korean, japanese, chinese, english, spaced, none };

// Only bare base codes match, so "en-US" gives none.
Level levelOf(std::string_view language) {
    if (language == "ko") return Level::korean;
    if (language == "ja") return Level::japanese;
    if (language == "zh") return Level::chinese;
    if (language == "en") return Level::english;
    for (const std::string_view spaced : {"es", "fr", "de", "pt", "it", "vi"}) {
        if (language == spaced) return Level::spaced;
    }
    return Level::none;
}

}  // namespace

// With sizes {3, 2}, the sum of 5 exceeds 4, so it is compared with 0.45 × total. A total of 10
// gives 4.5 and fails; a total of 12 gives 5.4 and passes. A total of 0 counts as 1.
bool few(const std::vector<std::size_t>& sizes, std::size_t total) {
    if (sizes.empty()) return true;
    std::size_t sum = 0;
    for (const std::size_t size : sizes) sum += size;
    if (sum <= 4) return true;
    return static_cast<double>(sum) <= 0.45 * static_cast<double>(std::max<std::size_t>(total, 1));
}

std::string asked(std::string_view result, std::string_view draft) {
    const std::string_view draftCore = draft.substr(0, coreLength(draft));
    const std::size_t resultCoreLength = coreLength(result);
    const std::string_view resultCore = result.substr(0, resultCoreLength);
    // The period is restored only when the draft core ends in a single "?", the result core ends
    // in a single ".", and the result holds no "?" anywhere. So "Are you ok. 🙂" after the draft
    // "Are you ok? 🙂" becomes "Are you ok? 🙂".
    if (endsWith(draftCore, "?") && !endsWith(draftCore, "??") && endsWith(resultCore, ".") &&
        !endsWith(resultCore, "..") && result.find('?') == std::string_view::npos) {
        return std::string(resultCore.substr(0, resultCore.size() - 1)) + "?" +
               std::string(result.substr(resultCoreLength));
    }
    return std::string(result);
}

std::string emoji(std::string_view result, std::string_view draft) {
    const std::string_view draftTail = draft.substr(tailStart(draft));
    const std::vector<std::string> wanted = Facts::emoji(draftTail);
    if (wanted.empty()) return std::string(result);
    std::vector<std::string_view> had = characters(result);
    // Each emoji of the draft's tail may appear anywhere in the result; if one is missing, the
    // result's own tail is replaced by the draft's whole tail, white space included.
    const bool allThere = std::all_of(wanted.begin(), wanted.end(), [&](const std::string& e) {
        return std::find(had.begin(), had.end(), std::string_view(e)) != had.end();
    });
    if (allThere) return std::string(result);
    return std::string(result.substr(0, tailStart(result))) + std::string(draftTail);
}

std::string unstopped(std::string_view result, std::string_view draft) {
    // A period is dropped only when the draft ends in laughter without a period of its own.
    if (Find::has(laughterEnd, draft) && Find::has(stopAfterLaughter, result) && !Find::has(stoppedEnd, draft)) {
        return Find::replace(finalStop, result, "$1");
    }
    return std::string(result);
}

std::string polish(std::string_view result, std::string_view draft, std::string_view language) {
    if (result.empty()) return std::string(result);
    const Level level = levelOf(language);
    if (level == Level::none) return std::string(result);
    // The raw draft is measured against twice the limit before opening, and the opened draft
    // against the limit itself.
    if (units::count(result) > resultLimit || units::count(draft) > 2 * draftLimit) return std::string(result);
    const std::string typed = platform::nfc(draft);
    const std::string opened = Prompts::open(typed);
    // A code fence anywhere in the opened draft skips mending.
    if (units::count(opened) > draftLimit || opened.find("```") != std::string::npos) return std::string(result);
    const std::string composed = platform::nfc(result);

    switch (level) {
        case Level::korean: {
            // keepInitials is given the typed draft from before opening, while the finishing steps
            // compare against the opened one.
            std::string text = Shorthand::keepInitials(respelledKorean(Korean(opened, composed).mended()), typed);
            return unstopped(emoji(asked(text, opened), opened), opened);
        }
        case Level::japanese:
            // Japanese and Chinese get only the emoji step, with no question mark or laughter
            // repair.
            return emoji(spelledJapanese(Characters(opened, composed, true).mended()), opened);
        case Level::chinese:
            return emoji(Characters(opened, composed, false).mended(), opened);
        case Level::english: {
            const std::string text = finishedEnglish(Words(opened, composed, "en").mended(), opened);
            return unstopped(emoji(asked(text, opened), opened), opened);
        }
        case Level::spaced:
            // Other spaced languages pass their code to Words but skip finishedEnglish and
            // unstopped.
            return emoji(asked(Words(opened, composed, std::string(language)).mended(), opened), opened);
        case Level::none:
            break;
    }
    return std::string(result);
}

}  // namespace velmoran::Faithful
