#include "VelmoranKit/Design/KeyboardLight.hpp"

#include <algorithm>
#include <cmath>

namespace velmoran {

namespace {

struct Targets {
    double level = 0;
    double off = 0;
    double gather = 0;
    double held = 0;
    double amp = 0;
};

void ease(double& value, double target, double base, double frames) {
    value += (target - value) * (1 - std::pow(base, frames));
}

}  // namespace

void KeyboardLight::step(double t) {
    if (last_ && *last_ == t) return;
    const double dt = last_ ? t - *last_ : 0;
    last_ = t;
    // Not "dt <= 0": a NaN time moves nothing either.
    const double frames = dt > 0 ? std::min(dt, 0.25) * 60 : 0;
    if (frames == 0) return;

    Targets target;
    const bool holding = mode_.kind == Mode::Kind::holding;
    switch (mode_.kind) {
        case Mode::Kind::off: break;
        case Mode::Kind::running:
        case Mode::Kind::waitingForAccess: target = {0.22, 0, 0.85, 0.2, 0.7}; break;
        case Mode::Kind::result: target = {0.08, 0, 0, 0, 0}; break;
        case Mode::Kind::holding:
            target = {0.7 + 0.12 * std::sin(6.3 * t) * std::sin(2.1 * t + 1), offset(mode_.stop), 0.45, 0.35, 0};
            break;
    }
    const double m = holding ? 0.08 : 0.035;
    ease(level_, target.level, 0.94, frames);
    ease(off_, target.off, 0.91, frames);
    ease(gather_, target.gather, 1 - m, frames);
    ease(held_, target.held, 0.965, frames);
    ease(amp_, target.amp, 0.98, frames);
    ease(spaceLevel_, spacePressed_ ? spacePressedLevel : spaceRest, 0.9, frames);
}

LightMotion KeyboardLight::motion(double t) const {
    return {gather_, off_ + amp_ * std::sin(1.3 * t), gather_ * 0.15, held_, 0.3};
}

}  // namespace velmoran
