#pragma once
// The top of the phone keyboard.
//
// `KeyboardContainer` fills the keyboard's frame with one screen at a time
// (the bar over the keys, the voice panel, the clipboard or snippets shelf,
// or the panel of the run's phase), paints the backdrop and the light behind
// it, and wires the keyboard model, the run controller and voice typing to
// each other and to the host through the closures it is given. The blocks its
// screens are made of are the panel kit's.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Host.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/KeyboardLight.hpp"
#include "VelmoranKit/Keyboard/ClipboardPanel.hpp"
#include "VelmoranKit/Keyboard/Coach.hpp"
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/Snippet.hpp"

namespace velmoran {

class Connections;
class KeyboardModel;
class KeyPresses;
class RunController;
class VoiceTyping;
struct KeyboardLanguage;

class KeyboardContainer {
public:
    using Clipboard = std::function<std::vector<ClipItem>()>;
    using Snippets = std::function<std::vector<Snippet>()>;
    // The host's word predictor: the typed word and its language to words.
    using Predict = std::function<std::vector<std::string>(const std::string&, const KeyboardLanguage&)>;
    using OpenApp = std::function<void(const std::string&)>;
    using OnEvent = std::function<void(KeyboardEvent)>;
    using Hub = std::function<std::shared_ptr<const Connections>()>;

    // Reads `snippets()` and then `clipboard()`, once each, only when
    // starting on the shelf; calls nothing else.
    KeyboardContainer(std::shared_ptr<KeyboardModel> model, std::shared_ptr<RunController> run, Clipboard clipboard,
                      ClipboardPictures pictures, bool suggestLanguage, Predict predict, OpenApp openApp,
                      OnEvent onEvent, bool startOnClipboard, std::shared_ptr<VoiceTyping> voice, Snippets snippets,
                      KeyboardShelf startShelf);

    // ---- heights for code outside the container -------------------------------
    static constexpr double barHeight = 42;
    // The usual keyboard's height.
    static constexpr double height() { return 253; }
    // The height of the fit for a screen width: compact wins over the globe row.
    static double height(bool globe, bool compact, double width);

    // The light's mode for the run's phase, voice typing and the rail.
    static KeyboardLight::Mode lightMode(const RunController& run, const VoiceTyping* voice, const KeyboardModel& model);

    platform::ui::Node body(const platform::ui::Env& env) const;

    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<RunController> run;
    Clipboard clipboard;
    ClipboardPictures pictures;
    bool suggestLanguage = true;
    Predict predict;
    OpenApp openApp;
    OnEvent onEvent;
    std::shared_ptr<VoiceTyping> voice;
    Snippets snippets;
    // The hub the run's accounts are read through as a panel is shown, whose
    // troubles the access panel tells; none (or none given): the process's.
    Hub hub;

    // The view-local state, kept by the host under the container's identity,
    // and the key presses both key views share.
    struct Local {
        platform::ui::StateRef<bool> showClipboard;
        platform::ui::StateRef<std::vector<ClipItem>> clips;
        platform::ui::StateRef<KeyboardShelf> shelf;
        platform::ui::StateRef<std::vector<Snippet>> snippetList;
        platform::ui::StateRef<bool> barFree;
        platform::ui::StateRef<std::shared_ptr<KeyPresses>> presses;
    };
    // The key presses the key views show: a host follows their changes.
    const std::shared_ptr<KeyPresses>& presses() const { return seeds_.presses; }
    // The fields of the model and of the presses that only some views read:
    // a key press within a word changes only these, and a host makes only
    // those views again (`Host::observe`).
    static platform::ui::Host::Readers modelReaders();
    static platform::ui::Host::Readers pressReaders();

private:
    // What the initialiser seeded; reaches the state only when it is first made.
    struct Seeds {
        bool showClipboard = false;
        std::vector<ClipItem> clips;
        KeyboardShelf shelf = KeyboardShelf::clipboard;
        std::vector<Snippet> snippetList;
        std::shared_ptr<KeyPresses> presses;
    };
    Seeds seeds_;

    // The container value the screens' closures hold: views are values, and
    // the one being evaluated goes when its evaluation ends.
    using Self = std::shared_ptr<const KeyboardContainer>;

    Local local(const platform::ui::Env& env) const;
    platform::ui::Node screens(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node content(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node keys(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node lineEditor(const Local& local) const;
    platform::ui::Node clipboardList(const Self& self, const Local& local) const;
    platform::ui::Node corner(const Self& self, const Local& local, const platform::ui::Env& env) const;
    platform::ui::Node globeRow() const;
    platform::ui::Node light(const platform::ui::Env& env) const;
    // The host's closures, called so that one that throws costs only its
    // answer (the failure goes to the failure observer).
    std::vector<ClipItem> readClipboard() const;
    std::vector<Snippet> readSnippets() const;
    bool copyPicture(const ClipItem& item) const;
    std::optional<ClipboardWatch::Withheld> withheldNow() const;
    void open(const std::string& page) const;
    void tell(KeyboardEvent event) const;
    void back(const Local& local) const;
    void openShelf(const Local& local) const;
    void pick(const Snippet& snippet, const Local& local) const;
    void pick(const ClipItem& item, const Local& local) const;
    bool panelUp(const Local& local) const;
    bool keysBusy() const;
    bool drawsGlobeRow(const platform::ui::Env& env) const;
};

}  // namespace velmoran
