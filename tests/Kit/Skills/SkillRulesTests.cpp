/*
 * Tests the pure rules for skills: a three-way merge of two edited copies against their common
 * base, cutting edited text to a length limit, settling clashing key and rail-stop claims across a
 * list, and placing the automatic skill. merge takes each field from the side that changed it, and
 * from the winner when both did, while updatedAt and builtIn follow the winner. settle clears a
 * losing claim and moves the loser's stamp on by one millisecond.
 */
#include "VelmoranKit/Skills/SkillRules.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace velmoran {
namespace {

// A minimal user skill with a chosen id and stamp; every other field is fixed, so merge and settle
// cases differ only where a test sets them.
Skill skill(std::string id, std::string stamp = "2026-01-01T00:00:00.000Z") {
    Skill s;
    s.id = std::move(id);
    s.name = "Name";
    s.icon = "pencil";
    s.instructions = "Do it.";
    s.updatedAt = std::move(stamp);
    return s;
}

// --- merge ------------------------------------------------------------------------

TEST(SkillMerge, FieldsChangedOnOneSideComeThroughWhoeverWins) {
    Skill base = skill("a");
    // Each side changes a different part of runsFrom, and both changes must survive: stop 3 from
    // theirs and key q from mine.
    base.runsFrom.railStop = 1;
    Skill mine = base;
    mine.name = "Mine";
    mine.runsFrom.key = "q";
    mine.updatedAt = "2026-01-02T00:00:00.000Z";
    Skill theirs = base;
    theirs.color = SkillColor::pink;
    theirs.runsFrom.railStop = 3;
    theirs.builtIn = true;
    theirs.updatedAt = "2026-01-03T00:00:00.000Z";
    // Both choices of winner must give the same merged fields, since no field was changed on both
    // sides.
    for (bool mineWins : {true, false}) {
        Skill merged = Skill::merge(base, mine, theirs, mineWins);
        EXPECT_EQ(merged.name, "Mine");
        EXPECT_EQ(merged.color, SkillColor::pink);
        EXPECT_EQ(merged.runsFrom, (RunsFrom{3, "q"}));
        // Not merged: the winner's, even where only the other side changed.
        const Skill& winner = mineWins ? mine : theirs;
        EXPECT_EQ(merged.updatedAt, winner.updatedAt);
        EXPECT_EQ(merged.builtIn, winner.builtIn);
    }
}

TEST(SkillMerge, BothChangedTakesTheWinners) {
    Skill base = skill("a");
    Skill mine = base;
    mine.instructions = "Mine.";
    mine.apps = {"a", "b"};
    Skill theirs = base;
    theirs.instructions = "Theirs.";
    // Both sides also changed apps, so the winner's list is kept whole, order included.
    theirs.apps = {"b", "a"};
    EXPECT_EQ(Skill::merge(base, mine, theirs, true).instructions, "Mine.");
    EXPECT_EQ(Skill::merge(base, mine, theirs, false).instructions, "Theirs.");
    EXPECT_EQ(Skill::merge(base, mine, theirs, false).apps, (std::vector<std::string>{"b", "a"}));
    // keeping is the merge seen from mine, with mine as the winner.
    EXPECT_EQ(mine.keeping(base, theirs), Skill::merge(base, mine, theirs, true));
}

TEST(SkillMerge, DeletionAndRenameMeet) {
    Skill base = skill("a");
    Skill mine = base;
    mine.deleted = true;
    Skill theirs = base;
    theirs.name = "Renamed";
    // Deletion and rename touch different fields, so even with theirs winning, mine's deletion
    // holds and the tombstone carries the new name.
    Skill merged = Skill::merge(base, mine, theirs, false);
    EXPECT_TRUE(merged.deleted);
    EXPECT_EQ(merged.name, "Renamed");
}

TEST(SkillMerge, CanonicallyEqualTextIsUnchanged) {
    Skill base = skill("a");
    base.name = "Caf\xC3\xA9";  // é precomposed
    Skill mine = base;
    mine.name = "Cafe\xCC\x81";  // e + combining acute: the same text
    Skill theirs = base;
    theirs.name = "Bar";
    // Mine's name counts as unchanged once normalised, so theirs' change comes through although
    // mine wins.
    EXPECT_EQ(Skill::merge(base, mine, theirs, true).name, "Bar");
}

// --- fit -------------------------------------------------------------------------

TEST(SkillFit, CutsOnlyTheInsertedRunByWholeCharacters) {
    struct Case {
        const char* label;
        std::string edited;
        std::string was;
        std::size_t max;
        std::string expected;
    };
    // Fixed-length runs for building cases near the 60-unit limit.
    const std::string a29(29, 'a'), b29(29, 'b'), a59(59, 'a'), a70(70, 'a');
    const std::string emoji = "\xF0\x9F\x98\x80";      // two UTF-16 units
    const std::string eAcute = "e\xCC\x81";             // one character, two units
    // fit trims only the run inserted between the common prefix and suffix of was and edited. In
    // the first case the kept text is 29 + 29 = 58 units, so a limit of 60 leaves room for 2 of
    // the 10 pasted characters. In the last case, aa before and aaaa after give a prefix of aa and
    // no suffix, so one of the two inserted a fits into 3.
    for (const auto& c : {
             Case{"paste of 10 into 58 keeps 2", a29 + "0123456789" + b29, a29 + b29, 60, a29 + "01" + b29},
             Case{"shortening an over-long text passes", std::string(65, 'a'), a70, 60, std::string(65, 'a')},
             Case{"within the limit passes", "short", "", 60, "short"},
             Case{"NULs go first", std::string("ab\0c", 4), "", 60, "abc"},
             Case{"NULs go before measuring", a59 + std::string(3, '\0') + "b", a59, 60, a59 + "b"},
             Case{"emoji does not fit in one unit, later chars untried", a59 + emoji + "b", a59, 60, a59},
             Case{"grapheme of two units not split", a59 + eAcute, "", 60, a59},
             Case{"empty before: leading 60 units", a70, "", 60, std::string(60, 'a')},
             Case{"kept text over the limit stays whole", std::string(30, 'a') + "xyz" + std::string(40, 'b'),
                  std::string(30, 'a') + std::string(40, 'b'), 60, std::string(30, 'a') + std::string(40, 'b')},
             Case{"repeated letters: prefix and suffix never overlap", "aaaa", "aa", 3, "aaa"},
         }) {
        EXPECT_EQ(SkillLimit::fit(c.edited, c.was, c.max), c.expected) << c.label;
        // Wherever the cut falls, the result must still be valid UTF-8.
        EXPECT_TRUE(platform::isValidUtf8(SkillLimit::fit(c.edited, c.was, c.max))) << c.label;
    }
    // Names allow 60 units and instructions allow 10000.
    EXPECT_EQ(SkillLimit::name, 60u);
    EXPECT_EQ(SkillLimit::instructions, 10000u);
}

// --- settle ----------------------------------------------------------------------

TEST(SkillSettle, KeysClashWithoutCaseAndTheLaterStampWins) {
    Skill older = skill("a", "2026-01-01T00:00:00.000Z");
    older.runsFrom.key = "Q";
    Skill newer = skill("b", "2026-01-02T00:00:00.000Z");
    newer.runsFrom.key = "q";
    std::vector<Skill> list{older, newer};
    // Keys clash regardless of case. With no preferred id the older stamp loses its key, and its
    // stamp moves on by one millisecond.
    SkillRules::settle(list);
    EXPECT_FALSE(list[0].runsFrom.key);
    EXPECT_EQ(list[0].updatedAt, "2026-01-01T00:00:00.001Z");
    EXPECT_EQ(list[1], newer);

    list = {older, newer};
    // Passing an id makes that skill win the clash regardless of the stamps.
    SkillRules::settle(list, std::string("a"));
    EXPECT_EQ(list[0], older);
    EXPECT_FALSE(list[1].runsFrom.key);
}

TEST(SkillSettle, FirstWinsARailStopWhateverTheStamps) {
    Skill older = skill("a", "2026-01-01T00:00:00.000Z");
    older.runsFrom.railStop = 3;
    Skill newer = skill("b", "2026-05-01T00:00:00.000Z");
    newer.runsFrom.railStop = 3;
    std::vector<Skill> list{newer, older};
    // a is preferred, so b loses stop 3 although its stamp is later, and b's stamp moves on by one
    // millisecond.
    SkillRules::settle(list, std::string("a"));
    EXPECT_FALSE(list[0].runsFrom.railStop);
    EXPECT_EQ(list[0].updatedAt, "2026-05-01T00:00:00.001Z");
    EXPECT_EQ(list[1].runsFrom.railStop, 3);
}

TEST(SkillSettle, StopTwoBelongsToTheAutomaticSkill) {
    Skill user = skill("mine");
    user.runsFrom.railStop = 2;
    Skill deletedUser = skill("gone");
    deletedUser.deleted = true;
    deletedUser.runsFrom.railStop = 2;
    Skill automatic = skill("auto", "2026-03-01T00:00:00Z");
    automatic.deleted = true;
    // Stop 2 is reserved for the automatic skill. The live user skill loses it, the deleted
    // automatic skill is revived holding it, and the deleted user skill's claim is cleared without
    // reviving it.
    std::vector<Skill> list{user, automatic, deletedUser};
    SkillRules::settle(list);
    EXPECT_FALSE(list[0].runsFrom.railStop);
    EXPECT_EQ(list[0].updatedAt, "2026-01-01T00:00:00.001Z");
    EXPECT_FALSE(list[1].deleted);
    EXPECT_EQ(list[1].runsFrom.railStop, 2);
    // A stamp without milliseconds is still read, then written with them after moving on by one
    // millisecond.
    EXPECT_EQ(list[1].updatedAt, "2026-03-01T00:00:00.001Z");
    EXPECT_FALSE(list[2].runsFrom.railStop);
    EXPECT_TRUE(list[2].deleted);
}

TEST(SkillSettle, DeletedSkillsClaimNothing) {
    Skill gone = skill("a", "2026-09-01T00:00:00.000Z");
    gone.deleted = true;
    gone.runsFrom = RunsFrom{4, "q"};
    Skill live = skill("b");
    live.runsFrom = RunsFrom{4, "q"};
    std::vector<Skill> list{gone, live};
    // A deleted skill's claims neither win nor lose, so both skills come back unchanged although
    // the deleted one is newer.
    SkillRules::settle(list);
    EXPECT_EQ(list[0], gone);
    EXPECT_EQ(list[1], live);
}

TEST(SkillSettle, TiesGoToTheGreaterIdAndUnreadableStampsLose) {
    Skill a = skill("a");
    a.runsFrom.key = "k";
    Skill b = skill("b");
    b.runsFrom.key = "k";
    std::vector<Skill> list{b, a};
    // With equal stamps, the greater id b keeps key k and a loses it.
    SkillRules::settle(list);
    EXPECT_EQ(list[0].runsFrom.key, "k");
    EXPECT_FALSE(list[1].runsFrom.key);

    Skill unreadable = skill("z", "whenever");
    unreadable.runsFrom.railStop = 1;
    Skill dated = skill("a", "1999-01-01T00:00:00Z");
    dated.runsFrom.railStop = 1;
    list = {unreadable, dated};
    // A stamp that does not parse counts as oldest, so z loses stop 1 and its stamp becomes one
    // millisecond past the epoch.
    SkillRules::settle(list);
    EXPECT_FALSE(list[0].runsFrom.railStop);
    EXPECT_EQ(list[0].updatedAt, "1970-01-01T00:00:00.001Z");
    EXPECT_EQ(list[1].runsFrom.railStop, 1);
}

TEST(SkillSettle, AutomaticSkillClaimsKeysLikeAnyOther) {
    Skill automatic = skill("auto", "2026-01-05T00:00:00.000Z");
    automatic.runsFrom = RunsFrom{2, "a"};
    Skill user = skill("u", "2026-01-01T00:00:00.000Z");
    user.runsFrom.key = "A";
    std::vector<Skill> list{automatic, user};
    // The automatic skill wins the key clash through its later stamp, the same as any skill, and
    // its own stop 2 is untouched.
    SkillRules::settle(list);
    EXPECT_EQ(list[0], automatic);
    EXPECT_FALSE(list[1].runsFrom.key);
}

// --- withAuto --------------------------------------------------------------------

TEST(SkillWithAuto, InsertsOrPlacesTheAutomaticSkill) {
    const Skill automatic = *BuiltInSkills::seed("auto");
    // Without an automatic skill it is added: alone in an empty list, and after the one skill in a
    // list of one.
    EXPECT_EQ(SkillRules::withAuto({}), std::vector<Skill>{automatic});
    EXPECT_EQ(SkillRules::withAuto({skill("one")}).back(), automatic);

    // With five skills the automatic one goes in at index 2, and the skill that was third moves to
    // index 3.
    std::vector<Skill> five{skill("1"), skill("2"), skill("3"), skill("4"), skill("5")};
    auto six = SkillRules::withAuto(five);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[2], automatic);
    EXPECT_EQ(six[3].id, "3");

    Skill deleted = skill("auto");
    deleted.deleted = true;
    deleted.runsFrom.railStop = 4;
    // An automatic skill already present stays where it is, still deleted and with its stamp, but
    // its rail stop is set to 2.
    auto kept = SkillRules::withAuto({skill("x"), deleted});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[1].deleted);
    EXPECT_EQ(kept[1].runsFrom.railStop, 2);
    EXPECT_EQ(kept[1].updatedAt, deleted.updatedAt);
}

}  // namespace
}  // namespace velmoran
