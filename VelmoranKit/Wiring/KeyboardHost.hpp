#pragma once
// The phone keyboard as a keyboard extension's host builds it, scripted: a
// keyboard model over a scripted field, a run controller over a given engine
// and the action desk, voice typing when asked, and the container over them
// with closures that record what the host hears and opens, the clipboard read
// from the store in the home. It lays the container out on the main queue's
// manual clock, types through scripted fingers on the keys view, taps by
// identifier as a finger would, and keeps the announcements. Tests and
// `keyboard-preview --script` drive the whole keyboard with it.
//
// It sets the main queue's clock (and the wall clock that moves with it)
// while it lives: one at a time, on the main thread.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Simulation/TouchFeed.hpp"
#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Wiring/KeyboardContainer.hpp"

namespace velmoran {

class ActionDesk;
class Connections;
class Lexicon;
class FakeEngine;
class RunController;
struct RunRecord;
class ScriptedField;
class SkillEngine;
class VoiceChannel;
class VoiceTyping;

class KeyboardHost {
public:
    // A step the keyboard cannot take: a key the layout lacks, say.
    class Problem : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    struct Options {
        double width = 402;
        // None: an engine that answers every run with an empty reply, or,
        // with `world`, the product's engine.
        std::shared_ptr<SkillEngine> engine;
        // The product's engine and tool box over a scripted world: the
        // language model, calendar, reminders, contacts, place and maps of
        // Platform/Simulation, services on 127.0.0.1 when a script points
        // them there, the home's ledger, accounts and run history. The ops
        // of `play` set it up; `report` tells what became of it.
        bool world = false;
        bool voice = false;
        bool startOnClipboard = false;
        KeyboardShelf startShelf = KeyboardShelf::clipboard;
        // Whether the keyboard draws its own plate.
        bool plate = true;
        bool suggestLanguage = true;
        KeyboardContainer::Predict predict;
        KeyboardContainer::Snippets snippets;
        // None: the history kept in the home's clipboard store.
        KeyboardContainer::Clipboard clipboard;
        // None: the store's thumbnails; no fresher list, no copies, nothing held back.
        std::optional<ClipboardPictures> pictures;
        // The environment the container is shown in (a light renderer, the dark scheme).
        platform::ui::Env env;
        // The word source of each typing language for its predictor and
        // autocorrector. None: the lexicon of the language's installed
        // dictionary, waited for before the first key.
        std::function<std::shared_ptr<Lexicon>(const KeyboardLanguage&)> lexicon;
    };

    explicit KeyboardHost(Options options);
    KeyboardHost();
    ~KeyboardHost();
    KeyboardHost(const KeyboardHost&) = delete;
    KeyboardHost& operator=(const KeyboardHost&) = delete;

    // ---- what it built ---------------------------------------------------------
    const std::shared_ptr<KeyboardModel>& model() const { return model_; }
    const std::shared_ptr<RunController>& run() const { return run_; }
    const std::shared_ptr<ScriptedField>& field() const { return field_; }
    const std::shared_ptr<VoiceTyping>& voice() const { return voice_; }
    VoiceChannel* voiceChannel() const { return channel_.get(); }
    platform::ui::Host& screen() { return *screen_; }
    const std::shared_ptr<platform::ManualClock>& clock() const { return clock_; }
    platform::Size size() const;

    // ---- what the host heard ----------------------------------------------------
    const std::vector<KeyboardEvent>& events() const { return events_; }
    const std::vector<std::string>& opened() const { return opened_; }
    const std::vector<std::string>& announcements() const { return screen_->announcements(); }
    int clipboardReads() const { return clipboardReads_; }
    int snippetReads() const { return snippetReads_; }
    static std::string_view name(KeyboardEvent event);

    // ---- acting as a user --------------------------------------------------------
    // A new field in focus, its text around the caret; `remote` fields answer late.
    void setField(std::string_view before, std::string_view after = {}, bool remote = false,
                  KeyboardModel::Capitals capitals = KeyboardModel::Capitals::sentences);
    // Types the text key by key, shifting and changing pages as a user would;
    // throws `Problem` for a character no page of the layout has.
    void type(std::string_view text);
    // Holds a key down for the seconds, then lifts it.
    void hold(const Key& key, double seconds);
    // The key a script names: "space", "delete", "shift", "return", "globe",
    // "language", or the character a key of the current layout types.
    std::optional<Key> key(std::string_view name) const;
    // A finger on the element: false when it is missing, disabled, hidden,
    // see-through or takes no touches, it or a view around it.
    bool tap(std::string_view identifier);
    // A finger taps the key `times` times, `gap` seconds from one touch-down
    // to the next (two taps of shift within the keyboard's window lock it).
    void tap(const Key& key, int times, double gap);
    // A finger goes down at one point of the keys and slides to another in
    // the seconds, then lifts: from key to key, or along the space bar.
    void swipe(platform::Point from, platform::Point to, double seconds);
    // A finger holds shift while another types the keys named by the
    // text's characters (their caps, or what they type as the keys stand),
    // then lifts it.
    void typeHoldingShift(std::string_view text);
    // The user copied the text `ago` seconds back; the keyboard hears of it
    // as its host does, with the text (`read`) or only with the news of a copy.
    void copy(const std::string& text, double ago, bool read);
    // Lets the seconds pass on the clock, serving the main queue as it goes.
    void wait(double seconds);
    // Plays one line of a script, a JSON object naming its "op": "field"
    // (before, after, remote, capitals), "engine" (reply, steps), "type"
    // (text, shift), "hold" (key, seconds), "tap" (id, or key, times, gap),
    // "swipe" (from, to or by, seconds), "pasteboard" (text, ago, read),
    // "mic", "speech", "wait" (seconds), "theme" (id), and the settings' and
    // world's ops (see the README's op table). Throws `Problem` saying what
    // is wrong with a line it cannot play.
    void play(std::string_view line);
    // What a script's world came to, added to `said`: "result", "asked",
    // "proposal" and "store" (see the README's op table).
    void report(nlohmann::json& said) const;
    // Serves the main queue (moving the clock in small steps) until `done`
    // holds; false when it never does.
    bool settle(const std::function<bool()>& done);
    // Serves the main queue until the screen stays put; a run that is still
    // working is waited for, a few seconds at most.
    void settle();

private:
    struct World;
    void build(Options options);
    // The world's engine and the tools it acts with, made once.
    std::shared_ptr<SkillEngine> makeWorld();
    std::shared_ptr<ActionDesk> worldDesk() const;
    std::function<void(const RunRecord&)> worldHistory() const;
    // The world's hub of the moment: a script's `service` line makes it again.
    std::function<std::shared_ptr<const Connections>()> worldHub() const;
    // The ops of the world; false for an op it does not know.
    bool playWorld(const std::string& op, const nlohmann::json& line);
    // The engine the "engine" op scripts: the stand-in that answers with
    // canned text, which a world's engine gives way to from then on.
    std::shared_ptr<FakeEngine> canned();
    // The user's keyboard settings, read from the home's shared settings and
    // applied to the model as the phone keyboard applies them, again whenever
    // one of them changes.
    void followSettings(std::function<std::shared_ptr<Lexicon>(const KeyboardLanguage&)> lexicon);
    void applySettings();
    // The host dictionary behind the wrong-layout reader's `knowsWord`: the
    // dictionaries of the keyboard's languages, asked once they have loaded.
    void askDictionaries();
    void followDictionaries();
    bool dictionaryLoading() const;
    // The typing ops: false for an op it does not know.
    bool playTyping(const std::string& op, const nlohmann::json& line);
    // The gestures' ops (swipes, shift held, a key tapped, the pasteboard,
    // the microphone and speech): false for a line that is none of them.
    bool playGesture(const std::string& op, const nlohmann::json& line);
    // What voice typing listens with, set up for it on first use; throws
    // `Problem` when the keyboard has no voice typing.
    struct Ears;
    Ears& ears();
    // Whether the model's loads (word lists, the wrong-layout reader's keys)
    // are still under way.
    bool loading() const;
    // How many background tasks are at work (not asleep on the clock).
    std::size_t working() const;
    void press(const Key& key, double hold, double after);
    void press(platform::Point at, double hold, double after);
    void typeOne(const std::string& character);
    platform::TouchFeed::NextWake pace();
    std::optional<platform::Point> centre(const Key& key) const;
    std::optional<Key> typing(const std::string& character) const;
    std::optional<KeyPage> pageOf(const std::string& character) const;

    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
    std::shared_ptr<ScriptedField> field_;
    std::shared_ptr<KeyboardModel> model_;
    std::shared_ptr<SkillEngine> engine_;
    std::shared_ptr<World> world_;
    std::shared_ptr<RunController> run_;
    std::unique_ptr<VoiceChannel> channel_;
    std::shared_ptr<VoiceTyping> voice_;
    std::unique_ptr<platform::ui::Host> screen_;
    std::vector<std::unique_ptr<platform::DefaultsObservation>> settingsFollowed_;
    std::function<std::shared_ptr<Lexicon>(const KeyboardLanguage&)> lexicon_;
    std::shared_ptr<std::map<std::string, std::shared_ptr<Lexicon>>> dictionaries_ =
        std::make_shared<std::map<std::string, std::shared_ptr<Lexicon>>>();
    std::vector<KeyboardEvent> events_;
    std::vector<std::string> opened_;
    int clipboardReads_ = 0;
    int snippetReads_ = 0;
    std::uint64_t finger_ = 0;
    // The pasteboard's change count of the last copy a script made.
    std::int64_t copies_ = 0;
    std::shared_ptr<Ears> ears_;
    // The layout the text being typed began on.
    std::shared_ptr<const LanguageLayout> typedOn_;
    double width_ = 402;
    bool plate_ = true;
};

}  // namespace velmoran
