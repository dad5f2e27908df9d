/*
 * Post-edits a model's "more formal" and "friendlier" rewrites with per-language pattern rules.
 * `formal` strips emoji, Korean laughter and exclamation marks. For English it also expands
 * contractions, normalises greetings and capitalises sentence starts. `friendlier` strips emoji
 * only when the text had none, softens Korean formal endings and contracts English. When the
 * result still equals the text by `RefineChecks::key`, or an English result shows no friendly
 * marker, it adds a touch chosen by the text's aims.
 */
#include <algorithm>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/KoreanTone.hpp"
#include "VelmoranKit/Engine/MessageAim.hpp"
#include "VelmoranKit/Engine/RefineChecks.hpp"
#include "VelmoranKit/Engine/RefineRepair.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/KoreanEndings.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::RefineRepair {

namespace {

// Korean laughter or crying runs and smileys, with one preceding space.
const Find::Pattern laughterKo(R"( ?(?:ㅋㅋ+|ㅎㅎ+|ㅠ+|ㅜ+|\^\^|:\)))");
const Find::Pattern invertedExclamation("¡");
const Find::Pattern exclamations(" ?!+");
const Find::Pattern exclamationsKo("!+");
// The group keeps the start, sentence end or line break before the greeting, so `$1` restores it.
const Find::Pattern heyOpening(R"((^|[.!?] +|\n)hey\b,?)");
// Drops the comma between Hello and a capitalised name: "Hello, Sam" becomes "Hello Sam".
const Find::Pattern helloName(R"((^|[.!?] +|\n)Hello, ([A-Z][a-z]+))", true);
// The lookahead leaves the verb untouched, and "I " replaces the consumed "i ".
const Find::Pattern lowerI(R"(\bi (?=am|will|have|would)\b)");
// Exactly two periods become one; an ellipsis of three is left alone.
const Find::Pattern doubleStop(R"((?<![.])\.\.(?![.]))");
const Find::Pattern spaceRun(R"([ \t]{2,})");

// (pattern, template) rows, applied in order.
const Find::PatternTable expansionsEn = {
    {"01", R"(\bcan['’]t\b)"},
    {"02", R"(\bwon['’]t\b)"},
    {"03", R"(\bshan['’]t\b)"},
    {"04", R"(\bain['’]t\b)"},
    {"05", R"(\b([a-z]{2,})n['’]t\b)"},
    {"06", R"(\bi['’]m\b)"},
    {"07", R"(\blet['’]s\b)"},
    {"08", R"(\b(i|you|we|they|he|she|it|that|there|who|what)['’]ll\b)"},
    {"09", R"(\b(i|you|we|they)['’]ve\b)"},
    {"10", R"(\b(you|we|they)['’]re\b)"},
    {"11", R"(\b(i|you|we|they|he|she|it)['’]d (?=(?:like|love|appreciate|rather|prefer|be|suggest|recommend|need|say|have to)\b))"},
    {"12", R"(\b(it|that|there|what|he|she|who|how|where|here)['’]s(?= (?:been|got|had|gone|come|become|taken|made)\b))"},
    {"13", R"(\b(it|that|there|what|he|she|who|how|where|here)['’]s\b)"},
};
// Aligned by position with the rows of `expansionsEn`. The "$1 would " template restores the space
// that row 11 consumes.
constexpr std::string_view expansionTemplates[] = {"cannot",   "will not", "shall not", "is not",    "$1 not",
                                                   "I am",     "let us",   "$1 will",   "$1 have",   "$1 are",
                                                   "$1 would ", "$1 has",  "$1 is"};

const Find::PatternTable contractionsEn = {
    {"1", R"(\bI am\b(?! sorry to))"},
    {"2", R"(\bcannot\b)"},
    {"3", R"(\bwill not\b)"},
    {"4", R"(\b(do|does|did|is|are|was|were|have|has|had|would|could|should) not\b)"},
    {"5", R"(\b(I|you|we|they|it|that) will\b)"},
    {"6", R"(\b(it|that|there|what) is\b)"},
    {"7", R"(\b(you|we|they) are\b)"},
    {"8", R"(\b(I|you|we|they) have (?=[a-z]+ed\b|been\b|got\b))"},
};
// Aligned with `contractionsEn`; "$1've " restores the space row 8 consumes.
constexpr std::string_view contractionTemplates[] = {"I'm", "can't", "won't", "$1n't", "$1'll", "$1's", "$1're", "$1've "};

// Marks an English result as already friendly enough to return as is.
const Find::Pattern friendlyEn(R"(['’](?:s|m|re|ll|ve|d|t)\b|!|\b(?:thanks|please|hey|hi|sorry|happy|glad|love|great)\b)");
const Find::Pattern softEndingKo("[가-힣]요[.!?~ ]|[가-힣]요$");
const Find::Pattern cryOrBang("[ㅠㅜ]|!$");
const Find::Pattern finalStopOrTilde("[.~]?$");
// The last Hangul syllable before an optional stop or tilde and a trailing run of symbols such as
// emoji.
const Find::Pattern lastSyllableBeforeSymbols("([가-힣])[.~]?(?= ?[^가-힣A-Za-z0-9.!?~]+$)");
const Find::Pattern questionEndKo("[가-힣][?？]$");
const Find::Pattern questionMarkKo("(?<=[가-힣])([?？])$");
const Find::Pattern closingStopKo("[.~]$");
const Find::Pattern sorryOpening(R"(^Sorry\b)");
const Find::Pattern sorrySaid(R"(\b(I['’]m |I am |^)sorry\b)");
const Find::Pattern closingStopCjk("[。.]$");

// True when any scalar of the character has the Emoji_Presentation property.
bool presentation(std::string_view character) {
    for (const char32_t c : platform::toUtf32(character)) {
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) return true;
    }
    return false;
}

// The text without its emoji characters; `selector` counts U+FE0F as one too.
std::string withoutEmoji(std::string_view text, bool selector) {
    std::string out;
    for (const std::string_view character : platform::characters(text)) {
        const bool emoji = presentation(character) || (selector && character.find("\xEF\xB8\x8F") != std::string_view::npos);
        if (!emoji) out.append(character);
    }
    return out;
}

// `templates` must hold at least as many entries as the table has rows.
std::string applied(std::string r, const Find::PatternTable& table, const std::string_view* templates) {
    std::size_t row = 0;
    for (const auto& [key, pattern] : table) r = Find::replace(pattern, r, templates[row++]);
    return r;
}

// Added only after a closing question mark; other languages get nothing.
std::string_view thanksEnding(std::string_view language) {
    if (language == "en") return " Thanks!";
    if (language == "de") return " Danke!";
    if (language == "es") return " ¡Gracias!";
    if (language == "fr") return " Merci !";
    if (language == "it") return " Grazie!";
    if (language == "pt") return " Obrigado!";
    return "";
}

bool holds(const std::vector<MessageAim>& aims, MessageAim aim) {
    return std::find(aims.begin(), aims.end(), aim) != aims.end();
}

// For an apology, the result is left alone if it already cries or ends in "!", otherwise its end
// mark becomes a crying ending. Otherwise, a stop before trailing emoji becomes "!", a Korean
// question gets a tilde before its mark, or a final stop or tilde becomes "!".
std::string friendlierKo(std::string r, bool sorry) {
    if (sorry) {
        if (Find::has(cryOrBang, r)) return r;
        return Find::replace(finalStopOrTilde, r, "") + " ㅠㅠ";
    }
    const auto matches = Find::ranges(lastSyllableBeforeSymbols, r);
    if (!matches.empty() && !Facts::emoji(r).empty() && matches.back().groups.size() > 1 && matches.back().groups[1]) {
        const Find::Range range = matches.back().range;
        // Match positions are converted to UTF-8 byte offsets before slicing.
        const std::size_t start = platform::utf8Offset(r, range.location);
        const std::size_t end = platform::utf8Offset(r, range.location + range.length);
        return r.substr(0, start) + *matches.back().groups[1] + "!" + r.substr(end);
    }
    if (Find::has(questionEndKo, r)) return Find::replace(questionMarkKo, r, "~$1");
    return Find::replace(closingStopKo, r, "!");
}

}  // namespace

namespace parts {

// Uppercases the first letter of the text and the first letter after a sentence-ending mark or
// line break followed by whitespace; "ok. thanks" becomes "Ok. Thanks". A non-letter, non-space
// character at a start clears it, so a letter after an opening quote stays lowercase.
std::string capitals(std::string_view text) {
    std::string out;
    bool atStart = true;
    for (const std::string_view character : platform::characters(text)) {
        const std::u32string scalars = platform::toUtf32(character);
        const char32_t first = scalars.empty() ? 0 : scalars[0];
        const bool letter = u_isalpha(static_cast<UChar32>(first));
        const bool space = platform::isWhitespaceOrNewline(first);
        if (atStart && letter) {
            out += platform::uppercased(character);
            atStart = false;
        } else if (space && !atStart) {
            atStart = out.ends_with('.') || out.ends_with('?') || out.ends_with('!') || out.ends_with('\n') ||
                      first == U'\n' || first == U'\r';
            out.append(character);
        } else {
            atStart = space;
            out.append(character);
        }
    }
    return out;
}

}  // namespace parts

// Emoji go first, without the selector rule. Korean laughter is removed before
// `KoreanEndings::formal` rewrites endings. Exclamation runs then become periods, and the doubled
// stops this can leave are collapsed near the end.
std::string formal(std::string_view result, const RefineGiven& given) {
    const std::string& language = given.language;
    std::string r = withoutEmoji(result, false);
    if (language == "ko") {
        r = Find::replace(laughterKo, r, "");
        r = KoreanEndings::formal(r);
    }
    if (language == "en" || language == "es" || language == "fr" || language == "de" || language == "it" ||
        language == "pt") {
        r = Find::replace(invertedExclamation, r, "");
        r = Find::replace(exclamations, r, ".");
    }
    if (language == "ko") r = Find::replace(exclamationsKo, r, ".");
    if (language == "en") {
        r = applied(std::move(r), expansionsEn, expansionTemplates);
        r = Find::replace(heyOpening, r, "$1Hello,");
        r = Find::replace(helloName, r, "$1Hello $2");
        r = Find::replace(lowerI, r, "I ");
        r = parts::capitals(r);
    }
    r = Find::replace(doubleStop, r, ".");
    r = Find::replace(spaceRun, r, " ");
    return std::string(platform::trimWhitespaceAndNewlines(r));
}

std::string friendlier(std::string_view result, const RefineGiven& given) {
    const std::string& language = given.language;
    std::string r(result);
    // Emoji and U+FE0F are stripped only when the text had none, so friendliness never adds them.
    if (Facts::emoji(given.text).empty()) {
        r = withoutEmoji(r, true);
        r = Find::replace(spaceRun, r, " ");
        r = std::string(platform::trimWhitespaceAndNewlines(r));
    }
    if (language == "ko" && given.tone == KoreanTone::formal) {
        // A greeting in a copy of the text is swapped for its formal form before `Lang::formal`
        // judges it.
        std::string t = given.text;
        for (std::size_t at = t.find("안녕하세요"); at != std::string::npos; at = t.find("안녕하세요", at)) {
            t.replace(at, std::string_view("안녕하세요").size(), "안녕하십니까");
        }
        const bool keptSoft = Lang::formal(t) && KoreanTones::of(r) != KoreanTone::formal && !Find::has(softEndingKo, r);
        // A formal text whose answer is neither formal in tone nor soft-ended is left as is;
        // otherwise the answer is softened unless the text grieves.
        if (!keptSoft && !holds(MessageAims::of(given.text, "ko"), MessageAim::grief)) r = KoreanEndings::soft(r);
    }
    if (language == "en") r = applied(std::move(r), contractionsEn, contractionTemplates);

    // A changed non-English result is returned; an English one must also show a friendly marker.
    if (RefineChecks::key(r) != RefineChecks::key(given.text)) {
        if (language != "en" || Find::has(friendlyEn, r)) return r;
    }
    const auto aims = MessageAims::of(given.text, language);
    // Grief or hardship gets no added cheer.
    if (holds(aims, MessageAim::grief) || holds(aims, MessageAim::hard)) return r;
    const bool sorry = holds(aims, MessageAim::sorry);
    if (language == "ko") return friendlierKo(std::move(r), sorry);
    if (language == "en" && sorry) {
        r = Find::replace(sorryOpening, r, "So sorry");
        return Find::replace(sorrySaid, r, "$1so sorry");
    }
    if (sorry) return r;
    if (language == "ja" || language == "zh") return Find::replace(closingStopCjk, r, "！");
    // A final period becomes "!"; a final question gains the language's thanks.
    if (r.ends_with('.')) {
        r.back() = '!';
    } else if (r.ends_with('?')) {
        r += thanksEnding(language);
    }
    return r;
}

}  // namespace velmoran::RefineRepair
