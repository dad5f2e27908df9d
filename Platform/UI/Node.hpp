#pragma once
// The UI stand-in's tree: views are values whose bodies build nodes of plain
// data. A node is a primitive (text, symbol, shape, stack, spacer, ...) or a
// modifier wrapped around one child (padding, frame, offset, ...), with its
// look, accessibility, handlers and declared animation. A view type is any
// value with `Node body(const Env&) const`; `view(v)` puts one in a tree,
// evaluated by the host with the environment of its place.
#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/UI/Bitmap.hpp"
#include "Platform/UI/Color.hpp"
#include "Platform/UI/Env.hpp"

namespace velmoran::platform::ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// ---- the platform's environment values ---------------------------------------
inline const EnvKey<LayoutDirection> layoutDirection{"layoutDirection", LayoutDirection::leftToRight};
inline const EnvKey<ColorScheme> colorScheme{"colorScheme", ColorScheme::light};
inline const EnvKey<bool> reduceMotion{"reduceMotion", false};
inline const EnvKey<bool> isEnabled{"isEnabled", true};
inline const EnvKey<SizeClass> verticalSizeClass{"verticalSizeClass", SizeClass::regular};
inline const EnvKey<double> displayScale{"displayScale", 2.0};
inline const EnvKey<DynamicTypeSize> dynamicTypeSize{"dynamicTypeSize", DynamicTypeSize::large};

// Small enums keep every node and frame that holds them small.
enum class HAlign : std::uint8_t { leading, center, trailing };
enum class VAlign : std::uint8_t { top, center, bottom };
struct Alignment {
    HAlign h = HAlign::center;
    VAlign v = VAlign::center;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HAlign::leading, VAlign::center}; }
    static constexpr Alignment trailing() { return {HAlign::trailing, VAlign::center}; }
    static constexpr Alignment top() { return {HAlign::center, VAlign::top}; }
    static constexpr Alignment bottom() { return {HAlign::center, VAlign::bottom}; }
    static constexpr Alignment topLeading() { return {HAlign::leading, VAlign::top}; }
    static constexpr Alignment topTrailing() { return {HAlign::trailing, VAlign::top}; }
    static constexpr Alignment bottomLeading() { return {HAlign::leading, VAlign::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HAlign::trailing, VAlign::bottom}; }
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

struct Insets {
    double top = 0, leading = 0, bottom = 0, trailing = 0;
    static Insets all(double v) { return {v, v, v, v}; }
    static Insets horizontal(double v) { return {0, v, 0, v}; }
    static Insets vertical(double v) { return {v, 0, v, 0}; }
};

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
enum class FontDesign { standard, rounded, monospaced, serif, compact };
enum class Truncation { head, middle, tail };
enum class TextAlignment { leading, center, trailing };

struct Font {
    double size = 17;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    friend bool operator==(const Font&, const Font&) = default;
};

struct TextContent {
    std::string text;
    Font font;
    std::optional<int> lineLimit;
    double minimumScale = 1;
    Truncation truncation = Truncation::tail;
    TextAlignment multiline = TextAlignment::leading;
    double lineSpacing = 0;  // added between lines
};

enum class ShapeKind { rectangle, rounded, uneven, capsule, circle, path };
// A drawing command of an outline; a curve is cubic, with its two control points.
struct PathElement {
    enum class Op { move, line, curve, close };
    Op op = Op::move;
    Point to;
    Point control1;
    Point control2;
};
using PathData = std::vector<PathElement>;
struct Shape {
    ShapeKind kind = ShapeKind::rectangle;
    double radius = 0;                 // rounded
    double topLeading = 0, bottomLeading = 0, bottomTrailing = 0, topTrailing = 0;  // uneven
    bool continuous = true;
    std::vector<Point> points;         // a path's points in unit coordinates (0...1) of its frame, closed
    // A custom shape: its outline for the frame it is given, in the root's
    // coordinates, filled with the non-zero rule. Takes the place of `points`.
    std::function<PathData(Rect)> outline;
};

struct GradientStop {
    Color color;
    double location = 0;
};
enum class GradientKind { linear, radial, elliptical };
struct Gradient {
    GradientKind kind = GradientKind::linear;
    std::vector<GradientStop> stops;
    Point start{0.5, 0};  // unit points of the frame (linear)
    Point end{0.5, 1};
    Point center{0.5, 0.5};  // unit point of the frame (radial, elliptical)
    // radial: in points; elliptical: fractions of the frame's width and height
    double startRadius = 0, endRadius = 0;
};
// A fill or stroke: a colour or a gradient.
struct Paint {
    std::optional<Color> color;
    std::optional<Gradient> gradient;
    Paint() = default;
    Paint(Color c) : color(std::move(c)) {}
    Paint(Gradient g) : gradient(std::move(g)) {}
};
struct Stroke {
    Paint paint;
    double width = 1;
    bool inside = false;  // a stroke border: the shape inset by half the width, then stroked
};
struct ShadowSpec {
    Color color = Color(0, 0, 0, 0.33);
    double radius = 0;
    double x = 0, y = 0;
};
enum class Glass : std::uint8_t { regular, tinted, interactive, clear };

// A frame modifier: fixed sizes, or limits (infinity allowed) with alignment.
struct FrameSpec {
    std::optional<double> width, height;
    std::optional<double> minWidth, idealWidth, maxWidth;
    std::optional<double> minHeight, idealHeight, maxHeight;
    Alignment alignment;
};

enum class ElementMode { none, combine, contain, ignore };
struct Accessibility {
    std::string identifier;
    std::optional<std::string> label;
    std::optional<std::string> value;
    std::optional<std::string> hint;
    bool isButton = false;
    bool isSelected = false;
    bool hidden = false;
    ElementMode element = ElementMode::none;
};

struct Animation {
    std::string kind;  // "easeInOut", "spring", "opacity", "move", ...
    double duration = 0;
    bool transition = false;  // a transition (insertion and removal) rather than a change animation
};

enum class TouchPhase { active, ended, cancelled };
struct SpatialTouch {
    int identifier = 0;
    TouchPhase phase = TouchPhase::active;
    Point location;
};

struct Handlers {
    std::function<void()> tap;
    double holdDuration = 0.5;
    std::function<void()> holdBegan;
    std::function<void()> holdEnded;
    // A hold the gesture system called off after it began; nothing is told by default.
    std::function<void()> holdCancelled;
    // A finger that moves farther than this before the hold begins never begins it.
    double holdMaxDistance = std::numeric_limits<double>::infinity();
    // Told true when a finger comes down on the element and false when it
    // lifts, leaves or is called off: what a button style draws as pressed.
    std::function<void(bool)> pressing;
    std::function<void(bool)> toggle;
    bool repeatWhileHeld = false;
    std::map<std::string, std::function<void()>> actions;  // named accessibility actions
    std::function<void(const std::vector<SpatialTouch>&)> spatial;
    std::function<void(Point offset, Size content, Size viewport)> scrolled;  // scroll views
};

// What a custom layout sees of each child.
class Subviews {
public:
    virtual ~Subviews() = default;
    virtual std::size_t size() const = 0;
    // The child's size for a proposal (none: its ideal size on that axis).
    virtual Size sizeThatFits(std::size_t index, std::optional<double> width, std::optional<double> height) = 0;
    // Places the child with its top-left corner at `at` (in the layout's own
    // coordinates), proposing `width` × `height`.
    virtual void place(std::size_t index, Point at, std::optional<double> width, std::optional<double> height) = 0;
};
class Layout {
public:
    virtual ~Layout() = default;
    virtual Size sizeThatFits(std::optional<double> width, std::optional<double> height, Subviews& children) = 0;
    virtual void placeSubviews(Rect bounds, Subviews& children) = 0;
};

enum class FitAxes : std::uint8_t { both, horizontal, vertical };

enum class Kind : std::uint8_t {
    empty, text, symbol, shape, hstack, vstack, zstack, spacer, padding, frame, offset, position, fixedSize,
    overlay, background, geometry, scroll, fits, custom, view, group
};

// A part of a node that most nodes never set, kept in storage of its own so
// that a tree of thousands of nodes stays small to build, move and free.
// `Rare<T>` reads and writes as `std::optional<T>` does; it allocates when
// a value is set and copies deeply.
template <class T>
class Rare {
public:
    Rare() = default;
    Rare(std::nullopt_t) {}
    Rare(const T& value) : value_(std::make_unique<T>(value)) {}
    Rare(T&& value) : value_(std::make_unique<T>(std::move(value))) {}
    Rare(const Rare& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Rare(Rare&&) noexcept = default;
    Rare& operator=(const Rare& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    Rare& operator=(Rare&&) noexcept = default;
    Rare& operator=(std::nullopt_t) {
        value_.reset();
        return *this;
    }
    template <class U = T>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Rare> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::is_constructible_v<T, U &&>)
    Rare& operator=(U&& value) {
        if (value_) *value_ = std::forward<U>(value);
        else value_ = std::make_unique<T>(std::forward<U>(value));
        return *this;
    }
    Rare& operator=(const std::optional<T>& value) {
        if (value) *this = *value;
        else value_.reset();
        return *this;
    }
    Rare& operator=(std::optional<T>&& value) {
        if (value) *this = std::move(*value);
        else value_.reset();
        return *this;
    }

    explicit operator bool() const noexcept { return value_ != nullptr; }
    bool has_value() const noexcept { return value_ != nullptr; }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }
    T& value() & {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    const T& value() const& {
        if (!value_) throw std::bad_optional_access();
        return *value_;
    }
    template <class U>
    T value_or(U&& fallback) const {
        return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
    }
    template <class... A>
    T& emplace(A&&... args) {
        value_ = std::make_unique<T>(std::forward<A>(args)...);
        return *value_;
    }
    void reset() noexcept { value_.reset(); }
    std::optional<T> optional() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

    friend bool operator==(const Rare& a, std::nullopt_t) { return !a.value_; }
    template <class U>
        requires(!std::is_same_v<U, Rare> && !std::is_same_v<U, std::nullopt_t>)
    friend bool operator==(const Rare& a, const U& b) {
        return a.value_ && *a.value_ == b;
    }
    friend bool operator==(const Rare& a, const Rare& b)
        requires std::equality_comparable<T>
    {
        return a.value_ ? (b.value_ && *a.value_ == *b.value_) : !b.value_;
    }

private:
    std::unique_ptr<T> value_;
};

// A part of a node that is always there to read (its defaults when never
// written) and that takes storage of its own on the first write: reads go
// through a const node, writes through `->` on a node being built.
template <class T>
class Lazy {
public:
    Lazy() = default;
    Lazy(const Lazy& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Lazy(Lazy&&) noexcept = default;
    Lazy& operator=(const Lazy& other) {
        if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    Lazy& operator=(Lazy&&) noexcept = default;

    const T& operator*() const { return value_ ? *value_ : fallback(); }
    const T* operator->() const { return &**this; }
    // A whole read never takes storage, even through a node being built.
    operator const T&() const { return **this; }
    T& operator*() {
        if (!value_) value_ = std::make_unique<T>();
        return *value_;
    }
    T* operator->() { return &**this; }
    // Whether anything was ever written.
    bool written() const noexcept { return value_ != nullptr; }

private:
    static const T& fallback() {
        static const T none{};
        return none;
    }
    std::unique_ptr<T> value_;
};

// A handler that most nodes never set, kept in storage of its own. It calls
// and tests as the `std::function` it holds does; an empty function is not
// kept, so a set one is always callable. Copies are deep.
template <class Signature>
class RareFunction;
template <class R, class... A>
class RareFunction<R(A...)> {
public:
    using Function = std::function<R(A...)>;
    RareFunction() = default;
    RareFunction(std::nullptr_t) {}
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RareFunction> && std::is_constructible_v<Function, F &&>)
    RareFunction(F&& fn) {
        keep(std::forward<F>(fn));
    }
    RareFunction(const RareFunction& other) : fn_(other.fn_ ? std::make_unique<Function>(*other.fn_) : nullptr) {}
    RareFunction(RareFunction&&) noexcept = default;
    RareFunction& operator=(const RareFunction& other) {
        if (this != &other) fn_ = other.fn_ ? std::make_unique<Function>(*other.fn_) : nullptr;
        return *this;
    }
    RareFunction& operator=(RareFunction&&) noexcept = default;
    RareFunction& operator=(std::nullptr_t) {
        fn_.reset();
        return *this;
    }
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, RareFunction> && std::is_constructible_v<Function, F &&>)
    RareFunction& operator=(F&& fn) {
        keep(std::forward<F>(fn));
        return *this;
    }

    explicit operator bool() const noexcept { return fn_ != nullptr; }
    R operator()(A... args) const {
        if (!fn_) throw std::bad_function_call();
        return (*fn_)(std::forward<A>(args)...);
    }

private:
    template <class F>
    void keep(F&& fn) {
        Function made(std::forward<F>(fn));
        if (made) fn_ = std::make_unique<Function>(std::move(made));
        else fn_.reset();
    }
    std::unique_ptr<Function> fn_;
};

struct Node;
// Observed values of a node (onChange) and a node's task.
struct Change {
    std::any value;
    bool initial = false;
    std::function<bool(const std::any&, const std::any&)> equal;
    std::function<void(const std::any& old, const std::any& now)> fire;
};
struct NodeTask {
    std::string id;
    std::function<MainTask()> start;
};
// What a view's body is made from, for a view that can tell (see `view`):
// the host keeps the body it made and takes it again, already evaluated,
// where the same place shows equal inputs.
struct ViewInputs {
    // The inputs in the environment of the view's place; none: the body
    // cannot be kept this time.
    std::function<std::optional<std::any>(const Env&)> of;
    bool (*equal)(const std::any&, const std::any&) = nullptr;
    // What they were when the host last evaluated the view.
    std::any value;
    // What the layout found for the body: its sizes for the proposals it was
    // given and the place it was put. A body taken again is not laid out
    // again where it gets the same proposal or the same place.
    struct Answer {
        std::optional<double> width, height;
        Size size;
    };
    std::vector<Answer> answers;
    std::optional<Rect> placed;
    bool taken = false;  // the body is the one kept from the last evaluation
};

struct Node {
    // Members are laid out so that what nearly every node holds is in the
    // node itself and the rest (a wrapper's own parameters, rare looks and
    // handlers) takes one pointer until written: a screen of a few hundred
    // nodes is rebuilt at each key press, and each node is moved into its
    // parent's list at least once and freed once.
    std::string tag;
    Kind kind = Kind::empty;
    FitAxes fitAxes = FitAxes::both;  // the axes a ViewThatFits checks
    Alignment alignment;
    std::optional<Glass> glass;
    bool fixedWidth = false, fixedHeight = false;
    bool vertical = true;        // scroll axis
    bool mirrored = false;       // drawn flipped left to right
    bool hitTesting = true;
    bool disabledFlag = false;
    std::optional<LayoutDirection> direction;

    // layout parameters
    double spacing = 8;
    double priority = 0;
    double minLength = 8;       // spacer
    double zIndex = 0;
    Lazy<Insets> insets;        // padding
    Lazy<FrameSpec> frameSpec;  // frame
    Lazy<Point> offsetBy;       // offset
    Lazy<Point> positionAt;     // position
    std::shared_ptr<Layout> layout;
    RareFunction<Node(Size)> geometry;
    std::function<Node(const Env&)> deferred;
    Rare<ViewInputs> inputs;
    RareFunction<Env(const Env&)> envChange;
    Rare<std::string> explicitId;

    // content and look
    Rare<TextContent> text;
    std::string symbol;
    Rare<Shape> shape;
    Rare<Paint> fillPaint;
    Rare<Stroke> strokePaint;
    Rare<Color> foreground;
    Rare<Color> secondaryForeground;  // a two-tone symbol's second layer
    Lazy<std::vector<ShadowSpec>> innerShadows;  // kept for queries; pictures leave them out
    double scale = 1;                          // drawn scaled about its centre; layout unchanged
    double rotation = 0;                       // degrees, drawn turned about its centre; layout unchanged
    double opacityValue = 1;
    Rare<ShadowSpec> shadowSpec;
    Rare<Shape> clip;
    Rare<Shape> mask;
    Rare<Gradient> maskGradient;  // the opacity of its stops masks the node
    std::shared_ptr<const Bitmap> bitmap;  // an image: drawn to fill its frame, keeping its aspect, cut at the frame

    // behaviour; read through a const node: writing takes storage
    Lazy<Accessibility> a11y;
    Lazy<Handlers> handlers;
    Lazy<Insets> hitOutset;  // enlarges the touch area beyond the frame
    Rare<Animation> animation;
    Lazy<std::vector<Change>> changes;
    Rare<NodeTask> taskSpec;
    Lazy<std::vector<std::string>> anchors;  // preference keys this node publishes its frame under
    Rare<std::string> scrollTarget;

    std::vector<Node> children;

    // after evaluation: the node's identity; after layout: its frame in the root's coordinates
    std::string path;
    Rect frame;

    // Defined once in Node.cpp: a node has dozens of members, and every view
    // file that made, copied or moved one compiled its own copy of each of
    // these, the largest functions of the sanitized build.
    Node();
    Node(std::string tag, Kind kind);
    Node(const Node&);
    Node(Node&&) noexcept;
    Node& operator=(const Node&);
    Node& operator=(Node&&) noexcept;
    // Very deep trees are taken apart without deep recursion.
    ~Node();

    // ---- modifiers that wrap --------------------------------------------------
    Node padding(double all = 16) &&;
    Node padding(Insets insets) &&;
    Node framed(FrameSpec spec) &&;
    Node framed(double width, double height, Alignment alignment = {}) &&;
    Node offset(double x, double y) &&;
    Node position(double x, double y) &&;
    Node fixedSize(bool horizontal = true, bool verticalToo = true) &&;
    Node background(Node behind, Alignment alignment = {}) &&;
    Node overlay(Node above, Alignment alignment = {}) &&;
    Node environmentChange(std::function<Env(const Env&)> change) &&;
    template <class T>
    Node environment(const EnvKey<T>& key, T value) && {
        return std::move(*this).environmentChange(
            [&key, value = std::move(value)](const Env& env) { return env.with(key, value); });
    }

    // ---- modifiers that set -------------------------------------------------
    Node&& font(Font f) &&;
    Node&& lineLimit(int lines) &&;
    Node&& lineSpacing(double spacing) &&;
    Node&& minimumScaleFactor(double scale) &&;
    Node&& truncationMode(Truncation t) &&;
    Node&& multilineTextAlignment(TextAlignment a) &&;
    Node&& foregroundColor(Color c) &&;
    Node&& fill(Paint p) &&;
    Node&& stroke(Paint p, double width = 1) &&;
    Node&& strokeBorder(Paint p, double width = 1) &&;
    // A two-tone symbol: the primary and the secondary layer's colours.
    Node&& foregroundStyle(Color primary, Color secondary) &&;
    Node&& innerShadow(ShadowSpec s) &&;
    Node&& flipped(bool on = true) &&;
    Node&& scaleEffect(double s) &&;
    Node&& rotationEffect(double degrees) &&;
    // A scroll view scrolls so that the element with this id (explicit or
    // accessibility identifier) shows, each time the id changes.
    Node&& scrollPosition(std::optional<std::string> id) &&;
    Node&& opacity(double o) &&;
    Node&& shadow(ShadowSpec s) &&;
    Node&& glassEffect(Glass g) &&;
    Node&& clipShape(Shape s) &&;
    Node&& maskShape(Shape s) &&;
    // Masks the node by the opacity of a gradient over its frame.
    Node&& gradientMask(Gradient g) &&;
    Node&& zIndexed(double z) &&;
    Node&& layoutPriority(double p) &&;
    Node&& environmentDirection(LayoutDirection d) &&;
    Node&& id(std::string identity) &&;
    Node&& identifier(std::string id) &&;
    Node&& label(std::string text) &&;
    Node&& value(std::string text) &&;
    Node&& hint(std::string text) &&;
    Node&& button(bool selected = false) &&;
    Node&& hidden(bool hide = true) &&;
    Node&& element(ElementMode mode) &&;
    Node&& action(std::string name, std::function<void()> fn) &&;
    Node&& onTap(std::function<void()> fn) &&;
    Node&& onHold(double minimumDuration, std::function<void()> began, std::function<void()> ended) &&;
    Node&& onToggle(std::function<void(bool)> fn) &&;
    Node&& repeatWhileHeld(bool on = true) &&;
    Node&& onSpatialTouches(std::function<void(const std::vector<SpatialTouch>&)> fn) &&;
    Node&& onScroll(std::function<void(Point, Size, Size)> fn) &&;
    Node&& allowsHitTesting(bool on) &&;
    Node&& disabled(bool off = true) &&;
    Node&& contentShapeOutset(Insets outset) &&;
    Node&& animate(std::string kind, double duration) &&;
    Node&& transition(std::string kind, double duration = 0.35) &&;
    Node&& task(std::string id, std::function<MainTask()> start) &&;
    Node&& anchorPreference(std::string key) &&;
    template <class T>
    Node&& onChange(const T& value, bool initial, std::function<void(const T& old, const T& now)> fn) && {
        changes->push_back(Change{std::any(value), initial,
                                 [](const std::any& a, const std::any& b) {
                                     return *std::any_cast<T>(&a) == *std::any_cast<T>(&b);
                                 },
                                 [fn = std::move(fn)](const std::any& old, const std::any& now) {
                                     fn(*std::any_cast<T>(&old), *std::any_cast<T>(&now));
                                 }});
        return std::move(*this);
    }
};

// ---- primitives -------------------------------------------------------------
Node Text(std::string text, Font font = {});
Node Symbol(std::string name, double size = 17);
Node ShapeView(Shape shape);
Node Rectangle();
Node RoundedRectangle(double radius, bool continuous = true);
Node UnevenRoundedRectangle(double topLeading, double bottomLeading, double bottomTrailing, double topTrailing);
Node Capsule();
Node Circle();
Node Path(std::vector<Point> unitPoints);
Node ColorView(Color color);
// A decorative picture that fills the space offered, scaled to fill keeping
// its aspect ratio; nothing is drawn for a missing or broken bitmap.
Node Image(std::shared_ptr<const Bitmap> bitmap);
Node Spacer(double minLength = 8);
Node EmptyView();
Node HStack(std::vector<Node> children, double spacing = 8, VAlign alignment = VAlign::center);
Node VStack(std::vector<Node> children, double spacing = 8, HAlign alignment = HAlign::center);
Node ZStack(std::vector<Node> children, Alignment alignment = {});
Node Group(std::vector<Node> children);
// Lazy stacks lay out as stacks.
inline Node LazyHStack(std::vector<Node> c, double s = 8) { return HStack(std::move(c), s); }
inline Node LazyVStack(std::vector<Node> c, double s = 8) { return VStack(std::move(c), s); }
Node GeometryReader(std::function<Node(Size)> content);
Node ScrollView(Node content, bool vertical = true);
// The first alternative whose ideal size fits the proposal, else the last.
Node ViewThatFits(std::vector<Node> alternatives, FitAxes axes = FitAxes::both);
Node CustomLayout(std::shared_ptr<Layout> layout, std::vector<Node> children, std::string tag = "Layout");

// Applies `fn` to every text of a subtree that is built already (what the
// platform's text modifiers do through the environment for a whole label).
void forEachText(Node& node, const std::function<void(TextContent&)>& fn);

// A node's children in drawing order: a background's layers first, then
// by z-index, then in order.
std::vector<const Node*> drawingOrder(const Node& node);

// A view type's name for its node's tag: the type's unqualified name.
std::string typeTag(const std::type_info& type);

// A view that tells what its body is made from: `inputs(env)` gives a value
// with ==, or an optional of one (none: not this time), that holds all the
// body reads, of the view, of what it points at and of the environment. At
// the same place, equal inputs make the same body, so the host keeps the
// body, evaluated and laid out, and takes it again instead of running it.
template <class V>
concept TellsInputs = requires(const V& view, const Env& env) { view.inputs(env); };

template <class T>
struct IsOptional : std::false_type {
    using Value = T;
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Value = T;
};

// Puts a view value in the tree; its body runs when the host evaluates the
// tree, with the environment of its place.
template <class V>
Node view(V value) {
    Node node(typeTag(typeid(V)), Kind::view);
    if constexpr (TellsInputs<V>) {
        using In = std::remove_cvref_t<decltype(value.inputs(std::declval<const Env&>()))>;
        using Plain = typename IsOptional<In>::Value;
        auto shared = std::make_shared<const V>(std::move(value));
        node.deferred = [shared](const Env& env) { return shared->body(env); };
        ViewInputs inputs;
        inputs.of = [shared](const Env& env) -> std::optional<std::any> {
            In in = shared->inputs(env);
            if constexpr (IsOptional<In>::value) {
                if (!in) return std::nullopt;
                return std::any(std::move(*in));
            } else {
                return std::any(std::move(in));
            }
        };
        inputs.equal = [](const std::any& a, const std::any& b) {
            const Plain* x = std::any_cast<Plain>(&a);
            const Plain* y = std::any_cast<Plain>(&b);
            return x && y && *x == *y;
        };
        node.inputs = std::move(inputs);
    } else {
        node.deferred = [value = std::move(value)](const Env& env) { return value.body(env); };
    }
    return node;
}

}  // namespace velmoran::platform::ui
