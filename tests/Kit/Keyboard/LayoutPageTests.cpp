// Keys, the layout page grammar, layouts with currency keys and the layout tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Capitalises with KeyAlternates::capital and no locale, for pages that need a capitaliser.
std::string upper(const std::string& s) { return KeyAlternates::capital(s, std::nullopt); }

// The flag tells LayoutPage whether it parses a letters page or a numbers or symbols page.
LayoutPage letters(const std::string& text) { return LayoutPage(text, true, upper); }
LayoutPage numbers(const std::string& text) { return LayoutPage(text, false, upper); }

std::vector<std::string> texts(const LayoutPage::Row& row) {
    std::vector<std::string> out;
    // Character keys show their text; every other key shows its id, such as "key-shift".
    for (const Key& k : row.keys) out.push_back(k.is(Key::Kind::charKey) ? k.text() : k.id());
    return out;
}

TEST(Keys, IdsAndFieldKeys) {
    EXPECT_EQ(Key::charKey("a").id(), "key-a");
    EXPECT_EQ(Key::page(KeyPage::symbols).id(), "key-page-symbols");
    EXPECT_EQ(Key::morePage(KeyPage::numbers).id(), "key-more-numbers");
    EXPECT_EQ(Key::capsLock().id(), "key-capslock");
    EXPECT_EQ(Key::returnKey().id(), "key-return");
    EXPECT_EQ(Key::deleteKey().id(), "key-delete");
    // Equality looks at kind and target: page and more-page keys to the same page differ.
    EXPECT_EQ(Key::charKey("a"), Key::charKey("a"));
    EXPECT_FALSE(Key::charKey("a") == Key::charKey("b"));
    EXPECT_FALSE(Key::page(KeyPage::numbers) == Key::morePage(KeyPage::numbers));
    EXPECT_TRUE(FieldKeys::pad(std::nullopt).isPad());
    // Only the URL field has bottom keys; a pad and plain text give none.
    EXPECT_EQ(FieldKeys::pad("+").bottomKeys(), std::nullopt);
    EXPECT_EQ(FieldKeys::text().bottomKeys(), std::nullopt);
    EXPECT_EQ(FieldKeys::url().bottomKeys(), (std::vector<std::string>{".", "/", ".com"}));
    // 1 and 0 have no letters on the pad, while 7 has four.
    EXPECT_EQ(FieldKeys::padLetters("1"), std::nullopt);
    EXPECT_EQ(FieldKeys::padLetters("0"), std::nullopt);
    EXPECT_EQ(FieldKeys::padLetters("7"), "PQRS");
}

TEST(LayoutPageGrammar, RowsTokensAndPitch) {
    // Rows are split by newline and keys by spaces. ⇧ followed by a number is a shift key of that
    // width, and ⌫ followed by a number is a delete key.
    auto page = letters("q w e r t y u i o p\n⇧51.3 z x c v b n m ⌫51.7");
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0].characters(), 10);
    // With no pitch line the pitch is computed: a ten-key row gives 395/10 = 39.5, a twelve-key
    // row gives 395/12, and an empty page or a two-key page also gives 39.5.
    EXPECT_EQ(page.pitch, 39.5);
    EXPECT_EQ(page.cap("q")->shifted, "Q");
    EXPECT_EQ(texts(page.rows[1]).front(), "key-shift");
    EXPECT_EQ(texts(page.rows[1]).back(), "key-delete");
    EXPECT_EQ(page.rows[1].shiftWidth, 51.3);
    EXPECT_EQ(page.rows[1].deleteWidth, 51.7);
    // On a numbers page the ⇧ slot becomes the more key to the numbers page.
    EXPECT_EQ(numbers("⇧51.3 . , ⌫51.7").rows[0].keys.front(), Key::morePage(KeyPage::numbers));

    // @ followed by a number sets a row's start offset (so @-0 is 0.0), and ~ followed by a number
    // sets that row's own pitch.
    auto started = letters("@-0 प फ ब भ म श ष स ह ⌫39\n@69 ~38.3 p y f g c r l ⌫57.7");
    EXPECT_EQ(started.rows[0].start, 0.0);
    EXPECT_EQ(started.rows[0].characters(), 9);
    EXPECT_EQ(started.rows[0].deleteWidth, 39);
    EXPECT_EQ(started.rows[1].start, 69);
    EXPECT_EQ(started.rows[1].pitch, 38.3);

    // A line of % and a number alone sets the page pitch. With a space after it the line is a row,
    // and the token is an ordinary key.
    EXPECT_EQ(letters("%49.38\na b").pitch, 49.38);
    auto spaced = letters("%4 x");
    EXPECT_EQ(spaced.rows.size(), 1u) << "a % line with a space is a row";
    EXPECT_EQ(spaced.rows[0].keys[0].text(), "%4");
    EXPECT_EQ(letters("%abc\na b").pitch, 39.5);
    EXPECT_NEAR(letters("a b c d e f g h i j k l").pitch, 395.0 / 12, 1e-12);
    EXPECT_EQ(LayoutPage("", true, upper).pitch, 39.5);
}

TEST(LayoutPageGrammar, BadTokensBecomeKeysOrNothing) {
    // Numbers that do not convert leave the token a key; pitch lines that do not convert leave the computed pitch.
    for (const char* line : {"%nan", "%inf", "%0x10"}) EXPECT_EQ(letters(std::string(line) + "\na").pitch, 39.5) << line;
    // @inf, ⌫1e400 (out of range) and ~- fail to convert, so they stay character keys and no
    // delete width is set. A bare ⇧, ≔ or │ becomes a character key with empty text, and q≔ gives
    // q with empty plain text.
    auto page = numbers("@inf ⌫1e400 ~- ⇧ ≔ │ q≔ =");
    const auto keys = texts(page.rows[0]);
    EXPECT_EQ(keys, (std::vector<std::string>{"@inf", "⌫1e400", "~-", "", "", "", "q", "="}));
    EXPECT_EQ(page.cap("q")->plain, "");
    EXPECT_EQ(page.rows[0].deleteWidth, 0);
    // Invalid UTF-8 and ten thousand alternates parse, in time linear in the text.
    std::string many = "=a";
    for (int i = 0; i < 10000; ++i) many += " b";
    // The bytes \xff\xfe are not valid UTF-8 and still parse.
    auto big = letters("a \xff\xfe\n" + many);
    EXPECT_EQ(big.alternates.at("a")[0].size(), 10000u);
}

TEST(LayoutPageGrammar, CapsAndAlternates) {
    // │ gives a caption and ⇧ gives the shifted text. The ' cap types ' in both states and is
    // captioned ’ in both, because capitalising ' leaves it unchanged.
    auto page = numbers("'│’ )│( ֶ│◌ֶ ە⇧ه│ﻫ x│X⇧y");
    EXPECT_EQ(*page.cap("'"), (KeyCap{"'", "'", "’", "’"}));
    EXPECT_EQ(page.cap("ە")->shifted, "ه");
    EXPECT_EQ(page.cap("ە")->shiftedLabel, "ﻫ");
    EXPECT_EQ(page.cap("x")->shiftedLabel, "y") << "a shifted text without caption shows itself";
    // When a key is written twice, the later entry supplies its caption. A later + line replaces
    // an earlier one, so the extra keys are y and z.
    auto twice = numbers("a a│b\n+x\n+y z");
    EXPECT_EQ(twice.cap("a")->plainLabel, "b");
    EXPECT_EQ(twice.extra, (std::vector<Key>{Key::charKey("y"), Key::charKey("z")}));

    // A line of = and a key lists its alternates, with ⏎ starting a new row. Repeated and trailing
    // ⏎ add no empty rows. Shifted alternates are the capitalised list, and are absent when
    // capitalising changes nothing, as for '. A ^ line gives a key an empty shifted list.
    auto alts = letters("e '\n=a a à ⏎ ⏎ æ ⏎\n=e ë é\n=' ' ‘\n^q");
    EXPECT_EQ(alts.alternates.at("a"), (Rows{{"a", "à"}, {"æ"}}));
    EXPECT_EQ(alts.shiftedAlternates.at("e"), (Rows{{"Ë", "É"}}));
    EXPECT_FALSE(alts.shiftedAlternates.contains("'")) << "shift does not change it";
    EXPECT_EQ(alts.shiftedAlternates.at("q"), Rows{});
}

TEST(LayoutPageGrammar, GivenPagesParse) {
    const auto p0 = letters(*LanguageTables::page("p0"));
    EXPECT_EQ(p0.caps.size(), 26u);
    for (char c = 'a'; c <= 'z'; ++c) {
        const std::string s(1, c);
        // On p0 each letter's slot and place are the letter itself.
        EXPECT_EQ(p0.slots.at(s), s);
        EXPECT_EQ(p0.places.at(s), s);
    }
    const auto p5 = letters(*LanguageTables::page("p5"));
    EXPECT_EQ(p5.rows[0].start, 69);
    EXPECT_EQ(p5.rows[0].pitch, 38.3);
    const auto p35 = letters(*LanguageTables::page("p35"));
    EXPECT_EQ(p35.cap("q")->plain, "ㅂ");
    EXPECT_EQ(p35.cap("q")->shifted, "ㅃ");
    EXPECT_EQ(p35.slots.at("q"), "q");
    EXPECT_EQ(p35.shiftedAlternates.at("q"), Rows{});
    const auto p76 = letters(*LanguageTables::page("p76"));
    bool shift = false;
    for (const auto& row : p76.rows)
        for (const Key& k : row.keys) shift = shift || k.is(Key::Kind::shift);
    // The Hebrew letters page has no shift key anywhere.
    EXPECT_FALSE(shift);
    const auto p121 = letters(*LanguageTables::page("p121"));
    EXPECT_EQ(p121.pitch, 49.38);
    EXPECT_EQ(p121.rows.size(), 5u);
    const auto p122 = numbers(*LanguageTables::page("p122"));
    EXPECT_EQ(p122.rows.size(), 5u);
}

TEST(Layouts, CurrencyKeysByRegion) {
    EXPECT_EQ(CurrencyKeys::region(std::nullopt), CurrencyKeys::dollar());
    // No region, an empty one, a lowercase one, the US or an unlisted region all give the dollar
    // keys.
    for (const char* none : {"", "US", "at", "TJ"}) EXPECT_EQ(CurrencyKeys::region(none), CurrencyKeys::dollar()) << none;
    EXPECT_EQ(CurrencyKeys::region("AT"), (CurrencyKeys{"€", {"$", "£", "¥"}, {"₩", "£", "€", "$", "¥", "₽"}}));
    EXPECT_EQ(CurrencyKeys::region("AU"), (CurrencyKeys{"$", {"£", "€", "¥"}, {"₩", "£", "$", "€", "¥", "₽"}}));
    EXPECT_EQ(CurrencyKeys::region("DK"), (CurrencyKeys{"kr", {"€", "$", "£"}, {"₽", "¥", "€", "kr", "$", "£", "₩"}}));
    EXPECT_EQ(CurrencyKeys::region("GB").forms, (std::vector<std::string>{"₩", "€", "£", "$", "¥", "₽"}));
    // The main sign may carry a left-to-right mark after the symbol.
    EXPECT_EQ(CurrencyKeys::region("RW").main, "₣\u200E");
    EXPECT_EQ(CurrencyKeys::region("SA").main, "\u20C1");
    EXPECT_EQ(CurrencyKeys::region(std::string(10000, 'A')), CurrencyKeys::dollar());
    const CurrencyKeys two{"$", {"€", "£"}, {}};
    // `sign` replaces only the exact placeholder ¤ with the main sign; anything else, even ¤
    // followed by a digit, gives nothing.
    EXPECT_EQ(two.sign("¤3"), std::nullopt);
    EXPECT_EQ(two.sign("$"), std::nullopt);
    EXPECT_EQ(two.sign("¤"), "$");
}

TEST(Layouts, TheEnglishLayout) {
    const auto en = LanguageLayout::english();
    EXPECT_EQ(en->id(), "en_US.QWERTY");
    EXPECT_TRUE(en->hasShift());
    EXPECT_FALSE(en->joinsVowels());
    EXPECT_EQ(en->leaves(), (std::set<std::string>{"'"}));
    EXPECT_TRUE(en->numbers().cap("$"));
    // The English numbers page shows $ in place of the ¤ placeholder.
    EXPECT_FALSE(en->numbers().cap("¤"));
    // The $ key offers the currency forms of the dollar keys, with ¢ among them.
    EXPECT_EQ(en->alternates("$", KeyPage::numbers, false), (Rows{{"₽", "¥", "€", "$", "¢", "£", "₩"}}));
    for (const char* sign : {"€", "£", "¥"}) EXPECT_TRUE(en->symbols().cap(sign)) << sign;
    auto more = [](const LayoutPage& page) {
        for (const auto& row : page.rows)
            for (const Key& k : row.keys)
                if (k.is(Key::Kind::morePage)) return k.target();
        return KeyPage::letters;
    };
    EXPECT_EQ(more(en->numbers()), KeyPage::symbols);
    EXPECT_EQ(more(en->symbols()), KeyPage::numbers);
    EXPECT_EQ(en->alternates("0", KeyPage::symbols, false), (Rows{{"°", "0"}}));
    EXPECT_TRUE(en->offers("a", KeyPage::letters, false));
    // `offers` is true for a with its alternates and false for b, which has none.
    EXPECT_FALSE(en->offers("b", KeyPage::letters, false));
    EXPECT_EQ(en->skillLetters().size(), 26u);
    EXPECT_EQ(en->skillLetters().at("q"), "q");
    EXPECT_TRUE(en->page(KeyPage::letters).slots.contains("m"));

    const auto ko = LanguageCatalog::layout("ko_KR.Korean", CurrencyKeys::dollar());
    EXPECT_EQ(ko->skillLetters().at("q"), "q");
    EXPECT_EQ(ko->skillLetters().size(), 26u);
    const auto dvorak = LanguageCatalog::layout("en_US.Dvorak", CurrencyKeys::dollar());
    EXPECT_EQ(dvorak->skillLetters().at("p"), "p");
    const auto tamil = LanguageCatalog::layout("ta.Tamil-Alphabetic", CurrencyKeys::dollar());
    EXPECT_TRUE(tamil->joinsVowels());
    EXPECT_FALSE(tamil->hasShift());
    // Each Tamil skill letter is a single ASCII lowercase letter, so skill keys name Latin slots
    // even on a non-Latin page.
    for (const auto& [key, letter] : tamil->skillLetters()) EXPECT_TRUE(letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z');
    EXPECT_FALSE(tamil->skillLetters().empty());
}

TEST(LayoutTables, PagesOfAndPage) {
    EXPECT_EQ(LanguageTables::pages("en_US.QWERTY"), (LanguageTables::Pages{"p0", "p1", "p2"}));
    EXPECT_EQ(LanguageTables::pages("ta.Tamil-Alphabetic"), (LanguageTables::Pages{"p121", "p122", "p122"}));
    EXPECT_EQ(LanguageTables::pages("fr_FR.QWERTY"), (LanguageTables::Pages{"p17", "p13", "p14"}));
    // Layout ids match exactly and are case-sensitive; a bare locale or an unknown id gives
    // nothing.
    for (const char* none : {"en_US", "en_us.qwerty", "", "zz.Nothing"}) EXPECT_EQ(LanguageTables::pages(none), std::nullopt) << none;
    EXPECT_TRUE(LanguageTables::page("p0"));
    // Page ids need a lowercase p, a number without a leading zero and no sign, and a page that
    // exists, which rules out p474 and p1000.
    for (const char* none : {"p474", "P1", "p01", "p", "", "p-1", "p1000"}) EXPECT_EQ(LanguageTables::page(none), std::nullopt) << none;
}

}  // namespace
}  // namespace velmoran
