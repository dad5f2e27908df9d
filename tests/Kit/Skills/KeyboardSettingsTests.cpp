/*
 * Tests KeyboardSettings, a typed view over a platform Defaults suite kept in a temporary home. A
 * table of rows checks every plain setting the same way: its fresh default, that reading stores
 * nothing, the raw value a write stores, and that a value of the wrong kind reads as the default.
 * Separate tests cover fallbacks to older keys, how enumerations and integers are read, the photo
 * theme's JSON, derived values such as shownLight and usesDeepgram, language inference from
 * keyboards, and the fallback suite. Rows rely on the suite being empty at each start, so every
 * row removes its key before the next one runs.
 */
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using platform::Date;
using platform::DefaultsValue;

// These overloads turn each setting type into text, so a single string comparison in the row table
// can check readings of any type. Enums use their raw value, a date uses its seconds since 2001
// (or "none"), and lists are written as JSON arrays.
std::string text(bool value) { return value ? "true" : "false"; }
template <typename E>
std::string text(E value)
    requires std::is_enum_v<E>
{
    return std::string(rawValue(value));
}
std::string text(const std::optional<Date>& date) {
    return date ? std::to_string(date->secondsSince2001) : "none";
}
std::string text(const std::vector<std::string>& list) { return nlohmann::json(list).dump(); }
// A refinement is written as its kind's raw value, or as "skill:" followed by its skill id,
// matching the strings the setter stores.
std::string text(const std::vector<Refinement>& list) {
    std::vector<std::string> names;
    for (const auto& r : list) names.push_back(r.asKind() ? std::string(rawValue(*r.asKind())) : "skill:" + *r.skillID());
    return text(names);
}

class KeyboardSettingsTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the temporary home exists before
    // shared() picks where its suite lives.
    testing::TempHome home;
    KeyboardSettings settings = KeyboardSettings::shared();
    platform::Defaults& defaults() { return *settings.defaults(); }
};

// One row per setting: its key, its reading as text, the value a fresh suite
// reads, a write, and what that write stores under the key.
struct SettingRow {
    // Holds the defaults key that the setting reads and writes. It also labels failures.
    std::string key;
    // Reads the setting and renders it through text() so that it can be compared with fresh.
    std::function<std::string(const KeyboardSettings&)> read;
    std::string fresh;
    // Writes a value that differs from the fresh one, so the reading changes once it has been
    // written.
    std::function<void(const KeyboardSettings&)> write;
    // Holds the exact raw value the write must leave under key.
    DefaultsValue stored;
};

std::vector<SettingRow> rows() {
    using S = const KeyboardSettings&;
    const Date when{800000000.5};
    const std::string whenText = text(std::optional<Date>(when));
    auto boolRow = [](std::string key, bool (KeyboardSettings::*get)() const,
                      void (KeyboardSettings::*set)(bool) const, bool fresh) {
        // Writes the negation of the fresh value, so the stored value is always the opposite of
        // the default and the read-after-write check can detect it.
        return SettingRow{key, [get](S s) { return text((s.*get)()); }, text(fresh),
                          [set, fresh](S s) { (s.*set)(!fresh); }, DefaultsValue(!fresh)};
    };
    auto dateRow = [&](std::string key, std::optional<Date> (KeyboardSettings::*get)() const,
                       void (KeyboardSettings::*set)(std::optional<Date>) const) {
        // A date setting has no date when fresh. The write stores the fixed date when as a Date
        // value.
        return SettingRow{key, [get](S s) { return text((s.*get)()); }, "none",
                          [set, when](S s) { (s.*set)(when); }, DefaultsValue(when)};
    };
    return {
        boolRow("shareUsage", &KeyboardSettings::shareUsage, &KeyboardSettings::setShareUsage, true),
        boolRow("autoCapitalize", &KeyboardSettings::autoCapitalize, &KeyboardSettings::setAutoCapitalize, true),
        boolRow("periodShortcut", &KeyboardSettings::periodShortcut, &KeyboardSettings::setPeriodShortcut, true),
        boolRow("autocorrect", &KeyboardSettings::autocorrect, &KeyboardSettings::setAutocorrect, true),
        boolRow("predictiveText", &KeyboardSettings::predictiveText, &KeyboardSettings::setPredictiveText, true),
        boolRow("characterPreview", &KeyboardSettings::characterPreview, &KeyboardSettings::setCharacterPreview, false),
        boolRow("haptics", &KeyboardSettings::haptics, &KeyboardSettings::setHaptics, true),
        boolRow("keySounds", &KeyboardSettings::keySounds, &KeyboardSettings::setKeySounds, false),
        boolRow("alwaysUppercase", &KeyboardSettings::alwaysUppercase, &KeyboardSettings::setAlwaysUppercase, false),
        boolRow("keyAlternates", &KeyboardSettings::keyAlternates, &KeyboardSettings::setKeyAlternates, true),
        boolRow("keyHints", &KeyboardSettings::keyHints, &KeyboardSettings::setKeyHints, false),
        boolRow("spaceTrackpad", &KeyboardSettings::spaceTrackpad, &KeyboardSettings::setSpaceTrackpad, true),
        boolRow("deleteRestoresTyped", &KeyboardSettings::deleteRestoresTyped,
                &KeyboardSettings::setDeleteRestoresTyped, true),
        boolRow("touchLearning", &KeyboardSettings::touchLearning, &KeyboardSettings::setTouchLearning, true),
        boolRow("voiceTyping", &KeyboardSettings::voiceTyping, &KeyboardSettings::setVoiceTyping, true),
        boolRow("voiceWritesAsHeard", &KeyboardSettings::voiceWritesAsHeard,
                &KeyboardSettings::setVoiceWritesAsHeard, false),
        boolRow("voiceCleansUp", &KeyboardSettings::voiceCleansUp, &KeyboardSettings::setVoiceCleansUp, false),
        dateRow("keyboardLastSeen", &KeyboardSettings::keyboardLastSeen, &KeyboardSettings::setKeyboardLastSeen),
        dateRow("fullAccessOffSaidAt", &KeyboardSettings::fullAccessOffSaidAt,
                &KeyboardSettings::setFullAccessOffSaidAt),
        dateRow("touchLearningResetAt", &KeyboardSettings::touchLearningResetAt,
                &KeyboardSettings::setTouchLearningResetAt),
        dateRow("voiceDeepgramAgreedAt", &KeyboardSettings::voiceDeepgramAgreedAt,
                &KeyboardSettings::setVoiceDeepgramAgreedAt),
        {"languages", [](S s) { return text(s.languages()); }, R"(["en"])",
         [](S s) { s.setLanguages({"ko", "en"}); }, DefaultsValue::strings({"ko", "en"})},
        boolRow("languagesChosen", &KeyboardSettings::languagesChosen, &KeyboardSettings::setLanguagesChosen, false),
        {"keyboardLayouts",
         [](S s) {
             // Layout choices are rendered as "code=layout;" pairs. An empty string means that no
             // choice is stored.
             std::string shown;
             for (const auto& [code, layout] : s.layoutChoices()) shown += code + "=" + layout + ";";
             return shown;
         },
         "", [](S s) { s.setLayoutChoices({{"ko", "dubeolsik"}}); },
         DefaultsValue(DefaultsValue::Dictionary{{"ko", DefaultsValue("dubeolsik")}})},
        {"keyboardTheme", [](S s) { return s.keyboardThemeID(); }, "system",
         [](S s) { s.setKeyboardThemeID("photo"); }, DefaultsValue("photo")},
        {"keyboardTintFill", [](S s) { return text(s.keyboardTintFill()); }, "bottom",
         [](S s) { s.setKeyboardTintFill(KeyboardTintFill::full); }, DefaultsValue("full")},
        {"languageSwitching", [](S s) { return text(s.languageSwitching()); }, "automatic",
         [](S s) { s.setLanguageSwitching(LanguageSwitching::offer); }, DefaultsValue("offer")},
        {"spaceBarHint", [](S s) { return text(s.spaceBarHint()); }, "mark",
         [](S s) { s.setSpaceBarHint(SpaceBarHint::none); }, DefaultsValue("none")},
        {"skillKeyHint", [](S s) { return text(s.skillKeyHint()); }, "dot",
         [](S s) { s.setSkillKeyHint(SkillKeyHint::brighter); }, DefaultsValue("brighter")},
        {"lightPalette", [](S s) { return text(s.lightPalette()); }, "redder",
         [](S s) { s.setLightPalette(LightPalette::teal); }, DefaultsValue("teal")},
        {"clipboardRetention", [](S s) { return std::to_string(rawValue(s.clipboardRetention())); }, "7",
         [](S s) { s.setClipboardRetention(ClipRetention::month); }, DefaultsValue(30)},
        {"lastClipboardChange", [](S s) { return std::to_string(s.lastClipboardChange()); }, "0",
         [](S s) { s.setLastClipboardChange(12); }, DefaultsValue(12)},
        {"keyLabelWeight", [](S s) { return text(s.keyLabelWeight()); }, "regular",
         [](S s) { s.setKeyLabelWeight(KeyLabelWeight::semibold); }, DefaultsValue("semibold")},
        {"hapticStrength", [](S s) { return text(s.hapticStrength()); }, "medium",
         [](S s) { s.setHapticStrength(HapticStrength::high); }, DefaultsValue("high")},
        {"voiceEngine", [](S s) { return text(s.voiceEngine()); }, "iphone",
         [](S s) { s.setVoiceEngine(VoiceEngine::deepgram); }, DefaultsValue("deepgram")},
        {"voiceRoute", [](S s) { return text(s.voiceRoute()); }, "keyboard",
         [](S s) { s.setVoiceRoute(VoiceRoute::app); }, DefaultsValue("app")},
        {"voiceSilence", [](S s) { return text(s.voiceSilence()); }, "halfMinute",
         [](S s) { s.setVoiceSilence(VoiceSilence::never); }, DefaultsValue("never")},
        {"voiceLook", [](S s) { return text(s.voiceLook()); }, "wave",
         [](S s) { s.setVoiceLook(VoiceLook::words); }, DefaultsValue("words")},
        {"voiceSession", [](S s) { return text(s.voiceSession()); }, "fiveMinutes",
         [](S s) { s.setVoiceSession(VoiceSession::untilOff); }, DefaultsValue("untilOff")},
        {"dictationRules", [](S s) { return nlohmann::json(s.dictationRules()).dump(); },
         R"({"dates":"asSaid","dropFillers":true,"dropRepeats":true,"smallNumbersAsWords":false,"spokenPunctuation":false,"words":[]})",
         [](S s) {
             // Only the date style changes from the defaults. The stored JSON therefore differs
             // from the fresh rendering only in "dates", and it is kept as Data, not as a
             // dictionary.
             DictationRules rules;
             rules.dates = DictationRules::DateStyle::iso;
             s.setDictationRules(rules);
         },
         DefaultsValue::Data{
             R"({"dates":"iso","dropFillers":true,"dropRepeats":true,"smallNumbersAsWords":false,"spokenPunctuation":false,"words":[]})"}},
        {"resultButtons", [](S s) { return text(s.resultButtons()); },
         R"(["shorter","longer","formal","friendlier","translate","again"])",
         [](S s) { s.setResultButtons({Refinement::kind(Refinement::Kind::longer), Refinement::skill("xyz")}); },
         DefaultsValue::strings({"longer", "skill:xyz"})},
        {"chosenLanguage", [](S s) { return s.chosenLanguage().value_or("none"); }, "none",
         [](S s) { s.setChosenLanguage("ko"); }, DefaultsValue("ko")},
    };
}

// The simulator variable is removed so that the keyHints default follows a machine that is not an
// iPad, which gives false.
TEST_F(KeyboardSettingsTest, EverySettingReadsItsDefaultAndStoresItsRawForm) {
    ::unsetenv("SIMULATOR_MODEL_IDENTIFIER");
    // The steps run in order for each row: fresh read, no key stored, write, exact raw value,
    // exactly one key in the suite, changed reading, bytes of the wrong kind read as the default,
    // then removal. The removal keeps the suite empty, so the one-key check holds for the next
    // row.
    for (const auto& row : rows()) {
        EXPECT_EQ(row.read(settings), row.fresh) << row.key;
        EXPECT_FALSE(defaults().object(row.key)) << row.key << ": reading must not write";
        row.write(settings);
        auto stored = defaults().object(row.key);
        ASSERT_TRUE(stored) << row.key;
        EXPECT_EQ(*stored, row.stored) << row.key;
        EXPECT_EQ(defaults().all().size(), 1u) << row.key << ": a setter writes only its own key";
        EXPECT_NE(row.read(settings), row.fresh) << row.key;
        // A value of the wrong kind reads as the default again.
        defaults().set(row.key, DefaultsValue::Data{"bytes"});
        EXPECT_EQ(row.read(settings), row.fresh) << row.key;
        defaults().remove(row.key);
    }
}

// haptics and characterPreview accept only a stored boolean, so any text gives their default.
// keySounds uses the platform's own conversion, which reads "YES" as true, and the integer reader
// likewise turns the text "41" into 41.
TEST_F(KeyboardSettingsTest, ObjectAndPlatformBooleansReadTextDifferently) {
    defaults().set("haptics", "nonsense");
    defaults().set("characterPreview", "YES");
    defaults().set("keySounds", "YES");
    EXPECT_TRUE(settings.haptics());             // not a boolean: its default
    EXPECT_FALSE(settings.characterPreview());   // not a boolean: its default
    EXPECT_TRUE(settings.keySounds());           // the platform's reading
    defaults().set("lastClipboardChange", "41");
    EXPECT_EQ(settings.lastClipboardChange(), 41);
}

// Enumerations match raw values exactly, including case. Unknown text or a number reads as the
// default.
TEST_F(KeyboardSettingsTest, UnknownEnumerationTextsReadAsDefaults) {
    defaults().set("spaceBarHint", "Mark");
    defaults().set("voiceEngine", "cloud");
    defaults().set("lightPalette", 3);
    EXPECT_EQ(settings.spaceBarHint(), SpaceBarHint::mark);
    EXPECT_EQ(settings.voiceEngine(), VoiceEngine::iphone);
    EXPECT_EQ(settings.lightPalette(), LightPalette::redder);
}

// While keyboardTheme is absent, the older keyboardTint key supplies the theme id. Setting the new
// key leaves the old one in place.
TEST_F(KeyboardSettingsTest, ThemeIDFallsBackToTheOlderTintKey) {
    defaults().set("keyboardTint", "teal");
    EXPECT_EQ(settings.keyboardThemeID(), "teal");
    settings.setKeyboardThemeID("photo");
    EXPECT_EQ(settings.keyboardThemeID(), "photo");
    EXPECT_EQ(defaults().string("keyboardTint"), "teal");
}

// The older switchLanguage key is used only when it holds a real boolean: false gives off, and the
// text "no" is ignored, which gives automatic. Once languageSwitching is present, the old key is
// no longer read; the stored text "sometimes" reads as offer. The setter writes only the new key.
TEST_F(KeyboardSettingsTest, LanguageSwitchingFallsBackToTheOlderBoolean) {
    defaults().set("switchLanguage", false);
    EXPECT_EQ(settings.languageSwitching(), LanguageSwitching::off);
    defaults().set("switchLanguage", "no");
    EXPECT_EQ(settings.languageSwitching(), LanguageSwitching::automatic);
    defaults().set("languageSwitching", "sometimes");
    EXPECT_EQ(settings.languageSwitching(), LanguageSwitching::offer);
    settings.setLanguageSwitching(LanguageSwitching::off);
    EXPECT_EQ(defaults().string("switchLanguage"), "no");  // never written
}

// Only an integer equal to a known day count selects a retention. 30, 0 and 1 map directly, while
// 5, the text "30" and the double 30.0 all read as the default week.
TEST_F(KeyboardSettingsTest, ClipboardRetentionReadsOnlyIntegerDays) {
    const std::vector<std::pair<DefaultsValue, ClipRetention>> cases{
        {30, ClipRetention::month}, {0, ClipRetention::off}, {1, ClipRetention::day},
        {5, ClipRetention::week},   {"30", ClipRetention::week}, {30.0, ClipRetention::week}};
    for (const auto& [value, expected] : cases) {
        defaults().set("clipboardRetention", value);
        EXPECT_EQ(settings.clipboardRetention(), expected);
    }
}

// The first read makes a lowercase hex UUID with a dash at index 8 and stores it under
// analyticsID. A second shared() instance reads the same value back.
TEST_F(KeyboardSettingsTest, AnalyticsIDIsMadeOnceAndKept) {
    const std::string id = settings.analyticsID();
    ASSERT_EQ(id.size(), 36u);
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << id;
    EXPECT_EQ(id[8], '-');
    EXPECT_EQ(KeyboardSettings::shared().analyticsID(), id);
    EXPECT_EQ(defaults().string("analyticsID"), id);
}

// Provides a photo theme with every field filled in, so round-trip and equality checks cover the
// whole structure, including stats.
ThemePhoto beachPhoto() {
    return ThemePhoto{"photo-1765000000000.jpg", "photo-source-1765000000000.jpg", 0.4, 0.3,
                      ThemePhoto::Stats{ThemeColor::fromHex("#336699"), ThemeColor::fromHex("#102030"), 0.02, 0.8,
                                        0.01, 0.5}};
}

// The photo is stored as JSON Data, with colours written as hex text. Data without the fields the
// setter writes, or Data that is not JSON at all, reads as no photo. Setting nullopt removes the
// key instead of storing an empty value.
TEST_F(KeyboardSettingsTest, ThemePhotoIsStoredAsJsonDataAndBadDataReadsAsNone) {
    const ThemePhoto photo = beachPhoto();
    settings.setKeyboardPhoto(photo);
    auto data = defaults().data("keyboardPhoto");
    ASSERT_TRUE(data);
    EXPECT_EQ(nlohmann::json::parse(data->bytes)["file"], "photo-1765000000000.jpg");
    EXPECT_EQ(nlohmann::json::parse(data->bytes)["stats"]["mean"], "#336699");
    EXPECT_EQ(settings.keyboardPhoto(), photo);
    // The early form, without the maker's fields, is no photo.
    defaults().set("keyboardPhoto", DefaultsValue::Data{R"({"file":"beach.jpg","glow":"amber"})"});
    EXPECT_FALSE(settings.keyboardPhoto());
    defaults().set("keyboardPhoto", DefaultsValue::Data{"{not json"});
    EXPECT_FALSE(settings.keyboardPhoto());
    settings.setKeyboardPhoto(std::nullopt);
    EXPECT_FALSE(defaults().object("keyboardPhoto"));
}

// A palette stored under lightPalette always wins. Without one, a theme that has its own glow
// (teal) supplies the palette, and the default theme or the photo theme falls back to the default
// palette, redder.
TEST_F(KeyboardSettingsTest, ShownLightPrefersAChosenPaletteThenTheThemesGlow) {
    EXPECT_EQ(settings.shownLight(), LightPalette::redder);
    settings.setKeyboardThemeID("teal");
    EXPECT_EQ(settings.shownLight(), LightPalette::teal);
    // The photo theme has no glow of its own: the stored palette shows.
    settings.setKeyboardThemeID("photo");
    settings.setKeyboardPhoto(beachPhoto());
    EXPECT_EQ(settings.keyboardTheme().photo, beachPhoto());
    EXPECT_EQ(settings.shownLight(), LightPalette::redder);
    settings.setKeyboardThemeID("teal");
    // Any stored text, even an unknown one, counts as a chosen palette. It reads as the default
    // redder, so it hides teal's glow.
    defaults().set("lightPalette", "unknown");  // any stored text wins, read as the default
    EXPECT_EQ(settings.shownLight(), LightPalette::redder);
    settings.setLightPalette(LightPalette::blue);
    EXPECT_EQ(settings.shownLight(), LightPalette::blue);
}

// keyboardCameUp records keyboardLastSeen only when full access is on. A later call without full
// access leaves the earlier date in place. A date 23 hours old counts as seen lately and one 25
// hours old does not. usesDeepgram needs both VoiceEngine::deepgram and an agreement date.
TEST_F(KeyboardSettingsTest, FullAccessAndDeepgramDerivedValues) {
    const Date now = Date::now();
    settings.keyboardCameUp(false, now);
    EXPECT_FALSE(settings.keyboardLastSeen());
    settings.keyboardCameUp(true, now.adding(-23 * 3600));
    EXPECT_TRUE(settings.fullAccessSeenLately());
    settings.keyboardCameUp(false, now);
    EXPECT_EQ(settings.keyboardLastSeen(), now.adding(-23 * 3600));
    settings.setKeyboardLastSeen(now.adding(-25 * 3600));
    EXPECT_FALSE(settings.fullAccessSeenLately());

    settings.setVoiceEngine(VoiceEngine::deepgram);
    EXPECT_FALSE(settings.usesDeepgram());
    settings.setVoiceDeepgramAgreedAt(now);
    EXPECT_TRUE(settings.usesDeepgram());
    settings.setVoiceEngine(VoiceEngine::iphone);
    EXPECT_FALSE(settings.usesDeepgram());
}

// onIPad reads SIMULATOR_MODEL_IDENTIFIER, and the keyHints default follows it: "iPad13,4" counts
// as an iPad while "ipad" does not. With the variable unset, the host machine itself decides.
TEST_F(KeyboardSettingsTest, KeyHintsDefaultFollowsTheDevice) {
    ::setenv("SIMULATOR_MODEL_IDENTIFIER", "iPad13,4", 1);
    EXPECT_TRUE(KeyboardSettings::onIPad());
    EXPECT_TRUE(settings.keyHints());
    ::setenv("SIMULATOR_MODEL_IDENTIFIER", "ipad", 1);
    EXPECT_FALSE(settings.keyHints());
    ::unsetenv("SIMULATOR_MODEL_IDENTIFIER");
    EXPECT_FALSE(KeyboardSettings::onIPad());  // this machine is no iPad
}

// settleLanguages writes ["en"] only when the key is absent. An empty list that is already stored
// stays empty.
TEST_F(KeyboardSettingsTest, SettleLanguagesOnlyFillsAnAbsentKey) {
    settings.settleLanguages();
    EXPECT_EQ(defaults().stringArray("languages"), std::vector<std::string>{"en"});
    settings.setLanguages({});
    settings.settleLanguages();
    EXPECT_EQ(settings.languages(), std::vector<std::string>{});
}

// Keyboard identifiers come before system languages, and repeats of a language are dropped: in the
// fourth case only ja is added after ko and en. "emoji" and bundle-style identifiers add nothing,
// and an empty result becomes en. Unknown codes such as xx are kept. tl becomes fil, and every
// Chinese variant becomes the bare zh.
TEST(KeyboardSettingsLanguages, FromKeyboardsAndSystemLanguages) {
    struct Case {
        std::vector<std::string> keyboards;
        std::vector<std::string> system;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {{"emoji"}, {}, {"en"}},
        {{}, {}, {"en"}},
        {{"en_GB@sw=QWERTY", "en_US@sw=QWERTY"}, {"en-US"}, {"en-GB"}},
        {{"ko_KR@sw=QWERTY-Korean", "en_US@sw=QWERTY"}, {"ja-JP", "en-GB"}, {"ko", "en", "ja"}},
        {{"xx_YY@sw=Unknown", "com.example.keyboard"}, {"zh-Hans-CN", "english"}, {"xx", "zh"}},
        {{"tl_PH", "vi_VN@sw=Telex"}, {}, {"fil", "vi"}},
        // The catalogue has no Chinese: a Chinese keyboard is its bare language.
        {{"zh_Hant-Pinyin@sw=Pinyin"}, {"zh-Hans-CN"}, {"zh"}},
        {{"zh_Hans_HK@sw=Pinyin"}, {}, {"zh"}},
        {{"zh_TW@sw=Zhuyin"}, {}, {"zh"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeyboardSettings::languagesFromKeyboards(c.keyboards, c.system), c.expected);
    }
    // Unlike languagesFromKeyboards, these suggestions leave out xx, zh and ja, and they also
    // leave out fr, which the third argument lists.
    EXPECT_EQ(KeyboardSettings::suggestedLanguages({"xx_YY", "ko_KR", "fr_FR"}, {"en-US"}, {"fr"}),
              (std::vector<std::string>{"ko", "en"}));
    EXPECT_EQ(KeyboardSettings::suggestedLanguages({"zh_TW@sw=Zhuyin", "en_GB"}, {"ja-JP"}, {}),
              (std::vector<std::string>{"en-GB"}));
}

// Reading drops repeats and unknown kinds such as "louder", and it keeps "skill:" with an empty
// id. An empty list stays empty, but an array holding a non-string reads as the standard buttons.
TEST_F(KeyboardSettingsTest, ResultButtonsReadCleanly) {
    defaults().set("resultButtons", DefaultsValue::strings({"formal", "skill:abc", "formal", "louder", "skill:"}));
    auto buttons = settings.resultButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0], Refinement::kind(Refinement::Kind::formal));
    EXPECT_EQ(buttons[1], Refinement::skill("abc"));
    EXPECT_EQ(buttons[2], Refinement::skill(""));
    defaults().set("resultButtons", DefaultsValue::strings({}));
    EXPECT_TRUE(settings.resultButtons().empty());
    defaults().set("resultButtons", DefaultsValue::Array{"formal", 3});
    EXPECT_EQ(settings.resultButtons(), Refinement::standard());
    // Writing keeps repeats; reading drops them.
    settings.setResultButtons({Refinement::skill("a"), Refinement::skill("a")});
    EXPECT_EQ(defaults().stringArray("resultButtons"), (std::vector<std::string>{"skill:a", "skill:a"}));
    EXPECT_EQ(settings.resultButtons().size(), 1u);
}

// The chosen language comes from AppleLanguages in the host app's own suite. With no such value
// nothing is chosen. The list ["ko-KR"] with the host's languages ko and en gives "ko".
TEST_F(KeyboardSettingsTest, NoteChosenLanguageFollowsTheHostAppsOwnSettings) {
    KeyboardSettings::HostApp app{"app.velmoran.host", {"ko", "en"}};
    settings.noteChosenLanguage(app);
    EXPECT_FALSE(settings.chosenLanguage());  // no per-app language chosen

    auto own = platform::Defaults::suite("app.velmoran.host");
    own->set("AppleLanguages", DefaultsValue::strings({"ko-KR"}));
    settings.noteChosenLanguage(app);
    EXPECT_EQ(settings.chosenLanguage(), "ko");

    // The same situation again writes nothing.
    int writes = 0;
    // Counts writes to chosenLanguage, so the test can show that a repeated call in an unchanged
    // situation stores nothing.
    auto observation = defaults().observe("chosenLanguage", [&] { ++writes; });
    settings.noteChosenLanguage(app);
    EXPECT_EQ(writes, 0);

    // A plain string is not a list, so the choice is cleared by removing the key. That is one
    // write, and repeating the call writes nothing more.
    own->set("AppleLanguages", "ko");  // not a list: no choice
    settings.noteChosenLanguage(app);
    EXPECT_FALSE(defaults().object("chosenLanguage"));
    EXPECT_EQ(writes, 1);
    settings.noteChosenLanguage(app);
    EXPECT_EQ(writes, 1);
}

// shared() normally uses the group container under the home. When a plain file sits at that path,
// it falls back to the standard suite's file, which still reads and writes.
TEST_F(KeyboardSettingsTest, SharedFallsBackToTheStandardSuite) {
    EXPECT_EQ(settings.defaults()->file(),
              home.path() / "group.app.velmoran" / "defaults" / "group.app.velmoran.json");
    std::ofstream(home.path() / "group.app.velmoran-blocker") << "";
    std::filesystem::remove_all(home.path() / "group.app.velmoran");
    std::filesystem::rename(home.path() / "group.app.velmoran-blocker", home.path() / "group.app.velmoran");
    auto fallback = KeyboardSettings::shared();
    EXPECT_EQ(fallback.defaults()->file(), home.path() / "defaults" / "app.velmoran.json");
    fallback.setHaptics(false);
    EXPECT_FALSE(fallback.haptics());
}

// Without a suite, setters do nothing and getters return defaults. analyticsID still returns a
// 36-character id, though nothing stores it.
TEST(KeyboardSettingsWithoutSuite, ReadsDefaultsAndWritesNothing) {
    KeyboardSettings none(nullptr);
    none.setHaptics(false);
    EXPECT_TRUE(none.haptics());
    EXPECT_EQ(none.languages(), std::vector<std::string>{"en"});
    EXPECT_EQ(none.analyticsID().size(), 36u);
}

}  // namespace
}  // namespace velmoran
