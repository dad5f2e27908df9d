/*
 * Tests how a snippet's text is filled before insertion and how typed shortcuts pick a snippet.
 * SnippetFill::fill replaces the cursor, clipboard, date, time and day tokens, ignoring their
 * case, and reports cursorBack, the distance from the end of the filled text back to the caret.
 * Date, time and weekday results are compared with what ICU itself formats for the locale while a
 * fixed default zone is in place. SnippetShortcuts matches only the last word typed, and
 * newestText picks the newest usable text among clipboard items.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {
namespace {

using platform::Date;

// Builds a template-kind snippet; only the text and shortcut matter to these tests.
Snippet withText(std::string text, std::string shortcut = "") {
    return Snippet{platform::uuidString(), "n", std::move(text), std::move(shortcut), Snippet::Kind::template_};
}

// What ICU itself writes for the skeleton in the locale and the default zone.
std::string icuWrites(Date moment, const char* locale, const char16_t* skeleton) {
    // The helper builds the locale's best pattern for the skeleton and formats the moment, given
    // in milliseconds, in whatever zone is ICU's default at that time.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    icu::SimpleDateFormat format(generator->getBestPattern(skeleton, status), icu::Locale(locale), status);
    icu::UnicodeString out;
    format.format(moment.unixSeconds() * 1000, out);
    std::string text;
    return out.toUTF8String(text);
}

// Swaps ICU's default time zone for the scope and puts the old one back; adoptDefault takes
// ownership of the zone it is given.
struct FixedZone {
    explicit FixedZone(const char* id) : previous(icu::TimeZone::createDefault()) {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(id));
    }
    ~FixedZone() { icu::TimeZone::adoptDefault(previous); }
    icu::TimeZone* previous;
};

TEST(SnippetFills, tokensCursorAndBraces) {
    const Date moment = Date::fromUnix(1'736'089'620);  // 2025-01-05 15:07 UTC, a Sunday
    const std::string longName = "{abcdefghijk}";       // 11 characters between: read as a name
    struct Case {
        std::string text;
        std::optional<std::string> copied;
        std::string filled;
        std::size_t cursorBack;
    };
    // cursorBack counts UTF-16 units after the caret: ", bye" is 5, the emoji is 2, and e with a
    // combining accent is 2. Only the first cursor token places the caret, and later ones are
    // removed. Clipboard text is inserted as it is and never filled again, and a missing clipboard
    // gives nothing. Spaced, unknown or overlong names stay literal, as do 100,000 open braces.
    const Case cases[] = {
        {"Hi {cursor}, bye", std::nullopt, "Hi , bye", 5},
        {"{cursor}\U0001F600", std::nullopt, "\U0001F600", 2},
        {"{cursor}a{cursor}b", std::nullopt, "ab", 2},
        {"no tokens at all", std::nullopt, "no tokens at all", 0},
        {"{clipboard}", std::nullopt, "", 0},
        {"{clipboard}", std::string("see {date}"), "see {date}", 0},
        {"{ date } {weekday} " + longName + " {abcdefghijkl}", std::nullopt,
         "{ date } {weekday} " + longName + " {abcdefghijkl}", 0},
        {"{ far away from its close } {CURSOR}x", std::nullopt, "{ far away from its close } x", 1},
        {"e\u0301{cursor}e\u0301", std::nullopt, "e\u0301e\u0301", 2},
        {std::string(100'000, '{'), std::nullopt, std::string(100'000, '{'), 0},
    };
    for (const auto& c : cases) {
        const auto fill = SnippetFill::fill(withText(c.text), moment, "en_US", c.copied);
        EXPECT_EQ(fill.text, c.filled) << c.text.substr(0, 60);
        EXPECT_EQ(fill.cursorBack, c.cursorBack) << c.text.substr(0, 60);
    }

    Words::use("en");
    const auto followUp = Snippet::starters()[2];
    ASSERT_EQ(followUp.name, "Meeting follow-up");
    const auto fill = SnippetFill::fill(followUp, moment, "en_US", std::nullopt);
    // The text after the caret is ",\n\nThanks for your time today. Here's a quick recap:\n\n-
    // \n\nNext steps:\n\n- \n\nBest,", which is 3 + 27 + 22 + 4 + 2 + 11 + 4 + 2 + 2 + 5 = 80
    // units.
    EXPECT_EQ(fill.cursorBack, 80u);
    EXPECT_TRUE(fill.text.starts_with("Hi ,"));

    // For each locale, the expected date, time and weekday come from ICU with the skeletons yMMMd,
    // jmm and EEEE in New York, where the moment falls at 10:07 on the same Sunday. A stray outer
    // brace stays as text while the token inside it is filled.
    for (const char* locale : {"en_US", "ko_KR"}) {
        SCOPED_TRACE(locale);
        FixedZone zone("America/New_York");
        const auto date = icuWrites(moment, locale, u"yMMMd");
        const auto time = icuWrites(moment, locale, u"jmm");
        const auto day = icuWrites(moment, locale, u"EEEE");
        if (std::string(locale) == "en_US") {
            EXPECT_EQ(date, "Jan 5, 2025");
            EXPECT_EQ(day, "Sunday");
        }
        const auto filled = [&](const std::string& text) { return SnippetFill::fill(withText(text), moment, locale, {}).text; };
        EXPECT_EQ(filled("{{date}"), "{" + date);
        EXPECT_EQ(filled("{da{time}}"), "{da" + time + "}");
        EXPECT_EQ(filled("{Day} {DATE}"), day + " " + date);
    }

    // The written form wraps the raw name in braces; reading a raw name back is case-sensitive,
    // even though filling is not.
    EXPECT_EQ(written(SnippetFill::Token::clipboard), "{clipboard}");
    EXPECT_FALSE(fromSnippetFillTokenRaw("Date"));
    EXPECT_EQ(label(SnippetFill::Token::day), "Weekday");
}

TEST(SnippetFills, shortcutsMatchTheLastWordOnly) {
    Words::use("en");
    auto starters = Snippet::starters();
    // A second snippet with the same shortcut is added last; the matches below still return
    // "Running late", so the earlier snippet wins a tie.
    auto twin = withText("twin", "rlate");
    starters.push_back(twin);
    const SnippetShortcuts shortcuts(starters);
    struct Case {
        std::string before;
        std::optional<std::string> name;
    };
    // Only a whole last word counts: trailing text, a bracket fused to the word, an empty string,
    // a prefix of the shortcut and a 100,005-letter word find nothing. The word may follow a line
    // break, and its case does not matter.
    const Case cases[] = {
        {"see you rlate", "Running late"},
        {"see you RLATE", "Running late"},
        {"line\nsg", "Sounds good"},
        {"see you rlate ", std::nullopt},
        {"(rlate", std::nullopt},
        {"", std::nullopt},
        {"rlat", std::nullopt},
        {std::string(100'000, 'x') + "rlate", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = shortcuts.match(c.before);
        EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, c.name) << c.before.substr(0, 40);
    }
    // 16 letters match and 17 do not, the same cap that save puts on shortcuts.
    const SnippetShortcuts longOne({withText("long", "abcdefghijklmnop")});
    EXPECT_TRUE(longOne.match("x abcdefghijklmnop"));
    EXPECT_FALSE(longOne.match("x abcdefghijklmnopq")) << "a word of 17 characters";
    EXPECT_TRUE(SnippetShortcuts::none.isEmpty());
    EXPECT_FALSE(SnippetShortcuts::none.match("rlate"));
    // The typed word is folded to lower case, but stored shortcuts are compared as they are, so an
    // untidied "RLate" is never found.
    EXPECT_FALSE(SnippetShortcuts({withText("untidy", "RLate")}).match("rlate")) << "only tidied shortcuts match";

    // Hits compare by snippet and by the text typed, so the same snippet typed in another case is
    // a different hit.
    const SnippetHit hit{starters[0], "RLATE"};
    EXPECT_EQ(hit, (SnippetHit{starters[0], "RLATE"}));
    EXPECT_NE(hit, (SnippetHit{starters[0], "rlate"}));
}

TEST(SnippetFills, newestTextPassesOverPicturesAndEmptyTexts) {
    const ClipPicture picture{"public.png", 1, 1, "a", "a"};
    // Items 2 and 3 are passed over even though they are newest, one for its empty text and one
    // for carrying a picture. Items 4 and 5 share time 20 and the one listed first wins; item 1 is
    // older.
    const std::vector<ClipItem> items{
        {"1", "older", Date{10}, true, std::nullopt},  {"2", "", Date{30}, false, std::nullopt},
        {"3", "", Date{40}, false, picture},           {"4", "first of two", Date{20}, false, std::nullopt},
        {"5", "second of two", Date{20}, false, std::nullopt},
    };
    EXPECT_EQ(newestText(items), "first of two");
    EXPECT_FALSE(newestText({}));
    // With only an empty text and a picture, there is no text at all.
    EXPECT_FALSE(newestText({items[1], items[2]}));
}

}  // namespace
}  // namespace velmoran
