#pragma once
// The phone keyboard's single state object. It turns key, space-bar,
// long-press and bar events into edits of the host's field, and everything
// the keyboard shows is read from it. The host makes it over the host field,
// assigns its settings and hooks, and hands it to the keyboard container.
//
// Every field is read with `name()` and written with `setName(value)`; the
// reactions a field sets off run inside its setter, after the store. An
// observed field tells the observers its name when the stored value changes
// (`info`, `coach`, `koreanWords` and `wordLists` on every assignment;
// `layout` when it is another object). Everything runs on the main queue.
//
// The operations are kept, by side, in KeyboardModel.cpp (state and set-up),
// KeyboardModel+Language.cpp, +Words.cpp, +Crossover.cpp, +Field.cpp,
// +Keys.cpp, +Shift.cpp, +Bar.cpp, +Paste.cpp, +Space.cpp and +Holds.cpp.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "Platform/UI/Bitmap.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Design/KeyboardTheme.hpp"
#include "VelmoranKit/Design/LightPalette.hpp"
#include "VelmoranKit/Keyboard/BarAsk.hpp"
#include "VelmoranKit/Keyboard/Coach.hpp"
#include "VelmoranKit/Keyboard/CrossoverDecoder.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/CrossoverStore.hpp"
#include "VelmoranKit/Keyboard/FieldWork.hpp"
#include "VelmoranKit/Keyboard/HangulComposer.hpp"
#include "VelmoranKit/Keyboard/KeyHold.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/LanguageMenu.hpp"
#include "VelmoranKit/Keyboard/LetterComposer.hpp"
#include "VelmoranKit/Keyboard/PasteOffer.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

class Autocorrector;
class CursorPad;
class FieldPen;
class KeyboardLight;
class KoreanWords;
class PredictionWords;
class RailModel;
class SnippetShortcuts;
class TouchEngine;
class TypingPredictor;
struct FieldAsks;
struct Snippet;
struct SnippetFill;
struct SnippetHit;

// A plain field: read and written, telling nobody.
#define VELMORAN_PLAIN_FIELD(Type, name, Setter)                         \
public:                                                                  \
    const Type& name() const { return name##_; }                         \
    void Setter(Type value) { name##_ = std::move(value); }              \
                                                                         \
private:                                                                 \
    Type name##_
// An observed field: tells its name when the stored value changes.
#define VELMORAN_OBSERVED_FIELD(Type, name, Setter)                      \
public:                                                                  \
    const Type& name() const { return name##_; }                         \
    void Setter(Type value) { put(name##_, std::move(value), #name); }   \
                                                                         \
private:                                                                 \
    Type name##_
// An observed field that tells on every assignment.
#define VELMORAN_TELLING_FIELD(Type, name, Setter)                       \
public:                                                                  \
    const Type& name() const { return name##_; }                         \
    void Setter(Type value) {                                            \
        name##_ = std::move(value);                                      \
        observers_.tell(#name);                                          \
    }                                                                    \
                                                                         \
private:                                                                 \
    Type name##_

class KeyboardModel final : public std::enable_shared_from_this<KeyboardModel> {
    struct Made {};

public:
    enum class Shift { off, once, locked };
    // What the field asks of automatic capitals.
    enum class Capitals { none, words, sentences, all };
    // The last autocorrection, offered for undo until the next key.
    struct Correction {
        std::string original;
        std::string replacement;
        friend bool operator==(const Correction&, const Correction&) = default;
    };
    // What a long press chose.
    enum class HeldChoice { skill, number, alternate, cancel };
    // What releasing or rolling a hold did: typed(text), nothing, ranSkill.
    struct HoldOutcome {
        enum class Kind { typed, nothing, ranSkill };
        Kind kind = Kind::nothing;
        std::string text;

        static HoldOutcome typed(std::string text) { return {Kind::typed, std::move(text)}; }
        static HoldOutcome nothing() { return {Kind::nothing, {}}; }
        static HoldOutcome ranSkill() { return {Kind::ranSkill, {}}; }
        friend bool operator==(const HoldOutcome&, const HoldOutcome&) = default;
    };
    // A key held down now, with whether it has been typed already.
    struct Down {
        Key key;
        bool committed = false;
        friend bool operator==(const Down&, const Down&) = default;
    };
    // One press as the touch engine hands it over: the key, the time, and
    // where the finger touched it. Without a touch the press stands at the
    // key's middle. The model keeps the touch as `touch` while it handles
    // the press and drops it after.
    struct KeyPress {
        Key key;
        double at = 0;
        std::optional<platform::Point> touch;
    };
    // A press record and the text before it, between a key's edit and its feed.
    struct PressFeed {
        CrossoverPress press;
        std::string was;
    };
    // A language's letter predictor and autocorrector, made by the host.
    using Helpers = std::function<std::pair<std::shared_ptr<TypingPredictor>, std::shared_ptr<Autocorrector>>(
        const KeyboardLanguage&)>;
    using Weights = std::function<std::optional<double>(const std::string& key)>;

    static constexpr double keyHoldDelay = 0.38;

    // The model over the host field (none for no field).
    static std::shared_ptr<KeyboardModel> make(std::shared_ptr<TextTarget> target);
    explicit KeyboardModel(Made);
    ~KeyboardModel();
    KeyboardModel(const KeyboardModel&) = delete;
    KeyboardModel& operator=(const KeyboardModel&) = delete;

    platform::Observers& observers() { return observers_; }

    // "Open Velmoran to allow it" in the interface language: a notice ready for the host.
    static std::string openVelmoranNotice();

    // ---- set-up -------------------------------------------------------------
    // Derives the rail stops and the skill letters from the user's skills.
    void load(const std::vector<Skill>& skills);
    // The current pen as a text target; setting wraps the field in a new pen.
    std::shared_ptr<TextTarget> target() const;
    void setTarget(const std::shared_ptr<TextTarget>& field);
    std::optional<double> lastTouchAt() const;
    // A sideways slide on the space bar moves the caret (the rail's `slides`).
    bool spaceTrackpad() const;
    void setSpaceTrackpad(bool on);
    // The touch engine learned from a finished word; every fifth hands the
    // calibration to the host.
    void touchLearned();
    // The touch engine learned from a finished word into `calibration`; the
    // model keeps it, and counts the word when one was learned.
    void recalibrate(TouchCalibration calibration, bool learned);
    // A finger came down on the keys at `at`, over keys `width` wide, through
    // the touch engine `by`: the host hears of it and a notice goes.
    void touchedDown(double at, double width, const std::shared_ptr<TouchEngine>& by);

    // ---- fields with reactions ----------------------------------------------
    const KeyboardLanguage& language() const { return language_; }
    void setLanguage(KeyboardLanguage language);
    const std::vector<KeyboardLanguage>& languages() const { return languages_; }
    void setLanguages(std::vector<KeyboardLanguage> languages);
    const std::map<std::string, std::string>& layoutChoices() const { return layoutChoices_; }
    void setLayoutChoices(std::map<std::string, std::string> choices);
    const CurrencyKeys& currency() const { return currency_; }
    void setCurrency(CurrencyKeys currency);
    const KeyboardTheme& theme() const { return theme_; }
    void setTheme(KeyboardTheme theme);
    bool touchLearning() const { return touchLearning_; }
    void setTouchLearning(bool on);
    int edits() const { return edits_; }
    void setEdits(int edits);
    const std::optional<std::string>& notice() const { return notice_; }
    void setNotice(std::optional<std::string> notice);

    // ---- owned parts --------------------------------------------------------
    CrossoverEngine& crossover() { return *crossover_; }
    const CrossoverEngine& crossover() const { return *crossover_; }
    KeyboardLight& light() { return *light_; }
    RailModel& rail() { return *rail_; }
    const RailModel& rail() const { return *rail_; }
    CursorPad& pad() { return *pad_; }
    const std::shared_ptr<FieldPen>& pen() const { return pen_; }
    const std::shared_ptr<FieldPen>& aside() const { return aside_; }
    std::shared_ptr<TouchEngine> touches() const { return touches_.lock(); }
    void setTouches(const std::shared_ptr<TouchEngine>& engine) { touches_ = engine; }

    // ---- derived ------------------------------------------------------------
    // The held key's text (`hold`'s key), none when none.
    std::optional<std::string> heldKey() const;
    // Longer than 0.6 s since the last touch-down.
    bool isQuiet() const;
    // The field reports no text before and none after the caret; false without a field.
    bool fieldIsEmpty() const;
    // The bottom row of the moment.
    BottomRow bottomRow() const;

    // ---- language side ------------------------------------------------------
    // The host's settings: the languages the catalogue knows, in order (English
    // when it knows none), their layouts and the currency keys.
    void setLanguages(std::vector<KeyboardLanguage> languages, std::map<std::string, std::string> layouts,
                      CurrencyKeys currency);
    void languageChanged(const KeyboardLanguage& from);
    void useLanguage();
    void useHelpers();
    void layoutChanged();
    bool hasLanguageKey() const;
    std::vector<KeyFrame> frames(double width) const;
    // The language after the current one in `list`, wrapping round.
    std::optional<KeyboardLanguage> next(const std::vector<KeyboardLanguage>& list) const;
    void switchLanguage();
    // The language the language key turns to, and that key's caption.
    KeyboardLanguage nextLanguage() const;
    std::string languageKeyLabel() const;
    // `label`, upper-cased in the language's capital locale on a letters page with capitals.
    std::string capitalLabel(const std::string& text) const;
    // The character a downward flick on a letter key types, and the hint drawn for it.
    std::optional<std::string> flick(const std::string& key) const;
    std::optional<std::string> hint(const std::string& key) const;
    std::optional<LetterEdit> letterEdit(const std::string& text);
    std::optional<LetterEdit> deleteEdit();
    void settleLetter();
    bool endsWord(const std::string& text) const;
    void dropSoftSpace(const std::string& before);
    bool hasSkill(const std::string& key) const;
    std::optional<std::string> skillLetter(const std::string& key) const;
    // The skill a letter key carries through its skill letter.
    std::optional<Skill> skillOn(const std::string& key) const;
    std::optional<std::string> topRowNumber(const std::string& key) const;
    // The language menu of a held language key (three languages or more).
    bool showLanguageMenu(platform::Rect key);
    void languageMenuMoved(platform::Point to, platform::Rect key);
    void languageMenuEnded();
    void cancelLanguageMenu();

    // ---- words --------------------------------------------------------------
    using Predict = std::function<std::vector<std::string>(const std::string&, const KeyboardLanguage&)>;
    bool offersWords() const;
    // The bar's words for the word being typed, in one call on the main queue.
    std::vector<std::string> barWords(const std::string& word, const Predict& predict);
    BarAsk barAsk(const std::string& word, Predict system);
    // The result of `BarAsk::run`, without the typed word, often used words first, two at most.
    std::vector<std::string> barWords(const std::vector<std::string>& words, const std::string& word) const;
    std::vector<std::string> koreanSuggestions(const std::string& word) const;
    std::optional<NextAsk> nextAsk() const;
    std::optional<std::string> readAfter(const std::string& before) const;
    std::optional<std::string> typedEnd(const std::string& before);
    void prepareWordList(const KeyboardLanguage& language);
    void dropWordLists();
    void prepareKoreanWords();
    std::shared_ptr<const KoreanWords> koreanWordsNow();
    void trackpadMoved(platform::Point to, double at);
    void trackpadEnded(double at);
    // A space-bar touch was cancelled: the rail rests and the pad stops.
    void spaceCancelled();
    Weights typingPrior();

    // ---- crossover side -----------------------------------------------------
    // How a change comes to be put back as typed.
    enum class PutBack { byHand, doubted, noWord };
    bool followsLanguages() const;
    bool followsAny() const;
    // Set by the host: the user's setting, its dictionary, names and the
    // learnt-memory hook; then the keyboard's width.
    LanguageSwitching languageSwitching() const;
    void setLanguageSwitching(LanguageSwitching mode);
    const CrossoverEngine::Knows& knowsWord() const;
    void setKnowsWord(CrossoverEngine::Knows knows);
    const std::set<std::string>& names() const;
    void setNames(std::set<std::string> names);
    const std::function<void()>& onLanguagesLearnt() const;
    void setOnLanguagesLearnt(std::function<void()> hook);
    void prepareLanguages(double width);
    // The bar's take-back of a change and its acceptance of an offer.
    void undoCrossing();
    void takeCrossing();
    // Frees the tables that can be rebuilt; for the host under memory pressure.
    void dropLanguageReadings();
    void crossoverLanguages();
    std::optional<PressFeed> crossoverPress(CrossoverPress::Kind kind, const Key& key,
                                            std::optional<std::string> alternate = std::nullopt);
    void crossoverPressed(std::optional<PressFeed> feed);
    bool crossoverWordEnds(const std::string& with);
    void crossoverWordEnded(const std::string& text);
    void crossoverLeaves(const std::string& text);
    void crossoverKept();
    void settleCrossing(bool letGo);
    bool takeBackCrossing();
    void stopSwap();
    void swapped(const std::shared_ptr<FieldWork::Taking>& taking);
    KeyboardLanguage wordLanguage() const;
    std::shared_ptr<Autocorrector> fixer() const;
    std::optional<std::string> fixSlip(const std::string& word, const KeyboardLanguage& in);
    // The learnt crossover memory in and out of its store; called by the
    // keyboard's host, which passes the date from which it is to be reset.
    void loadLearntLanguages(const CrossoverStore& store, std::optional<platform::Date> resetAfter);
    void saveLearntLanguages(const CrossoverStore& store);

    // ---- field --------------------------------------------------------------
    void meet(const FieldAsks& asks);
    void textChangedOutside();
    void leftField();
    void resetTransient();
    void syncField();
    void absorbEdits();
    void fieldEdited();
    void forgetTyping();
    void write(const std::shared_ptr<TextTarget>& in);
    bool waits(std::function<void()> action);

    // ---- keys, shift and holds ----------------------------------------------
    void prepareTyping();
    void keyDown(const Key& key, double at);
    void keyUp(const Key& key, double at);
    void commit(const Key& key);
    // A press the touch engine types: the last correction is no longer offered.
    void commitPress(const KeyPress& press);
    // A queued commit replayed after a field swap; a letters-page press is
    // read again at its point when the language turned meanwhile.
    void commitLater(const Key& key, std::optional<platform::Point> at, const KeyboardLanguage& on);
    void activate(const Key& key, double at);
    std::string typed(const std::string& text) const;
    std::string label(const std::string& character) const;
    void track(const std::string& text, bool capitalWasAutomatic);
    void startWord(const std::string& word);
    void wordEnded();
    void endSyllable();
    // In a blind field, a syllable older than `seconds` ends.
    void endStaleSyllable(double seconds);
    // The word before the caret; empty in Korean and where words have no spaces.
    std::string currentWord() const;
    bool overSelection() const;
    // Types an alternate picked from a key's long-press popup.
    void insert(const std::string& alternate, const Key& of);
    // Replaces the word before the caret by its pending correction; false when there is none.
    bool autocorrectWord();
    // The first delete after a correction brings the typed word back.
    bool revertCorrection();
    // The word before the caret is whole: after white space or an opener, before white space or a closer.
    bool standsAlone(const std::string& word) const;
    void returnToPage(KeyPage page);
    void tapShift(double at);
    // The shift key went down under a finger: a tap, and shift held.
    void shiftDown(const KeyPress& press);
    void shiftUp(bool chorded);
    void putShift(Shift back);
    void shiftSlid();
    void autoShift(bool keepManual);
    void refreshAutoShift() { autoShift(true); }
    bool holds(const Key& key) const;
    bool showHold(const Key& key, std::optional<platform::Rect> keyRect, std::optional<platform::Point> at);
    void holdElapsed(const Key& key);
    bool holdMoved(platform::Point to);
    // The swipe form: far up or left calls the hold off, right lights the digit.
    void holdMoved(const Key& key, double dx, double dy);
    HoldOutcome releaseHold(const Key& key);
    HoldOutcome rollHold(const Key& key);
    HoldOutcome releaseHold(const KeyPress& press);
    HoldOutcome rollHold(const KeyPress& press);
    void cancelHold();
    HeldChoice heldChoice() const;
    // The digit above a top-row letter ("q" gives "1", "p" gives "0").
    static std::optional<std::string> number(const std::string& text);
    // The first letters-page key carrying the skill letter, and its caption.
    std::optional<Key> key(const std::string& running) const;
    std::optional<std::string> keycap(const std::string& running) const;

    // ---- space, delete and bar ----------------------------------------------
    void spaceDown(double at, std::optional<platform::Point> point);
    void spaceMove(platform::Point to, double at);
    void spaceUp(double at);
    void tapSpace(double at);
    void deleteOne(bool repeated);
    // The delete key went down under a finger.
    void deleteDown(const KeyPress& press);
    void deleteWord();
    void readForBar();
    std::optional<std::string> pendingCorrection(const std::string& word) const;
    void useSuggestion(const std::string& word, bool space);
    void keepTyped();
    // The bar's snippet offer: the typed shortcut replaced by the filled snippet.
    void useSnippet(const SnippetHit& hit, const std::optional<std::string>& copied);
    // The shelf's pick, filled and put at the caret.
    void insertSnippet(const Snippet& snippet, const std::optional<std::string>& copied);

    // ---- paste --------------------------------------------------------------
    static constexpr double pasteLasts = 180;
    void offerPaste(const std::string& text, std::int64_t change, platform::Date copiedAt, platform::Date now);
    void offerUnreadPaste(std::int64_t change, platform::Date copiedAt, bool link, platform::Date now);
    std::optional<PasteOffer> pasteOffered(platform::Date now) const;
    void handPaste(const std::optional<std::string>& text);
    void tapPaste();
    // Pastes the given text for the offer; none or white space dismisses it.
    void usePaste(const std::optional<std::string>& text);
    void usePaste();
    void dropPaste();
    void paste(const std::string& text);

    // ---- the fields, in their declaration order ------------------------------
    using LayoutChoices = std::map<std::string, std::string>;
    using WordLists = std::map<std::string, std::shared_ptr<const PredictionWords>>;
    using Loads = std::map<std::string, platform::MainTask>;
    using KeySkills = std::map<std::string, Skill>;
    using KeyNames = std::map<std::string, std::string>;
    using RailSkills = std::array<std::optional<Skill>, 5>;
    using CrossedKeys = std::map<int, int>;
    using LanguageHook = std::function<void(const KeyboardLanguage&)>;
    using Hook = std::function<void()>;
    using CalibrationHook = std::function<void(const TouchCalibration&)>;

    VELMORAN_OBSERVED_FIELD(Shift, shift, setShift) = Shift::off;
    VELMORAN_OBSERVED_FIELD(KeyPage, page, setPage) = KeyPage::letters;

private:
    KeyboardLanguage language_ = KeyboardLanguage::english();
    std::vector<KeyboardLanguage> languages_{KeyboardLanguage::english(), KeyboardLanguage::korean()};
    VELMORAN_PLAIN_FIELD(std::vector<KeyboardLanguage>, recentLanguages, setRecentLanguages);
    LayoutChoices layoutChoices_;
    CurrencyKeys currency_ = CurrencyKeys::dollar();
    VELMORAN_OBSERVED_FIELD(std::shared_ptr<const LanguageLayout>, layout, setLayout) = LanguageLayout::english();

public:
    const LanguageInfo& info() const { return info_; }
    // Tells on every assignment; the letter composer is chosen again.
    void setInfo(LanguageInfo info);

private:
    LanguageInfo info_ = KeyboardLanguage::english().info();
    // How keys become letters in the language in use, chosen with `info` and the layout.
    LetterComposer letters_;
    VELMORAN_PLAIN_FIELD(LanguageInfo::Composing, composing, setComposing) = LanguageInfo::Composing::none;
    VELMORAN_OBSERVED_FIELD(bool, needsGlobe, setNeedsGlobe) = false;
    VELMORAN_OBSERVED_FIELD(bool, compact, setCompact) = false;
    VELMORAN_OBSERVED_FIELD(bool, tablet, setTablet) = false;
    VELMORAN_OBSERVED_FIELD(bool, keyHints, setKeyHints) = false;
    VELMORAN_OBSERVED_FIELD(KeyboardFit, fit, setFit);
    VELMORAN_PLAIN_FIELD(Helpers, helpers, setHelpers);
    VELMORAN_OBSERVED_FIELD(std::optional<LanguageMenu>, languageMenu, setLanguageMenu);
    VELMORAN_PLAIN_FIELD(bool, softSpace, setSoftSpace) = false;
    VELMORAN_PLAIN_FIELD(LanguageHook, onLanguageChange, setOnLanguageChange);
    VELMORAN_PLAIN_FIELD(bool, deletedInWord, setDeletedInWord) = false;
    VELMORAN_PLAIN_FIELD(std::string, typedWord, setTypedWord);
    VELMORAN_PLAIN_FIELD(std::optional<std::string>, composedText, setComposedText);
    std::unique_ptr<CrossoverEngine> crossover_;
    VELMORAN_TELLING_FIELD(std::shared_ptr<const KoreanWords>, koreanWords, setKoreanWords);
    VELMORAN_PLAIN_FIELD(std::optional<platform::MainTask>, koreanLoading, setKoreanLoading);
    VELMORAN_TELLING_FIELD(WordLists, wordLists, setWordLists);
    VELMORAN_PLAIN_FIELD(Loads, wordListLoading, setWordListLoading);
    VELMORAN_OBSERVED_FIELD(std::optional<Crossing>, crossing, setCrossing);
    VELMORAN_OBSERVED_FIELD(std::optional<KeyboardLanguage>, assistLanguage, setAssistLanguage);
    VELMORAN_PLAIN_FIELD(bool, turning, setTurning) = false;
    VELMORAN_OBSERVED_FIELD(bool, languageTurned, setLanguageTurned) = false;
    VELMORAN_PLAIN_FIELD(std::optional<platform::MainTask>, turnedEnds, setTurnedEnds);
    VELMORAN_PLAIN_FIELD(std::shared_ptr<FieldWork::Taking>, swap, setSwap);
    VELMORAN_PLAIN_FIELD(std::vector<Hook>, keysWaiting, setKeysWaiting);
    VELMORAN_PLAIN_FIELD(CrossedKeys, crossedKeys, setCrossedKeys);
    VELMORAN_OBSERVED_FIELD(std::optional<Crossing>, wentBack, setWentBack);
    VELMORAN_PLAIN_FIELD(double, lastTouch, setLastTouch) = 0;
    VELMORAN_PLAIN_FIELD(std::optional<platform::MainTask>, warming, setWarming);
    VELMORAN_PLAIN_FIELD(Hook, onTouch, setOnTouch);
    VELMORAN_PLAIN_FIELD(std::optional<platform::Point>, touch, setTouch);
    VELMORAN_PLAIN_FIELD(bool, wordCapitalWasAutomatic, setWordCapitalWasAutomatic) = false;
    VELMORAN_OBSERVED_FIELD(std::optional<KeyHold>, hold, setHold);
    VELMORAN_PLAIN_FIELD(bool, keyAlternates, setKeyAlternates) = true;
    VELMORAN_PLAIN_FIELD(double, keysWidth, setKeysWidth) = 402;
    VELMORAN_PLAIN_FIELD(double, keysHeadroom, setKeysHeadroom) = 0;
    VELMORAN_OBSERVED_FIELD(KeyNames, keySkillNames, setKeySkillNames);
    VELMORAN_OBSERVED_FIELD(KeySkills, keySkills, setKeySkills);
    VELMORAN_PLAIN_FIELD(std::function<void(const std::string&)>, onRunKey, setOnRunKey);
    VELMORAN_PLAIN_FIELD(HangulComposer, composer, setComposer);
    VELMORAN_OBSERVED_FIELD(bool, blindField, setBlindField) = false;
    VELMORAN_PLAIN_FIELD(double, composedAt, setComposedAt) = platform::Uptime::never;
    VELMORAN_PLAIN_FIELD(std::function<double()>, syllableClock, setSyllableClock) = platform::Uptime::now;
    VELMORAN_OBSERVED_FIELD(bool, autoCapitalize, setAutoCapitalize) = true;
    VELMORAN_PLAIN_FIELD(Capitals, capitals, setCapitals) = Capitals::sentences;
    VELMORAN_OBSERVED_FIELD(SpaceBarHint, spaceBarHint, setSpaceBarHint) = SpaceBarHint::mark;
    VELMORAN_OBSERVED_FIELD(SkillKeyHint, skillKeyHint, setSkillKeyHint) = SkillKeyHint::dot;
    VELMORAN_OBSERVED_FIELD(LightPalette, lightPalette, setLightPalette) = LightPalette::redder;
    KeyboardTheme theme_ = KeyboardTheme::system();
    VELMORAN_OBSERVED_FIELD(KeyboardColors, colors, setColors) = KeyboardColors::system();
    VELMORAN_OBSERVED_FIELD(KeyboardTintFill, tintFill, setTintFill) = KeyboardTintFill::bottom;
    VELMORAN_OBSERVED_FIELD(std::shared_ptr<const platform::ui::Bitmap>, photo, setPhoto);  // a photo theme's decoded backdrop
    VELMORAN_TELLING_FIELD(std::optional<Coach>, coach, setCoach);
    std::unique_ptr<KeyboardLight> light_;
    VELMORAN_OBSERVED_FIELD(bool, lightDropped, setLightDropped) = false;
    VELMORAN_OBSERVED_FIELD(bool, haptics, setHaptics) = true;
    VELMORAN_OBSERVED_FIELD(double, doubleTapWindow, setDoubleTapWindow) = 0.35;
    VELMORAN_OBSERVED_FIELD(bool, autocorrect, setAutocorrect) = true;
    VELMORAN_PLAIN_FIELD(bool, fieldAllowsCorrection, setFieldAllowsCorrection) = true;
    VELMORAN_PLAIN_FIELD(bool, periodShortcut, setPeriodShortcut) = true;
    VELMORAN_PLAIN_FIELD(bool, deleteRestoresTyped, setDeleteRestoresTyped) = true;
    bool touchLearning_ = true;
    VELMORAN_PLAIN_FIELD(TouchCalibration, touchCalibration, setTouchCalibration) = TouchCalibration::fresh();
    VELMORAN_PLAIN_FIELD(CalibrationHook, onTouchCalibrationChange, setOnTouchCalibrationChange);
    VELMORAN_PLAIN_FIELD(int, wordsLearned, setWordsLearned) = 0;
    VELMORAN_PLAIN_FIELD(std::shared_ptr<TypingPredictor>, predictor, setPredictor);
    VELMORAN_PLAIN_FIELD(std::shared_ptr<Autocorrector>, autocorrector, setAutocorrector);
    VELMORAN_OBSERVED_FIELD(std::optional<Correction>, lastCorrection, setLastCorrection);
    std::shared_ptr<FieldPen> pen_;
    std::shared_ptr<FieldPen> aside_;
    VELMORAN_OBSERVED_FIELD(bool, writesInPanel, setWritesInPanel) = false;
    VELMORAN_PLAIN_FIELD(int, othersSeen, setOthersSeen) = 0;
    std::weak_ptr<TouchEngine> touches_;
    VELMORAN_PLAIN_FIELD(double, lastShiftTap, setLastShiftTap) = platform::Uptime::never;
    VELMORAN_PLAIN_FIELD(bool, shiftIsManual, setShiftIsManual) = false;
    VELMORAN_PLAIN_FIELD(bool, shiftHeld, setShiftHeld) = false;
    VELMORAN_PLAIN_FIELD(bool, typedOnPage, setTypedOnPage) = false;
    VELMORAN_PLAIN_FIELD(double, lastSpace, setLastSpace) = platform::Uptime::never;
    VELMORAN_PLAIN_FIELD(std::vector<Down>, down, setDown);
    std::unique_ptr<RailModel> rail_;
    std::unique_ptr<CursorPad> pad_;
    VELMORAN_OBSERVED_FIELD(std::vector<std::string>, railStops, setRailStops){"Polish", "Translate", "Auto", "Reply",
                                                                               "Shorter"};
    VELMORAN_OBSERVED_FIELD(RailSkills, railSkills, setRailSkills);
    VELMORAN_OBSERVED_FIELD(std::set<std::string>, skillKeys, setSkillKeys);
    int edits_ = 0;
    VELMORAN_OBSERVED_FIELD(std::optional<std::string>, barWord, setBarWord);
    VELMORAN_OBSERVED_FIELD(std::optional<std::string>, barAfter, setBarAfter);
    VELMORAN_PLAIN_FIELD(std::optional<std::string>, barPicked, setBarPicked);
    VELMORAN_OBSERVED_FIELD(std::optional<PasteOffer>, pasteOffer, setPasteOffer);
    VELMORAN_PLAIN_FIELD(std::optional<std::int64_t>, pasteDone, setPasteDone);
    VELMORAN_PLAIN_FIELD(std::optional<CopyReader>, copyReader, setCopyReader);
    VELMORAN_OBSERVED_FIELD(std::shared_ptr<const SnippetHit>, snippetHit, setSnippetHit);
    VELMORAN_PLAIN_FIELD(std::shared_ptr<const SnippetShortcuts>, snippets, setSnippets);
    VELMORAN_OBSERVED_FIELD(bool, hasDraft, setHasDraft) = false;
    VELMORAN_PLAIN_FIELD(std::optional<platform::MainTask>, preparing, setPreparing);
    std::optional<std::string> notice_;
    VELMORAN_PLAIN_FIELD(std::optional<platform::MainTask>, noticeGoes, setNoticeGoes);
    VELMORAN_PLAIN_FIELD(platform::Clock::Duration, noticeLasts, setNoticeLasts) = std::chrono::seconds(4);
    VELMORAN_OBSERVED_FIELD(bool, needsPermission, setNeedsPermission) = false;
    VELMORAN_PLAIN_FIELD(std::function<void(int)>, onRun, setOnRun);
    VELMORAN_PLAIN_FIELD(bool, numberField, setNumberField) = false;
    VELMORAN_OBSERVED_FIELD(FieldKeys, fieldKeys, setFieldKeys);
    VELMORAN_OBSERVED_FIELD(int, resets, setResets) = 0;
    VELMORAN_OBSERVED_FIELD(bool, holdCalledOff, setHoldCalledOff) = false;
    VELMORAN_PLAIN_FIELD(Hook, onNextKeyboard, setOnNextKeyboard);
    VELMORAN_PLAIN_FIELD(Hook, onDismiss, setOnDismiss);

private:
    platform::MainTask loadWordList(KeyboardLanguage language);
    platform::MainTask loadKoreanWords();
    // Stores an observed value; tells its name when it changed.
    template <class T>
    void put(T& slot, T value, const char* name) {
        if (slot == value) return;
        slot = std::move(value);
        observers_.tell(name);
    }
    void setUp(const std::shared_ptr<TextTarget>& target);
    void chooseLetters();
    // The press in hand: its touch is `touch` and what it changes reaches the
    // observers once, at its end. Presses may nest (a replayed key inside a
    // swap's end); the inner one gives the outer touch back.
    class Pressing {
    public:
        Pressing(KeyboardModel& model, std::optional<platform::Point> touch);
        ~Pressing();
        Pressing(const Pressing&) = delete;
        Pressing& operator=(const Pressing&) = delete;

    private:
        KeyboardModel& model_;
        platform::Observers::Batch batch_;
        std::optional<platform::Point> outer_;
    };
    // Starts a task of the model on the main queue; it holds the model weakly.
    platform::MainTask noticeTimer();
    platform::MainTask preparation();
    // What every typed character ends with: shift `once` spent, the edit counted.
    void typedTail(bool autoShifts);
    // The word being typed at the end of `before`, for the bar.
    std::optional<std::string> word(const std::string& before);
    void put(const SnippetFill& fill);
    // The crossover feed and its field work, in KeyboardModel+Crossover.cpp.
    platform::Point point(const Key& key) const;
    CrossoverPress::Shift pressedShift() const;
    void warmSoon();
    platform::MainTask warmer();
    void weighed(const CrossoverVerdict& verdict);
    void assist(const CrossoverVerdict& verdict);
    void offer(const CrossoverVerdict::Meant& meant, const std::string& after);
    bool put(const CrossoverVerdict::Meant& meant, bool whole, const std::string& after);
    bool offerSplit(const std::string& after);
    bool split(const std::string& after);
    bool cross(const CrossoverChange& change, const std::string& after);
    void compose(const std::vector<CrossoverReading::Step>& steps);
    bool stands(const std::string& text) const;
    bool swapsAtOnce(const std::string& text) const;
    void swapLater(const std::string& text, std::function<void()> then);
    platform::MainTask swapping(std::shared_ptr<FieldWork::Taking> taking, std::string text, std::function<void()> then);
    bool putBack(const Crossing& crossing, PutBack how);
    bool takeBackAddress();
    void turn(const KeyboardLanguage& to);
    platform::MainTask turnEnds();
    void follow(const Crossing& crossing);
    std::optional<int> keyMeant(const CrossoverPress& press, int index, const CrossoverTongue& on,
                                const Crossing& crossing) const;

    platform::Observers observers_;
    // The word tables' builds. Last, so that it goes first: a model that goes
    // waits for a build still running rather than leave it reading the
    // process's shared tables while they are torn down. A build takes well
    // under a second; the long limit only covers a loaded machine.
    platform::TaskGroup builds_{std::chrono::seconds(15)};
};

// What the host tells the model about the field in focus; all six are given.
struct FieldAsks {
    KeyboardModel::Capitals capitals;
    bool correction;
    bool numbers;
    CrossoverField kind;
    bool asTyped;
    FieldKeys keys;

    FieldAsks(KeyboardModel::Capitals capitals, bool correction, bool numbers, CrossoverField kind, bool asTyped,
              FieldKeys keys)
        : capitals(capitals), correction(correction), numbers(numbers), kind(kind), asTyped(asTyped),
          keys(std::move(keys)) {}
    friend bool operator==(const FieldAsks&, const FieldAsks&) = default;
};

#undef VELMORAN_PLAIN_FIELD
#undef VELMORAN_OBSERVED_FIELD
#undef VELMORAN_TELLING_FIELD

}  // namespace velmoran
