#include "Platform/Foundation/Defaults.hpp"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/TempHome.hpp"

namespace velmoran::platform {
namespace {

std::string storedText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void overwrite(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::filesystem::path> setAsideBeside(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path().filename().string().find("-unread-") != std::string::npos) found.push_back(entry.path());
    }
    return found;
}

class DefaultsTest : public ::testing::Test {
protected:
    testing::TempHome home;
};

TEST_F(DefaultsTest, SuitesLiveWhereTheyShould) {
    auto group = Defaults::suite("group.app.velmoran");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->file(), home.path() / "group.app.velmoran" / "defaults" / "group.app.velmoran.json");
    auto helper = Defaults::suite("app.velmoran.mac.helper");
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->file(), home.path() / "defaults" / "app.velmoran.mac.helper.json");
    EXPECT_EQ(Defaults::standard()->file(), home.path() / "defaults" / "app.velmoran.json");
    for (const char* bad : {"", ".", "..", "../x", "a/b", ".hidden"}) {
        EXPECT_FALSE(Defaults::suite(bad)) << bad;
    }
}

TEST_F(DefaultsTest, EveryKindOfValueRoundTripsThroughTheFile) {
    auto defaults = Defaults::suite("app.velmoran.test");
    DefaultsValue::Dictionary nested{{"n", 1}, {"$data", "not a tag"}, {"list", DefaultsValue::strings({"a"})}};
    const std::vector<std::pair<std::string, DefaultsValue>> cases{
        {"bool", true},
        {"int", 42},
        {"negative", -7LL},
        {"double", 1.0},
        {"text", "héllo"},
        {"data", DefaultsValue::Data{std::string("\0\xff\x01 bytes", 8)}},
        {"date", Date{123456.5}},
        {"array", DefaultsValue::Array{1, "two", false}},
        {"dictionary", nested},
    };
    for (const auto& [key, value] : cases) ASSERT_TRUE(defaults->set(key, value)) << key;
    // A fresh object reads the file anew.
    auto again = Defaults::atFile(defaults->file());
    for (const auto& [key, value] : cases) {
        auto read = again->object(key);
        ASSERT_TRUE(read) << key;
        EXPECT_EQ(*read, value) << key;
        EXPECT_EQ(read->type(), value.type()) << key;
    }
    // 1.0 stays a double, not an integer.
    EXPECT_TRUE(again->object("double")->real());
    struct stat info {};
    ASSERT_EQ(::stat(defaults->file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DefaultsTest, ReadConversionsFollowThePlatform) {
    auto defaults = Defaults::suite("app.velmoran.test");
    struct Case {
        DefaultsValue value;
        bool asBool;
        std::int64_t asInteger;
        std::optional<std::string> asString;
    };
    const std::vector<Case> cases{
        {true, true, 1, "1"},
        {false, false, 0, "0"},
        {0, false, 0, "0"},
        {5, true, 5, "5"},
        {2.9, true, 2, "2.9"},
        {-2.9, true, -2, "-2.9"},
        {"YES", true, 0, "YES"},
        {"true", true, 0, "true"},
        {"True", true, 0, "True"},
        {"no", false, 0, "no"},
        {"1", true, 1, "1"},
        {"0", false, 0, "0"},
        {" 42", true, 42, " 42"},
        {"12abc", true, 12, "12abc"},
        {"-3", true, -3, "-3"},
        {"abc", false, 0, "abc"},
        {"", false, 0, ""},
        {DefaultsValue::Array{1}, false, 0, std::nullopt},
        {Date{5}, false, 0, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(defaults->set("k", cases[i].value));
        EXPECT_EQ(defaults->boolean("k"), cases[i].asBool) << i;
        EXPECT_EQ(defaults->integer("k"), cases[i].asInteger) << i;
        EXPECT_EQ(defaults->string("k"), cases[i].asString) << i;
    }
    EXPECT_FALSE(defaults->boolean("absent"));
    EXPECT_EQ(defaults->integer("absent"), 0);
    EXPECT_FALSE(defaults->string("absent"));
    ASSERT_TRUE(defaults->set("r", "2.5x"));
    EXPECT_DOUBLE_EQ(defaults->real("r"), 2.5);
}

TEST_F(DefaultsTest, RemovingAndReplacing) {
    auto defaults = Defaults::suite("app.velmoran.test");
    ASSERT_TRUE(defaults->set("a", 1));
    ASSERT_TRUE(defaults->replace("a", std::nullopt));
    EXPECT_FALSE(defaults->object("a"));
    ASSERT_TRUE(defaults->replace("a", DefaultsValue("x")));
    EXPECT_EQ(defaults->string("a"), "x");
    ASSERT_TRUE(defaults->remove("a"));
    ASSERT_TRUE(defaults->remove("never there"));
    EXPECT_TRUE(defaults->all().empty());
}

TEST_F(DefaultsTest, RefusesValuesJsonCannotHoldWithoutTouchingTheFile) {
    auto defaults = Defaults::suite("app.velmoran.test");
    ASSERT_TRUE(defaults->set("kept", 1));
    const std::string before = storedText(defaults->file());
    EXPECT_FALSE(defaults->set("nan", std::nan("")));
    EXPECT_FALSE(defaults->set("bad", std::string("\xff\xfe")));
    EXPECT_FALSE(defaults->set(std::string("\xc3"), 1));
    EXPECT_EQ(storedText(defaults->file()), before);
}

TEST_F(DefaultsTest, CorruptFileReadsEmptyAndIsSetAsideByTheNextWrite) {
    auto defaults = Defaults::suite("app.velmoran.test");
    for (std::string_view corrupt : {std::string_view("{\"a\": tru"), std::string_view("[1,2]"),
                                     std::string_view("\"text\""), std::string_view("")}) {
        overwrite(defaults->file(), corrupt);
        EXPECT_FALSE(defaults->object("a"));
        EXPECT_TRUE(defaults->all().empty());
        ASSERT_TRUE(defaults->set("b", 2));
        EXPECT_EQ(defaults->integer("b"), 2);
        auto aside = setAsideBeside(defaults->file());
        ASSERT_EQ(aside.size(), 1u) << corrupt;
        EXPECT_EQ(storedText(aside.front()), corrupt);
        std::filesystem::remove(aside.front());
    }
}

// Anything nested deeper than a suite could be would exhaust the stack of
// the recursive decoding: such a file is unreadable and set aside, and a
// value that would make one is refused.
TEST_F(DefaultsTest, FilesNestedTooDeeplyReadEmptyAndAreSetAside) {
    auto defaults = Defaults::suite("app.velmoran.test");
    const std::string deep = R"({"a": 1, "b": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    overwrite(defaults->file(), deep);
    EXPECT_FALSE(defaults->object("a"));
    EXPECT_TRUE(defaults->all().empty());
    ASSERT_TRUE(defaults->set("c", 3));
    EXPECT_EQ(defaults->all(), (DefaultsValue::Dictionary{{"c", 3}}));
    auto aside = setAsideBeside(defaults->file());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(storedText(aside.front()), deep);

    // As deep as a file may be: read, kept and written back.
    const std::string bounded = R"({"a": 1, "b": )" + std::string(511, '[') + std::string(511, ']') + "}";
    overwrite(defaults->file(), bounded);
    EXPECT_EQ(defaults->integer("a"), 1);
    ASSERT_TRUE(defaults->set("c", 4));
    EXPECT_EQ(nlohmann::json::parse(storedText(defaults->file()))["b"].size(), 1u);

    DefaultsValue value = 1;
    for (int level = 0; level < 511; ++level) value = DefaultsValue(DefaultsValue::Array{value});
    EXPECT_TRUE(defaults->set("fits", value));
    EXPECT_EQ(defaults->object("fits"), value);
    EXPECT_FALSE(defaults->set("deeper", DefaultsValue(DefaultsValue::Array{value})));
    EXPECT_FALSE(defaults->set("dictionary", DefaultsValue(DefaultsValue::Dictionary{{"x", value}})));
    EXPECT_FALSE(defaults->object("deeper"));
}

TEST_F(DefaultsTest, KeysChangedTogetherAreWrittenInOneWrite) {
    auto defaults = Defaults::suite("app.velmoran.test");
    ASSERT_TRUE(defaults->set("gone", 1));
    // An observer sees the file as the write left it: all keys or none.
    std::vector<std::string> seen;
    auto observation = defaults->observe("a", [&] { seen.push_back(storedText(defaults->file())); });
    ASSERT_TRUE(defaults->change({{"a", 1}, {"b", "two"}, {"gone", std::nullopt}, {"a", 3}}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(seen.back()), nlohmann::json::parse(R"({"a": 3, "b": "two"})"));

    // A batch holds back what is set through it, shows it to its own reads
    // and writes it once.
    auto other = Defaults::suite("app.velmoran.test");
    EXPECT_TRUE(defaults->batch([&] {
        EXPECT_TRUE(defaults->set("a", 4));
        EXPECT_TRUE(defaults->set("c", true));
        EXPECT_TRUE(defaults->remove("b"));
        EXPECT_EQ(defaults->integer("a"), 4);
        EXPECT_FALSE(defaults->object("b"));
        EXPECT_EQ(defaults->all().size(), 2u);
        EXPECT_EQ(other->integer("a"), 3);  // nothing written yet
        EXPECT_FALSE(defaults->set("bad", std::nan("")));
    }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(seen.back()), nlohmann::json::parse(R"({"a": 4, "c": true})"));

    // A change that cannot be stored stores none of its companions.
    EXPECT_FALSE(defaults->change({{"a", 5}, {"bad", std::nan("")}}));
    EXPECT_EQ(defaults->integer("a"), 4);
    // A batch that throws writes nothing.
    EXPECT_THROW(defaults->batch([&] {
        defaults->set("a", 6);
        throw std::runtime_error("stop");
    }), std::runtime_error);
    EXPECT_EQ(defaults->integer("a"), 4);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(DefaultsTest, EntriesItCannotReadAreCarriedAlong) {
    auto defaults = Defaults::suite("app.velmoran.test");
    overwrite(defaults->file(), R"({"future": {"$kind": 1}, "n": null, "ok": 3})");
    EXPECT_FALSE(defaults->object("future"));
    EXPECT_FALSE(defaults->object("n"));
    EXPECT_EQ(defaults->integer("ok"), 3);
    ASSERT_TRUE(defaults->set("new", true));
    auto file = nlohmann::json::parse(storedText(defaults->file()));
    EXPECT_EQ(file["future"], nlohmann::json::parse(R"({"$kind": 1})"));
    EXPECT_TRUE(file["n"].is_null());
    EXPECT_EQ(file["new"], true);
    EXPECT_TRUE(setAsideBeside(defaults->file()).empty());
}

TEST_F(DefaultsTest, FailedWriteLeavesTheFileAndSaysSo) {
    auto defaults = Defaults::suite("app.velmoran.test");
    ASSERT_TRUE(defaults->set("a", 1));
    const std::string before = storedText(defaults->file());
    // A directory squatting on the temporary's parent cannot be written to by
    // anyone, root included, once it is replaced by a file.
    const auto dir = defaults->file().parent_path();
    const auto moved = dir.parent_path() / "moved";
    std::filesystem::rename(dir, moved);
    overwrite(dir.parent_path() / "tmp-file", "x");
    std::filesystem::rename(dir.parent_path() / "tmp-file", dir);  // "defaults" is now a plain file
    EXPECT_FALSE(defaults->set("a", 2));
    std::filesystem::remove(dir);
    std::filesystem::rename(moved, dir);
    EXPECT_EQ(storedText(defaults->file()), before);
    EXPECT_EQ(defaults->integer("a"), 1);
}

TEST_F(DefaultsTest, ReadsSeeAnotherWriterAtOnce) {
    auto mine = Defaults::suite("app.velmoran.test");
    ASSERT_TRUE(mine->set("a", 1));
    EXPECT_EQ(mine->integer("a"), 1);
    // Another writer replaces the file behind this object's back.
    overwrite(mine->file(), R"({"a": 2})");
    EXPECT_EQ(mine->integer("a"), 2);
    // Rewritten in place at once: same inode, same size, maybe the same stamp.
    overwrite(mine->file(), R"({"a": 3})");
    EXPECT_EQ(mine->integer("a"), 3);
    overwrite(mine->file(), R"({"a": 4})");
    EXPECT_EQ(mine->integer("a"), 4);
}

TEST_F(DefaultsTest, ObserversHearEveryWriteOfTheirKey) {
    auto defaults = Defaults::suite("app.velmoran.test");
    auto other = Defaults::suite("app.velmoran.test");  // another object over the same suite
    int calls = 0;
    auto observation = defaults->observe("k", [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    other->set("k", 1);
    other->set("k", 1);
    EXPECT_EQ(calls, 2);
    other->set("unrelated", 1);
    EXPECT_EQ(calls, 2);
    other->remove("k");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(defaults->observerCount("k"), 1u);
    observation.reset();
    EXPECT_EQ(defaults->observerCount("k"), 0u);
    other->set("k", 5);
    EXPECT_EQ(calls, 3);
}

TEST_F(DefaultsTest, ObserversHearChangesOfAnotherProcessOnPoll) {
    auto defaults = Defaults::suite("app.velmoran.test");
    ASSERT_TRUE(defaults->set("same", 1));
    ASSERT_TRUE(defaults->set("changes", 1));
    int same = 0;
    int changes = 0;
    auto a = defaults->observe("same", [&] { ++same; });
    auto b = defaults->observe("changes", [&] { ++changes; });
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto theirs = Defaults::atFile(defaults->file());
        const bool ok = theirs->set("changes", 2);
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    defaults->poll();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(same, 0);
    defaults->poll();  // nothing new
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(defaults->integer("changes"), 2);
}

TEST_F(DefaultsTest, ConcurrentWritersOfDifferentKeysLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            auto defaults = Defaults::suite("app.velmoran.test");
            for (int i = 0; i < 10; ++i) defaults->set("k" + std::to_string(t) + "-" + std::to_string(i), i);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(Defaults::suite("app.velmoran.test")->all().size(), 40u);
}

TEST_F(DefaultsTest, AnObserverMayEndItselfWhileCalled) {
    auto defaults = Defaults::suite("app.velmoran.test");
    std::unique_ptr<DefaultsObservation> observation;
    int calls = 0;
    observation = defaults->observe("k", [&] {
        ++calls;
        observation.reset();
    });
    defaults->set("k", 1);
    defaults->set("k", 2);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace velmoran::platform
