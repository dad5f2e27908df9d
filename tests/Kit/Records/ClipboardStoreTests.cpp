#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Records/ClipReason.hpp"
#include "VelmoranKit/Records/ClipboardStore.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using platform::Date;
using testing::fileText;
using testing::putFile;
constexpr const char* clipRole = "VELMORAN_TEST_CLIP_ROLE";
const Date now{800'000'000};
const auto week = ClipRetention::week;

PreparedPicture pictureNamed(const std::string& seed) {
    const auto digest = ClipPictures::digest(seed);
    return PreparedPicture{"kept " + seed, "thumb " + seed, ClipPicture{"public.png", 2, 3, digest, digest}};
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

std::vector<std::string> texts(const std::vector<ClipItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.text);
    return out;
}

struct StoreFixture {
    testing::TempHome home;
    ClipboardStore store = *ClipboardStore::shared();
};

TEST(ClipboardStores, addsTextsOnceAndCutsThem) {
    StoreFixture f;
    EXPECT_TRUE(f.store.add("hello", now, ClipRetention::off).empty());
    EXPECT_FALSE(fs::exists(f.store.url()));
    f.store.add("hello", now, week);
    auto first = f.store.load(now, week).at(0);
    f.store.setPinned(first.id, true, week);
    f.store.add("other", now.adding(1), week);
    auto items = f.store.add("hello", now.adding(2), week);
    ASSERT_EQ(texts(items), (std::vector<std::string>{"hello", "other"}));
    EXPECT_TRUE(items[0].pinned) << "the pin carries over";
    EXPECT_NE(items[0].id, first.id);
    EXPECT_EQ(items[0].copiedAt, now.adding(2));
    EXPECT_EQ(f.store.add("e\u0301", now, week).size(), 3u);
    EXPECT_EQ(f.store.add("\u00E9", now.adding(3), week).size(), 3u) << "canonically equal texts are one entry";
    EXPECT_EQ(f.store.add(" other ", now.adding(4), week).size(), 4u) << "spaces make a different entry";

    auto cut = f.store.add(std::string(4001, 'x'), now.adding(5), week);
    EXPECT_EQ(cut.at(1).text.size(), 4000u);
    EXPECT_EQ(f.store.add(std::string(4000, ' ') + "x", now.adding(6), week).size(), 5u) << "blank after the cut";

    const auto stored = nlohmann::ordered_json::parse(fileText(f.store.url()));
    ASSERT_TRUE(stored.is_array());
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "text", "copiedAt", "pinned"}));
}

TEST(ClipboardStores, prunesByRetentionAndCaps) {
    std::vector<ClipItem> items;
    for (int i = 0; i < 10; ++i) items.push_back({platform::uuidString(), "pinned" + std::to_string(i), Date{0}, true, {}});
    for (int i = 0; i < 500; ++i)
        items.push_back({platform::uuidString(), "t" + std::to_string(i), now.adding(-i), false, {}});
    auto pruned = ClipboardStore::prune(items, now, week);
    ASSERT_EQ(pruned.size(), 500u);
    EXPECT_EQ(pruned[10].text, "t0");
    EXPECT_EQ(pruned.back().text, "t489");
    std::vector<ClipItem> pinned(600, ClipItem{"", "p", Date{0}, true, {}});
    EXPECT_EQ(ClipboardStore::prune(pinned, now, ClipRetention::off).size(), 600u);
    auto edge = ClipboardStore::prune({{"a", "a", now.adding(-86400), false, {}}, {"b", "b", now.adding(-86401), false, {}}},
                                      now, ClipRetention::day);
    EXPECT_EQ(texts(edge), std::vector<std::string>{"a"});

    StoreFixture f;
    std::vector<std::string> ids;
    for (int i = 0; i < 50; ++i) {
        ids.push_back(platform::uuidString());
        f.store.add(pictureNamed(std::to_string(i)), ids.back(), now.adding(i), week);
    }
    EXPECT_EQ(filesIn(f.store.pictures()).size(), 100u);
    auto after = f.store.add(pictureNamed("new"), platform::uuidString(), now.adding(60), week);
    EXPECT_EQ(after.size(), 50u);
    EXPECT_FALSE(filesIn(f.store.pictures()).contains(ids[0] + ".png")) << "the oldest picture went with its files";
    EXPECT_FALSE(filesIn(f.store.pictures()).contains(ids[0] + ".thumb"));
    EXPECT_EQ(filesIn(f.store.pictures()).size(), 100u);

    auto again = f.store.add(PreparedPicture{"x", "y", ClipPicture{"public.png", 2, 3, ClipPictures::digest("5"), "z"}},
                             platform::uuidString(), now.adding(70), week);
    EXPECT_EQ(again.front().id, ids[5]) << "copied again: moved to the front, no new files";
    EXPECT_EQ(fileText(*f.store.pictureURL(again.front())), "kept 5");
    EXPECT_EQ(f.store.pictureData(again.front()), "kept 5");

    EXPECT_TRUE(f.store.load(now.adding(100), ClipRetention::off).empty());
    EXPECT_TRUE(filesIn(f.store.pictures()).empty());
}

TEST(ClipboardStores, badFilesAndStrayPictures) {
    StoreFixture f;
    for (const std::string& bytes : std::vector<std::string>{"{}", "not json", "[{\"id\":1}", std::string(10000, '[')}) {
        putFile(f.store.url(), bytes);
        EXPECT_TRUE(f.store.load(now, week).empty());
        auto items = f.store.add("fresh", now, week);
        EXPECT_EQ(texts(items), std::vector<std::string>{"fresh"});
        bool kept = false;
        for (const auto& name : filesIn(f.store.url().parent_path())) {
            if (name.starts_with("clipboard-unread-") && fileText(f.store.url().parent_path() / name) == bytes) kept = true;
        }
        EXPECT_TRUE(kept) << "set aside, not overwritten: " << bytes.substr(0, 20);
        fs::remove(f.store.url());
    }
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 3; ++i) list.push_back({{"id", platform::uuidString()}, {"text", "t" + std::to_string(i)}, {"copiedAt", now.secondsSince2001 - i}, {"pinned", false}});
    list[1].erase("pinned");
    putFile(f.store.url(), list.dump());
    EXPECT_EQ(texts(f.store.add("new", now, week)), (std::vector<std::string>{"new", "t0", "t2"}));

    auto items = f.store.add(pictureNamed("p"), platform::uuidString(), now, week);
    putFile(f.store.pictures() / "stray.png", "x");
    putFile(f.store.pictures() / ".half-written", "x");
    f.store.touch("unknown", now, week);
    EXPECT_EQ(filesIn(f.store.pictures()), (std::set<std::string>{items[0].id + ".png", items[0].id + ".thumb"}));
    ClipItem coming{platform::uuidString(), "", now, false, ClipPicture::coming};
    EXPECT_FALSE(f.store.pictureURL(coming));
    EXPECT_FALSE(f.store.pictureURL(items[1]));
    EXPECT_FALSE(f.store.thumbnail(items[0])) << "the fixture's thumbnail is no picture";

    // A list that cannot be written keeps its pictures: no sweep after a failed write.
    fs::remove(f.store.url());
    fs::create_directories(f.store.url());
    f.store.add("unwritable", now, week);
    EXPECT_EQ(filesIn(f.store.pictures()).size(), 2u);
    fs::remove_all(f.store.url());
    putFile(f.store.url(), "[]");
    ::chmod(f.store.url().c_str(), 0);
    if (::access(f.store.url().c_str(), R_OK) != 0) {
        EXPECT_FALSE(f.store.isOpen());
        EXPECT_TRUE(f.store.add("closed", now, week).empty());
        EXPECT_TRUE(f.store.add(pictureNamed("q"), platform::uuidString(), now, week).empty());
    }
    ::chmod(f.store.url().c_str(), 0600);
    f.store.removeAll();
    EXPECT_FALSE(fs::exists(f.store.pictures()));
    EXPECT_TRUE(f.store.isOpen());
}

void addMany(const std::string& who) {
    auto store = *ClipboardStore::shared();
    for (int i = 0; i < 200; ++i) {
        store.add(who + std::to_string(i), Date::now(), ClipRetention::month);
        if (i % 10 == 0) store.add(pictureNamed(who + std::to_string(i)), platform::uuidString(), Date::now(), ClipRetention::month);
    }
}

TEST(ClipboardChild, adds) {
    const auto who = testing::childSetting(clipRole);
    if (who.empty() || who == "forever") GTEST_SKIP() << "run by ClipboardProcesses";
    addMany(who);
}

TEST(ClipboardProcesses, twoProcessesAddIntoOneStore) {
    testing::TempHome home;
    testing::SelfProcess child("ClipboardChild.adds", {{clipRole, "child"}});
    addMany("parent");
    ASSERT_EQ(child.wait(60), 0);
    auto store = *ClipboardStore::shared();
    const auto items = store.add("last", Date::now(), ClipRetention::month);
    EXPECT_EQ(items.size(), 441u);
    std::set<std::string> files;
    for (const auto& item : items) {
        if (!item.picture) continue;
        files.insert(item.id + ".png");
        files.insert(item.id + ".thumb");
    }
    EXPECT_EQ(files.size(), 80u);
    EXPECT_EQ(filesIn(store.pictures()), files) << "every picture has its two files and nothing else is there";
}

TEST(ClipboardChild, addsForever) {
    if (testing::childSetting(clipRole) != "forever") GTEST_SKIP() << "run by ClipboardProcesses";
    auto store = *ClipboardStore::shared();
    for (int i = 0;; ++i) {
        store.add(pictureNamed("forever" + std::to_string(i)), platform::uuidString(), Date::now(), ClipRetention::month);
        if (i == 10) putFile(store.url().parent_path() / "adding", "");
    }
}

TEST(ClipboardProcesses, aKilledAddLeavesNoEntryWithoutItsFiles) {
    testing::TempHome home;
    auto store = *ClipboardStore::shared();
    {
        testing::SelfProcess child("ClipboardChild.addsForever", {{clipRole, "forever"}});
        ASSERT_TRUE(testing::eventually([&] { return fs::exists(store.url().parent_path() / "adding"); },
                                        std::chrono::seconds(20)));
        ::usleep(20'000);
    }
    const auto items = store.load(Date::now(), ClipRetention::month);
    ASSERT_GE(items.size(), 11u);
    for (const auto& item : items) {
        EXPECT_TRUE(fs::exists(*store.pictureURL(item)));
        EXPECT_TRUE(fs::exists(*store.thumbnailURL(item)));
    }
    const auto after = store.add("next", Date::now(), ClipRetention::month);
    std::set<std::string> expected;
    for (const auto& item : after) {
        if (!item.picture) continue;
        expected.insert(item.id + ".png");
        expected.insert(item.id + ".thumb");
    }
    EXPECT_EQ(filesIn(store.pictures()), expected) << "no stray or temporary file after the next change";
    for (const auto& name : filesIn(store.url().parent_path()))
        EXPECT_FALSE(name.starts_with(".clipboard.json") && !name.ends_with(".lock")) << name;
}

TEST(ClipReasons, readingRulesAndThePastePermission) {
    for (auto reason : ClipReasons::allCases) {
        EXPECT_EQ(fromClipReasonRaw(rawValue(reason)), reason);
        EXPECT_TRUE(mayRead(reason, true));
        const bool persons = reason == ClipReason::clipboard || reason == ClipReason::paste || reason == ClipReason::run;
        EXPECT_EQ(mayRead(reason, false), persons) << rawValue(reason);
    }
    EXPECT_FALSE(fromClipReasonRaw("Paste"));

    testing::TempHome home;
    auto settings = KeyboardSettings::shared();
    settings.leftForPasteSettings();
    EXPECT_FALSE(settings.defaults()->object("pasteSettingsLeft")) << "not sent, so nothing written";
    settings.openingPasteSettings(Date{1});
    EXPECT_FALSE(settings.backFromPasteSettings(Date{2})) << "back without having gone";
    EXPECT_EQ(settings.pasteSettingsOpenedAt(), Date{1});
    settings.leftForPasteSettings();
    EXPECT_TRUE(settings.backFromPasteSettings(Date{3}));
    EXPECT_EQ(settings.pasteAllowedAt(), Date{3});
    EXPECT_TRUE(settings.pasteAllowed());
    EXPECT_FALSE(settings.pasteSettingsOpenedAt());
    EXPECT_FALSE(settings.backFromPasteSettings(Date{4}));
    settings.openingPasteSettings(Date{5});
    EXPECT_TRUE(settings.pasteAllowed()) << "sending again keeps the permission";
    settings.pasteHeldBack();
    EXPECT_FALSE(settings.pasteAllowed());
    EXPECT_FALSE(settings.defaults()->object("pasteAllowedAt"));
}

}  // namespace
}  // namespace velmoran
