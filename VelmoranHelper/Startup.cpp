/*
 * Builds the helper's process-wide objects and wires them to the line protocol. Key-watcher
 * callbacks become "hold" and "key" messages, each command name is bound to its action, and
 * "ready" reports accessibility, the key tap, skill and device availability and the fn-key
 * setting. Startup::run creates the Helper, starts reading commands on a task of its own, and runs
 * the main queue until it is stopped by "quit" or the end of input. It then destroys the Helper
 * and flushes the messages still queued.
 */
#include "VelmoranHelper/Startup.hpp"

#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranHelper/Cloud.hpp"
#include "VelmoranHelper/Pipe.hpp"
#include "VelmoranKit/Engine/FoundationModelsEngine.hpp"

namespace velmoran::helper {

using nlohmann::json;

namespace {

// Holds shorter than this are taps.
constexpr double tapMilliseconds = 260;

// Asked again on each call, so a later "start" or "ready" reflects trust granted after start-up.
bool trusted() { return platform::Desktop::accessibility()->isProcessTrusted(); }

}  // namespace

// The device engine starts with an empty ToolBox; runs_ wraps it in the cloud engine only when an
// engine is first needed.
Helper::Helper()
    : keys_(Keys::make()),
      runs_(std::make_shared<FoundationModelsEngine>(ToolBox())),
      voice_(Voice::make()) {
    setCallbacks();
    registerCommands();
}

void Helper::setCallbacks() {
    keys_->onHoldDown = [this] {
        // The field focused at hold-down stays in field_ until the next hold-down; "run", "refine"
        // and "insert" all act on it.
        field_ = Field::focused();
        // The model is prewarmed only when the device engine reports itself available.
        if (runs_.device()->availability().isAvailable()) runs_.device()->prewarm();
        json fields{{"event", "down"}};
        if (field_) fields["field"] = field_->json();
        Pipe::say("hold", std::move(fields));
    };
    keys_->onHoldMove = [](int by) { Pipe::say("hold", json{{"event", "move"}, {"by", by}}); };
    keys_->onHoldLetter = [](std::string letter) {
        Pipe::say("hold", json{{"event", "letter"}, {"key", std::move(letter)}});
    };
    // A hold shorter than tapMilliseconds is flagged as a tap; e.g. 200 ms gives "tap": true and
    // 260 ms gives false.
    keys_->onHoldUp = [](double milliseconds, bool cancelled) {
        Pipe::say("hold", json{{"event", "up"},
                               {"ms", milliseconds},
                               {"cancelled", cancelled},
                               {"tap", milliseconds < tapMilliseconds}});
    };
    keys_->onCaptured = [](std::string key) { Pipe::say("key", json{{"key", std::move(key)}}); };
    keys_->onFnDown = [this] { voice_->start(); };
    keys_->onFnUp = [this] {
        // An fn release while dictation is off does nothing.
        if (voice_->isOn()) voice_->stop();
    };
}

void Helper::registerCommands() {
    // Retries the key tap, since trust may have been granted since start-up, then re-announces the
    // new state.
    commands_.add("start", [this](const json&) {
        listen();
        announce();
    });
    commands_.add("passthrough", [this](const json& command) {
        keys_->passthrough = Commands::flag(command, "on").value_or(false);
    });
    commands_.add("capture", [this](const json& command) {
        keys_->setCapture(Commands::texts(command, "keys").value_or(std::vector<std::string>{}));
    });
    commands_.add("config", [this](const json& command) {
        // An absent or empty language list keeps the current languages.
        if (auto languages = Commands::texts(command, "languages"); languages && !languages->empty()) {
            languages_ = std::move(*languages);
        }
        voice_->configCommand(command);
        // Only a config carrying "cloud" rebuilds the engine and re-announces, since availability
        // may have changed; runs already going keep the engine they started with.
        if (const json* cloud = Commands::object(command, "cloud")) {
            Cloud::configure(*cloud);
            runs_.reconfigure();
            announce();
        }
    });
    commands_.add("token", [](const json& command) {
        // A missing id is passed as 0.
        Cloud::answer(Commands::integer(command, "id").value_or(0), Commands::text(command, "idToken"));
    });
    commands_.add("run", [this](const json& command) { runs_.runCommand(command, field_, languages_); });
    commands_.add("refine", [this](const json& command) { runs_.refineCommand(command, field_, languages_); });
    commands_.add("cancel", [this](const json&) { runs_.cancel(); });
    commands_.add("insert", [this](const json& command) { Field::insertCommand(field_, command); });
    commands_.add("copy", [](const json& command) {
        if (const auto text = Commands::text(command, "text")) platform::Desktop::pasteboard()->setText(*text);
    });
    commands_.add("voiceFile", [this](const json& command) { voice_->fileCommand(command); });
    // Stopping the main queue makes Startup::run go on to tear the Helper down.
    commands_.add("quit", [](const json&) { platform::MainQueue::shared().stop(); });
}

// Without trust the tap is not attempted and listening_ becomes false.
void Helper::listen() { listening_ = trusted() ? keys_->start() : false; }

void Helper::start() {
    // Pipe::listen queues each command on the main queue, so dispatch runs them there one at a
    // time even though reading happens on this task.
    reading_.start([this](std::stop_token stop) {
        Pipe::listen([this](const json& command) { dispatch(command); }, stop);
    });
    if (trusted()) listening_ = keys_->start();
    announce();
}

std::int64_t Helper::fnUsage() {
    const auto domain = platform::Defaults::suite("com.apple.HIToolbox");
    if (!domain) return -1;
    const auto value = domain->object("AppleFnUsageType");
    if (!value || !value->integer()) return -1;
    return *value->integer();
}

void Helper::announce() {
    const auto availability = runs_.availability();
    // "skillsWhy" is "" whenever skills are available.
    Pipe::say("ready", json{{"accessibility", trusted()},
                            {"keys", listening_},
                            {"skills", availability.ok},
                            {"skillsWhy", availability.why.value_or("")},
                            {"device", runs_.device()->availability().isAvailable()},
                            {"fnUsage", fnUsage()}});
}

namespace Startup {

int run() {
    {
        // The Helper lives only inside this scope; reading_, declared last, is destroyed first, so
        // no command is dispatched into members already gone.
        Helper helper;
        helper.start();
        platform::MainQueue::shared().run();
    }
    // Runs after the Helper is gone, giving queued messages up to exitGrace to be written.
    Pipe::flush(Pipe::exitGrace);
    return 0;
}

}  // namespace Startup
}  // namespace velmoran::helper
