/*
 * Tests for the language catalogue: how system keyboard identifiers map to catalogue codes, exact
 * lookup of entries and their fields, names and search, key capitals, dictionary choice, and the
 * layout cache. The language table is checked against the layout index, so each language's
 * layouts, taken in table order, give back the index's layout ids in the same order. Layouts are
 * cached by id and by their currency keys. `trim` keeps only the ids it is given, so tests that
 * expect a fresh build call it first. Two threads that ask for the same unbuilt layout at the same
 * moment must get one shared build.
 */
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

#include <gtest/gtest.h>

namespace velmoran {
namespace {

TEST(LanguageCatalog, SystemKeyboardsGiveTheirCatalogueLanguage) {
    // A region keeps its own code only where the catalogue has one (en-GB, pt-PT); otherwise it
    // falls back to the language (en_US to en, de_LU to de). A script suffix is kept unless it is
    // the language's usual one, so sr_Latn becomes sr-Latn and sr_Cyrl becomes sr.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"en_GB@sw=QWERTY;hw=Automatic", "en-GB"},
        {"en_US@sw=QWERTY", "en"},
        {"fa_AF", "fa"},
        {"tl_PH", "fil"},       // by its mode
        {"tl", "fil"},          // by its language
        {"tl_Tglg", "fil-Tglg"},
        {"vi_VN@sw=Telex", "vi"},
        {"ko_KR@sw=QWERTY-Korean", "ko"},
        {"sr_Latn", "sr-Latn"},
        {"sr_Cyrl", "sr"},
        {"pt_PT", "pt-PT"},
        {"pt_BR", "pt"},
        {"nb_NO", "nb"},
        {"de_LU", "de"},        // no mode of its own: the language
        // Chinese and Japanese keyboards, unknown languages and non-language keyboards: nothing.
        {"ja_JP-Kana", std::nullopt},
        {"zh_Hant-Pinyin@sw=Pinyin", std::nullopt},
        {"zh_Hans_HK@sw=Pinyin", std::nullopt},
        {"zh_TW@sw=Zhuyin", std::nullopt},
        {"yue_Hant-HWR", std::nullopt},
        {"xx_YY", std::nullopt},
        {"com.example.keyboard", std::nullopt},
        {"emoji@sw=Emoji", std::nullopt},
        {"", std::nullopt},
        {"@sw=QWERTY", std::nullopt},
    };
    for (const auto& [identifier, code] : cases) EXPECT_EQ(LanguageCatalog::keyboard(identifier), code) << identifier;
}

TEST(LanguageCatalog, InfoKnowsExactlyTheCatalogueCodes) {
    // `info` needs a code exactly as the catalogue writes it: "EN" and "pt-pt" fail, and so does
    // "tl", although `keyboard` maps a tl keyboard to fil.
    ASSERT_TRUE(LanguageCatalog::info("en"));
    EXPECT_EQ(LanguageCatalog::info("vi")->modes,
              (std::vector<std::string>{"vi_VN-Telex", "vi_VN-VNI", "vi_VN-VIQR"}));
    EXPECT_EQ(LanguageCatalog::info("zu")->modes, std::vector<std::string>{"zu"});
    for (const char* known : {"fil", "pt-PT", "es-419", "ff-Adlm", "zgh"}) EXPECT_TRUE(LanguageCatalog::info(known)) << known;
    for (const char* unknown : {"ja", "zh-Hans", "zh", "EN", "pt-pt", "", "tl"}) {
        EXPECT_FALSE(LanguageCatalog::info(unknown)) << unknown;
    }
}

}  // namespace
}  // namespace velmoran

#include <latch>
#include <thread>

#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran {
namespace {

// Splits on '\n' and keeps the piece after the last newline. Because the loop runs while at <=
// size, "a\n" gives {"a", ""} and an empty text gives {""}. A trailing newline in the table would
// therefore add an empty row, which `info` would reject.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        // find returns npos when no newline is left; min clamps it to the text end so the last
        // piece is taken whole.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

TEST(LanguageCatalog, TheTableHoldsEveryLanguageAndEveryIndexedLayoutInOrder) {
    const std::string_view table = KeyboardData::languageTable();
    // The size in bytes is pinned, so any change to the table text shows up here before the row
    // checks run.
    EXPECT_EQ(table.size(), 13986u);
    const auto rows = lines(table);
    ASSERT_EQ(rows.size(), 196u);
    std::vector<std::string> layouts;
    for (const auto& row : rows) {
        // Each row starts with its code, up to the first tab.
        auto entry = LanguageCatalog::info(row.substr(0, row.find('\t')));
        ASSERT_TRUE(entry) << row;
        EXPECT_FALSE(entry->layouts.empty()) << row;
        layouts.insert(layouts.end(), entry->layouts.begin(), entry->layouts.end());
    }
    std::vector<std::string> indexed;
    // The index's first tab field is the layout id; the ids gathered from the language entries
    // must match them in count and in order.
    for (const auto& row : lines(KeyboardData::layoutIndex())) indexed.push_back(row.substr(0, row.find('\t')));
    EXPECT_EQ(indexed.size(), 417u);
    EXPECT_EQ(layouts, indexed);
    const auto codes = LanguageCatalog::codes();
    ASSERT_EQ(codes.size(), 196u);
    // `codes` follows table order, from en first to zu last.
    EXPECT_EQ(codes.front(), "en");
    EXPECT_EQ(codes.back(), "zu");
}

TEST(LanguageCatalog, EntriesFollowTheTable) {
    EXPECT_EQ(LanguageCatalog::info("pt")->modes, std::vector<std::string>{"pt_BR"});
    auto th = *LanguageCatalog::info("th");
    // Thai has no word spaces and no sentence period.
    EXPECT_FALSE(th.spaces);
    EXPECT_EQ(th.period, "");
    auto adlam = *LanguageCatalog::info("ff-Adlm");
    EXPECT_TRUE(adlam.rightToLeft && adlam.hasCapitals);
    EXPECT_EQ(adlam.digits, "𞥑𞥒𞥓");
    auto ko = *LanguageCatalog::info("ko");
    EXPECT_FALSE(ko.hasCapitals || ko.rightToLeft);
    EXPECT_EQ(ko.shortLabel, "한");
    EXPECT_EQ(ko.abc, "한글");
    EXPECT_EQ(LanguageCatalog::info("el")->enders, (std::set<std::string>{".", "!", ";"}));
    EXPECT_EQ(LanguageCatalog::info("he")->wordMarks, (std::set<std::string>{"'", "’", "׳", "״", "\""}));
    // The ABC caption may hold zero-width non-joiners between its letters; they are compared byte
    // for byte.
    EXPECT_EQ(LanguageCatalog::info("ar")->abc, "\u0627\u200c\u0628\u200c\u062c");
    EXPECT_EQ(LanguageCatalog::info("en-AU")->shortLabel, "EN");
    EXPECT_EQ(LanguageCatalog::info("hi")->period, "। ");
    EXPECT_EQ(LanguageCatalog::info("vi")->layouts.front(), "vi_VN-Telex.QWERTY");

    // An unknown code falls back to the English entry instead of failing.
    EXPECT_EQ(KeyboardLanguage{"nowhere"}.info().code, "en");
    // `base` drops the region part and leaves a bare code as it is.
    EXPECT_EQ(KeyboardLanguage{"pt-PT"}.base(), "pt");
    EXPECT_EQ(KeyboardLanguage{"ko"}.base(), "ko");

    using C = LanguageInfo::Composing;
    const auto vi = *LanguageCatalog::info("vi");
    // For Vietnamese the method is read from the mode part of the layout id, so the trailing
    // physical layout name (AZERTY, QWERTY-Numbers) does not matter.
    EXPECT_EQ(vi.composing("vi_VN-VIQR.QWERTY-VIQR"), C::viqr);
    EXPECT_EQ(vi.composing("vi_VN-Telex.AZERTY"), C::telex);
    EXPECT_EQ(vi.composing("vi_VN-VNI.QWERTY-Numbers"), C::vni);
    // Korean composes Hangul whatever layout id it is given.
    EXPECT_EQ(ko.composing("anything"), C::hangul);
    // Only languages whose casing depends on locale (tr, el) give a capital locale; German gives
    // none.
    EXPECT_EQ(LanguageCatalog::info("tr")->capitalLocale(), "tr");
    EXPECT_EQ(LanguageCatalog::info("el")->capitalLocale(), "el");
    EXPECT_EQ(LanguageCatalog::info("de")->capitalLocale(), std::nullopt);
    const auto en = *LanguageCatalog::info("en");
    // A layout the language owns is kept; a foreign id or no id falls back to the language's first
    // layout, en_US.QWERTY for English.
    EXPECT_EQ(en.layout("en_US.Dvorak"), "en_US.Dvorak");
    EXPECT_EQ(en.layout("fr_FR.AZERTY"), "en_US.QWERTY");
    EXPECT_EQ(en.layout(std::nullopt), "en_US.QWERTY");
}

TEST(LanguageCatalog, NamesAndSearch) {
    const auto ko = *LanguageCatalog::info("ko");
    EXPECT_EQ(ko.nativeName(), "한국어");
    // `matches` trims the query and compares without regard to case; a blank query matches every
    // language.
    EXPECT_TRUE(ko.matches("korean"));
    EXPECT_TRUE(ko.matches("  \t"));
    EXPECT_TRUE(ko.matches(" ko "));
    EXPECT_FALSE(ko.matches("swahili"));
    const auto es = *LanguageCatalog::info("es");
    EXPECT_EQ(es.nativeName(), "Español");
    // "espanol" matches "Español", so accents are folded before the compare.
    EXPECT_TRUE(es.matches("espanol")) << "accents ignored";
    // A prefix of the name is enough.
    EXPECT_TRUE(LanguageCatalog::info("pt-PT")->matches("portug"));
}

TEST(LanguageCatalog, KeyCapitalsAndDictionaries) {
    // A text of more than one character comes back unchanged; only a single character is
    // capitalised.
    EXPECT_EQ(KeyAlternates::capital("ab", std::nullopt), "ab");
    EXPECT_EQ(KeyAlternates::capital("a", std::nullopt), "A");
    // Without a locale ß capitalises to the single letter ẞ; under de it stays ß.
    EXPECT_EQ(KeyAlternates::capital("ß", std::nullopt), "ẞ");
    EXPECT_EQ(KeyAlternates::capital("ß", "de"), "ß") << "SS would be two characters";
    // Under tr the dotted capital İ is used.
    EXPECT_EQ(KeyAlternates::capital("i", "tr"), "İ");
    EXPECT_TRUE(NoLexicon().isWord("anything"));
    // Each case gives a catalogue code, the dictionaries on hand and the pick. An exact regional
    // match wins (en_GB, fr_CA), en-AU takes en_US rather than en_GB, and fr-CA with only fr_FR
    // takes it. Yet ru-UA takes nothing from ru_RU, and sr-Latn takes nothing from sr_Cyrl.
    const std::vector<std::tuple<std::string, std::vector<std::string>, std::optional<std::string>>> cases{
        {"en-GB", {"en_GB", "en_US"}, "en_GB"},
        {"en-AU", {"en_GB", "en_US"}, "en_US"},
        {"nl-BE", {"nl_NL"}, "nl_NL"},
        {"sr-Latn", {"sr_Cyrl"}, std::nullopt},
        {"ko", {"ko"}, "ko"},
        {"fr-CA", {"fr_FR", "fr_CA"}, "fr_CA"},
        {"fr-CA", {"fr_FR"}, "fr_FR"},
        {"ru", {"ru_RU"}, "ru_RU"},
        {"ru-UA", {"ru_RU"}, std::nullopt},
    };
    for (const auto& [code, available, expected] : cases)
        EXPECT_EQ(Dictionaries::pick(code, available), expected) << code;
}

TEST(LanguageCatalog, LayoutsAreCachedByIdAndCurrencyAndTrimmed) {
    // The same id with other currency keys is a separate cache entry, while the same id with the
    // same keys returns the cached pointer.
    const auto dollar = LanguageCatalog::layout("de_DE.QWERTZ", CurrencyKeys::dollar());
    const auto euro = LanguageCatalog::layout("de_DE.QWERTZ", CurrencyKeys::region("DE"));
    EXPECT_NE(dollar, euro);
    EXPECT_EQ(dollar, LanguageCatalog::layout("de_DE.QWERTZ", CurrencyKeys::dollar()));
    // Keys that differ only in their forms are different layouts.
    CurrencyKeys otherForms = CurrencyKeys::region("DE");
    otherForms.forms = {"€"};
    const auto forms = LanguageCatalog::layout("de_DE.QWERTZ", otherForms);
    EXPECT_NE(forms, euro);
    // The currency key's alternates on the numbers page come from its forms, so here they hold
    // only €.
    EXPECT_EQ(forms->alternates("€", KeyPage::numbers, false), (std::vector<std::vector<std::string>>{{"€"}}));
    const auto other = LanguageCatalog::layout("fr_FR.AZERTY", CurrencyKeys::dollar());
    // `trim` keeps the listed ids: the de_DE layouts survive, and fr_FR is dropped and rebuilt as
    // a new object.
    LanguageCatalog::trim({"de_DE.QWERTZ"});
    EXPECT_EQ(euro, LanguageCatalog::layout("de_DE.QWERTZ", CurrencyKeys::region("DE")));
    EXPECT_NE(other, LanguageCatalog::layout("fr_FR.AZERTY", CurrencyKeys::dollar())) << "dropped and built anew";
    // An empty list empties the cache.
    LanguageCatalog::trim({});
    EXPECT_NE(dollar, LanguageCatalog::layout("de_DE.QWERTZ", CurrencyKeys::dollar()));

    // An id the index does not know still builds, with the English pages, and keeps the id it was
    // asked for.
    const auto unknown = LanguageCatalog::layout("xx.Nothing", CurrencyKeys::dollar());
    EXPECT_EQ(unknown->id(), "xx.Nothing");
    EXPECT_EQ(unknown->letters().rows.size(), 3u) << "the English pages";

    // Two threads building the same layout both get one; the cache keeps one.
    LanguageCatalog::trim({});
    std::shared_ptr<const LanguageLayout> a, b;
    std::thread one([&] { a = LanguageCatalog::layout("it_IT.QWERTY", CurrencyKeys::dollar()); });
    std::thread two([&] { b = LanguageCatalog::layout("it_IT.QWERTY", CurrencyKeys::dollar()); });
    one.join();
    two.join();
    ASSERT_TRUE(a && b);
    const auto kept = LanguageCatalog::layout("it_IT.QWERTY", CurrencyKeys::dollar());
    // Whichever thread stored its build, later lookups return that one.
    EXPECT_TRUE(kept == a || kept == b);
    // A ten-thousand-character unknown id is kept whole.
    EXPECT_EQ(LanguageCatalog::layout(std::string(10000, 'x'), CurrencyKeys::dollar())->id().size(), 10000u);
}

// Keyboards opening at once on a layout not built yet share one build.
TEST(LanguageCatalog, ALayoutAskedForAtOnceIsBuiltOnce) {
    // Twenty rounds give the two threads many chances to overlap. Each round empties the cache
    // first, so every round races a fresh build.
    for (int round = 0; round < 20; ++round) {
        LanguageCatalog::trim({});
        // The latch holds both threads until both have arrived, so their calls start together.
        std::latch start(2);
        std::shared_ptr<const LanguageLayout> a, b;
        std::thread one([&] {
            start.arrive_and_wait();
            a = LanguageCatalog::layout("sv_SE.QWERTY-Swedish-Finnish", CurrencyKeys::region("SE"));
        });
        std::thread two([&] {
            start.arrive_and_wait();
            b = LanguageCatalog::layout("sv_SE.QWERTY-Swedish-Finnish", CurrencyKeys::region("SE"));
        });
        one.join();
        two.join();
        ASSERT_TRUE(a && b);
        // Pointer equality shows the two callers shared one build rather than each building its
        // own.
        ASSERT_EQ(a, b) << "round " << round;
        EXPECT_EQ(a, LanguageCatalog::layout("sv_SE.QWERTY-Swedish-Finnish", CurrencyKeys::region("SE")));
    }
}

}  // namespace
}  // namespace velmoran
