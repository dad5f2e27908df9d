#pragma once
// A whole desktop session in memory, for tests and the helper's test mode:
// applications with a frontmost one, each with a focused element (role,
// subrole, value, selection, bounds and a behaviour), the pasteboard, key
// presses posted into the session that the frontmost application obeys, and
// the session's event taps, fed with key events on the main queue.
//
// Everything may be called from any thread; tap callbacks run on the main
// queue and never under the desktop's lock.
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Desktop/Desktop.hpp"

namespace velmoran::platform {

// How a focused element takes writes through Accessibility.
enum class FieldBehaviour {
    normal,
    rejects,  // every write fails
    ignores,  // every write succeeds and changes nothing
};
std::string_view rawValue(FieldBehaviour behaviour);
std::optional<FieldBehaviour> fieldBehaviourFromRaw(std::string_view raw);

struct SimulatedField {
    std::string role{Ax::textField};
    std::string subrole;                  // empty: the element has none
    std::optional<std::string> value{""};  // absent: the element has no text value
    std::optional<AxRange> selection;     // UTF-16 units; absent: none reported
    std::optional<AxRect> bounds;         // the element's frame
    std::optional<AxRect> rangeBounds;    // what a bounds-for-range query answers
    FieldBehaviour behaviour = FieldBehaviour::normal;
};

struct PostedKey {
    std::uint16_t code = 0;
    std::uint64_t flags = 0;
    friend bool operator==(const PostedKey&, const PostedKey&) = default;
};

struct DesktopState {
    std::optional<std::int32_t> front;  // pid of the frontmost application
    std::optional<std::string> value;   // of its focused element
    std::optional<AxRange> selection;
    std::vector<PasteboardItem> pasteboard;
    std::vector<PostedKey> posted;  // key presses posted into the session, in order
};

class SimulatedDesktop final : public DesktopServices, public std::enable_shared_from_this<SimulatedDesktop> {
public:
    static std::shared_ptr<SimulatedDesktop> make();

    // --- set-up ------------------------------------------------------------
    // Trusted for Accessibility and able to install a tap, until told otherwise.
    void setTrusted(bool on);
    void setTapAllowed(bool allow);
    // Adds the application, or renames the one with this pid, and makes it
    // frontmost.
    void setApplication(std::string name, std::int32_t pid);
    // Replaces (or, with nullopt, removes) the focused element of the
    // frontmost application; false when no application is frontmost. Each
    // call makes a new element: handles on the old one stop working.
    bool setField(std::optional<SimulatedField> field);
    std::optional<SimulatedField> field() const;
    void setPasteboardItems(const std::vector<PasteboardItem>& items);

    // --- key events ----------------------------------------------------------
    // Delivers the event to the installed, enabled taps on the main queue
    // (newest tap first, until one swallows it). The future holds whether the
    // event passed to the application, once the handlers have run; with no
    // tap it passes.
    std::future<bool> injectKey(KeyEvent event);
    // Turns every tap off, as the system does after a slow callback, and
    // sends the notice through them on the main queue. The future holds
    // whether every tap is enabled again afterwards.
    std::future<bool> disableTaps(EventType reason = EventType::tapDisabledByTimeout);
    // Number of taps installed and still held by their owners.
    int taps() const;

    DesktopState state() const;

    // --- Accessibility ---------------------------------------------------------
    bool isProcessTrusted() const override;
    AxResult copyAttribute(const AxElement& element, std::string_view attribute) const override;
    AxResult copyParameterizedAttribute(const AxElement& element, std::string_view attribute,
                                        const AxValue& parameter) const override;
    AxError setAttribute(const AxElement& element, std::string_view attribute, const AxValue& value) override;

    // --- Pasteboard ------------------------------------------------------------
    std::int64_t changeCount() const override;
    std::vector<PasteboardItem> items() const override;
    std::int64_t clearContents() override;
    bool setData(std::string_view type, std::string_view data) override;
    bool writeItems(const std::vector<PasteboardItem>& items) override;

    // --- KeyPresses ------------------------------------------------------------
    // Recorded on key down; the frontmost application obeys Command+A (select
    // all) and Command+V (paste the pasteboard's plain text over the selection).
    bool post(std::uint16_t code, std::uint64_t flags, bool keyDown) override;

    // --- Workspace -------------------------------------------------------------
    std::optional<RunningApplication> frontmostApplication() const override;

    // --- EventTaps -------------------------------------------------------------
    std::shared_ptr<EventTap> install(Callback callback) override;

    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

private:
    SimulatedDesktop() = default;

    struct Element {
        std::uint64_t id = 0;
        SimulatedField field;
    };
    struct App {
        RunningApplication app;
        std::optional<Element> focused;
    };
    class Tap;

    App* frontApp();
    const App* frontApp() const;
    App* appFor(std::int32_t pid);
    const App* appFor(std::int32_t pid) const;
    Element* elementFor(const AxElement& element);
    const Element* elementFor(const AxElement& element) const;
    std::optional<AxElement> focusedHandle(const App* app) const;
    std::vector<std::shared_ptr<Tap>> liveTaps();
    bool deliver(const KeyEvent& event);

    mutable std::mutex mutex_;
    bool trusted_ = true;
    bool tapAllowed_ = true;
    std::vector<App> apps_;
    std::optional<std::int32_t> front_;
    std::uint64_t nextElement_ = 1;
    std::vector<PostedKey> posted_;
    std::vector<std::weak_ptr<Tap>> taps_;  // newest first
    MemoryPasteboard pasteboard_;           // its own lock, taken after ours
};

// The JSON forms the test-mode control lines use.
// {"front": pid|null, "value": text|null, "selection": [loc, len]|null,
//  "pasteboard": [{type: data, ...}, ...], "posted": [[code, flags], ...]}
void to_json(nlohmann::json& json, const DesktopState& state);
// The "field" control line: "role", "subrole", "value", "selection",
// "bounds", "rangeBounds", "behaviour". Absent or null keys take the
// defaults of SimulatedField; a value of the wrong shape is an error
// (nullopt, with `error` saying which key).
std::optional<SimulatedField> parseSimulatedField(const nlohmann::json& line, std::string& error);
// [{type: text, ...}, ...]; nullopt when it is not an array of objects of strings.
std::optional<std::vector<PasteboardItem>> parsePasteboardItems(const nlohmann::json& items);
// The "key" control line: "type" "down", "up" or "flags"; "code"; "flags";
// "repeat". nullopt (with `error`) when "type" or "code" is missing or wrong.
std::optional<KeyEvent> parseKeyEvent(const nlohmann::json& line, std::string& error);

}  // namespace velmoran::platform
