// keyboard-preview fixtures of the suggestion bar, each over a model and a
// run controller in the state it shows.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/SuggestionBar.hpp"

namespace velmoran {

namespace {

namespace ui = platform::ui;

// Knows every word but a few everyday slips.
class SlipLexicon final : public Lexicon {
public:
    std::vector<std::string> completions(const std::string&) override { return {}; }
    bool isWord(const std::string& word) override { return word != "teh"; }
    std::vector<std::string> guesses(const std::string& word) override {
        return word == "teh" ? std::vector<std::string>{"the"} : std::vector<std::string>{};
    }
};

struct State {
    std::shared_ptr<ScriptedField> field = std::make_shared<ScriptedField>();
    std::shared_ptr<KeyboardModel> model = KeyboardModel::make(field);
    std::shared_ptr<RunController> run = RunController::make(nullptr, field, nullptr);

    State() {
        model->meet(FieldAsks(KeyboardModel::Capitals::sentences, true, false, CrossoverField::text, false,
                              FieldKeys::text()));
    }
    void type(const std::string& before) {
        field->field().set(before, "", "");
        model->syncField();
        model->readForBar();
    }
};

// A fixture's state, made once: the bar's tasks write their words into the
// views of the one model they ran for, however often the tree is drawn.
template <class F>
State& once(F setUp) {
    auto* state = new State;  // kept for the life of the process
    setUp(*state);
    return *state;
}

// The bar as the container frames it: the bar's height at the top of the plate.
ui::Node bar(const State& state, SuggestionBar::Predict predict = nullptr) {
    ui::FrameSpec high;
    high.height = state.model->fit().bar;
    ui::FrameSpec top;
    top.maxWidth = ui::infinity;
    top.maxHeight = ui::infinity;
    top.alignment = ui::Alignment::top();
    SuggestionBar view{state.model, state.run, true, std::move(predict), nullptr, [] {}};
    return ui::ZStack({ui::ColorView(KeyboardMetrics::plate()), ui::view(std::move(view)).framed(high).framed(top)})
        .environment(keyboardColors, state.model->colors());
}

ui::Node barUndo(const ui::Env&) {
    static State& state = once([](State& s) {
        s.type("Thanks, see you at seven.");
        s.run->setUndoable(RunController::Undoable{"Thanks, see you at seven.", "thx see u at 7"});
    });
    return bar(state);
}

ui::Node barNotice(const ui::Env&) {
    static State& state = once([](State& s) { s.model->setNotice("Nothing to work on yet"); });
    return bar(state);
}

ui::Node barPasteLink(const ui::Env&) {
    static State& state = once([](State& s) {
        const auto now = platform::Date::now();
        s.model->offerPaste("  https://www.example.com/a  ", 7, now, now);
    });
    return bar(state);
}

ui::Node barAllow(const ui::Env&) {
    static State& state = once([](State& s) { s.model->setNeedsPermission(true); });
    return bar(state);
}

ui::Node barWordsFixture(const ui::Env&) {
    static State& state = once([](State& s) {
        s.model->setAutocorrector(std::make_shared<Autocorrector>(std::make_shared<SlipLexicon>(), "en"));
        s.type("Teh");
    });
    return bar(state, [](const std::string&, const KeyboardLanguage&) {
        return std::vector<std::string>{"the", "The", "then"};
    });
}

ui::Node barNext(const ui::Env&) {
    static State& state = once([](State& s) {
        if (auto list = PredictionWords::table("en")) s.model->setWordLists({{"en", list}});
        s.type("I'll see ");
        s.model->setBarAfter("see");
    });
    return bar(state);
}

const ui::FixtureRegistration barUndoFixture{"bar-undo", barUndo};
const ui::FixtureRegistration barNoticeFixture{"bar-notice", barNotice};
const ui::FixtureRegistration barPasteLinkFixture{"bar-paste-link", barPasteLink};
const ui::FixtureRegistration barAllowFixture{"bar-allow", barAllow};
const ui::FixtureRegistration barWordsRegistration{"bar-words", barWordsFixture};
const ui::FixtureRegistration barNextFixture{"bar-next", barNext};

}  // namespace

}  // namespace velmoran
