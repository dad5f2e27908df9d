/*
 * Tests SkillStore, which keeps the skill list as a JSON file in a container directory and changes
 * it through update, a read, change and write of the stored list. Reads tell a missing file, an
 * empty list, apart from an unreadable one, which gives no list. load merges in the built-ins and
 * hides deleted skills, which hidden lists. A rewrite moves an unreadable file or directory aside
 * before starting afresh, copies aside a readable file it would alter, carries unknown members and
 * undecodable elements, and leaves the old file when encoding fails. The last test runs two child
 * processes of this binary that add skills at the same time.
 */
#include "VelmoranKit/Skills/SkillStore.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

// Reads the raw bytes in binary mode, so tests compare exactly what was written.
std::string contentsOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes as they are, creating parent directories first so a file can be placed before
// the store has created anything.
void overwrite(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A live user skill with fixed fields; the name parameter also carries invalid bytes in the
// failed-write test.
Skill userSkill(std::string id, std::string name = "Mine") {
    return Skill{std::move(id), std::move(name), SkillColor::teal, "Star", "Do it.", {}, {}, false,
                 "2026-12-01T00:00:00.000Z", false};
}

std::vector<std::string> storedIds(const std::vector<Skill>& skills) {
    std::vector<std::string> ids;
    for (const auto& skill : skills) ids.push_back(skill.id);
    return ids;
}

// Each test gets its own temporary home and a store on a container inside it. asideFiles finds
// what the store moved or copied aside by the skills-unread- prefix next to the skills file.
class SkillStoreTest : public ::testing::Test {
protected:
    testing::TempHome home;
    SkillStore store{home.path() / "group.app.velmoran"};

    std::vector<std::filesystem::path> asideFiles() const {
        std::vector<std::filesystem::path> found;
        const auto dir = store.url().parent_path();
        // Before any write the directory may not exist, which counts as nothing set aside.
        if (!std::filesystem::exists(dir)) return found;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().filename().string().starts_with("skills-unread-")) found.push_back(entry.path());
        }
        return found;
    }
    json file() const { return json::parse(contentsOf(store.url())); }
};

TEST_F(SkillStoreTest, SharedStoreLivesInTheGroupContainer) {
    auto shared = SkillStore::shared();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->url(), home.path() / "group.app.velmoran" / "skills.json");
    // The new home is a plain file, so no container directory can exist beneath it.
    overwrite(home.path() / "blocker", "");
    ::setenv("VELMORAN_HOME", (home.path() / "blocker").c_str(), 1);
    EXPECT_FALSE(SkillStore::shared());  // no container, nothing to write
}

TEST_F(SkillStoreTest, MissingFileReadsAsEmptyAndLoadsTheBuiltIns) {
    // A missing file reads as an empty stored list, not as unreadable, so load offers just the
    // built-ins.
    EXPECT_EQ(store.stored(), std::vector<Skill>{});
    EXPECT_EQ(store.load(), BuiltInSkills::all());
    EXPECT_TRUE(store.hidden().empty());
    EXPECT_TRUE(store.update([](std::vector<Skill>&) {}));
    // Even a change that adds nothing writes a file where none existed, with sorted keys and no
    // spaces.
    EXPECT_EQ(contentsOf(store.url()), R"({"skills":[],"version":1})");
}

TEST_F(SkillStoreTest, WritesSortedCompactJsonOfEveryField) {
    Skill skill = userSkill("a");
    skill.runsFrom.key = "q";
    ASSERT_TRUE(store.update([&](std::vector<Skill>& skills) { skills.push_back(skill); }));
    // Every field is written, absent optionals as null, with object keys in sorted order.
    EXPECT_EQ(contentsOf(store.url()),
              R"({"skills":[{"apps":[],"builtIn":false,"color":"teal","deleted":false,"icon":"Star","id":"a",)"
              R"("instructions":"Do it.","name":"Mine","runsFrom":{"key":"q","railStop":null},)"
              R"("updatedAt":"2026-12-01T00:00:00.000Z"}],"version":1})");
    EXPECT_EQ(store.stored(), std::vector<Skill>{skill});
}

// Files that are not skills files: never read as skills, never overwritten.
TEST_F(SkillStoreTest, UnreadableFilesAreMovedAsideBeforeANewFileStarts) {
    // Each is unreadable for a different reason: not JSON, cut short, not an object, no skills
    // member, skills not an array, or empty.
    const std::vector<std::string> unreadable{
        "not json at all", R"({"skills": [ {"id": "a", "na)", "[1, 2]", R"({"version": 1})", R"({"skills": {}})", ""};
    for (const auto& bytes : unreadable) {
        overwrite(store.url(), bytes);
        // These give no list at all, unlike a missing file.
        EXPECT_FALSE(store.stored()) << bytes;
        EXPECT_EQ(store.load(), BuiltInSkills::all()) << bytes;
        ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("new")); })) << bytes;
        EXPECT_EQ(storedIds(*store.stored()), std::vector<std::string>{"new"});
        // The old bytes survive in exactly one aside file; removing it keeps the count at one for
        // the next case.
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u) << bytes;
        EXPECT_EQ(contentsOf(aside.front()), bytes);
        const std::string name = aside.front().filename();
        // skills-unread-<digits and T of the stamp>-<4 characters>.json
        EXPECT_EQ(name.size(), std::string("skills-unread-20261212T221240123-ABCD.json").size()) << name;
        // Position 22 is just past the 14-character prefix and the 8 date digits that follow it.
        EXPECT_EQ(name.substr(22, 1), "T") << name;
        std::filesystem::remove(aside.front());
    }
}

TEST_F(SkillStoreTest, ADirectoryInPlaceOfTheFileIsSetAsideWhole) {
    // A directory sits where the file should be, holding a file of its own.
    std::filesystem::create_directories(store.url());
    overwrite(store.url() / "inside", "kept");
    EXPECT_FALSE(store.stored());
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("new")); }));
    EXPECT_EQ(storedIds(*store.stored()), std::vector<std::string>{"new"});
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The directory was moved aside with its contents, not emptied.
    EXPECT_EQ(contentsOf(aside.front() / "inside"), "kept");
}

TEST_F(SkillStoreTest, FilesNotCleanAreCopiedAsideOnlyWhenAChangeAltersThem) {
    const std::string element =
        R"({"id":"a","name":"A","color":"red","icon":"x","instructions":"","apps":[],)"
        R"("runsFrom":{"railStop":null,"key":null},"builtIn":false,"updatedAt":"2026-01-01T00:00:00.000Z","deleted":false)";
    // Each of these decodes to skill a, yet writing the model back would produce different bytes.
    const std::vector<std::string> notClean{
        "{\"version\":2,\"skills\":[" + element + "}]}",                        // newer version
        "{\"skills\":[" + element + "}]}",                                      // no version
        "{\"version\":\"1\",\"skills\":[" + element + "}]}",                    // version not an integer
        "{\"version\":1,\"skills\":[" + element + ",\"shade\":\"dark\"}]}",     // a field the model lacks
        "{\"version\":1,\"skills\":[" + element + ",\"color\":\"magenta\"}]}",  // a value it would change
    };
    for (const auto& bytes : notClean) {
        overwrite(store.url(), bytes);
        ASSERT_EQ(storedIds(*store.stored()), std::vector<std::string>{"a"}) << bytes;
        // A change that alters nothing leaves the file byte for byte.
        EXPECT_TRUE(store.update([](std::vector<Skill>&) {}));
        EXPECT_EQ(contentsOf(store.url()), bytes);
        EXPECT_TRUE(asideFiles().empty());

        // Renaming alters the file, so the original bytes are first copied aside, and the rewrite
        // comes out as version 1 without the unknown field.
        ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.front().name = "B"; }));
        auto aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u) << bytes;
        EXPECT_EQ(contentsOf(aside.front()), bytes);
        EXPECT_EQ(file()["version"], 1);
        EXPECT_FALSE(file()["skills"][0].contains("shade"));
        std::filesystem::remove(aside.front());
    }
}

TEST_F(SkillStoreTest, CleanFilesAreRewrittenWithoutACopy) {
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("a")); }));
    // A file the store wrote itself reads back to the same bytes, so altering it needs no copy.
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.front().name = "B"; }));
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_EQ(store.stored()->front().name, "B");
}

TEST_F(SkillStoreTest, ElementsThatDoNotDecodeAreCarriedAfterTheSkills) {
    // Only the object with an id decodes; the number, the object without an id and the string are
    // kept as raw JSON.
    overwrite(store.url(),
              R"({"version":1,"skills":[7,{"name":"no id","z":1,"a":2},{"id":"a","name":"A"},"text"]})");
    EXPECT_EQ(storedIds(*store.stored()), std::vector<std::string>{"a"});
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("b")); }));
    const json written = file();
    // Decoded skills are written first in list order, followed by the undecodable elements in
    // their original order: 2 skills plus 3 carried elements make 5.
    ASSERT_EQ(written["skills"].size(), 5u);
    EXPECT_EQ(written["skills"][0]["id"], "a");
    EXPECT_EQ(written["skills"][1]["id"], "b");
    EXPECT_EQ(written["skills"][2], 7);
    EXPECT_EQ(written["skills"][3], json::parse(R"({"name":"no id","z":1,"a":2})"));
    EXPECT_EQ(written["skills"][4], "text");
    // Carried objects are also rewritten with sorted keys, so a and name come before z.
    EXPECT_NE(contentsOf(store.url()).find(R"({"a":2,"name":"no id","z":1})"), std::string::npos);
}

TEST_F(SkillStoreTest, OtherTopLevelMembersSurviveEveryRewrite) {
    // Members the store does not model, including one holding null, ride along through both
    // rewrites.
    overwrite(store.url(), R"({"version":1,"sync":{"cursor":"c-9","seen":[1,2]},"skills":[],"zone":null})");
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("a")); }));
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.front().name = "B"; }));
    const json written = file();
    EXPECT_EQ(written["sync"], json::parse(R"({"cursor":"c-9","seen":[1,2]})"));
    ASSERT_TRUE(written.contains("zone"));
    EXPECT_TRUE(written["zone"].is_null());
    EXPECT_EQ(written["version"], 1);
    EXPECT_EQ(storedIds(*store.stored()), std::vector<std::string>{"a"});
}

// Nesting this deep would exhaust the stack of anything that parses or
// compares it recursively: the file is unreadable and set aside whole.
TEST_F(SkillStoreTest, FilesNestedTooDeeplyAreUnreadableAndSetAside) {
    const std::size_t depth = 20000;
    const std::string deep = R"({"version":1,"skills":[{"id":"a","name":"A","x":)" + std::string(depth, '[') +
                             std::string(depth, ']') + "}]}";
    overwrite(store.url(), deep);
    EXPECT_FALSE(store.stored());
    EXPECT_EQ(store.load(), BuiltInSkills::all());
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("new")); }));
    EXPECT_EQ(storedIds(*store.stored()), std::vector<std::string>{"new"});
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(contentsOf(aside.front()), deep);

    // As deep as a real file may be, it still reads.
    const std::string bounded = R"({"version":1,"skills":[{"id":"a","name":"A","x":)" + std::string(509, '[') +
                                std::string(509, ']') + "}]}";
    overwrite(store.url(), bounded);
    // Nesting within that bound does not stop skill a from decoding.
    EXPECT_EQ(storedIds(*store.stored()), std::vector<std::string>{"a"});
}

TEST_F(SkillStoreTest, FailedWriteKeepsTheOldFile) {
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("a")); }));
    const std::string before = contentsOf(store.url());
    // A skill whose text JSON cannot hold fails to encode: nothing is written.
    EXPECT_FALSE(store.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("b", "\xff")); }));
    // The file keeps the bytes it had before the failed update.
    EXPECT_EQ(contentsOf(store.url()), before);
}

TEST_F(SkillStoreTest, UpsertStampsAndReplacesTheFirstOfAnID) {
    // upsert puts its own stamp on the skill rather than keeping the one passed in.
    store.upsert(userSkill("a", "one"));
    store.upsert(userSkill("b"));
    const std::string firstStamp = store.stored()->front().updatedAt;
    EXPECT_NE(firstStamp, "2026-12-01T00:00:00.000Z");
    // Upserting an existing id replaces that skill in place, so a stays first, with a later stamp.
    store.upsert(userSkill("a", "two"));
    auto skills = *store.stored();
    EXPECT_EQ(storedIds(skills), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(skills.front().name, "two");
    EXPECT_GT(skills.front().updatedAt, firstStamp);
}

TEST_F(SkillStoreTest, DeleteLeavesATombstoneAndRestoreBringsBuiltInsBack) {
    store.seedBuiltIns(BuiltInSkills::all());
    // The automatic skill cannot be deleted.
    EXPECT_FALSE(store.deleteSkill("auto"));
    const std::string before = contentsOf(store.url());
    // Deleting an unknown id succeeds and writes nothing.
    EXPECT_TRUE(store.deleteSkill("no-such-skill"));
    EXPECT_EQ(contentsOf(store.url()), before);

    ASSERT_TRUE(store.deleteSkill("translate"));
    auto all = store.loadAll();
    auto translate = std::find_if(all.begin(), all.end(), [](const Skill& s) { return s.id == "translate"; });
    ASSERT_NE(translate, all.end());
    EXPECT_TRUE(translate->deleted);
    // The tombstone gives up its key and its rail stop.
    EXPECT_EQ(translate->runsFrom, RunsFrom{});
    EXPECT_EQ(std::distance(all.begin(), translate), 1);  // keeps its place
    const auto shown = store.load();
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const Skill& s) { return s.id == "translate"; }), 0);
    EXPECT_EQ(storedIds(store.hidden()), std::vector<std::string>{"translate"});
    const std::string stamp = translate->updatedAt;
    ASSERT_TRUE(store.deleteSkill("translate"));
    all = store.loadAll();
    EXPECT_GT(all[1].updatedAt, stamp);  // deleting again moves the stamp on

    // Another skill took key "t" and stop 1 meanwhile.
    Skill taker = userSkill("mine");
    taker.runsFrom = RunsFrom{1, "T"};
    store.upsert(taker);
    // Restore clears the deletion but gives back no claim that another skill now holds: mine took
    // stop 1 and key T, which clashes with translate's t regardless of case.
    ASSERT_TRUE(store.restore("translate"));
    all = store.loadAll();
    EXPECT_FALSE(all[1].deleted);
    EXPECT_EQ(all[1].runsFrom, RunsFrom{});
    EXPECT_TRUE(store.hidden().empty());
}

TEST_F(SkillStoreTest, RestoreGivesBackFreeClaimsAndIgnoresLiveSkills) {
    store.seedBuiltIns(BuiltInSkills::all());
    ASSERT_TRUE(store.deleteSkill("translate"));
    ASSERT_TRUE(store.restore("translate"));
    // With nothing taken in the meantime, restore brings back stop 1 and key t.
    EXPECT_EQ(store.loadAll()[1].runsFrom, (RunsFrom{1, "t"}));
    const std::string before = contentsOf(store.url());
    // Restoring a live skill succeeds without writing.
    EXPECT_TRUE(store.restore("polish"));  // not deleted: nothing changes
    EXPECT_EQ(contentsOf(store.url()), before);
}

TEST_F(SkillStoreTest, SeedingAddsMissingSkillsAndRefreshesOnlyUntouchedOnes) {
    store.seedBuiltIns(BuiltInSkills::all());
    // Seeding an empty store writes exactly the built-ins.
    EXPECT_EQ(store.loadAll(), BuiltInSkills::all());

    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) {
        skills[0].color = SkillColor::pink;  // polish: still the seeded stamp
        skills[0].icon = "Old";
        skills[3].color = SkillColor::pink;  // reply: changed since
        skills[3].updatedAt = "2026-12-01T00:00:00.000Z";
        skills.erase(skills.begin() + 4);  // shorter: missing
    }));
    // Polish still has its seeded stamp, so reseeding resets it to the shipped version despite the
    // colour and icon changes. Reply keeps its change because its stamp moved, and shorter is
    // appended at the end.
    store.seedBuiltIns(BuiltInSkills::all());
    auto skills = store.loadAll();
    EXPECT_EQ(skills[0], BuiltInSkills::all()[0]);
    EXPECT_EQ(skills[3].color, SkillColor::pink);
    EXPECT_EQ(skills.back().id, "shorter");
    EXPECT_EQ(skills.size(), 7u);
}

TEST_F(SkillStoreTest, SaveMergesWithChangesMadeMeanwhile) {
    store.upsert(userSkill("a", "Old name"));
    const Skill began = store.stored()->front();
    // Another process changes the colour while the user edits the name.
    ASSERT_TRUE(store.update([](std::vector<Skill>& skills) { skills.front().color = SkillColor::blue; }));
    Skill edited = began;
    edited.name = "New name";
    const auto now = platform::Date::now();
    // save merges the edit against began and the stored copy, so the colour set by the other
    // process survives next to the new name.
    EXPECT_EQ(store.save(edited, began, now), SkillStore::Saved::saved);
    const Skill stored = store.stored()->front();
    EXPECT_EQ(stored.name, "New name");
    EXPECT_EQ(stored.color, SkillColor::blue);
    EXPECT_GT(stored.updatedAt, began.updatedAt);

    // Equal apart from the stamp: nothing is written, the old stamp stays.
    const std::string before = contentsOf(store.url());
    Skill same = stored;
    same.updatedAt = "2030-01-01T00:00:00.000Z";
    EXPECT_EQ(store.save(same, std::nullopt, now), SkillStore::Saved::saved);
    EXPECT_EQ(contentsOf(store.url()), before);
}

TEST_F(SkillStoreTest, SaveSettlesClaimsInFavourOfTheSavedSkill) {
    Skill first = userSkill("first");
    first.runsFrom.key = "k";
    store.upsert(first);
    Skill second = userSkill("second");
    second.runsFrom.key = "K";
    // The saved skill wins the key clash even though now is given as the epoch, so first loses key
    // k.
    EXPECT_EQ(store.save(second, std::nullopt, platform::Date::fromUnix(0)), SkillStore::Saved::saved);
    auto skills = *store.stored();
    ASSERT_EQ(skills.size(), 2u);
    EXPECT_FALSE(skills[0].runsFrom.key);
    EXPECT_EQ(skills[1].runsFrom.key, "K");
}

TEST_F(SkillStoreTest, UnavailableFileIsNeverTouched) {
    // A skills file inside a directory that is a plain file cannot be read or written.
    overwrite(home.path() / "plain", "x");
    SkillStore blocked(home.path() / "plain");
    EXPECT_FALSE(blocked.stored());
    EXPECT_FALSE(blocked.update([](std::vector<Skill>& skills) { skills.push_back(userSkill("a")); }));
    // save reports failed, and the plain file still holds its one byte.
    EXPECT_EQ(blocked.save(userSkill("a"), std::nullopt, platform::Date::now()), SkillStore::Saved::failed);
    EXPECT_EQ(contentsOf(home.path() / "plain"), "x");
}

// --- two processes -----------------------------------------------------------

constexpr const char* childVariable = "VELMORAN_SKILL_STORE_CHILD";
// Each child adds this many skills with one update each, so the parent expects twice as many ids.
constexpr int addsPerProcess = 40;

// Run only as the child of the test below: adds skills "<tag>-<n>" one change at a time.
TEST(SkillStoreProcessChild, AddsSkills) {
    const char* tag = std::getenv(childVariable);
    // Without the variable this test does nothing, so an ordinary run of the suite skips it.
    if (!tag) GTEST_SKIP() << "runs only as a child process";
    // The child reads the home it inherited from the parent, so both children share one skills
    // file.
    SkillStore store(std::filesystem::path(std::getenv("VELMORAN_HOME")) / "group.app.velmoran");
    for (int i = 0; i < addsPerProcess; ++i) {
        ASSERT_TRUE(store.update([&](std::vector<Skill>& skills) {
            skills.push_back(userSkill(std::string(tag) + "-" + std::to_string(i)));
        }));
    }
}

TEST(SkillStoreProcesses, TwoProcessesAddingAtOnceLoseNothing) {
    testing::TempHome home;
    std::vector<pid_t> children;
    for (const char* tag : {"left", "right"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv(childVariable, tag, 1);
            // Each child re-executes this test binary, filtered to the child test, with its tag in
            // the environment; the exit follows only if execv fails.
            const char* argv[] = {"/proc/self/exe", "--gtest_filter=SkillStoreProcessChild.AddsSkills", nullptr};
            ::execv("/proc/self/exe", const_cast<char* const*>(argv));
            ::_exit(127);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Both children must exit with status 0, which also means every one of their updates
        // succeeded.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    SkillStore store(home.path() / "group.app.velmoran");
    auto skills = store.stored();
    ASSERT_TRUE(skills);
    std::set<std::string> ids;
    for (const auto& skill : *skills) ids.insert(skill.id);
    // The set must hold 80 distinct ids, one for every add from both processes.
    EXPECT_EQ(ids.size(), 2u * addsPerProcess);
    for (int i = 0; i < addsPerProcess; ++i) {
        EXPECT_TRUE(ids.count("left-" + std::to_string(i)));
        EXPECT_TRUE(ids.count("right-" + std::to_string(i)));
    }
}

}  // namespace
}  // namespace velmoran
