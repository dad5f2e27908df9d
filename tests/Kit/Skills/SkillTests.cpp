/*
 * Checks how Skill converts to and from JSON and how its time stamps work. Encoding writes all ten
 * keys and survives a trip through both the json value and its dumped text. Decoding replaces
 * badly typed optional members with defaults, and throws SkillDecodeError only when id or name is
 * unusable or instructions has a wrong non-null type. Colour raw values map both ways, and
 * justAfter and stamp produce strictly later millisecond UTC stamps. sample() sets every field
 * away from its default, and defaults() is the record the decoder should build from an id and a
 * name alone.
 */
#include "VelmoranKit/Skills/Skill.hpp"

#include <gtest/gtest.h>

#include "Platform/Foundation/Json.hpp"
#include <unordered_set>

#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

using nlohmann::json;

// Every field differs from what the decoder would default, including both flags set true and a
// runsFrom with both parts, so a round trip that drops or defaults any one field fails the
// equality check.
Skill sample() {
    Skill skill;
    skill.id = "s1";
    skill.name = "Thank you";
    skill.color = SkillColor::teal;
    skill.icon = "heart";
    // The newline and the quotes make the text round trip escape and restore them.
    skill.instructions = "Say thanks.\nBriefly: \"thanks\".";
    skill.apps = {"calendar", "slack"};
    skill.runsFrom = RunsFrom{3, "k"};
    skill.builtIn = true;
    skill.updatedAt = "2026-11-23T10:00:00.123Z";
    skill.deleted = true;
    return skill;
}

// Mirrors the decoder's fallbacks: graphite colour, the pencil icon, empty instructions and apps,
// no runsFrom parts, both flags false and the Unix epoch as the stamp.
Skill defaults(std::string id, std::string name) {
    Skill skill;
    skill.id = std::move(id);
    skill.name = std::move(name);
    skill.color = SkillColor::graphite;
    skill.icon = "pencil";
    skill.updatedAt = "1970-01-01T00:00:00Z";
    return skill;
}

TEST(SkillJson, RoundTripKeepsEveryFieldAndWritesAllKeys) {
    // Each iteration copies from the initializer list, so both a fully set record and a default
    // record get the same checks.
    for (Skill skill : {sample(), defaults("x", "y")}) {
        json encoded = skill;
        for (const char* key :
             {"id", "name", "color", "icon", "instructions", "apps", "runsFrom", "builtIn", "updatedAt", "deleted"}) {
            EXPECT_TRUE(encoded.contains(key)) << key;
        }
        EXPECT_EQ(encoded.get<Skill>(), skill);
        // Going through dump() and parse() also checks that strings are escaped and restored.
        EXPECT_EQ(json::parse(encoded.dump()).get<Skill>(), skill);
    }
    // An empty runsFrom is still written, as an object whose two members are explicit nulls.
    json nowhere = defaults("x", "y");
    EXPECT_EQ(nowhere["runsFrom"], json::parse(R"({"railStop": null, "key": null})"));
    // A colour is encoded by its raw string, not its enum index.
    EXPECT_EQ(json(sample())["color"], "teal");
}

// One row of the fallback table; extra is spliced in before the closing brace, so it is either
// empty or starts with a comma.
struct Fallback {
    const char* label;
    const char* extra;  // members added to {"id":"x","name":"y"}
    Skill expected;
};

class SkillFallbacks : public ::testing::TestWithParam<Fallback> {};

TEST_P(SkillFallbacks, DecodeFallsBackSilently) {
    // For example, an extra of ,"icon":7 gives the text {"id":"x","name":"y","icon":7}.
    std::string text = std::string(R"({"id":"x","name":"y")") + GetParam().extra + "}";
    EXPECT_EQ(json::parse(text).get<Skill>(), GetParam().expected) << GetParam().label;
}

// The captureless lambdas in the table convert to this function pointer, and each one changes a
// single field of the default record.
Skill with(void (*change)(Skill&)) {
    Skill skill = defaults("x", "y");
    change(skill);
    return skill;
}

// Most rows must decode to the default record without throwing. The rest show what is kept: a
// known colour, apps with their order and duplicates, a string key beside a text railStop that is
// dropped, a whole float read as 2, updatedAt text stored unparsed, inner whitespace, and unknown
// keys ignored. A fractional railStop and a numeric key are both dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, SkillFallbacks,
    ::testing::Values(
        Fallback{"only id and name", "", defaults("x", "y")},
        Fallback{"unknown colour", R"(,"color":"magenta")", defaults("x", "y")},
        Fallback{"colour with capital", R"(,"color":"Red")", defaults("x", "y")},
        Fallback{"colour null", R"(,"color":null)", defaults("x", "y")},
        Fallback{"colour number", R"(,"color":3)", defaults("x", "y")},
        Fallback{"known colour", R"(,"color":"brand")", with([](Skill& s) { s.color = SkillColor::brand; })},
        Fallback{"icon number", R"(,"icon":7)", defaults("x", "y")},
        Fallback{"instructions null", R"(,"instructions":null)", defaults("x", "y")},
        Fallback{"apps mixed", R"(,"apps":["slack",1])", defaults("x", "y")},
        Fallback{"apps not a list", R"(,"apps":"slack")", defaults("x", "y")},
        Fallback{"apps kept as given", R"(,"apps":["b","a","b"])",
                 with([](Skill& s) { s.apps = {"b", "a", "b"}; })},
        Fallback{"railStop text, key q", R"(,"runsFrom":{"railStop":"2","key":"q"})",
                 with([](Skill& s) { s.runsFrom.key = "q"; })},
        Fallback{"railStop whole float", R"(,"runsFrom":{"railStop":2.0})",
                 with([](Skill& s) { s.runsFrom.railStop = 2; })},
        Fallback{"railStop fraction, key number", R"(,"runsFrom":{"railStop":2.5,"key":5})", defaults("x", "y")},
        Fallback{"railStop bool", R"(,"runsFrom":{"railStop":true})", defaults("x", "y")},
        Fallback{"runsFrom text", R"(,"runsFrom":"rail")", defaults("x", "y")},
        Fallback{"flags of wrong kind", R"(,"builtIn":1,"deleted":"yes")", defaults("x", "y")},
        Fallback{"updatedAt number", R"(,"updatedAt":5)", defaults("x", "y")},
        Fallback{"updatedAt not parsed", R"(,"updatedAt":"soon")",
                 with([](Skill& s) { s.updatedAt = "soon"; })},
        Fallback{"texts kept as they stand", R"(,"instructions":"  x  ","extra":1)",
                 with([](Skill& s) { s.instructions = "  x  "; })}),
    ::velmoran::testing::CaseNames<>{});

// These texts must throw: a non-object top level, an id that is missing, null or a number, a name
// that is missing or a bool, and instructions that is a number or an array. A null instructions
// instead falls back.
TEST(SkillJson, FailsOnlyWhereTheRecordIsUnusable) {
    for (const char* text : {R"([1])", R"("skill")", R"({"name":"y"})", R"({"id":null,"name":"y"})",
                             R"({"id":1,"name":"y"})", R"({"id":"x"})", R"({"id":"x","name":false})",
                             R"({"id":"x","name":"y","instructions":42})",
                             R"({"id":"x","name":"y","instructions":["a"]})"}) {
        EXPECT_THROW(json::parse(text).get<Skill>(), SkillDecodeError) << text;
    }
}

TEST(SkillColorTest, RawValuesAndPickable) {
    // Every case maps to its raw string and back. There are 11 cases and 10 are pickable, brand
    // being the one left out. Raw lookup is case-sensitive and rejects the empty string.
    for (auto color : SkillColors::allCases) EXPECT_EQ(fromSkillColorRaw(rawValue(color)), color);
    EXPECT_EQ(SkillColors::allCases.size(), 11u);
    EXPECT_EQ(SkillColors::pickable.size(), 10u);
    for (auto color : SkillColors::pickable) EXPECT_NE(color, SkillColor::brand);
    EXPECT_FALSE(fromSkillColorRaw("Red"));
    EXPECT_FALSE(fromSkillColorRaw(""));
}

// justAfter adds one millisecond and writes UTC with three fraction digits. Unparsable or empty
// input counts as the epoch, and offsets are converted to Z: 09:00:00.500+09:00 becomes
// 00:00:00.501Z. The carry runs into seconds and across midnight into the next day.
TEST(SkillStamp, JustAfter) {
    struct Case {
        const char* stamp;
        const char* expected;
    };
    for (auto [stamp, expected] : {Case{"2026-11-23T00:00:00Z", "2026-11-23T00:00:00.001Z"},
                                   Case{"not a date", "1970-01-01T00:00:00.001Z"},
                                   Case{"", "1970-01-01T00:00:00.001Z"},
                                   Case{"2026-11-23T00:00:00.999Z", "2026-11-23T00:00:01.000Z"},
                                   Case{"2026-11-23T09:00:00.500+09:00", "2026-11-23T00:00:00.501Z"},
                                   Case{"2026-11-23T23:59:59.999Z", "2026-11-24T00:00:00.000Z"}}) {
        EXPECT_EQ(Skill::justAfter(stamp), expected) << stamp;
    }
}

// At the last millisecond of the calendar the result only has to parse and be no earlier, so a
// loop searching for a later stamp would fail by hanging.
TEST(SkillStamp, JustAfterNeverLoopsAtTheEndOfTheCalendar) {
    // Nothing later can be written; the stamp stays rather than hanging.
    std::string last = "9999-12-31T23:59:59.999Z";
    std::string after = Skill::justAfter(last);
    auto date = Skill::parseStamp(after);
    ASSERT_TRUE(date);
    EXPECT_GE(*date, *Skill::parseStamp(last));
}

// stamp(previous, now) returns now unless previous parses to a time at or after now; then it
// returns justAfter(previous). An absent or unparsable previous gives now, so 00:00:01.000 with
// now at 00:00:00.000 gives 00:00:01.001.
TEST(SkillStamp, StampAfter) {
    auto now = *Skill::parseStamp("2026-11-23T00:00:00.000Z");
    EXPECT_EQ(Skill::stamp(std::nullopt, now), "2026-11-23T00:00:00.000Z");
    EXPECT_EQ(Skill::stamp(std::string("garbage"), now), "2026-11-23T00:00:00.000Z");
    EXPECT_EQ(Skill::stamp(std::string("2026-11-22T00:00:00Z"), now), "2026-11-23T00:00:00.000Z");
    // A clock that went back, or two edits in one millisecond.
    EXPECT_EQ(Skill::stamp(std::string("2026-11-23T00:00:01.000Z"), now), "2026-11-23T00:00:01.001Z");
    EXPECT_EQ(Skill::stamp(std::string("2026-11-23T00:00:00.000Z"), now), "2026-11-23T00:00:00.001Z");
}

// An epoch stamp gives fromUnix(0) and unparsable text gives distantPast. now() has 24 characters,
// matching YYYY-MM-DDTHH:MM:SS.mmmZ, and must parse back.
TEST(SkillStamp, UpdatedDateAndNow) {
    Skill skill = defaults("x", "y");
    EXPECT_EQ(skill.updatedDate(), platform::Date::fromUnix(0));
    skill.updatedAt = "later";
    EXPECT_EQ(skill.updatedDate(), platform::Date::distantPast());
    std::string now = Skill::now();
    EXPECT_EQ(now.size(), 24u);
    EXPECT_EQ(now.back(), 'Z');
    EXPECT_TRUE(platform::iso8601::parse(now, true));
}

// Equality and hashing cover the stamp and the optional key as well. Equal skills collapse in the
// set, so a and a fresh sample() count once.
TEST(SkillEquality, TakesEveryFieldWithTheStamp) {
    Skill a = sample();
    Skill b = sample();
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Skill>{}(a), std::hash<Skill>{}(b));
    b.updatedAt = "2026-11-23T10:00:00.124Z";
    EXPECT_NE(a, b);
    b = sample();
    b.runsFrom.key.reset();
    EXPECT_NE(a, b);
    std::unordered_set<Skill> set{a, sample(), defaults("x", "y")};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace velmoran
