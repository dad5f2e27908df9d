#pragma once
// The suggestion bar's world as its previews and its tests set it up: a
// keyboard model and a run controller over one scripted field, with a
// lexicon that knows every word but a few everyday slips.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"

namespace velmoran {

class RunController;
class ScriptedField;

// Knows every word but "teh" in any case, whose guess is "the".
class SlipLexicon final : public Lexicon {
public:
    std::vector<std::string> completions(const std::string&) override { return {}; }
    bool isWord(const std::string& word) override;
    std::vector<std::string> guesses(const std::string& word) override;
};

struct BarScene {
    std::shared_ptr<ScriptedField> field;
    std::shared_ptr<KeyboardModel> model;
    std::shared_ptr<RunController> run;

    // A text field met with `capitals`, English corrected over SlipLexicon.
    explicit BarScene(KeyboardModel::Capitals capitals = KeyboardModel::Capitals::sentences);

    // The field's text before the caret set by another hand, then read for the bar.
    void put(std::string_view before);
    // Letters typed on the keys: a word typed so, unlike a put one, can have
    // its correction pending.
    void type(std::string_view letters);
};

}  // namespace velmoran
