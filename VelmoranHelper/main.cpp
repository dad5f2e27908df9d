// The helper process: driven by the desktop app over standard input and
// output, one JSON object per line.
#include <csignal>
#include <memory>

#include "VelmoranHelper/Diagnostics.hpp"
#include "VelmoranHelper/Startup.hpp"
#include "VelmoranHelper/TestMode.hpp"

using velmoran::helper::TestMode;
using velmoran::helper::TestModeRefused;

int main() {
    // A desktop app that goes away must not take the helper down mid-write;
    // the write fails instead and the end of input ends the process cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    velmoran::helper::Diagnostics::install();

    // Only with VELMORAN_SIMULATION set: scripted stand-ins and the control
    // socket, for the helper's whole run. A directory it may not use ends
    // the helper before it says anything.
    std::unique_ptr<TestMode> testMode;
    try {
        testMode = TestMode::fromEnvironment();
    } catch (const TestModeRefused&) {
        return TestMode::refusedStatus;
    }

    return velmoran::helper::Startup::run();
}
