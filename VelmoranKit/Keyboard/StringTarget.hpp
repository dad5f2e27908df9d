#pragma once
// The kit's in-memory field: a text with a caret, telling whoever listens
// the whole text after each change.
#include <functional>
#include <string>

#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

class StringTarget final : public TextTarget {
public:
    explicit StringTarget(std::string text = {}) : before_(std::move(text)) {}

    std::function<void(const std::string&)> onChange;

    std::string text() const { return before_ + after_; }
    // The caret, in UTF-16 units from the start.
    std::int64_t cursor() const;

    void insertText(std::string_view text) override;
    void deleteBackward() override;
    std::optional<std::string> documentContextBeforeInput() const override { return before_; }
    std::optional<std::string> documentContextAfterInput() const override { return after_; }
    // Lands on the character boundary at or before the goal.
    void moveCursor(std::int64_t by) override;

private:
    void changed();
    std::string before_;
    std::string after_;
};

}  // namespace velmoran
