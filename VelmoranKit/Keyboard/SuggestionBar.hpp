#pragma once
// The strip above the keys. It shows one thing at a time, chosen by a fixed
// priority from the keyboard model, the run controller and its own word
// predictions: nothing under a coach mark, the undo of an inserted result, a
// notice, a crossover offer, a typed snippet shortcut, word suggestions with
// the pending correction, the take-back of a done action, the paste offer,
// the permission button and next words. Word completions and next words are
// computed off the main thread by two restartable tasks of the bar; a
// restart cancels the computation before it writes anything.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Design/BarPaste.hpp"
#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/PasteOffer.hpp"

namespace velmoran {

class KeyboardModel;
class RunController;

struct SuggestionBar {
    // The host's system word completion: the typed word and its language to
    // words. Called off the main thread.
    using Predict = std::function<std::vector<std::string>(const std::string&, const KeyboardLanguage&)>;

    // Completions last computed for a typed word, with its pending correction.
    struct Predicted {
        std::string word;
        std::vector<std::string> words;
        std::optional<std::string> correction;
        friend bool operator==(const Predicted&, const Predicted&) = default;
    };
    // Next words last computed after the word before the caret.
    struct Following {
        std::string after;
        std::vector<std::string> words;
        friend bool operator==(const Following&, const Following&) = default;
    };

    static constexpr double pasteInset = 112;  // the read paste button
    static constexpr double chipInset = 92;    // the unread paste chip, take-back and permission buttons
    // Marks a next-word task id once the request can be made, so that the
    // task runs again when the word list arrives.
    static constexpr const char* ready = "\x01";

    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<RunController> run;
    bool suggestLanguage = true;
    Predict predict;
    // The container's flag: written when the bar first shows and whenever
    // `isFree` changes.
    std::function<void(bool)> free;
    std::function<void()> allow;

    platform::ui::Node body(const platform::ui::Env& env) const;

    // ---- the slot area --------------------------------------------------------
    // The one content the bar shows for the word being typed (none: none).
    platform::ui::Node slots(const std::optional<std::string>& barWord, const platform::ui::Env& env) const;
    // None of the bar's own contents claims the bar.
    bool isFree(const std::optional<std::string>& barWord, const platform::ui::Env& env) const;
    // Three equal slots with dividers, hidden ones keeping their place.
    platform::ui::Node three(platform::ui::Node first, platform::ui::Node middle, platform::ui::Node last,
                             std::pair<bool, bool> lines, bool mirrored, const platform::ui::Env& env) const;
    // A suggestion capitalised like the typed word.
    std::string matchCase(const std::string& suggested, const std::string& typed) const;
    // The model's crossing, when the bar may show crossings.
    std::optional<Crossing> crossing() const;

    // ---- the elements ---------------------------------------------------------
    platform::ui::Node divider(const platform::ui::Env& env) const;
    platform::ui::Node unreadPaste(const PasteOffer& offer, const platform::ui::Env& env) const;
    platform::ui::Node barPaste(const PasteOffer& offer, const BarPaste::Look& look) const;
    bool allowShown() const;
    platform::ui::Node allowButton() const;
    platform::ui::Node nextButton(const std::optional<std::string>& word, int index) const;

    // ---- geometry and task ids --------------------------------------------------
    // From the centre of the bar down to its text line.
    static double lift(const KeyboardFit& fit);
    // The divider's height and its offset down from the bar's centre.
    static std::pair<double, double> dividerPlace(const KeyboardFit& fit);
    // The word task's id: the bar word while words may be offered, else none.
    std::optional<std::string> wordTaskID(bool predictive) const;
    // The next-word task's id: the word before the caret, marked once a
    // request can be made; none while a word is typed or predictions are off.
    std::optional<std::string> nextTaskID(bool predictive) const;
    // How long a paste offer may still stand at `now`: at most its 180 s.
    static double pasteLeft(const PasteOffer& offer, platform::Date now);
};

}  // namespace velmoran
