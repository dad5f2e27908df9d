// The web-search and music readers per request beside the shared find reader
// over the same mixed requests (the planner offers every request to each),
// and the open-in-app link check beside one bare parse of the same link.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Apps/URLText.hpp"
#include "VelmoranKit/Find/FindSource.hpp"
#include "VelmoranKit/Find/GoogleSearch.hpp"
#include "VelmoranKit/Find/MusicFinder.hpp"
#include "VelmoranKit/Find/OpenLinks.hpp"

namespace {

using namespace velmoran;

// 1,000 short requests: searches, songs, find requests and plain writing.
const std::vector<std::string>& requests() {
    // 14 seeds cycled up to 1000 requests, built once and kept.
    static const std::vector<std::string> all = [] {
        const std::vector<std::string> seeds{"search google for best ramen",
                                             "구글에서 맛집 추천 검색해줘",
                                             "what's playing",
                                             "song link please",
                                             "find the roadmap in my notion",
                                             "노션에서 회의록 찾아줘",
                                             "google maps cafes near me",
                                             "tell ana i'm running late",
                                             "이 노래 뭐지",
                                             "fix this paragraph please",
                                             "status of ENG-123",
                                             "search best ramen on google",
                                             "내일 3시에 회의 잡아줘",
                                             "link to this song"};
        std::vector<std::string> out;
        for (int i = 0; out.size() < 1000; ++i)
            out.push_back(seeds[i % seeds.size()] + (i % 3 == 0 ? "" : " " + std::to_string(i)));
        return out;
    }();
    return all;
}

// Times one read per iteration, stepping through the 1000 requests and wrapping back to the first,
// so each iteration costs one request.
template <class Read>
void perRequest(benchmark::State& state, Read read) {
    const auto& all = requests();
    std::size_t i = 0;
    for (auto _ : state) {
        // The result is kept from the optimizer so the read is not dropped.
        benchmark::DoNotOptimize(read(all[i]));
        i = (i + 1) % all.size();
    }
}

void GoogleSearchWords(benchmark::State& state) {
    perRequest(state, [](const std::string& text) { return GoogleSearch::words(text); });
}
void MusicFinderAsks(benchmark::State& state) {
    perRequest(state, [](const std::string& text) { return MusicFinder::asks(text); });
}
void FindGrammarRead(benchmark::State& state) {
    // A function-local static, built once on the first run and shared by all later runs of this
    // benchmark.
    static const FindGrammar notion{{"notion", "노션"}, {"page", "페이지"}, false, std::nullopt};
    perRequest(state, [](const std::string& text) { return notion.read(text, "notion"); });
}

// Six app and link pairs, one link per app name.
const std::vector<std::pair<std::string, std::string>>& links() {
    static const std::vector<std::pair<std::string, std::string>> all{
        {"github", "https://github.com/acme/app/issues/482"},
        {"jira", "https://acme.atlassian.net/browse/ENG-12"},
        {"maps", "https://www.google.com/maps/search/?api=1&query=Blue%20Bottle"},
        {"google", "https://www.google.com/search?q=best%20ramen"},
        {"notion", "https://www.notion.so/Roadmap-0123456789abcdef"},
        {"gmail", "http://mail.google.com/mail/u/0/"},
    };
    return all;
}

void OpenLinksAllows(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        // Steps through the six pairs in turn, like the request readers, and checks each link
        // against its own app.
        const auto& [app, url] = links()[i];
        benchmark::DoNotOptimize(OpenLinks::allows(url, app));
        i = (i + 1) % links().size();
    }
}
void URLPartsParse(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        // The same links, parsed only, without the check.
        benchmark::DoNotOptimize(URLParts::parse(links()[i].second));
        i = (i + 1) % links().size();
    }
}

}  // namespace

// Registered outside the anonymous namespace, by the names of the functions declared inside it.
BENCHMARK(GoogleSearchWords);
BENCHMARK(MusicFinderAsks);
BENCHMARK(FindGrammarRead);
BENCHMARK(OpenLinksAllows);
BENCHMARK(URLPartsParse);
