// The helper process: driven by the desktop app over standard input and
// output, one JSON object per line.
#include <csignal>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/MainQueue.hpp"
#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Pipe.hpp"

using velmoran::helper::Commands;
namespace Pipe = velmoran::helper::Pipe;

int main() {
    // A desktop app that goes away must not take the helper down mid-write;
    // the write fails instead and the end of input ends the process cleanly.
    std::signal(SIGPIPE, SIG_IGN);

    // Lives as long as the process: main never returns.
    static Commands commands;
    commands.add("quit", [](const nlohmann::json&) { Pipe::exit(0); });

    std::thread([] { Pipe::listen([](const nlohmann::json& command) { commands.dispatch(command); }); })
        .detach();

    // Start-up continues here: the key watcher, then the first "ready".

    velmoran::platform::MainQueue::shared().run();
    Pipe::exit(0);
}
