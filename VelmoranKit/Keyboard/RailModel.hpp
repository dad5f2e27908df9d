#pragma once
// The space bar's hold machine: a press that becomes the rail of skills, a
// trackpad or a plain space.
#include <functional>
#include <optional>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/Runtime/Observers.hpp"

namespace velmoran {

class RailModel {
public:
    enum class Phase { idle, pressing, rail, trackpad };
    struct Row {
        int stop = 0;
        platform::Rect rect;
        friend bool operator==(const Row&, const Row&) = default;
    };

    static constexpr double holdDelay = 0.3;
    static constexpr int autoStop = 2;
    static constexpr int stops = 5;
    static constexpr double cancelReach = 44;

    RailModel() = default;
    RailModel(const RailModel&) = delete;
    RailModel& operator=(const RailModel&) = delete;

    platform::Observers& observers() { return observers_; }

    Phase phase() const { return phase_; }
    bool isOpen() const { return isOpen_; }
    bool isTrackpad() const { return isTrackpad_; }
    int lit() const { return lit_; }
    bool cancelled() const { return cancelled_; }

    const std::vector<Row>& rows() const { return rows_; }
    void setRows(std::vector<Row> rows) { rows_ = std::move(rows); }
    const std::function<void()>& haptic() const { return haptic_; }
    void setHaptic(std::function<void()> haptic) { haptic_ = std::move(haptic); }
    bool slides() const { return slides_; }
    void setSlides(bool slides) { slides_ = slides; }
    bool menuWasUp() const { return menuWasUp_; }
    platform::Point slidFrom() const { return slidFrom_; }

    // Ends the press where it stands: back at rest, nothing run.
    void cancel();

private:
    void setPhase(Phase phase);
    void setLit(int lit);
    void setCancelled(bool cancelled);

    platform::Observers observers_;
    Phase phase_ = Phase::idle;
    bool isOpen_ = false;
    bool isTrackpad_ = false;
    int lit_ = autoStop;
    bool cancelled_ = false;

    std::vector<Row> rows_;
    double downAt_ = 0;
    std::function<void()> haptic_;
    bool slides_ = false;
    std::optional<platform::Point> start_;
    platform::Point lastMove_;
    double waitsUntil_ = 0;
    platform::Point slidFrom_;
    bool menuHasIt_ = false;
    bool menuWasUp_ = false;
};

}  // namespace velmoran
