/*
 * Runs the space bar's press as a state machine and lays out its menu. down starts pressing, and
 * every move first goes through decide, which may turn the press into a trackpad, let the menu
 * claim it, or put off opening. Once the hold delay and any wait have passed, the rail opens and
 * pick lights the row under the finger, or cancels when the finger leaves the menu. up turns the
 * phase into an Outcome and always returns to idle. The setters notify observers only on a real
 * change. pick and decide rely on rows given through setRows, which HoldMenuLayout computes.
 */
#include "VelmoranKit/Keyboard/RailModel.hpp"

#include <algorithm>
#include <cmath>

#include "VelmoranKit/Records/Diagnostics.hpp"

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
        // The "rail.open" note is recorded each time the phase enters the rail, not on every
        // setPhase call.
        if (open) Diagnostics::shared().note("rail.open");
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

std::optional<double> RailModel::opensAt() const {
    if (phase_ != Phase::pressing) return std::nullopt;
    // For example, a press down at 1.0 gives 1.3. If a sideways drift set waitsUntil_ to 1.42, the
    // result is 1.42.
    return std::max(waitsUntil_, downAt_ + holdDelay);
}

void RailModel::down(double at, std::optional<platform::Point> point) {
    // Non-finite coordinates are treated as no point. start_ is then taken from the first usable
    // move.
    if (point && (!std::isfinite(point->x) || !std::isfinite(point->y))) point.reset();
    setPhase(Phase::pressing);
    downAt_ = at;
    // Every press starts with the automatic stop lit and not cancelled.
    setLit(autoStop);
    setCancelled(false);
    start_ = point;
    lastMove_ = point.value_or(platform::Point{});
    waitsUntil_ = 0;
    menuHasIt_ = false;
    menuWasUp_ = false;
}

void RailModel::move(platform::Point to, double at) {
    // A point the touch system could not place says nothing about the finger.
    if (!std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(at)) return;
    if (!start_) {
        start_ = to;
        lastMove_ = to;
    }
    // decide runs before the phase dispatch. A switch to the trackpad ends this move, so the rail
    // cannot also open on it.
    if (decide(to, at)) return;
    switch (phase_) {
    case Phase::idle:
    case Phase::trackpad:
        return;
    case Phase::rail:
        pick(to);
        return;
    case Phase::pressing:
        // The same sum as `opensAt`: a wake-up at that very deadline opens
        // the rail, where `at - downAt_` could round below the delay.
        if (at >= downAt_ + holdDelay && at >= waitsUntil_) {
            setPhase(Phase::rail);
            menuWasUp_ = true;
            buzz();
            pick(to);
        }
        return;
    }
}

bool RailModel::decide(platform::Point p, double at) {
    // Only a press or an open rail can become a trackpad, and only while sliding is on and the
    // menu has not claimed the press.
    if (!slides_ || menuHasIt_ || !start_ || (phase_ != Phase::pressing && phase_ != Phase::rail)) return false;
    const double dx = std::abs(p.x - start_->x);
    const double up = start_->y - p.y;
    const bool young = at - downAt_ < holdDelay;
    const double threshold = young ? 20 : 14;
    const double downward = young ? 2 : 1;
    if (dx >= threshold) {
        // For example, a start at (100,200) and a finger at (130,190) give dx 30, up 10 and bound
        // 25, so 30 > 25 makes a trackpad. Moving down instead (up = -10) on a young press gives a
        // bound of 20.
        const double bound = up > 0 ? 1.3 * up + 12 : -up * downward;
        if (dx > bound) {
            setPhase(Phase::trackpad);
            // slidFrom_ is the start point moved threshold points toward the finger, at the
            // finger's height.
            slidFrom_ = {p.x > start_->x ? start_->x + threshold : start_->x - threshold, p.y};
            setLit(autoStop);
            setCancelled(false);
            return true;
        }
    }
    if (!rows_.empty()) {
        const auto& first = rows_.front().rect;
        const auto& last = rows_.back().rect;
        // The menu claims the press when the finger is above the last row's bottom, moving mostly
        // upward, and within cancelReach of the first row's sides. From then on decide returns
        // false at once, so a trackpad can no longer start.
        if (p.y < last.maxY() && up >= 0.8 * dx && first.minX() - cancelReach < p.x &&
            p.x < first.maxX() + cancelReach)
            menuHasIt_ = true;
    }
    // Only moves of more than 1.5 points count here. Example: with downAt_ 1.0 and at 1.25, a
    // sideways drift gives waitsUntil_ = min(1.6, 1.37) = 1.37, which delays opening by 0.12 s but
    // never past twice the hold delay.
    if (phase_ == Phase::pressing && std::hypot(p.x - lastMove_.x, p.y - lastMove_.y) > 1.5) {
        lastMove_ = p;
        if (dx >= 5 && 1.3 * up < dx)
            waitsUntil_ = std::min(downAt_ + 2 * holdDelay, at + 0.12);
        else
            waitsUntil_ = 0;
    }
    return false;
}

void RailModel::pick(platform::Point p) {
    if (rows_.empty()) return;
    const auto& first = rows_.front().rect;
    const auto& last = rows_.back().rect;
    // Rows run top to bottom with y growing downward. A finger below the last row, back on the
    // key, lights the automatic stop.
    if (p.y >= last.maxY()) return set(autoStop);
    // Going more than cancelReach past either side, or above the first row, cancels. This takes
    // effect only when the finger is not back on the key.
    if (p.x < first.minX() - cancelReach || p.x > first.maxX() + cancelReach || p.y < first.minY() - cancelReach) {
        setCancelled(true);
        return;
    }
    for (const auto& row : rows_) {
        if (p.y < row.rect.maxY()) return set(row.stop);
    }
    set(rows_.back().stop);
}

void RailModel::set(int stop) {
    // The haptic fires when the stop changes or when the finger comes back from the cancelled
    // state.
    const bool change = stop != lit_ || cancelled_;
    setCancelled(false);
    setLit(stop);
    if (change) buzz();
}

RailModel::Outcome RailModel::up(double at, bool hasText) {
    Outcome outcome = Outcome::none();
    switch (phase_) {
    case Phase::idle:
    case Phase::trackpad:
        break;
    case Phase::rail:
        if (!cancelled_) outcome = hasText ? Outcome::run(lit_) : Outcome::nothingToWorkOn();
        break;
    case Phase::pressing:
        // A hold past the delay picks the automatic stop even with the menu never drawn.
        if (at - downAt_ < holdDelay || at < waitsUntil_)
            outcome = Outcome::space();
        else
            outcome = hasText ? Outcome::run(lit_) : Outcome::nothingToWorkOn();
        break;
    }
    // Every release, whatever its outcome, returns the model to rest.
    cancel();
    return outcome;
}

void RailModel::cancel() {
    setPhase(Phase::idle);
    setLit(autoStop);
    setCancelled(false);
}

namespace HoldMenuLayout {

std::vector<int> order(const std::vector<std::string>& names) {
    std::vector<int> shown;
    // Stops 0, 1, 3 and 4 are kept in that order when they have a non-empty name, and the
    // automatic stop is always appended last. For example, names {"A", "", "", "B"} give {0, 3,
    // 2}.
    for (const int stop : {0, 1, 3, 4}) {
        if (static_cast<std::size_t>(stop) < names.size() && !names[static_cast<std::size_t>(stop)].empty())
            shown.push_back(stop);
    }
    shown.push_back(RailModel::autoStop);
    return shown;
}

double rowHeightFor(const std::vector<std::string>& names, platform::Rect space, double bar) {
    const auto n = static_cast<double>(order(names).size());
    // Example: space.minY 150, bar 42 and five rows give floor((150 + 42 - 8 - 10) / 5) = 34,
    // below rowHeight, so 34. A NaN value also fails the room > 0 test.
    const double room = std::floor((space.minY() + bar - lift - 2 * inset) / n);
    if (!(room > 0)) return 0;
    return std::min(room, rowHeight);
}

platform::Rect panel(const std::vector<std::string>& names, platform::Rect space, double bar) {
    const auto n = static_cast<double>(order(names).size());
    const double height = rowHeightFor(names, space, bar) * n + 2 * inset;
    // The panel is centred on the space key horizontally, and its bottom sits lift points above
    // the key's top.
    return {{space.midX() - width / 2, space.minY() - lift - height}, {width, height}};
}

std::vector<RailModel::Row> rows(const std::vector<std::string>& names, platform::Rect space, double bar) {
    const double h = rowHeightFor(names, space, bar);
    if (h <= 0) return {};
    const auto box = panel(names, space, bar);
    std::vector<RailModel::Row> out;
    const auto shown = order(names);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Rows are stacked from the top inside the inset, each as wide as the panel minus both
        // insets.
        out.push_back({shown[i],
                       {{box.minX() + inset, box.minY() + inset + static_cast<double>(i) * h}, {width - 2 * inset, h}}});
    }
    return out;
}

}  // namespace HoldMenuLayout

}  // namespace velmoran
