/*
 * Fills a snippet's text for insertion: it walks the text character by character, replaces each
 * recognized token with a date, time or weekday formatted through ICU, with the copied text or
 * with nothing, and notes where the first cursor token stood. SnippetShortcuts indexes snippets by
 * shortcut and matches the word just typed at the end of a field's text, and newestText picks the
 * clipboard entry whose text feeds fill's copied argument.
 */
#include "VelmoranKit/Records/SnippetFill.hpp"

#include <cmath>
#include <memory>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// Token names as written between braces; rawValue, fromSnippetFillTokenRaw and written all go
// through this table.
constexpr std::array<std::pair<SnippetFill::Token, std::string_view>, 5> tokenNames{{
    {SnippetFill::Token::date, "date"},
    {SnippetFill::Token::time, "time"},
    {SnippetFill::Token::day, "day"},
    {SnippetFill::Token::clipboard, "clipboard"},
    {SnippetFill::Token::cursor, "cursor"},
}};

// A token's name has at most 11 characters: the "}" stands at most 12 on.
constexpr std::size_t tokenReach = 12;

// The moment by a skeleton, in the locale, the user's calendar and zone.
std::string formatted(platform::Date now, const icu::Locale& locale, const char16_t* skeleton) {
    // Any ICU failure gives an empty string, so a date token that cannot be formatted disappears
    // from the text. A new generator is made on every call, the skeleton picks the locale's best
    // pattern, and the formatter takes ownership of the default zone that is adopted into it.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.adoptTimeZone(icu::TimeZone::createDefault());
    icu::UnicodeString out;
    // Seconds become whole milliseconds by flooring: 1.9996 s is 1999 ms, never rounded up to the
    // next second.
    format.format(static_cast<UDate>(std::floor(now.unixSeconds() * 1000)), out);
    std::string text;
    // toUTF8String appends to text and returns it, and the function returns a copy of that string.
    return out.toUTF8String(text);
}

bool isWhiteCharacter(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    return !scalars.empty() && platform::isWhitespaceOrNewline(scalars.front());
}

}  // namespace

// A value outside the table falls back to "date".
std::string_view rawValue(SnippetFill::Token token) {
    for (const auto& [value, name] : tokenNames) {
        if (value == token) return name;
    }
    return "date";
}

// fill lowercases a name before calling this, so "{DATE}" in a snippet still works, while callers
// that pass the name as it stands need lower case.
std::optional<SnippetFill::Token> fromSnippetFillTokenRaw(std::string_view raw) {
    for (const auto& [value, name] : tokenNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

// For example Token::cursor gives "{cursor}".
std::string written(SnippetFill::Token token) { return "{" + std::string(rawValue(token)) + "}"; }

std::string label(SnippetFill::Token token) {
    switch (token) {
        case SnippetFill::Token::date: return Words::shown("Date");
        case SnippetFill::Token::time: return Words::shown("Time");
        case SnippetFill::Token::day: return Words::shown("snippet.token.day", "Weekday");
        case SnippetFill::Token::clipboard: return Words::shown("Clipboard");
        case SnippetFill::Token::cursor: return Words::shown("snippet.token.cursor", "Cursor");
    }
    return {};
}

// The locale id goes to ICU as it stands; the position bookkeeping below works in characters,
// while the cursor is measured in UTF-16 units.
SnippetFill SnippetFill::fill(const Snippet& snippet, platform::Date now, std::string_view locale,
                              const std::optional<std::string>& copied) {
    const icu::Locale where(std::string(locale).c_str());
    const auto characters = platform::characters(snippet.text);
    // The index of the next "}" at or after each position, found once from
    // the end, keeps the walk linear however many braces there are.
    std::vector<std::size_t> nextClose(characters.size() + 1, characters.size());
    // One extra slot holds the sentinel n, meaning no "}" further on. For "a{b}" with n = 4 the
    // array is 3, 3, 3, 3, 4.
    for (std::size_t i = characters.size(); i-- > 0;) nextClose[i] = characters[i] == "}" ? i : nextClose[i + 1];

    SnippetFill result;
    std::optional<std::size_t> mark;
    std::size_t i = 0;
    while (i < characters.size()) {
        const std::string_view character = characters[i];
        if (character != "{") {
            result.text += character;
            ++i;
            continue;
        }
        // Since i < n, i + 1 is at most n and stays within the array. The nearest "}" after the
        // brace must be at most 12 characters on: "{clipboard}" has it 10 on. In "{{date}" the
        // first brace reads the name "{date", which is no token, so that brace stays literal and
        // the second one becomes the date.
        const std::size_t close = nextClose[i + 1];
        std::optional<Token> token;
        if (close < characters.size() && close - i <= tokenReach) {
            std::string name;
            for (std::size_t k = i + 1; k < close; ++k) name += characters[k];
            token = fromSnippetFillTokenRaw(platform::lowercased(name));
        }
        // Only the "{" is copied and the walk goes on at the next character, so the text after an
        // unknown brace is kept as written and may still hold a token.
        if (!token) {
            result.text += character;
            ++i;
            continue;
        }
        switch (*token) {
            case Token::date: result.text += formatted(now, where, u"yMMMd"); break;
            case Token::time: result.text += formatted(now, where, u"jmm"); break;
            case Token::day: result.text += formatted(now, where, u"EEEE"); break;
            // Without copied text the token is removed and nothing takes its place.
            case Token::clipboard:
                if (copied) result.text += *copied;
                break;
            // Only the first cursor token sets the mark; every later one is removed without moving
            // it.
            case Token::cursor:
                if (!mark) mark = platform::utf16Length(result.text);
                break;
        }
        // The walk goes on after the closing brace, so the token's name is never copied.
        i = close + 1;
    }
    // Example: "Hi {cursor}, bye" fills to "Hi , bye" with the mark at 3 and length 8, so
    // cursorBack is 5. Without a cursor token it stays 0.
    if (mark) result.cursorBack = platform::utf16Length(result.text) - *mark;
    return result;
}

// A shared instance with no shortcuts; it never matches.
const SnippetShortcuts SnippetShortcuts::none{std::vector<Snippet>{}};

// emplace never replaces, so the first snippet in list order owns a shortcut stored twice.
// Shortcuts are keyed as stored; snippets without one are left out.
SnippetShortcuts::SnippetShortcuts(const std::vector<Snippet>& snippets) {
    for (const auto& snippet : snippets) {
        if (!snippet.shortcut.empty()) byShortcut_.emplace(snippet.shortcut, snippet);
    }
}

std::optional<Snippet> SnippetShortcuts::match(std::string_view before) const {
    if (byShortcut_.empty() || before.empty()) return std::nullopt;
    // Only the end of the text matters: a word longer than the longest
    // shortcut never matches, so nothing further back is looked at.
    const std::string_view tail = platform::suffixCharacters(before, Snippet::maxShortcut + 1);
    const auto characters = platform::characters(tail);
    if (characters.empty() || isWhiteCharacter(characters.back())) return std::nullopt;
    std::size_t start = characters.size();
    while (start > 0 && !isWhiteCharacter(characters[start - 1])) --start;
    const std::size_t length = characters.size() - start;
    if (length > Snippet::maxShortcut) return std::nullopt;
    std::string word;
    for (std::size_t k = start; k < characters.size(); ++k) word += characters[k];
    // The typed word is lowercased to meet shortcuts that tidy stored in lower case, so "SG" typed
    // finds "sg". A copy of the snippet is returned.
    auto it = byShortcut_.find(platform::lowercased(word));
    if (it == byShortcut_.end()) return std::nullopt;
    return it->second;
}

// Only a strictly newer time replaces the choice, so among entries with equal times the earliest
// in the list wins. No usable entry gives none, and fill then drops clipboard tokens.
std::optional<std::string> newestText(const std::vector<ClipItem>& items) {
    const ClipItem* newest = nullptr;
    for (const auto& item : items) {
        if (item.picture || item.text.empty()) continue;
        if (!newest || item.copiedAt > newest->copiedAt) newest = &item;
    }
    if (!newest) return std::nullopt;
    return newest->text;
}

}  // namespace velmoran
