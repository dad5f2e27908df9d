/*
 * Gives record tests raw file access and a Diagnostics journal whose clock, memory reading,
 * processor reading and main queue are objects the test holds and can change. The members are
 * built in declaration order before the constructor calls make. make can be called again to start
 * a fresh journal over the same home, clock and readings. Tests move time only through advance,
 * which drains the journal's queue on both sides of the clock step.
 */
#pragma once
// A journal on a manual clock with pretend memory and processor readings,
// over a fresh home directory, and small helpers to read its files.
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Runtime/Clock.hpp"
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::testing {

// A file that cannot be opened reads as an empty string.
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates missing parent folders and replaces any earlier content.
inline void putFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Every line of a record file as JSON; fails the test on a line that is not.
inline std::vector<nlohmann::json> jsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> lines;
    const std::string text = fileText(file);
    if (!text.empty()) {
        EXPECT_EQ(text.back(), '\n') << file;
    }
    // Splits on newlines. A trailing newline ends the loop without an empty entry: for the text a,
    // newline, b, newline, it reads a, then b, then stops at the end. An empty line in the middle
    // fails to parse and fails the test.
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        auto line = text.substr(at, end - at);
        at = end + 1;
        // Parsing without exceptions turns a bad line into a discarded value, which is still
        // pushed so the count matches the file.
        auto parsed = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(parsed.is_discarded()) << line.substr(0, 200);
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// The mutex guards both readings, which the setters and the journal's reader functions both touch.
struct PretendProcess {
    mutable std::mutex mutex;
    std::optional<Diagnostics::Memory> memory = Diagnostics::Memory{100, 120, 0};
    std::optional<Diagnostics::Use> use = Diagnostics::Use{2, 10, 0};

    void setMemory(std::optional<Diagnostics::Memory> value) {
        std::lock_guard lock(mutex);
        memory = value;
    }
    void setUse(std::optional<Diagnostics::Use> value) {
        std::lock_guard lock(mutex);
        use = value;
    }
};

class JournalFixture {
public:
    explicit JournalFixture(std::int32_t pid = 4242) : pid(pid) { make(); }

    void make() {
        // The previous journal is destroyed before the new one is built with the same pid.
        journal.reset();
        Diagnostics::Options options;
        options.clock = clock;
        // Each reader holds its own share of process, so the readings stay valid for as long as
        // the journal keeps the reader.
        options.readMemory = [process = process] {
            std::lock_guard lock(process->mutex);
            return process->memory;
        };
        options.readUse = [process = process] {
            std::lock_guard lock(process->mutex);
            return process->use;
        };
        options.processStart = [] { return std::optional<double>(0.5); };
        options.mainQueue = main.get();
        journal = std::make_unique<Diagnostics>(pid, options);
    }

    // Moves the clock and lets the journal's queue take in what fell due.
    void advance(double seconds) {
        settle();
        // The seconds are converted to the clock's own duration, truncating toward zero.
        clock->advance(std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds)));
        settle();
    }
    // The queue has done everything handed to it so far.
    void settle() { (void)journal->held(); }

    // Requires Diagnostics::folder to have a value.
    std::filesystem::path folder() const { return *Diagnostics::folder(); }
    std::filesystem::path file(const char* name) const { return folder() / name; }

    // Declared first so it is destroyed last, after the journal and its queue.
    TempHome home;
    std::int32_t pid;
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<PretendProcess> process = std::make_shared<PretendProcess>();
    std::unique_ptr<platform::MainQueue> main = std::make_unique<platform::MainQueue>();
    // Declared last so it is destroyed first, while the main queue it points to still exists; make
    // builds it, not the initializer.
    std::unique_ptr<Diagnostics> journal;
};

}  // namespace velmoran::testing
