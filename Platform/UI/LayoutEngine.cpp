/*
 * Lays out an evaluated node tree in two passes run by one Engine. measure asks a node its size
 * for a proposal of optional width and height, and place gives it a rectangle and places its
 * children inside it. Every node gets a slot, found through its parent's slot and its child index,
 * that memoizes answers per proposal. Nodes whose inputs were kept from the last tree also carry
 * their recorded answers and last rectangle, so a taken body answers and stays put without being
 * walked. layOut measures the root against the whole space and centres it, layOutAgain redoes one
 * view when its recorded answers still hold, and both tell scroll handlers only after placing
 * ends.
 */
#include "Platform/UI/LayoutEngine.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

namespace velmoran::platform::ui {

namespace {

using Dim = std::optional<double>;

// A size offer per axis: nullopt asks for the ideal length, a value (possibly infinite) offers
// that much; equality lets it serve as a memo key.
struct Proposal {
    Dim width, height;
    bool operator==(const Proposal&) const = default;
};

// Replaces infinities and NaN with the fallback; scroll offsets go through it before they are
// clamped.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// A ViewThatFits measures each alternative free on the axes it checks and
// held to the offer on the other.
Proposal fitProposal(const Node& node, Dim width, Dim height) {
    // Example: horizontal fitting with an offer of 200×50 measures each alternative with {nullopt,
    // 50}, so its ideal width shows whether it fits in 200.
    switch (node.fitAxes) {
        case FitAxes::horizontal: return {std::nullopt, height};
        case FitAxes::vertical: return {width, std::nullopt};
        case FitAxes::both: break;
    }
    // Fitting on both axes offers nothing on either, so each alternative reports its fully ideal
    // size.
    return {};
}
bool fitsIn(const Node& node, Size ideal, Dim width, Dim height) {
    // The 1e-9 slack keeps rounding from rejecting an alternative of equal length; an axis with no
    // offer always fits.
    const bool w = !width || ideal.width <= *width + 1e-9;
    const bool h = !height || ideal.height <= *height + 1e-9;
    if (node.fitAxes == FitAxes::horizontal) return w;
    if (node.fitAxes == FitAxes::vertical) return h;
    return w && h;
}
// NaN and absent become 0 and negatives clamp to 0; infinity passes through, and layOut replaces
// it afterwards.
double clean(Dim d) { return d && !std::isnan(*d) ? std::max(0.0, *d) : 0; }
// Like clean, but keeps absence: a NaN offer counts as no offer, a negative one as 0.
Dim sane(Dim d) {
    if (!d || std::isnan(*d)) return std::nullopt;
    return std::max(0.0, *d);
}

// The offset of a w-wide item in room; center goes negative when the item is wider than the room,
// so it overhangs both sides equally.
double alignX(HAlign a, double room, double w) {
    switch (a) {
        case HAlign::leading: return 0;
        case HAlign::center: return (room - w) / 2;
        case HAlign::trailing: return room - w;
    }
    return 0;
}
double alignY(VAlign a, double room, double h) {
    switch (a) {
        case VAlign::top: return 0;
        case VAlign::center: return (room - h) / 2;
        case VAlign::bottom: return room - h;
    }
    return 0;
}

class Engine {
public:
    // Slot 0 is made up front for the root; the reserve only delays reallocation, slots_ still
    // grows past it.
    explicit Engine(const LayoutOptions& options) : options_(options), slots_(1) { slots_.reserve(1024); }

    // How many answers a view's record keeps.
    static constexpr std::size_t keptAnswers = 8;
    // A node's place in this pass: where its answers are kept (see `Slot`).
    using Index = std::uint32_t;

    // Answers are memoized per slot, so asking again with the same proposal is cheap; compute runs
    // only on a miss.
    Size measure(Node& node, Index at, Proposal p, int depth) {
        p.width = sane(p.width);
        p.height = sane(p.height);
        // Past the depth cap a node measures as zero and nothing is recorded, which bounds the
        // recursion.
        if (depth > maxDepth) return {};
        // A kept body answers as it did last time: nothing in it changed.
        ViewInputs* kept = node.inputs ? &*node.inputs : nullptr;
        // A taken body replays the proposal and size pairs recorded in the previous tree, matched
        // on the sanitized proposal, before its slot memo is consulted.
        if (kept && kept->taken) {
            for (const auto& answer : kept->answers)
                if (answer.width == p.width && answer.height == p.height) return answer.size;
        }
        if (auto answer = slots_[at].memo.find(p)) return *answer;
        const Size size = compute(node, at, p, depth);
        slots_[at].memo.add(p, size);
        // Only the first keptAnswers proposals are recorded; layOutAgain treats a full record as
        // possibly incomplete.
        if (kept && kept->answers.size() < keptAnswers) kept->answers.push_back({p.width, p.height, size});
        return size;
    }

    void place(Node& node, Index at, Rect r, int depth, bool rtl) {
        if (depth > maxDepth) return;
        // Held for the whole call so that a ViewThatFits below can clear the memo of every node
        // enclosing it, this one included.
        const Placing placing(placing_, at);
        // Non-finite lengths become 0 so no frame carries infinity or NaN; the origin is left as
        // given.
        if (!std::isfinite(r.size.width)) r.size.width = 0;
        if (!std::isfinite(r.size.height)) r.size.height = 0;
        node.frame = r;
        if (node.inputs) {
            // A kept body put where it was keeps the frames it has.
            const auto& was = node.inputs->placed;
            // Returning here leaves the whole subtree's frames as the last tree had them; any
            // other rectangle is recorded and the subtree placed anew.
            if (node.inputs->taken && was && was->origin == r.origin && was->size == r.size) return;
            node.inputs->placed = r;
        }
        // A node's explicit direction overrides the inherited one for it and everything beneath
        // it, until another node overrides it again.
        if (node.direction) rtl = *node.direction == LayoutDirection::rightToLeft;
        const Proposal own{r.size.width, r.size.height};
        // The children's block is fetched once; child i lives at slot kids + i.
        const Index kids = block(at, node);
        switch (node.kind) {
            case Kind::empty:
            case Kind::text:
            case Kind::symbol:
            case Kind::shape:
            case Kind::spacer: return;
            case Kind::hstack:
            case Kind::vstack: return placeStack(node, at, r, depth, rtl);
            case Kind::zstack:
            case Kind::group:
            case Kind::view: {
                // Each child is measured against the full rectangle and aligned inside it, so the
                // children overlap.
                for (std::size_t i = 0; i < node.children.size(); ++i) {
                    const Size s = measure(node.children[i], kids + i, own, depth + 1);
                    placeAligned(node.children[i], kids + i, r, s, node.alignment, depth, rtl);
                }
                return;
            }
            case Kind::padding: {
                if (node.children.empty()) return;
                const Insets& in = node.insets;
                // In right-to-left the trailing inset is on the left, so the content starts after
                // it; the inner width and height never go negative.
                Rect inner{{r.origin.x + (rtl ? in.trailing : in.leading), r.origin.y + in.top},
                           {std::max(0.0, r.size.width - in.leading - in.trailing),
                            std::max(0.0, r.size.height - in.top - in.bottom)}};
                return place(node.children[0], kids, inner, depth + 1, rtl);
            }
            case Kind::frame: {
                if (node.children.empty()) return;
                // The child is offered the frame's clamped proposal, then aligned within the
                // frame's rectangle: in left-to-right a 40-wide child in a 100-wide leading frame
                // sits at r.x.
                const Size s = measure(node.children[0], kids, childProposal(node, own), depth + 1);
                return placeAligned(node.children[0], kids, r, s, node.frameSpec->alignment, depth, rtl);
            }
            case Kind::offset: {
                if (node.children.empty()) return;
                Rect moved = r;
                moved.origin.x += node.offsetBy->x;
                moved.origin.y += node.offsetBy->y;
                // The offset node's own frame moves with its child, so queries on it see the
                // shifted rectangle.
                node.frame = moved;
                return place(node.children[0], kids, moved, depth + 1, rtl);
            }
            case Kind::position: {
                if (node.children.empty()) return;
                const Size s = measure(node.children[0], kids, own, depth + 1);
                // The child is centred on positionAt, measured from the rectangle's origin: a
                // 20×10 child at (50,30) gets origin (40,25) past r.origin.
                return place(node.children[0], kids,
                             Rect{{r.origin.x + node.positionAt->x - s.width / 2, r.origin.y + node.positionAt->y - s.height / 2}, s},
                             depth + 1, rtl);
            }
            case Kind::fixedSize: {
                if (node.children.empty()) return;
                // Each fixed axis is offered nothing, so the child takes its ideal length there
                // even if that overflows the rectangle it is centred in.
                const Size s = measure(node.children[0], kids, fixedProposal(node, own), depth + 1);
                return placeAligned(node.children[0], kids, r, s, Alignment::center(), depth, rtl);
            }
            case Kind::overlay:
            case Kind::background: {
                if (node.children.empty()) return;
                // The first child is the primary content and takes the whole rectangle; the others
                // are measured with its size and aligned over or under it.
                place(node.children[0], kids, r, depth + 1, rtl);
                for (std::size_t i = 1; i < node.children.size(); ++i) {
                    const Size s = measure(node.children[i], kids + i, own, depth + 1);
                    placeAligned(node.children[i], kids + i, r, s, node.alignment, depth, rtl);
                }
                return;
            }
            case Kind::geometry: {
                // The content is built from the size given now, so content from an earlier pass is
                // dropped before new content is made.
                node.children.clear();
                // The content is new: it takes places no answer was kept for.
                // Nothing else changed (a reader's size is the proposal's),
                // so every other answer stands.
                slots_[at].first = none;
                if (node.geometry) {
                    // Example: a 300×200 reader calls geometry({300,200}); the content is measured
                    // with that offer and placed at the reader's origin at its own size, not
                    // aligned.
                    Node content = node.geometry(r.size);
                    // The evaluate hook, when set, gets the new content and the reader before the
                    // content is measured.
                    if (options_.evaluate) options_.evaluate(content, node);
                    node.children.push_back(std::move(content));
                    // Because slot.first was reset, block hands out a fresh block, so no memoized
                    // answer of the old content is reused.
                    const Index inner = block(at, node);
                    const Size s = measure(node.children[0], inner, own, depth + 1);
                    place(node.children[0], inner, Rect{r.origin, s}, depth + 1, rtl);
                }
                return;
            }
            case Kind::scroll: {
                if (node.children.empty()) return;
                Node& content = node.children[0];
                // The scrolling axis is offered nothing, so the content reports its full length
                // there; the other axis is held to the viewport.
                const Proposal inner = node.vertical ? Proposal{r.size.width, std::nullopt}
                                                     : Proposal{std::nullopt, r.size.height};
                Size s = measure(content, kids, inner, depth + 1);
                // On the cross axis the content is widened to at least the viewport, so it never
                // sits narrower or shorter than the scroll view.
                if (node.vertical) s.width = std::max(s.width, r.size.width);
                else s.height = std::max(s.height, r.size.height);
                Point offset = options_.scrollOffset ? options_.scrollOffset(node) : Point{};
                // Example: content 1000 tall in a 300-tall viewport allows offsets 0 to 700; a
                // requested 900 clamps to 700, a NaN or infinity becomes 0.
                const double maxX = std::max(0.0, s.width - r.size.width);
                const double maxY = std::max(0.0, s.height - r.size.height);
                offset.x = std::clamp(finiteOr(offset.x, 0), 0.0, maxX);
                offset.y = std::clamp(finiteOr(offset.y, 0), 0.0, maxY);
                // The content is shifted up and left by the offset, so part of it lies outside the
                // scroll view's frame.
                place(content, kids, Rect{{r.origin.x - offset.x, r.origin.y - offset.y}, s}, depth + 1, rtl);
                // Only scroll views with a handler are recorded; the call waits for tellScrolls,
                // after every frame is set.
                if (std::as_const(node).handlers->scrolled) scrolls_.push_back({&node, offset, s, r.size});
                return;
            }
            case Kind::fits: {
                // Only the chosen alternative stays in the tree.
                std::size_t chosen = node.children.empty() ? 0 : node.children.size() - 1;
                // Children are tried in order and the first that fits is kept; when none fits the
                // last one stays.
                for (std::size_t i = 0; i < node.children.size(); ++i) {
                    // These are the same fitting proposals compute asked, so they are answered
                    // from each alternative's memo.
                    const Size ideal =
                        measure(node.children[i], kids + i, fitProposal(node, r.size.width, r.size.height), depth + 1);
                    if (fitsIn(node, ideal, r.size.width, r.size.height)) {
                        chosen = i;
                        break;
                    }
                }
                if (node.children.empty()) return;
                // The chosen node is moved out before clear; the others are destroyed, which is
                // why slots are found by index and not by node address.
                Node keep = std::move(node.children[chosen]);
                node.children.clear();
                node.children.push_back(std::move(keep));
                // The chosen alternative keeps its answers in a place of its
                // own; this node and those around it measured with all the
                // alternatives, and measure again with the one left.
                Slot chosenSlot = std::move(slots_[kids + chosen]);
                // The chosen child's memo moves to a new slot appended at the end, and this node's
                // slot now points at a block of one.
                const Index inner = static_cast<Index>(slots_.size());
                slots_.push_back(std::move(chosenSlot));
                slots_[at].first = inner;
                slots_[at].count = 1;
                // Every enclosing node's memo is emptied, because those answers were computed
                // while this node still held all its alternatives.
                for (const Index holder : placing_) slots_[holder].memo = {};
                const Size s = measure(node.children[0], inner, own, depth + 1);
                // The survivor is measured against the full rectangle and centred in it.
                return placeAligned(node.children[0], inner, r, s, Alignment::center(), depth, rtl);
            }
            case Kind::custom: {
                // The custom layout works in local coordinates starting at (0,0); Children adds
                // the node's origin back when it places each subview.
                Children children(*this, node, at, depth, rtl, r.origin);
                if (node.layout) node.layout->placeSubviews(Rect{{0, 0}, r.size}, children);
                return;
            }
        }
    }

    struct Scrolled {
        Node* node;
        Point offset;
        Size content;
        Size viewport;
    };
    std::vector<Scrolled> scrolls_;
    // Scroll views hear where they stand once the pass is over.
    void tellScrolls() const {
        // Handlers run in the order placing finished, so a nested scroll view is told before the
        // one holding it.
        for (const auto& scroll : scrolls_) scroll.node->handlers->scrolled(scroll.offset, scroll.content, scroll.viewport);
    }

private:
    // Lets a custom layout measure and place its children through the engine, so their answers use
    // the same slots and memos as other nodes; an index out of range is ignored.
    class Children final : public Subviews {
    public:
        Children(Engine& engine, Node& node, Index at, int depth, bool rtl, Point origin)
            : engine_(engine), node_(node), at_(at), depth_(depth), rtl_(rtl), origin_(origin) {}
        std::size_t size() const override { return node_.children.size(); }
        Size sizeThatFits(std::size_t i, std::optional<double> w, std::optional<double> h) override {
            if (i >= node_.children.size()) return {};
            // block returns the same index while the child count is unchanged, so looking it up on
            // every call costs one comparison.
            return engine_.measure(node_.children[i], engine_.block(at_, node_) + static_cast<Index>(i), {w, h}, depth_ + 1);
        }
        void place(std::size_t i, Point at, std::optional<double> w, std::optional<double> h) override {
            if (i >= node_.children.size()) return;
            const Index child = engine_.block(at_, node_) + static_cast<Index>(i);
            // The child is measured here with the given offer, so the custom layout supplies a
            // position and a proposal, never a size.
            const Size s = engine_.measure(node_.children[i], child, {w, h}, depth_ + 1);
            engine_.place(node_.children[i], child, Rect{{origin_.x + at.x, origin_.y + at.y}, s}, depth_ + 1, rtl_);
        }

    private:
        Engine& engine_;
        Node& node_;
        Index at_;
        int depth_;
        bool rtl_;
        Point origin_;
    };

    // A fixed length is offered as is; with no offer the ideal length is offered, if any;
    // otherwise the offer is clamped by max then min, so min wins a conflict.
    Proposal childProposal(const Node& node, Proposal p) const {
        const FrameSpec& f = node.frameSpec;
        auto axis = [](Dim fixed, Dim lo, Dim ideal, Dim hi, Dim proposed) -> Dim {
            if (fixed) return fixed;
            if (!proposed) return ideal ? ideal : std::nullopt;
            double v = *proposed;
            if (hi) v = std::min(v, *hi);
            if (lo) v = std::max(v, *lo);
            return v;
        };
        return {axis(f.width, f.minWidth, f.idealWidth, f.maxWidth, p.width),
                axis(f.height, f.minHeight, f.idealHeight, f.maxHeight, p.height)};
    }

    static Proposal fixedProposal(const Node& node, Proposal p) {
        return {node.fixedWidth ? Dim{} : p.width, node.fixedHeight ? Dim{} : p.height};
    }

    // A fixed length wins; otherwise the frame starts at the child's length, grows toward min(max,
    // offer) when both exist, rises to min and is capped at the larger of max and min.
    Size frameSize(const Node& node, Proposal p, Size child) const {
        const FrameSpec& f = node.frameSpec;
        auto axis = [](Dim fixed, Dim lo, Dim hi, Dim proposed, double child) {
            if (fixed) return std::max(0.0, *fixed);
            double v = child;
            // Example: a 50-wide child with an infinite maxWidth and an offer of 300 gives 300;
            // with minWidth 100 and no max it gives 100.
            if (hi && proposed) v = std::max(v, std::min(*hi, *proposed));
            if (lo) v = std::max(v, *lo);
            if (hi) v = std::min(v, std::max(*hi, lo.value_or(0)));
            return v;
        };
        return {axis(f.width, f.minWidth, f.maxWidth, p.width, child.width),
                axis(f.height, f.minHeight, f.maxHeight, p.height, child.height)};
    }

    Size compute(Node& node, Index at, Proposal p, int depth) {
        const Index kids = block(at, node);
        switch (node.kind) {
            case Kind::empty: return {};
            case Kind::text: {
                if (!node.text) return {};
                // Text is measured by the options' measurer with the width offer only; the height
                // offer plays no part.
                return options_.measurer->measure(*node.text, p.width);
            }
            case Kind::symbol: {
                // Symbols are square at 1.2 times the font size, with 17 when the node has no
                // text, giving 20.4; a non-finite or non-positive size gives 0.
                const double em = node.text ? node.text->font.size : 17;
                const double side = std::isfinite(em) && em > 0 ? em * 1.2 : 0;
                return {side, side};
            }
            // Shapes take whatever is offered, and 10 on an axis given no offer.
            case Kind::shape: return {p.width.value_or(10), p.height.value_or(10)};
            // Inside a stack, stackSizes sizes spacers itself and never comes here.
            case Kind::spacer: return {p.width.value_or(node.minLength), p.height.value_or(node.minLength)};
            case Kind::hstack:
            case Kind::vstack: return stackSize(node, at, p, depth);
            case Kind::zstack:
            case Kind::group:
            case Kind::view: {
                Size out;
                for (std::size_t i = 0; i < node.children.size(); ++i) {
                    const Size s = measure(node.children[i], kids + i, p, depth + 1);
                    out.width = std::max(out.width, s.width);
                    out.height = std::max(out.height, s.height);
                }
                return out;
            }
            case Kind::padding: {
                const Insets& in = node.insets;
                // Example: insets of 8 on every side and an offer of 100×50 offer the child 84×34,
                // and a 40×20 child makes the padding 56×36.
                const double dx = in.leading + in.trailing, dy = in.top + in.bottom;
                Proposal inner{p.width ? Dim(std::max(0.0, *p.width - dx)) : Dim{},
                               p.height ? Dim(std::max(0.0, *p.height - dy)) : Dim{}};
                const Size s = node.children.empty() ? Size{} : measure(node.children[0], kids, inner, depth + 1);
                return {s.width + dx, s.height + dy};
            }
            case Kind::frame: {
                const Size s =
                    node.children.empty() ? Size{} : measure(node.children[0], kids, childProposal(node, p), depth + 1);
                return frameSize(node, p, s);
            }
            case Kind::offset: return node.children.empty() ? Size{} : measure(node.children[0], kids, p, depth + 1);
            case Kind::position:
            // Position nodes and geometry readers take the whole offer, 10 on an unoffered axis,
            // whatever their content.
            case Kind::geometry: return {p.width.value_or(10), p.height.value_or(10)};
            case Kind::fixedSize:
                return node.children.empty() ? Size{} : measure(node.children[0], kids, fixedProposal(node, p), depth + 1);
            case Kind::overlay:
            case Kind::background: return node.children.empty() ? Size{} : measure(node.children[0], kids, p, depth + 1);
            case Kind::scroll: {
                if (node.children.empty()) return {};
                const Size ideal = measure(node.children[0], kids, node.vertical ? Proposal{p.width, std::nullopt}
                                                                           : Proposal{std::nullopt, p.height},
                                           depth + 1);
                // A scroll view fills the offer on each offered axis and falls back to its
                // content's length only where none was given.
                return {p.width.value_or(ideal.width), p.height.value_or(ideal.height)};
            }
            case Kind::fits: {
                for (std::size_t i = 0; i < node.children.size(); ++i) {
                    const Size ideal = measure(node.children[i], kids + i, fitProposal(node, p.width, p.height), depth + 1);
                    // The chosen alternative is measured again with the real offer, and that is
                    // the size reported.
                    if (fitsIn(node, ideal, p.width, p.height)) return measure(node.children[i], kids + i, p, depth + 1);
                }
                return node.children.empty()
                           ? Size{}
                           : measure(node.children.back(), kids + static_cast<Index>(node.children.size() - 1), p, depth + 1);
            }
            case Kind::custom: {
                Children children(*this, node, at, depth, false, {});
                // Measuring a custom layout uses left-to-right and origin zero; only placing uses
                // the real direction and origin.
                return node.layout ? node.layout->sizeThatFits(p.width, p.height, children) : Size{};
            }
        }
        return {};
    }

    // The stack's children's sizes along its axis, as a proposal of `main`
    // along that axis divides among them.
    std::vector<Size> stackSizes(Node& node, Index at, Proposal p, int depth) {
        const bool horizontal = node.kind == Kind::hstack;
        auto& kids = node.children;
        const Index first = block(at, node);
        std::vector<Size> sizes(kids.size());
        // Every child gets the same cross offer; only the offer along the axis is divided.
        const Dim main = horizontal ? p.width : p.height;
        const Dim cross = horizontal ? p.height : p.width;
        auto propose = [&](Dim along) { return horizontal ? Proposal{along, cross} : Proposal{cross, along}; };
        auto length = [&](Size s) { return horizontal ? s.width : s.height; };
        // Spacing goes only between neighbours: n children have n−1 gaps.
        const double gaps = kids.empty() ? 0 : node.spacing * static_cast<double>(kids.size() - 1);
        // With no offer along the axis, each non-spacer takes its ideal length and each spacer its
        // least length.
        if (!main) {
            for (std::size_t i = 0; i < kids.size(); ++i) {
                if (kids[i].kind == Kind::spacer) {
                    sizes[i] = horizontal ? Size{kids[i].minLength, 0} : Size{0, kids[i].minLength};
                } else {
                    sizes[i] = measure(kids[i], first + i, propose(std::nullopt), depth + 1);
                }
            }
            return sizes;
        }
        // Least flexible first, within each priority, highest priority first.
        std::vector<double> low(kids.size()), flex(kids.size());
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (kids[i].kind == Kind::spacer) {
                low[i] = kids[i].minLength;
                flex[i] = infinity;
                continue;
            }
            // Each non-spacer is measured at 0 and at infinity along the axis; the difference is
            // how far it can grow, and spacers count as endlessly flexible.
            low[i] = length(measure(kids[i], first + i, propose(0.0), depth + 1));
            const double high = length(measure(kids[i], first + i, propose(infinity), depth + 1));
            flex[i] = high - low[i];
        }
        std::vector<std::size_t> order(kids.size());
        std::iota(order.begin(), order.end(), 0);
        // stable_sort keeps source order among equals, so equally flexible children of one
        // priority are served in order.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            if (kids[a].priority != kids[b].priority) return kids[a].priority > kids[b].priority;
            return flex[a] < flex[b];
        });
        // The gaps come off first; a negative remainder clamps to 0.
        double remaining = std::max(0.0, *main - gaps);
        // What the lower priorities need at least is kept back from the higher ones.
        std::size_t i = 0;
        while (i < order.size()) {
            const double priority = kids[order[i]].priority;
            std::size_t end = i;
            while (end < order.size() && kids[order[end]].priority == priority) ++end;
            double reserved = 0;
            // Example: with 300 remaining and lower-priority children needing at least 40
            // together, the current priority group gets room 260.
            for (std::size_t k = end; k < order.size(); ++k) reserved += low[order[k]];
            double room = std::max(0.0, remaining - reserved);
            // Spacers take what the others leave (they come last, being the
            // most flexible); only their least lengths are kept back for them.
            double spacersLeast = 0;
            std::size_t spacers = 0;
            for (std::size_t k = i; k < end; ++k) {
                if (kids[order[k]].kind != Kind::spacer) continue;
                spacersLeast += kids[order[k]].minLength;
                ++spacers;
            }
            const std::size_t others = end - i - spacers;
            std::size_t placed = 0;
            for (std::size_t k = i; k < end; ++k) {
                const std::size_t index = order[k];
                const bool spacer = kids[index].kind == Kind::spacer;
                if (spacer) spacersLeast -= kids[index].minLength;
                // Non-spacers split the room evenly among those still unserved, after the spacers'
                // least lengths are held back; spacers, sorted last, split what remains. Example:
                // room 100 and two texts, the first is offered 50 and takes 30, the second is
                // offered 70.
                const double share = spacer ? room / static_cast<double>(end - k)
                                            : std::max(0.0, room - spacersLeast) / static_cast<double>(others - placed++);
                Size s;
                if (kids[index].kind == Kind::spacer) {
                    const double along = std::max(share, kids[index].minLength);
                    s = horizontal ? Size{along, 0} : Size{0, along};
                } else {
                    s = measure(kids[index], first + index, propose(share), depth + 1);
                }
                sizes[index] = s;
                // A child's actual length, which may exceed its share, comes off both the group's
                // room and the stack's remainder, neither going below 0.
                room = std::max(0.0, room - length(s));
                remaining = std::max(0.0, remaining - length(s));
            }
            i = end;
        }
        return sizes;
    }

    // Along the axis the stack is its children's lengths plus the gaps; across it, its widest
    // child.
    Size stackSize(Node& node, Index at, Proposal p, int depth) {
        const bool horizontal = node.kind == Kind::hstack;
        const auto sizes = stackSizes(node, at, p, depth);
        Size out;
        for (const Size& s : sizes) {
            if (horizontal) {
                out.width += s.width;
                out.height = std::max(out.height, s.height);
            } else {
                out.height += s.height;
                out.width = std::max(out.width, s.width);
            }
        }
        const double gaps = sizes.empty() ? 0 : node.spacing * static_cast<double>(sizes.size() - 1);
        (horizontal ? out.width : out.height) += gaps;
        return out;
    }

    void placeStack(Node& node, Index at, Rect r, int depth, bool rtl) {
        const bool horizontal = node.kind == Kind::hstack;
        // Shares are worked out again with the rectangle's size as the offer, so children get the
        // lengths measured for that offer.
        const auto sizes = stackSizes(node, at, {r.size.width, r.size.height}, depth);
        const Index first = block(at, node);
        double along = 0;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const Size s = sizes[i];
            Rect child;
            if (horizontal) {
                // In right-to-left an hstack runs from the right edge: the first child's x is the
                // width minus the child's width.
                const double x = rtl ? r.size.width - along - s.width : along;
                child = Rect{{r.origin.x + x, r.origin.y + alignY(node.alignment.v, r.size.height, s.height)}, s};
                along += s.width + node.spacing;
            } else {
                HAlign h = node.alignment.h;
                // In a vstack under right-to-left, leading and trailing swap while center stays.
                if (rtl && h != HAlign::center) h = h == HAlign::leading ? HAlign::trailing : HAlign::leading;
                child = Rect{{r.origin.x + alignX(h, r.size.width, s.width), r.origin.y + along}, s};
                along += s.height + node.spacing;
            }
            // Children keep their measured size and are not stretched to the stack's cross length.
            place(node.children[i], first + static_cast<Index>(i), child, depth + 1, rtl);
        }
    }

    // Places a child of measured size s inside r by alignment, mirroring leading and trailing
    // under right-to-left, one level deeper than depth.
    void placeAligned(Node& child, Index at, Rect r, Size s, Alignment a, int depth, bool rtl) {
        HAlign h = a.h;
        if (rtl && h != HAlign::center) h = h == HAlign::leading ? HAlign::trailing : HAlign::leading;
        place(child, at, Rect{{r.origin.x + alignX(h, r.size.width, s.width), r.origin.y + alignY(a.v, r.size.height, s.height)}, s},
              depth + 1, rtl);
    }

    const LayoutOptions& options_;
    // A node's sizes for the first few proposals it was given. Most nodes
    // are asked once or twice: those answers are kept in place, the rest
    // (up to `most`) beside them.
    struct Memo {
        // Beyond most answers add drops them, so a node asked with many proposals computes the
        // rest every time.
        static constexpr std::size_t inPlace = 2, most = 8;
        std::array<std::pair<Proposal, Size>, inPlace> first;
        std::vector<std::pair<Proposal, Size>> more;
        std::size_t count = 0;

        std::optional<Size> find(const Proposal& p) const {
            for (std::size_t i = 0; i < std::min(count, inPlace); ++i)
                if (first[i].first == p) return first[i].second;
            for (const auto& answer : more)
                if (answer.first == p) return answer.second;
            return std::nullopt;
        }
        void add(const Proposal& p, Size size) {
            if (count < inPlace) first[count] = {p, size};
            else if (count < most) more.emplace_back(p, size);
            else return;
            ++count;
        }
    };
    // Every node of the pass has a slot: the root the first, a node's
    // children side by side in a block that the node's slot points at. A
    // slot is found from the way down to its node, never from the node's
    // address, which a node freed during the pass (a ViewThatFits's
    // alternatives, a reader's last content) may hand on to a new one.
    static constexpr Index none = std::numeric_limits<Index>::max();
    // first stays none until the node's children are first asked for; count is the child count the
    // block was made for.
    struct Slot {
        Memo memo;
        Index first = none;  // the children's block
        Index count = 0;
    };
    std::vector<Slot> slots_;
    // The nodes being placed, the root first: all that hold the node placed now.
    std::vector<Index> placing_;
    // Pushes a slot on construction and pops it on destruction, so placing_ matches place's
    // recursion through every early return.
    struct Placing {
        Placing(std::vector<Index>& stack, Index at) : stack_(stack) { stack_.push_back(at); }
        ~Placing() { stack_.pop_back(); }
        Placing(const Placing&) = delete;
        Placing& operator=(const Placing&) = delete;
        std::vector<Index>& stack_;
    };

public:
    // The first of the slots of `node`'s children, made when the node is
    // first asked for them or its children changed in number.
    Index block(Index at, const Node& node) {
        // A block is reused only while the child count matches; otherwise a new block is appended
        // and the old slots stay unused with their memos.
        Slot& slot = slots_[at];
        if (slot.first != none && slot.count == node.children.size()) return slot.first;
        const auto first = static_cast<Index>(slots_.size());
        const auto count = static_cast<Index>(node.children.size());
        slot.first = first;
        slot.count = count;
        // resize may reallocate slots_, so no Slot reference may be held across a call to block;
        // slot is not used after this line.
        slots_.resize(slots_.size() + count);
        return first;
    }
};

}  // namespace

void layOut(Node& root, Size size, const LayoutOptions& options) {
    Engine engine(options);
    // Absent, NaN or negative lengths become 0, and the next line turns an infinite one into 0 as
    // well.
    const Size s{clean(size.width), clean(size.height)};
    const Size fitted{std::isfinite(s.width) ? s.width : 0, std::isfinite(s.height) ? s.height : 0};
    // The root takes the size it wants within the space, centred in it.
    Size wanted = engine.measure(root, 0, {fitted.width, fitted.height}, 0);
    // An infinite wanted length falls back to the whole space and a finite one is capped by it.
    // Example: a 200×100 root in 402×300 is placed at (101,100).
    wanted.width = std::isfinite(wanted.width) ? std::min(wanted.width, fitted.width) : fitted.width;
    wanted.height = std::isfinite(wanted.height) ? std::min(wanted.height, fitted.height) : fitted.height;
    engine.place(root, 0, Rect{{(fitted.width - wanted.width) / 2, (fitted.height - wanted.height) / 2}, wanted}, 0, false);
    // Scroll handlers are called only after the whole tree has been placed.
    engine.tellScrolls();
}

// Lays out one view alone, given the proposals asked of it before and the rectangle it had; true
// means every answer is unchanged and the view has been placed again there.
bool layOutAgain(Node& view, const std::vector<ViewInputs::Answer>& asked, Rect placed, int depth,
                 const LayoutOptions& options) {
    // A full record may have missed answers the layout gave.
    if (asked.size() >= Engine::keptAnswers) return false;
    Engine engine(options);
    for (const auto& answer : asked) {
        // The view sits at slot 0 of a fresh engine, so no slot memo of the earlier pass takes
        // part.
        const Size size = engine.measure(view, 0, {answer.width, answer.height}, depth);
        // A changed answer means the layout around the view could differ, so the caller has to lay
        // out more of the tree.
        if (size.width != answer.size.width || size.height != answer.size.height) return false;
    }
    engine.place(view, 0, placed, depth, false);
    engine.tellScrolls();
    return true;
}

}  // namespace velmoran::platform::ui
