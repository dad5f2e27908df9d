/*
 * Tests the raw text mappings of the keyboard and voice setting enums, the durations and skill
 * colours some of them map to, and how KeyboardPermission derives its state from two stored dates.
 * expectRawTexts checks each enum in one pass: every case's raw text, its round trip back to the
 * case, and rejection of capitalised and empty text. The permission test writes both dates into
 * the shared settings under a temporary home and compares the computed state for each row of a
 * table.
 */
#include "VelmoranKit/Skills/SettingEnums.hpp"

#include <gtest/gtest.h>

#include "VelmoranKit/Skills/KeyboardPermission.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

// Every case's raw text is its name, reads back as itself, and nothing else
// (not even the same word capitalised) reads as a case.
template <typename E, std::size_t N, typename Parse>
void expectRawTexts(const std::array<E, N>& cases, Parse parse, const std::vector<std::string>& names) {
    // The name list must hold one entry per case, so that the loop pairs every case with exactly
    // one name.
    ASSERT_EQ(N, names.size());
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_EQ(rawValue(cases[i]), names[i]);
        EXPECT_EQ(parse(names[i]), cases[i]);
        std::string capitalised = names[i];
        // Only the first letter is raised, so for example threeSeconds becomes ThreeSeconds, which
        // must not parse.
        capitalised[0] = static_cast<char>(std::toupper(capitalised[0]));
        EXPECT_FALSE(parse(capitalised)) << capitalised;
    }
    // Empty text matches no case of any enum.
    EXPECT_FALSE(parse(""));
}

TEST(SettingEnumsTest, RawTextsAreTheCaseNamesInOrder) {
    expectRawTexts(SpaceBarHints::allCases, fromSpaceBarHintRaw, {"none", "mark"});
    expectRawTexts(SkillKeyHints::allCases, fromSkillKeyHintRaw, {"dot", "line", "brighter", "light", "none"});
    expectRawTexts(KeyLabelWeights::allCases, fromKeyLabelWeightRaw, {"light", "regular", "medium", "semibold"});
    expectRawTexts(HapticStrengths::allCases, fromHapticStrengthRaw, {"low", "medium", "high"});
    expectRawTexts(KeyboardTintFills::allCases, fromKeyboardTintFillRaw, {"bottom", "top", "full"});
    expectRawTexts(VoiceEngines::allCases, fromVoiceEngineRaw, {"deepgram", "iphone"});
    expectRawTexts(VoiceLooks::allCases, fromVoiceLookRaw, {"wave", "words"});
    expectRawTexts(VoiceSilences::allCases, fromVoiceSilenceRaw, {"threeSeconds", "tenSeconds", "halfMinute", "never"});
    expectRawTexts(VoiceSessions::allCases, fromVoiceSessionRaw, {"fiveMinutes", "fifteenMinutes", "hour", "untilOff"});
    expectRawTexts(KeyboardTints::allCases, fromKeyboardTintRaw,
                   {"system", "red", "orange", "green", "teal", "blue", "indigo", "purple", "pink", "graphite"});
    expectRawTexts(LanguageSwitchings::allCases, fromLanguageSwitchingRaw, {"off", "offer", "automatic"});
    expectRawTexts(VoiceRoutes::allCases, fromVoiceRouteRaw, {"keyboard", "app"});
    expectRawTexts(LightPalettes::allCases, fromLightPaletteRaw,
                   {"redder", "warm", "magenta", "violet", "amber", "blue", "mono", "green", "teal"});
    // ClipRetention's raw value is not text, so only the round trip is checked here, and 2 is a
    // raw value that gives no case.
    for (ClipRetention retention : ClipRetentions::allCases) {
        EXPECT_EQ(fromClipRetentionRaw(rawValue(retention)), retention);
    }
    EXPECT_FALSE(fromClipRetentionRaw(2));
}

TEST(SettingEnumsTest, DurationsAndTintColours) {
    using std::chrono::seconds;
    // timeOf gives each silence length in seconds, and never has no duration at all.
    EXPECT_EQ(timeOf(VoiceSilence::threeSeconds), seconds(3));
    EXPECT_EQ(timeOf(VoiceSilence::tenSeconds), seconds(10));
    EXPECT_EQ(timeOf(VoiceSilence::halfMinute), seconds(30));
    EXPECT_FALSE(timeOf(VoiceSilence::never));
    // A session of five minutes is 300 s, fifteen minutes is 900 s and an hour is 3600 s; untilOff
    // has no duration.
    EXPECT_EQ(timeOf(VoiceSession::fiveMinutes), seconds(300));
    EXPECT_EQ(timeOf(VoiceSession::fifteenMinutes), seconds(900));
    EXPECT_EQ(timeOf(VoiceSession::hour), seconds(3600));
    EXPECT_FALSE(timeOf(VoiceSession::untilOff));
    // The system tint has no skill colour, the named tints checked here map to the skill colour of
    // the same name, and id gives the tint's raw text.
    EXPECT_FALSE(skillColor(KeyboardTint::system));
    EXPECT_EQ(skillColor(KeyboardTint::graphite), SkillColor::graphite);
    EXPECT_EQ(skillColor(KeyboardTint::pink), SkillColor::pink);
    EXPECT_EQ(id(KeyboardTint::teal), "teal");
}

TEST(KeyboardPermissionTest, StateFromTheTwoDates) {
    testing::TempHome home;
    const auto settings = KeyboardSettings::shared();
    // A fixed now makes every stored date an exact offset from it.
    const platform::Date now{800000000};
    const double hour = 3600;
    struct Case {
        std::optional<double> lastSeenAgo;
        std::optional<double> offSaidAgo;
        KeyboardPermission::State expected;
    };
    // Each row holds how many seconds ago the keyboard was last seen and how many seconds ago full
    // access was reported off. A sighting under a day old, or one in the future, reads as On,
    // while one 24 hours or more old reads as LastSeen with its date. No sighting reads as Off. An
    // off report at or after the last sighting gives Off, and an earlier one leaves On.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, KeyboardPermission::Off{}},
        {hour, std::nullopt, KeyboardPermission::On{}},
        {72 * hour, std::nullopt, KeyboardPermission::LastSeen{now.adding(-72 * hour)}},
        {24 * hour, std::nullopt, KeyboardPermission::LastSeen{now.adding(-24 * hour)}},
        {-hour, std::nullopt, KeyboardPermission::On{}},  // seen "in the future"
        {hour, hour / 2, KeyboardPermission::Off{}},
        {hour, hour, KeyboardPermission::Off{}},  // said at the same moment
        {hour, 2 * hour, KeyboardPermission::On{}},
        {std::nullopt, hour, KeyboardPermission::Off{}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // A missing offset clears the stored date, so no row inherits a date from the row before
        // it.
        settings.setKeyboardLastSeen(c.lastSeenAgo ? std::optional(now.adding(-*c.lastSeenAgo)) : std::nullopt);
        settings.setFullAccessOffSaidAt(c.offSaidAgo ? std::optional(now.adding(-*c.offSaidAgo)) : std::nullopt);
        EXPECT_EQ(KeyboardPermission::state(settings, now), c.expected) << i;
    }
    EXPECT_EQ(KeyboardPermission::link, "permissions");
}

}  // namespace
}  // namespace velmoran
