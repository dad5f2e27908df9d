// The shipped layout index and pages, read through the kit's own decoders.
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Records/ClipPictures.hpp"

namespace velmoran {
namespace {

// Splits the layout index into lines and each line into tab fields, the last field being whatever
// follows the final tab. Unlike a split that keeps a final empty piece, this loop stops once the
// text is empty, so a trailing newline adds no row.
std::vector<std::vector<std::string>> indexRows() {
    std::vector<std::vector<std::string>> rows;
    std::string_view text = KeyboardData::layoutIndex();
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = text.substr(0, end);
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
            fields.emplace_back(line.substr(start, tab - start));
        fields.emplace_back(line.substr(start));
        rows.push_back(std::move(fields));
        // With no newline left this is the last line, and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return rows;
}

// Uppercasing through the platform, passed to LayoutPage as its capitaliser.
std::string upper(const std::string& text) { return platform::uppercased(text); }


TEST(LayoutData, IndexAnchorsAndGivenPages) {
    const auto rows = indexRows();
    ASSERT_EQ(rows.size(), 417u);
    // Each row holds a layout id and its letters, numbers and symbols page ids.
    for (const auto& row : rows) ASSERT_EQ(row.size(), 4u) << row.front();
    // Many layouts share the numbers page p1 and the symbols page p2. Hindi, Tamil and Armenian
    // use one page for both numbers and symbols.
    const std::vector<std::array<std::string, 4>> anchors{
        {"en_US.QWERTY", "p0", "p1", "p2"},      {"en_US.Dvorak", "p5", "p1", "p2"},
        {"ko_KR.Korean", "p35", "p1", "p2"},     {"ru_RU.Russian", "p36", "p1", "p37"},
        {"ar.Arabic", "p39", "p40", "p41"},      {"hi.Hindi-Alphabetic", "p46", "p47", "p47"},
        {"he_IL.Hebrew", "p76", "p77", "p78"},   {"ta.Tamil-Alphabetic", "p121", "p122", "p122"},
        {"hy.Armenian", "p288", "p289", "p289"}, {"zgh_Tfng.Tamazight-Tifinagh", "p468", "p1", "p469"},
        {"zu.AZERTY", "p473", "p1", "p2"},
    };
    for (const auto& anchor : anchors) {
        const auto pages = LanguageTables::pages(anchor[0]);
        ASSERT_TRUE(pages) << anchor[0];
        EXPECT_EQ(*pages, (LanguageTables::Pages{anchor[1], anchor[2], anchor[3]})) << anchor[0];
    }
    // Page ids are numbered by first use, each used and each with a text.
    std::size_t next = 0;
    // Page ids must be introduced in order. A field either reuses an id below `next` or takes
    // exactly `next`. For example, the first row gives p0, p1 and p2, after which next is 3, and a
    // later p5 fails unless p3 and p4 came first.
    for (const auto& row : rows)
        for (std::size_t f = 1; f < 4; ++f) {
            const auto number = std::stoul(row[f].substr(1));
            ASSERT_LE(number, next) << row[0];
            if (number == next) ++next;
        }
    // 474 distinct pages means ids p0 to p473 are all used.
    EXPECT_EQ(next, 474u);
    EXPECT_TRUE(LanguageTables::page("p473"));
    for (std::size_t i = 0; i < next; ++i) EXPECT_TRUE(LanguageTables::page("p" + std::to_string(i))) << i;
    // The page after the last numbered one does not exist.
    EXPECT_FALSE(LanguageTables::page("p" + std::to_string(next)));
    // Rows 1 to 82 and the pages they introduce are those of the first part.
    EXPECT_EQ(LanguageTables::pages("ta.Tamil-Alphabetic"), (LanguageTables::Pages{"p121", "p122", "p122"}));
    EXPECT_EQ(LanguageTables::pages("te.Telugu")->letters, "p123");
    // The pages the index gives as they are, byte for byte.
    const std::vector<std::pair<std::string, std::string>> given{
        {"p0", "02804d451203bff79a9df8390385f8e3fce23ece71adcc17afdf4d8848999b97"},
        {"p1", "ff749e52138087e8234d8ee614c5a74f9d7086068742ecf80271865dca8f4475"},
        {"p2", "3712b6c4fa145b2f35416b47f91dd7ed538db0d73868186fde9d4c93136be919"},
        {"p5", "2ac6e8f14f612897f8d0e9c7f5ea646a20cd4d9672393ac162c15cdcca47e21f"},
        {"p35", "fe6503b7d4da64d55c63ae91c7110dc405fa4e96ff16f9a71c3cb9a966bdb33e"},
        {"p76", "2ea0d254642f58a098d4e252c5bc3532aea9faccce0e17056054eaa218b12468"},
        {"p77", "ca94da602182c787a3553170298f02c3df63d05cb945bb164f74675052579886"},
        {"p121", "d3c5dd0415ed389f894c2146921c2f020a2052cb0b94b75e0e361271373888b3"},
        {"p122", "9d3adf2ebbd4ceec483b248cdb1aa16133d0cbc104b3b755edfb68f22c726782"},
    };
    // Each page's digest must equal its pinned hex string, so a change of even one byte in these
    // pages fails.
    for (const auto& [id, digest] : given) {
        const auto text = LanguageTables::page(id);
        ASSERT_TRUE(text) << id;
        EXPECT_EQ(ClipPictures::digest(*text), digest) << id;
    }
}

TEST(LayoutData, WrittenPagesParseAndKeepTheirConventions) {
    const auto rows = indexRows();
    std::set<std::string> checked;
    for (const auto& indexRow : rows) {
        for (std::size_t f = 1; f < 4; ++f) {
            const auto& id = indexRow[f];
            const bool letters = f == 1;
            // A page is checked once for each role it plays. The key appends L for letters and N
            // for numbers or symbols, so a page used for both numbers and symbols is parsed only
            // once as N.
            if (!checked.insert(id + (letters ? "L" : "N")).second) continue;
            const auto text = LanguageTables::page(id);
            ASSERT_TRUE(text) << id;
            const LayoutPage page(*text, letters, upper);
            ASSERT_FALSE(page.caps.empty()) << id;
            // Every alternates list belongs to a cap on the page and includes that cap's own plain
            // text somewhere in its rows.
            for (const auto& [key, alternates] : page.alternates) {
                const auto* cap = page.cap(key);
                ASSERT_TRUE(cap) << id << " names " << key;
                bool listed = false;
                for (const auto& row : alternates)
                    for (const auto& text : row) listed = listed || text == cap->plain;
                EXPECT_TRUE(listed) << id << " " << key;
            }
            for (const auto& [key, alternates] : page.shiftedAlternates) EXPECT_TRUE(page.cap(key)) << id << key;
            if (!letters) {
                // Shifted alternates appear only on letters pages.
                EXPECT_TRUE(page.shiftedAlternates.empty()) << id;
            }
            // Every row fits the page: a start offset leaves room for its
            // shift key; a centred row holds its shift and delete keys.
            bool deletes = false;
            for (const auto& row : page.rows) {
                // A row without its own pitch uses the page pitch.
                const double pitch = row.pitch.value_or(page.pitch);
                const double before = row.start ? *row.start : row.shiftWidth;
                // The room before the keys (the start offset if set, else the shift width), plus
                // pitch times characters, plus the delete width, must stay within 396.0.
                EXPECT_LE(before + pitch * row.characters() + row.deleteWidth, 396.0) << id;
                deletes = deletes || row.deleteWidth > 0;
            }
            EXPECT_TRUE(deletes) << id << " has no delete key";
        }
    }
}

TEST(LayoutData, WrittenLayoutsBuildWithTheirOwnKeys) {
    const auto rows = indexRows();
    for (const auto& row : rows) {
        // Every indexed layout must build with dollar keys and have non-empty letters, numbers and
        // symbols pages.
        const auto layout = LanguageCatalog::layout(row[0], CurrencyKeys::dollar());
        ASSERT_TRUE(layout) << row[0];
        for (KeyPage kind : {KeyPage::letters, KeyPage::numbers, KeyPage::symbols})
            EXPECT_FALSE(layout->page(kind).caps.empty()) << row[0];
        // A Latin page with the 26 letters carries every letter's skill.
        const auto& caps = layout->page(KeyPage::letters).caps;
        bool latin = true;
        // Only a letters page holding all of a to z as caps is treated as Latin; every other page
        // skips the skill check.
        for (char c = 'a'; c <= 'z'; ++c) latin = latin && caps.contains(std::string(1, c));
        for (char c = 'a'; latin && c <= 'z'; ++c)
            EXPECT_EQ(layout->skillLetters().count(std::string(1, c)), 1u) << row[0] << " " << c;
    }
    const auto korean = LanguageCatalog::layout("ko_KR.Korean", CurrencyKeys::dollar());
    EXPECT_EQ(korean->page(KeyPage::letters).cap("q")->plain, "ㅂ");
    // The slot for m keeps the Latin name m, although the Korean cap types a jamo.
    EXPECT_EQ(korean->page(KeyPage::letters).slots.at("m"), "m");
    // Layouts of other scripts type their own letters.
    EXPECT_TRUE(LanguageCatalog::layout("ru_RU.Russian", CurrencyKeys::dollar())->page(KeyPage::letters).cap("й"));
    EXPECT_TRUE(LanguageCatalog::layout("el_GR.Greek", CurrencyKeys::dollar())->page(KeyPage::letters).cap("ω"));
    EXPECT_TRUE(LanguageCatalog::layout("de_DE.QWERTZ-German", CurrencyKeys::dollar())->page(KeyPage::letters).cap("ü"));
}

// The script most letters of a text are written in.
UScriptCode scriptOf(std::string_view text) {
    // Counts alphabetic characters by ICU script, skipping all others. The map is visited in
    // ascending script order and only a strictly larger count replaces the best, so a tie goes to
    // the lower script code. Text with no letters gives USCRIPT_INVALID_CODE.
    std::map<int, int> counts;
    for (char32_t c : platform::toUtf32(text)) {
        if (!u_isalpha(static_cast<UChar32>(c))) continue;
        UErrorCode error = U_ZERO_ERROR;
        // The error code is not checked; on failure the returned script is counted as given.
        ++counts[uscript_getScript(static_cast<UChar32>(c), &error)];
    }
    int best = USCRIPT_INVALID_CODE, most = 0;
    for (const auto& [script, count] : counts)
        if (count > most) most = count, best = script;
    return static_cast<UScriptCode>(best);
}

TEST(LayoutData, EveryLanguageTypesOnKeysOfItsOwnScript) {
    for (const auto& code : LanguageCatalog::codes()) {
        const auto entry = LanguageCatalog::info(code);
        ASSERT_TRUE(entry && !entry->layouts.empty()) << code;
        // The language's ABC caption decides which script its keys must be in.
        const auto script = scriptOf(entry->abc);
        const auto layout = LanguageCatalog::layout(entry->layouts.front(), CurrencyKeys::dollar());
        bool found = false;
        for (const auto& [identity, cap] : layout->page(KeyPage::letters).caps) {
            if (cap.plain.empty()) continue;
            UErrorCode error = U_ZERO_ERROR;
            // Only the first character of each cap's plain text is tested; caps with empty text
            // were skipped above.
            found = found || uscript_getScript(static_cast<UChar32>(platform::toUtf32(cap.plain)[0]), &error) == script;
        }
        EXPECT_TRUE(found) << code << " (" << entry->abc << ") on " << entry->layouts.front();
    }
}

TEST(LayoutData, TheKeysTheScriptRulesRead) {
    // For each language, the marks its script rules read. Each one must be the plain text of a
    // letters cap on at least one of the language's layouts.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rules{
        {"fr", {"´"}}, {"cs", {"´", "ˇ"}}, {"sk", {"´", "ˇ"}}, {"fo", {"´"}}, {"to", {"´", "¯"}},
        {"haw", {"¯"}}, {"sm", {"¯"}}, {"nv", {"\u0301", "\u0328"}}, {"apw", {"\u0301", "\u0328"}},
        {"com", {"\u0301"}}, {"srs", {"\u0301", "\u0300", "\u0304"}}, {"gn", {"˜"}}, {"kgp", {"˜"}},
        {"yrl", {"˜"}}, {"el", {"´"}}, {"fla", {"ʼ"}}, {"kab", {"\u0323"}},
        {"pa", {"\u0A4D\u0A30", "\u0A4D\u0A39", "\u0A3C"}}, {"bo", {"\u0F84"}}, {"mni", {"\uABED"}},
    };
    for (const auto& [code, keys] : rules) {
        const auto entry = LanguageCatalog::info(code);
        ASSERT_TRUE(entry) << code;
        for (const auto& key : keys) {
            bool held = false;
            for (const auto& id : entry->layouts)
                for (const auto& [identity, cap] : LanguageCatalog::layout(id, CurrencyKeys::dollar())->page(KeyPage::letters).caps)
                    held = held || cap.plain == key;
            EXPECT_TRUE(held) << code << " lacks " << key;
        }
    }
    // Swiss German writes no ß; German does.
    auto writesSharpS = [](const char* id) {
        const auto& page = LanguageCatalog::layout(id, CurrencyKeys::dollar())->page(KeyPage::letters);
        // This searches the alternates of the letters page, not its caps, since ß need not be a
        // key of its own.
        for (const auto& [key, rows] : page.alternates)
            for (const auto& row : rows)
                for (const auto& text : row)
                    if (text == "ß") return true;
        return false;
    };
    EXPECT_TRUE(writesSharpS("de_DE.QWERTZ-German"));
    EXPECT_FALSE(writesSharpS("de_CH.QWERTZ-German"));
    // A letter with case shifts to its capital on a phone page.
    EXPECT_EQ(LanguageCatalog::layout("de_CH.QWERTZ-German", CurrencyKeys::dollar())->page(KeyPage::letters).cap("ü")->shifted, "Ü");
    // The Salish key is on the layout its rule names.
    const auto salish = LanguageCatalog::layout("fla.Salish-Alphabetic", CurrencyKeys::dollar());
    EXPECT_TRUE(salish->page(KeyPage::letters).cap("ʼ"));
}

// What the generator wrote, as SOURCES.md records it.
TEST(LayoutData, CountsAsRecorded) {
    // One pass over the index gathers distinct page ids per role. It also counts pages that serve
    // as both numbers and symbols, rows on p1 and p2, and how many layouts use each letters page.
    const auto rows = indexRows();
    std::set<std::string> letters, numbers, symbols, both;
    std::map<std::string, int> layoutsOf;
    int p1 = 0, p2 = 0;
    for (const auto& row : rows) {
        letters.insert(row[1]);
        numbers.insert(row[2]);
        symbols.insert(row[3]);
        // A double-duty page is one whose numbers and symbols ids are equal within a row; the set
        // counts each such page once.
        if (row[2] == row[3]) both.insert(row[2]);
        ++layoutsOf[row[1]];
        p1 += row[2] == "p1";
        p2 += row[3] == "p2";
    }
    struct Count {
        const char* name;
        std::size_t written, recorded;
    };
    const std::vector<Count> counts{
        {"letters pages", letters.size(), 340}, {"numbers pages", numbers.size(), 84},
        {"symbols pages", symbols.size(), 62},  {"double-duty pages", both.size(), 12},
        {"layouts using p1", static_cast<std::size_t>(p1), 172}, {"layouts using p2", static_cast<std::size_t>(p2), 248},
        {"layouts on p0", static_cast<std::size_t>(layoutsOf["p0"]), 7},
        {"index bytes", KeyboardData::layoutIndex().size(), 11577},
    };
    // Each count from the shipped data must equal the recorded one; the message names the count
    // that differs.
    for (const auto& c : counts) EXPECT_EQ(c.written, c.recorded) << c.name;
}

}  // namespace
}  // namespace velmoran
