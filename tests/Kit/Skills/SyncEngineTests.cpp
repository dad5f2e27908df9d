// The two-way skill sync against the local fake backend, on a temporary
// skills file and defaults suite; two devices, and two processes on one file.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/Json.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/SyncEngine.hpp"
#include "tests/support/FakeBackend.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using testing::FakeBackend;

// The stop token is ignored and every request carries the same bearer text, which the last test
// searches for in every file on disk.
struct FixedTokens : TokenProvider {
    std::string token(std::stop_token) override { return "bearer-7f3c-secret"; }
};

// The defaulted stamp and name let a test make two copies of one id that differ only in stamp or
// name.
Skill userSkill(std::string id, std::string stamp = "2026-12-01T00:00:00.000Z", std::string name = "Mine") {
    return Skill{std::move(id), std::move(name), SkillColor::teal, "star", "Do it.", {}, {}, false, std::move(stamp),
                 false};
}

// The returned pointer points into list, so it is valid only while that vector lives unchanged. It
// is nullptr when the id is absent.
const Skill* find(const std::vector<Skill>& list, const std::string& id) {
    for (const auto& skill : list) {
        if (skill.id == id) return &skill;
    }
    return nullptr;
}

// Lists the skill ids of PUT requests in the order the backend saw them, by cutting the
// /v1/skills/ prefix from each path.
std::vector<std::string> puts(const FakeBackend& backend) {
    std::vector<std::string> out;
    for (const auto& seen : backend.seen()) {
        if (seen.method == "PUT") out.push_back(seen.path.substr(std::string("/v1/skills/").size()));
    }
    return out;
}

// Each test gets its own temporary home, fake backend, skills file under device, and a defaults
// file. Engines for different accounts share that store and those defaults, which is how account
// switching is observed.
class Sync : public ::testing::Test {
protected:
    SyncEngine engine(std::string account = "a1") {
        return SyncEngine(store, client, defaults, std::move(account));
    }
    // A missing file reads as an empty list.
    std::vector<Skill> local() const { return store.stored().value_or(std::vector<Skill>{}); }
    void keepLocal(std::vector<Skill> skills) {
        // Because this helper returns void, the ASSERT ends only the helper and not the test that
        // called it.
        ASSERT_TRUE(store.update([&](std::vector<Skill>& list) { list = skills; }));
    }
    // Returns the since parameter of the last GET of /v1/skills, or "(none)" when that GET had no
    // parameter. If no such GET was seen since clearSeen, it returns the value it found before,
    // which is kept in the mutable member last. The 7 is the length of ?since=.
    std::string since() const {
        for (const auto& seen : backend.seen()) {
            if (seen.method == "GET" && seen.path == "/v1/skills") {
                const auto at = seen.target.find("?since=");
                last = at == std::string::npos ? "(none)" : seen.target.substr(at + 7);
            }
        }
        return last;
    }

    testing::TempHome home;
    FakeBackend backend;
    std::shared_ptr<platform::Http::Session> session = std::make_shared<platform::Http::Session>();
    std::shared_ptr<APIClient> client =
        std::make_shared<APIClient>(backend.base(), std::make_shared<FixedTokens>(), session);
    SkillStore store{home.path() / "device"};
    std::shared_ptr<platform::Defaults> defaults = platform::Defaults::atFile(home.path() / "sync.json");
    mutable std::string last;
};

// With both sides empty, the first sync reports nothing and sends no since parameter. It records
// the active account, and it records the server time under a key scoped to that account.
TEST_F(Sync, FirstSyncRecordsTheAccountAndLaterOnesSendTheServerTime) {
    auto sync = engine();
    EXPECT_EQ(sync.sync(), SyncEngine::Report{});
    EXPECT_EQ(since(), "(none)");
    EXPECT_EQ(defaults->string("sync.account"), "a1");
    EXPECT_EQ(defaults->string("sync.a1.serverTime"), "T+0:é .x");

    keepLocal({userSkill("s1")});
    EXPECT_EQ(sync.sync().pushed, 1);
    // The stored server time is percent-encoded only in the query string; defaults keep it raw.
    EXPECT_EQ(since(), "T%2B0%3A%C3%A9%20%2Ex") << "the letter goes escaped on the wire only";
    EXPECT_EQ(sync.sync(), SyncEngine::Report{}) << "nothing new either way";

    // Another account pulls everything, then records itself.
    auto other = engine("a2");
    // a2 has no server time of its own, so it pulls everything. The server already holds s1, so
    // nothing is pushed, and the synced record of a1 is kept.
    EXPECT_EQ(other.sync().pushed, 0) << "the copy the other account's server holds is at least as new";
    EXPECT_EQ(since(), "(none)");
    EXPECT_EQ(defaults->string("sync.account"), "a2");
    EXPECT_TRUE(defaults->object("sync.a1.synced"));

    // A skill the server held that is gone from the file forces a full pull.
    backend.clearSeen();
    // Emptying the file leaves a skill the server holds that is missing locally. The engine
    // answers with a pull that has no since parameter, and s1 is written back.
    keepLocal({});
    other.sync();
    EXPECT_EQ(since(), "(none)");
    EXPECT_TRUE(find(local(), "s1")) << "the server's copy comes back";
}

// polish is newer on the server and unedited here, so it is replaced. gone arrives as a tombstone
// and same is identical. older takes the server's copy, while newer keeps the local copy and
// pushes it. reply was edited on both sides and is merged field by field.
TEST_F(Sync, PullingAddsReplacesAndMerges) {
    auto polish = *BuiltInSkills::seed("polish");
    auto reply = *BuiltInSkills::seed("reply");
    auto tombstone = userSkill("gone", "2026-12-02T00:00:00.000Z");
    tombstone.deleted = true;
    keepLocal({polish, reply, userSkill("same"), userSkill("older"), userSkill("newer", "2026-12-05T00:00:00.000Z")});

    auto serverPolish = polish;
    serverPolish.instructions = "Polish, the server's way.";
    serverPolish.updatedAt = "2026-12-03T00:00:00.000Z";
    backend.keep(serverPolish);
    backend.keep(tombstone);
    backend.keep(userSkill("same"));
    backend.keep(userSkill("older", "2026-12-04T00:00:00.000Z", "Theirs"));
    backend.keep(userSkill("newer", "2026-12-04T00:00:00.000Z", "Theirs"));
    // The built-in edited on both sides: names here, instructions there.
    auto myReply = reply;
    myReply.name = "My reply";
    myReply.updatedAt = "2026-12-06T00:00:00.000Z";
    auto theirReply = reply;
    theirReply.instructions = "Reply warmly.";
    theirReply.updatedAt = "2026-12-04T00:00:00.000Z";
    backend.keep(theirReply);
    auto list = local();
    *std::find_if(list.begin(), list.end(), [](const Skill& s) { return s.id == "reply"; }) = myReply;
    keepLocal(list);

    const auto report = engine().sync();
    const auto after = local();
    EXPECT_EQ(*find(after, "polish"), serverPolish) << "an unedited built-in takes the server's copy";
    EXPECT_EQ(*find(after, "gone"), tombstone);
    EXPECT_EQ(find(after, "older")->name, "Theirs");
    EXPECT_EQ(find(after, "newer")->name, "Mine");
    const auto* merged = find(after, "reply");
    EXPECT_EQ(merged->name, "My reply");
    EXPECT_EQ(merged->instructions, "Reply warmly.");
    // The merge is stamped just after the later of the two stamps, so on the next sync it beats
    // both copies it came from.
    EXPECT_EQ(merged->updatedAt, Skill::justAfter("2026-12-06T00:00:00.000Z"));
    EXPECT_EQ(report.pulled, 4);
    EXPECT_EQ(report.conflicts, 1);
    // The kept newer copy and the merge go up; nothing the server holds does.
    const auto sent = puts(backend);
    // Compared as sets, because the order of the pushes is not asserted.
    EXPECT_EQ(std::set<std::string>(sent.begin(), sent.end()), (std::set<std::string>{"newer", "reply"}));
    EXPECT_EQ(report.pushed, 2);
    // A second engine on the same defaults finds nothing to push, so the merge and the kept copy
    // were recorded as synced.
    EXPECT_EQ(engine().sync().pushed, 0);
}

TEST_F(Sync, RefusalsLimitsConflictsAndAnEndedSync) {
    keepLocal({userSkill("bad"), userSkill("full"), userSkill("clash")});
    // Forced answers apply to the coming PUTs in turn, queued in the order bad, full and clash are
    // expected to be sent.
    backend.forcePut({400, R"({"error":{"code":"bad","message":"no"}})"});
    backend.forcePut({422, R"({"error":{"code":"limit","message":"too many"}})"});
    auto theirs = userSkill("clash", "2026-12-09T00:00:00.000Z", "Server's");
    backend.forcePut({409, R"({"error":{"code":"c","message":"newer","details":{"skill":)" + nlohmann::json(theirs).dump() +
                               "}}}"});
    auto sync = engine();
    auto report = sync.sync();
    EXPECT_EQ(report.refused, (std::vector<std::string>{"bad", "full"}));
    EXPECT_EQ(report.conflicts, 1);
    EXPECT_EQ(report.pushed, 0);
    // A 409 whose details carry a skill replaces the local copy with the server's. It counts as a
    // conflict, not as a push.
    EXPECT_EQ(*find(local(), "clash"), theirs);

    // The same engine does not send the refused skill again; the limit is tried again.
    backend.clearSeen();
    report = sync.sync();
    // This engine remembers the 400 refusal and reports it again without sending. The 422 limit is
    // retried and is accepted this time.
    EXPECT_EQ(report.refused, std::vector<std::string>{"bad"});
    EXPECT_EQ(puts(backend), std::vector<std::string>{"full"}) << "clash is held by the server now";
    // A later stamp on the refused skill makes it eligible to be sent again.
    auto edited = userSkill("bad", "2026-12-10T00:00:00.000Z", "Better");
    auto list = local();
    *std::find_if(list.begin(), list.end(), [](const Skill& s) { return s.id == "bad"; }) = edited;
    keepLocal(list);
    backend.clearSeen();
    EXPECT_EQ(sync.sync().pushed, 1);
    EXPECT_EQ(puts(backend), std::vector<std::string>{"bad"});

    // A refusal it does not handle ends the sync, keeping what was accepted.
    keepLocal({userSkill("one"), userSkill("two"), userSkill("three")});
    // The first PUT is accepted and the second gets 401. The engine does not handle that answer,
    // so sync throws unauthorized.
    backend.forcePut({200, R"({"skill":)" + nlohmann::json(userSkill("one")).dump() + "}"});
    backend.forcePut({401, ""});
    try {
        sync.sync();
        ADD_FAILURE() << "the sync must end";
    } catch (const APIError& error) {
        EXPECT_EQ(error, APIError::unauthorized());
    }
    // The accepted skill was recorded as synced before the throw, so the next sync resends only
    // two and three, in file order.
    const auto held = defaults->object("sync.a1.synced");
    ASSERT_TRUE(held && held->dictionary());
    EXPECT_TRUE(held->dictionary()->contains("one"));
    EXPECT_FALSE(held->dictionary()->contains("two"));
    backend.clearSeen();
    EXPECT_EQ(sync.sync().pushed, 2);
    EXPECT_EQ(puts(backend), (std::vector<std::string>{"two", "three"}));
}

// A file that cannot be decoded makes sync throw before any request is made and before the account
// is recorded.
TEST_F(Sync, AnUnreadableFileSendsNothing) {
    std::filesystem::create_directories(store.url().parent_path());
    std::ofstream(store.url()) << "not a skills file";
    EXPECT_THROW(engine().sync(), SkillsUnavailable);
    EXPECT_TRUE(backend.seen().empty());
    EXPECT_FALSE(defaults->object("sync.account"));
}

// The hook runs while the first upload is out. It swaps the store's folder for a plain file, so
// writing the server's copy from the conflict fails.
TEST_F(Sync, AFileThatCannotBeWrittenMidSyncEndsIt) {
    keepLocal({userSkill("clash"), userSkill("later")});
    auto theirs = userSkill("clash", "2026-12-09T00:00:00.000Z", "Server's");
    backend.forcePut({409, R"({"error":{"code":"c","message":"newer","details":{"skill":)" + nlohmann::json(theirs).dump() +
                               "}}}"});
    // The file's folder turns into a file while the upload is out: nothing
    // can be written there any more.
    backend.onPut = [this] {
        const auto folder = store.url().parent_path();
        std::filesystem::remove_all(folder);
        std::ofstream(folder) << "not a folder";
    };
    auto sync = engine();
    EXPECT_THROW(sync.sync(), SkillsUnavailable);
    // After the failed write no further skill is sent, but the account recorded during the pull
    // stays.
    EXPECT_EQ(puts(backend), std::vector<std::string>{"clash"}) << "nothing more is sent";
    EXPECT_EQ(defaults->string("sync.account"), "a1") << "the pull's bookkeeping stays";
}

// ---- processes

constexpr const char* roleVariable = "VELMORAN_TEST_SYNC_ROLE";

// The other device, or another process on this device's file.
TEST(SyncChild, plays) {
    // The role comes from the environment. An empty role means a normal test run, so this test is
    // skipped.
    const auto role = testing::childSetting(roleVariable);
    if (role.empty()) GTEST_SKIP() << "run by SyncProcesses";
    const std::string base = testing::childSetting("VELMORAN_TEST_BACKEND");
    auto client = std::make_shared<APIClient>(base, std::make_shared<FixedTokens>());
    const std::filesystem::path folder = testing::childSetting("VELMORAN_TEST_FOLDER");
    SkillStore store(folder);
    auto defaults = platform::Defaults::atFile(folder / "sync.json");
    // The child uses the given folder for both its skills file and sync.json, under the same
    // account as the parent.
    SyncEngine engine(store, client, defaults, "a1");
    // device-edit pulls from-one, adds from-two, edits from-one with a stamp after its old one,
    // and pushes both.
    if (role == "device-edit") {
        engine.sync();
        store.upsert(userSkill("from-two", Skill::now(), "From two"));
        auto first = *find(*store.stored(), "from-one");
        first.instructions = "Edited on two.";
        first.updatedAt = Skill::stamp(first.updatedAt, platform::Date::now());
        store.update([&](std::vector<Skill>& list) {
            *std::find_if(list.begin(), list.end(), [](const Skill& s) { return s.id == "from-one"; }) = first;
        });
        engine.sync();
    } else if (role == "device-sync") {
        engine.sync();
    } else if (role == "edits") {
        // Forty upserts, each with a fresh stamp, made while the parent syncs the same file.
        for (int i = 0; i < 40; ++i) store.upsert(userSkill("edit-" + std::to_string(i), Skill::now()));
    } else if (role == "pushes") {
        engine.sync();
    }
}

// Device one runs in this process on folder one; device two runs in child processes on folder two,
// both against one fake backend.
TEST(SyncProcesses, twoDevicesConverge) {
    testing::TempHome home;
    FakeBackend backend;
    const auto one = home.path() / "one", two = home.path() / "two";
    SkillStore store(one);
    auto client = std::make_shared<APIClient>(backend.base(), std::make_shared<FixedTokens>(),
                                               std::make_shared<platform::Http::Session>());
    SyncEngine engine(store, client, platform::Defaults::atFile(one / "sync.json"), "a1");
    // The environment each child gets, with the role added by run().
    const std::map<std::string, std::string> child{{"VELMORAN_TEST_BACKEND", backend.base()},
                                                   {"VELMORAN_TEST_FOLDER", two.string()}};
    auto run = [&](const char* role) {
        auto environment = child;
        environment[roleVariable] = role;
        testing::SelfProcess process("SyncChild.plays", environment);
        return process.wait();
    };

    // Order: one creates from-one and pushes it. Two pulls, edits from-one, adds from-two and
    // pushes. One pulls, renames from-two and pushes. Two pulls again, after which both files must
    // hold the same skills.
    store.upsert(userSkill("from-one", Skill::now()));
    engine.sync();
    ASSERT_EQ(run("device-edit"), 0);
    engine.sync();
    auto here = *store.stored();
    EXPECT_EQ(find(here, "from-one")->instructions, "Edited on two.");
    ASSERT_TRUE(find(here, "from-two"));
    auto renamed = *find(here, "from-two");
    renamed.name = "Renamed on one";
    renamed.updatedAt = Skill::stamp(renamed.updatedAt, platform::Date::now());
    store.update([&](std::vector<Skill>& list) {
        *std::find_if(list.begin(), list.end(), [](const Skill& s) { return s.id == "from-two"; }) = renamed;
    });
    engine.sync();
    ASSERT_EQ(run("device-sync"), 0);
    EXPECT_EQ(*SkillStore(two).stored(), *store.stored()) << "both files hold the same skills";
    // The backend's count for from-one is expected to be 2, one per version: the first push and
    // the edit from device two.
    EXPECT_EQ(backend.stored("from-one"), 2);
}

TEST(SyncProcesses, anEditDuringASyncIsNotLost) {
    testing::TempHome home;
    FakeBackend backend;
    const auto folder = home.path() / "device";
    SkillStore store(folder);
    auto client = std::make_shared<APIClient>(backend.base(), std::make_shared<FixedTokens>(),
                                               std::make_shared<platform::Http::Session>());
    // A separate bookkeeping file keeps this engine's sync state apart from sync.json in the same
    // folder.
    SyncEngine engine(store, client, platform::Defaults::atFile(folder / "other-sync.json"), "a1");
    {
        testing::SelfProcess editor("SyncChild.plays", {{roleVariable, "edits"},
                                                          {"VELMORAN_TEST_BACKEND", backend.base()},
                                                          {"VELMORAN_TEST_FOLDER", folder.string()}});
        // Ten syncs race with the editor's upserts on the same file.
        for (int i = 0; i < 10; ++i) engine.sync();
        ASSERT_EQ(editor.wait(), 0);
    }
    // After the editor exits, one more sync must leave all forty edits in the file, each stored by
    // the backend exactly once.
    engine.sync();
    const auto list = *store.stored();
    for (int i = 0; i < 40; ++i) {
        const auto id = "edit-" + std::to_string(i);
        EXPECT_TRUE(find(list, id)) << id;
        EXPECT_EQ(backend.stored(id), 1) << id;
    }
}

TEST(SyncProcesses, aSyncKilledBetweenPushesResumes) {
    testing::TempHome home;
    FakeBackend backend;
    const auto folder = home.path() / "device";
    SkillStore store(folder);
    store.update([](std::vector<Skill>& list) {
        for (const char* id : {"p1", "p2", "p3", "p4"}) list.push_back(userSkill(id));
    });
    // The backend holds back the third upload, so the child's sync stops with two pushes done.
    backend.holdPut(3);
    {
        testing::SelfProcess child("SyncChild.plays", {{roleVariable, "pushes"},
                                                         {"VELMORAN_TEST_BACKEND", backend.base()},
                                                         {"VELMORAN_TEST_FOLDER", folder.string()}});
        // Waits up to 20 seconds for the third upload to reach the backend.
        ASSERT_TRUE(testing::eventually([&] { return backend.uploads() >= 3; }, std::chrono::seconds(20)));
        // The third upload is held: the sync dies between two pushes.
    }
    // Once the held upload is released, a new engine on the child's sync.json resumes the sync,
    // and each skill must end stored exactly once.
    backend.release();
    auto client = std::make_shared<APIClient>(backend.base(), std::make_shared<FixedTokens>(),
                                               std::make_shared<platform::Http::Session>());
    SyncEngine engine(store, client, platform::Defaults::atFile(folder / "sync.json"), "a1");
    engine.sync();
    for (const char* id : {"p1", "p2", "p3", "p4"}) EXPECT_EQ(backend.stored(id), 1) << id;
    // The bearer never rests in a file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("bearer-7f3c-secret"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace velmoran
