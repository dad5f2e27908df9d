#pragma once
// The keyboard's voice typing: one controller per on-screen keyboard. It
// turns the voice button's tap, hold and release into dictations, listens
// inside the keyboard or through the containing app, shows what it needs
// when it cannot listen, types the finished text into the host field, and
// keeps a dictation that the closing keyboard cut off.
//
// The controller lives on the main queue and is made with std::make_shared:
// its waits are tasks that hold it weakly and do nothing once it is gone,
// once they were cancelled, or once the dictation they were made for moved
// on.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainJob.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranKit/Records/Analytics.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"
#include "VelmoranKit/Voice/VoiceChannel.hpp"
#include "VelmoranKit/Voice/VoiceHere.hpp"
#include "VelmoranKit/Voice/VoiceLanguage.hpp"
#include "VelmoranKit/Voice/VoiceMessages.hpp"
#include "VelmoranKit/Voice/VoiceRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceRoute.hpp"

namespace velmoran {

class TextTarget;
class KeyboardSettings;
class RunController;
template <class Record>
class HistoryLog;
struct VoiceRecord;

// The memory of the system refusing the microphone inside the keyboard:
// after two refusals on one system version, the keyboard stops trying for
// 600 s. Without a store nothing is remembered.
class VoiceRefusals {
public:
    static constexpr std::string_view key = "voiceRefusals.2";
    static constexpr std::string_view oldKey = "voiceRefusals";

    // Clears the record's earlier form once, noting what it held.
    VoiceRefusals(std::shared_ptr<platform::Defaults> defaults, std::string system);

    const std::shared_ptr<platform::Defaults>& defaults() const { return defaults_; }
    const std::string& system() const { return system_; }

    bool mayTry() const;
    // One more refusal; the new count.
    int refused() const;
    void worked() const;

private:
    struct Record {
        std::int64_t count = 0;
        platform::Date at;
        std::string system;
    };
    std::optional<Record> record() const;

    std::shared_ptr<platform::Defaults> defaults_;
    std::string system_;
};

// The loudness meter of the keyboard's own listening: rises at once, falls
// smoothly, and remembers when a voice was last heard.
class VoiceLoudness {
public:
    // One buffer's root-mean-square level (full scale 1).
    void heard(float level);
    void reset();
    double level() const { return level_; }
    std::optional<platform::Clock::Instant> voiceAt() const { return voiceAt_; }

private:
    double level_ = 0;
    std::optional<platform::Clock::Instant> voiceAt_;
};

class VoiceKeeper;

class VoiceTyping : public std::enable_shared_from_this<VoiceTyping> {
public:
    // What the user can do about a need.
    struct Remedy {
        enum class Kind { get, openApp, tryAgain, allowAccess };
        Kind kind = Kind::tryAgain;
        VoiceLanguage language;  // get only

        static Remedy of(Kind kind) { return {kind, {}}; }
        static Remedy get(VoiceLanguage l) { return {Kind::get, std::move(l)}; }
        // The remedy pill's title.
        std::string label() const;
        friend bool operator==(const Remedy& a, const Remedy& b);
    };

    // What voice typing needs before it can listen.
    struct Need {
        enum class Kind {
            language,
            unheard,
            fullAccess,
            permission,
            firstTime,
            asleep,
            microphone,
            notHere,
            didNotOpen,
            unsupported,
            taken,
            nothing,
            failed
        };
        Kind kind = Kind::failed;
        VoiceLanguage language;  // language and unheard only

        static Need of(Kind kind) { return {kind, {}}; }
        static Need languageOf(VoiceLanguage l) { return {Kind::language, std::move(l)}; }
        static Need unheardOf(VoiceLanguage l) { return {Kind::unheard, std::move(l)}; }
        // The words the need panel shows; two needs say more when the remedy
        // is opening the app.
        std::string title() const;
        std::string detail(const std::optional<Remedy>& remedy) const;
        friend bool operator==(const Need& a, const Need& b);
    };

    struct Phase {
        enum class Kind { stopped, getting, needs, off, starting, listening, finishing, cleaning };
        Kind kind = Kind::off;
        VoiceProblem::Case problem = VoiceProblem::Case::failed;  // stopped
        VoiceLanguage language;                                   // getting
        double progress = 0;                                      // getting
        Need need;                                                // needs

        static Phase off() { return {}; }
        static Phase stopped(VoiceProblem::Case p) { return {Kind::stopped, p, {}, 0, {}}; }
        static Phase getting(VoiceLanguage l, double progress) { return {Kind::getting, {}, std::move(l), progress, {}}; }
        static Phase needs(Need n) { return {Kind::needs, {}, {}, 0, std::move(n)}; }
        static Phase starting() { return {Kind::starting, {}, {}, 0, {}}; }
        static Phase listening() { return {Kind::listening, {}, {}, 0, {}}; }
        static Phase finishing() { return {Kind::finishing, {}, {}, 0, {}}; }
        static Phase cleaning() { return {Kind::cleaning, {}, {}, 0, {}}; }
        bool is(Kind k) const { return kind == k; }
        friend bool operator==(const Phase& a, const Phase& b);
    };

    // A dictation the closing keyboard cut off, with enough about the field
    // to know it again.
    struct Kept {
        std::string text;
        std::string written;
        std::optional<std::string> field;
        std::string before;
        platform::Clock::Instant at;
    };

    // A step of the phase machine as the diagnostics name it.
    struct Step {
        std::string name;
        bool failed = false;
        friend bool operator==(const Step&, const Step&) = default;
    };

    using Journal = std::function<void(const std::string& name, const std::map<std::string, double>& measures,
                                       const std::map<std::string, std::string>& tags, bool urgent)>;
    using Capture = std::function<void(const std::string& event, const Analytics::Properties& properties)>;
    using Translate = std::function<platform::MainJob<std::optional<std::string>>(std::string, VoiceLanguage)>;
    using Clean = std::function<platform::MainJob<std::optional<std::string>>(std::string)>;
    using Said = std::function<void(const std::string& heard, const std::string& inserted, const VoiceLanguage& language,
                                    const std::optional<std::string>& translatedTo)>;

    // Holds the target weakly. Nothing starts or is noted here.
    VoiceTyping(VoiceChannel channel, std::weak_ptr<TextTarget> target, std::function<bool()> hasFullAccess,
                std::function<VoiceLanguage()> language, std::function<void()> openApp);
    ~VoiceTyping();
    VoiceTyping(const VoiceTyping&) = delete;
    VoiceTyping& operator=(const VoiceTyping&) = delete;

    // ---- observed state (observers hear a field's name when it changes) ----
    platform::Observers& observers() { return observers_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool value) { put(enabled_, value, "enabled"); }
    VoiceLook look() const { return look_; }
    void setLook(VoiceLook value) { put(look_, value, "look"); }
    const std::optional<platform::Date>& listeningAt() const { return listeningAt_; }
    const Phase& phase() const { return phase_; }
    const std::string& text() const { return text_; }
    std::int64_t insertions() const { return insertions_; }
    const VoiceLanguage& hearing() const { return hearing_; }
    const std::optional<std::string>& translateTo() const { return translateTo_; }
    void setTranslateTo(std::optional<std::string> value) { put(translateTo_, std::move(value), "translateTo"); }
    bool translating() const { return translating_; }
    void setTranslating(bool value) { put(translating_, value, "translating"); }
    bool isTranslating() const { return isTranslating_; }

    // ---- derived state -------------------------------------------------------
    bool isUp() const { return !phase_.is(Phase::Kind::off); }
    bool isListening() const { return phase_.is(Phase::Kind::listening); }
    bool showsWave() const;
    // The languages the panel offers to switch to while listening here.
    std::vector<VoiceLanguage> choices() const;
    bool listensHere() const;
    platform::Clock::Duration settling() const { return patience * 2; }
    const VoiceLoudness& loudness() const { return loudness_; }
    const VoiceChannel& channel() const { return channel_; }

    // ---- the host's settings ---------------------------------------------------
    std::weak_ptr<TextTarget> target;
    std::shared_ptr<VoiceHere> here;
    std::function<VoiceRoute()> route = [] { return VoiceRoute::keyboard; };
    std::function<VoicePermission()> permission = [] { return VoicePermission::granted; };
    std::function<std::vector<VoiceLanguage>()> languages = [] { return std::vector<VoiceLanguage>{}; };
    std::function<std::optional<std::string>()> field = [] { return std::optional<std::string>{}; };
    std::function<std::optional<std::string>()> before = [] { return std::optional<std::string>{}; };
    std::optional<platform::Clock::Duration> silence;
    platform::Clock::Duration beginsWithin = std::chrono::seconds(8);
    bool writesAsHeard = false;
    Clean clean;
    platform::Clock::Duration cleanPatience = std::chrono::seconds(8);
    std::function<std::string(const std::string&, const VoiceLanguage&)> rules;
    Translate translate;
    Said onSaid;
    VoiceRefusals refusals;
    platform::Clock::Duration patience = std::chrono::milliseconds(1500);
    platform::Clock::Duration hereSettling = std::chrono::seconds(10);
    platform::Clock::Duration firstWords = std::chrono::seconds(10);
    platform::Clock::Duration pulse = std::chrono::seconds(1);
    int missedPulses = 4;
    platform::Clock::Duration keeps = std::chrono::seconds(60);
    std::function<void()> openPermissions;
    std::shared_ptr<VoiceKeeper> keeper;
    // Where steps are noted and uses counted: the process's journal and
    // analytics client by default.
    Journal journal;
    Capture capture;

    // ---- controls ------------------------------------------------------------
    void tap();
    void hold();
    void letGoOfButton();
    void cancel();
    std::optional<Remedy> remedy(const Need& need) const;
    void take(const Remedy& remedy);
    void turn(const VoiceLanguage& to);
    // The user is done: the last words are awaited, then typed.
    void done();

    // ---- the host's moments ------------------------------------------------------
    void appeared();
    void disappeared();
    void fieldChanged();
    void memoryIsShort();
    void warm();
    // The app wrote a report or a status (the channel's notifications).
    void reportArrived();
    void statusArrived();
    // Sends the user to the containing app.
    void goToApp();

    // ---- the user's settings ---------------------------------------------------
    // Sets the dictation rules, the translation (through the run controller,
    // held weakly) and the voice history's handler from the settings.
    void follow(const KeyboardSettings& settings, const std::shared_ptr<RunController>& run,
                std::shared_ptr<HistoryLog<VoiceRecord>> history, std::function<bool()> recordable);
    // The language to listen in: the translation's source when it has one.
    static VoiceLanguage listening(const VoiceLanguage& in, const KeyboardSettings& settings);

    // ---- the names of steps ----------------------------------------------------
    static std::optional<Step> step(const Phase& now, const Phase& old);
    static std::string name(const Need& need);
    // The last 200 characters of a text; empty for none.
    static std::string tail(const std::optional<std::string>& text);

private:
    template <class T>
    void put(T& slot, T value, const char* name) {
        if (slot == value) return;
        slot = std::move(value);
        observers_.tell(name);
    }
    void setPhase(Phase value);
    void setText(std::string value) { put(text_, std::move(value), "text"); }
    void setHearing(VoiceLanguage value) { put(hearing_, std::move(value), "hearing"); }
    void setIsTranslating(bool value) { put(isTranslating_, value, "isTranslating"); }
    void setListeningAt(std::optional<platform::Date> value) { put(listeningAt_, value, "listeningAt"); }
    void countInsertion() { put(insertions_, insertions_ + 1, "insertions"); }
    std::optional<Kept> kept() const;
    void setKept(std::optional<Kept> value);

    // starting
    void begin(const VoiceLanguage& language, bool through);
    void beginThroughApp();
    void beginHere();
    VoicePermission allowed() const;
    bool canListen(VoiceRoute route) const;
    void noteStep(const Step& step);
    platform::Clock::Instant now() const;
    double msSinceTap() const;

    // through the app
    void startInApp();
    platform::MainTask startUp(std::string id, platform::Clock::Duration patience);
    void stayInTouch(const std::string& id);
    platform::MainTask heartbeat(std::string id, platform::Clock::Duration pulse, int missedPulses);
    void appWentQuiet(const std::string& id);
    void letGo();
    void heard(const VoiceHere::Event& event);
    Need need(std::optional<VoiceProblem::Case> problem) const;
    void waitForWords();
    platform::MainTask silenceTimer(platform::Clock::Duration wait);
    void get(const VoiceLanguage& language);
    platform::MainTask getting(std::shared_ptr<VoiceHere> listener, VoiceLanguage language);
    bool sameId(const std::optional<std::string>& id) const { return id_ == id; }

    // finishing
    platform::MainTask waitForQuiet(platform::Clock::Duration silence);
    platform::MainTask settle(std::optional<std::string> id, platform::Clock::Duration wait);
    void finish();
    platform::MainTask cleanUp(std::string ruled, std::string heard, bool translates, VoiceLanguage hearing,
                               std::optional<std::string> translateTo, Translate translate, Clean clean);
    platform::MainTask cleanTimer(std::string ruled, std::string heard, platform::Clock::Duration patience);
    void insert(const std::string& text, bool ruled, const std::optional<std::string>& heard,
                const std::optional<std::string>& translated);
    void put(const std::string& text, bool ruled);
    std::string rule(const std::string& text) const;
    void write(const std::string& settled);
    void stopped(VoiceProblem::Case problem);

    // kept
    bool offerKept();

    platform::Observers observers_;
    bool enabled_ = true;
    VoiceLook look_ = VoiceLook::words;
    VoiceLoudness loudness_;
    std::optional<platform::Date> listeningAt_;
    Phase phase_;
    std::optional<platform::Clock::Instant> tappedAt_;
    std::string text_;
    std::int64_t insertions_ = 0;
    VoiceLanguage hearing_ = VoiceLanguage::english();
    VoiceChannel channel_;
    std::function<bool()> hasFullAccess_;
    std::function<VoiceLanguage()> language_;
    std::function<void()> openApp_;
    std::optional<std::string> translateTo_;
    bool translating_ = true;
    bool isTranslating_ = false;
    std::optional<std::string> id_;
    bool isHere_ = false;
    std::optional<platform::MainTask> waiting_;
    std::optional<platform::MainTask> pulsing_;
    std::optional<platform::MainTask> quiet_;
    std::optional<platform::MainTask> cleaning_;
    std::optional<platform::MainTask> gettingTask_;
    std::string written_;
    VoiceRoute asks_ = VoiceRoute::app;
    bool held_ = false;
    std::optional<platform::Clock::Instant> listeningSince_;
    bool wentQuiet_ = false;
    bool collects_ = false;
    // The voice history's writes; last, so they finish before the rest goes.
    platform::TaskGroup tasks_;
};

// Where a dictation cut off by the closing keyboard waits to be offered
// again. One keeper serves a controller; the shared one serves every
// controller of the process.
class VoiceKeeper {
public:
    static const std::shared_ptr<VoiceKeeper>& shared();
    std::optional<VoiceTyping::Kept> kept;
};

}  // namespace velmoran
