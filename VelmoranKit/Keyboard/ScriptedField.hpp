/*
 * Adapts a host text field to the keyboard's TextTarget interface. Every override forwards
 * straight to one shared HostTextField. Reads of the context and the selection therefore show
 * whatever the field's own habits made of earlier inserts, deletes and cursor moves.
 */
#pragma once
// The scripted host field as the keyboard's text target.
#include <memory>

#include "Platform/Simulation/HostTextField.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

class ScriptedField : public TextTarget {
public:
    explicit ScriptedField(platform::HostTextField::Habits habits = {})
        : field_(std::make_shared<platform::HostTextField>(std::move(habits))) {}
    // Takes a field already held elsewhere, so the same field can be read and driven from outside
    // while the keyboard writes to it.
    explicit ScriptedField(std::shared_ptr<platform::HostTextField> field) : field_(std::move(field)) {}

    platform::HostTextField& field() const { return *field_; }

    void insertText(std::string_view text) override { field_->insertText(text); }
    void deleteBackward() override { field_->deleteBackward(); }
    std::optional<std::string> documentContextBeforeInput() const override { return field_->before(); }
    std::optional<std::string> documentContextAfterInput() const override { return field_->after(); }
    std::optional<std::string> selectedText() const override { return field_->selected(); }
    void moveCursor(std::int64_t by) override { field_->moveCursor(by); }
    bool isRemote() const override { return field_->isRemote(); }
    std::optional<std::int64_t> answers() const override { return field_->answers(); }
    bool canMark() const override { return field_->canMark(); }
    void setMarkedText(std::string_view text) override { field_->setMarkedText(text); }
    void unmarkText() override { field_->unmarkText(); }

private:
    // Set once by a constructor and never reassigned.
    std::shared_ptr<platform::HostTextField> field_;
};

}  // namespace velmoran
