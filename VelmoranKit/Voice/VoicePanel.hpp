#pragma once
// What the keyboard shows in place of its keys while voice typing is up: the
// need panel when voice cannot listen, the wave, or the words heard so far
// with Done, the translation switch and the other dictation languages.
//
// The panel keeps nothing of its own: it reads one voice typing controller
// and calls it back. Every text is looked up in `Words` with its English
// text as the key.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace velmoran {

// What voice typing needs, and at most one remedy pill that hands the remedy
// back through `take`.
struct VoiceNeedPanel {
    VoiceTyping::Need need;
    std::optional<VoiceTyping::Remedy> remedy;
    std::function<void(const VoiceTyping::Remedy&)> take;

    // The remedy pill's accessibility identifier.
    static std::string identifier(const VoiceTyping::Remedy& remedy);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The words heard so far: the label alone when it fits, else scrolled to its
// end with faded edges.
struct VoiceHeard {
    std::string text;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct VoicePanel {
    // What the panel reads of the controller, in one piece.
    struct Reading {
        VoiceTyping::Phase phase;
        bool showsWave = false;
        std::string text;
        VoiceLanguage hearing = VoiceLanguage::english();
        std::vector<VoiceLanguage> choices;
        std::optional<std::string> translateTo;
        bool translating = false;
        bool isTranslating = false;
        std::optional<platform::Date> listeningAt;
        std::optional<VoiceTyping::Remedy> remedy;  // of the need, while one shows

        static Reading of(const VoiceTyping& voice);
    };

    std::shared_ptr<VoiceTyping> voice;

    explicit VoicePanel(std::shared_ptr<VoiceTyping> voice) : voice(std::move(voice)) {}

    platform::ui::Node body(const platform::ui::Env& env) const;

    // The panel as it stands for a reading; its controls call `voice` while it
    // lives. What `body` shows, and what previews draw without a controller.
    static platform::ui::Node layout(const Reading& reading, std::weak_ptr<VoiceTyping> voice,
                                     const platform::ui::Env& env);

    // Minutes and two-digit seconds of the whole seconds elapsed; 0:00 for
    // what is below zero or not a finite number.
    static std::string clock(double seconds);
    static std::string signLine(const Reading& reading);
    // A translation target's name: the interface locale's name for the
    // identifier, else the identifier.
    static std::string targetName(const std::string& identifier);
    static bool doneEnabled(const VoiceTyping::Phase& phase);
};

}  // namespace velmoran
