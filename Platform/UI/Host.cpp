#include "Platform/UI/Host.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace velmoran::platform::ui {

namespace {

Clock::Duration seconds(double s) {
    if (!std::isfinite(s) || s < 0) s = 0;
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(s));
}

bool takesTouches(const Node& node) {
    const Handlers& h = *node.handlers;
    return h.tap || h.holdBegan || h.holdEnded || h.toggle || h.spatial || !h.actions.empty() || node.a11y->isButton ||
           !node.a11y->identifier.empty();
}

// Visits the tree in drawing order (children by z-index, then order),
// without recursion; `visit` answers whether to go into the node's children.
template <class N, class F>
void walk(N& root, F&& visit) {
    std::vector<N*> pending{&root};
    while (!pending.empty()) {
        N* node = pending.back();
        pending.pop_back();
        if (!visit(*node)) continue;
        auto& children = node->children;
        // Children in their own order need no sorting (the common case).
        const bool plain = node->kind != Kind::background &&
                           std::all_of(children.begin(), children.end(),
                                       [&](const Node& child) { return child.zIndex == children.front().zIndex; });
        if (plain) {
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&*it);
            continue;
        }
        const auto kids = drawingOrder(*node);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) pending.push_back(const_cast<N*>(*it));
    }
}

// Keeps the sizes a tree's texts measured at from one evaluation to the
// next: a frame mostly shows the texts the last one showed. Every field of
// the text and the width count, so an answer is the measurer's own.
class Remembering final : public TextMeasurer {
public:
    explicit Remembering(std::shared_ptr<TextMeasurer> inner) : inner_(std::move(inner)) {}

    Size measure(const TextContent& text, std::optional<double> width) override {
        Asked asked{text.text,
                    text.font.size,
                    static_cast<int>(text.font.weight),
                    static_cast<int>(text.font.design),
                    text.lineLimit.has_value(),
                    text.lineLimit.value_or(0),
                    text.minimumScale,
                    static_cast<int>(text.truncation),
                    static_cast<int>(text.multiline),
                    text.lineSpacing,
                    width.has_value(),
                    width.value_or(0)};
        if (auto found = sizes_.find(asked); found != sizes_.end()) return found->second;
        const Size size = inner_->measure(text, width);
        if (sizes_.size() >= mostKept) sizes_.clear();
        sizes_.emplace(std::move(asked), size);
        return size;
    }

private:
    static constexpr std::size_t mostKept = 4096;
    struct Asked {
        std::string text;
        double size;
        int weight, design;
        bool limited;
        int limit;
        double minimumScale;
        int truncation, multiline;
        double lineSpacing;
        bool bounded;
        double width;
        // NaN never equals itself: such a text is measured every time.
        bool operator==(const Asked&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Asked& a) const {
            std::size_t h = std::hash<std::string>{}(a.text);
            const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
            mix(std::hash<double>{}(a.size));
            mix(std::hash<double>{}(a.width));
            mix(static_cast<std::size_t>(a.weight) << 8 ^ static_cast<std::size_t>(a.design) << 4 ^
                static_cast<std::size_t>(a.limit));
            return h;
        }
    };
    std::shared_ptr<TextMeasurer> inner_;
    std::unordered_map<Asked, Size, Hash> sizes_;
};

}  // namespace

Host::Host(Root root, Size size, Env env) : root_(std::move(root)), size_(size), env_(std::move(env)) {
    measurer_ = std::make_shared<Remembering>(std::move(measurer_));
    // A view may keep these past the host (a closure it handed elsewhere):
    // they do nothing once the host is gone.
    std::weak_ptr<bool> alive = alive_;
    auto link = std::make_shared<Env::Link>();
    link->store = [this, alive](const std::string& key) {
        auto live = alive.lock();
        if (!live || !*live) return std::make_shared<std::any>();
        ++stores_;
        seenStates_.insert(key);
        auto& box = states_[key];
        if (!box) box = std::make_shared<std::any>();
        return box;
    };
    link->changed = [this, alive](const std::any* box) {
        auto live = alive.lock();
        if (!live || !*live) return;
        // A state is kept under its view's path and "#" and its name.
        for (const auto& [key, held] : states_) {
            if (held.get() == box) {
                changedViews_.insert(key.substr(0, key.rfind('#')));
                return;
            }
        }
        // A state its view no longer keeps: nothing tells where it shows.
        dirty_ = true;
    };
    link->announce = [this, alive](const std::string& text) {
        if (auto live = alive.lock(); live && *live) announcements_.push_back(text);
    };
    link_ = std::move(link);
}

Host::~Host() {
    *alive_ = false;
    for (auto& [path, task] : tasks_) task.second.cancel();
    for (auto& [id, press] : presses_)
        if (press.timer) press.timer->cancel();
}

void Host::observe(Observers& object, Readers readers) {
    for (const auto& [field, tags] : readers) readerTags_.insert(tags.begin(), tags.end());
    subscriptions_.push_back(object.observe([this, readers = std::move(readers)](std::string_view field) {
        const auto found = readers.find(field);
        if (found == readers.end() || dirty_) {
            dirty_ = true;
            return;
        }
        routed_.emplace(field);
        // Where none of its readers shows, nothing shown changed.
        walk(tree_, [&](const Node& node) {
            if (node.kind == Kind::view &&
                std::find(found->second.begin(), found->second.end(), node.tag) != found->second.end())
                changedViews_.insert(node.path);
            return true;
        });
    }));
}

void Host::setSize(Size size) {
    size_ = size;
    dirty_ = true;
}

void Host::setEnvironment(Env env) {
    env_ = std::move(env);
    dirty_ = true;
}

void Host::setMeasurer(std::shared_ptr<TextMeasurer> measurer) {
    measurer_ = std::make_shared<Remembering>(measurer ? std::move(measurer) : TextMeasurer::standard());
    // Kept bodies were laid out with the texts measured the old way.
    kept_.clear();
    dirty_ = true;
}

const Node& Host::tree() {
    update();
    return tree_;
}

int Host::update() {
    int passes = 0;
    // The fields only some views read, told since the last whole evaluation.
    std::set<std::string> routed;
    // Change handlers may change state again; a few rounds settle any sane tree.
    while (stale() && passes < 8) {
        ++passes;
        if (!dirty_ && refresh()) {
            routed.merge(routed_);
            routed_.clear();
            continue;
        }
        dirty_ = false;
        changedViews_.clear();
        routed_.clear();
        routed.clear();
        evaluate();
    }
#ifndef NDEBUG
    if (!routed.empty() && !stale()) checkRouted(routed);
#endif
    return passes;
}

namespace {

template <class T>
bool sameRare(const T& a, const T& b) {
    return static_cast<bool>(a) == static_cast<bool>(b);
}

// The first node of `a` that shows otherwise than its place in `b`:
// places, texts, colours, identities and handlers' presence; none when the
// trees show the same.
const Node* firstDifference(const Node& a, const Node& b) {
    const auto sameColor = [](const auto& x, const auto& y) { return sameRare(x, y) && (!x || *x == *y); };
    const auto samePaint = [](const Rare<Paint>& x, const Rare<Paint>& y) {
        return sameRare(x, y) && (!x || x->color == y->color);
    };
    const auto sameText = [](const Rare<TextContent>& x, const Rare<TextContent>& y) {
        return sameRare(x, y) && (!x || (x->text == y->text && x->font == y->font && x->lineLimit == y->lineLimit));
    };
    const Accessibility &p = *a.a11y, &q = *b.a11y;
    if (a.tag != b.tag || a.kind != b.kind || a.path != b.path || !(a.frame == b.frame) || a.symbol != b.symbol ||
        a.opacityValue != b.opacityValue || a.disabledFlag != b.disabledFlag || a.hitTesting != b.hitTesting ||
        a.zIndex != b.zIndex || !sameText(a.text, b.text) || !samePaint(a.fillPaint, b.fillPaint) ||
        !sameColor(a.foreground, b.foreground) || p.identifier != q.identifier || p.label != q.label ||
        p.value != q.value || p.hidden != q.hidden || p.isSelected != q.isSelected ||
        !sameRare(a.handlers->tap, b.handlers->tap) || a.changes->size() != b.changes->size() ||
        !sameRare(a.taskSpec, b.taskSpec) || (a.taskSpec && a.taskSpec->id != b.taskSpec->id) ||
        a.children.size() != b.children.size())
        return &a;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (const Node* differs = firstDifference(a.children[i], b.children[i])) return differs;
    return nullptr;
}

}  // namespace

void Host::checkRouted(const std::set<std::string>& fields) {
    const Node shown = tree_;
    evaluate();
    const Node* differs = firstDifference(shown, tree_);
    if (!differs && fired_ == 0) return;
    std::string names;
    for (const auto& field : fields) names += (names.empty() ? "" : ", ") + field;
    throw std::logic_error("a change of " + names + " reaches views other than those said to read it: " +
                           (differs ? differs->path : std::to_string(fired_) + " change handlers or tasks"));
}

Env Host::context(const Env& env, const std::string& path) const {
    Env out = env;
    out.path_ = path;
    out.link_ = link_;
    return out;
}

namespace {

// Whether `key` (a path, or a path with "#" and a name) is the view at
// `scope` or lies within it.
bool within(std::string_view key, std::string_view scope) {
    return key.starts_with(scope) &&
           (key.size() == scope.size() || key[scope.size()] == '/' || key[scope.size()] == '#');
}

// Whether a view's evaluated body can be laid out again as it stands: the
// layout makes a geometry reader's content anew and keeps only the chosen
// alternative of a ViewThatFits, and scroll views and custom layouts keep
// state of their own. A body with any of them is made again each time.
bool keepable(const Node& body) {
    bool plain = true;
    walk(body, [&](const Node& node) {
        if (node.kind == Kind::geometry || node.kind == Kind::fits || node.kind == Kind::scroll ||
            node.kind == Kind::custom)
            plain = false;
        return plain;
    });
    return plain;
}

// The environment a node puts its content in, where it changes the one it
// is put in (most nodes leave it as it is: none).
std::optional<Env> ownEnvironment(const Node& node, const Env& env) {
    std::optional<Env> changed;
    if (node.envChange) changed = node.envChange(env);
    if (node.disabledFlag) changed = (changed ? *changed : env).with(isEnabled, false);
    return changed;
}

}  // namespace

bool Host::takeKept(Node& node, const std::string& path) {
    auto found = kept_.find(path);
    if (found == kept_.end()) return false;
    Node* last = std::exchange(found->second, nullptr);
    // What resolving reads of the environment for every node below: whether
    // it is enabled and its layout direction.
    if (!last || !last->inputs || !last->inputs->of || last->children.size() != 1 ||
        last->disabledFlag != node.disabledFlag || last->direction != node.direction ||
        !node.inputs->equal(last->inputs->value, node.inputs->value))
        return false;
    node.children = std::move(last->children);
    last->children.clear();
    node.inputs->answers = std::move(last->inputs->answers);
    node.inputs->placed = last->inputs->placed;
    node.inputs->taken = true;
    moved_.emplace_back(last, &node);
    node.deferred = nullptr;
    return true;
}

void Host::resolve(Node& node, const Env& env, const std::string& path, int depth) {
    if (depth > maxDepth) {
        node.children.clear();
        node.deferred = nullptr;
        node.inputs.reset();
        return;
    }
    // Most nodes leave the environment as it is: it is copied only where one changes it.
    const std::optional<Env> changed = ownEnvironment(node, env);
    const Env& here = changed ? *changed : env;
    if (!here[isEnabled]) node.disabledFlag = true;
    node.direction = here[layoutDirection];
    node.path = path;
    // A view that tells its inputs may be kept: the same inputs here as last
    // time take the body made then.
    bool keeping = false;
    std::size_t stores = 0, said = 0;
    if (node.deferred && node.inputs) {
        if (auto value = node.inputs->of ? node.inputs->of(here) : std::nullopt) {
            node.inputs->value = std::move(*value);
            if (takeKept(node, path)) {
                // The views in a kept body can still be made again alone.
                for (const auto& [at, made] : again_)
                    if (within(at, path)) madeAgain_.insert_or_assign(at, made);
                return;
            }
            keeping = true;
            stores = stores_;
            said = announcements_.size();
        } else {
            node.inputs.reset();
        }
    } else if (node.inputs) {
        node.inputs.reset();
    }
    bool keepsState = false;
    if (node.deferred) {
        const std::size_t before = stores_;
        Node body = node.deferred(context(here, path));
        // A view with state of its own can be made again alone when only
        // that state, or a field only it reads, changes.
        keepsState = stores_ != before || readerTags_.contains(node.tag);
        if (keepsState) madeAgain_.insert_or_assign(path, Again{std::move(node.deferred), env, depth});
        node.deferred = nullptr;
        node.children.clear();
        node.children.push_back(std::move(body));
    }
    if (node.kind == Kind::geometry && node.geometry) {
        // The content is made at layout time, with this place's environment.
        auto make = std::move(node.geometry);
        node.geometry = [this, make = std::move(make), here, path, depth](Size size) {
            Node content = make(size);
            resolve(content, here, path + "/0:" + content.tag, depth + 1);
            return content;
        };
    }
    std::string childPath;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        Node& child = node.children[i];
        childPath.assign(path);
        childPath += '/';
        if (child.explicitId) {
            childPath += '#';
            childPath += *child.explicitId;
        } else {
            childPath += std::to_string(i);
        }
        childPath += ':';
        childPath += child.tag;
        resolve(child, here, childPath, depth + 1);
    }
    // A body that keeps state, announces or changes at layout is made anew each time.
    if (keeping && (stores_ != stores || announcements_.size() != said || node.children.size() != 1 ||
                    !keepable(node.children[0])))
        node.inputs.reset();
    // The layout records how such a view's body answered and where it was
    // put: a body made again that answers the same is put in the same place
    // and nothing around it moves. One with state is never kept; one that
    // only reads a routed field still is, where its inputs are the same.
    if (keepsState && !(node.inputs && node.inputs->of)) node.inputs = ViewInputs{};
}

LayoutOptions Host::layoutOptions() {
    LayoutOptions options;
    options.measurer = measurer_;
    options.scrollOffset = [this](const Node& scroll) {
        auto found = scrollOffsets_.find(scroll.path);
        return found == scrollOffsets_.end() ? Point{} : found->second;
    };
    return options;
}

void Host::evaluate() {
    ++trees_;
    seenStates_.clear();
    moved_.clear();
    madeAgain_.clear();
    const Env rootEnv = context(env_, "/");
    Node root = root_(rootEnv);
    try {
        resolve(root, env_, "/" + root.tag, 0);
    } catch (...) {
        // The last tree stays as it was.
        putBackTaken();
        throw;
    }
    // The last tree lives on through the layout: the bodies of geometry
    // readers' contents are resolved then, and may take kept ones from it.
    Node previous = std::move(tree_);
    tree_ = std::move(root);
    moved_.clear();

    try {
        layOut(tree_, size_, layoutOptions());
    } catch (...) {
        kept_.clear();
        moved_.clear();
        again_.clear();
        throw;
    }
    moved_.clear();
    again_ = std::move(madeAgain_);
    madeAgain_.clear();
    afterLayout(tree_, nullptr);
}

void Host::putBackTaken() {
    for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) it->first->children = std::move(it->second->children);
    moved_.clear();
}

Node* Host::nodeAt(const std::string& path) {
    Node* at = &tree_;
    while (at->path != path) {
        Node* next = nullptr;
        for (Node& child : at->children) {
            if (!child.path.empty() && within(path, child.path)) {
                next = &child;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
    }
    return at;
}

bool Host::refresh() {
    const std::set<std::string> views = std::move(changedViews_);
    changedViews_.clear();
    const std::string* outer = nullptr;
    for (const std::string& path : views) {
        // A view within another made again is made with it (the set is in order).
        if (outer && within(path, *outer)) continue;
        if (!refresh(path)) return false;
        outer = &path;
    }
    return true;
}

bool Host::refresh(const std::string& path) {
    auto again = again_.find(path);
    Node* found = nodeAt(path);
    if (again == again_.end() || !found || found->kind != Kind::view || !found->inputs ||
        !found->inputs->placed)
        return false;
    if (found->inputs->of && found->inputs->value.has_value()) {
        // A view that tells its inputs and tells the same ones shows the same.
        const std::optional<Env> changed = ownEnvironment(*found, again->second.env);
        const auto now = found->inputs->of(changed ? *changed : again->second.env);
        if (now && found->inputs->equal(found->inputs->value, *now)) return true;
    }
    ++trees_;
    Node& view = *found;
    const Again made = again->second;
    // The old body lives until the new one is laid out: bodies kept in it may be taken into the new one.
    std::vector<Node> old = std::move(view.children);
    view.children.clear();
    auto record = std::move(view.inputs);
    // A view that tells its inputs tells them again, for the next evaluation to keep it.
    if (record->of) {
        view.inputs = ViewInputs{};
        view.inputs->of = record->of;
        view.inputs->equal = record->equal;
    }
    view.deferred = made.body;
    seenStates_.clear();
    moved_.clear();
    madeAgain_.clear();
    const std::size_t said = announcements_.size();
    const auto restore = [&] {
        putBackTaken();
        madeAgain_.clear();
        view.children = std::move(old);
        view.inputs = std::move(record);
        view.deferred = nullptr;
        announcements_.resize(said);
    };
    bool same = false;
    try {
        resolve(view, made.env, path, made.depth);
        same = layOutAgain(view, record->answers, *record->placed, made.depth, layoutOptions());
    } catch (...) {
        restore();
        dirty_ = true;
        throw;
    }
    if (!same) {
        // It answers differently: what is around it moves, and the whole tree is laid out again.
        restore();
        return false;
    }
    moved_.clear();
    std::erase_if(again_, [&](const auto& entry) { return within(entry.first, path); });
    again_.merge(madeAgain_);
    madeAgain_.clear();
    afterLayout(view, &path);
    return true;
}

void Host::afterLayout(Node& root, const std::string* scope) {
    const auto gone = [scope](const std::string& key) { return !scope || within(key, *scope); };
    // State of views that left the tree is forgotten.
    std::erase_if(states_, [&](const auto& entry) { return gone(entry.first) && !seenStates_.contains(entry.first); });

    struct Fire {
        std::function<void(const std::any&, const std::any&)> fire;
        std::any old, now;
    };
    std::vector<Fire> fires;
    std::set<std::string> seenTasks;
    // A change handler's key is its node's path and its place on the node;
    // those of this tree are marked with this pass's number.
    const std::uint64_t pass = ++passes_;
    std::string key;
    std::vector<std::pair<std::string, NodeTask>> starts;
    std::set<std::string> seenTargets;
    if (scope)
        std::erase_if(kept_, [&](const auto& entry) { return within(entry.first, *scope); });
    else
        kept_.clear();
    walk(root, [&](Node& node) {
        if (node.inputs && node.inputs->of && &node != &tree_) kept_.emplace(node.path, &node);
        if (node.kind == Kind::scroll && node.scrollTarget) {
            seenTargets.insert(node.path);
            auto& applied = scrollTargets_[node.path];
            if (applied != *node.scrollTarget) {
                applied = *node.scrollTarget;
                scrollWithin(node, applied);
            }
        }
        for (std::size_t i = 0; i < std::as_const(node).changes->size(); ++i) {
            Change& change = (*node.changes)[i];
            key.assign(node.path);
            key += "#change";
            key += std::to_string(i);
            auto found = changeValues_.find(key);
            if (found == changeValues_.end()) {
                if (change.initial) fires.push_back({change.fire, change.value, change.value});
                changeValues_.emplace(key, Seen{change.value, pass});
            } else {
                found->second.pass = pass;
                if (!change.equal(found->second.value, change.value)) {
                    fires.push_back({change.fire, found->second.value, change.value});
                    found->second.value = change.value;
                }
            }
        }
        if (node.taskSpec) {
            seenTasks.insert(node.path);
            auto found = tasks_.find(node.path);
            if (found == tasks_.end() || found->second.first != node.taskSpec->id) {
                if (found != tasks_.end()) found->second.second.cancel();
                starts.emplace_back(node.path, *node.taskSpec);
            }
        }
        return true;
    });
    std::erase_if(changeValues_, [&](const auto& entry) { return entry.second.pass != pass && gone(entry.first); });
    std::erase_if(scrollTargets_,
                  [&](const auto& entry) { return gone(entry.first) && !seenTargets.contains(entry.first); });
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (gone(it->first) && !seenTasks.contains(it->first)) {
            it->second.second.cancel();
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
    fired_ = starts.size() + fires.size();
    for (auto& [path, spec] : starts) tasks_[path] = {spec.id, spec.start ? spec.start() : MainTask()};
    for (auto& f : fires) f.fire(f.old, f.now);
}

// ---- queries ----------------------------------------------------------------

const Node* Host::findIf(const std::function<bool(const Node&)>& pred) {
    update();
    const Node* hit = nullptr;
    walk(tree_, [&](const Node& node) {
        if (hit) return false;
        if (pred(node)) hit = &node;
        return !hit;
    });
    return hit;
}

const Node* Host::find(std::string_view identifier) {
    update();
    if (found_.node && found_.tree == trees_ && found_.identifier == identifier) return found_.node;
    const Node* node = findIf([&](const Node& n) { return n.a11y->identifier == identifier; });
    found_ = {std::string(identifier), node, trees_};
    return node;
}

const Node* Host::findTag(std::string_view tag) {
    return findIf([&](const Node& n) { return n.tag == tag; });
}

std::vector<const Node*> Host::findAll(std::string_view tag) {
    update();
    std::vector<const Node*> all;
    walk(tree_, [&](const Node& node) {
        if (node.tag == tag) all.push_back(&node);
        return true;
    });
    return all;
}

const Node* Host::hitTest(Point point) {
    update();
    const Node* hit = nullptr;
    walk(tree_, [&](const Node& node) {
        // A layer that takes no touches hides nothing below it and hands
        // nothing to its children.
        if (!node.hitTesting || node.a11y->hidden || node.opacityValue <= 0) return false;
        const Rect& f = node.frame;
        const Insets& out = node.hitOutset;
        const bool inside = point.x >= f.minX() - out.leading && point.x < f.maxX() + out.trailing &&
                            point.y >= f.minY() - out.top && point.y < f.maxY() + out.bottom;
        if (inside && takesTouches(node)) hit = &node;
        return true;
    });
    return hit;
}

std::optional<Rect> Host::preference(std::string_view key) {
    update();
    std::optional<Rect> found;
    walk(tree_, [&](const Node& node) {
        for (const auto& anchor : *node.anchors)
            if (anchor == key) found = node.frame;
        return true;
    });
    return found;
}

// ---- touches ----------------------------------------------------------------

bool Host::usable(std::string_view identifier, const Node*& node) {
    node = find(identifier);
    return node && !node->disabledFlag && node->hitTesting && !node->a11y->hidden;
}

bool Host::tap(std::string_view identifier) {
    const Node* node = nullptr;
    if (!usable(identifier, node)) return false;
    const Handlers handlers = *node->handlers;
    const bool selected = node->a11y->isSelected;
    if (handlers.tap) {
        handlers.tap();
    } else if (handlers.toggle) {
        handlers.toggle(!selected);
    } else {
        return false;
    }
    return true;
}

bool Host::perform(std::string_view identifier, std::string_view action) {
    if (action == "default") return tap(identifier);
    const Node* node = find(identifier);
    if (!node || node->disabledFlag) return false;
    auto found = node->handlers->actions.find(std::string(action));
    if (found == node->handlers->actions.end()) return false;
    auto fn = found->second;
    fn();
    return true;
}

bool Host::press(std::string_view identifier) {
    const Node* node = nullptr;
    if (!usable(identifier, node)) return false;
    Press p{std::string(identifier), nullptr, false, false, *node->handlers, {node->frame.midX(), node->frame.midY()}};
    if (p.handlers.pressing) p.handlers.pressing(true);
    std::weak_ptr<bool> alive = alive_;
    const std::string id(identifier);
    if (p.handlers.holdBegan || p.handlers.holdEnded) {
        p.timer = MainQueue::shared().after(seconds(p.handlers.holdDuration), [this, alive, id] {
            if (auto live = alive.lock(); !live || !*live) return;
            auto found = presses_.find(id);
            if (found == presses_.end()) return;
            found->second.began = true;
            if (found->second.handlers.holdBegan) found->second.handlers.holdBegan();
        });
    } else if (p.handlers.repeatWhileHeld && p.handlers.tap) {
        p.repeating = true;
        p.handlers.tap();
        p.timer = MainQueue::shared().after(seconds(repeatDelay), [this, alive, id] {
            if (auto live = alive.lock(); live && *live) repeat(id);
        });
    }
    presses_.insert_or_assign(id, std::move(p));
    return true;
}

void Host::repeat(const std::string& identifier) {
    auto found = presses_.find(identifier);
    if (found == presses_.end()) return;
    if (found->second.handlers.tap) found->second.handlers.tap();
    std::weak_ptr<bool> alive = alive_;
    found->second.timer = MainQueue::shared().after(seconds(repeatInterval), [this, alive, identifier] {
        if (auto live = alive.lock(); live && *live) repeat(identifier);
    });
}

bool Host::move(std::string_view identifier, Point to) {
    auto found = presses_.find(identifier);
    if (found == presses_.end()) return false;
    const Node* node = find(identifier);
    // A finger that leaves the element before its hold begins calls the press off.
    const bool inside = node && to.x >= node->frame.minX() && to.x < node->frame.maxX() &&
                        to.y >= node->frame.minY() && to.y < node->frame.maxY();
    Press& p = found->second;
    if (!inside && !p.began) {
        if (p.timer) p.timer->cancel();
        const auto pressing = p.handlers.pressing;
        presses_.erase(found);
        if (pressing) pressing(false);
        return true;
    }
    // Moved too far for a hold: the press can still end as a tap.
    if (!p.began && (p.handlers.holdBegan || p.handlers.holdEnded) &&
        std::hypot(to.x - p.start.x, to.y - p.start.y) > p.handlers.holdMaxDistance) {
        if (p.timer) p.timer->cancel();
        p.timer = nullptr;
        p.handlers.holdBegan = nullptr;
        p.handlers.holdEnded = nullptr;
    }
    return true;
}

bool Host::release(std::string_view identifier) {
    auto found = presses_.find(identifier);
    if (found == presses_.end()) return false;
    Press p = std::move(found->second);
    presses_.erase(found);
    if (p.timer) p.timer->cancel();
    if (p.handlers.pressing) p.handlers.pressing(false);
    if (p.began) {
        if (p.handlers.holdEnded) p.handlers.holdEnded();
    } else if (!p.repeating && p.handlers.tap) {
        p.handlers.tap();
    }
    return true;
}

bool Host::cancel(std::string_view identifier) {
    auto found = presses_.find(identifier);
    if (found == presses_.end()) return false;
    Press p = std::move(found->second);
    presses_.erase(found);
    if (p.timer) p.timer->cancel();
    if (p.handlers.pressing) p.handlers.pressing(false);
    if (p.began && p.handlers.holdCancelled) p.handlers.holdCancelled();
    return true;
}

bool Host::touch(std::string_view identifier, const std::vector<SpatialTouch>& events) {
    const Node* node = nullptr;
    if (!usable(identifier, node) || !node->handlers->spatial) return false;
    auto handler = node->handlers->spatial;
    handler(events);
    return true;
}

void Host::scrollWithin(const Node& scroll, std::string_view id) {
    const Node* target = nullptr;
    walk(scroll, [&](const Node& node) {
        if (target) return false;
        if ((node.explicitId && *node.explicitId == id) || node.a11y->identifier == id) target = &node;
        return !target;
    });
    if (!target) return;
    Point offset = scrollOffsets_[scroll.path];
    if (scroll.vertical) offset.y += target->frame.minY() - scroll.frame.minY();
    else offset.x += target->frame.minX() - scroll.frame.minX();
    scrollOffsets_[scroll.path] = offset;
    dirty_ = true;
}

bool Host::scrollTo(std::string_view id) {
    update();
    // The element, and the innermost scroll view on the way to it.
    const Node* target = nullptr;
    const Node* scroll = nullptr;
    struct Step {
        const Node* node;
        const Node* scroll;
    };
    std::vector<Step> pending{{&tree_, nullptr}};
    while (!pending.empty() && !target) {
        auto [node, around] = pending.back();
        pending.pop_back();
        if ((node->explicitId && *node->explicitId == id) || node->a11y->identifier == id) {
            target = node;
            scroll = around;
            break;
        }
        const Node* inner = node->kind == Kind::scroll ? node : around;
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back({&*it, inner});
    }
    if (!target || !scroll) return false;
    Point offset = scrollOffsets_[scroll->path];
    if (scroll->vertical) offset.y += target->frame.minY() - scroll->frame.minY();
    else offset.x += target->frame.minX() - scroll->frame.minX();
    scrollOffsets_[scroll->path] = offset;
    dirty_ = true;
    update();
    return true;
}

}  // namespace velmoran::platform::ui
