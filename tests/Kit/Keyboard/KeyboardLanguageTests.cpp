// The keyboard model's languages: setting them, the language key, the letter
// keys' extras, and the language menu with its view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/LanguageMenuView.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"

namespace velmoran {
namespace {

using platform::Point;
using platform::Rect;

// Turns codes into languages in the given order, keeping repeats, so tests can hand raw lists to
// setLanguages and compare results.
std::vector<KeyboardLanguage> codes(std::initializer_list<const char*> list) {
    std::vector<KeyboardLanguage> out;
    for (const char* code : list) out.push_back({code});
    return out;
}

// Each test gets a model over an in-memory string field, with every language change recorded by
// code in changes.
class KeyboardLanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        model = KeyboardModel::make(field);
        // Only onLanguageChange is given; it appends codes in the order the changes happen.
        model->connect({.onLanguageChange = [this](const KeyboardLanguage& l) { changes.push_back(l.code); }});
    }
    void TearDown() override {
        model.reset();
        // Word lists still loading end on the queue.
        platform::MainQueue::shared().drain();
    }
    // Sets the languages with no layout choices and dollar currency keys.
    void use(std::initializer_list<const char*> list) { model->setLanguages(codes(list), {}, CurrencyKeys::dollar()); }

    std::shared_ptr<StringTarget> field = std::make_shared<StringTarget>();
    std::shared_ptr<KeyboardModel> model;
    std::vector<std::string> changes;
};

TEST_F(KeyboardLanguageTest, TheLanguageKeyTogglesBetweenTheLastTwo) {
    // Trace: en is current and nothing is recent, so the key offers fr; after a switch en is
    // recent and offered back, so further taps flip between en and fr and de never comes up.
    use({"en", "fr", "de"});
    ASSERT_EQ(model->language().code, "en");
    EXPECT_EQ(model->nextLanguage().code, "fr") << "nothing used before: the next in the list";
    EXPECT_EQ(model->languageKeyLabel(), KeyboardLanguage{"fr"}.info().shortLabel);
    model->switchLanguage();
    EXPECT_EQ(model->language().code, "fr");
    EXPECT_EQ(model->info().code, "fr");
    EXPECT_EQ(model->recentLanguages(), codes({"en"}));
    EXPECT_EQ(model->nextLanguage().code, "en") << "the language used last";
    model->switchLanguage();
    EXPECT_EQ(model->nextLanguage().code, "fr");
    model->switchLanguage();
    model->switchLanguage();
    EXPECT_EQ(changes, (std::vector<std::string>{"fr", "en", "fr", "en"})) << "de is reached only through the menu";

    // next() picks from a given list: an empty list gives nothing, a list without the current
    // language gives its first entry, otherwise the entry after the current one, wrapping from the
    // end to the start (en is last in fr, de, en, so fr follows).
    EXPECT_EQ(model->next({}), std::nullopt);
    EXPECT_EQ(model->next(codes({"de", "it"}))->code, "de") << "the current language not listed: the first";
    EXPECT_EQ(model->next(codes({"en"}))->code, "en");
    EXPECT_EQ(model->next(codes({"fr", "de", "en"}))->code, "fr") << "wrapping round";
}

TEST_F(KeyboardLanguageTest, TheKeyAndTheBottomRowFollowTheCount) {
    // With two languages both the key and the bottom row's language slot are shown; with one both
    // go and nextLanguage returns the only language.
    use({"en", "fr"});
    EXPECT_TRUE(model->hasLanguageKey());
    EXPECT_TRUE(model->bottomRow().language);
    use({"fr"});
    EXPECT_EQ(model->language().code, "fr") << "the current language left: the first one";
    EXPECT_FALSE(model->hasLanguageKey());
    EXPECT_FALSE(model->bottomRow().language);
    EXPECT_EQ(model->nextLanguage().code, "fr");
}

TEST_F(KeyboardLanguageTest, TheKeysCaption) {
    // ko is made current, so the caption belongs to en, the language the key would switch to.
    use({"ko", "en"});
    model->pickLanguage({"ko"});
    EXPECT_EQ(model->languageKeyLabel(), "A");

    // en is current and en-GB next; both short labels would read EN, so the region is shown, and
    // after the switch en is next and keeps EN.
    use({"en", "en-GB"});
    EXPECT_EQ(model->languageKeyLabel(), "GB") << "both read EN: the region tells them apart";
    model->switchLanguage();
    EXPECT_EQ(model->languageKeyLabel(), "EN") << "a code without a region keeps its caption";
}

// The engine turned English to Korean mid-word ("gksrmf" became "한글").
class LanguageTurnTest : public KeyboardLanguageTest {
protected:
    void SetUp() override {
        KeyboardLanguageTest::SetUp();
        // Learning is on so the engine's memory can record what the tests do.
        use({"en", "ko"});
        model->crossover().learns = true;
        turn.typed = "gksrmf";
        turn.meant = "\uD55C\uAE00";
        turn.lastTyped = "gksrmf";
        turn.from = KeyboardLanguage{"en"};
        turn.to = KeyboardLanguage{"ko"};
        turn.done = true;
        // Turning brackets the pick so the model treats it as the engine's own switch; the
        // crossing, the turned flag, the run and the belief are then staged as the engine would
        // leave them.
        KeyboardModel::Staging(*model).setTurning(true);
        model->pickLanguage({"ko"});
        KeyboardModel::Staging(*model).setTurning(false);
        KeyboardModel::Staging(*model).setCrossing(turn);
        KeyboardModel::Staging(*model).setLanguageTurned(true);
        model->crossover().run.crossed = CrossoverRun::Crossed{turn.from, turn.typed, 6};
        model->crossover().belief.chosen = 0;
    }
    // How much surer the engine's memory is of the en-to-ko pair; the tests expect 0 when nothing
    // was learned.
    float surer() { return model->crossover().memory.pairs["en>ko"].surer; }

    Crossing turn;
};

TEST_F(LanguageTurnTest, TheEnginesOwnTurnTellsItNothing) {
    // A second engine-side switch, back to en: recent becomes ko only, and the crossing, flag, run
    // and belief all stay as staged.
    KeyboardModel::Staging(*model).setTurning(true);
    model->pickLanguage({"en"});
    KeyboardModel::Staging(*model).setTurning(false);
    EXPECT_EQ(model->recentLanguages(), codes({"ko"}));
    EXPECT_TRUE(model->crossover().run.crossed) << "the word in progress is kept";
    EXPECT_EQ(model->crossing(), turn);
    EXPECT_TRUE(model->languageTurned());
    EXPECT_EQ(model->crossover().belief.chosen, 0);
    EXPECT_EQ(surer(), 0.0f);
}

TEST_F(LanguageTurnTest, GoingBackByHandMarksTheTurnUnwanted) {
    // A hand switch clears the crossing and the flag, ends the run and moves the belief choice to
    // 2.
    model->pickLanguage({"en"});
    // Unwanted (+0.3), then the settled crossing stands (-0.15).
    EXPECT_FLOAT_EQ(surer(), 0.15f);
    EXPECT_EQ(model->crossing(), std::nullopt);
    EXPECT_FALSE(model->languageTurned());
    EXPECT_FALSE(model->crossover().run.crossed) << "a switch by hand starts a new run";
    EXPECT_EQ(model->crossover().belief.chosen, 2);
}

TEST_F(LanguageTurnTest, AWordNoLongerCrossedIsNotUnwanted) {
    // With no crossed run there is no word to mark, so surer stays 0, while the crossing is still
    // cleared.
    model->crossover().run.crossed.reset();
    model->pickLanguage({"en"});
    EXPECT_EQ(surer(), 0.0f);
    EXPECT_EQ(model->crossing(), std::nullopt);
    EXPECT_EQ(model->crossover().belief.chosen, 2);
}

TEST_F(LanguageTurnTest, BackToTheLanguageOfADeletedChange) {
    // The crossing is cleared and the engine told the change was deleted, so the hand switch is
    // expected to add only the unwanted step, 0.3.
    KeyboardModel::Staging(*model).setCrossing(std::nullopt);
    model->crossover().goneAgain(turn);
    model->pickLanguage({"en"});
    EXPECT_FLOAT_EQ(surer(), 0.3f) << "the engine hears of the hand's turn";
}

TEST_F(LanguageTurnTest, TheLanguageKeyFirstAbsorbsTheTurn) {
    // nextLanguage already reports en, yet the first tap only clears the turned flag and stays on
    // ko; the second tap reaches en.
    ASSERT_EQ(model->nextLanguage().code, "en");
    model->switchLanguage();
    EXPECT_EQ(model->language().code, "ko") << "the first tap keeps the turned language";
    EXPECT_FALSE(model->languageTurned());
    model->switchLanguage();
    EXPECT_EQ(model->language().code, "en");
}

TEST_F(KeyboardLanguageTest, SettingLanguagesKeepsWhatTheCatalogueKnows) {
    // Known codes keep their first-seen order; an empty or all-unknown list falls back to en.
    use({"xx-unknown", "fr", "fr", "de"});
    EXPECT_EQ(model->languages(), codes({"fr", "de"})) << "unknown codes and repeats are left out";
    use({"xx-unknown"});
    EXPECT_EQ(model->languages(), codes({"en"})) << "nothing known: English";
    use({});
    EXPECT_EQ(model->languages(), codes({"en"}));

    std::vector<KeyboardLanguage> many;
    // Alternating de and fr 200 times collapses to one of each, de first because i = 0 gives de.
    for (int i = 0; i < 200; ++i) many.push_back({i % 2 ? "fr" : "de"});
    model->setLanguages(many, {}, CurrencyKeys::dollar());
    EXPECT_EQ(model->languages(), codes({"de", "fr"}));

    // A choice naming another language's layout falls back to the language's own.
    model->setLanguages(codes({"de", "fr"}), {{"de", KeyboardLanguage{"fr"}.info().layouts.front()}},
                        CurrencyKeys::dollar());
    EXPECT_EQ(model->layout()->id(), KeyboardLanguage{"de"}.info().layouts.front());
}

TEST_F(KeyboardLanguageTest, RecentLanguagesAndTheLayoutCache) {
    use({"en", "fr", "de"});
    // Each pick pushes the previous language to the front: after fr then de the recent list is fr,
    // en.
    model->pickLanguage({"fr"});
    model->pickLanguage({"de"});
    EXPECT_EQ(model->recentLanguages(), codes({"fr", "en"}));
    const auto french = KeyboardLanguage{"fr"}.info().layouts.front();
    // Built while fr is enabled; a second build with the same id and currency returns the same
    // object.
    const auto built = LanguageCatalog::layout(french, CurrencyKeys::dollar());
    EXPECT_EQ(LanguageCatalog::layout(french, CurrencyKeys::dollar()), built) << "cached while French is on";
    // Dropping fr removes it from the recent list and from the layout cache, so the next build
    // gives a new object.
    use({"en", "de"});
    EXPECT_EQ(model->recentLanguages(), codes({"en"})) << "a language dropped leaves the recent ones";
    EXPECT_NE(LanguageCatalog::layout(french, CurrencyKeys::dollar()), built) << "dropped from the cache";
}

TEST_F(KeyboardLanguageTest, ALanguageChangeRebuildsTheLanguagesParts) {
    int asked = 0;
    // The helpers hook counts calls and returns a fresh predictor with no autocorrector.
    model->connect({.helpers = [&](const KeyboardLanguage&) {
        ++asked;
        return std::pair{std::make_shared<TypingPredictor>(), std::shared_ptr<Autocorrector>()};
    }});
    use({"en", "fr"});
    // A soft space and an assist language are staged so the test can see a language change clear
    // both.
    KeyboardModel::Staging(*model).setSoftSpace(true);
    KeyboardModel::Staging(*model).setAssistLanguage(KeyboardLanguage{"fr"});
    model->pickLanguage({"fr"});
    // use() kept en current, so only the pick to fr asked for helpers.
    EXPECT_EQ(asked, 1);
    EXPECT_NE(model->predictor(), nullptr);
    EXPECT_FALSE(model->softSpace());
    EXPECT_EQ(model->assistLanguage(), std::nullopt);
    EXPECT_EQ(model->layout()->id(), KeyboardLanguage{"fr"}.info().layouts.front());

    // Passing helpers as nullptr removes the hook; the next change then keeps the same predictor
    // object.
    model->connect({.helpers = nullptr});
    const auto kept = model->predictor();
    model->pickLanguage({"en"});
    EXPECT_EQ(model->predictor(), kept) << "without helpers the parts stay";
}

TEST_F(KeyboardLanguageTest, TopRowDigitsFlicksAndHints) {
    use({"en"});
    // On the English phone layout q to p carry digits 1 to 0, a carries none; only top-row keys
    // flick to their digit, and hints show it only with keyHints on.
    EXPECT_EQ(model->topRowNumber("q"), "1");
    EXPECT_EQ(model->topRowNumber("p"), "0");
    EXPECT_EQ(model->topRowNumber("a"), std::nullopt);
    EXPECT_EQ(model->flick("q"), "1");
    EXPECT_EQ(model->flick("a"), std::nullopt) << "phones flick only the top row";
    EXPECT_EQ(model->hint("q"), std::nullopt) << "hints off";
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.keyHints = true; });
    EXPECT_EQ(model->hint("q"), "1");
    model->changeSettings([&](KeyboardModel::Settings& settings) { settings.keyHints = false; });

    // On a tablet flicks reach other rows and marks: comma gives !, period ?, a @, l a quote, z %;
    // w's digit is not hinted, but a mark flick is.
    KeyboardModel::Staging(*model).setTablet(true);
    EXPECT_EQ(model->flick(","), "!");
    EXPECT_EQ(model->flick("."), "?");
    EXPECT_EQ(model->flick("w"), "2");
    EXPECT_EQ(model->flick("a"), "@");
    EXPECT_EQ(model->flick("l"), "\"");
    EXPECT_EQ(model->flick("z"), "%");
    EXPECT_EQ(model->hint("w"), std::nullopt);
    EXPECT_EQ(model->hint(","), "!") << "a mark flick is always hinted";
    // On the numbers page neither flicks nor top-row digits apply.
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    EXPECT_EQ(model->flick(","), std::nullopt);
    EXPECT_EQ(model->topRowNumber("q"), std::nullopt);

    // Past the tenth place of the first row there is no digit.
    KeyboardModel::Staging(*model).setPage(KeyPage::letters);
    // Searches the catalogue for a layout whose first row has at least eleven character keys; the
    // tenth gives 0 and the eleventh nothing; the test stops at the first match and fails if none
    // exists.
    for (const auto& code : LanguageCatalog::codes()) {
        model->setLanguages({{code}}, {}, CurrencyKeys::dollar());
        const auto& row = model->layout()->letters().rows.front().keys;
        if (row.size() < 11 || !row[9].is(Key::Kind::charKey) || !row[10].is(Key::Kind::charKey)) continue;
        EXPECT_EQ(model->topRowNumber(row[9].text()), "0") << code;
        EXPECT_EQ(model->topRowNumber(row[10].text()), std::nullopt) << code;
        return;
    }
    ADD_FAILURE() << "no layout with eleven letters in its first row";
}

TEST_F(KeyboardLanguageTest, CapitalLabelsInTheLanguagesLocale) {
    use({"tr"});
    // Turkish capitalises i as a dotted capital I, so the caps label follows the language's
    // casing; on the numbers page the caps label is the plain label.
    EXPECT_EQ(model->capitalLabel("i"), "\u0130");
    KeyboardModel::Staging(*model).setPage(KeyPage::numbers);
    EXPECT_EQ(model->capitalLabel("i"), model->label("i"));
}

// ---- the menu --------------------------------------------------------------

constexpr double width = 393;
// A 40 × 43 key with its top left at (50, 170), shared by the menu tests.
const Rect key{{50, 170}, {40, 43}};

// A rectangle passes only when all four measures are finite and neither size is negative.
bool finite(const Rect& r) {
    return std::isfinite(r.minX()) && std::isfinite(r.minY()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() >= 0 && r.height() >= 0;
}

TEST(LanguageMenu, LaysOutOneOrTwoColumns) {
    const auto three = codes({"en", "fr", "de"});
    // Trace with three rows and headroom -44: the panel is 222 wide and 132 tall (three 40-high
    // rows plus 6 above and below) and ends 8 above the key's top at 170, so its top is 30; rows
    // sit 6 inside at x 52 and y 36, 76, 116, each 210 wide; fr is second, so lit is 1.
    const LanguageMenu one(three, {"fr"}, key, width, -44);
    EXPECT_EQ(one.panel, (Rect{{46, 170 - 8 - 132}, {222, 132}}));
    ASSERT_EQ(one.rows.size(), 3u);
    EXPECT_EQ(one.rows[0], (Rect{{52, 36}, {210, 40}}));
    EXPECT_EQ(one.rows[2], (Rect{{52, 116}, {210, 40}}));
    EXPECT_EQ(one.lit, 1);

    const auto seven = codes({"en", "fr", "de", "es", "it", "pt-PT", "ko"});
    // Seven rows split four and three over two columns 176 apart, the panel 12 wider than both;
    // four rows share 150 in height, 37.5 each; xx is not listed, so nothing is lit.
    const LanguageMenu two(seven, {"xx"}, key, width, 0);  // room 150 < 7 × 30
    EXPECT_EQ(two.lit, std::nullopt);
    EXPECT_EQ(two.panel.width(), 176 * 2 + 12);
    EXPECT_EQ(two.rows[0].height(), 37.5);
    EXPECT_EQ(two.rows[3].minX(), two.rows[0].minX()) << "four in the first column";
    EXPECT_EQ(two.rows[4].minX(), two.rows[0].minX() + 176);
    EXPECT_EQ(two.rows[4].minY(), two.rows[0].minY());
    // With a keys width of 300 each row is (300 - 25) × 0.5 = 137.5 wide.
    EXPECT_EQ(LanguageMenu(seven, {"en"}, key, 300, 0).rows[0].width(), (300 - 25) * 0.5);

    // Edges: 6.5 from the left, pulled in on the right, never past 0.
    EXPECT_EQ(LanguageMenu(three, {"en"}, Rect{{0, 170}, {40, 43}}, width, -44).panel.minX(), 6.5);
    EXPECT_EQ(LanguageMenu(three, {"en"}, Rect{{350, 170}, {40, 43}}, width, -44).panel.maxX(), width - 6.5);
    // A keys width of 100 is narrower than the 222 panel, so the left edge is held at 0.
    EXPECT_EQ(LanguageMenu(three, {"en"}, Rect{{50, 170}, {40, 43}}, 100, -44).panel.minX(), 0);
}

TEST(LanguageMenu, BadMeasuresStillGiveFiniteRectangles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Fifty rows, far more than the room above the key holds.
    std::vector<KeyboardLanguage> fifty;
    for (int i = 0; i < 50; ++i) fifty.push_back({"l" + std::to_string(i)});
    // Each menu is built from one bad measure: too many rows, a NaN key, a key far off screen,
    // zero width, or NaN width and headroom.
    const std::vector<LanguageMenu> menus{
        LanguageMenu(fifty, {"l3"}, key, width, -44),
        LanguageMenu(codes({"en", "fr", "de"}), {"en"}, Rect{{nan, nan}, {nan, nan}}, width, -44),
        LanguageMenu(codes({"en", "fr", "de"}), {"en"}, Rect{{5000, -9000}, {40, 43}}, width, 0),
        LanguageMenu(codes({"en", "fr", "de"}), {"en"}, key, 0, 0),
        LanguageMenu(codes({"en", "fr", "de"}), {"en"}, key, nan, nan),
    };
    // Taken by copy because menus is const and move() changes the lit row.
    for (auto menu : menus) {
        EXPECT_TRUE(finite(menu.panel));
        for (const auto& row : menu.rows) EXPECT_TRUE(finite(row));
        menu.move({nan, nan}, key, {"en"});
        EXPECT_EQ(menu.lit, std::nullopt) << "a finger nowhere lights nothing";
    }
}

TEST(LanguageMenu, FollowsTheFinger) {
    const auto seven = codes({"en", "fr", "de", "es", "it", "pt-PT", "ko"});
    // Seven languages in two columns with fr current; each case moves the finger and checks which
    // row lights.
    LanguageMenu menu(seven, {"fr"}, key, width, 0);
    const auto& r = menu.rows;
    struct Case {
        const char* what;
        Point at;
        std::optional<int> lit;
    };
    // Near the key lights the current language, fr at 1; above the panel picks the nearer column's
    // top row, a tie goes to the first column, and 45 beyond the top or side lights nothing.
    const std::vector<Case> cases{
        {"inside a row", {r[5].midX(), r[5].midY()}, 5},
        {"just left of a row", {r[0].minX() - 1.5, r[2].midY()}, 2},
        {"back on the key", {key.maxX() + 9, key.maxY() + 7}, 1},
        {"in the panel's border above the first column", {r[1].midX(), menu.panel.minY() + 1}, 0},
        {"above the second column", {r[4].midX(), menu.panel.minY() - 30}, 4},
        {"between the columns' centres, a tie", {(r[0].midX() + r[4].midX()) / 2, menu.panel.minY() - 10}, 0},
        {"far away", {r[0].midX(), menu.panel.minY() - 45}, std::nullopt},
        {"off to the side", {menu.panel.maxX() + 45, r[0].midY()}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menu.move(c.at, key, {"fr"});
        EXPECT_EQ(menu.lit, c.lit);
    }
}

TEST_F(KeyboardLanguageTest, TheMenuPicksALanguageByFinger) {
    use({"en", "fr"});
    // With only two languages the key toggles, so no menu opens and none is kept.
    EXPECT_FALSE(model->showLanguageMenu(key)) << "two languages toggle";
    EXPECT_EQ(model->languageMenu(), std::nullopt);

    use({"en", "fr", "de"});
    changes.clear();
    // Staged keys width 393 and headroom 44 give the same panel top, 30, as the direct build with
    // headroom -44.
    KeyboardModel::Staging(*model).setKeysWidth(width);
    KeyboardModel::Staging(*model).setKeysHeadroom(44);
    ASSERT_TRUE(model->showLanguageMenu(key));
    EXPECT_EQ(model->languageMenu()->panel.minY(), 170 - 8 - 132.0);
    // The current language en is lit on opening, so releasing at once changes nothing.
    EXPECT_EQ(model->languageMenu()->lit, 0);
    model->languageMenuEnded();
    EXPECT_EQ(model->languageMenu(), std::nullopt);
    EXPECT_TRUE(changes.empty()) << "releasing on the current row changes nothing";

    ASSERT_TRUE(model->showLanguageMenu(key));
    const Rect de = model->languageMenu()->rows[2];
    // Moving onto de's row lights it, and releasing there switches to de.
    model->languageMenuMoved({de.midX(), de.midY()}, key);
    EXPECT_EQ(model->languageMenu()->lit, 2);
    model->languageMenuEnded();
    EXPECT_EQ(model->language().code, "de");

    ASSERT_TRUE(model->showLanguageMenu(key));
    // Released far from the panel, nothing is lit and de stays.
    model->languageMenuMoved({0, -500}, key);
    model->languageMenuEnded();
    EXPECT_EQ(model->language().code, "de") << "released far away";

    ASSERT_TRUE(model->showLanguageMenu(key));
    model->languageMenuMoved({model->languageMenu()->rows[0].midX(), model->languageMenu()->rows[0].midY()}, key);
    // Cancelling closes the menu without taking the lit row; later moves and releases find no menu
    // and do nothing.
    model->cancelLanguageMenu();
    EXPECT_EQ(model->language().code, "de") << "a cancelled touch switches nothing";
    EXPECT_EQ(model->languageMenu(), std::nullopt);
    model->languageMenuMoved({0, 0}, key);
    model->languageMenuEnded();
    EXPECT_EQ(model->languageMenu(), std::nullopt) << "a closed menu ignores the finger";
}

TEST_F(KeyboardLanguageTest, TheMenusView) {
    use({"en", "fr", "ko"});
    KeyboardModel::Staging(*model).setKeysWidth(width);
    ASSERT_TRUE(model->showLanguageMenu(key));
    model->languageMenuMoved({model->languageMenu()->rows[1].midX(), model->languageMenu()->rows[1].midY()}, key);
    // Renders the menu's view in a 393 × 260 host, with fr lit by the move to row 1.
    auto host = platform::ui::Host::of(LanguageMenuView{*model->languageMenu()}, {width, 260});
    ASSERT_NE(host->find("language-menu"), nullptr);
    double lastY = -1e9;
    for (const char* code : {"en", "fr", "ko"}) {
        SCOPED_TRACE(code);
        // Each row is found as "language-" plus its code; only fr is marked selected, and each row
        // sits below the one before.
        const auto* row = host->find(std::string("language-") + code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->a11y->isSelected, std::string(code) == "fr");
        EXPECT_GT(row->frame.minY(), lastY) << "rows in the list's order";
        lastY = row->frame.minY();
    }
}

}  // namespace
}  // namespace velmoran
