// The saved-places file: saving with its kind and name rules, the limit,
// removing, files that cannot be read or decoded, and two processes saving
// at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Find/PlaceStore.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using Kind = SavedPlace::Kind;

// The parent passes this variable to each child process. Its value prefixes the names that child
// saves, and when it is absent the child test skips.
constexpr const char* roleVariable = "VELMORAN_PLACE_STORE_ROLE";

// Each call gets a fresh UUID unless an id is passed, so two places share an id only when a test
// does so on purpose.
SavedPlace place(Kind kind, std::string name, std::string id = platform::uuidString()) {
    return SavedPlace{std::move(id), kind, std::move(name), Place("p", "a")};
}

std::vector<std::string> names(const std::vector<SavedPlace>& places) {
    std::vector<std::string> out;
    for (const auto& p : places) out.push_back(p.name);
    return out;
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty string.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes raw bytes straight to the store's file, so tests can plant contents the store never
// wrote.
void write(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file) << bytes;
}

TEST(PlaceStore, savesByKindAndName) {
    testing::TempHome home;
    const auto store = PlaceStore::shared();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->all().empty());

    const SavedPlace oldHome = place(Kind::home, "Mum's");
    ASSERT_TRUE(store->save(oldHome));
    ASSERT_TRUE(store->save(place(Kind::work, "Office")));
    ASSERT_TRUE(store->save(place(Kind::other, "Park")));
    ASSERT_TRUE(store->save(place(Kind::other, "Lake")));
    // Places come back in the order they were saved.
    EXPECT_EQ(names(store->all()), (std::vector<std::string>{"Mum's", "Office", "Park", "Lake"}));

    // A new home replaces the old one and goes to the end.
    ASSERT_TRUE(store->save(place(Kind::home, "Flat")));
    EXPECT_EQ(names(store->all()), (std::vector<std::string>{"Office", "Park", "Lake", "Flat"}));
    // Another place of kind other with a name that normalises alike replaces it.
    ASSERT_TRUE(store->save(place(Kind::other, "  the PARK ")));
    // "  the PARK " counts as the same name as "Park", so surrounding spaces, case and a leading
    // "the" are ignored when comparing. The name is kept as it was typed.
    EXPECT_EQ(names(store->all()), (std::vector<std::string>{"Office", "Lake", "Flat", "the PARK"}));
    // Saving under an existing id replaces the place where it stands.
    SavedPlace lake = store->all()[1];
    lake.name = "Lake\n\nside   view with a name far longer than forty characters";
    // The stored name has its line breaks and runs of spaces folded to single spaces, then is cut
    // to 40 characters, which ends at "longer th".
    ASSERT_TRUE(store->save(lake));
    const auto all = store->all();
    // An existing id keeps its position (index 1) instead of moving to the end.
    EXPECT_EQ(all[1].id, lake.id);
    EXPECT_EQ(all[1].name, "Lake side view with a name far longer th");

    // Names of signs alone normalise to nothing and never erase each other.
    ASSERT_TRUE(store->save(place(Kind::other, "🏖️")));
    ASSERT_TRUE(store->save(place(Kind::other, "⛰️")));
    EXPECT_EQ(store->all().size(), 6u);

    // all is the snapshot taken before the two sign-only places were added, so all[0] is still
    // Office.
    ASSERT_TRUE(store->remove(all[0].id));
    // Removing an id that no saved place carries still reports success and leaves the count
    // unchanged, so it goes from 6 to 5 only through the first removal.
    ASSERT_TRUE(store->remove("00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(store->all().size(), 5u);
    ASSERT_TRUE(store->removeAll());
    // Removing everything leaves an empty JSON array in the file; the file is not deleted.
    EXPECT_EQ(contents(store->url()), "[]");
}

TEST(PlaceStore, limitOfFifty) {
    testing::TempHome home;
    const auto store = PlaceStore::shared();
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(store->save(place(Kind::other, "place " + std::to_string(i))));
    const std::string before = contents(store->url());
    // A 51st distinct place is refused, and the file stays byte-for-byte the same.
    EXPECT_FALSE(store->save(place(Kind::other, "one too many")));
    EXPECT_EQ(contents(store->url()), before);
    // A place of a kind that replaces another still fits.
    EXPECT_TRUE(store->save(place(Kind::other, "place 7")));
    EXPECT_EQ(store->all().size(), 50u);
}

TEST(PlaceStore, filesItCannotRead) {
    testing::TempHome home;
    const auto store = PlaceStore::shared();
    const auto url = store->url();
    const std::string park =
        R"([{"id":"0B5E5C9E-0000-4000-8000-000000000001","kind":"park","name":"P","place":{"name":"p","address":"a","origin":"saved"}}])";
    const std::string badId =
        R"([{"id":"not-a-uuid","kind":"home","name":"P","place":{"name":"p","address":"a","origin":"saved"}}])";
    // Each input must read as empty: an empty file, non-JSON, an unknown kind, an id that is not a
    // UUID, deep nesting, an object instead of an array, and raw bytes.
    for (const std::string& bytes : {std::string(), std::string("not json"), park, badId, std::string(100000, '['),
                                     std::string("{}"), std::string("\xff\xfe")}) {
        write(url, bytes);
        EXPECT_TRUE(store->all().empty());
        // The undecodable file is set aside, never lost, before the change.
        ASSERT_TRUE(store->save(place(Kind::home, "Home")));
        EXPECT_EQ(store->all().size(), 1u);
        std::size_t aside = 0;
        // Exactly one "places-unread-" copy must appear for each bad input. Deleting the copies
        // and the store file keeps later iterations counting from zero.
        for (const auto& entry : std::filesystem::directory_iterator(url.parent_path())) {
            if (entry.path().filename().string().starts_with("places-unread-")) {
                ++aside;
                std::filesystem::remove(entry.path());
            }
        }
        EXPECT_EQ(aside, 1u);
        std::filesystem::remove(url);
    }

    // A file that cannot be read is never overwritten.
    if (geteuid() != 0) {
        write(url, "[]");
        ::chmod(url.c_str(), 0);
        EXPECT_TRUE(store->all().empty());
        EXPECT_FALSE(store->save(place(Kind::home, "Home")));
        ::chmod(url.c_str(), 0600);
        EXPECT_EQ(contents(url), "[]");
    }
}

TEST(PlaceStoreChild, savesItsPlaces) {
    const std::string role = testing::childSetting(roleVariable);
    // The child is skipped in an ordinary run and only saves when started by
    // twoProcessesSaveAtOnce.
    if (role.empty()) GTEST_SKIP() << "run by PlaceStore.twoProcessesSaveAtOnce";
    const auto store = PlaceStore::shared();
    ASSERT_TRUE(store);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(store->save(place(Kind::other, role + " " + std::to_string(i))));
}

TEST(PlaceStore, twoProcessesSaveAtOnce) {
    testing::TempHome home;
    // Both children run at the same time and save 20 uniquely named places each into the same
    // TempHome.
    testing::SelfProcess first("PlaceStoreChild.savesItsPlaces", {{roleVariable, "first"}});
    testing::SelfProcess second("PlaceStoreChild.savesItsPlaces", {{roleVariable, "second"}});
    ASSERT_EQ(first.wait(), 0);
    ASSERT_EQ(second.wait(), 0);
    const auto store = PlaceStore::shared();
    // A total of 40 shows that neither process's saves overwrote the other's.
    EXPECT_EQ(store->all().size(), 40u);
}

}  // namespace
}  // namespace velmoran
