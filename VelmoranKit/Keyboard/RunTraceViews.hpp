#pragma once
// What the keyboard shows of a run's steps: a step's row, the row of folded
// steps, overlapping app tiles, the trace's one-line header, the whole list,
// the modifier that opens the list over a panel, the live trace that fits
// its room, and the model's thinking in a line or two.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Records/RunTrace.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

class RunController;

inline constexpr double traceRowHeight = 38;

struct StepRow {
    RunStep step;
    int depth = 0;
    std::vector<std::string> tiles;
    std::optional<double> took;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct FoldedRow {
    int count = 0;
    std::vector<std::string> apps;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// Up to four app tiles, each over the one before.
struct StackedTiles {
    std::vector<std::string> apps;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct TraceLine {
    RunTrace trace;
    std::optional<std::string> title;  // none: the trace's summary
    bool open = false;
    std::function<void()> toggle;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct TraceList {
    RunTrace trace;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// Puts the trace's header over a panel; open, the list and a one-line peek
// of the panel's text take the panel's place.
struct TraceAbove {
    RunTrace trace;
    std::string peek;
    platform::ui::Node content;
    static constexpr double animation = 0.28;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct ThinkingLines {
    std::string text;
    int lines = 2;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct LiveTrace {
    RunTrace trace;
    std::optional<Skill> skill;
    // The whole 38-point rows a height holds, at least one.
    static int room(double height);
    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The running screen: the live trace, which a tap opens into the whole
// list under a header that closes it again. Every run starts closed: the
// container shows a new one for each run.
struct RunLog {
    std::shared_ptr<RunController> run;
    static constexpr double animation = 0.28;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
