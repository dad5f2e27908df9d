#pragma once
// The one typed store of the user's settings: a thin value over a defaults
// suite. Every setting is read from the suite and written to it on each use;
// nothing is cached here, so what another process wrote is seen at once. An
// absent key, or a value of the wrong kind, reads as the setting's default;
// enumerations are stored as their raw text; setting "nothing" removes a key.
// No operation fails: a store without a suite reads defaults and writes nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Design/KeyboardTheme.hpp"
#include "VelmoranKit/Design/LightPalette.hpp"
#include "VelmoranKit/Design/ThemePhoto.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Keyboard/LanguageSwitching.hpp"
#include "VelmoranKit/Records/ClipRetention.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"
#include "VelmoranKit/Voice/DictationRules.hpp"
#include "VelmoranKit/Voice/VoiceRoute.hpp"

namespace velmoran {

class KeyboardSettings {
public:
    // The store over the app group's suite "group.app.velmoran"; over the
    // standard suite when that cannot be opened. A new value on every call.
    static KeyboardSettings shared();
    explicit KeyboardSettings(std::shared_ptr<platform::Defaults> defaults) : defaults_(std::move(defaults)) {}
    const std::shared_ptr<platform::Defaults>& defaults() const { return defaults_; }

    // --- usage ---------------------------------------------------------------
    bool shareUsage() const;
    void setShareUsage(bool value) const;
    // Whether the crossover engine weighs readings with downloaded letter packs.
    bool chatLetters() const;
    void setChatLetters(bool value) const;
    // A lower-case UUID made and stored by the first read.
    std::string analyticsID() const;

    // --- typing ----------------------------------------------------------------
    std::vector<std::string> languages() const;
    void setLanguages(const std::vector<std::string>& value) const;
    // The languages the catalogue knows among `languages`, in order; "en"
    // alone when none remain.
    std::vector<KeyboardLanguage> typedLanguages() const;
    // The keyboard's layout choice per language code ("keyboardLayouts"):
    // empty unless the stored value is a dictionary of texts.
    std::map<std::string, std::string> layoutChoices() const;
    void setLayoutChoices(const std::map<std::string, std::string>& value) const;
    // Whether the user chose the typing languages explicitly.
    bool languagesChosen() const;
    void setLanguagesChosen(bool value) const;
    bool autoCapitalize() const;
    void setAutoCapitalize(bool value) const;
    bool periodShortcut() const;
    void setPeriodShortcut(bool value) const;
    bool autocorrect() const;
    void setAutocorrect(bool value) const;
    bool predictiveText() const;
    void setPredictiveText(bool value) const;
    bool characterPreview() const;
    void setCharacterPreview(bool value) const;
    bool haptics() const;
    void setHaptics(bool value) const;
    bool keySounds() const;
    void setKeySounds(bool value) const;
    std::optional<platform::Date> keyboardLastSeen() const;
    void setKeyboardLastSeen(std::optional<platform::Date> value) const;
    std::optional<platform::Date> fullAccessOffSaidAt() const;
    void setFullAccessOffSaidAt(std::optional<platform::Date> value) const;

    // --- looks -----------------------------------------------------------------
    // "keyboardTheme", else the older "keyboardTint" (read, never written), else "system".
    std::string keyboardThemeID() const;
    void setKeyboardThemeID(std::string_view value) const;
    std::optional<ThemePhoto> keyboardPhoto() const;
    void setKeyboardPhoto(const std::optional<ThemePhoto>& value) const;
    KeyboardTintFill keyboardTintFill() const;
    void setKeyboardTintFill(KeyboardTintFill value) const;
    // "languageSwitching", else the older "switchLanguage" boolean (read, never written).
    LanguageSwitching languageSwitching() const;
    void setLanguageSwitching(LanguageSwitching value) const;
    SpaceBarHint spaceBarHint() const;
    void setSpaceBarHint(SpaceBarHint value) const;
    SkillKeyHint skillKeyHint() const;
    void setSkillKeyHint(SkillKeyHint value) const;
    LightPalette lightPalette() const;
    void setLightPalette(LightPalette value) const;
    ClipRetention clipboardRetention() const;
    void setClipboardRetention(ClipRetention value) const;
    // How long the run and voice histories keep records ("runHistoryDays",
    // "voiceHistoryDays"): off until set; a number that names no retention
    // reads as off.
    ClipRetention runHistory() const;
    void setRunHistory(ClipRetention value) const;
    ClipRetention voiceHistory() const;
    void setVoiceHistory(ClipRetention value) const;
    std::int64_t lastClipboardChange() const;
    // The paste permission: whether the person allowed the keyboard to read
    // the pasteboard on its own ("pasteAllowedAt"), kept up through a trip to
    // the system settings ("pasteSettingsOpenedAt", "pasteSettingsLeft").
    std::optional<platform::Date> pasteAllowedAt() const;
    void setPasteAllowedAt(std::optional<platform::Date> value) const;
    std::optional<platform::Date> pasteSettingsOpenedAt() const;
    void setPasteSettingsOpenedAt(std::optional<platform::Date> value) const;
    bool pasteAllowed() const { return pasteAllowedAt().has_value(); }
    void openingPasteSettings(platform::Date at) const;
    void leftForPasteSettings() const;
    // True, and allowed from `at`, only after the keyboard went away while
    // the person was sent to the settings.
    bool backFromPasteSettings(platform::Date at) const;
    void pasteHeldBack() const;
    void setLastClipboardChange(std::int64_t value) const;
    KeyLabelWeight keyLabelWeight() const;
    void setKeyLabelWeight(KeyLabelWeight value) const;
    bool alwaysUppercase() const;
    void setAlwaysUppercase(bool value) const;
    bool keyAlternates() const;
    void setKeyAlternates(bool value) const;
    // Unset: true on an iPad only.
    bool keyHints() const;
    void setKeyHints(bool value) const;
    bool spaceTrackpad() const;
    void setSpaceTrackpad(bool value) const;
    HapticStrength hapticStrength() const;
    void setHapticStrength(HapticStrength value) const;
    bool deleteRestoresTyped() const;
    void setDeleteRestoresTyped(bool value) const;
    bool touchLearning() const;
    void setTouchLearning(bool value) const;
    std::optional<platform::Date> touchLearningResetAt() const;
    void setTouchLearningResetAt(std::optional<platform::Date> value) const;

    // --- voice -----------------------------------------------------------------
    bool voiceTyping() const;
    void setVoiceTyping(bool value) const;
    VoiceEngine voiceEngine() const;
    void setVoiceEngine(VoiceEngine value) const;
    std::optional<platform::Date> voiceDeepgramAgreedAt() const;
    void setVoiceDeepgramAgreedAt(std::optional<platform::Date> value) const;
    VoiceRoute voiceRoute() const;
    void setVoiceRoute(VoiceRoute value) const;
    VoiceSilence voiceSilence() const;
    void setVoiceSilence(VoiceSilence value) const;
    VoiceLook voiceLook() const;
    void setVoiceLook(VoiceLook value) const;
    bool voiceWritesAsHeard() const;
    void setVoiceWritesAsHeard(bool value) const;
    bool voiceCleansUp() const;
    void setVoiceCleansUp(bool value) const;
    VoiceSession voiceSession() const;
    void setVoiceSession(VoiceSession value) const;
    // JSON data under "dictationRules"; absent or unreadable reads as the
    // default record. Decoded anew on every read.
    DictationRules dictationRules() const;
    void setDictationRules(const DictationRules& value) const;

    // --- result buttons ----------------------------------------------------------
    // Unset: Refinement::standard(). Reading drops unknown texts and repeats.
    std::vector<Refinement> resultButtons() const;
    // Stored as texts ("formal", "skill:<id>"), in order, repeats and all.
    void setResultButtons(const std::vector<Refinement>& value) const;

    // --- interface language ----------------------------------------------------
    // The localization the host app runs in when the user chose one for it.
    std::optional<std::string> chosenLanguage() const;
    void setChosenLanguage(const std::optional<std::string>& value) const;
    // What the host app knows of itself: its identifier (whose own defaults
    // suite holds "AppleLanguages" when the user chose a language for the app)
    // and its preferred localizations, best first.
    struct HostApp {
        std::optional<std::string> identifier;
        std::vector<std::string> preferredLocalizations;
    };
    // Notes the language the user chose for the host app, or removes the note;
    // writes nothing when the stored note already says the same.
    void noteChosenLanguage(const HostApp& app) const;

    // --- map links ---------------------------------------------------------------
    // The map service links are made for; unset or unknown reads as Apple Maps.
    MapLinks mapLinks() const;
    void setMapLinks(MapLinks value) const;

    // --- derived values ----------------------------------------------------------
    KeyboardTheme keyboardTheme() const;
    // The light the keyboard shows: a chosen palette, else the theme's glow,
    // else the default palette.
    LightPalette shownLight() const;
    // Full access seen less than a day before now.
    bool fullAccessSeenLately() const;
    bool usesDeepgram() const;
    // Whether this device is an iPad (the machine name, or the simulator's
    // model, begins with "iPad").
    static bool onIPad();

    // --- operations ----------------------------------------------------------------
    // With full access, notes `at` as when the keyboard was last seen.
    void keyboardCameUp(bool fullAccess, platform::Date at) const;
    // Stores ["en"] when nothing at all is stored under "languages".
    void settleLanguages() const;
    // The typing languages to offer a new user: keyboards' languages first,
    // then the system's, one per base language; ["en"] when none.
    static std::vector<std::string> languagesFromKeyboards(const std::vector<std::string>& keyboards,
                                                           const std::vector<std::string>& systemLanguages);
    // Those the keyboard's catalogue knows and that are not already `on`.
    static std::vector<std::string> suggestedLanguages(const std::vector<std::string>& keyboards,
                                                       const std::vector<std::string>& systemLanguages,
                                                       const std::vector<std::string>& on);

    // --- watchers (KeyboardSettings+Watch.cpp) -----------------------------------
    // Each returns the observation: keep it for as long as calls are wanted.
    // Callbacks run on the main queue, once per reported change.
    std::shared_ptr<void> watchPermission(std::function<void()> changed) const;
    std::shared_ptr<void> watchLanguages(std::function<void()> changed) const;
    std::shared_ptr<void> watchVoiceTyping(std::function<void(bool)> changed) const;

private:
    std::optional<platform::DefaultsValue> object(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    bool objectBool(std::string_view key, bool fallback) const;
    bool platformBool(std::string_view key) const;
    std::optional<platform::Date> date(std::string_view key) const;
    void store(std::string_view key, const std::optional<platform::DefaultsValue>& value) const;

    std::shared_ptr<platform::Defaults> defaults_;
};

}  // namespace velmoran
