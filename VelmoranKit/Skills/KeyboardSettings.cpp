/*
 * Reads and writes the keyboard's settings in one defaults store, each under its own key, with a
 * fallback when the key is missing or holds another type. Reads go through object(), text(),
 * objectBool(), platformBool() and date(), and writes through store(); all of them do nothing, or
 * give none, when defaults_ is null. Enum settings are kept as raw strings, and retentions as
 * integers, so an unknown stored value falls back to a default. Photos and dictation rules are
 * stored as JSON data. The paste-settings round trip needs its calls in order:
 * openingPasteSettings, then leftForPasteSettings, then backFromPasteSettings.
 */
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Random.hpp"
#include <sys/utsname.h>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

using platform::Date;
using platform::Defaults;
using platform::DefaultsValue;

namespace {

// One day in seconds, in the units Date::since gives; fullAccessSeenLately compares against it.
constexpr double oneDay = 86400;


// A missing text and an unparseable one both give the fallback. Example: a stored "bogus" for
// spaceBarHint reads as SpaceBarHint::mark.
template <typename E, typename Parse>
E enumOr(const std::optional<std::string>& text, Parse parse, E fallback) {
    if (!text) return fallback;
    return parse(*text).value_or(fallback);
}

// Marks result buttons that name a skill rather than a refinement kind. refinementText adds it and
// resultButtons strips it, so the two round-trip.
constexpr std::string_view skillPrefix = "skill:";

std::string refinementText(const Refinement& refinement) {
    if (const auto* kind = refinement.asKind()) return std::string(rawValue(*kind));
    // A refinement that is not a kind is written as its skill id; "polish" is stored as
    // "skill:polish".
    return std::string(skillPrefix) + *refinement.skillID();
}

// An identifier's short language code: "en_GB@sw=QWERTY" gives "en",
// "zh-Hans-CN" gives "zh", the emoji keyboard nothing.
std::optional<std::string> shortCode(std::string_view identifier) {
    // Everything after '@' is dropped first, so "en_GB@sw=QWERTY" keeps "en_GB". A head containing
    // '.' gives none.
    std::string_view head = identifier.substr(0, identifier.find('@'));
    if (head.find('.') != std::string_view::npos) return std::nullopt;
    if (platform::lowercased(head) == "emoji") return std::nullopt;
    // The code is cut at the first '_' or '-' and lowercased; only 2 or 3 characters pass, so a
    // one-letter or four-letter prefix gives none.
    std::string code = platform::lowercased(head.substr(0, head.find_first_of("_-")));
    const std::size_t length = platform::characterCount(code);
    if (length < 2 || length > 3) return std::nullopt;
    return code;
}

// The part before the first '-': "zh-Hant" gives "zh", and a code without '-' is itself.
std::string_view baseOf(std::string_view code) { return code.substr(0, code.find('-')); }

}  // namespace

// --- reading and writing --------------------------------------------------------

KeyboardSettings KeyboardSettings::shared() {
    // Opens the app group's suite so every process in the group reads the same settings; if the
    // suite does not open, the standard defaults are used instead.
    auto defaults = Defaults::suite(AppGroup::id);
    if (!defaults) defaults = Defaults::standard();
    return KeyboardSettings(std::move(defaults));
}

std::optional<DefaultsValue> KeyboardSettings::object(std::string_view key) const {
    // With no store every read comes out empty, and each getter returns its own fallback.
    if (!defaults_) return std::nullopt;
    return defaults_->object(key);
}

std::optional<std::string> KeyboardSettings::text(std::string_view key) const {
    auto value = object(key);
    // A value of another type counts as missing, the same as no value.
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

// A missing or non-boolean value gives the caller's fallback, so defaults such as true can be told
// apart from a stored false.
bool KeyboardSettings::objectBool(std::string_view key, bool fallback) const {
    auto value = object(key);
    if (!value || !value->boolean()) return fallback;
    return *value->boolean();
}

// Has no fallback of its own: false without a store, otherwise whatever Defaults::boolean gives
// for the key.
bool KeyboardSettings::platformBool(std::string_view key) const { return defaults_ && defaults_->boolean(key); }

std::optional<Date> KeyboardSettings::date(std::string_view key) const {
    auto value = object(key);
    if (!value || !value->date()) return std::nullopt;
    return *value->date();
}

void KeyboardSettings::store(std::string_view key, const std::optional<DefaultsValue>& value) const {
    if (defaults_) defaults_->replace(key, value);
}

// --- settings ---------------------------------------------------------------------

bool KeyboardSettings::shareUsage() const { return objectBool("shareUsage", true); }
void KeyboardSettings::setShareUsage(bool value) const { store("shareUsage", value); }

bool KeyboardSettings::chatLetters() const { return objectBool("chatLetters", true); }
void KeyboardSettings::setChatLetters(bool value) const { store("chatLetters", value); }

std::string KeyboardSettings::analyticsID() const {
    if (auto stored = text("analyticsID")) return *stored;
    // Made once on the first read and stored, so later reads return the same id.
    std::string made = platform::uuidString(false);
    store("analyticsID", made);
    return made;
}

std::vector<std::string> KeyboardSettings::languages() const {
    auto value = object("languages");
    if (value) {
        // A value that is not a string array is ignored, like a missing one.
        if (auto list = value->stringArray()) return *list;
    }
    // The list falls back to English alone.
    return {"en"};
}
std::vector<KeyboardLanguage> KeyboardSettings::typedLanguages() const {
    std::vector<KeyboardLanguage> out;
    // Codes that LanguageCatalog does not know are skipped; if none are left, English is used so
    // the list is never empty.
    for (const auto& code : languages())
        if (LanguageCatalog::info(code)) out.push_back({code});
    if (out.empty()) out.push_back(KeyboardLanguage::english());
    return out;
}
void KeyboardSettings::setLanguages(const std::vector<std::string>& value) const {
    store("languages", DefaultsValue::strings(value));
}

std::map<std::string, std::string> KeyboardSettings::layoutChoices() const {
    std::map<std::string, std::string> choices;
    const auto value = object("keyboardLayouts");
    const DefaultsValue::Dictionary* dictionary = value ? value->dictionary() : nullptr;
    if (!dictionary) return choices;
    for (const auto& [code, layout] : *dictionary) {
        const std::string* text = layout.string();
        // One value that is not a string discards the whole map, not just that entry.
        if (!text) return {};
        choices.emplace(code, *text);
    }
    return choices;
}
void KeyboardSettings::setLayoutChoices(const std::map<std::string, std::string>& value) const {
    DefaultsValue::Dictionary dictionary;
    for (const auto& [code, layout] : value) dictionary.emplace(code, DefaultsValue(layout));
    // Every choice is written as a string, so layoutChoices reads back what this wrote.
    store("keyboardLayouts", DefaultsValue(std::move(dictionary)));
}
bool KeyboardSettings::languagesChosen() const { return platformBool("languagesChosen"); }
void KeyboardSettings::setLanguagesChosen(bool value) const { store("languagesChosen", value); }

bool KeyboardSettings::autoCapitalize() const { return objectBool("autoCapitalize", true); }
void KeyboardSettings::setAutoCapitalize(bool value) const { store("autoCapitalize", value); }
bool KeyboardSettings::periodShortcut() const { return objectBool("periodShortcut", true); }
void KeyboardSettings::setPeriodShortcut(bool value) const { store("periodShortcut", value); }
bool KeyboardSettings::autocorrect() const { return objectBool("autocorrect", true); }
void KeyboardSettings::setAutocorrect(bool value) const { store("autocorrect", value); }
bool KeyboardSettings::predictiveText() const { return objectBool("predictiveText", true); }
void KeyboardSettings::setPredictiveText(bool value) const { store("predictiveText", value); }
bool KeyboardSettings::characterPreview() const { return objectBool("characterPreview", false); }
void KeyboardSettings::setCharacterPreview(bool value) const { store("characterPreview", value); }
bool KeyboardSettings::haptics() const { return objectBool("haptics", true); }
void KeyboardSettings::setHaptics(bool value) const { store("haptics", value); }
bool KeyboardSettings::keySounds() const { return platformBool("keySounds"); }
void KeyboardSettings::setKeySounds(bool value) const { store("keySounds", value); }

std::optional<Date> KeyboardSettings::keyboardLastSeen() const { return date("keyboardLastSeen"); }
void KeyboardSettings::setKeyboardLastSeen(std::optional<Date> value) const {
    store("keyboardLastSeen", value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}
std::optional<Date> KeyboardSettings::fullAccessOffSaidAt() const { return date("fullAccessOffSaidAt"); }
void KeyboardSettings::setFullAccessOffSaidAt(std::optional<Date> value) const {
    store("fullAccessOffSaidAt", value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}

std::string KeyboardSettings::keyboardThemeID() const {
    // "keyboardTheme" wins; failing that, "keyboardTint" is used, then "system". The setter writes
    // only "keyboardTheme", so once it is set, "keyboardTint" is no longer read.
    if (auto theme = text("keyboardTheme")) return *theme;
    if (auto tint = text("keyboardTint")) return *tint;
    return "system";
}
void KeyboardSettings::setKeyboardThemeID(std::string_view value) const { store("keyboardTheme", value); }

std::optional<ThemePhoto> KeyboardSettings::keyboardPhoto() const {
    auto value = object("keyboardPhoto");
    if (!value || !value->data()) return std::nullopt;
    // The parse is told not to throw, so malformed bytes come back discarded and give none.
    auto json = nlohmann::json::parse(value->data()->bytes, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    // Well-formed JSON of the wrong shape throws from get, and that also gives none.
    try {
        return json.get<ThemePhoto>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}
void KeyboardSettings::setKeyboardPhoto(const std::optional<ThemePhoto>& value) const {
    // Clearing the photo stores none under the key.
    if (!value) {
        store("keyboardPhoto", std::nullopt);
        return;
    }
    try {
        // If encoding throws, none is stored, so the photo read back is never the old one.
        store("keyboardPhoto", DefaultsValue::Data{nlohmann::json(*value).dump()});
    } catch (const nlohmann::json::exception&) {
        store("keyboardPhoto", std::nullopt);
    }
}

KeyboardTintFill KeyboardSettings::keyboardTintFill() const {
    return enumOr(text("keyboardTintFill"), fromKeyboardTintFillRaw, KeyboardTintFill::bottom);
}
void KeyboardSettings::setKeyboardTintFill(KeyboardTintFill value) const { store("keyboardTintFill", rawValue(value)); }

LanguageSwitching KeyboardSettings::languageSwitching() const {
    if (auto stored = text("languageSwitching")) {
        // A stored text that does not parse gives offer, not the default used when the key is
        // absent.
        return fromLanguageSwitchingRaw(*stored).value_or(LanguageSwitching::offer);
    }
    auto older = object("switchLanguage");
    // Without "languageSwitching", an explicit false under "switchLanguage" gives off; anything
    // else, a missing key included, gives automatic.
    if (older && older->boolean() && !*older->boolean()) return LanguageSwitching::off;
    return LanguageSwitching::automatic;
}
void KeyboardSettings::setLanguageSwitching(LanguageSwitching value) const {
    store("languageSwitching", rawValue(value));
}

SpaceBarHint KeyboardSettings::spaceBarHint() const {
    return enumOr(text("spaceBarHint"), fromSpaceBarHintRaw, SpaceBarHint::mark);
}
void KeyboardSettings::setSpaceBarHint(SpaceBarHint value) const { store("spaceBarHint", rawValue(value)); }
SkillKeyHint KeyboardSettings::skillKeyHint() const {
    return enumOr(text("skillKeyHint"), fromSkillKeyHintRaw, SkillKeyHint::dot);
}
void KeyboardSettings::setSkillKeyHint(SkillKeyHint value) const { store("skillKeyHint", rawValue(value)); }
LightPalette KeyboardSettings::lightPalette() const {
    return enumOr(text("lightPalette"), fromLightPaletteRaw, LightPalette::redder);
}
void KeyboardSettings::setLightPalette(LightPalette value) const { store("lightPalette", rawValue(value)); }

ClipRetention KeyboardSettings::clipboardRetention() const {
    auto value = object("clipboardRetention");
    // Reads whole days, 7 when missing or not an integer; a number that names no retention falls
    // back to week.
    const std::int64_t days = value && value->integer() ? *value->integer() : 7;
    return fromClipRetentionRaw(days).value_or(ClipRetention::week);
}
void KeyboardSettings::setClipboardRetention(ClipRetention value) const {
    store("clipboardRetention", rawValue(value));
}

ClipRetention KeyboardSettings::runHistory() const {
    // Without a store the day count is 0; a count that names no retention gives off.
    return fromClipRetentionRaw(defaults_ ? defaults_->integer("runHistoryDays") : 0).value_or(ClipRetention::off);
}
void KeyboardSettings::setRunHistory(ClipRetention value) const { store("runHistoryDays", rawValue(value)); }
ClipRetention KeyboardSettings::voiceHistory() const {
    return fromClipRetentionRaw(defaults_ ? defaults_->integer("voiceHistoryDays") : 0).value_or(ClipRetention::off);
}
void KeyboardSettings::setVoiceHistory(ClipRetention value) const { store("voiceHistoryDays", rawValue(value)); }

namespace {
// Reads the date the same way date() does, working directly from the given store.
std::optional<platform::Date> storedDate(const std::shared_ptr<platform::Defaults>& defaults, std::string_view key) {
    if (!defaults) return std::nullopt;
    auto value = defaults->object(key);
    if (!value || !value->date()) return std::nullopt;
    return *value->date();
}
}  // namespace

std::optional<platform::Date> KeyboardSettings::pasteAllowedAt() const { return storedDate(defaults_, "pasteAllowedAt"); }
void KeyboardSettings::setPasteAllowedAt(std::optional<platform::Date> value) const {
    store("pasteAllowedAt", value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}
std::optional<platform::Date> KeyboardSettings::pasteSettingsOpenedAt() const {
    return storedDate(defaults_, "pasteSettingsOpenedAt");
}
void KeyboardSettings::setPasteSettingsOpenedAt(std::optional<platform::Date> value) const {
    store("pasteSettingsOpenedAt", value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}
void KeyboardSettings::openingPasteSettings(platform::Date at) const {
    if (!defaults_) return;
    // Both keys change in one call, stamping the opening and clearing any left flag from an
    // earlier trip, so only a leave after this opening counts.
    defaults_->change({{"pasteSettingsOpenedAt", DefaultsValue(at)}, {"pasteSettingsLeft", std::nullopt}});
}
void KeyboardSettings::leftForPasteSettings() const {
    // Records the leave only while an opening is pending, so a leave with no opening first is
    // ignored.
    if (pasteSettingsOpenedAt()) store("pasteSettingsLeft", DefaultsValue(true));
}
bool KeyboardSettings::backFromPasteSettings(platform::Date at) const {
    // Succeeds only after both an opening and a leave were recorded; otherwise it returns false
    // and nothing changes.
    if (!defaults_ || !pasteSettingsOpenedAt() || !defaults_->boolean("pasteSettingsLeft")) return false;
    // Clears the pending trip and stamps pasteAllowedAt in one change. Example: opened at T, left,
    // back at U gives pasteAllowedAt U and true; back without a leave gives false.
    defaults_->change({{"pasteSettingsOpenedAt", std::nullopt},
                       {"pasteSettingsLeft", std::nullopt},
                       {"pasteAllowedAt", DefaultsValue(at)}});
    return true;
}
void KeyboardSettings::pasteHeldBack() const {
    // Writes only when a time is stored, so an empty key gets no extra write.
    if (pasteAllowedAt()) setPasteAllowedAt(std::nullopt);
}

std::int64_t KeyboardSettings::lastClipboardChange() const {
    return defaults_ ? defaults_->integer("lastClipboardChange") : 0;
}
void KeyboardSettings::setLastClipboardChange(std::int64_t value) const {
    // The value is widened to long long to pick DefaultsValue's integer form.
    store("lastClipboardChange", DefaultsValue(static_cast<long long>(value)));
}

KeyLabelWeight KeyboardSettings::keyLabelWeight() const {
    return enumOr(text("keyLabelWeight"), fromKeyLabelWeightRaw, KeyLabelWeight::regular);
}
void KeyboardSettings::setKeyLabelWeight(KeyLabelWeight value) const { store("keyLabelWeight", rawValue(value)); }
bool KeyboardSettings::alwaysUppercase() const { return platformBool("alwaysUppercase"); }
void KeyboardSettings::setAlwaysUppercase(bool value) const { store("alwaysUppercase", value); }
bool KeyboardSettings::keyAlternates() const { return objectBool("keyAlternates", true); }
void KeyboardSettings::setKeyAlternates(bool value) const { store("keyAlternates", value); }
bool KeyboardSettings::keyHints() const {
    auto value = object("keyHints");
    // A stored boolean wins; otherwise the default follows onIPad(), so it depends on the device.
    if (value && value->boolean()) return *value->boolean();
    return onIPad();
}
void KeyboardSettings::setKeyHints(bool value) const { store("keyHints", value); }
bool KeyboardSettings::spaceTrackpad() const { return objectBool("spaceTrackpad", true); }
void KeyboardSettings::setSpaceTrackpad(bool value) const { store("spaceTrackpad", value); }
HapticStrength KeyboardSettings::hapticStrength() const {
    return enumOr(text("hapticStrength"), fromHapticStrengthRaw, HapticStrength::medium);
}
void KeyboardSettings::setHapticStrength(HapticStrength value) const { store("hapticStrength", rawValue(value)); }
bool KeyboardSettings::deleteRestoresTyped() const { return objectBool("deleteRestoresTyped", true); }
void KeyboardSettings::setDeleteRestoresTyped(bool value) const { store("deleteRestoresTyped", value); }
bool KeyboardSettings::touchLearning() const { return objectBool("touchLearning", true); }
void KeyboardSettings::setTouchLearning(bool value) const { store("touchLearning", value); }
std::optional<Date> KeyboardSettings::touchLearningResetAt() const { return date("touchLearningResetAt"); }
void KeyboardSettings::setTouchLearningResetAt(std::optional<Date> value) const {
    store("touchLearningResetAt", value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}

bool KeyboardSettings::voiceTyping() const { return objectBool("voiceTyping", true); }
void KeyboardSettings::setVoiceTyping(bool value) const { store("voiceTyping", value); }
VoiceEngine KeyboardSettings::voiceEngine() const {
    return enumOr(text("voiceEngine"), fromVoiceEngineRaw, VoiceEngine::iphone);
}
void KeyboardSettings::setVoiceEngine(VoiceEngine value) const { store("voiceEngine", rawValue(value)); }
std::optional<Date> KeyboardSettings::voiceDeepgramAgreedAt() const { return date("voiceDeepgramAgreedAt"); }
void KeyboardSettings::setVoiceDeepgramAgreedAt(std::optional<Date> value) const {
    store("voiceDeepgramAgreedAt", value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}
VoiceRoute KeyboardSettings::voiceRoute() const {
    return enumOr(text("voiceRoute"), fromVoiceRouteRaw, VoiceRoute::keyboard);
}
void KeyboardSettings::setVoiceRoute(VoiceRoute value) const { store("voiceRoute", rawValue(value)); }
VoiceSilence KeyboardSettings::voiceSilence() const {
    // Like the other enum settings, an unknown or missing value gives the listed default.
    return enumOr(text("voiceSilence"), fromVoiceSilenceRaw, VoiceSilence::halfMinute);
}
void KeyboardSettings::setVoiceSilence(VoiceSilence value) const { store("voiceSilence", rawValue(value)); }
VoiceLook KeyboardSettings::voiceLook() const { return enumOr(text("voiceLook"), fromVoiceLookRaw, VoiceLook::wave); }
void KeyboardSettings::setVoiceLook(VoiceLook value) const { store("voiceLook", rawValue(value)); }
bool KeyboardSettings::voiceWritesAsHeard() const { return platformBool("voiceWritesAsHeard"); }
void KeyboardSettings::setVoiceWritesAsHeard(bool value) const { store("voiceWritesAsHeard", value); }
bool KeyboardSettings::voiceCleansUp() const { return platformBool("voiceCleansUp"); }
void KeyboardSettings::setVoiceCleansUp(bool value) const { store("voiceCleansUp", value); }
VoiceSession KeyboardSettings::voiceSession() const {
    return enumOr(text("voiceSession"), fromVoiceSessionRaw, VoiceSession::fiveMinutes);
}
void KeyboardSettings::setVoiceSession(VoiceSession value) const { store("voiceSession", rawValue(value)); }

DictationRules KeyboardSettings::dictationRules() const {
    auto value = object("dictationRules");
    // Missing, malformed or wrongly shaped data all give default-constructed rules.
    if (!value || !value->data()) return {};
    auto json = nlohmann::json::parse(value->data()->bytes, nullptr, false);
    if (json.is_discarded()) return {};
    try {
        return json.get<DictationRules>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}
void KeyboardSettings::setDictationRules(const DictationRules& value) const {
    try {
        // If encoding throws, none is stored rather than leaving stale rules in place.
        store("dictationRules", DefaultsValue::Data{nlohmann::json(value).dump()});
    } catch (const nlohmann::json::exception&) {
        store("dictationRules", std::nullopt);
    }
}

std::vector<Refinement> KeyboardSettings::resultButtons() const {
    auto value = object("resultButtons");
    std::optional<std::vector<std::string>> texts = value ? value->stringArray() : std::nullopt;
    // Only a missing key, or one that is not a string array, gives the standard buttons; a stored
    // empty list gives no buttons.
    if (!texts) return Refinement::standard();
    std::vector<Refinement> buttons;
    for (const std::string& text : *texts) {
        std::optional<Refinement> refinement;
        // Entries with the prefix become skill buttons and the rest must parse as a kind; anything
        // else is skipped.
        if (std::string_view(text).starts_with(skillPrefix)) {
            refinement = Refinement::skill(text.substr(skillPrefix.size()));
        } else if (auto kind = fromRefinementKindRaw(text)) {
            refinement = Refinement::kind(*kind);
        }
        // Duplicates keep their first place. Example: ["skill:x", "bogus", "skill:x"] gives a
        // single skill button for "x".
        if (refinement && std::find(buttons.begin(), buttons.end(), *refinement) == buttons.end()) {
            buttons.push_back(std::move(*refinement));
        }
    }
    return buttons;
}
void KeyboardSettings::setResultButtons(const std::vector<Refinement>& value) const {
    std::vector<std::string> texts;
    texts.reserve(value.size());
    // Each button is written through refinementText, the inverse of the parsing in resultButtons.
    for (const auto& refinement : value) texts.push_back(refinementText(refinement));
    store("resultButtons", DefaultsValue::strings(texts));
}

std::optional<std::string> KeyboardSettings::chosenLanguage() const { return text("chosenLanguage"); }

MapLinks KeyboardSettings::mapLinks() const {
    auto raw = text("mapLinks");
    // Missing and unparseable values give the same default.
    return raw ? fromMapLinksRaw(*raw).value_or(MapLinks::apple) : MapLinks::apple;
}
void KeyboardSettings::setMapLinks(MapLinks value) const { store("mapLinks", DefaultsValue(std::string(rawValue(value)))); }
void KeyboardSettings::setChosenLanguage(const std::optional<std::string>& value) const {
    store("chosenLanguage", value ? std::optional<DefaultsValue>(*value) : std::nullopt);
}

void KeyboardSettings::noteChosenLanguage(const HostApp& app) const {
    std::optional<std::string> chosen;
    // Something is recorded only when the host app has an identifier, its own suite opens and
    // holds a string array under "AppleLanguages", and it lists preferred localizations; the first
    // one is taken. Otherwise none is recorded.
    if (app.identifier) {
        auto own = Defaults::suite(*app.identifier);
        auto languages = own ? own->object("AppleLanguages") : std::nullopt;
        if (languages && languages->stringArray() && !app.preferredLocalizations.empty()) {
            chosen = app.preferredLocalizations.front();
        }
    }
    // Writes only when the value differs from the stored one.
    if (chosen == chosenLanguage()) return;
    setChosenLanguage(chosen);
}

// --- derived values -------------------------------------------------------------

KeyboardTheme KeyboardSettings::keyboardTheme() const {
    return KeyboardTheme::named(keyboardThemeID(), keyboardPhoto());
}

LightPalette KeyboardSettings::shownLight() const {
    // An explicitly stored palette wins; otherwise the theme's glow is used, and failing that the
    // palette's default.
    if (text("lightPalette")) return lightPalette();
    if (auto glow = keyboardTheme().glow) return *glow;
    return lightPalette();
}

bool KeyboardSettings::fullAccessSeenLately() const {
    auto seen = keyboardLastSeen();
    // Looks only at the last-seen date, not fullAccessOffSaidAt as KeyboardPermission::state does.
    // A date in the future gives a negative interval, which also counts as lately.
    return seen && Date::now().since(*seen) < oneDay;
}

bool KeyboardSettings::usesDeepgram() const {
    // True only when the engine setting picks that engine and an agreement date is stored;
    // choosing the engine alone is not enough.
    return voiceEngine() == VoiceEngine::deepgram && voiceDeepgramAgreedAt().has_value();
}

bool KeyboardSettings::onIPad() {
    std::string machine;
    // In the simulator the model comes from the environment; otherwise from uname's machine field.
    if (const char* simulated = std::getenv("SIMULATOR_MODEL_IDENTIFIER")) {
        machine = simulated;
    } else {
        struct utsname info {};
        if (::uname(&info) == 0) {
            // The length is bounded by the field size with strnlen, and the bytes are made valid
            // UTF-8 first. If uname fails, the name stays empty and the answer is false.
            machine = platform::repairUtf8(std::string_view(info.machine, ::strnlen(info.machine, sizeof info.machine)));
        }
    }
    return machine.starts_with("iPad");
}

// --- operations -------------------------------------------------------------------

void KeyboardSettings::keyboardCameUp(bool fullAccess, Date at) const {
    // Without full access nothing is written, so the last-seen date keeps ageing past a day.
    if (fullAccess) setKeyboardLastSeen(at);
}

void KeyboardSettings::settleLanguages() const {
    // Writes English only when the key is absent; a stored value of another type is left alone.
    if (!object("languages")) setLanguages({"en"});
}

std::vector<std::string> KeyboardSettings::languagesFromKeyboards(const std::vector<std::string>& keyboards,
                                                                  const std::vector<std::string>& systemLanguages) {
    std::vector<std::string> candidates;
    // Keyboards come first, mapped by LanguageCatalog, or by shortCode when the catalogue has no
    // entry; system languages follow, so keyboards win ties.
    for (const auto& keyboard : keyboards) {
        if (auto code = LanguageCatalog::keyboard(keyboard)) candidates.push_back(*code);
        else if (auto code = shortCode(keyboard)) candidates.push_back(*code);
    }
    for (const auto& language : systemLanguages) {
        if (auto code = shortCode(language)) candidates.push_back(*code);
    }
    std::vector<std::string> kept;
    // Only the first candidate per base code is kept. Example: keyboards giving "en" and system
    // languages "en-GB" and "ko-KR" give ["en", "ko"].
    for (const auto& candidate : candidates) {
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&](const std::string& k) { return baseOf(k) == baseOf(candidate); });
        if (!seen) kept.push_back(candidate);
    }
    // With nothing usable, English alone.
    if (kept.empty()) return {"en"};
    return kept;
}

std::vector<std::string> KeyboardSettings::suggestedLanguages(const std::vector<std::string>& keyboards,
                                                              const std::vector<std::string>& systemLanguages,
                                                              const std::vector<std::string>& on) {
    std::vector<std::string> suggested;
    for (auto& code : languagesFromKeyboards(keyboards, systemLanguages)) {
        // Drops codes the catalogue does not know and codes already in `on`, matched exactly; the
        // result may be empty.
        if (!LanguageCatalog::info(code)) continue;
        if (std::find(on.begin(), on.end(), code) != on.end()) continue;
        suggested.push_back(std::move(code));
    }
    return suggested;
}

}  // namespace velmoran
