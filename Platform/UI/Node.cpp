/*
 * Builds the nodes of a view tree. Free functions make the primitive nodes: text, symbols, shapes,
 * stacks, readers, scroll views, choices and custom layouts. Rvalue modifiers either move the node
 * into a new parent of their own kind, so that a chain such as Text(...).padding(8).framed(...)
 * nests outward, or set a field on the node and hand it back. The destructor counts nested
 * destructor calls per thread and takes very deep trees apart iteratively. drawingOrder gives the
 * order in which a node's children paint, and typeTag turns a C++ type into a short name,
 * remembered per thread.
 */
#include "Platform/UI/Node.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeindex>
#include <unordered_map>

namespace velmoran::platform::ui {

namespace {
// How many node destructors are running on this thread, one inside another.
thread_local int nestedEnds = 0;
// Trees as deep as views make end node by node; deeper ones are taken apart.
constexpr int nestedEndsAtMost = 128;
}  // namespace

// Copying a Node copies its whole subtree, because children is held by value.
Node::Node() = default;
Node::Node(std::string tag, Kind kind) : tag(std::move(tag)), kind(kind) {}
Node::Node(const Node&) = default;
// Moves are noexcept, so the vector of children moves its nodes rather than copying them when it
// grows or when a modifier wraps a node.
Node::Node(Node&&) noexcept = default;
Node& Node::operator=(const Node&) = default;
Node& Node::operator=(Node&&) noexcept = default;

// The counter is raised around children.clear(), so each child's destructor sees how deep it is
// nested. Once 128 destructors are running inside one another, the flat loop below takes over.
Node::~Node() {
    if (children.empty()) return;
    if (nestedEnds < nestedEndsAtMost) {
        ++nestedEnds;
        children.clear();
        --nestedEnds;
        return;
    }
    // Children of children are moved out into one flat list first, so a tree
    // thousands of levels deep ends without thousands of nested destructors.
    std::vector<Node> pending = std::move(children);
    // Each popped node hands its children to pending before it dies. Those children are moved out,
    // so clear() and the destructor of last each find an empty list and return at once, and
    // nesting never grows past one level here.
    while (!pending.empty()) {
        Node last = std::move(pending.back());
        pending.pop_back();
        for (auto& child : last.children) pending.push_back(std::move(child));
        last.children.clear();
    }
}

namespace {
// A node is large: the list gets room for every child it will hold at once,
// so that no child is moved again when the second one comes.
Node wrap(Node&& inner, std::string tag, Kind kind, std::size_t room = 1) {
    // The wrapped node always becomes child 0 of the new parent, which drawingOrder and layout
    // rely on to tell content from decoration.
    Node outer(std::move(tag), kind);
    outer.children.reserve(room);
    outer.children.push_back(std::move(inner));
    return outer;
}
}  // namespace

// Uses the same inset on all four edges.
Node Node::padding(double all) && { return std::move(*this).padding(Insets::all(all)); }
Node Node::padding(Insets in) && {
    Node out = wrap(std::move(*this), "padding", Kind::padding);
    *out.insets = in;
    return out;
}
Node Node::framed(FrameSpec spec) && {
    Node out = wrap(std::move(*this), "frame", Kind::frame);
    *out.frameSpec = spec;
    return out;
}
Node Node::framed(double width, double height, Alignment alignment) && {
    FrameSpec spec;
    spec.width = width;
    spec.height = height;
    spec.alignment = alignment;
    return std::move(*this).framed(spec);
}
Node Node::offset(double x, double y) && {
    Node out = wrap(std::move(*this), "offset", Kind::offset);
    *out.offsetBy = {x, y};
    return out;
}
Node Node::position(double x, double y) && {
    Node out = wrap(std::move(*this), "position", Kind::position);
    *out.positionAt = {x, y};
    return out;
}
// Each flag is set independently, so fixedSize(true, false) pins only the width.
Node Node::fixedSize(bool horizontal, bool verticalToo) && {
    Node out = wrap(std::move(*this), "fixedSize", Kind::fixedSize);
    out.fixedWidth = horizontal;
    out.fixedHeight = verticalToo;
    return out;
}
// Here the content is child 0 and `behind` is child 1. drawingOrder reverses this, so the
// background paints first.
Node Node::background(Node behind, Alignment alignment) && {
    Node out = wrap(std::move(*this), "background", Kind::background, 2);
    out.children.push_back(std::move(behind));
    out.alignment = alignment;
    return out;
}
// Here the content is child 0 and `above` is child 1. The natural order already paints the overlay
// last.
Node Node::overlay(Node above, Alignment alignment) && {
    Node out = wrap(std::move(*this), "overlay", Kind::overlay, 2);
    out.children.push_back(std::move(above));
    out.alignment = alignment;
    return out;
}
// The wrapper is tagged "environment" but has kind group. The change receives the incoming Env and
// returns the one the subtree sees.
Node Node::environmentChange(std::function<Env(const Env&)> change) && {
    Node out = wrap(std::move(*this), "environment", Kind::group);
    out.envChange = std::move(change);
    return out;
}

// Only this node's own text content is changed, never that of a node it wraps. Text styles must
// therefore come before wrapping modifiers such as padding, or they are silently ignored. The same
// holds for the five setters that follow.
Node&& Node::font(Font f) && {
    if (text) text->font = f;
    return std::move(*this);
}
Node&& Node::lineSpacing(double spacing) && {
    if (text) text->lineSpacing = spacing;
    return std::move(*this);
}
Node&& Node::lineLimit(int lines) && {
    if (text) text->lineLimit = lines;
    return std::move(*this);
}
Node&& Node::minimumScaleFactor(double scale) && {
    if (text) text->minimumScale = scale;
    return std::move(*this);
}
Node&& Node::truncationMode(Truncation t) && {
    if (text) text->truncation = t;
    return std::move(*this);
}
Node&& Node::multilineTextAlignment(TextAlignment a) && {
    if (text) text->multiline = a;
    return std::move(*this);
}
Node&& Node::foregroundColor(Color c) && {
    foreground = std::move(c);
    return std::move(*this);
}
Node&& Node::fill(Paint p) && {
    fillPaint = std::move(p);
    return std::move(*this);
}
// stroke and strokeBorder differ only in the last flag of Stroke: false here, true in
// strokeBorder.
Node&& Node::stroke(Paint p, double width) && {
    strokePaint = Stroke{std::move(p), width, false};
    return std::move(*this);
}
Node&& Node::strokeBorder(Paint p, double width) && {
    strokePaint = Stroke{std::move(p), width, true};
    return std::move(*this);
}
// Sets both colours at once, whereas foregroundColor leaves the secondary one as it was.
Node&& Node::foregroundStyle(Color primary, Color secondary) && {
    foreground = std::move(primary);
    secondaryForeground = std::move(secondary);
    return std::move(*this);
}
// Inner shadows accumulate with each call, while shadow() replaces the single shadowSpec.
Node&& Node::innerShadow(ShadowSpec s) && {
    innerShadows->push_back(std::move(s));
    return std::move(*this);
}
Node&& Node::rotationEffect(double degrees) && {
    rotation = degrees;
    return std::move(*this);
}
Node&& Node::scaleEffect(double s) && {
    scale = s;
    return std::move(*this);
}
Node&& Node::scrollPosition(std::optional<std::string> id) && {
    scrollTarget = std::move(id);
    return std::move(*this);
}
Node&& Node::flipped(bool on) && {
    mirrored = on;
    return std::move(*this);
}
Node&& Node::opacity(double o) && {
    opacityValue = o;
    return std::move(*this);
}
Node&& Node::shadow(ShadowSpec s) && {
    shadowSpec = std::move(s);
    return std::move(*this);
}
Node&& Node::glassEffect(Glass g) && {
    glass = g;
    return std::move(*this);
}
Node&& Node::clipShape(Shape s) && {
    clip = std::move(s);
    return std::move(*this);
}
Node&& Node::maskShape(Shape s) && {
    mask = std::move(s);
    return std::move(*this);
}
Node&& Node::gradientMask(Gradient g) && {
    maskGradient = std::move(g);
    return std::move(*this);
}
// Read by drawingOrder to reorder siblings.
Node&& Node::zIndexed(double z) && {
    zIndex = z;
    return std::move(*this);
}
Node&& Node::layoutPriority(double p) && {
    priority = p;
    return std::move(*this);
}
Node&& Node::environmentDirection(LayoutDirection d) && {
    direction = d;
    return std::move(*this);
}
// Sets explicitId. identifier() below sets the accessibility identifier instead, and neither
// touches the other.
Node&& Node::id(std::string identity) && {
    explicitId = std::move(identity);
    return std::move(*this);
}
Node&& Node::identifier(std::string id) && {
    a11y->identifier = std::move(id);
    return std::move(*this);
}
Node&& Node::label(std::string text) && {
    a11y->label = std::move(text);
    return std::move(*this);
}
Node&& Node::value(std::string text) && {
    a11y->value = std::move(text);
    return std::move(*this);
}
Node&& Node::hint(std::string text) && {
    a11y->hint = std::move(text);
    return std::move(*this);
}
// Always marks the node as a button, and selected only sets its selected state.
Node&& Node::button(bool selected) && {
    a11y->isButton = true;
    a11y->isSelected = selected;
    return std::move(*this);
}
Node&& Node::hidden(bool hide) && {
    a11y->hidden = hide;
    return std::move(*this);
}
Node&& Node::element(ElementMode mode) && {
    a11y->element = mode;
    return std::move(*this);
}
// Actions are keyed by name, so a second action with the same name replaces the first.
Node&& Node::action(std::string name, std::function<void()> fn) && {
    handlers->actions[std::move(name)] = std::move(fn);
    return std::move(*this);
}
Node&& Node::onTap(std::function<void()> fn) && {
    handlers->tap = std::move(fn);
    return std::move(*this);
}
// Stores the duration together with both callbacks; a later call replaces all three.
Node&& Node::onHold(double minimumDuration, std::function<void()> began, std::function<void()> ended) && {
    handlers->holdDuration = minimumDuration;
    handlers->holdBegan = std::move(began);
    handlers->holdEnded = std::move(ended);
    return std::move(*this);
}
Node&& Node::onToggle(std::function<void(bool)> fn) && {
    handlers->toggle = std::move(fn);
    return std::move(*this);
}
Node&& Node::repeatWhileHeld(bool on) && {
    handlers->repeatWhileHeld = on;
    return std::move(*this);
}
Node&& Node::onSpatialTouches(std::function<void(const std::vector<SpatialTouch>&)> fn) && {
    handlers->spatial = std::move(fn);
    return std::move(*this);
}
Node&& Node::onScroll(std::function<void(Point, Size, Size)> fn) && {
    handlers->scrolled = std::move(fn);
    return std::move(*this);
}
Node&& Node::allowsHitTesting(bool on) && {
    hitTesting = on;
    return std::move(*this);
}
Node&& Node::disabled(bool off) && {
    disabledFlag = off;
    return std::move(*this);
}
Node&& Node::contentShapeOutset(Insets outset) && {
    *hitOutset = outset;
    return std::move(*this);
}
// animate and transition differ only in the final flag of Animation: false here, true in
// transition. Either one replaces the other.
Node&& Node::animate(std::string kind, double duration) && {
    animation = Animation{std::move(kind), duration, false};
    return std::move(*this);
}
Node&& Node::transition(std::string kind, double duration) && {
    animation = Animation{std::move(kind), duration, true};
    return std::move(*this);
}
Node&& Node::task(std::string id, std::function<MainTask()> start) && {
    taskSpec = NodeTask{std::move(id), std::move(start)};
    return std::move(*this);
}
// Keys accumulate in call order, and duplicates are kept.
Node&& Node::anchorPreference(std::string key) && {
    anchors->push_back(std::move(key));
    return std::move(*this);
}

// ---- primitives -------------------------------------------------------------

Node Text(std::string text, Font font) {
    Node node("Text", Kind::text);
    // Text and Symbol build TextContent alike except for the third field, which is nullopt for
    // text and 1 for a symbol.
    node.text = TextContent{std::move(text), font, std::nullopt, 1, Truncation::tail, TextAlignment::leading, 0};
    return node;
}

Node Symbol(std::string name, double size) {
    // The tag "Image" is shared with Image(). Only kind tells a symbol from a bitmap.
    Node node("Image", Kind::symbol);
    node.symbol = std::move(name);
    node.text = TextContent{{}, Font{size, FontWeight::regular, FontDesign::standard}, 1, 1, Truncation::tail,
                            TextAlignment::leading, 0};
    return node;
}

Node ShapeView(Shape shape) {
    // The names are picked by ShapeKind's numeric value, so this list must stay in the order of
    // that enum.
    static const char* names[] = {"Rectangle", "RoundedRectangle", "UnevenRoundedRectangle", "Capsule", "Circle", "Path"};
    Node node(names[static_cast<int>(shape.kind)], Kind::shape);
    node.shape = std::move(shape);
    return node;
}
Node Rectangle() { return ShapeView(Shape{}); }
Node RoundedRectangle(double radius, bool continuous) {
    Shape s;
    s.kind = ShapeKind::rounded;
    s.radius = radius;
    s.continuous = continuous;
    return ShapeView(std::move(s));
}
Node UnevenRoundedRectangle(double topLeading, double bottomLeading, double bottomTrailing, double topTrailing) {
    Shape s;
    s.kind = ShapeKind::uneven;
    s.topLeading = topLeading;
    s.bottomLeading = bottomLeading;
    s.bottomTrailing = bottomTrailing;
    s.topTrailing = topTrailing;
    return ShapeView(std::move(s));
}
Node Capsule() {
    Shape s;
    s.kind = ShapeKind::capsule;
    return ShapeView(std::move(s));
}
Node Circle() {
    Shape s;
    s.kind = ShapeKind::circle;
    return ShapeView(std::move(s));
}
Node Path(std::vector<Point> unitPoints) {
    Shape s;
    s.kind = ShapeKind::path;
    s.points = std::move(unitPoints);
    return ShapeView(std::move(s));
}
Node ColorView(Color color) {
    // A colour is a rectangle filled with it, retagged "Color" but still of kind shape.
    Node node = Rectangle();
    node.tag = "Color";
    node.fillPaint = Paint(std::move(color));
    return node;
}
Node Image(std::shared_ptr<const Bitmap> bitmap) {
    // A bitmap view is a rectangle with a clear fill that carries the bitmap.
    Node node = Rectangle();
    node.tag = "Image";
    node.fillPaint = Paint(Color::clear());
    node.bitmap = std::move(bitmap);
    return node;
}
Node Spacer(double minLength) {
    Node node("Spacer", Kind::spacer);
    node.minLength = minLength;
    return node;
}
Node EmptyView() { return Node("EmptyView", Kind::empty); }

// An HStack only aligns children vertically, and a VStack only horizontally.
Node HStack(std::vector<Node> children, double spacing, VAlign alignment) {
    Node node("HStack", Kind::hstack);
    node.children = std::move(children);
    node.spacing = spacing;
    node.alignment.v = alignment;
    return node;
}
Node VStack(std::vector<Node> children, double spacing, HAlign alignment) {
    Node node("VStack", Kind::vstack);
    node.children = std::move(children);
    node.spacing = spacing;
    node.alignment.h = alignment;
    return node;
}
Node ZStack(std::vector<Node> children, Alignment alignment) {
    Node node("ZStack", Kind::zstack);
    node.children = std::move(children);
    node.alignment = alignment;
    return node;
}
Node Group(std::vector<Node> children) {
    // A Group is a zstack under another tag, keeping the default alignment.
    Node node("Group", Kind::zstack);
    node.children = std::move(children);
    return node;
}
Node GeometryReader(std::function<Node(Size)> content) {
    Node node("GeometryReader", Kind::geometry);
    node.geometry = std::move(content);
    return node;
}
Node ScrollView(Node content, bool vertical) {
    Node node("ScrollView", Kind::scroll);
    node.vertical = vertical;
    node.children.push_back(std::move(content));
    return node;
}
void forEachText(Node& node, const std::function<void(TextContent&)>& fn) {
    // The walk uses an explicit stack instead of recursion, so depth cannot exhaust the call
    // stack. Children are pushed in order and popped last first. Only nodes of kind text are
    // visited, so symbols are skipped even though they carry a TextContent.
    std::vector<Node*> pending{&node};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        if (n->kind == Kind::text && n->text) fn(*n->text);
        for (Node& child : n->children) pending.push_back(&child);
    }
}

Node ViewThatFits(std::vector<Node> alternatives, FitAxes axes) {
    // Alternatives are kept as children in the order given.
    Node node("ViewThatFits", Kind::fits);
    node.fitAxes = axes;
    node.children = std::move(alternatives);
    return node;
}
Node CustomLayout(std::shared_ptr<Layout> layout, std::vector<Node> children, std::string tag) {
    Node node(std::move(tag), Kind::custom);
    node.layout = std::move(layout);
    node.children = std::move(children);
    return node;
}

// Example: a background node with children [content, behind] yields [behind, content]. Any third
// child would come before the content. Other kinds keep their child order.
std::vector<const Node*> drawingOrder(const Node& node) {
    std::vector<const Node*> order;
    order.reserve(node.children.size());
    if (node.kind == Kind::background && !node.children.empty()) {
        for (std::size_t i = 1; i < node.children.size(); ++i) order.push_back(&node.children[i]);
        order.push_back(&node.children[0]);
    } else {
        for (const auto& child : node.children) order.push_back(&child);
    }
    // Most layers share one z-index, and then the order stands as it is.
    const bool layered = std::any_of(order.begin(), order.end(),
                                     [&](const Node* child) { return child->zIndex != order.front()->zIndex; });
    if (layered)
        std::stable_sort(order.begin(), order.end(), [](const Node* a, const Node* b) { return a->zIndex < b->zIndex; });
    return order;
}

namespace {

// Example: "a::Card<int>" is cut at '<' to "a::Card", then at the last "::" to "Card". If
// demangling fails, the raw type name is cut the same way, and freeing a null result does nothing.
std::string demangledTag(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    if (auto template_ = name.find('<'); template_ != std::string::npos) name.resize(template_);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

}  // namespace

// The cache is thread_local, so threads never share it and no lock is needed. The caller receives
// a copy of the stored name.
std::string typeTag(const std::type_info& type) {
    // Every view in a tree asks at every evaluation; demangling is costly,
    // so each thread remembers the names it has made.
    thread_local std::unordered_map<std::type_index, std::string> made;
    auto found = made.find(std::type_index(type));
    if (found == made.end()) found = made.emplace(std::type_index(type), demangledTag(type)).first;
    return found->second;
}

}  // namespace velmoran::platform::ui
