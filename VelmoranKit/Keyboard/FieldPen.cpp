#include "VelmoranKit/Keyboard/FieldPen.hpp"

namespace velmoran {

// Each request goes to the host's field while it lives, and does nothing
// (or answers nothing) once it is gone.

void FieldPen::insertText(std::string_view text) {
    if (auto field = base()) field->insertText(text);
}

void FieldPen::deleteBackward() {
    if (auto field = base()) field->deleteBackward();
}

std::optional<std::string> FieldPen::documentContextBeforeInput() const {
    auto field = base();
    return field ? field->documentContextBeforeInput() : std::nullopt;
}

std::optional<std::string> FieldPen::documentContextAfterInput() const {
    auto field = base();
    return field ? field->documentContextAfterInput() : std::nullopt;
}

std::optional<std::string> FieldPen::selectedText() const {
    auto field = base();
    return field ? field->selectedText() : std::nullopt;
}

void FieldPen::moveCursor(std::int64_t by) {
    if (auto field = base()) field->moveCursor(by);
}

bool FieldPen::isRemote() const {
    auto field = base();
    return field && field->isRemote();
}

std::optional<std::int64_t> FieldPen::answers() const {
    auto field = base();
    return field ? field->answers() : std::nullopt;
}

void FieldPen::compose(const HangulComposer::Edit& edit) {
    if (auto field = base()) field->compose(edit);
}

bool FieldPen::canMark() const {
    auto field = base();
    return field && field->canMark();
}

void FieldPen::setMarkedText(std::string_view text) {
    if (auto field = base()) field->setMarkedText(text);
}

void FieldPen::unmarkText() {
    if (auto field = base()) field->unmarkText();
}

}  // namespace velmoran
