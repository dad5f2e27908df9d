#pragma once
// The phone keyboard's single state object. It turns key, space-bar,
// long-press and bar events into edits of the host's field, and everything
// the keyboard shows is read from it. The host makes it over the host field,
// gives it its settings (`apply`) and hooks (`connect`), and hands it to the
// keyboard container.
//
// The fields are kept in small groups by role (language and layout, words,
// crossover, keys, shift, holds, typing, autocorrection, space bar and rail,
// bar, paste, looks, field), each written by one part file through private
// setters; everyone reads them with `name()`. The reactions a field sets off
// run inside its setter, after the store. An observed field tells the
// observers its name when the stored value changes (`info`, `coach`,
// `koreanWords` and `wordLists` on every assignment; `layout` when it is
// another object); a key press tells each change once, when it is handled.
// Everything runs on the main queue.
//
// The operations are kept, by side, in KeyboardModel.cpp (state, set-up,
// settings and hooks), KeyboardModel+Language.cpp, +Words.cpp, +Crossover.cpp,
// +Field.cpp, +Keys.cpp, +Shift.cpp, +Holds.cpp, +Correct.cpp, +Space.cpp,
// +Bar.cpp, +Paste.cpp and +Look.cpp.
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

// The private setter of a field of one of the model's groups: a plain one
// stores; an observed one tells the field's name when the stored value
// changes; a telling one tells on every assignment.
#define VELMORAN_PLAIN_SETTER(group, name, Setter) \
    void Setter(decltype(group.name) value) { group.name = std::move(value); }
#define VELMORAN_OBSERVED_SETTER(group, name, Setter) \
    void Setter(decltype(group.name) value) { put(group.name, std::move(value), #name); }
#define VELMORAN_TELLING_SETTER(group, name, Setter) \
    void Setter(decltype(group.name) value) {        \
        group.name = std::move(value);               \
        observers_.tell(#name);                      \
    }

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
    // The touch engine learned from a finished word; every fifth hands the
    // calibration to the host.
    void touchLearned();
    // The touch engine learned from a finished word into `calibration`; the
    // model keeps it, and counts the word when one was learned.
    void recalibrate(TouchCalibration calibration, bool learned);
    // A finger came down on the keys at `at`, over keys `width` wide, through
    // the touch engine `by`: the host hears of it and a notice goes.
    void touchedDown(double at, double width, const std::shared_ptr<TouchEngine>& by);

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
    // The key frames at a width for the keys as they stand, made once for
    // those keys: valid until frames are asked for other keys or another width.
    const std::vector<KeyFrame>& frames(double width) const;
    // The same, to hold on to.
    std::shared_ptr<const std::vector<KeyFrame>> sharedFrames(double width) const;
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
    // Given by the host (`apply`, `connect`): the user's setting, its
    // dictionary, names and the learnt-memory hook; then the keyboard's width.
    LanguageSwitching languageSwitching() const;
    const CrossoverEngine::Knows& knowsWord() const;
    const std::set<std::string>& names() const;
    const std::function<void()>& onLanguagesLearnt() const;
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
    // Autocorrection wrote `correction` in place of `typed` at a word end.
    void crossoverCorrected(const std::string& typed, const std::string& correction);
    // A delete took that correction back and wrote `typed` again.
    void crossoverReverted(const std::string& typed);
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

    // ---- the fields, read ----------------------------------------------------
    // Every field is read here; each is written only by the model's own
    // operations, through the private setter of the group that holds it.

    // Language and layout: the languages, the layout in use, its facts and helpers.
    const KeyboardLanguage& language() const { return lang_.language; }
    const std::vector<KeyboardLanguage>& languages() const { return lang_.languages; }
    const std::vector<KeyboardLanguage>& recentLanguages() const { return lang_.recentLanguages; }
    const LayoutChoices& layoutChoices() const { return lang_.layoutChoices; }
    const CurrencyKeys& currency() const { return lang_.currency; }
    const std::shared_ptr<const LanguageLayout>& layout() const { return lang_.layout; }
    const LanguageInfo& info() const { return lang_.info; }
    const LanguageInfo::Composing& composing() const { return lang_.composing; }
    const std::optional<LanguageMenu>& languageMenu() const { return lang_.languageMenu; }
    const Helpers& helpers() const { return lang_.helpers; }
    const std::shared_ptr<TypingPredictor>& predictor() const { return lang_.predictor; }
    const std::shared_ptr<Autocorrector>& autocorrector() const { return lang_.autocorrector; }
    const LanguageHook& onLanguageChange() const { return lang_.onLanguageChange; }
    // Words: the word lists and the Korean table, loaded in the background.
    const WordLists& wordLists() const { return words_.wordLists; }
    const Loads& wordListLoading() const { return words_.wordListLoading; }
    const std::shared_ptr<const KoreanWords>& koreanWords() const { return words_.koreanWords; }
    const std::optional<platform::MainTask>& koreanLoading() const { return words_.koreanLoading; }
    // Crossover: the engine, the crossing in hand, the language it assists or turned to, and the swap of field text.
    CrossoverEngine& crossover() { return *cross_.crossover; }
    const CrossoverEngine& crossover() const { return *cross_.crossover; }
    const std::optional<Crossing>& crossing() const { return cross_.crossing; }
    const std::optional<Crossing>& wentBack() const { return cross_.wentBack; }
    const std::optional<KeyboardLanguage>& assistLanguage() const { return cross_.assistLanguage; }
    const bool& turning() const { return cross_.turning; }
    const bool& languageTurned() const { return cross_.languageTurned; }
    const std::optional<platform::MainTask>& turnedEnds() const { return cross_.turnedEnds; }
    const std::shared_ptr<FieldWork::Taking>& swap() const { return cross_.swap; }
    const std::vector<Hook>& keysWaiting() const { return cross_.keysWaiting; }
    const CrossedKeys& crossedKeys() const { return cross_.crossedKeys; }
    const std::optional<platform::MainTask>& warming() const { return cross_.warming; }
    // Keys and pages: what the keys look like, the keys down and the touch being handled.
    const KeyPage& page() const { return keys_.page; }
    const bool& needsGlobe() const { return keys_.needsGlobe; }
    const bool& compact() const { return keys_.compact; }
    const bool& tablet() const { return keys_.tablet; }
    const bool& keyHints() const { return keys_.keyHints; }
    const KeyboardFit& fit() const { return keys_.fit; }
    const double& keysWidth() const { return keys_.keysWidth; }
    const double& keysHeadroom() const { return keys_.keysHeadroom; }
    const FieldKeys& fieldKeys() const { return keys_.fieldKeys; }
    const bool& numberField() const { return keys_.numberField; }
    const bool& keyAlternates() const { return keys_.keyAlternates; }
    const bool& haptics() const { return keys_.haptics; }
    const std::vector<Down>& down() const { return keys_.down; }
    std::shared_ptr<TouchEngine> touches() const { return keys_.touches.lock(); }
    const std::optional<platform::Point>& touch() const { return keys_.touch; }
    const double& lastTouch() const { return keys_.lastTouch; }
    const Hook& onTouch() const { return keys_.onTouch; }
    const bool& typedOnPage() const { return keys_.typedOnPage; }
    const double& lastSpace() const { return keys_.lastSpace; }
    const Hook& onNextKeyboard() const { return keys_.onNextKeyboard; }
    const Hook& onDismiss() const { return keys_.onDismiss; }
    // Shift: its state and how it came to be.
    const Shift& shift() const { return shift_.shift; }
    const double& doubleTapWindow() const { return shift_.doubleTapWindow; }
    const double& lastShiftTap() const { return shift_.lastShiftTap; }
    const bool& shiftIsManual() const { return shift_.shiftIsManual; }
    const bool& shiftHeld() const { return shift_.shiftHeld; }
    // Holds: the long-press popup and the skills the letter keys carry.
    const std::optional<KeyHold>& hold() const { return holds_.hold; }
    const bool& holdCalledOff() const { return holds_.holdCalledOff; }
    const KeyNames& keySkillNames() const { return holds_.keySkillNames; }
    const KeySkills& keySkills() const { return holds_.keySkills; }
    const std::set<std::string>& skillKeys() const { return holds_.skillKeys; }
    const std::function<void(const std::string&)>& onRunKey() const { return holds_.onRunKey; }
    // Typing: the word in progress, its composition, automatic capitals, the edit count and touch learning.
    const std::string& typedWord() const { return typing_.typedWord; }
    const bool& deletedInWord() const { return typing_.deletedInWord; }
    const std::optional<std::string>& composedText() const { return typing_.composedText; }
    const bool& softSpace() const { return typing_.softSpace; }
    const bool& wordCapitalWasAutomatic() const { return typing_.wordCapitalWasAutomatic; }
    const HangulComposer& composer() const { return typing_.composer; }
    const double& composedAt() const { return typing_.composedAt; }
    const std::function<double()>& syllableClock() const { return typing_.syllableClock; }
    const bool& blindField() const { return typing_.blindField; }
    const bool& autoCapitalize() const { return typing_.autoCapitalize; }
    const Capitals& capitals() const { return typing_.capitals; }
    const bool& periodShortcut() const { return typing_.periodShortcut; }
    const int& edits() const { return typing_.edits; }
    const std::optional<platform::MainTask>& preparing() const { return typing_.preparing; }
    const bool& touchLearning() const { return typing_.touchLearning; }
    const TouchCalibration& touchCalibration() const { return typing_.touchCalibration; }
    const CalibrationHook& onTouchCalibrationChange() const { return typing_.onTouchCalibrationChange; }
    const int& wordsLearned() const { return typing_.wordsLearned; }
    // Autocorrection: whether it runs here, and the last one made.
    const bool& autocorrect() const { return correcting_.autocorrect; }
    const bool& fieldAllowsCorrection() const { return correcting_.fieldAllowsCorrection; }
    const bool& deleteRestoresTyped() const { return correcting_.deleteRestoresTyped; }
    const std::optional<Correction>& lastCorrection() const { return correcting_.lastCorrection; }
    // Space bar and rail: the rail, the trackpad and the skills of the rail's stops.
    RailModel& rail() { return *space_.rail; }
    const RailModel& rail() const { return *space_.rail; }
    CursorPad& pad() { return *space_.pad; }
    const std::vector<std::string>& railStops() const { return space_.railStops; }
    const RailSkills& railSkills() const { return space_.railSkills; }
    const std::function<void(int)>& onRun() const { return space_.onRun; }
    // Suggestion bar: the words it reads, the snippet offer, the notice and the draft flag.
    const std::optional<std::string>& barWord() const { return bar_.barWord; }
    const std::optional<std::string>& barAfter() const { return bar_.barAfter; }
    const std::optional<std::string>& barPicked() const { return bar_.barPicked; }
    const bool& hasDraft() const { return bar_.hasDraft; }
    const std::shared_ptr<const SnippetHit>& snippetHit() const { return bar_.snippetHit; }
    const std::shared_ptr<const SnippetShortcuts>& snippets() const { return bar_.snippets; }
    const std::optional<std::string>& notice() const { return bar_.notice; }
    const std::optional<platform::MainTask>& noticeGoes() const { return bar_.noticeGoes; }
    const platform::Clock::Duration& noticeLasts() const { return bar_.noticeLasts; }
    const bool& needsPermission() const { return bar_.needsPermission; }
    // Paste: the offer of copied text and the host's pasteboard hooks.
    const std::optional<PasteOffer>& pasteOffer() const { return paste_.pasteOffer; }
    const std::optional<std::int64_t>& pasteDone() const { return paste_.pasteDone; }
    const std::optional<CopyReader>& copyReader() const { return paste_.copyReader; }
    // Looks: the theme, its colours, the light and the coach mark.
    const KeyboardTheme& theme() const { return look_.theme; }
    const KeyboardColors& colors() const { return look_.colors; }
    const KeyboardTintFill& tintFill() const { return look_.tintFill; }
    const LightPalette& lightPalette() const { return look_.lightPalette; }
    const std::shared_ptr<const platform::ui::Bitmap>& photo() const { return look_.photo; }
    KeyboardLight& light() { return *look_.light; }
    const bool& lightDropped() const { return look_.lightDropped; }
    const std::optional<Coach>& coach() const { return look_.coach; }
    const SpaceBarHint& spaceBarHint() const { return look_.spaceBarHint; }
    const SkillKeyHint& skillKeyHint() const { return look_.skillKeyHint; }
    // Field: the pens the keyboard types through.
    const std::shared_ptr<FieldPen>& pen() const { return field_.pen; }
    const std::shared_ptr<FieldPen>& aside() const { return field_.aside; }
    const bool& writesInPanel() const { return field_.writesInPanel; }
    const int& othersSeen() const { return field_.othersSeen; }
    const int& resets() const { return field_.resets; }

    // ---- what the host gives ------------------------------------------------
    // The user's settings as the model keeps them. `apply` assigns each one
    // that differs from the one in force, with its reaction (a theme rebuilds
    // the colours, touch learning switches the crossover engine's learning,
    // switching languages off drops the crossing); the observers hear the
    // changes once, at the end.
    struct Settings {
        bool keyHints = false;
        bool keyAlternates = true;
        bool haptics = true;
        double doubleTapWindow = 0.35;
        bool autoCapitalize = true;
        bool autocorrect = true;
        bool periodShortcut = true;
        bool deleteRestoresTyped = true;
        bool touchLearning = true;
        bool spaceTrackpad = false;
        LanguageSwitching languageSwitching = LanguageSwitching::off;
        KeyboardTheme theme = KeyboardTheme::system();
        KeyboardTintFill tintFill = KeyboardTintFill::bottom;
        LightPalette lightPalette = LightPalette::redder;
        SpaceBarHint spaceBarHint = SpaceBarHint::mark;
        SkillKeyHint skillKeyHint = SkillKeyHint::dot;
    };
    Settings settings() const;
    void apply(const Settings& settings);
    // The settings in force, changed by `change`, applied.
    void changeSettings(const std::function<void(Settings&)>& change);

    // The host's hooks, and the dictionary and names the crossover engine
    // reads. Each one given replaces the one in place (an empty one removes
    // it); one not given keeps it.
    struct Hooks {
        std::optional<LanguageHook> onLanguageChange{};
        std::optional<std::function<void(int)>> onRun{};
        std::optional<std::function<void(const std::string&)>> onRunKey{};
        std::optional<Hook> onNextKeyboard{};
        std::optional<Hook> onDismiss{};
        std::optional<Hook> onTouch{};
        std::optional<CalibrationHook> onTouchCalibrationChange{};
        std::optional<Helpers> helpers{};
        std::optional<CopyReader> copyReader{};
        std::optional<CrossoverEngine::Knows> knowsWord{};
        std::optional<std::set<std::string>> names{};
        std::optional<Hook> onLanguagesLearnt{};
    };
    void connect(Hooks hooks);

    // A short notice in the bar, gone after `noticeLasts`.
    void showNotice(std::string text);
    // The user picked a language (the language menu's pick).
    void pickLanguage(KeyboardLanguage language);
    // The key view measured the keys: their width and the room above them.
    void measureKeys(double width, double headroom);
    // The keyboard container fitted the keys and bar to the screen.
    void fitScreen(KeyboardFit fit);

    // Puts a model into a state for a preview or a test, through the model's
    // own setters (KeyboardModel+Staging.hpp); the keyboard never uses it.
    class Staging;

private:
    // Language and layout: the languages, the layout in use, its facts and helpers. Written in
    // KeyboardModel+Language.cpp.
    struct LanguageSide {
        KeyboardLanguage language = KeyboardLanguage::english();
        std::vector<KeyboardLanguage> languages{KeyboardLanguage::english(), KeyboardLanguage::korean()};
        std::vector<KeyboardLanguage> recentLanguages;
        LayoutChoices layoutChoices;
        CurrencyKeys currency = CurrencyKeys::dollar();
        std::shared_ptr<const LanguageLayout> layout = LanguageLayout::english();
        LanguageInfo info = KeyboardLanguage::english().info();
        LanguageInfo::Composing composing = LanguageInfo::Composing::none;
        LetterComposer letters;
        std::optional<LanguageMenu> languageMenu;
        Helpers helpers;
        std::shared_ptr<TypingPredictor> predictor;
        std::shared_ptr<Autocorrector> autocorrector;
        LanguageHook onLanguageChange;
    };
    // Words: the word lists and the Korean table, loaded in the background. Written in KeyboardModel+Words.cpp.
    struct WordSide {
        WordLists wordLists;
        Loads wordListLoading;
        std::shared_ptr<const KoreanWords> koreanWords;
        std::optional<platform::MainTask> koreanLoading;
    };
    // Crossover: the engine, the crossing in hand, the language it assists or turned to, and the swap of field text.
    // Written in KeyboardModel+Crossover.cpp.
    struct CrossoverSide {
        std::unique_ptr<CrossoverEngine> crossover = std::make_unique<CrossoverEngine>();
        std::optional<Crossing> crossing;
        std::optional<Crossing> wentBack;
        std::optional<KeyboardLanguage> assistLanguage;
        bool turning = false;
        bool languageTurned = false;
        std::optional<platform::MainTask> turnedEnds;
        std::shared_ptr<FieldWork::Taking> swap;
        std::vector<Hook> keysWaiting;
        CrossedKeys crossedKeys;
        std::optional<platform::MainTask> warming;
    };
    // Keys and pages: what the keys look like, the keys down and the touch being handled. Written in
    // KeyboardModel+Keys.cpp.
    struct KeySide {
        KeyPage page = KeyPage::letters;
        bool needsGlobe = false;
        bool compact = false;
        bool tablet = false;
        bool keyHints = false;
        KeyboardFit fit;
        double keysWidth = 402;
        double keysHeadroom = 0;
        FieldKeys fieldKeys;
        bool numberField = false;
        bool keyAlternates = true;
        bool haptics = true;
        std::vector<Down> down;
        std::weak_ptr<TouchEngine> touches;
        std::optional<platform::Point> touch;
        double lastTouch = 0;
        Hook onTouch;
        bool typedOnPage = false;
        double lastSpace = platform::Uptime::never;
        Hook onNextKeyboard;
        Hook onDismiss;
    };
    // Shift: its state and how it came to be. Written in KeyboardModel+Shift.cpp.
    struct ShiftSide {
        Shift shift = Shift::off;
        double doubleTapWindow = 0.35;
        double lastShiftTap = platform::Uptime::never;
        bool shiftIsManual = false;
        bool shiftHeld = false;
    };
    // Holds: the long-press popup and the skills the letter keys carry. Written in KeyboardModel+Holds.cpp.
    struct HoldSide {
        std::optional<KeyHold> hold;
        bool holdCalledOff = false;
        KeyNames keySkillNames;
        KeySkills keySkills;
        std::set<std::string> skillKeys;
        std::function<void(const std::string&)> onRunKey;
    };
    // Typing: the word in progress, its composition, automatic capitals, the edit count and touch learning. Written in
    // KeyboardModel+Keys.cpp.
    struct TypingSide {
        std::string typedWord;
        bool deletedInWord = false;
        std::optional<std::string> composedText;
        bool softSpace = false;
        bool wordCapitalWasAutomatic = false;
        HangulComposer composer;
        double composedAt = platform::Uptime::never;
        std::function<double()> syllableClock = platform::Uptime::now;
        bool blindField = false;
        bool autoCapitalize = true;
        Capitals capitals = Capitals::sentences;
        bool periodShortcut = true;
        int edits = 0;
        std::optional<platform::MainTask> preparing;
        bool touchLearning = true;
        TouchCalibration touchCalibration = TouchCalibration::fresh();
        CalibrationHook onTouchCalibrationChange;
        int wordsLearned = 0;
    };
    // Autocorrection: whether it runs here, and the last one made. Written in KeyboardModel+Correct.cpp.
    struct CorrectionSide {
        bool autocorrect = true;
        bool fieldAllowsCorrection = true;
        bool deleteRestoresTyped = true;
        std::optional<Correction> lastCorrection;
    };
    // Space bar and rail: the rail, the trackpad and the skills of the rail's stops. Written in
    // KeyboardModel+Space.cpp.
    struct RailSide {
        std::unique_ptr<RailModel> rail;
        std::unique_ptr<CursorPad> pad;
        std::vector<std::string> railStops{"Polish", "Translate", "Auto", "Reply", "Shorter"};
        RailSkills railSkills;
        std::function<void(int)> onRun;
    };
    // Suggestion bar: the words it reads, the snippet offer, the notice and the draft flag. Written in
    // KeyboardModel+Bar.cpp.
    struct BarSide {
        std::optional<std::string> barWord;
        std::optional<std::string> barAfter;
        std::optional<std::string> barPicked;
        bool hasDraft = false;
        std::shared_ptr<const SnippetHit> snippetHit;
        std::shared_ptr<const SnippetShortcuts> snippets;
        std::optional<std::string> notice;
        std::optional<platform::MainTask> noticeGoes;
        platform::Clock::Duration noticeLasts = std::chrono::seconds(4);
        bool needsPermission = false;
    };
    // Paste: the offer of copied text and the host's pasteboard hooks. Written in KeyboardModel+Paste.cpp.
    struct PasteSide {
        std::optional<PasteOffer> pasteOffer;
        std::optional<std::int64_t> pasteDone;
        std::optional<CopyReader> copyReader;
    };
    // Looks: the theme, its colours, the light and the coach mark. Written in KeyboardModel+Look.cpp.
    struct LookSide {
        KeyboardTheme theme = KeyboardTheme::system();
        KeyboardColors colors = KeyboardColors::system();
        KeyboardTintFill tintFill = KeyboardTintFill::bottom;
        LightPalette lightPalette = LightPalette::redder;
        std::shared_ptr<const platform::ui::Bitmap> photo;
        std::unique_ptr<KeyboardLight> light;
        bool lightDropped = false;
        std::optional<Coach> coach;
        SpaceBarHint spaceBarHint = SpaceBarHint::mark;
        SkillKeyHint skillKeyHint = SkillKeyHint::dot;
    };
    // Field: the pens the keyboard types through. Written in KeyboardModel+Field.cpp.
    struct FieldSide {
        std::shared_ptr<FieldPen> pen;
        std::shared_ptr<FieldPen> aside;
        bool writesInPanel = false;
        int othersSeen = 0;
        int resets = 0;
    };

    // The frames made last: the keys of a page move only with the layout,
    // the bottom row and the width, and a key press asks for them several times.
    struct MadeFrames {
        KeyPage page;
        double width;
        std::shared_ptr<const LanguageLayout> layout;
        BottomRow bottom;
        bool compact;
        std::shared_ptr<const std::vector<KeyFrame>> frames;
    };
    mutable std::optional<MadeFrames> madeFrames_;

    LanguageSide lang_;
    WordSide words_;
    CrossoverSide cross_;
    KeySide keys_;
    ShiftSide shift_;
    HoldSide holds_;
    TypingSide typing_;
    CorrectionSide correcting_;
    RailSide space_;
    BarSide bar_;
    PasteSide paste_;
    LookSide look_;
    FieldSide field_;

    // ---- the setters, by group ----------------------------------------------
    void setLanguage(KeyboardLanguage language);
    void setLanguages(std::vector<KeyboardLanguage> languages);
    VELMORAN_PLAIN_SETTER(lang_, recentLanguages, setRecentLanguages)
    void setLayoutChoices(LayoutChoices choices);
    void setCurrency(CurrencyKeys currency);
    VELMORAN_OBSERVED_SETTER(lang_, layout, setLayout)
    void setInfo(LanguageInfo info);
    VELMORAN_PLAIN_SETTER(lang_, composing, setComposing)
    VELMORAN_OBSERVED_SETTER(lang_, languageMenu, setLanguageMenu)
    VELMORAN_PLAIN_SETTER(lang_, helpers, setHelpers)
    VELMORAN_PLAIN_SETTER(lang_, predictor, setPredictor)
    VELMORAN_PLAIN_SETTER(lang_, autocorrector, setAutocorrector)
    VELMORAN_PLAIN_SETTER(lang_, onLanguageChange, setOnLanguageChange)
    VELMORAN_TELLING_SETTER(words_, wordLists, setWordLists)
    VELMORAN_PLAIN_SETTER(words_, wordListLoading, setWordListLoading)
    VELMORAN_TELLING_SETTER(words_, koreanWords, setKoreanWords)
    VELMORAN_PLAIN_SETTER(words_, koreanLoading, setKoreanLoading)
    VELMORAN_OBSERVED_SETTER(cross_, crossing, setCrossing)
    VELMORAN_OBSERVED_SETTER(cross_, wentBack, setWentBack)
    VELMORAN_OBSERVED_SETTER(cross_, assistLanguage, setAssistLanguage)
    VELMORAN_PLAIN_SETTER(cross_, turning, setTurning)
    VELMORAN_OBSERVED_SETTER(cross_, languageTurned, setLanguageTurned)
    VELMORAN_PLAIN_SETTER(cross_, turnedEnds, setTurnedEnds)
    VELMORAN_PLAIN_SETTER(cross_, swap, setSwap)
    VELMORAN_PLAIN_SETTER(cross_, keysWaiting, setKeysWaiting)
    VELMORAN_PLAIN_SETTER(cross_, crossedKeys, setCrossedKeys)
    VELMORAN_PLAIN_SETTER(cross_, warming, setWarming)
    VELMORAN_OBSERVED_SETTER(keys_, page, setPage)
    VELMORAN_OBSERVED_SETTER(keys_, needsGlobe, setNeedsGlobe)
    VELMORAN_OBSERVED_SETTER(keys_, compact, setCompact)
    VELMORAN_OBSERVED_SETTER(keys_, tablet, setTablet)
    VELMORAN_OBSERVED_SETTER(keys_, keyHints, setKeyHints)
    VELMORAN_OBSERVED_SETTER(keys_, fit, setFit)
    VELMORAN_PLAIN_SETTER(keys_, keysWidth, setKeysWidth)
    VELMORAN_PLAIN_SETTER(keys_, keysHeadroom, setKeysHeadroom)
    VELMORAN_OBSERVED_SETTER(keys_, fieldKeys, setFieldKeys)
    VELMORAN_PLAIN_SETTER(keys_, numberField, setNumberField)
    VELMORAN_PLAIN_SETTER(keys_, keyAlternates, setKeyAlternates)
    VELMORAN_OBSERVED_SETTER(keys_, haptics, setHaptics)
    VELMORAN_PLAIN_SETTER(keys_, down, setDown)
    VELMORAN_PLAIN_SETTER(keys_, touch, setTouch)
    VELMORAN_PLAIN_SETTER(keys_, lastTouch, setLastTouch)
    VELMORAN_PLAIN_SETTER(keys_, onTouch, setOnTouch)
    VELMORAN_PLAIN_SETTER(keys_, typedOnPage, setTypedOnPage)
    VELMORAN_PLAIN_SETTER(keys_, lastSpace, setLastSpace)
    VELMORAN_PLAIN_SETTER(keys_, onNextKeyboard, setOnNextKeyboard)
    VELMORAN_PLAIN_SETTER(keys_, onDismiss, setOnDismiss)
    VELMORAN_OBSERVED_SETTER(shift_, shift, setShift)
    VELMORAN_OBSERVED_SETTER(shift_, doubleTapWindow, setDoubleTapWindow)
    VELMORAN_PLAIN_SETTER(shift_, lastShiftTap, setLastShiftTap)
    VELMORAN_PLAIN_SETTER(shift_, shiftIsManual, setShiftIsManual)
    VELMORAN_PLAIN_SETTER(shift_, shiftHeld, setShiftHeld)
    VELMORAN_OBSERVED_SETTER(holds_, hold, setHold)
    VELMORAN_OBSERVED_SETTER(holds_, holdCalledOff, setHoldCalledOff)
    VELMORAN_OBSERVED_SETTER(holds_, keySkillNames, setKeySkillNames)
    VELMORAN_OBSERVED_SETTER(holds_, keySkills, setKeySkills)
    VELMORAN_OBSERVED_SETTER(holds_, skillKeys, setSkillKeys)
    VELMORAN_PLAIN_SETTER(holds_, onRunKey, setOnRunKey)
    VELMORAN_PLAIN_SETTER(typing_, typedWord, setTypedWord)
    VELMORAN_PLAIN_SETTER(typing_, deletedInWord, setDeletedInWord)
    VELMORAN_PLAIN_SETTER(typing_, composedText, setComposedText)
    VELMORAN_PLAIN_SETTER(typing_, softSpace, setSoftSpace)
    VELMORAN_PLAIN_SETTER(typing_, wordCapitalWasAutomatic, setWordCapitalWasAutomatic)
    VELMORAN_PLAIN_SETTER(typing_, composer, setComposer)
    VELMORAN_PLAIN_SETTER(typing_, composedAt, setComposedAt)
    VELMORAN_PLAIN_SETTER(typing_, syllableClock, setSyllableClock)
    VELMORAN_OBSERVED_SETTER(typing_, blindField, setBlindField)
    VELMORAN_OBSERVED_SETTER(typing_, autoCapitalize, setAutoCapitalize)
    VELMORAN_PLAIN_SETTER(typing_, capitals, setCapitals)
    VELMORAN_PLAIN_SETTER(typing_, periodShortcut, setPeriodShortcut)
    void setEdits(int edits);
    VELMORAN_PLAIN_SETTER(typing_, preparing, setPreparing)
    void setTouchLearning(bool on);
    VELMORAN_PLAIN_SETTER(typing_, touchCalibration, setTouchCalibration)
    VELMORAN_PLAIN_SETTER(typing_, onTouchCalibrationChange, setOnTouchCalibrationChange)
    VELMORAN_PLAIN_SETTER(typing_, wordsLearned, setWordsLearned)
    VELMORAN_OBSERVED_SETTER(correcting_, autocorrect, setAutocorrect)
    VELMORAN_PLAIN_SETTER(correcting_, fieldAllowsCorrection, setFieldAllowsCorrection)
    VELMORAN_PLAIN_SETTER(correcting_, deleteRestoresTyped, setDeleteRestoresTyped)
    VELMORAN_OBSERVED_SETTER(correcting_, lastCorrection, setLastCorrection)
    VELMORAN_OBSERVED_SETTER(space_, railStops, setRailStops)
    VELMORAN_OBSERVED_SETTER(space_, railSkills, setRailSkills)
    VELMORAN_PLAIN_SETTER(space_, onRun, setOnRun)
    VELMORAN_OBSERVED_SETTER(bar_, barWord, setBarWord)
    VELMORAN_OBSERVED_SETTER(bar_, barAfter, setBarAfter)
    VELMORAN_PLAIN_SETTER(bar_, barPicked, setBarPicked)
    VELMORAN_OBSERVED_SETTER(bar_, hasDraft, setHasDraft)
    VELMORAN_OBSERVED_SETTER(bar_, snippetHit, setSnippetHit)
    VELMORAN_PLAIN_SETTER(bar_, snippets, setSnippets)
    void setNotice(std::optional<std::string> notice);
    VELMORAN_PLAIN_SETTER(bar_, noticeGoes, setNoticeGoes)
    VELMORAN_PLAIN_SETTER(bar_, noticeLasts, setNoticeLasts)
    VELMORAN_OBSERVED_SETTER(bar_, needsPermission, setNeedsPermission)
    VELMORAN_OBSERVED_SETTER(paste_, pasteOffer, setPasteOffer)
    VELMORAN_PLAIN_SETTER(paste_, pasteDone, setPasteDone)
    VELMORAN_PLAIN_SETTER(paste_, copyReader, setCopyReader)
    void setTheme(KeyboardTheme theme);
    VELMORAN_OBSERVED_SETTER(look_, colors, setColors)
    VELMORAN_OBSERVED_SETTER(look_, tintFill, setTintFill)
    VELMORAN_OBSERVED_SETTER(look_, lightPalette, setLightPalette)
    VELMORAN_OBSERVED_SETTER(look_, photo, setPhoto)
    VELMORAN_OBSERVED_SETTER(look_, lightDropped, setLightDropped)
    VELMORAN_TELLING_SETTER(look_, coach, setCoach)
    VELMORAN_OBSERVED_SETTER(look_, spaceBarHint, setSpaceBarHint)
    VELMORAN_OBSERVED_SETTER(look_, skillKeyHint, setSkillKeyHint)
    VELMORAN_OBSERVED_SETTER(field_, writesInPanel, setWritesInPanel)
    VELMORAN_PLAIN_SETTER(field_, othersSeen, setOthersSeen)
    VELMORAN_OBSERVED_SETTER(field_, resets, setResets)
    void setSpaceTrackpad(bool on);
    void setLanguageSwitching(LanguageSwitching mode);
    void setKnowsWord(CrossoverEngine::Knows knows);
    void setNames(std::set<std::string> names);
    void setOnLanguagesLearnt(std::function<void()> hook);
    void setTouches(const std::shared_ptr<TouchEngine>& engine) { keys_.touches = engine; }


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
    // A delete right after a word end, heard by the engine or not (off the
    // letters page it is not): it eats into a done change's ending or ends
    // the crossing, so the bar never offers what no longer stands before the caret.
    void deletedAfterCrossing();
    void weighed(const CrossoverVerdict& verdict);
    void assist(const CrossoverVerdict& verdict);
    void offer(const CrossoverVerdict::Meant& meant, const std::string& after, bool slip = false);
    bool put(const CrossoverVerdict::Meant& meant, bool whole, const std::string& after);
    bool offerSplit(const std::string& after);
    bool split(const std::string& after);
    bool cross(const CrossoverChange& change, const std::string& after);
    void compose(const std::vector<CrossoverReading::Step>& steps);
    bool stands(const std::string& text) const;
    bool swapsAtOnce(const std::string& text) const;
    void swapLater(const std::string& text, std::function<void()> then);
    platform::MainTask swapping(std::shared_ptr<FieldWork::Taking> taking, std::string text,
                                std::function<void()> then);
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

#undef VELMORAN_PLAIN_SETTER
#undef VELMORAN_OBSERVED_SETTER
#undef VELMORAN_TELLING_SETTER

}  // namespace velmoran
