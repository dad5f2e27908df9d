// The keyboard model's space-bar trackpad: the rail's trackpad phase drives
// the pad over the pen's field.
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"

namespace velmoran {

void KeyboardModel::trackpadMoved(platform::Point to, double at) {
    if (!pad_->isOn()) {
        // A text swap owns the field until it ends; later moves try again.
        if (swap_ || !pen_) return;
        auto field = pen_->base();
        if (!field) return;
        fieldEdited();
        pad_->start(rail_->slidFrom(), at - 1.0 / 60, std::move(field));
    }
    pad_->move(to, at);
}

void KeyboardModel::trackpadEnded(double at) {
    if (pad_->end(at)) fieldEdited();
}

void KeyboardModel::spaceCancelled() {
    rail_->cancel();
    const bool wasOn = pad_->isOn();
    if (pad_->stop() && wasOn) fieldEdited();
}

}  // namespace velmoran
