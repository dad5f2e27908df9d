// The suggestion bar's scene, and its keyboard-preview fixtures, each over
// a model and a run controller in the state it shows.
#include "VelmoranKit/Keyboard/BarFixtures.hpp"


#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/Fixtures.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel+Staging.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/KeyboardView.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/SuggestionBar.hpp"

namespace velmoran {

bool SlipLexicon::isWord(const std::string& word) { return platform::lowercased(word) != "teh"; }

std::vector<std::string> SlipLexicon::guesses(const std::string& word) {
    return isWord(word) ? std::vector<std::string>{} : std::vector<std::string>{"the"};
}

BarScene::BarScene(KeyboardModel::Capitals capitals)
    : field(std::make_shared<ScriptedField>()),
      model(KeyboardModel::make(field)),
      run(RunController::make(nullptr, field, nullptr)) {
    model->meet(FieldAsks(capitals, true, false, CrossoverField::text, false, FieldKeys::text()));
    KeyboardModel::Staging(*model).setAutocorrector(
        std::make_shared<Autocorrector>(std::make_shared<SlipLexicon>(), "en"));
}

void BarScene::put(std::string_view before) {
    field->field().set(before, "", "");
    model->syncField();
    model->readForBar();
}

void BarScene::type(std::string_view letters) {
    for (const auto letter : platform::characters(letters)) {
        const Key key = Key::charKey(std::string(letter));
        model->keyDown(key, 0);
        model->keyUp(key, 0);
    }
}

namespace {

namespace ui = platform::ui;

// A fixture's scene, made once: the bar's tasks write their words into the
// views of the one model they ran for, however often the tree is drawn. It
// goes with the process's statics, so its model joins its work before exit.
template <class F>
BarScene& once(F setUp) {
    static BarScene scene;
    setUp(scene);
    return scene;
}

// The bar as the container frames it: the bar's height at the top of the plate.
ui::Node bar(const BarScene& state, SuggestionBar::Predict predict = nullptr) {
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
    static BarScene& state = once([](BarScene& s) {
        s.put("Thanks, see you at seven.");
        s.run->setUndoable(RunController::Undoable{"Thanks, see you at seven.", "thx see u at 7"});
    });
    return bar(state);
}

ui::Node barNotice(const ui::Env&) {
    static BarScene& state = once([](BarScene& s) { s.model->showNotice("Nothing to work on yet"); });
    return bar(state);
}

ui::Node barPasteLink(const ui::Env&) {
    static BarScene& state = once([](BarScene& s) {
        const auto now = platform::Date::now();
        s.model->offerPaste("  https://www.example.com/a  ", 7, now, now);
    });
    return bar(state);
}

ui::Node barAllow(const ui::Env&) {
    static BarScene& state = once([](BarScene& s) { KeyboardModel::Staging(*s.model).setNeedsPermission(true); });
    return bar(state);
}

ui::Node barWordsFixture(const ui::Env&) {
    static BarScene& state = once([](BarScene& s) {
        s.type("teh");  // capitalised at the start of the sentence
    });
    return bar(state, [](const std::string&, const KeyboardLanguage&) {
        return std::vector<std::string>{"the", "The", "then"};
    });
}

ui::Node barNext(const ui::Env&) {
    static BarScene& state = once([](BarScene& s) {
        if (auto list = PredictionWords::table("en")) KeyboardModel::Staging(*s.model).setWordLists({{"en", list}});
        s.put("I'll see ");
        KeyboardModel::Staging(*s.model).setBarAfter("see");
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
