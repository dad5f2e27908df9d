#pragma once
// The space bar's hold machine: a press that becomes the rail of skills, a
// trackpad or a plain space; and the geometry of the rail's menu.
#include <functional>
#include <optional>
#include <string>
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
    // What a release does: run(stop), space, nothingToWorkOn or none.
    struct Outcome {
        enum class Kind { run, space, nothingToWorkOn, none };
        Kind kind = Kind::none;
        int stop = 0;

        static Outcome run(int stop) { return {Kind::run, stop}; }
        static Outcome space() { return {Kind::space, 0}; }
        static Outcome nothingToWorkOn() { return {Kind::nothingToWorkOn, 0}; }
        static Outcome none() { return {Kind::none, 0}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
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
    double downAt() const { return downAt_; }
    const std::function<void()>& haptic() const { return haptic_; }
    void setHaptic(std::function<void()> haptic) { haptic_ = std::move(haptic); }
    bool slides() const { return slides_; }
    void setSlides(bool slides) { slides_ = slides; }
    bool menuWasUp() const { return menuWasUp_; }
    bool menuHasIt() const { return menuHasIt_; }
    double waitsUntil() const { return waitsUntil_; }
    platform::Point slidFrom() const { return slidFrom_; }
    // While pressing: when the rail may open; none in every other phase.
    std::optional<double> opensAt() const;

    void down(double at, std::optional<platform::Point> point);
    void move(platform::Point to, double at);
    Outcome up(double at, bool hasText);
    // Ends the press where it stands: back at rest, nothing run.
    void cancel();

private:
    void setPhase(Phase phase);
    void setLit(int lit);
    void setCancelled(bool cancelled);
    // True when the press became a trackpad.
    bool decide(platform::Point p, double at);
    void pick(platform::Point p);
    void set(int stop);
    void buzz() const {
        if (haptic_) haptic_();
    }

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

// Where the rail's menu sits above the space key. `names` are the stop names
// by stop; `bar` is the headroom above the keys the menu may also cover.
namespace HoldMenuLayout {
inline constexpr double width = 224;
inline constexpr double rowHeight = 38;
inline constexpr double inset = 5;
inline constexpr double lift = 8;

// The stops shown, top to bottom; the automatic stop always last.
std::vector<int> order(const std::vector<std::string>& names);
// Never negative: no room gives 0.
double rowHeightFor(const std::vector<std::string>& names, platform::Rect space, double bar);
// No rows when a row would have no height.
std::vector<RailModel::Row> rows(const std::vector<std::string>& names, platform::Rect space, double bar);
platform::Rect panel(const std::vector<std::string>& names, platform::Rect space, double bar);
}  // namespace HoldMenuLayout

}  // namespace velmoran
