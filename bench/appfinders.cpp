// The app finders' readers per request: the planner offers every request to
// each of the eleven app finders, so a request costs eleven readings; beside
// them, the shared find reader of one grammar over the same requests.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/ConnectionsFind.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"

namespace {

using namespace velmoran;

// Built once: 1000 texts cycling through the 14 seeds. Whenever i % 3 is not 0, " " plus i % 97 is
// appended, so i=1 gives "my open PRs 1" and i=3 stays bare.
const std::vector<std::string>& requests() {
    static const std::vector<std::string> all = [] {
        const std::vector<std::string> seeds{
            "#482", "my open PRs", "ENG-12 status", "find the roadmap in my notion", "노션에서 회의록 찾아줘",
            "what's due in linear this week", "acme/app#12 link", "slack messages from ana today",
            "tell ana i'm running late", "fix this paragraph please", "구글 드라이브 예산 파일", "my todoist tasks",
            "search google for best ramen", "onedrive budget file"};
        std::vector<std::string> out;
        for (int i = 0; out.size() < 1000; ++i)
            out.push_back(seeds[i % seeds.size()] + (i % 3 == 0 ? "" : " " + std::to_string(i % 97)));
        return out;
    }();
    return all;
}

// The date is taken once, when the drafts are built, and the language is always "en".
std::vector<AskedDraft> drafts() {
    std::vector<AskedDraft> out;
    for (const auto& text : requests()) {
        AskedDraft draft;
        draft.text = text;
        draft.language = "en";
        draft.now = platform::Date::now();
        draft.calendar = platform::Calendar{"gregorian", "Asia/Seoul", "en_US_POSIX"};
        out.push_back(std::move(draft));
    }
    return out;
}

// One AppFinder is made for each AppAsks::table() row, all sharing the hub and its reads. Each
// iteration offers one request to every finder, then moves cyclically to the next request.
void AppFinderReads(benchmark::State& state) {
    auto hub = std::make_shared<Connections>(Connections::Config(), std::make_shared<MemoryStore>(), ConnectionNet());
    auto reads = std::make_shared<ConnectionsFind>(hub);
    std::vector<AppFinder> finders;
    for (const auto& row : AppAsks::table()) finders.emplace_back(row.app, hub, reads);
    const auto asked = drafts();
    std::size_t i = 0;
    for (auto _ : state) {
        for (const auto& finder : finders) benchmark::DoNotOptimize(finder.reads(asked[i]));
        i = (i + 1) % asked.size();
    }
}

// One grammar built from the "notion" and "page" words, in English and Korean. Each iteration
// reads a single request, in the same cycle as above.
void FindGrammarReadPerRequest(benchmark::State& state) {
    static const FindGrammar notion{{"notion", "노션"}, {"page", "페이지"}, false, std::nullopt};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(notion.read(requests()[i], "notion"));
        i = (i + 1) % requests().size();
    }
}

}  // namespace

BENCHMARK(AppFinderReads);
BENCHMARK(FindGrammarReadPerRequest);
