/*
 * Finds names in running text by the shape of their words, and keeps the process-wide tagger in
 * one slot. words() walks the UTF-8 text once, splitting it into words made of letters, with an
 * apostrophe or hyphen allowed inside a word. It marks each word as capitalised or not, and
 * records whether only a sentence end or the start of the text stands before it.
 * RuleNameTagger::names joins runs of capitalised words with one space or tab between them, drops
 * a first word that only opens a sentence, and labels each run a person, a place or an
 * organisation. current and setCurrent share one slot and one mutex.
 */
#include "Platform/Intelligence/NameTagger.hpp"

#include <array>
#include <mutex>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"

namespace velmoran::platform {

namespace {

std::mutex& currentLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const NameTagger>& currentSlot() {
    static std::shared_ptr<const NameTagger> slot;
    return slot;
}

using Utf8::next;

// Combining marks count as letters, so a letter written as a base plus an accent mark stays inside
// one word.
bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) || u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK ||
           u_charType(static_cast<UChar32>(c)) == U_COMBINING_SPACING_MARK;
}

// Title-case letters count as upper case, so a word that opens with one can still be capitalised.
bool isUpper(char32_t c) { return u_isupper(static_cast<UChar32>(c)) || u_istitle(static_cast<UChar32>(c)); }

struct Word {
    std::size_t start;
    std::size_t end;
    bool capitalised;  // an upper-case letter followed by at least one lower-case one
    bool opensSentence;
};

// Characters skipped when looking back for what ends the sentence before a word.
bool skippedBefore(char32_t c) {
    // Spaces, tabs, opening quotes, an opening parenthesis and inverted question or exclamation
    // marks leave the state unchanged, so after "Hi. (Anna" the word Anna still opens a sentence.
    // A line break is not skipped, because endsSentence treats it as a sentence end.
    return isWhitespaceOrNewline(c) && c != '\n' && c != '\r' ? true
           : c == '"' || c == U'\u201C' || c == '\'' || c == U'\u2018' || c == U'\u00BF' || c == U'\u00A1' ||
                 c == '(';
}

bool endsSentence(char32_t c) {
    return c == '.' || c == '!' || c == '?' || c == U'\u2026' || c == '\n' || c == '\r' || c == U'\u3002' ||
           c == U'\uFF01' || c == U'\uFF1F';
}

// Capitalised words that are calendar words, never names.
// ("May" is left out: it is a given name as often as a month.)
constexpr std::array<std::string_view, 20> calendarWords = {
    "monday",  "tuesday", "wednesday", "thursday",  "friday",  "saturday", "sunday",
    "january", "february", "march",   "april",     "june",    "july",     "august",   "september",
    "october", "november", "december", "christmas", "easter"};

constexpr std::array<std::string_view, 16> placeWords = {"in",   "at", "from", "near", "to", "en", "à",  "au",
                                                         "nach", "bei", "em",  "no",   "na", "da", "desde", "aus"};

// Lower-cases the word and compares it with each entry in turn, so an entry matches only if it is
// written in lower case.
bool among(std::string_view word, const auto& list) {
    const std::string lower = lowercased(word);
    for (std::string_view entry : list) {
        if (entry == lower) return true;
    }
    return false;
}

std::vector<Word> words(std::string_view text) {
    std::vector<Word> out;
    std::size_t i = 0;
    // What came before the current position, ignoring skipped characters:
    // true while nothing but a sentence end (or the start) stands before it.
    bool atSentenceStart = true;
    while (i < text.size()) {
        const std::size_t at = i;
        const char32_t c = next(text, i);
        // Any other non-letter, such as a digit or a comma, means the next word no longer opens a
        // sentence.
        if (!isLetter(c)) {
            if (endsSentence(c)) {
                atSentenceStart = true;
            } else if (!skippedBefore(c)) {
                atSentenceStart = false;
            }
            continue;
        }
        // A word: letters, with an apostrophe or hyphen inside.
        std::size_t end = i;
        // Only letters after the first set `lower`, so "I" and "NASA" are never capitalised and
        // never start a name.
        bool upperFirst = isUpper(c);
        bool lower = false;
        std::size_t j = i;
        while (j < text.size()) {
            std::size_t k = j;
            const char32_t d = next(text, k);
            if (isLetter(d)) {
                lower = lower || u_islower(static_cast<UChar32>(d));
                j = k;
                end = k;
                continue;
            }
            // An apostrophe or hyphen is crossed only when a letter follows it, as in "O'Neil" or
            // "Jean-Luc". `end` moves only past letters, so a trailing apostrophe stays outside
            // the word.
            if (d == '\'' || d == U'\u2019' || d == '-') {
                std::size_t m = k;
                if (m < text.size() && isLetter(next(text, m))) {
                    j = k;
                    continue;
                }
            }
            break;
        }
        out.push_back({at, end, upperFirst && lower, atSentenceStart});
        // The next word opens a sentence only if a sentence end falls between the two words.
        atSentenceStart = false;
        i = end;
    }
    return out;
}

// Whether only one space or tab stands between two words.
bool joined(std::string_view text, const Word& a, const Word& b) {
    // Two spaces, or ", " between the words, leaves them as two separate names.
    const std::string_view gap = text.substr(a.end, b.start - a.end);
    return gap == " " || gap == "\t";
}

}  // namespace

std::shared_ptr<const NameTagger> NameTagger::current() {
    std::lock_guard guard(currentLock());
    return currentSlot();
}

void NameTagger::setCurrent(std::shared_ptr<const NameTagger> tagger) {
    std::lock_guard guard(currentLock());
    currentSlot() = std::move(tagger);
}

std::string_view rawValue(NameTagger::Tag tag) {
    switch (tag) {
        case NameTagger::Tag::personalName: return "PersonalName";
        case NameTagger::Tag::placeName: return "PlaceName";
        case NameTagger::Tag::organizationName: return "OrganizationName";
    }
    // Reached only for a value outside the enum, which gives an empty name.
    return "";
}

RuleNameTagger::RuleNameTagger(PersonTest isPerson) : isPerson_(std::move(isPerson)) {}

std::vector<NameTagger::Token> RuleNameTagger::names(std::string_view text, std::string_view /*language*/) const {
    const std::vector<Word> all = words(text);
    std::vector<Token> out;
    const auto wordText = [text](const Word& w) { return text.substr(w.start, w.end - w.start); };
    std::size_t i = 0;
    while (i < all.size()) {
        // A run starts only at a capitalised word that is not a calendar word.
        if (!all[i].capitalised || among(wordText(all[i]), calendarWords)) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < all.size() && all[last + 1].capitalised && joined(text, all[last], all[last + 1]) &&
               !among(wordText(all[last + 1]), calendarWords)) {
            ++last;
        }
        // A capital that opens a sentence says nothing: that word is left out.
        std::size_t first = all[i].opensSentence ? i + 1 : i;
        if (first <= last) {
            const std::size_t count = last - first + 1;
            const std::string name(text.substr(all[first].start, all[last].end - all[first].start));
            Tag tag = Tag::organizationName;
            // A run of four or more words is never a person. With a test, runs of up to three
            // words are offered to it; without one, a run of one or two words is a person.
            const bool person = isPerson_ ? (count <= 3 && isPerson_(name)) : count <= 2;
            if (person) {
                tag = Tag::personalName;
            } else if (first > 0 && among(wordText(all[first - 1]), placeWords)) {
                tag = Tag::placeName;
            }
            out.push_back({name, all[first].start, tag});
        }
        // Scanning resumes after the whole run, so the words of one run never start another name.
        i = last + 1;
    }
    return out;
}

}  // namespace velmoran::platform
