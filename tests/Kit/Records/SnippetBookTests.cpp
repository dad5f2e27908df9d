/*
 * Exercises the snippet book, a store of snippets kept as a JSON array in a file under each test's
 * temporary home. Tests copy the shared book, then drive seedIfNew, save, remove, reorder and
 * shortcutTaken, and check both the returned lists and the file left behind. A file that cannot be
 * read must be set aside with its bytes intact when the next save replaces it. Two tests start a
 * child process that runs one of the SnippetChild tests, picked by a setting, to check that saves
 * from two processes all land and that a child stopped mid-save leaves earlier entries readable.
 */
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Records/SnippetBook.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using testing::fileText;
using testing::putFile;

// Setting read by the child tests: "forever" selects the endless loop, any other non-empty value
// runs the 200-save loop with that value as the name prefix, and empty makes both skip when the
// suite runs on its own.
constexpr const char* snippetRole = "VELMORAN_TEST_SNIPPET_ROLE";

// Each call mints a fresh UUID, so two snippets made with the same name are still separate
// entries; the kind is always reply here.
Snippet snippet(std::string name, std::string shortcut = "", std::string text = "text") {
    return Snippet{platform::uuidString(), std::move(name), std::move(text), std::move(shortcut), Snippet::Kind::reply};
}

std::vector<std::string> names(const std::vector<Snippet>& snippets) {
    std::vector<std::string> out;
    for (const auto& s : snippets) out.push_back(s.name);
    return out;
}

struct BookFixture {
    testing::TempHome home;
    // Members initialize in declaration order, so the temporary home exists before the book is
    // copied from the shared one; the tests rely on each fixture starting with no file.
    SnippetBook book = *SnippetBook::shared();
};

TEST(SnippetBooks, seedsStartersOnceAndOnlyWithoutAFile) {
    BookFixture f;
    Words::use("en");
    EXPECT_TRUE(f.book.all().empty());
    EXPECT_FALSE(std::filesystem::exists(f.book.url()));
    // The first seed on a fresh home writes the six English starters, because Words was switched
    // to English just before; a second call returns the same list instead of seeding again.
    const auto seeded = f.book.seedIfNew();
    EXPECT_EQ(names(seeded), (std::vector<std::string>{"Running late", "Sounds good", "Meeting follow-up", "Out of office",
                                                       "Here's the link", "Summarize this"}));
    EXPECT_EQ(seeded[2].text,
              "Hi {cursor},\n\nThanks for your time today. Here's a quick recap:\n\n- \n\nNext steps:\n\n- \n\nBest,");
    EXPECT_EQ(seeded[5].text, "Summarize the text below in three short bullet points, in plain language:\n\n{clipboard}");
    EXPECT_EQ(seeded[5].kind, Snippet::Kind::prompt);
    EXPECT_EQ(f.book.seedIfNew(), seeded) << "seeded once";
    const auto stored = json::parse(fileText(f.book.url()));
    std::vector<std::string> keys;
    // nlohmann::json keeps parsed objects sorted by key, so this checks exactly which keys are
    // stored rather than their order in the file.
    for (const auto& [key, value] : stored[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "name", "shortcut", "text"}));
    EXPECT_EQ(stored[0]["kind"], "reply");

    // A file holding an empty array counts as a book the user emptied: seedIfNew adds nothing and
    // leaves the file byte for byte.
    putFile(f.book.url(), "[]");
    EXPECT_TRUE(f.book.seedIfNew().empty());
    EXPECT_EQ(fileText(f.book.url()), "[]");

    // A second temporary home again has no file, and the shared book taken after it seeds the
    // Korean starters.
    testing::TempHome korean;
    Words::use("ko");
    const auto starters = SnippetBook::shared()->seedIfNew();
    EXPECT_EQ(starters[0].name, "조금 늦어요");
    EXPECT_TRUE(starters[2].text.starts_with("{cursor}님")) << starters[2].text;
    EXPECT_EQ(starters[0].shortcut, "rlate") << "shortcuts are not translated";
    EXPECT_EQ(label(Snippet::Kind::template_), "템플릿");
    Words::use("en");
    EXPECT_EQ(label(Snippet::Kind::template_), "Template");
    EXPECT_EQ(symbol(Snippet::Kind::prompt), "text.bubble");
}

TEST(SnippetBooks, savesRemovesReordersAndFindsShortcuts) {
    BookFixture f;
    // The shortcut " R Late " is tidied to "rlate" on save, with spaces dropped and letters
    // lower-cased, and the 4100-character text is cut to 4000.
    auto first = snippet("first", " R Late ", std::string(4100, 'x'));
    ASSERT_TRUE(f.book.save(first));
    auto stored = f.book.all();
    ASSERT_EQ(stored.size(), 1u) << "a save over no file stores that snippet alone";
    EXPECT_EQ(stored[0].text.size(), 4000u);
    EXPECT_EQ(stored[0].shortcut, "rlate");
    // The 20-letter shortcut is kept as its first 16 letters, lower-cased, as the check below
    // shows.
    auto second = snippet("second", "ABCDEFGHIJKLMNOPQRST"), third = snippet("third"), fourth = snippet("fourth");
    for (const auto& s : {second, third, fourth}) ASSERT_TRUE(f.book.save(s));
    EXPECT_EQ(f.book.all()[1].shortcut, "abcdefghijklmnop");
    first.name = "first again";
    // Saving an id that is already stored replaces that entry in place rather than appending, so
    // the renamed snippet stays at the front.
    ASSERT_TRUE(f.book.save(first));
    EXPECT_EQ(names(f.book.all()), (std::vector<std::string>{"first again", "second", "third", "fourth"}));
    // Reorder takes the listed ids that exist, each once: third, then first again. The unknown id
    // and the repeated third are ignored, and the unlisted second and fourth follow in their old
    // order.
    ASSERT_TRUE(f.book.reorder({third.id, "no such id", first.id, third.id}));
    EXPECT_EQ(names(f.book.all()), (std::vector<std::string>{"third", "first again", "second", "fourth"}));
    // Removing an id that is not stored still reports success.
    ASSERT_TRUE(f.book.remove("not stored"));
    ASSERT_TRUE(f.book.remove(second.id));
    EXPECT_EQ(f.book.all().size(), 3u);

    // The queried shortcut is tidied before comparing, so "RLATE" finds first's "rlate". The
    // second argument names the snippet being edited and is left out of the search, which is why
    // first is not reported as taking its own shortcut. A blank shortcut never collides.
    EXPECT_EQ(f.book.shortcutTaken("RLATE", third.id)->id, first.id);
    EXPECT_FALSE(f.book.shortcutTaken("rlate", first.id));
    EXPECT_FALSE(f.book.shortcutTaken("  ", third.id));

    // With a blank name, the shown name comes from the text with its line breaks collapsed to one
    // space; a set name is shown trimmed.
    EXPECT_EQ(snippet("  ", "", "Hello\n\nworld").shownName(), "Hello world");
    EXPECT_EQ(snippet("  Named \n").shownName(), "Named");
}

TEST(SnippetBooks, anUndecodableFileIsSetAsideBeforeAChange) {
    const auto valid = json::array({{{"id", platform::uuidString()}, {"name", "a"}, {"text", "t"}, {"shortcut", "s"}, {"kind", "reply"}}});
    auto noShortcut = valid;
    noShortcut[0].erase("shortcut");
    auto note = valid;
    note[0]["kind"] = "note";
    // Six files that must each read as an empty book: a snippet missing its shortcut key, an
    // unknown kind, an object instead of an array, JSON cut off after 30 bytes, 4 MiB of spaces
    // before a lone bracket, and 100,000 nested brackets.
    const std::string cases[] = {noShortcut.dump(), note.dump(), R"({"snippets":[]})", valid.dump().substr(0, 30),
                                 std::string(4 << 20, ' ') + "[", std::string(100000, '[')};
    for (const auto& bytes : cases) {
        BookFixture f;
        putFile(f.book.url(), bytes);
        EXPECT_TRUE(f.book.all().empty());
        EXPECT_FALSE(f.book.shortcutTaken("s", "x"));
        // The save writes the new snippet alone rather than merging it with what could not be
        // read, and it leaves exactly one file with the snippets-unread- prefix holding the
        // earlier bytes.
        ASSERT_TRUE(f.book.save(snippet("new")));
        EXPECT_EQ(names(f.book.all()), std::vector<std::string>{"new"});
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(f.book.url().parent_path())) {
            if (entry.path().filename().string().starts_with("snippets-unread-")) aside.push_back(entry.path());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(fileText(aside[0]) == bytes) << "the original bytes are kept";
    }

    BookFixture directory;
    // A directory at the book's path reads as empty and makes save return false, and it is left in
    // place rather than replaced.
    std::filesystem::create_directories(directory.book.url());
    EXPECT_TRUE(directory.book.all().empty());
    EXPECT_FALSE(directory.book.save(snippet("refused")));
    EXPECT_TRUE(std::filesystem::is_directory(directory.book.url()));
}

// Makes 200 saves from one book copy, each with a distinct name built from the caller's prefix;
// run at the same time by parent and child, the saves contend for the same file.
void saveMany(const std::string& who) {
    auto book = *SnippetBook::shared();
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(book.save(snippet(who + std::to_string(i))));
}

TEST(SnippetChild, saves) {
    const auto who = testing::childSetting(snippetRole);
    if (who.empty() || who == "forever") GTEST_SKIP() << "run by SnippetProcesses";
    saveMany(who);
}

TEST(SnippetProcesses, twoProcessesSaveIntoOneBook) {
    testing::TempHome home;
    // The child saves child0 to child199 while the parent saves parent0 to parent199, so 400
    // distinct names afterwards shows that neither process overwrote the other's entries.
    testing::SelfProcess child("SnippetChild.saves", {{snippetRole, "child"}});
    saveMany("parent");
    ASSERT_EQ(child.wait(), 0);
    std::set<std::string> all;
    for (const auto& s : SnippetBook::shared()->all()) all.insert(s.name);
    EXPECT_EQ(all.size(), 400u);
}

TEST(SnippetChild, savesForever) {
    if (testing::childSetting(snippetRole) != "forever") GTEST_SKIP() << "run by SnippetProcesses";
    auto book = *SnippetBook::shared();
    for (int i = 0;; ++i) {
        book.save(snippet("forever" + std::to_string(i), "", std::string(2000, 'f')));
        // After the 21st save, when i reaches 20, the child drops a marker file next to the book,
        // so the parent knows at least 21 snippets are stored before the child is stopped.
        if (i == 20) putFile(book.url().parent_path() / "saving", "");
    }
}

TEST(SnippetProcesses, aSaveKilledMidWayLosesNothingSavedBefore) {
    testing::TempHome home;
    auto book = *SnippetBook::shared();
    {
        testing::SelfProcess child("SnippetChild.savesForever", {{snippetRole, "forever"}});
        // Waits up to 20 seconds for the marker, then 30 ms more, so the child is already past its
        // 21st save and into later ones when the block ends and the SelfProcess goes away.
        ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(book.url().parent_path() / "saving"); },
                                        std::chrono::seconds(20)));
        ::usleep(30'000);
    }
    const auto kept = book.all();
    ASSERT_GE(kept.size(), 21u);
    // Every kept snippet appears in save order with no gap, so a save cut short left the earlier
    // ones whole.
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].name, "forever" + std::to_string(i));
    ASSERT_TRUE(book.save(snippet("after")));
    for (const auto& entry : std::filesystem::directory_iterator(book.url().parent_path())) {
        const auto name = entry.path().filename().string();
        // After the next successful save, no temporary or set-aside file may remain: only the
        // book, the marker, lock files and a defaults file are allowed.
        EXPECT_TRUE(name == "snippets.json" || name == "saving" || name.ends_with(".lock") || name == "defaults") << name;
    }
}

}  // namespace
}  // namespace velmoran
