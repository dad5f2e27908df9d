// The action ledger over a real file in a temporary home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include "Platform/Foundation/Json.hpp"
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Foundation/AtomicFile.hpp"
#include "VelmoranKit/Doing/ActionLedger.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using nlohmann::json;
using platform::Date;
using Entry = ActionLedger::Entry;
using State = ActionLedger::Entry::State;

constexpr const char* idA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr const char* idB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
const Date now{800000000};

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << bytes;
}

Entry entry(const char* id, State state, Date at) { return Entry{id, state, at, std::nullopt, std::nullopt, std::nullopt}; }

std::vector<std::filesystem::path> asides(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> found;
    for (const auto& item : std::filesystem::directory_iterator(directory))
        if (item.path().filename().string().starts_with("actions-unread-")) found.push_back(item.path());
    return found;
}

TEST(ActionLedger, keepsOneHourBothWays) {
    testing::TempHome home;
    ActionLedger ledger(home.path());
    EXPECT_EQ(ledger.read(now), std::vector<Entry>{});
    const std::vector<Entry> written = {entry(idA, State::done, now.adding(-3599)),
                                        entry(idB, State::doing, now.adding(-3600)),
                                        entry("11111111-1111-1111-1111-111111111111", State::failed, now.adding(3599)),
                                        entry("22222222-2222-2222-2222-222222222222", State::undone, now.adding(3600))};
    ASSERT_TRUE(ledger.update(Date{now.adding(-3000)}, [&](auto& entries) { entries = written; }));
    EXPECT_EQ(ledger.entries(now), (std::vector<Entry>{written[0], written[2]}));
    // An update that changes nothing still rewrites the file, pruned.
    ASSERT_TRUE(ledger.update(now, [](auto&) {}));
    const json file = json::parse(contents(ledger.url()));
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0], json::parse(R"({"id":")" + std::string(idA) + R"(","state":"done","at":799996401.0})"));
    EXPECT_EQ(ledger.url(), home.path() / "actions.json");
    EXPECT_EQ(ActionLedger::shared()->url().parent_path().filename(), "group.app.velmoran");
}

TEST(ActionLedger, entriesRoundTripWithProposalReceiptAndRenewal) {
    testing::TempHome home;
    ActionLedger ledger(home.path());
    Proposal proposal;
    proposal.id = idA;
    proposal.kind = "calendar.event";
    proposal.fields = {{"title", Proposal::Text{"Lunch"}, true, false, false, std::nullopt}};
    Entry doing{idA, State::doing, now, proposal, std::nullopt, now.adding(7)};
    Entry done{idB, State::done, now, std::nullopt, ActionReceipt(idB, "k", "a", "t", "T", "https://x/y", now),
               std::nullopt};
    ASSERT_TRUE(ledger.update(now, [&](auto& entries) { entries = {doing, done}; }));
    EXPECT_EQ(ledger.entries(now), (std::vector<Entry>{doing, done}));
    const json file = json::parse(contents(ledger.url()));
    EXPECT_FALSE(file[0].contains("receipt"));
    EXPECT_EQ(file[0]["renewed"], now.adding(7).secondsSince2001);
    EXPECT_FALSE(file[1].contains("proposal"));
    EXPECT_FALSE(file[1].contains("renewed"));
    // Every update keeps a renewal it did not touch.
    ASSERT_TRUE(ledger.update(now, [](auto& entries) { entries.push_back(entry("33333333-3333-3333-3333-333333333333", State::failed, now)); }));
    EXPECT_EQ(ledger.entries(now)[0].renewed, now.adding(7));
}

TEST(ActionLedger, badFilesReadAsTheRulesSay) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string valid = R"([{"id":")" + std::string(idA) + R"(","state":"done","at":800000000}])";
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"not JSON", "{oops", false},
        {"an object", "{}", false},
        {"deep", deep, false},
        {"unknown state", R"([{"id":")" + std::string(idA) + R"(","state":"maybe","at":800000000}])", false},
        {"at as text", R"([{"id":")" + std::string(idA) + R"(","state":"done","at":"now"}])", false},
        {"id not a UUID", R"([{"id":"A","state":"done","at":800000000}])", false},
        {"no at", R"([{"id":")" + std::string(idA) + R"(","state":"done"}])", false},
        {"bad proposal", R"([{"id":")" + std::string(idA) + R"(","state":"done","at":800000000,"proposal":{}}])", false},
        {"50 MB", "[" + std::string(50 << 20, ' ') + "]", false},
        {"empty array", "[]", true},
        {"renewed as text", R"([{"id":")" + std::string(idA) + R"(","state":"doing","at":800000000,"renewed":"x"}])",
         true},
        {"future and duplicate", valid.substr(0, valid.size() - 1) + R"(,{"id":")" + std::string(idA) +
                                     R"(","state":"failed","at":800003000}])", true},
    };
    for (const auto& c : cases) {
        testing::TempHome home;
        ActionLedger ledger(home.path());
        put(ledger.url(), c.bytes);
        const auto read = ledger.read(now);
        ASSERT_TRUE(read) << c.name;
        if (!c.decodes) {
            EXPECT_TRUE(read->empty()) << c.name;
        }
        ASSERT_TRUE(ledger.update(now, [](auto& entries) { entries.push_back(entry(idB, State::failed, now)); }))
            << c.name;
        const auto after = ledger.entries(now);
        ASSERT_FALSE(after.empty()) << c.name;
        EXPECT_EQ(after.back().id, idB) << c.name;
        const auto aside = asides(home.path());
        if (c.decodes) {
            EXPECT_TRUE(aside.empty()) << c.name;
            EXPECT_EQ(after.size(), read->size() + 1) << c.name;
        } else {
            // What could not be read is kept beside the new ledger.
            ASSERT_EQ(aside.size(), 1u) << c.name;
            EXPECT_EQ(contents(aside[0]), c.bytes) << c.name;
            EXPECT_EQ(after.size(), 1u) << c.name;
        }
    }
}

TEST(ActionLedger, unreadableFileIsNeitherReadNorWritten) {
    testing::TempHome home;
    ActionLedger ledger(home.path());
    std::filesystem::create_directories(ledger.url());
    EXPECT_EQ(ledger.read(now), std::nullopt);
    EXPECT_TRUE(ledger.entries(now).empty());
    EXPECT_FALSE(ledger.update(now, [](auto&) {}));
    EXPECT_TRUE(std::filesystem::is_directory(ledger.url()));
    std::filesystem::remove(ledger.url());

    if (::geteuid() == 0) GTEST_SKIP() << "file modes do not bind root";
    put(ledger.url(), "[]");
    ::chmod(ledger.url().c_str(), 0);
    EXPECT_EQ(ledger.read(now), std::nullopt);
    EXPECT_FALSE(ledger.update(now, [](auto& entries) { entries.push_back(entry(idA, State::done, now)); }));
    ::chmod(ledger.url().c_str(), 0600);
    EXPECT_EQ(contents(ledger.url()), "[]");
}

}  // namespace
}  // namespace velmoran
