// Key rows, keyboard geometry, key labels and the language memory.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Keyboard/KeyLabel.hpp"
#include "VelmoranKit/Keyboard/KeyRows.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageMemory.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

// Dereferences the built-in English layout, so that layout must exist.
const LanguageLayout& english() { return *LanguageLayout::english(); }

// Turns keys into their id strings so that whole rows can be compared.
std::vector<std::string> ids(const std::vector<Key>& keys) {
    std::vector<std::string> out;
    for (const Key& k : keys) out.push_back(k.id());
    return out;
}

// Linear search for the first frame with the id. It returns nullptr when the id is absent.
const KeyFrame* frameOf(const std::vector<KeyFrame>& frames, std::string_view id) {
    for (const auto& f : frames)
        if (f.id() == id) return &f;
    return nullptr;
}

// Only the last row is checked. The cases show that setting both leading BottomRow flags adds
// key-globe and key-language after the page switch, and that the field kind decides whether space,
// return, @, ., /, .com or # appear.
TEST(KeyRows, BottomRowsAndPads) {
    struct Case {
        const char* name;
        KeyPage page;
        BottomRow bottom;
        std::vector<std::string> last;
    };
    const std::vector<Case> cases{
        {"text", KeyPage::letters, {false, false, FieldKeys::text(), false},
         {"key-page-numbers", "key-space", "key-return"}},
        {"email", KeyPage::letters, {true, true, FieldKeys::email(), false},
         {"key-page-numbers", "key-globe", "key-language", "key-space", "key-@", "key-.", "key-return"}},
        {"url has no space", KeyPage::letters, {false, false, FieldKeys::url(), false},
         {"key-page-numbers", "key-.", "key-/", "key-.com", "key-return"}},
        {"social has no return", KeyPage::letters, {false, false, FieldKeys::social(), false},
         {"key-page-numbers", "key-space", "key-@", "key-#"}},
        {"search keeps its . on the numbers page", KeyPage::numbers, {false, false, FieldKeys::search(), false},
         {"key-page-letters", "key-space", "key-.", "key-return"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = KeyLayout::rows(c.page, english(), c.bottom);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(ids(rows.back()), c.last);
    }
    // Two extra keys go either side of the space.
    LayoutPage extras("1 2\n+x y", false, nullptr);
    LanguageLayout withExtras("t.Test", LayoutPage("a", true, nullptr), extras, extras, CurrencyKeys::dollar());
    EXPECT_EQ(ids(KeyLayout::rows(KeyPage::numbers, withExtras, {true, true, FieldKeys::text(), false}).back()),
              (std::vector<std::string>{"key-page-letters", "key-globe", "key-language", "key-x", "key-space", "key-y",
                                        "key-return"}));

    // Pad rows hold optional keys, and an empty slot prints as "-" so that its place in the row
    // can be compared.
    auto lastPadRow = [](BottomRow b) {
        std::vector<std::string> out;
        const auto rows = KeyLayout::pad(b);
        for (const auto& k : rows.back()) out.push_back(k ? k->id() : "-");
        return out;
    };
    EXPECT_EQ(lastPadRow({false, false, FieldKeys::pad("."), false}), (std::vector<std::string>{"key-.", "key-0", "key-delete"}));
    // With no corner key and the second flag set, the globe takes the corner.
    EXPECT_EQ(lastPadRow({false, true, FieldKeys::pad(std::nullopt), false}),
              (std::vector<std::string>{"key-globe", "key-0", "key-delete"}));
    // Asking rows() for letters in a pad field still yields the pad, whose last row has no frame
    // for its empty corner.
    EXPECT_EQ(ids(KeyLayout::rows(KeyPage::letters, english(), {false, false, FieldKeys::pad(std::nullopt), false}).back()),
              (std::vector<std::string>{"key-0", "key-delete"}));
    // Fields that are not pads get no pad rows at all.
    EXPECT_TRUE(KeyLayout::pad({false, false, FieldKeys::text(), false}).empty());
}

TEST(KeyRows, TabletRows) {
    const auto rows = TabletKeys::rows(KeyPage::letters, english(), {false, false, FieldKeys::text(), false}, false);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4u);
    std::vector<std::string> third;
    for (const auto& item : (*rows)[2].items) third.push_back(item.key.id());
    EXPECT_EQ(third, (std::vector<std::string>{"key-shift", "key-z", "key-x", "key-c", "key-v", "key-b", "key-n", "key-m",
                                               "key-,", "key-.", "key-shift"}));
    // A page with four rows, or with a third row holding only a shift, gives no tablet rows. A
    // third row ending in a comma gets just the period appended, making three items.
    LayoutPage four("a\nb\nc\nd", true, nullptr), emptyThird("a\nb\n⇧50", true, nullptr), comma("a\nb\nc ,", true, nullptr);
    auto layoutOf = [](const LayoutPage& p) { return LanguageLayout("t.T", p, p, p, CurrencyKeys::dollar()); };
    EXPECT_FALSE(TabletKeys::rows(KeyPage::letters, layoutOf(four), {}, false));
    EXPECT_FALSE(TabletKeys::rows(KeyPage::letters, layoutOf(emptyThird), {}, false));
    const auto added = TabletKeys::rows(KeyPage::letters, layoutOf(comma), {}, false);
    ASSERT_TRUE(added);
    EXPECT_EQ((*added)[2].items.back().key, Key::charKey(".")) << "only the missing . is added";
    EXPECT_EQ((*added)[2].items.size(), 3u);
    // On the tablet, a flick on the period gives a question mark.
    EXPECT_EQ(TabletKeys::markFlicks().at("."), "?");
}

TEST(KeyboardGeometry, ThePhoneArrangementAt393) {
    const BottomRow plain{false, false, FieldKeys::text(), false};
    const auto frames = KeyboardGeometry::frames(KeyPage::letters, 393, english(), plain, false);
    // The key width is 386/395·39.5 − 6 = 32.6. The 6.5 margins and 6-point gaps then give 6.5 +
    // 32.6 + 6 = 45.1 for the second key and 393 − 6.5 = 386.5 for the right edge.
    EXPECT_NEAR(KeyboardGeometry::unit(393), 32.6, 1e-9);
    std::vector<const KeyFrame*> top;
    for (const auto& f : frames)
        if (f.row == 0) top.push_back(&f);
    ASSERT_EQ(top.size(), 10u);
    EXPECT_NEAR(top[0]->rect.minX(), 6.5, 1e-9);
    EXPECT_NEAR(top[1]->rect.minX(), 45.1, 1e-9);
    EXPECT_NEAR(top[0]->rect.width(), 32.6, 1e-9);
    EXPECT_NEAR(top[9]->rect.maxX(), 386.5, 1e-9);
    EXPECT_NEAR(top[0]->rect.height(), 43, 1e-9);
    EXPECT_EQ(top[0]->slot, "q");
    const KeyFrame* space = frameOf(frames, "key-space");
    ASSERT_NE(space, nullptr);
    // The space row starts at 172 and is 39 tall, shorter than the 43 of the letter rows.
    EXPECT_NEAR(space->rect.minY(), 172, 1e-9);
    EXPECT_NEAR(space->rect.height(), 39, 1e-9);
    const KeyFrame* shift = frameOf(frames, "key-shift");
    EXPECT_NEAR(shift->rect.width(), 44.3, 1e-9) << "51.3 takes 1.36 units";
    EXPECT_NEAR(frameOf(frames, "key-delete")->rect.maxX(), 393 - 6.5, 1e-9);

    // Shift widths: only strictly between 51 and 52 take 1.36 units.
    for (const auto& [v, special] : std::vector<std::pair<double, bool>>{{51.2, true}, {51.9, true}, {52, false}, {51, false}}) {
        LayoutPage page("q w e r t y u i o p\n⇧" + std::to_string(v) + " z", true, nullptr);
        LanguageLayout layout("t.T", page, english().numbers(), english().symbols(), CurrencyKeys::dollar());
        const auto f = KeyboardGeometry::frames(KeyPage::letters, 393, layout, plain, false);
        const double w = frameOf(f, "key-shift")->rect.width();
        if (special) EXPECT_NEAR(w, 44.3, 1e-9) << v;
        else EXPECT_NEAR(w, std::max(386.0 / 395 * 39.5 - 6, 386.0 / 395 * v - 6), 1e-9) << v;
    }
}

TEST(KeyboardGeometry, BottomRowShares) {
    // One share is (393 − 7)/40 = 9.65 points. Adding the 6-point gap back to a width and dividing
    // by a share gives a key's share of the 40.
    const double one = (393.0 - 7) / 40;
    auto widths = [&](BottomRow bottom) {
        std::vector<double> shares;
        const auto frames = KeyboardGeometry::frames(KeyPage::numbers, 393, english(), bottom, false);
        for (const auto& f : frames)
            if (f.row == 3) shares.push_back(std::round((f.rect.width() + 6) / one * 1000) / 1000);
        return shares;
    };
    // On the numbers page, the bottom row splits its 40 shares as 5, 5, 20, 10. The language key
    // takes its 4 from the space, which drops from 20 to 16.
    EXPECT_EQ(widths({false, true, FieldKeys::text(), false}), (std::vector<double>{5, 5, 20, 10}));
    EXPECT_EQ(widths({true, true, FieldKeys::text(), false}), (std::vector<double>{5, 5, 4, 16, 10}));
    const auto url = KeyboardGeometry::frames(KeyPage::letters, 393, english(), {false, true, FieldKeys::url(), false}, false);
    // .com takes a third of 20 shares.
    EXPECT_NEAR((frameOf(url, "key-.com")->rect.width() + 6) / one, 20.0 / 3, 1e-9);

    // A search field's "." on a page that shows one already is the second.
    LayoutPage dotted("q w e r t y u i o p\na s d f g h j k l .\n⇧51.3 z x c v b n m ⌫51.7", true, nullptr);
    LanguageLayout layout("t.T", dotted, english().numbers(), english().symbols(), CurrencyKeys::dollar());
    const auto search = KeyboardGeometry::frames(KeyPage::letters, 393, layout, {false, false, FieldKeys::search(), false}, false);
    const KeyFrame* second = frameOf(search, "key-.-2");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->second);
}

TEST(KeyboardGeometry, PadsTabletsAndFits) {
    const auto withCorner = KeyboardGeometry::frames(KeyPage::letters, 393, english(), {false, false, FieldKeys::pad("+"), false}, false);
    const auto without = KeyboardGeometry::frames(KeyPage::letters, 393, english(), {false, false, FieldKeys::pad(std::nullopt), false}, false);
    // A pad with a "+" corner has twelve frames. Without it there are eleven, and the digits keep
    // the same rectangles either way.
    EXPECT_EQ(withCorner.size(), 12u);
    EXPECT_EQ(without.size(), 11u) << "the empty corner has no frame";
    EXPECT_EQ(frameOf(withCorner, "key-0")->rect, frameOf(without, "key-0")->rect);
    EXPECT_EQ(frameOf(withCorner, "key-1")->rect, frameOf(without, "key-1")->rect);

    EXPECT_EQ(KeyboardFit::standard().height(), 253);
    const auto portrait = KeyboardFit::tablet(1024, std::nullopt);
    // 1024/12.622·55.5/66.1 is about 68.1, so the cap of 64 wins. The expected key height is then
    // rounded to one decimal place.
    const double t = std::min(1024 / 12.622 * 55.5 / 66.1, 64.0);
    EXPECT_NEAR(portrait.keyHeight, std::round(t * 10) / 10, 1e-9);
    const auto tablet = KeyboardGeometry::frames(KeyPage::letters, 1024, english(), {false, true, FieldKeys::text(), true}, false);
    EXPECT_FALSE(tablet.empty());
    // Tablet frames start 8 points down.
    EXPECT_NEAR(tablet.front().rect.minY(), 8, 1e-9);

    // Four rows reproduce the fit; five keep the total height.
    for (double width : {393.0, 430.0}) {
        const auto fit = KeyboardFit::of(width, false, false);
        const auto four = KeyboardGeometry::frames(KeyPage::letters, width, english(), {}, false);
        EXPECT_NEAR(four.back().rect.maxY() + std::max(fit.foot, 0.0), fit.keys(), 1e-9) << width;
        LayoutPage five("1 2\nq w\na s\nz x", true, nullptr);
        LanguageLayout layout("t.T", five, five, five, CurrencyKeys::dollar());
        const auto more = KeyboardGeometry::frames(KeyPage::letters, width, layout, {}, false);
        EXPECT_NEAR(more.back().rect.maxY(), four.back().rect.maxY(), 1e-9) << width;
    }
}

// Every catalog layout, on all three pages and with two bottom rows, must give finite frames with
// unique ids and a frame for every key the page lists.
TEST(KeyboardGeometry, EveryShippedLayoutLaysOutIntoUniqueFiniteFrames) {
    for (const auto& code : LanguageCatalog::codes()) {
        const auto entry = LanguageCatalog::info(code);
        for (const auto& id : entry->layouts) {
            const auto layout = LanguageCatalog::layout(id, CurrencyKeys::dollar());
            for (KeyPage page : {KeyPage::letters, KeyPage::numbers, KeyPage::symbols}) {
                for (const BottomRow& bottom : {BottomRow{true, true, FieldKeys::email(), false},
                                                BottomRow{false, false, FieldKeys::text(), true}}) {
                    const auto frames = KeyboardGeometry::frames(page, 393, *layout, bottom, false);
                    std::set<std::string> seen;
                    for (const auto& f : frames) {
                        ASSERT_TRUE(std::isfinite(f.rect.minX()) && std::isfinite(f.rect.width()) &&
                                    std::isfinite(f.rect.minY()) && std::isfinite(f.rect.height()))
                            << id;
                        ASSERT_TRUE(seen.insert(f.id()).second) << id << " " << f.id();
                    }
                    for (const auto& row : layout->page(page).rows)
                        for (const Key& key : row.keys) ASSERT_TRUE(seen.contains(key.id())) << id << key.id();
                }
            }
        }
    }
    const double nan = std::nan("");
    // A zero, negative, NaN or huge width yields no frames at all, while a width of 10000 still
    // gives finite edges.
    for (double width : {0.0, -5.0, nan, 1e300}) {
        EXPECT_TRUE(KeyboardGeometry::frames(KeyPage::letters, width, english(), {}, false).empty()) << width;
    }
    for (const auto& f : KeyboardGeometry::frames(KeyPage::letters, 10000, english(), {}, false))
        EXPECT_TRUE(std::isfinite(f.rect.maxX()));
    LayoutPage empty("", true, nullptr);
    LanguageLayout odd("t.T", empty, empty, empty, CurrencyKeys::dollar());
    // An empty layout still produces the three frames of the default bottom row.
    EXPECT_EQ(KeyboardGeometry::frames(KeyPage::letters, 393, odd, {}, false).size(), 3u) << "the bottom row only";
}

TEST(KeyLabel, SizesDrawnTextsShapesAndLift) {
    // Labels default to 23, including the empty label. A Hangul letter gets 22 and a Devanagari
    // letter 17, still 17 after a leading ZWJ.
    EXPECT_EQ(KeyLabel::size("a"), 23);
    EXPECT_EQ(KeyLabel::size(""), 23);
    EXPECT_EQ(KeyLabel::size("ㄱ"), 22);
    EXPECT_EQ(KeyLabel::size("क"), 17);
    EXPECT_EQ(KeyLabel::size("\u200Dक"), 17);
    // A lone ZWJ or ZWNJ is drawn as its name. A leading ZWJ and a lone combining mark are drawn
    // on a dotted circle, and the Thai tone mark on a no-break space. U+093F is drawn as it is.
    EXPECT_EQ(KeyLabel::drawn("\u200D"), "ZWJ");
    EXPECT_EQ(KeyLabel::drawn("\u200Da"), "\u25CCa");
    EXPECT_EQ(KeyLabel::drawn("\u200C"), "ZWNJ");
    EXPECT_EQ(KeyLabel::drawn("\u064E"), "\u25CC\u064E");
    EXPECT_EQ(KeyLabel::drawn("\u0E48"), "\u00A0\u0E48");
    EXPECT_EQ(KeyLabel::drawn("\u093F"), "\u093F");
    EXPECT_EQ(KeyLabel::drawn("\u0F71"), "\u25CC\u0F71");
    // Only some languages have a shaping entry: "bg" returns itself, "ru" nothing.
    EXPECT_EQ(KeyLabel::shapes({"bg"}), "bg");
    EXPECT_EQ(KeyLabel::shapes({"ru"}), std::nullopt);
    // Hangul sits at lift 0, and everything else, including the empty label, at 1.67.
    EXPECT_EQ(KeyLabel::lift("가"), 0);
    EXPECT_EQ(KeyLabel::lift("A"), 1.67);
    EXPECT_EQ(KeyLabel::lift(""), 1.67);
}

TEST(LanguageMemory, StoredLanguagesAndOfferedOnes) {
    testing::TempHome home;
    auto defaults = platform::Defaults::atFile(home.path() / "memory.json");
    auto settingsDefaults = platform::Defaults::atFile(home.path() / "settings.json");
    LanguageMemory memory(defaults);
    KeyboardSettings settings(settingsDefaults);
    EXPECT_EQ(memory.language(), std::nullopt);
    EXPECT_TRUE(memory.recent().empty());
    // A stored language name is read as its language, and an unknown code is kept as it is.
    defaults->set("keyboardLanguage", "english");
    EXPECT_EQ(memory.language(), KeyboardLanguage::english());
    defaults->set("keyboardLanguage", "xx-none");
    EXPECT_EQ(memory.language()->code, "xx-none");
    std::vector<KeyboardLanguage> eight;
    for (const char* c : {"a", "b", "c", "d", "e", "f", "g", "h"}) eight.push_back({c});
    // Saving eight recents keeps only the first six, a to f.
    memory.save({"de"}, eight);
    EXPECT_EQ(memory.language()->code, "de");
    EXPECT_EQ(memory.recent().size(), 6u);
    EXPECT_EQ(memory.recent().back().code, "f");

    // Unknown codes are dropped from the typed languages, and an empty list falls back to English.
    settings.setLanguages({"zz", "de"});
    EXPECT_EQ(settings.typedLanguages(), (std::vector<KeyboardLanguage>{{"de"}}));
    settings.setLanguages({});
    EXPECT_EQ(settings.typedLanguages(), (std::vector<KeyboardLanguage>{{"en"}}));
    settings.setLanguages({"en"});
    defaults->set("keyboardLanguage", "korean");
    // The stored "korean" adds ko next to the chosen en, but a stored "ko" does not. Once the
    // languages are marked as chosen, the stored one is no longer added.
    EXPECT_EQ(memory.languages(settings), (std::vector<KeyboardLanguage>{{"en"}, {"ko"}}));
    defaults->set("keyboardLanguage", "ko");
    EXPECT_EQ(memory.languages(settings), (std::vector<KeyboardLanguage>{{"en"}}));
    defaults->set("keyboardLanguage", "korean");
    settings.setLanguagesChosen(true);
    EXPECT_EQ(memory.languages(settings), (std::vector<KeyboardLanguage>{{"en"}}));

    // Wrong types under every key read as nothing.
    for (const char* key : {"keyboardLanguage", "keyboardRecentLanguages"}) defaults->set(key, 42);
    EXPECT_EQ(memory.language(), std::nullopt);
    EXPECT_TRUE(memory.recent().empty());
    // One non-string value in the layouts dictionary empties the whole set of layout choices, not
    // just its own entry.
    platform::DefaultsValue::Dictionary mixed{{"en", platform::DefaultsValue("en_US.QWERTY")}, {"de", platform::DefaultsValue(3)}};
    settingsDefaults->set("keyboardLayouts", platform::DefaultsValue(mixed));
    EXPECT_TRUE(settings.layoutChoices().empty());
}

}  // namespace
}  // namespace velmoran
