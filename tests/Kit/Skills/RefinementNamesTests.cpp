/*
 * Tests how refinements are listed, filtered, resolved to skills and named against a list of
 * skills. all yields the nine kinds in a fixed order, then one skill refinement for each live user
 * skill. present drops skill refinements whose skill is deleted or built in. skill resolves a
 * refinement to the skill that backs it, and name takes a backing skill's name or falls back to a
 * fixed label. The last test pins the raw text of each kind, equality and hashing.
 */
#include "VelmoranKit/Skills/RefinementNames.hpp"

#include <gtest/gtest.h>

#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran {
namespace {

// Varies only the id, built-in flag, deleted flag and name, so each test compares skills on those
// traits alone while colour, icon and stamp stay fixed.
Skill skillWith(std::string id, bool builtIn, bool deleted, std::string name = "Name") {
    return Skill{std::move(id), std::move(name), SkillColor::blue, "Star", "", {}, {}, builtIn,
                 "2026-12-01T00:00:00.000Z", deleted};
}

// A kind refinement that no skill list in these tests backs, used wherever a kind without a skill
// is needed.
const Refinement formal = Refinement::kind(Refinement::Kind::formal);

TEST(RefinementNamesTest, AllGivesTheNineKindsThenLiveSkills) {
    // Neither skill adds an entry, because b is built in and d is deleted, so only the nine kinds
    // remain, with shorter first and bullets last.
    auto kinds = RefinementNames::all({skillWith("b", true, false), skillWith("d", false, true)});
    ASSERT_EQ(kinds.size(), 9u);
    EXPECT_EQ(kinds.front(), Refinement::kind(Refinement::Kind::shorter));
    EXPECT_EQ(kinds.back(), Refinement::kind(Refinement::Kind::bullets));
    // Two live user skills follow the kinds in the order given, at indexes 9 and 10.
    auto withLive = RefinementNames::all({skillWith("x", false, false), skillWith("y", false, false)});
    ASSERT_EQ(withLive.size(), 11u);
    EXPECT_EQ(withLive[9], Refinement::skill("x"));
    EXPECT_EQ(withLive[10], Refinement::skill("y"));
}

TEST(RefinementNamesTest, PresentDropsSkillsThatAreGone) {
    const std::vector<Refinement> offered{Refinement::skill("x"), formal};
    // A deleted skill removes its refinement while the kind refinement stays, a live user skill
    // keeps the list as it is, and a built-in skill with that id also drops it.
    EXPECT_EQ(RefinementNames::present(offered, {skillWith("x", false, true)}), std::vector<Refinement>{formal});
    EXPECT_EQ(RefinementNames::present(offered, {skillWith("x", false, false)}), offered);
    EXPECT_EQ(RefinementNames::present(offered, {skillWith("x", true, false)}), std::vector<Refinement>{formal});
}

TEST(RefinementNamesTest, SkillFindsTheLiveSkillOrTheBuiltInOfTheKind) {
    // Two entries share id x and the deleted one comes first, so the lookup must skip it to reach
    // Second.
    const std::vector<Skill> skills{skillWith("x", false, true), skillWith("x", false, false, "Second"),
                                    skillWith("shorter", true, false, "Short")};
    EXPECT_EQ(RefinementNames::skill(Refinement::skill("x"), skills)->name, "Second");
    // A kind refinement is backed by the built-in skill whose id is the kind's raw text.
    EXPECT_EQ(RefinementNames::skill(Refinement::kind(Refinement::Kind::shorter), skills)->name, "Short");
    EXPECT_FALSE(RefinementNames::skill(formal, skills));
    // A user skill that carries the id shorter does not back the kind; only a built-in one does.
    EXPECT_FALSE(RefinementNames::skill(Refinement::kind(Refinement::Kind::shorter),
                                        {skillWith("shorter", false, false)}));
}

TEST(RefinementNamesTest, NamesComeFromSkillsOrLabels) {
    EXPECT_EQ(RefinementNames::name(formal, {}), "Formal");
    EXPECT_EQ(RefinementNames::name(Refinement::kind(Refinement::Kind::grammar), {}), "Fix grammar");
    EXPECT_EQ(RefinementNames::name(Refinement::kind(Refinement::Kind::bullets), {}), "Bullet points");
    // A skill refinement with no matching skill gets the empty name, not its id.
    EXPECT_EQ(RefinementNames::name(Refinement::skill("x"), {}), "");
    EXPECT_EQ(RefinementNames::name(Refinement::skill("x"), {skillWith("x", false, false, "Mine")}), "Mine");
    // shorter and translate are named by the shipped skills.
    EXPECT_EQ(RefinementNames::name(Refinement::kind(Refinement::Kind::shorter), {}),
              BuiltInSkills::shownName("shorter"));
    EXPECT_EQ(RefinementNames::name(Refinement::kind(Refinement::Kind::translate), {}),
              BuiltInSkills::shownName("translate"));
}

TEST(RefinementTest, RawValuesAndEquality) {
    const std::vector<std::string> raws{"shorter", "longer",  "formal",  "friendlier", "translate",
                                        "again",   "simpler", "grammar", "bullets"};
    // allCases follows the order of raws, so each index checks both directions of the raw mapping.
    for (std::size_t i = 0; i < raws.size(); ++i) {
        EXPECT_EQ(rawValue(RefinementKinds::allCases[i]), raws[i]);
        EXPECT_EQ(fromRefinementKindRaw(raws[i]), RefinementKinds::allCases[i]);
    }
    // Parsing is case-sensitive: a capitalised raw text matches no kind.
    EXPECT_FALSE(fromRefinementKindRaw("Formal"));
    EXPECT_EQ(Refinement::skill("a"), Refinement::skill("a"));
    // A skill refinement whose id equals a kind's raw text is still a different refinement from
    // that kind.
    EXPECT_NE(Refinement::skill("formal"), formal);
    EXPECT_EQ(std::hash<Refinement>{}(formal), std::hash<Refinement>{}(Refinement::kind(Refinement::Kind::formal)));
    // standard() offers six of the nine kinds.
    EXPECT_EQ(Refinement::standard().size(), 6u);
}

}  // namespace
}  // namespace velmoran
