#pragma once
// Hosts a view tree where there is no window: evaluates the root with its
// environment, keeps each view's state by identity, runs change handlers and
// tasks, lays the tree out, and lets tests query and touch it as a screen
// reader and a finger would. Everything runs on the main queue.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/Runtime/Observers.hpp"
#include "Platform/UI/LayoutEngine.hpp"
#include "Platform/UI/Node.hpp"

namespace velmoran::platform::ui {

class Host {
public:
    using Root = std::function<Node(const Env&)>;

    // A button held this long starts repeating, then repeats at the interval.
    static constexpr double repeatDelay = 0.5;
    static constexpr double repeatInterval = 0.1;

    explicit Host(Root root, Size size = {402, 300}, Env env = {});
    template <class V>
    static std::unique_ptr<Host> of(V view, Size size = {402, 300}, Env env = {}) {
        return std::make_unique<Host>([view = std::move(view)](const Env& e) { return view.body(e); }, size,
                                      std::move(env));
    }
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The fields of an observed object that only some views read, each with
    // the tags of those views (`typeTag` of their types).
    using Readers = std::map<std::string, std::vector<std::string>, std::less<>>;
    // Evaluates the tree again when `object` tells of a change; a change of a
    // field in `readers` makes only the views that read it again, as a change
    // of their own state does. Builds with assertions evaluate the whole tree
    // after such a change as well and throw where it shows otherwise.
    void observe(Observers& object, Readers readers = {});
    void setSize(Size size);
    void setEnvironment(Env env);
    void setMeasurer(std::shared_ptr<TextMeasurer> measurer);

    // The evaluated, laid-out tree (evaluated again first when something changed).
    const Node& tree();
    // Evaluates and lays out now; how many passes the change handlers needed.
    int update();
    // Whether something changed since the tree was last evaluated.
    bool stale() const { return dirty_ || !changedViews_.empty(); }

    // ---- queries ------------------------------------------------------------
    const Node* find(std::string_view identifier);
    const Node* findTag(std::string_view tag);
    std::vector<const Node*> findAll(std::string_view tag);
    // The topmost node under the point that takes touches: enlarged areas
    // count, hidden and see-through layers and allowsHitTesting(false) do not.
    const Node* hitTest(Point point);
    // The anchor of a preference key: the frame of the last node publishing it.
    std::optional<Rect> preference(std::string_view key);
    const std::vector<std::string>& announcements() const { return announcements_; }

    // ---- touches ------------------------------------------------------------
    // A tap on the element; false when it is missing, disabled or takes no touches.
    bool tap(std::string_view identifier);
    // A named accessibility action ("default" is the tap).
    bool perform(std::string_view identifier, std::string_view action);
    // A press held on the main queue's clock: holds begin after their
    // duration, repeating buttons repeat; the release ends the hold or taps.
    bool press(std::string_view identifier);
    bool move(std::string_view identifier, Point to);
    bool release(std::string_view identifier);
    // The gesture system calls a press off (an incoming call, a system
    // gesture): no tap; a hold that began is told through holdCancelled.
    bool cancel(std::string_view identifier);
    // Hands spatial touch events to the element's handler.
    bool touch(std::string_view identifier, const std::vector<SpatialTouch>& events);
    // Scrolls the scroll view around the element with `id` (explicit or
    // accessibility identifier) so that the element's top shows.
    bool scrollTo(std::string_view id);

private:
    struct Press {
        std::string identifier;
        std::shared_ptr<WorkItem> timer;
        bool began = false;
        bool repeating = false;
        Handlers handlers;
        Point start;
    };

    void evaluate();
    // Evaluates again only the views whose own state changed; false when
    // that cannot stand for evaluating the whole tree.
    bool refresh();
    bool refresh(const std::string& path);
    Node* nodeAt(const std::string& path);
    LayoutOptions layoutOptions();
    void resolve(Node& node, const Env& env, const std::string& path, int depth);
    // Takes the body kept at the path into the view's node, when its inputs are the same.
    bool takeKept(Node& node, const std::string& path);
    // Puts the bodies taken by an evaluation that failed back where they were.
    void putBackTaken();
    // Starts and stops tasks, runs change handlers and forgets what left the
    // tree; within `scope` (a view's path) only, when only that view was made again.
    void afterLayout(Node& root, const std::string* scope);
    // Throws unless a whole evaluation shows what the views made again alone
    // after a change of `fields` showed, and changes nothing more.
    void checkRouted(const std::set<std::string>& fields);
    Env context(const Env& env, const std::string& path) const;
    const Node* findIf(const std::function<bool(const Node&)>& pred);
    bool usable(std::string_view identifier, const Node*& node);
    void repeat(const std::string& identifier);
    void scrollWithin(const Node& scroll, std::string_view id);

    Root root_;
    Size size_;
    Env env_;
    std::shared_ptr<TextMeasurer> measurer_ = TextMeasurer::standard();
    Node tree_;
    // Something every view may read changed: the whole tree is evaluated again.
    bool dirty_ = true;
    // Views whose own state changed, by path: only they are evaluated again.
    std::set<std::string> changedViews_;
    // The fields told since the last evaluation that only some views read,
    // and the tags of those views.
    std::set<std::string> routed_;
    std::set<std::string, std::less<>> readerTags_;
    // What evaluating a view that keeps state again needs: its body, the
    // environment it was put in and its depth.
    struct Again {
        std::function<Node(const Env&)> body;
        Env env;
        int depth = 0;
    };
    std::unordered_map<std::string, Again> again_, madeAgain_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<const Env::Link> link_;

    std::map<std::string, std::shared_ptr<std::any>> states_;
    std::set<std::string> seenStates_;
    // The last value each change handler saw, and the last pass that saw it.
    struct Seen {
        std::any value;
        std::uint64_t pass = 0;
    };
    std::unordered_map<std::string, Seen> changeValues_;
    std::uint64_t passes_ = 0;
    // Change handlers fired and tasks started by the last afterLayout.
    std::size_t fired_ = 0;
    std::map<std::string, std::pair<std::string, MainTask>> tasks_;
    std::map<std::string, Point> scrollOffsets_;
    std::map<std::string, std::string> scrollTargets_;
    std::vector<std::string> announcements_;
    std::map<std::string, Press, std::less<>> presses_;
    std::vector<Observers::Subscription> subscriptions_;
    std::set<std::string> disabledPaths_;
    // The views of the last tree that told their inputs, by path: their
    // bodies may be taken into the next tree. They point into `tree_` and
    // are made again with it.
    std::unordered_map<std::string, Node*> kept_;
    // Bodies taken in the evaluation under way (from, to): put back if it fails.
    std::vector<std::pair<Node*, Node*>> moved_;
    // How many times a view asked for its state.
    std::size_t stores_ = 0;
    // Counts the trees made, whole or in part: an element found in one is
    // found again without a search (a finger's every touch looks for its view).
    std::uint64_t trees_ = 0;
    struct Found {
        std::string identifier;
        const Node* node = nullptr;
        std::uint64_t tree = 0;
    } found_;
};

}  // namespace velmoran::platform::ui
