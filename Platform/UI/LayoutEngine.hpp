#pragma once
// Lays an evaluated tree out: every node gets its frame in the root's
// coordinates. Children are proposed sizes and answer theirs, as the
// platform's declarative layout does.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/UI/Node.hpp"
#include "Platform/UI/TextMeasurer.hpp"

namespace velmoran::platform::ui {

// Subtrees deeper than this are not laid out (their frames stay empty), so a
// runaway tree cannot exhaust the stack.
inline constexpr int maxDepth = 400;

struct LayoutOptions {
    std::shared_ptr<TextMeasurer> measurer = TextMeasurer::standard();
    // Evaluates a geometry reader's content once its size is known.
    std::function<void(Node& content, const Node& reader)> evaluate;
    // The scroll offset kept for a scroll view (by its node).
    std::function<Point(const Node& scroll)> scrollOffset;
};

// Lays `root` out in `size` (non-finite or negative sizes count as zero).
void layOut(Node& root, Size size, const LayoutOptions& options = {});

// Lays out a view whose body was made again, where the last layout put it:
// only when the new body answers every size it was asked as `asked` says
// the old one did, so that nothing around it moves. False (and its frames
// unfinished) otherwise.
bool layOutAgain(Node& view, const std::vector<ViewInputs::Answer>& asked, Rect placed, int depth,
                 const LayoutOptions& options);

}  // namespace velmoran::platform::ui
