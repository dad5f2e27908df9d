// How long the helper takes from being started to its first "ready" line,
// beside the same measure for a C++ program that does nothing but print one
// line: the difference is what start-up itself costs.
//
// The baseline is this very program: started with VELMORAN_BENCH_ONE_LINE
// set, it prints one line before main and ends, so it pays only for being
// loaded (which, linked with the kit, is no less than the helper pays).
// The helper is VELMORAN_HELPER_BINARY, else the one built beside the bench.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

constexpr const char* oneLineVariable = "VELMORAN_BENCH_ONE_LINE";

// The trivial program: runs before main when asked to, and never returns.
[[maybe_unused]] const bool printedOneLine = [] {
    if (std::getenv(oneLineVariable) == nullptr) return false;
    std::puts("{\"type\":\"ready\"}");
    std::fflush(stdout);
    std::_Exit(0);
}();

std::string selfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::string helperPath() {
    if (const char* path = std::getenv("VELMORAN_HELPER_BINARY"); path != nullptr && *path != '\0') return path;
    return (std::filesystem::path(selfPath()).parent_path().parent_path() / "VelmoranHelper").string();
}

// Starts `program`, reads its first line, then closes its input and waits for
// it to end (outside the timed part). False when no line came.
bool firstLine(benchmark::State& state, const std::string& program, const std::vector<std::string>& extraEnv) {
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return false;

    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    for (const auto& extra : extraEnv) entries.push_back(extra);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    bool gotLine = false;
    if (spawned == 0) {
        char c;
        while (::read(fromChild[0], &c, 1) == 1) {
            if (c == '\n') {
                gotLine = true;
                break;
            }
        }
    }
    state.PauseTiming();
    ::close(toChild[1]);  // end of input ends the helper
    ::close(fromChild[0]);
    if (spawned == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    state.ResumeTiming();
    return gotLine;
}

void helperFirstReady(benchmark::State& state) {
    const std::string helper = helperPath();
    char home[] = "/tmp/velmoran-bench-XXXXXX";
    if (::mkdtemp(home) == nullptr) {
        state.SkipWithError("no temporary home");
        return;
    }
    for (auto _ : state) {
        if (!firstLine(state, helper, {std::string("VELMORAN_HOME=") + home})) {
            state.SkipWithError(("no ready line from " + helper).c_str());
            break;
        }
    }
    std::filesystem::remove_all(home);
}
BENCHMARK(helperFirstReady)->Unit(benchmark::kMillisecond)->UseRealTime();

void trivialProgramOneLine(benchmark::State& state) {
    const std::string self = selfPath();
    for (auto _ : state) {
        if (!firstLine(state, self, {std::string(oneLineVariable) + "=1"})) {
            state.SkipWithError("no line from the trivial program");
            break;
        }
    }
}
BENCHMARK(trivialProgramOneLine)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
