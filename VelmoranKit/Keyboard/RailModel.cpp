#include "VelmoranKit/Keyboard/RailModel.hpp"

namespace velmoran {

void RailModel::setPhase(Phase phase) {
    if (phase_ != phase) {
        phase_ = phase;
        observers_.tell("phase");
    }
    // The two flags follow every assignment of the phase.
    if (const bool open = phase_ == Phase::rail; isOpen_ != open) {
        isOpen_ = open;
        observers_.tell("isOpen");
    }
    if (const bool trackpad = phase_ == Phase::trackpad; isTrackpad_ != trackpad) {
        isTrackpad_ = trackpad;
        observers_.tell("isTrackpad");
    }
}

void RailModel::setLit(int lit) {
    if (lit_ == lit) return;
    lit_ = lit;
    observers_.tell("lit");
}

void RailModel::setCancelled(bool cancelled) {
    if (cancelled_ == cancelled) return;
    cancelled_ = cancelled;
    observers_.tell("cancelled");
}

void RailModel::cancel() {
    setPhase(Phase::idle);
    setLit(autoStop);
    setCancelled(false);
    start_.reset();
    waitsUntil_ = 0;
    menuHasIt_ = false;
}

}  // namespace velmoran
