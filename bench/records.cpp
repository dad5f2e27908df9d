// The diagnostics journal: what `note` costs its caller with four threads
// noting at once, a write of the keyboard's full byte budget, and the report
// read and rendered over full files. The histories: masking a kept text, a
// load of a 600-line history and an append to a long one. Snippets: the
// shortcut look-up made at each keystroke and a fill full of tokens. The
// clipboard: preparing large copied pictures, with the heap the allocator
// holds afterwards, and an add to a full history.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Records/Diagnostics.hpp"
#include "VelmoranKit/Records/DiagnosticsReport.hpp"
#include "VelmoranKit/Records/HistoryGuard.hpp"
#include "VelmoranKit/Records/HistoryLog.hpp"
#include "VelmoranKit/Records/ClipboardStore.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"
#include <malloc.h>
#include "Platform/Foundation/Random.hpp"

namespace velmoran {
namespace {

// A fresh VELMORAN_HOME for the whole run.
const std::filesystem::path& home() {
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmoran-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        setenv("VELMORAN_HOME", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return made;
}

const std::map<std::string, std::string>& fullTags() {
    static const std::map<std::string, std::string> tags = [] {
        std::map<std::string, std::string> made;
        for (int i = 0; i < 6; ++i) made["tag" + std::to_string(i)] = std::string(64, 'v');
        return made;
    }();
    return tags;
}

// Fills the keyboard's files to their limits: 50 sessions, 200 events.
Diagnostics& fullKeyboardJournal() {
    static Diagnostics* journal = [] {
        home();
        auto* made = new Diagnostics(1);
        made->configure(true, Diagnostics::Writer::keyboard);
        for (int i = 0; i < 50; ++i) {
            made->loading(i, i, true);
            made->willAppear(i, i + 0.1, std::string("emailAddress"), false);
            made->traitsChanged({"dark", "compact", "regular", "accessibility"}, false);
        }
        for (int i = 0; i < 200; ++i) made->note("bench.event." + std::to_string(i), {{"a", i}, {"b", 2}}, fullTags());
        made->flush();
        return made;
    }();
    return *journal;
}

void BM_NoteFromFourThreads(benchmark::State& state) {
    static Diagnostics* journal = nullptr;
    if (state.thread_index() == 0) {
        home();
        journal = new Diagnostics(2);
        journal->configure(true, Diagnostics::Writer::app);
    }
    for (auto _ : state) journal->note("rail.open", {{"ms", 12.5}}, {{"skill", "auto"}});
    if (state.thread_index() == 0) {
        delete journal;
        journal = nullptr;
    }
}
BENCHMARK(BM_NoteFromFourThreads)->Threads(4)->UseRealTime();

void BM_WriteFullKeyboardFiles(benchmark::State& state) {
    auto& journal = fullKeyboardJournal();
    for (auto _ : state) {
        journal.note("bench.urgent", {{"i", 1}}, fullTags(), true);
        journal.flush();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(*Diagnostics::folder() / "keyboard-events.jsonl") +
                                                      std::filesystem::file_size(*Diagnostics::folder() / "keyboard-sessions.jsonl")));
}
BENCHMARK(BM_WriteFullKeyboardFiles);

void BM_ReportReadAndText(benchmark::State& state) {
    fullKeyboardJournal();
    for (auto _ : state) {
        auto report = DiagnosticsReport::read(Diagnostics::folder());
        benchmark::DoNotOptimize(report.text("1", "bench", "on"));
    }
}
BENCHMARK(BM_ReportReadAndText);

std::string prose(bool secrets) {
    std::string text;
    int i = 0;
    while (text.size() < 4000) {
        text += "The meeting moved to Thursday, so please send the notes before noon. ";
        if (secrets && ++i % 8 == 0) text += "key sk-proj-Abc123def456Ghi789jkl012Mno card 4111 1111 1111 1111 code is 482913. ";
    }
    return text.substr(0, 4000);
}

void BM_MaskProse(benchmark::State& state) {
    const std::string text = prose(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(HistoryGuard::masked(text));
}
BENCHMARK(BM_MaskProse)->Arg(0)->Arg(1);

std::shared_ptr<HistoryLog<RunRecord>> filledLog(const std::string& folder, int records) {
    auto log = HistoryLog<RunRecord>::runs(home() / folder);
    log->removeAll();
    for (int i = 0; i < records; ++i) {
        log->add(RunRecord(platform::uuidString(), platform::Date::now(), "auto", "Auto", prose(false).substr(0, 300),
                           "out", RunRecord::Outcome::result, {"gmail"}, std::nullopt),
                 ClipRetention::month);
    }
    return log;
}

void BM_HistoryLoad600(benchmark::State& state) {
    auto log = filledLog("load", 600);
    const auto file = std::filesystem::path(log->url());
    const auto bytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        state.ResumeTiming();
        benchmark::DoNotOptimize(log->load(platform::Date::now(), ClipRetention::month));
    }
}
BENCHMARK(BM_HistoryLoad600);

void BM_HistoryAddTo500(benchmark::State& state) {
    auto log = filledLog("add", 500);
    const RunRecord record(platform::uuidString(), platform::Date::now(), "auto", "Auto", "in", "out",
                           RunRecord::Outcome::result, {}, std::nullopt);
    for (auto _ : state) log->add(record, ClipRetention::month);
}
BENCHMARK(BM_HistoryAddTo500);

void BM_ShortcutMatchPerKeystroke(benchmark::State& state) {
    std::vector<Snippet> snippets;
    for (int i = 0; i < 500; ++i)
        snippets.push_back(Snippet{platform::uuidString(), "s", "t", "sc" + std::to_string(i), Snippet::Kind::reply});
    const SnippetShortcuts shortcuts(snippets);
    const std::string before = prose(false) + " sc499";
    for (auto _ : state) benchmark::DoNotOptimize(shortcuts.match(before));
}
BENCHMARK(BM_ShortcutMatchPerKeystroke);

void BM_FillHundredTokens(benchmark::State& state) {
    std::string text;
    const char* tokens[] = {"{date}", "{time}", "{day}", "{clipboard}", "{cursor}"};
    for (int i = 0; text.size() < 4000; ++i) text += std::string(tokens[i % 5]) + " and some words between ";
    const Snippet snippet{platform::uuidString(), "s", text.substr(0, 4000), "", Snippet::Kind::template_};
    for (auto _ : state)
        benchmark::DoNotOptimize(SnippetFill::fill(snippet, platform::Date::now(), "en_US", std::string("copied")));
}
BENCHMARK(BM_FillHundredTokens);

PictureImage benchImage(int width, int height, bool alpha) {
    PictureImage image{width, height, alpha, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>((i * 7) % 251);
    if (!alpha)
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

void BM_PreparePicture(benchmark::State& state) {
    const bool png = state.range(0) != 0;
    const auto bytes = png ? *ClipPictures::encode(benchImage(3000, 1000, true), ClipPictures::png, 1, 1)
                           : *ClipPictures::encode(benchImage(4000, 3000, false), ClipPictures::jpeg, 0.9, 1);
    for (auto _ : state) benchmark::DoNotOptimize(ClipPictures::prepare(bytes, png ? ClipPictures::png : ClipPictures::jpeg));
    const auto heap = mallinfo2();
    state.counters["heapMiB"] = static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0;
}
BENCHMARK(BM_PreparePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ClipboardAddToFullHistory(benchmark::State& state) {
    ClipboardStore store(home() / "clipboard");
    store.removeAll();
    const std::string text = prose(false);
    for (int i = 0; i < 500; ++i) store.add(std::to_string(i) + text, platform::Date::now(), ClipRetention::month);
    int i = 0;
    for (auto _ : state) store.add("new " + std::to_string(i++) + text, platform::Date::now(), ClipRetention::month);
}
BENCHMARK(BM_ClipboardAddToFullHistory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmoran
