/*
 * Exercises HistoryLog over JSON-lines files in a temporary home: appending under a retention
 * setting, loading past broken lines, pruning by age and by count, the twice-a-day prune stamp in
 * the standard defaults, the settings-driven recorder, and appends and rewrites racing across
 * processes. Each test builds its own TempHome, so files and defaults start empty. Loads return
 * records newest first while rewrites store them oldest first, and only a rewrite drops unreadable
 * lines. The HistoryChild tests skip themselves unless a HistoryProcesses test starts them with
 * the role variable set.
 */
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Records/HistoryLog.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/Kit/Records/JournalFixture.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using platform::Date;
using testing::fileText;
using testing::putFile;
using Runs = HistoryLog<RunRecord>;

constexpr const char* historyRole = "VELMORAN_TEST_HISTORY_ROLE";
// A fixed instant; ages in the tests are exact offsets from it, such as secondsSince2001 - 86400
// for one day.
const Date now{800'000'000};

// Builds a finished run with a fresh UUID, no apps and no trace, so its JSON has an empty apps
// array and no trace key; only the time and the input vary.
RunRecord run(double at, std::string input = "in") {
    return RunRecord(platform::uuidString(), Date{at}, "auto", "Auto", input, "out", RunRecord::Outcome::result, {},
                     std::nullopt);
}

// Counts newline characters, so a torn last line without one is not counted and a missing file
// gives 0.
std::size_t lines(const std::filesystem::path& file) {
    const auto text = fileText(file);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The log sits two folders below the home so the tests can see whether add creates missing parent
// folders.
struct HistoryFixture {
    testing::TempHome home;
    std::filesystem::path dir = home.path() / "group" / "deeper";
    std::shared_ptr<Runs> log = Runs::runs(dir);
};

TEST(HistoryLogs, appendsOnlyWhenKeptAndCreatesTheFolder) {
    HistoryFixture f;
    // With retention off nothing is written, not even the folder.
    f.log->add(run(now.secondsSince2001), ClipRetention::off);
    EXPECT_FALSE(std::filesystem::exists(f.dir));
    f.log->add(run(now.secondsSince2001, "first"), ClipRetention::day);
    const auto text = fileText(f.log->url());
    EXPECT_EQ(lines(f.log->url()), 1u);
    EXPECT_EQ(text.back(), '\n');
    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["at"], now.secondsSince2001);
    EXPECT_EQ(json["apps"], nlohmann::json::array());
    EXPECT_FALSE(json.contains("trace"));
    f.log->add(run(now.secondsSince2001), ClipRetention::off);
    EXPECT_EQ(fileText(f.log->url()), text) << "off changes an existing file in no way";
    // The file is created readable and writable by its owner only (0600).
    EXPECT_EQ(std::filesystem::status(f.log->url()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(HistoryLogs, readsPastBrokenLinesAndDropsThemOnlyAtARewrite) {
    HistoryFixture f;
    // b is newer than a, so b comes first after loading.
    const auto a = run(now.secondsSince2001 - 10), b = run(now.secondsSince2001 - 5);
    nlohmann::json lower = b;
    lower["id"] = "0a1b2c3d-0000-4000-8000-00000000000a";
    nlohmann::json done = a;
    done["outcome"] = "done";
    nlohmann::json textDate = a;
    textDate["at"] = "2026-01-01T00:00:00Z";
    // Six broken lines sit between the two good ones: plain text, an empty line, an unknown
    // outcome, a text date, a string holding a raw 0xff byte, and 10 MiB of open brackets; each
    // must be skipped without failing the load.
    const std::string bad = "not json\n\n" + done.dump() + "\n" + textDate.dump() + "\n" + std::string("{\"id\":\"\xff\"}\n") +
                            std::string(10 << 20, '[') + "\n";
    putFile(f.log->url(), nlohmann::json(a).dump() + "\n" + bad + lower.dump() + "\n");
    auto loaded = f.log->load(now, ClipRetention::week);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].id, "0A1B2C3D-0000-4000-8000-00000000000A") << "newest first, the UUID read in either case";
    EXPECT_EQ(loaded[1], a);
    EXPECT_EQ(lines(f.log->url()), 8u) << "nothing dropped, nothing rewritten";
    // Week retention keeps both records, so the load has nothing to prune and leaves the broken
    // lines on disk.
    EXPECT_FALSE(f.log->wouldDelete(now, ClipRetention::week));
    // Removing an id that matches nothing still rewrites the file, which then keeps only the two
    // readable records.
    f.log->remove("not an id");
    EXPECT_EQ(lines(f.log->url()), 2u);
    f.log->remove(a.id);
    f.log->remove("0A1B2C3D-0000-4000-8000-00000000000A");
    EXPECT_FALSE(std::filesystem::exists(f.log->url())) << "the last record gone, the file goes";
    // removeAll on a missing file must not fail.
    f.log->removeAll();
}

// A crash or a full disk can leave the last line cut short; the next record
// still starts a line of its own and survives the prune that drops the torn one.
TEST(HistoryLogs, aRecordAfterATornLastLineStandsOnItsOwnLine) {
    testing::TempHome home;
    const auto kept = run(now.secondsSince2001 - 5, "kept");
    const auto next = run(now.secondsSince2001, "next");
    const auto voiceKept = VoiceRecord(platform::uuidString(), Date{now.secondsSince2001 - 5}, "heard", "kept", "en",
                                       std::nullopt);
    const auto voiceNext = VoiceRecord(platform::uuidString(), now, "heard", "next", "en", std::nullopt);
    const auto runs = Runs::runs(home.path());
    const auto voice = HistoryLog<VoiceRecord>::voice(home.path());
    // Each torn tail lacks a final newline: a cut-off object, a complete but empty object, and a
    // lone space; add must write a newline first so the next record starts its own line.
    for (const std::string& torn : {std::string("{\"id\":\"8F1"), std::string("{}"), std::string(" ")}) {
        putFile(runs->url(), nlohmann::json(kept).dump() + "\n" + torn);
        runs->add(next, ClipRetention::week);
        // The torn text stays in the file untouched; only load skips it.
        EXPECT_EQ(fileText(runs->url()), nlohmann::json(kept).dump() + "\n" + torn + "\n" + nlohmann::json(next).dump() + "\n");
        EXPECT_EQ(runs->load(now, ClipRetention::week), (std::vector<RunRecord>{next, kept})) << torn;

        // The voice log follows the same rule.
        putFile(voice->url(), nlohmann::json(voiceKept).dump() + "\n" + torn);
        voice->add(voiceNext, ClipRetention::week);
        EXPECT_EQ(voice->load(now, ClipRetention::week), (std::vector<VoiceRecord>{voiceNext, voiceKept})) << torn;
    }
    // A file that ends whole, or is empty, gets no blank line.
    putFile(runs->url(), "");
    runs->add(next, ClipRetention::week);
    runs->add(kept, ClipRetention::week);
    EXPECT_EQ(fileText(runs->url()), nlohmann::json(next).dump() + "\n" + nlohmann::json(kept).dump() + "\n");
}

TEST(HistoryLogs, pruneKeepsTheWindowAndTheNewestFiveHundred) {
    HistoryFixture f;
    // Day retention keeps a record exactly 86400 seconds old and drops one a second older, so the
    // edge is inclusive.
    auto kept = Runs::prune({run(now.secondsSince2001 - 86401), run(now.secondsSince2001 - 86400)}, now, ClipRetention::day);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].at, Date{now.secondsSince2001 - 86400});

    std::vector<RunRecord> written;
    std::string file;
    // 600 records one second apart, the newest at now minus 1; month retention keeps them all by
    // age, so only the cap of 500 removes any.
    for (int i = 0; i < 600; ++i) {
        written.push_back(run(now.secondsSince2001 - 600 + i));
        file += nlohmann::json(written.back()).dump() + "\n";
    }
    putFile(f.log->url(), file);
    EXPECT_TRUE(f.log->wouldDelete(now, ClipRetention::month));
    auto loaded = f.log->load(now, ClipRetention::month);
    ASSERT_EQ(loaded.size(), 500u);
    EXPECT_EQ(loaded.front(), written.back());
    std::string expected;
    // The oldest 100 (i below 100) go; the other 500 are written back in the order they were
    // added.
    for (int i = 100; i < 600; ++i) expected += nlohmann::json(written[i]).dump() + "\n";
    EXPECT_EQ(fileText(f.log->url()), expected) << "rewritten oldest first";

    // Off keeps nothing: the load returns empty and deletes the file.
    EXPECT_TRUE(f.log->load(now, ClipRetention::off).empty());
    EXPECT_FALSE(std::filesystem::exists(f.log->url()));
}

TEST(HistoryLogs, pruneIfDueAtMostTwiceADay) {
    HistoryFixture f;
    auto defaults = platform::Defaults::standard();
    // The stamp key is "pruned." followed by the file name, and it is kept in the standard
    // defaults.
    const std::string key = "pruned.run-history.jsonl";
    f.log->pruneIfDue(ClipRetention::day, *defaults, now);
    EXPECT_FALSE(defaults->object(key)) << "no file, no stamp";
    // A record 90000 seconds old is past the one-day window of 86400.
    f.log->add(run(now.secondsSince2001 - 90000), ClipRetention::week);
    defaults->set(key, "yesterday");
    f.log->pruneIfDue(ClipRetention::day, *defaults, now);
    EXPECT_FALSE(std::filesystem::exists(f.log->url())) << "a stamp of another type counts as long ago";
    EXPECT_EQ(defaults->date(key), now);

    f.log->add(run(now.secondsSince2001 - 90000), ClipRetention::week);
    // A prune runs only when more than 43200 seconds have passed since the stamp: at exactly 43200
    // it waits, and one second later it runs.
    f.log->pruneIfDue(ClipRetention::day, *defaults, now.adding(43200));
    EXPECT_EQ(lines(f.log->url()), 1u) << "12 hours are not more than 12 hours";
    f.log->pruneIfDue(ClipRetention::day, *defaults, now.adding(43201));
    EXPECT_FALSE(std::filesystem::exists(f.log->url()));

    f.log->add(run(now.secondsSince2001), ClipRetention::week);
    // A stamp in the future means no prune is due, so even off, which would delete everything,
    // leaves the record in place.
    defaults->set(key, now.adding(1e6));
    f.log->pruneIfDue(ClipRetention::off, *defaults, now.adding(1e5));
    EXPECT_EQ(lines(f.log->url()), 1u) << "a stamp ahead defers the prune";
}

TEST(HistoryLogs, aDirectoryWhereTheFileShouldBe) {
    HistoryFixture f;
    // Every operation must tolerate a directory at the file's path without throwing or removing
    // it.
    std::filesystem::create_directories(f.log->url());
    f.log->add(run(now.secondsSince2001), ClipRetention::day);
    EXPECT_TRUE(f.log->load(now, ClipRetention::day).empty());
    f.log->remove("x");
    f.log->removeAll();
    f.log->pruneIfDue(ClipRetention::off, *platform::Defaults::standard(), now);
    EXPECT_TRUE(std::filesystem::is_directory(f.log->url()));
}

TEST(HistoryLogs, theRecorderFollowsTheSettingAndThePredicate) {
    testing::TempHome home;
    auto settings = KeyboardSettings::shared();
    auto log = Runs::shared();
    ASSERT_TRUE(log);
    // The shared log lives in the app group container under the file name that the stamp key is
    // built from.
    EXPECT_EQ(log->url(), *AppGroup::container() / "run-history.jsonl");
    // With no retention set, or with no log, recorder gives back an empty callable and starts no
    // prune.
    EXPECT_FALSE(Runs::recorder(settings, log, [] { return true; })) << "off until set";
    EXPECT_FALSE(Runs::recorder(settings, nullptr, [] { return true; }));
    EXPECT_TRUE(log->tasks().isEmpty()) << "no prune started";

    log->add(run(Date::now().secondsSince2001 - 10 * 86400), ClipRetention::month);
    settings.setRunHistory(ClipRetention::week);
    bool allowed = true;
    // The predicate is captured by reference so the test can flip it between calls.
    auto record = Runs::recorder(settings, log, [&allowed] { return allowed; });
    ASSERT_TRUE(record);
    // Creating the recorder queued a prune with the week setting on the log's tasks; waiting lets
    // it finish before the check.
    ASSERT_TRUE(log->tasks().waitFor(std::chrono::seconds(5)));
    EXPECT_FALSE(std::filesystem::exists(log->url())) << "the due prune ran with the week";
    EXPECT_TRUE(platform::Defaults::standard()->date("pruned.run-history.jsonl"));
    // The stamp goes to the standard defaults, not to the keyboard settings' own defaults.
    EXPECT_FALSE(KeyboardSettings::shared().defaults()->object("pruned.run-history.jsonl"));

    // The setting and the predicate are read at each call, not when the recorder was made: off,
    // and then a false predicate, each keep the record out.
    settings.setRunHistory(ClipRetention::off);
    record(run(Date::now().secondsSince2001));
    allowed = false;
    settings.setRunHistory(ClipRetention::day);
    record(run(Date::now().secondsSince2001));
    ASSERT_TRUE(log->tasks().waitFor(std::chrono::seconds(5)));
    EXPECT_FALSE(std::filesystem::exists(log->url()));
    allowed = true;
    const auto kept = run(Date::now().secondsSince2001, "kept");
    record(kept);
    ASSERT_TRUE(log->tasks().waitFor(std::chrono::seconds(5)));
    EXPECT_EQ(log->load(Date::now(), ClipRetention::day), std::vector<RunRecord>{kept});
}

TEST(HistoryLogs, settingsReadUnknownNumbersAsOff) {
    testing::TempHome home;
    auto settings = KeyboardSettings::shared();
    // 14 is not a retention value, so the stored number reads as off; 7 and 30 map to week and
    // month.
    settings.defaults()->set("runHistoryDays", 14);
    EXPECT_EQ(settings.runHistory(), ClipRetention::off);
    settings.defaults()->set("voiceHistoryDays", 7);
    EXPECT_EQ(settings.voiceHistory(), ClipRetention::week);
    settings.setRunHistory(ClipRetention::month);
    EXPECT_EQ(settings.defaults()->integer("runHistoryDays"), 30);
}

// ---- two processes

void appendMany(const std::string& who) {
    // Each child writes 200 records tagged with its name and index, so the parent can count
    // distinct inputs.
    auto log = Runs::shared();
    for (int i = 0; i < 200; ++i) log->add(run(Date::now().secondsSince2001, who + std::to_string(i)), ClipRetention::month);
}

TEST(HistoryChild, appends) {
    const auto who = testing::childSetting(historyRole);
    if (who.empty() || who == "rewrite") GTEST_SKIP() << "run by HistoryProcesses";
    appendMany(who);
}

TEST(HistoryProcesses, appendsFromTwoProcessesSurviveRewritesFromAThird) {
    testing::TempHome home;
    auto log = Runs::shared();
    testing::SelfProcess one("HistoryChild.appends", {{historyRole, "one"}});
    testing::SelfProcess two("HistoryChild.appends", {{historyRole, "two"}});
    // -2 marks a child not yet waited for.
    int oneDone = -2, twoDone = -2;
    while (oneDone == -2 || twoDone == -2) {
        // remove rewrites the file on each pass, racing against the children's appends.
        log->remove("no such record");
        log->load(Date::now(), ClipRetention::month);
        // 400 lines means every append from both children is on disk; only then does the loop wait
        // for them.
        if (lines(log->url()) >= 400) {
            oneDone = one.wait();
            twoDone = two.wait();
        }
    }
    EXPECT_EQ(oneDone, 0);
    EXPECT_EQ(twoDone, 0);
    auto all = log->load(Date::now(), ClipRetention::month);
    std::set<std::string> inputs;
    for (const auto& record : all) inputs.insert(record.input);
    // 400 distinct inputs show that no append was lost to a concurrent rewrite.
    EXPECT_EQ(inputs.size(), 400u);
}

TEST(HistoryChild, rewritesForever) {
    if (testing::childSetting(historyRole) != "rewrite") GTEST_SKIP() << "run by HistoryProcesses";
    auto log = Runs::shared();
    // The marker tells the parent that rewriting is under way.
    putFile(log->url().parent_path() / "rewriting", "");
    for (;;) log->remove("no such record");
}

TEST(HistoryProcesses, aProcessKilledMidRewriteLeavesAWholeFile) {
    testing::TempHome home;
    auto log = Runs::shared();
    // Inputs of 500 characters make each rewrite large, so the child is likely inside one when it
    // stops.
    for (int i = 0; i < 300; ++i) log->add(run(Date::now().secondsSince2001, std::string(500, 'x')), ClipRetention::month);
    {
        testing::SelfProcess child("HistoryChild.rewritesForever", {{historyRole, "rewrite"}});
        // The inner scope ends the child's object once the marker appears and a further 50 ms have
        // passed, so a rewrite may be cut off.
        ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(log->url().parent_path() / "rewriting"); },
                                        std::chrono::seconds(20)));
        ::usleep(50'000);
    }
    // All 300 records must still load, so an interrupted rewrite never leaves a partial file in
    // place of the log.
    EXPECT_EQ(log->load(Date::now(), ClipRetention::month).size(), 300u);
    log->add(run(Date::now().secondsSince2001), ClipRetention::month);
    // After the next add, no temporary file named after the log may remain in the folder; lock
    // files are allowed.
    for (const auto& entry : std::filesystem::directory_iterator(log->url().parent_path())) {
        const auto name = entry.path().filename().string();
        EXPECT_FALSE(name.starts_with(".run-history.jsonl") && !name.ends_with(".lock")) << name;
    }
}

}  // namespace
}  // namespace velmoran
