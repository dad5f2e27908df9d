// The crossover memory on disk: the file's layout, the reset rules, and the
// key and memory never parted.
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/PropertyList.hpp"
#include "VelmoranKit/Keyboard/CrossoverStore.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "tests/support/Failures.hpp"
#include "tests/support/PlistlibMemory.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;
using platform::PropertyList;
using PL = PropertyList;

void putFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    // Missing parent folders are made first, and any earlier contents are truncated.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Only the permission bits are kept, for comparing with values such as 0700.
    return info.st_mode & 0777;
}

// Fills one entry of each table, with edge values: a word number near the 32-bit top, a count of
// 250, a letter key packing two 32-bit letters, and a letter count of 60000.
CrossoverMemory sample(platform::Date since) {
    CrossoverMemory memory(since);
    memory.words["en"].counts = {{7, 1}, {3, 2}, {4000000000u, 250}};
    memory.words["en"].seen = 12.5f;
    memory.words["ko"].seen = 0;
    memory.letters["en"].pairs = {{97, 5}, {(98ULL << 32) + 97, 60000}};
    memory.uses["chat"]["en"] = 3.25f;
    // The fields run right, wrong, surer, mixed, as the clamped case in DamagedTablesResetOrClamp
    // shows.
    memory.pairs["en>ko"] = CrossoverMemory::Pair{1.5f, 0.25f, 2, 199};
    memory.kept = CrossoverKept({1, 2, 3}, {9});
    return memory;
}

// The stored tree of a memory, to damage one member of it.
PL::Dictionary& dict(PL& tree) { return std::get<PL::Dictionary>(tree.value); }

// TempHome gives a private home folder, which the store's folder sits under.
struct Store : ::testing::Test {
    testing::TempHome home;
    CrossoverStore store;
    fs::path secretFile() const { return store.folder / "secret"; }
    fs::path memoryFile() const { return store.folder / "learnt.plist"; }
    // A pinned key, so a saved key and a loaded key compare equal.
    CrossoverSecret key() const {
        CrossoverSecret s;
        for (unsigned char i = 0; i < 32; ++i) s.key[i] = i;
        return s;
    }
};

TEST(CrossoverMemoryFile, PacksRecordsSortedAndLittleEndian) {
    CrossoverMemory memory(platform::Date{0});
    memory.words["en"].counts = {{7, 1}, {3, 2}};
    memory.letters["en"].pairs = {{(0ULL << 32) + 97, 5}};
    const PL tree = platform::BinaryPropertyList::read(CrossoverStore::encode(memory));
    EXPECT_EQ(tree.member("words")->member("en")->member("words")->as<PL::Data>()->bytes,
              std::string("\x03\x00\x00\x00\x02\x07\x00\x00\x00\x01", 10));
    EXPECT_EQ(tree.member("letters")->member("en")->member("pairs")->as<PL::Data>()->bytes,
              std::string("\x61\x00\x00\x00\x00\x00\x00\x00\x05\x00", 10));
    EXPECT_TRUE(tree.member("words")->member("en")->member("seen")->as<PL::Real>()->single) << "reals are 32-bit";
    EXPECT_EQ(*tree.member("version")->as<std::int64_t>(), 1);
}

TEST(CrossoverMemoryFile, ReadsTheFileOfAnotherWriter) {
    // The fixture comes from another writer, so decoding must not rely on this store's own byte
    // layout choices beyond the format.
    const CrossoverMemory memory = CrossoverStore::decode(testing::plistlibMemory);
    EXPECT_EQ(memory.since, platform::Date::fromUnix(1767323045));
    EXPECT_EQ(memory.words.at("en").counts.at(3131224182u), 250);
    EXPECT_EQ(memory.words.at("en").seen, 12.5f);
    EXPECT_EQ(memory.letters.at("en").pairs.at((97ULL << 32) + 98), 60000);
    EXPECT_EQ(memory.uses.at("text").at("en"), 10000.0f);
    EXPECT_EQ(memory.pairs.at("en>ko"), (CrossoverMemory::Pair{1.5f, 0.25f, 3, 0}));
    EXPECT_EQ(memory.kept.once.back(), 4294967295u);
    EXPECT_EQ(memory.kept.firm, (std::vector<std::uint32_t>{1, 2147483648u}));
    // Encoding and decoding again must give back the same word tables.
    EXPECT_EQ(CrossoverStore::decode(CrossoverStore::encode(memory)).words, memory.words);
}

TEST_F(Store, SavesAndLoadsTheSameMemoryPrivately) {
    EXPECT_EQ(store.folder, home.path() / "Application Support" / "Crossover");
    // Loading with nothing on disk gives a fresh memory and creates no folder.
    const auto first = store.load();  // nothing yet: fresh
    EXPECT_TRUE(first.memory.words.empty());
    EXPECT_FALSE(fs::exists(store.folder));

    const CrossoverMemory memory = sample(platform::Date::now().adding(-100));
    store.save(memory, key());
    EXPECT_EQ(mode(store.folder), 0700u);
    EXPECT_EQ(mode(secretFile()), 0600u);
    EXPECT_EQ(mode(memoryFile()), 0600u);
    // The reset date, 1000 s ago, is before the memory began 100 s ago, so the memory is kept.
    const auto loaded = store.load(platform::Date::now().adding(-1000));
    EXPECT_EQ(loaded.secret, key());
    EXPECT_EQ(loaded.memory.words, memory.words);
    EXPECT_EQ(loaded.memory.letters, memory.letters);
    EXPECT_EQ(loaded.memory.uses, memory.uses);
    EXPECT_EQ(loaded.memory.pairs, memory.pairs);
    EXPECT_EQ(loaded.memory.kept, memory.kept);
    EXPECT_EQ(loaded.memory.since, memory.since);

    // The same key again leaves its file alone.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    // The key file's time is moved back a day, so an unneeded rewrite would show as a changed
    // time.
    fs::last_write_time(secretFile(), old);
    store.save(memory, key());
    EXPECT_EQ(fs::last_write_time(secretFile()), old);
}

TEST_F(Store, KeysOfTheWrongSizeAndMissingMemoriesReset) {
    const std::string plist = CrossoverStore::encode(sample(platform::Date{0}));
    struct Case {
        std::size_t keyBytes;
        bool memory;
        bool kept;
    } cases[] = {{32, true, true}, {31, true, false}, {33, true, false}, {0, true, false}, {32, false, false}};
    for (const auto& c : cases) {
        putFile(secretFile(), std::string(c.keyBytes, 'k'));
        if (c.memory) putFile(memoryFile(), plist);
        const auto loaded = store.load();
        EXPECT_EQ(loaded.memory.words.empty(), !c.kept) << c.keyBytes << " " << c.memory;
        EXPECT_EQ(fs::exists(store.folder), c.kept) << "a reset takes the whole folder";
        // Clears the folder so each case starts from nothing.
        store.reset();
    }
    // A key file of 4 GB (sparse) is never read whole.
    putFile(memoryFile(), plist);
    const int fd = ::open(secretFile().c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // The sparse size is 4LL << 30 = 4294967296 bytes, far above 32, so loading must reject it by
    // size.
    ASSERT_EQ(::ftruncate(fd, 4LL << 30), 0);
    ::close(fd);
    EXPECT_TRUE(store.load().memory.words.empty());
}

TEST_F(Store, TheMemoryFileLimit) {
    putFile(secretFile(), std::string(32, 'k'));
    // Padding under a member the memory does not read brings the file to size.
    auto sized = [](std::size_t size) {
        // Pads to size - 200 first, measures how far the written file overshoots, then shrinks the
        // padding by that much. If the first write is 37 bytes over, the padding loses 37 bytes.
        PL tree = platform::BinaryPropertyList::read(CrossoverStore::encode(sample(platform::Date{0})));
        dict(tree)["padding"] = PL::Data{std::string(size - 200, 'p')};
        std::string bytes = platform::BinaryPropertyList::write(tree);
        dict(tree)["padding"] = PL::Data{std::string(size - 200 - (bytes.size() - size), 'p')};
        return platform::BinaryPropertyList::write(tree);
    };
    // A file exactly at memoryLimit loads, and one byte more resets.
    const std::string exact = sized(CrossoverStore::memoryLimit);
    ASSERT_EQ(exact.size(), CrossoverStore::memoryLimit);
    putFile(memoryFile(), exact);
    EXPECT_FALSE(store.load().memory.words.empty());
    const std::string over = sized(CrossoverStore::memoryLimit + 1);
    ASSERT_EQ(over.size(), CrossoverStore::memoryLimit + 1);
    putFile(memoryFile(), over);
    EXPECT_TRUE(store.load().memory.words.empty());
}

TEST_F(Store, DamagedTablesResetOrClamp) {
    const PL good = platform::BinaryPropertyList::read(CrossoverStore::encode(sample(platform::Date{0})));
    auto member = [](PL& tree, std::initializer_list<const char*> path) -> PL& {
        PL* at = &tree;
        for (const char* key : path) at = &dict(*at)[key];
        return *at;
    };
    struct Case {
        const char* name;
        std::function<void(PL&)> damage;
        bool resets;
    };
    const std::vector<Case> cases{
        {"word blob of 7 bytes", [&](PL& t) { member(t, {"words", "en", "words"}) = PL::Data{std::string(7, 'x')}; },
         true},
        {"3001 word records", [&](PL& t) { member(t, {"words", "en", "words"}) = PL::Data{std::string(15005, 'x')}; },
         true},
        {"3000 word records", [&](PL& t) { member(t, {"words", "en", "words"}) = PL::Data{std::string(15000, 'x')}; },
         false},
        {"seen not a number", [&](PL& t) { member(t, {"words", "en", "seen"}) = PL::Real{NAN, true}; }, true},
        {"seen below 0", [&](PL& t) { member(t, {"words", "en", "seen"}) = PL::Real{-1, true}; }, true},
        {"version 2", [&](PL& t) { member(t, {"version"}) = 2; }, true},
        {"since not a number", [&](PL& t) { member(t, {"since"}) = platform::Date{NAN}; }, true},
        {"since of the wrong type", [&](PL& t) { member(t, {"since"}) = 5; }, true},
        {"no kept", [&](PL& t) { dict(t).erase("kept"); }, true},
        {"kept number past 32 bits", [&](PL& t) { member(t, {"kept"}) = PL::Array{1LL << 33}; }, true},
        {"pair missing a tally", [&](PL& t) { dict(member(t, {"pairs", "en>ko"})).erase("mixed"); }, true},
        {"no firm", [&](PL& t) { dict(t).erase("firm"); }, false},
        {"letter blob of 7 bytes", [&](PL& t) { member(t, {"letters", "en", "pairs"}) = PL::Data{"1234567"}; }, false},
        {"tallies out of range", [&](PL& t) {
             member(t, {"pairs", "en>ko"}) = PL::Dictionary{
                 {"right", PL::Real{NAN, false}}, {"wrong", PL::Real{1e300, false}},
                 {"surer", PL::Real{5, true}}, {"mixed", PL::Real{-1, true}}};
             member(t, {"uses", "chat", "en"}) = PL::Real{20000, true};
         }, false},
    };
    putFile(secretFile(), std::string(32, 'k'));
    for (const auto& c : cases) {
        PL tree = good;
        c.damage(tree);
        // The key is written again each time because a reset removes the whole folder, key
        // included.
        putFile(secretFile(), std::string(32, 'k'));
        putFile(memoryFile(), platform::BinaryPropertyList::write(tree));
        const auto loaded = store.load();
        EXPECT_EQ(loaded.memory.words.empty(), c.resets) << c.name;
        // A kept file leaves the folder in place, and a reset removes it.
        EXPECT_EQ(fs::exists(store.folder), !c.resets) << c.name;
    }
    // What the last cases kept.
    PL tree = good;
    // These damages are applied together to check what clamping left: NaN right becomes 0, wrong
    // 1e300 becomes 100, surer 5 becomes 3, mixed -1 becomes 0, and uses 20000 becomes 10000. A
    // bad letter blob empties only the letters, and a missing firm leaves firm empty, while the
    // words stay.
    cases.back().damage(tree);
    member(tree, {"letters", "en", "pairs"}) = PL::Data{"1234567"};
    dict(tree).erase("firm");
    putFile(secretFile(), std::string(32, 'k'));
    putFile(memoryFile(), platform::BinaryPropertyList::write(tree));
    const auto loaded = store.load();
    EXPECT_EQ(loaded.memory.pairs.at("en>ko"), (CrossoverMemory::Pair{0, 100, 3, 0}));
    EXPECT_EQ(loaded.memory.uses.at("chat").at("en"), 10000.0f);
    EXPECT_TRUE(loaded.memory.letters.at("en").pairs.empty());
    EXPECT_TRUE(loaded.memory.kept.firm.empty());
    EXPECT_EQ(loaded.memory.words.at("en").counts.size(), 3u);
}

TEST_F(Store, ResetDates) {
    const auto now = platform::Date::now();
    struct Case {
        double sinceFromNow;
        std::optional<double> resetFromNow;
        bool kept;
    } cases[] = {
        {365 * 86400.0, std::nullopt, true},  // no reset date: no test at all
        {365 * 86400.0, -10, false},          // more than a minute ahead
        {-100, -100, true},                   // begun exactly at the reset date
        {-101, -100, false},                  // a second before it
        {30, -100, true},
    };
    for (const auto& c : cases) {
        // since is set relative to now: a memory dated at or after the reset date is kept, one
        // second earlier is dropped, and one a year ahead is dropped.
        store.save(sample(now.adding(c.sinceFromNow)), key());
        std::optional<platform::Date> after;
        if (c.resetFromNow) after = now.adding(*c.resetFromNow);
        EXPECT_EQ(!store.load(after).memory.words.empty(), c.kept) << c.sinceFromNow;
    }
}

TEST_F(Store, ANewKeyNeverStandsBesideAnOldMemory) {
    store.save(sample(platform::Date::now()), key());
    const std::string oldKey = fileBytes(secretFile());
    // What holds the memory's name cannot be removed (a folder that is not
    // empty): the new key is not written, and the failure is reported.
    CrossoverSecret other = CrossoverSecret::fresh();
    fs::remove(memoryFile());
    // A non-empty folder now sits where the memory file goes, so it cannot be removed.
    fs::create_directories(memoryFile() / "blocked");
    {
        testing::CapturedFailures failures;
        store.save(sample(platform::Date::now()), other);
        // Exactly one failure is reported, and its description names the memory file.
        ASSERT_EQ(failures.all().size(), 1u);
        EXPECT_NE(failures.all()[0].describe().find("learnt.plist"), std::string::npos) << failures.all()[0].describe();
    }
    // The key file keeps the old key, so the new key is never paired with the old memory.
    EXPECT_EQ(fileBytes(secretFile()), oldKey);
    const auto loaded = store.load();
    // The memory path is a folder, so loading resets, and that reset removes the folder with the
    // blocking folder inside it.
    EXPECT_TRUE(loaded.memory.words.empty()) << "fresh, never an old memory under a new key";

    // A changed key removes the old memory before the key is written.
    store.save(sample(platform::Date::now()), key());
    // With the block gone, the save succeeds and its memory loads.
    EXPECT_FALSE(store.load().memory.words.empty());
}

TEST_F(Store, AFolderThatIsAFileIsLeftAlone) {
    putFile(store.folder, "someone's file");
    // save does not replace a file standing at the folder's path.
    store.save(sample(platform::Date::now()), key());
    EXPECT_TRUE(store.load().memory.words.empty());
    EXPECT_EQ(fileBytes(store.folder), "someone's file");
}

}  // namespace
}  // namespace velmoran

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/StringTarget.hpp"

namespace velmoran {
namespace {

TEST_F(Store, TheKeyboardModelSavesAndLoadsItsLearntLanguages) {
    {
        auto model = KeyboardModel::make(std::make_shared<StringTarget>());
        KeyboardModel::Staging(*model).setLanguages({KeyboardLanguage{"en"}, KeyboardLanguage{"ru"}});
        model->changeSettings(
            [&](KeyboardModel::Settings& settings) { settings.languageSwitching = LanguageSwitching::offer; });
        model->saveLearntLanguages(store);
        // A model that has counted nothing writes nothing, not even the folder.
        EXPECT_FALSE(fs::exists(store.folder)) << "nothing counted: nothing saved";
        model->crossover().memory.wrote(7, std::nullopt, KeyboardLanguage{"en"}, CrossoverField::chat);
        model->crossover().memory.wrote(8, std::nullopt, KeyboardLanguage{"de"}, CrossoverField::chat);
        model->saveLearntLanguages(store);
        EXPECT_TRUE(fs::exists(memoryFile()));

        auto next = KeyboardModel::make(std::make_shared<StringTarget>());
        KeyboardModel::Staging(*next).setLanguages({KeyboardLanguage{"en"}, KeyboardLanguage{"ru"}});
        next->changeSettings(
            [&](KeyboardModel::Settings& settings) { settings.languageSwitching = LanguageSwitching::offer; });
        next->loadLearntLanguages(store, std::nullopt);
        EXPECT_EQ(next->crossover().memory.times(7, KeyboardLanguage{"en"}), 1);
        // Loading trims to the keyboard's languages, en and ru, so the de tally written above is
        // dropped.
        EXPECT_EQ(next->crossover().memory.words.count("de"), 0u) << "trimmed to the keyboard's languages";
        // The key travels with the memory, so the second model gets the first model's secret.
        EXPECT_EQ(next->crossover().secret, model->crossover().secret);

        // A reset date after the memory began throws it away with its key.
        const auto resetAfter = platform::Date::now().adding(30);
        next->loadLearntLanguages(store, resetAfter);
        EXPECT_EQ(next->crossover().memory.times(7, KeyboardLanguage{"en"}), 0);
        EXPECT_NE(next->crossover().secret, model->crossover().secret);
        // A reset date after the memory began discards the memory, gives a new secret, and records
        // the date in forgotten.
        EXPECT_EQ(next->crossover().forgotten, resetAfter);
    }
    // Runs whatever the two models left on the main queue before the test's home folder is
    // removed.
    platform::MainQueue::shared().drain();
}

}  // namespace
}  // namespace velmoran
