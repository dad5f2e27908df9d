// The pipe's hot path: every streamed "partial" of a run is encoded and
// written whole under the write lock.
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranHelper/Pipe.hpp"

namespace {

using nlohmann::json;
namespace Pipe = velmoran::helper::Pipe;

// About 4 KB of text with the things that need care: quotes, slashes, line
// breaks and characters beyond ASCII.
std::string partialText() {
    const std::string piece = "Dear Ana, the \"Q3\" report/plan is ready — see the notes.\nCafé at 10? ✓ ";
    std::string text;
    while (text.size() < 4096) text += piece;
    return text;
}

// Output goes to /dev/null for the whole program run.
int redirectToNull() {
    static const int fd = [] {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        Pipe::setOutput(null);
        return null;
    }();
    return fd;
}

void encodePartial(benchmark::State& state) {
    const std::string text = partialText();
    for (auto _ : state) {
        auto line = Pipe::encode("run", {{"event", "partial"}, {"run", 7}, {"text", text}});
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(encodePartial);

void sayPartial(benchmark::State& state) {
    redirectToNull();
    const std::string text = partialText();
    for (auto _ : state) {
        Pipe::say("run", {{"event", "partial"}, {"run", 7}, {"text", text}});
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(sayPartial);
BENCHMARK(sayPartial)->Threads(4);

void parseRunCommand(benchmark::State& state) {
    const std::string line =
        json{{"type", "refine"}, {"skill", "polish"}, {"kind", "shorter"}, {"text", partialText()}}.dump();
    for (auto _ : state) {
        auto command = Pipe::parseLine(line);
        benchmark::DoNotOptimize(command);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(parseRunCommand);

}  // namespace
