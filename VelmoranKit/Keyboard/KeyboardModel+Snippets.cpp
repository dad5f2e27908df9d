// Snippets from the keyboard: the bar's offer for a typed shortcut and the
// shelf's pick, filled and put at the caret.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

void KeyboardModel::useSnippet(const SnippetHit& hit, const std::optional<std::string>& copied) {
    if (auto engine = touches()) engine->settle(*this);
    syncField();
    if (!field_.pen) return;
    setComposer(HangulComposer());
    const std::string before = field_.pen->documentContextBeforeInput().value_or("");
    // The caret moved or the text changed since the offer: nothing to replace.
    if (!platform::lowercased(before).ends_with(platform::lowercased(hit.typed))) return;
    const auto n = platform::characterCount(hit.typed);
    field_.pen->takeBack(platform::suffixCharacters(before, n));
    put(SnippetFill::fill(hit.snippet, platform::Date::now(), Words::locale(), copied));
}

void KeyboardModel::insertSnippet(const Snippet& snippet, const std::optional<std::string>& copied) {
    if (auto engine = touches()) engine->settle(*this);
    put(SnippetFill::fill(snippet, platform::Date::now(), Words::locale(), copied));
}

void KeyboardModel::put(const SnippetFill& fill) {
    if (field_.pen) {
        field_.pen->insertText(fill.text);
        if (fill.cursorBack > 0) field_.pen->moveCursor(-static_cast<std::int64_t>(fill.cursorBack));
    }
    fieldEdited();
}

}  // namespace velmoran
