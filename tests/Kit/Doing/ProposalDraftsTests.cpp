// Handing a proposal from the keyboard to the app through "proposal.json".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "VelmoranKit/Doing/ProposalDrafts.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using platform::Date;

constexpr const char* idA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr const char* idB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
const Date kept{800000000};

Proposal proposal(const char* id) {
    Proposal p;
    p.id = id;
    p.kind = "calendar.event";
    p.app = "calendar";
    p.fields = {{"title", Proposal::Text{"Lunch"}, true, false, false, std::nullopt}};
    p.madeAt = kept;
    return p;
}

TEST(ProposalDrafts, takeGivesAFreshProposalOnce) {
    struct Case {
        const char* name;
        const char* asked;
        double after;
        bool given;
    };
    const Case cases[] = {
        {"599 s later", idA, 599, true},          {"600 s later", idA, 600, false},
        {"kept 599 s ahead", idA, -599, true},    {"kept 600 s ahead", idA, -600, false},
        {"another id", idB, 1, false},            {"lower-case id", "0f8fad5b-d9cb-469f-a165-70867728950e", 1, true},
        {"not an id", "do/0F8FAD5B", 1, false},
    };
    for (const auto& c : cases) {
        testing::TempHome home;
        ProposalDrafts drafts(home.path());
        ASSERT_TRUE(drafts.keep(proposal(idA), kept)) << c.name;
        const auto taken = drafts.take(c.asked, kept.adding(c.after));
        EXPECT_EQ(taken, c.given ? std::optional(proposal(idA)) : std::nullopt) << c.name;
        EXPECT_FALSE(std::filesystem::exists(home.path() / "proposal.json")) << c.name;
        EXPECT_EQ(drafts.take(idA, kept), std::nullopt) << c.name;
    }
    testing::TempHome home;
    ProposalDrafts drafts(home.path());
    drafts.keep(proposal(idA), kept);
    drafts.keep(proposal(idB), kept);
    EXPECT_EQ(drafts.take(idA, kept), std::nullopt);
    EXPECT_EQ(ProposalDrafts::shared()->directory().filename(), "group.app.velmoran");
}

TEST(ProposalDrafts, tidyRemovesOnlyStaleOrForeignFiles) {
    const std::string deep = std::string(100000, '{');
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // else a kept proposal
        double after;
        bool stays;
    };
    const Case cases[] = {
        {"fresh", std::nullopt, 10, true},
        {"stale", std::nullopt, 600, false},
        {"not JSON", "nope", 0, false},
        {"empty", "", 0, false},
        {"deep", deep, 0, false},
        {"no at", R"({"proposal":{}})", 0, false},
        {"at as text", R"({"at":"x","proposal":{}})", 0, false},
    };
    for (const auto& c : cases) {
        testing::TempHome home;
        ProposalDrafts drafts(home.path());
        const auto file = home.path() / "proposal.json";
        if (c.bytes) {
            std::ofstream(file) << *c.bytes;
        } else {
            drafts.keep(proposal(idA), kept);
        }
        drafts.tidy(kept.adding(c.after));
        EXPECT_EQ(std::filesystem::exists(file), c.stays) << c.name;
        if (c.bytes) {
            EXPECT_EQ(drafts.take(idA, kept), std::nullopt) << c.name;
        }
    }
    testing::TempHome home;
    ProposalDrafts drafts(home.path());
    drafts.tidy(kept);  // no file: nothing happens
    std::filesystem::create_directories(home.path() / "proposal.json");
    drafts.tidy(kept);
    EXPECT_EQ(drafts.take(idA, kept), std::nullopt);
    EXPECT_FALSE(drafts.keep(proposal(idA), kept));
}

TEST(ProposalDraftsChild, takesTheKeptProposal) {
    if (testing::childSetting("VELMORAN_TEST_ROLE") != "take") GTEST_SKIP() << "run by ProposalDrafts";
    const auto taken = ProposalDrafts(testing::childSetting("VELMORAN_HOME")).take(idA, kept.adding(30));
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, proposal(idA));
}

TEST(ProposalDrafts, keptInOneProcessIsTakenInAnother) {
    testing::TempHome home;
    ASSERT_TRUE(ProposalDrafts(home.path()).keep(proposal(idA), kept));
    testing::SelfProcess child("ProposalDraftsChild.takesTheKeptProposal",
                               {{"VELMORAN_TEST_ROLE", "take"}, {"VELMORAN_HOME", home.path().string()}});
    EXPECT_EQ(child.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(home.path() / "proposal.json"));
}

}  // namespace
}  // namespace velmoran
