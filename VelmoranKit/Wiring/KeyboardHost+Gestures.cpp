// The scripted host's gestures beyond a tap and a hold: a finger that slides
// from key to key (on the space bar, the caret's trackpad), letters typed
// while another finger holds shift, a key tapped a number of times at a
// given pace, a copy the keyboard offers to paste, and the microphone and
// speech that voice typing listens with inside the keyboard. Every finger
// reaches the keys through their touch bridge, as a phone's would.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Audio/Microphone.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Simulation/SimulatedMicrophone.hpp"
#include "Platform/Simulation/SimulatedSpeechAnalyzer.hpp"
#include "Platform/Simulation/TouchFeed.hpp"
#include "VelmoranKit/Keyboard/PasteOffer.hpp"
#include "VelmoranKit/Voice/ScriptedCapture.hpp"
#include "VelmoranKit/Voice/SpeechAnalyzerRecogniser.hpp"
#include "VelmoranKit/Voice/VoiceHere.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::Point;
using BadLine = KeyboardHost::Problem;

// What voice typing listens with in the scripted phone: the microphone's
// permission, a capture that hears a voice in tenths of a second on the
// host's clock, and the device's speech analysis.
struct KeyboardHost::Ears {
    std::shared_ptr<platform::SimulatedMicrophone> microphone =
        std::make_shared<platform::SimulatedMicrophone>(platform::MicrophonePermission::authorized);
    std::shared_ptr<platform::SimulatedSpeechAnalyzer> speech = std::make_shared<platform::SimulatedSpeechAnalyzer>();
    std::shared_ptr<ScriptedCapture> capture;
};

namespace {

// A finger's rest on a key and the pause after it, as the host's typing has them.
constexpr double keyDown = 0.06;
constexpr double keyGap = 0.4;
// A moving finger is seen once a frame.
constexpr double frame = 1.0 / 60;

// The fingers on the keys. The keys' gesture hands over every finger still
// down with each change, as a phone's touch collection does.
class Fingers {
public:
    explicit Fingers(ui::Host& screen) : screen_(screen) {}

    platform::TouchFeed::Sink sink() {
        return [this](const platform::ScriptedTouch& touch, double) {
            using Phase = platform::ScriptedTouch::Phase;
            const auto phase = touch.phase == Phase::ended       ? ui::TouchPhase::ended
                               : touch.phase == Phase::cancelled ? ui::TouchPhase::cancelled
                                                                 : ui::TouchPhase::active;
            const int id = static_cast<int>(touch.id);
            std::vector<ui::SpatialTouch> events;
            for (const auto& [other, at] : down_) {
                if (other != id) events.push_back(ui::SpatialTouch{other, ui::TouchPhase::active, at});
            }
            events.push_back(ui::SpatialTouch{id, phase, touch.point});
            if (phase == ui::TouchPhase::active) {
                down_[id] = touch.point;
            } else {
                down_.erase(id);
            }
            if (!screen_.touch("keyboard-keys", events)) throw BadLine("the keys take no touches now");
            screen_.update();
        };
    }
    // Where the finger that went down at the point still is (for a lift).
    Point at(int id) const {
        const auto found = down_.find(id);
        return found == down_.end() ? Point{} : found->second;
    }

private:
    ui::Host& screen_;
    std::map<int, Point> down_;
};

double number(const nlohmann::json& line, const char* key, double fallback, double least, double most) {
    const auto found = line.find(key);
    if (found == line.end()) return fallback;
    if (!found->is_number()) throw BadLine(std::string("\"") + key + "\" has the wrong type");
    const double value = found->get<double>();
    if (!std::isfinite(value) || value < least || value > most) {
        char range[96];
        std::snprintf(range, sizeof range, "\"%s\" must be from %g to %g", key, least, most);
        throw BadLine(range);
    }
    return value;
}

std::string text(const nlohmann::json& line, const char* key) {
    const auto found = line.find(key);
    if (found == line.end()) throw BadLine(std::string("missing \"") + key + "\"");
    if (!found->is_string()) throw BadLine(std::string("\"") + key + "\" has the wrong type");
    return found->get<std::string>();
}

bool flag(const nlohmann::json& line, const char* key, bool fallback) {
    const auto found = line.find(key);
    if (found == line.end()) return fallback;
    if (!found->is_boolean()) throw BadLine(std::string("\"") + key + "\" has the wrong type");
    return found->get<bool>();
}

// Only the named fields, so that a misspelt one is not silently ignored.
void only(const nlohmann::json& line, std::initializer_list<const char*> keys) {
    for (const auto& [key, value] : line.items()) {
        if (key == "op") continue;
        bool known = false;
        for (const char* k : keys) known = known || key == k;
        if (!known) throw BadLine("unknown field \"" + key + "\"");
    }
}

// The voice key's microphone answer from the platform's permission: a
// system that restricts the microphone refuses it as a person would.
VoicePermission voicePermission(platform::MicrophonePermission permission) {
    switch (permission) {
        case platform::MicrophonePermission::authorized: return VoicePermission::granted;
        case platform::MicrophonePermission::notDetermined: return VoicePermission::unasked;
        case platform::MicrophonePermission::denied:
        case platform::MicrophonePermission::restricted: return VoicePermission::denied;
    }
    return VoicePermission::denied;
}

}  // namespace

// ---- ops ------------------------------------------------------------------------------------

bool KeyboardHost::playGesture(const std::string& op, const nlohmann::json& line) {
    if (op == "swipe") {
        only(line, {"from", "to", "by", "seconds"});
        const std::string name = text(line, "from");
        const auto from = key(name);
        if (!from) throw BadLine("the keys have no \"" + name + "\"");
        const double s = number(line, "seconds", 0.3, 0.02, 60);
        if (line.contains("to") == line.contains("by")) throw BadLine("a swipe goes \"to\" a key or \"by\" [x, y]");
        screen_->update();
        const auto start = centre(*from);
        if (!start) throw BadLine("the keys show no \"" + name + "\"");
        Point end = *start;
        if (line.contains("to")) {
            const std::string toName = text(line, "to");
            const auto to = key(toName);
            const auto middle = to ? centre(*to) : std::nullopt;
            if (!middle) throw BadLine("the keys have no \"" + toName + "\"");
            // On the space bar the finger slides along it, under the key named.
            end = from->is(Key::Kind::space) ? Point{middle->x, start->y} : *middle;
        } else {
            const auto& by = line.at("by");
            if (!by.is_array() || by.size() != 2 || !by[0].is_number() || !by[1].is_number())
                throw BadLine("\"by\" is [x, y] in points");
            const double dx = by[0].get<double>(), dy = by[1].get<double>();
            if (!std::isfinite(dx) || !std::isfinite(dy) || std::abs(dx) > 2000 || std::abs(dy) > 2000)
                throw BadLine("\"by\" is at most 2000 points each way");
            end = Point{start->x + dx, start->y + dy};
        }
        swipe(*start, end, s);
        return true;
    }
    if (op == "type" && line.contains("shift")) {
        only(line, {"text", "shift"});
        if (text(line, "shift") != "held") throw BadLine("\"shift\" is \"held\"");
        typeHoldingShift(text(line, "text"));
        return true;
    }
    if (op == "tap" && line.contains("key")) {
        if (line.contains("id")) throw BadLine("a tap is on a \"key\" or an \"id\"");
        only(line, {"key", "times", "gap"});
        const std::string name = text(line, "key");
        const auto k = key(name);
        if (!k) throw BadLine("the keys have no \"" + name + "\"");
        const double times = number(line, "times", 1, 1, 20);
        if (times != std::floor(times)) throw BadLine("\"times\" is a whole number");
        tap(*k, static_cast<int>(times), number(line, "gap", keyGap, 0.02, 60));
        return true;
    }
    if (op == "pasteboard") {
        only(line, {"text", "ago", "read"});
        copy(text(line, "text"), number(line, "ago", 0, 0, 86400), flag(line, "read", true));
        return true;
    }
    if (op == "mic") {
        only(line, {"permission", "fails"});
        Ears& heard = ears();
        if (line.contains("permission")) {
            const auto permission = platform::fromMicrophonePermissionRaw(text(line, "permission"));
            if (!permission) throw BadLine("\"permission\" is notDetermined, denied, restricted or authorized");
            heard.microphone->setPermission(*permission);
        }
        if (line.contains("fails")) {
            heard.capture->setRefuses(flag(line, "fails", false)
                                          ? std::make_exception_ptr(VoiceProblem(VoiceProblem::Case::noMicrophoneHere))
                                          : nullptr);
        }
        settle();
        return true;
    }
    if (op == "speech") {
        only(line, {"ready", "download", "transcript", "supported", "downloadFails", "fails"});
        std::string error;
        if (!ears().speech->configure(line, error)) throw BadLine(error);
        settle();
        return true;
    }
    return false;
}

// ---- fingers --------------------------------------------------------------------------------

void KeyboardHost::swipe(Point from, Point to, double seconds) {
    const std::uint64_t id = ++finger_;
    platform::TouchFeed feed(clock_);
    feed.began(id, from, 0);
    const int frames = std::max(1, static_cast<int>(std::ceil(seconds / frame)));
    for (int i = 1; i <= frames; ++i) {
        const double part = static_cast<double>(i) / frames;
        feed.moved(id, Point{from.x + (to.x - from.x) * part, from.y + (to.y - from.y) * part}, seconds * part);
    }
    feed.ended(id, seconds);
    Fingers fingers(*screen_);
    feed.play(fingers.sink(), pace(), keyGap);
    settle();
}

void KeyboardHost::tap(const Key& key, int times, double gap) {
    screen_->update();
    const auto at = centre(key);
    if (!at) throw Problem("the keys show no " + key.id());
    // A quick pace leaves a finger less time on the key.
    const double rest = std::min(keyDown, gap / 2);
    platform::TouchFeed feed(clock_);
    for (int i = 0; i < times; ++i) {
        const std::uint64_t id = ++finger_;
        feed.began(id, *at, i * gap).ended(id, i * gap + rest);
    }
    Fingers fingers(*screen_);
    feed.play(fingers.sink(), pace(), keyGap);
    settle();
}

void KeyboardHost::typeHoldingShift(std::string_view text) {
    screen_->update();
    const auto shiftAt = centre(Key::shift());
    if (!shiftAt) throw Problem("the keys show no shift");
    // Every character names a key of this page, plain or shifted, before a
    // finger goes down: a line that cannot be typed types nothing.
    const LayoutPage& keys = model_->layout()->page(model_->page());
    for (std::string_view character : platform::characters(text)) {
        const std::string name(character);
        bool found = name == " " || key(name).has_value();
        for (const auto& f : model_->frames(model_->keysWidth())) {
            if (found) break;
            if (!f.key.is(Key::Kind::charKey)) continue;
            const KeyCap* cap = keys.cap(f.key.text());
            found = cap && (cap->plain == name || cap->shifted == name);
        }
        if (!found) throw Problem("with shift held, no key types \"" + name + "\"");
    }
    Fingers fingers(*screen_);
    const std::uint64_t holding = ++finger_;
    {
        platform::TouchFeed down(clock_);
        down.began(holding, *shiftAt, 0);
        down.play(fingers.sink(), pace(), keyGap);
    }
    for (std::string_view character : platform::characters(text)) {
        const std::string name(character);
        // The keys as they stand with shift down: a letter's key is named by
        // its cap or by what it types now.
        const auto k = name == " " ? std::optional<Key>(Key::space()) : key(name);
        const auto at = k ? centre(*k) : std::nullopt;
        if (!at) {
            // The finger on shift lifts before the problem is told.
            platform::TouchFeed up(clock_);
            up.ended(holding, 0);
            up.play(fingers.sink(), pace(), 0);
            throw Problem("with shift held, no key types \"" + name + "\"");
        }
        const std::uint64_t id = ++finger_;
        platform::TouchFeed press(clock_);
        press.began(id, *at, 0).ended(id, keyDown);
        press.play(fingers.sink(), pace(), keyGap);
    }
    platform::TouchFeed up(clock_);
    up.ended(holding, 0);
    up.play(fingers.sink(), pace(), keyGap);
    settle();
}

// ---- the pasteboard -------------------------------------------------------------------------

void KeyboardHost::copy(const std::string& text, double ago, bool read) {
    const platform::Date now = platform::Date::now();
    const platform::Date at = now.adding(-ago);
    const std::int64_t change = ++copies_;
    if (read) {
        model_->offerPaste(text, change, at, now);
    } else {
        // The host knows only that something was copied; the text is read
        // when the chip is tapped, and only while it is still the copy.
        CopyReader reader;
        reader.read = [this, text, change](std::int64_t asked) -> std::optional<std::string> {
            if (asked != change || copies_ != change) return std::nullopt;
            return text;
        };
        reader.handed = [](const std::string&, std::int64_t) {};
        model_->connect({.copyReader = std::move(reader)});
        PasteOffer shape;
        shape.text = text;
        model_->offerUnreadPaste(change, at, shape.isLink(), now);
    }
    settle();
}

// ---- voice ----------------------------------------------------------------------------------

KeyboardHost::Ears& KeyboardHost::ears() {
    if (!voice_) throw BadLine("this keyboard has no voice typing");
    if (!ears_) {
        auto made = std::make_shared<Ears>();
        made->capture = ScriptedCapture::make(std::chrono::milliseconds(100), clock_);
        // A voice speaking, not silence: the meter and the wave move.
        made->capture->setPiece([] { return VoiceAudio::tone(0.1, 0.3); });
        auto here = VoiceHere::make(made->capture, std::make_shared<SpeechAnalyzerRecogniser>(made->speech));
        here->journal = [](const std::string&, const std::map<std::string, double>&, bool) {};
        here->log = [](const std::string&, long) {};
        voice_->here = std::move(here);
        voice_->route = [] { return VoiceRoute::keyboard; };
        voice_->permission = [microphone = made->microphone] { return voicePermission(microphone->permission()); };
        ears_ = std::move(made);
    }
    return *ears_;
}

}  // namespace velmoran
