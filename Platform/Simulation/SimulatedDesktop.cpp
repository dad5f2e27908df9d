/*
 * Simulates a desktop in memory for accessibility, pasteboard, key posting, workspace and
 * event-tap calls. It keeps a list of apps, each with at most one focused field, plus a front pid
 * and the keys posted so far, all guarded by mutex_; pasteboard work is delegated to pasteboard_.
 * Fields are reached through AxElement handles that carry a pid and an id; each setField issues a
 * fresh id, so handles to a replaced field stop resolving. injectKey and disableTaps run on the
 * main queue and call the taps newest first. JSON helpers parse test-mode lines into fields,
 * pasteboard items and key events, and write DesktopState out.
 */
#include "Platform/Simulation/SimulatedDesktop.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Failure.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "Platform/Foundation/Strings.hpp"

namespace velmoran::platform {

namespace {

// Clamps a UTF-16 range to a text of n units.
AxRange clampRange(AxRange r, std::int64_t n) {
    // Example: with n = 8, {5, 10} becomes {5, 3}; {-2, 4} becomes {0, 4}; {20, 1} becomes {8, 0}.
    std::int64_t start = std::clamp<std::int64_t>(r.location, 0, n);
    std::int64_t length = std::clamp<std::int64_t>(r.length, 0, n - start);
    return {start, length};
}

// Replaces the UTF-16 range of `text` with `with`; the caret ends after it.
void replaceRange(std::string& text, std::optional<AxRange>& selection, std::string_view with) {
    // The work is done in UTF-16 units because AxRange counts them. With no selection, the text is
    // inserted at the end. Example: "hello" with selection {1, 3} and "XY" gives "hXYo" and caret
    // {3, 0}.
    std::u16string units = toUtf16(text);
    auto n = static_cast<std::int64_t>(units.size());
    AxRange r = selection ? clampRange(*selection, n) : AxRange{n, 0};
    std::u16string insert = toUtf16(with);
    units.replace(static_cast<std::size_t>(r.location), static_cast<std::size_t>(r.length), insert);
    text = fromUtf16(units);
    selection = AxRange{r.location + static_cast<std::int64_t>(insert.size()), 0};
}

// A field without a value is not editable; setAttribute and Command shortcuts leave it alone.
bool isEditableText(const SimulatedField& field) { return field.value.has_value(); }

}  // namespace

std::string_view rawValue(FieldBehaviour behaviour) {
    switch (behaviour) {
        case FieldBehaviour::normal: return "normal";
        case FieldBehaviour::rejects: return "rejects";
        case FieldBehaviour::ignores: return "ignores";
    }
    // Reached only for an enum value outside the three cases.
    return "normal";
}

std::optional<FieldBehaviour> fieldBehaviourFromRaw(std::string_view raw) {
    // Reverses rawValue by trying each case in turn.
    for (auto b : {FieldBehaviour::normal, FieldBehaviour::rejects, FieldBehaviour::ignores}) {
        if (rawValue(b) == raw) return b;
    }
    return std::nullopt;
}

class SimulatedDesktop::Tap final : public EventTap {
public:
    explicit Tap(Callback callback) : callback(std::move(callback)) {}
    // Taps start disabled and are skipped by deliver() until enabled.
    void setEnabled(bool on) override { enabled.store(on); }
    bool isEnabled() const override { return enabled.load(); }

    const Callback callback;
    std::atomic<bool> enabled{false};
};

std::shared_ptr<SimulatedDesktop> SimulatedDesktop::make() {
    // A shared_ptr is required because injectKey and disableTaps call shared_from_this().
    return std::shared_ptr<SimulatedDesktop>(new SimulatedDesktop());
}

// --- set-up --------------------------------------------------------------------

void SimulatedDesktop::setTrusted(bool on) {
    std::lock_guard lock(mutex_);
    trusted_ = on;
}

void SimulatedDesktop::setTapAllowed(bool allow) {
    std::lock_guard lock(mutex_);
    tapAllowed_ = allow;
}

void SimulatedDesktop::setApplication(std::string name, std::int32_t pid) {
    std::lock_guard lock(mutex_);
    // A known pid is renamed rather than added again, which keeps pids unique in apps_. A new app
    // starts with no focused field. Either way it becomes the front app.
    if (App* app = appFor(pid)) {
        app->app.name = std::move(name);
    } else {
        apps_.push_back(App{RunningApplication{std::move(name), pid}, std::nullopt});
    }
    front_ = pid;
}

bool SimulatedDesktop::setField(std::optional<SimulatedField> field) {
    std::lock_guard lock(mutex_);
    // Fails when there is no front app.
    App* app = frontApp();
    if (!app) return false;
    if (field) {
        // Each field gets a new id, so handles to the previous field now return invalidUIElement.
        app->focused = Element{nextElement_++, std::move(*field)};
    } else {
        app->focused.reset();
    }
    return true;
}

std::optional<SimulatedField> SimulatedDesktop::field() const {
    std::lock_guard lock(mutex_);
    const App* app = frontApp();
    if (!app || !app->focused) return std::nullopt;
    return app->focused->field;
}

void SimulatedDesktop::setPasteboardItems(const std::vector<PasteboardItem>& items) {
    // The pasteboard is cleared even for an empty list, leaving it empty.
    pasteboard_.clearContents();
    if (!items.empty()) pasteboard_.writeItems(items);
}

// --- key events ------------------------------------------------------------------

std::vector<std::shared_ptr<SimulatedDesktop::Tap>> SimulatedDesktop::liveTaps() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Tap>> live;
    // Expired taps are pruned while collecting. Strong references keep each tap alive while it is
    // called outside the lock.
    std::erase_if(taps_, [](const std::weak_ptr<Tap>& t) { return t.expired(); });
    for (const auto& weak : taps_) {
        if (auto tap = weak.lock()) live.push_back(std::move(tap));
    }
    return live;
}

bool SimulatedDesktop::deliver(const KeyEvent& event) {
    // taps_ holds the newest tap first. The first enabled tap that returns false swallows the
    // event, and older taps never see it.
    for (const auto& tap : liveTaps()) {
        if (!tap->isEnabled()) continue;
        if (!tap->callback(event)) return false;
    }
    return true;
}

std::future<bool> SimulatedDesktop::injectKey(KeyEvent event) {
    auto promise = std::make_shared<std::promise<bool>>();
    auto answer = promise->get_future();
    // Capturing self keeps the desktop alive until the queued task runs. The future resolves to
    // whether the key got through to the app.
    MainQueue::shared().async([self = shared_from_this(), event, promise] {
        bool passed = true;
        try {
            passed = self->deliver(event);
        } catch (...) {
            // A handler that throws swallows nothing: the key reaches the
            // app, and the failure goes to the observer.
            reportFailure(Failure{Failure::Kind::threw, std::current_exception(), std::source_location::current()});
        }
        promise->set_value(passed);
    });
    return answer;
}

std::future<bool> SimulatedDesktop::disableTaps(EventType reason) {
    auto promise = std::make_shared<std::promise<bool>>();
    auto answer = promise->get_future();
    MainQueue::shared().async([self = shared_from_this(), reason, promise] {
        auto taps = self->liveTaps();
        // Every tap is disabled before any is notified, so each callback sees the others already
        // off.
        for (const auto& tap : taps) tap->setEnabled(false);
        KeyEvent notice{reason, 0, 0, false};
        for (const auto& tap : taps) {
            try {
                tap->callback(notice);
            } catch (...) {
                // The other taps still hear of it.
                reportFailure(Failure{Failure::Kind::threw, std::current_exception(), std::source_location::current()});
            }
        }
        // True only if every tap re-enabled itself in its callback; with no taps, all_of yields
        // true.
        promise->set_value(std::all_of(taps.begin(), taps.end(), [](const auto& t) { return t->isEnabled(); }));
    });
    return answer;
}

int SimulatedDesktop::taps() const {
    std::lock_guard lock(mutex_);
    // Counts live taps without pruning the list.
    return static_cast<int>(std::count_if(taps_.begin(), taps_.end(), [](const auto& t) { return !t.expired(); }));
}

DesktopState SimulatedDesktop::state() const {
    DesktopState s;
    {
        // One lock covers the front pid, the field text and selection, and the posted keys;
        // pasteboard items are read after it is released.
        std::lock_guard lock(mutex_);
        s.front = front_;
        if (const App* app = frontApp(); app && app->focused) {
            s.value = app->focused->field.value;
            s.selection = app->focused->field.selection;
        }
        s.posted = posted_;
    }
    s.pasteboard = pasteboard_.items();
    return s;
}

// --- lookups (lock held) -------------------------------------------------------------

SimulatedDesktop::App* SimulatedDesktop::appFor(std::int32_t pid) {
    // Returns the first match; pids are unique because setApplication renames existing entries.
    for (auto& app : apps_) {
        if (app.app.pid == pid) return &app;
    }
    return nullptr;
}

const SimulatedDesktop::App* SimulatedDesktop::appFor(std::int32_t pid) const {
    // The mutable lookup is reused and changes nothing.
    return const_cast<SimulatedDesktop*>(this)->appFor(pid);
}

SimulatedDesktop::App* SimulatedDesktop::frontApp() { return front_ ? appFor(*front_) : nullptr; }

const SimulatedDesktop::App* SimulatedDesktop::frontApp() const { return front_ ? appFor(*front_) : nullptr; }

SimulatedDesktop::Element* SimulatedDesktop::elementFor(const AxElement& element) {
    // Only ui handles resolve, and only to their app's current focused element with a matching id.
    if (element.kind != AxElement::Kind::ui) return nullptr;
    App* app = appFor(element.pid);
    if (!app || !app->focused || app->focused->id != element.id) return nullptr;
    return &*app->focused;
}

const SimulatedDesktop::Element* SimulatedDesktop::elementFor(const AxElement& element) const {
    return const_cast<SimulatedDesktop*>(this)->elementFor(element);
}

std::optional<AxElement> SimulatedDesktop::focusedHandle(const App* app) const {
    if (!app || !app->focused) return std::nullopt;
    return AxElement{AxElement::Kind::ui, app->app.pid, app->focused->id};
}

// --- Accessibility -------------------------------------------------------------------

bool SimulatedDesktop::isProcessTrusted() const {
    std::lock_guard lock(mutex_);
    return trusted_;
}

AxResult SimulatedDesktop::copyAttribute(const AxElement& element, std::string_view attribute) const {
    std::lock_guard lock(mutex_);
    // While untrusted, every query returns apiDisabled.
    if (!trusted_) return AxResult::fail(AxError::apiDisabled);

    if (element.kind != AxElement::Kind::ui) {
        // A system-wide handle stands for the front app. App-level handles answer only
        // focusedUIElement. If the system-wide handle has no front app or focus, the answer is
        // noValue.
        const App* app = element.kind == AxElement::Kind::systemWide ? frontApp() : appFor(element.pid);
        if (element.kind == AxElement::Kind::application && !app) return AxResult::fail(AxError::invalidUIElement);
        if (attribute != Ax::focusedUIElement) return AxResult::fail(AxError::attributeUnsupported);
        if (auto handle = focusedHandle(app)) return AxResult::ok(*handle);
        return AxResult::fail(AxError::noValue);
    }

    const Element* el = elementFor(element);
    if (!el) return AxResult::fail(AxError::invalidUIElement);
    const SimulatedField& f = el->field;
    // A field counts as secure when either its role or its subrole says secure text field.
    const bool secure = f.role == Ax::secureTextField || f.subrole == Ax::secureTextField;

    if (attribute == Ax::role) return AxResult::ok(f.role);
    if (attribute == Ax::subrole) {
        if (f.subrole.empty()) return AxResult::fail(AxError::noValue);
        return AxResult::ok(f.subrole);
    }
    if (attribute == Ax::position || attribute == Ax::size) {
        if (!f.bounds) return AxResult::fail(AxError::noValue);
        if (attribute == Ax::position) return AxResult::ok(AxPoint{f.bounds->x, f.bounds->y});
        return AxResult::ok(AxSize{f.bounds->width, f.bounds->height});
    }
    // A secure field answers only selectedTextRange. A field without a value is unsupported. A
    // value without a selection gives noValue.
    if (attribute == Ax::value || attribute == Ax::selectedText || attribute == Ax::selectedTextRange) {
        // A password field keeps its text to itself.
        if (secure && attribute != Ax::selectedTextRange) return AxResult::fail(AxError::attributeUnsupported);
        if (!f.value) return AxResult::fail(AxError::attributeUnsupported);
        if (attribute == Ax::value) return AxResult::ok(*f.value);
        if (!f.selection) return AxResult::fail(AxError::noValue);
        if (attribute == Ax::selectedTextRange) return AxResult::ok(*f.selection);
        // The stored selection is clamped before slicing. Example: value "abc" with selection {1,
        // 5} gives "bc".
        std::u16string units = toUtf16(*f.value);
        AxRange r = clampRange(*f.selection, static_cast<std::int64_t>(units.size()));
        return AxResult::ok(fromUtf16(std::u16string_view(units).substr(static_cast<std::size_t>(r.location),
                                                                         static_cast<std::size_t>(r.length))));
    }
    return AxResult::fail(AxError::attributeUnsupported);
}

AxResult SimulatedDesktop::copyParameterizedAttribute(const AxElement& element, std::string_view attribute,
                                                      const AxValue& parameter) const {
    std::lock_guard lock(mutex_);
    if (!trusted_) return AxResult::fail(AxError::apiDisabled);
    const Element* el = elementFor(element);
    if (!el) return AxResult::fail(AxError::invalidUIElement);
    // The parameter must be a range but is not otherwise used, so every range gets the same
    // rectangle.
    if (attribute != Ax::boundsForRange) return AxResult::fail(AxError::attributeUnsupported);
    if (!std::holds_alternative<AxRange>(parameter)) return AxResult::fail(AxError::illegalArgument);
    if (!el->field.rangeBounds) return AxResult::fail(AxError::noValue);
    return AxResult::ok(*el->field.rangeBounds);
}

AxError SimulatedDesktop::setAttribute(const AxElement& element, std::string_view attribute, const AxValue& value) {
    std::lock_guard lock(mutex_);
    if (!trusted_) return AxError::apiDisabled;

    if (element.kind == AxElement::Kind::application) {
        if (!appFor(element.pid)) return AxError::invalidUIElement;
        // Application handles accept these two flags as booleans but store nothing.
        if (attribute == Ax::manualAccessibility || attribute == Ax::enhancedUserInterface) {
            return std::holds_alternative<bool>(value) ? AxError::success : AxError::illegalArgument;
        }
        return AxError::attributeUnsupported;
    }

    Element* el = elementFor(element);
    if (!el) return AxError::invalidUIElement;
    SimulatedField& f = el->field;
    if (attribute != Ax::value && attribute != Ax::selectedText && attribute != Ax::selectedTextRange) {
        return AxError::attributeUnsupported;
    }
    if (!isEditableText(f)) return AxError::attributeUnsupported;

    if (attribute == Ax::selectedTextRange) {
        const auto* r = std::get_if<AxRange>(&value);
        if (!r) return AxError::illegalArgument;
        // The value's type is checked before the behaviour, so a wrong type gives illegalArgument
        // even for rejects or ignores. ignores reports success without changing anything.
        if (f.behaviour == FieldBehaviour::rejects) return AxError::cannotComplete;
        if (f.behaviour == FieldBehaviour::ignores) return AxError::success;
        // The new range is clamped to the current value's UTF-16 length.
        f.selection = clampRange(*r, static_cast<std::int64_t>(utf16Length(*f.value)));
        return AxError::success;
    }

    const auto* text = std::get_if<std::string>(&value);
    if (!text) return AxError::illegalArgument;
    if (f.behaviour == FieldBehaviour::rejects) return AxError::cannotComplete;
    if (f.behaviour == FieldBehaviour::ignores) return AxError::success;
    // Setting the value replaces the whole text and puts the caret at its end. Setting
    // selectedText replaces only the selection, through replaceRange.
    if (attribute == Ax::value) {
        f.value = *text;
        f.selection = AxRange{static_cast<std::int64_t>(utf16Length(*text)), 0};
    } else {
        replaceRange(*f.value, f.selection, *text);
    }
    return AxError::success;
}

// --- Pasteboard ------------------------------------------------------------------------

std::int64_t SimulatedDesktop::changeCount() const { return pasteboard_.changeCount(); }
std::vector<PasteboardItem> SimulatedDesktop::items() const { return pasteboard_.items(); }
std::int64_t SimulatedDesktop::clearContents() { return pasteboard_.clearContents(); }
bool SimulatedDesktop::setData(std::string_view type, std::string_view data) {
    return pasteboard_.setData(type, data);
}
bool SimulatedDesktop::writeItems(const std::vector<PasteboardItem>& items) { return pasteboard_.writeItems(items); }

// --- KeyPresses ------------------------------------------------------------------------

bool SimulatedDesktop::post(std::uint16_t code, std::uint64_t flags, bool keyDown) {
    std::lock_guard lock(mutex_);
    // Key-ups are accepted but neither recorded nor acted on.
    if (!keyDown) return true;
    posted_.push_back({code, flags});

    constexpr std::uint64_t chord = EventFlags::control | EventFlags::option | EventFlags::command;
    // Command must be the only one of Control, Option and Command; Shift is ignored.
    // Command+Shift+V pastes, while Command+Option+V is only recorded.
    if ((flags & chord) != EventFlags::command) return true;
    App* app = frontApp();
    if (!app || !app->focused || !isEditableText(app->focused->field)) return true;
    SimulatedField& f = app->focused->field;
    // Command-A selects all of the value. Command-V replaces the selection with plain pasteboard
    // text, or appends it when there is no selection. Other codes are only recorded.
    if (code == KeyCode::a) {
        f.selection = AxRange{0, static_cast<std::int64_t>(utf16Length(*f.value))};
    } else if (code == KeyCode::v) {
        if (auto text = pasteboard_.data(PasteboardType::plainText)) replaceRange(*f.value, f.selection, *text);
    }
    return true;
}

// --- Workspace ---------------------------------------------------------------------------

std::optional<RunningApplication> SimulatedDesktop::frontmostApplication() const {
    std::lock_guard lock(mutex_);
    if (const App* app = frontApp()) return app->app;
    return std::nullopt;
}

// --- EventTaps -----------------------------------------------------------------------------

std::shared_ptr<EventTap> SimulatedDesktop::install(Callback callback) {
    std::lock_guard lock(mutex_);
    // Returns null when taps are disallowed or the callback is empty.
    if (!tapAllowed_ || !callback) return nullptr;
    auto tap = std::make_shared<Tap>(std::move(callback));
    // Newest taps go first, and only a weak reference is kept, so the tap ends when the caller
    // drops it.
    taps_.insert(taps_.begin(), tap);
    return tap;
}

// --- JSON forms ------------------------------------------------------------------------------

void to_json(nlohmann::json& json, const DesktopState& state) {
    // Absent parts become null. The selection becomes [location, length], each pasteboard item an
    // object of type to data, and each posted key [code, flags].
    json = nlohmann::json::object();
    json["front"] = state.front ? nlohmann::json(*state.front) : nlohmann::json(nullptr);
    json["value"] = state.value ? nlohmann::json(*state.value) : nlohmann::json(nullptr);
    json["selection"] = state.selection ? nlohmann::json::array({state.selection->location, state.selection->length})
                                        : nlohmann::json(nullptr);
    auto items = nlohmann::json::array();
    for (const auto& item : state.pasteboard) {
        auto object = nlohmann::json::object();
        for (const auto& [type, data] : item) object[type] = data;
        items.push_back(std::move(object));
    }
    json["pasteboard"] = std::move(items);
    auto posted = nlohmann::json::array();
    for (const auto& key : state.posted) posted.push_back(nlohmann::json::array({key.code, key.flags}));
    json["posted"] = std::move(posted);
}

namespace {

// A null value counts as missing, so `"key": null` leaves the default.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

bool finite(const nlohmann::json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

std::optional<AxRect> rect(const nlohmann::json& v) {
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    for (const auto& n : v) {
        if (!finite(n)) return std::nullopt;
    }
    return AxRect{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

std::optional<std::int64_t> integer(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        double d = v.get<double>();
        // A float is accepted only if it is whole and below 9e15 in magnitude, where doubles still
        // hold integers exactly. 3.0 gives 3; 3.5 gives nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace

// Missing or null keys keep the field's defaults. The first bad key writes error and fails.
// Without "value" the field is not editable. The selection is not checked against the value here;
// it is clamped when used.
std::optional<SimulatedField> parseSimulatedField(const nlohmann::json& line, std::string& error) {
    SimulatedField field;
    auto text = [&](const char* key, std::string& out) {
        const auto* v = member(line, key);
        if (!v) return true;
        if (!v->is_string()) {
            error = std::string("\"") + key + "\" must be a string";
            return false;
        }
        out = v->get<std::string>();
        return true;
    };
    if (!text("role", field.role) || !text("subrole", field.subrole)) return std::nullopt;
    if (const auto* v = member(line, "value")) {
        if (!v->is_string()) {
            error = "\"value\" must be a string";
            return std::nullopt;
        }
        field.value = v->get<std::string>();
    }
    if (const auto* v = member(line, "selection")) {
        std::optional<std::int64_t> loc, len;
        if (v->is_array() && v->size() == 2) {
            loc = integer((*v)[0]);
            len = integer((*v)[1]);
        }
        if (!loc || !len) {
            error = "\"selection\" must be [location, length]";
            return std::nullopt;
        }
        field.selection = AxRange{*loc, *len};
    }
    // Both rectangles share one rule: four finite numbers, x, y, width and height.
    for (auto [key, out] : {std::pair{"bounds", &field.bounds}, std::pair{"rangeBounds", &field.rangeBounds}}) {
        if (const auto* v = member(line, key)) {
            *out = rect(*v);
            if (!*out) {
                error = std::string("\"") + key + "\" must be [x, y, width, height]";
                return std::nullopt;
            }
        }
    }
    if (const auto* v = member(line, "behaviour")) {
        auto b = v->is_string() ? fieldBehaviourFromRaw(v->get<std::string>()) : std::nullopt;
        if (!b) {
            error = "\"behaviour\" must be \"normal\", \"rejects\" or \"ignores\"";
            return std::nullopt;
        }
        field.behaviour = *b;
    }
    return field;
}

// Fails without an error message if the input is not an array, an item is not an object, or any
// data is not a string. An empty array gives an empty list.
std::optional<std::vector<PasteboardItem>> parsePasteboardItems(const nlohmann::json& items) {
    if (!items.is_array()) return std::nullopt;
    std::vector<PasteboardItem> out;
    for (const auto& item : items) {
        if (!item.is_object()) return std::nullopt;
        PasteboardItem parsed;
        for (const auto& [type, data] : item.items()) {
            if (!data.is_string()) return std::nullopt;
            parsed.emplace(type, data.get<std::string>());
        }
        out.push_back(std::move(parsed));
    }
    return out;
}

// "type" and "code" (0 to 65535) are required. "flags" (a non-negative integer) and "repeat" (a
// boolean) are optional and keep the event's defaults when missing or null.
std::optional<KeyEvent> parseKeyEvent(const nlohmann::json& line, std::string& error) {
    KeyEvent event;
    const auto* type = member(line, "type");
    if (!type || !type->is_string()) {
        error = "\"type\" must be \"down\", \"up\" or \"flags\"";
        return std::nullopt;
    }
    const auto& t = type->get_ref<const std::string&>();
    if (t == "down") {
        event.type = EventType::keyDown;
    } else if (t == "up") {
        event.type = EventType::keyUp;
    } else if (t == "flags") {
        event.type = EventType::flagsChanged;
    } else {
        error = "\"type\" must be \"down\", \"up\" or \"flags\"";
        return std::nullopt;
    }
    const auto* code = member(line, "code");
    auto c = code ? integer(*code) : std::nullopt;
    if (!c || *c < 0 || *c > 0xFFFF) {
        error = "\"code\" must be a key code";
        return std::nullopt;
    }
    event.code = *c;
    if (const auto* flags = member(line, "flags")) {
        auto f = integer(*flags);
        if (!f || *f < 0) {
            error = "\"flags\" must be a non-negative integer";
            return std::nullopt;
        }
        event.flags = static_cast<std::uint64_t>(*f);
    }
    if (const auto* repeat = member(line, "repeat")) {
        if (!repeat->is_boolean()) {
            error = "\"repeat\" must be a boolean";
            return std::nullopt;
        }
        event.autoRepeat = repeat->get<bool>();
    }
    return event;
}

}  // namespace velmoran::platform
