#pragma once
// The helper's start-up and command dispatch: the process-wide objects (the
// key watcher, the runs, dictation, the held field, the user's languages),
// the key watcher's callbacks turned into messages, every command of the
// line protocol turned into its action, and "ready".
//
// Everything here lives on the main thread: commands and key callbacks
// arrive on the main queue one at a time.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Runtime/TaskGroup.hpp"
#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Field.hpp"
#include "VelmoranHelper/Keys.hpp"
#include "VelmoranHelper/Runs.hpp"
#include "VelmoranHelper/Voice.hpp"

namespace velmoran::helper {

class Helper {
public:
    // The objects in their first state, the callbacks set and every command
    // registered. Nothing is started.
    Helper();

    // Starts reading commands on a thread of its own, starts the key watcher
    // when the process is trusted for Accessibility, and announces "ready".
    void start();

    // Sends "ready" with the helper's state.
    void announce();
    // Handles one command.
    void dispatch(const nlohmann::json& command) const { commands_.dispatch(command); }

    // The integer under "AppleFnUsageType" in the "com.apple.HIToolbox"
    // domain; -1 when it is absent or not an integer.
    static std::int64_t fnUsage();

private:
    void setCallbacks();
    void registerCommands();
    // The "start" command and start-up's own step: the tap when trusted.
    void listen();

    Commands commands_;
    std::shared_ptr<Keys> keys_;
    Runs runs_;
    std::shared_ptr<Voice> voice_;
    std::optional<Field> field_;
    std::vector<std::string> languages_{"en"};
    bool listening_ = false;
    // Last: the reading of commands stops before anything it dispatches to goes.
    platform::TaskGroup reading_;
};

namespace Startup {
// The helper's whole life after main's first steps: start-up, then the main
// run loop until "quit" or the end of input; then every object goes in
// order (each group cancelling and waiting for its work within its limit)
// and the messages still queued get their grace. Gives the exit status.
int run();
}  // namespace Startup

}  // namespace velmoran::helper
