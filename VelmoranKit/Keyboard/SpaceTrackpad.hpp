#pragma once
// The space-bar trackpad: a slide on the space bar moves the caret.
namespace velmoran {

class CursorPad {
public:
    CursorPad() = default;
    CursorPad(const CursorPad&) = delete;
    CursorPad& operator=(const CursorPad&) = delete;

    // Moving the caret now.
    bool isOn() const { return on_; }
    // Stops, forgetting the field and any move in flight.
    void stop();
    // Reconciles the pad's idea of the caret with what the field now reports.
    void answered();

private:
    bool on_ = false;
};

}  // namespace velmoran
