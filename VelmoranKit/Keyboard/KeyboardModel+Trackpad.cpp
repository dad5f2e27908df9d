// The keyboard model's space-bar trackpad: the rail's trackpad phase drives
// the pad over the pen's field.
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/RailModel.hpp"
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"

namespace velmoran {

void KeyboardModel::trackpadMoved(platform::Point to, double at) {
    if (!space_.pad->isOn()) {
        // A text swap owns the field until it ends; later moves try again.
        if (cross_.swap || !field_.pen) return;
        auto field = field_.pen->base();
        if (!field) return;
        fieldEdited();
        space_.pad->start(space_.rail->slidFrom(), at - 1.0 / 60, std::move(field));
    }
    space_.pad->move(to, at);
}

void KeyboardModel::trackpadEnded(double at) {
    if (space_.pad->end(at)) fieldEdited();
}

void KeyboardModel::spaceCancelled() {
    space_.rail->cancel();
    const bool wasOn = space_.pad->isOn();
    if (space_.pad->stop() && wasOn) fieldEdited();
}

}  // namespace velmoran
