// Reading a tracker's search answer into items: 100 issues in about 600 KB,
// as Jira's and Linear's servers send them with long descriptions, beside the
// JSON reading of the same answer alone.
#include <string>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Calendar.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/JiraApp.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"

namespace {

using namespace velmoran;
using nlohmann::json;

// 100 descriptions of 5,800 characters each come to 580,000 bytes, most of the answer's size.
constexpr int issues = 100;
const std::string filler(5'800, 'x');

// Built once on first use: an object whose "issues" array holds 100 issues. Each issue has a key,
// a self link and a nested "fields" object, with the status carrying a category key.
const std::string& jiraAnswer() {
    static const std::string text = [] {
        json list = json::array();
        for (int i = 1; i <= issues; ++i)
            list.push_back({{"key", "ENG-" + std::to_string(i)},
                            {"self", "https://acme.atlassian.net/rest/api/3/issue/" + std::to_string(i)},
                            {"fields",
                             {{"summary", "Fix the login page " + std::to_string(i)},
                              {"description", filler},
                              {"status", {{"name", "In Progress"}, {"statusCategory", {{"key", "indeterminate"}}}}},
                              {"assignee", {{"displayName", "Mina Park"}}},
                              {"duedate", "2026-03-09"},
                              {"updated", "2026-03-01T10:00:00.000+09:00"},
                              {"project", {{"key", "ENG"}, {"name", "Engine"}}}}}});
        return json{{"issues", list}}.dump();
    }();
    return text;
}

// Same 100 issues in a flat shape with no nested fields object. The id ends in 100000000000 + i, a
// 12-digit number (i = 1 gives 100000000001).
const std::string& linearAnswer() {
    static const std::string text = [] {
        json list = json::array();
        for (int i = 1; i <= issues; ++i)
            list.push_back({{"id", "0f3a9c6e-aaaa-bbbb-cccc-" + std::to_string(100000000000 + i)},
                            {"identifier", "ENG-" + std::to_string(i)},
                            {"title", "Fix the login page " + std::to_string(i)},
                            {"description", filler},
                            {"status", "In Progress"},
                            {"statusType", "started"},
                            {"assignee", "Mina Park"},
                            {"dueDate", "2026-03-09"},
                            {"url", "https://linear.app/acme/issue/ENG-" + std::to_string(i)},
                            {"updatedAt", "2026-03-01T10:00:00.000Z"},
                            {"team", "Engine"}});
        return json{{"issues", list}}.dump();
    }();
    return text;
}

// Account shared by both item readers; only provider, subject and place are set.
Account account() {
    Account out;
    out.provider = "acme";
    out.subject = "user@cloud-1";
    out.place = "acme.atlassian.net";
    return out;
}

// A fixed Gregorian calendar in UTC is passed to both readers, so results do not depend on the
// machine's zone or locale.
const platform::Calendar calendar{"gregorian", "UTC", "en_US_POSIX"};

// Only parses. Bytes processed are iterations times text length, the same count the items
// benchmarks report, so their throughputs compare directly.
void ReadOnly(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(JSON::read(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void JiraItems(benchmark::State& state) {
    const auto who = account();
    // The parse is inside the loop, so this time covers JSON reading plus the conversion to items;
    // subtracting JiraReadOnly leaves the conversion.
    for (auto _ : state) benchmark::DoNotOptimize(JiraApp::items(*JSON::read(jiraAnswer()), who, calendar));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jiraAnswer().size()));
}

void LinearItems(benchmark::State& state) {
    const auto who = account();
    for (auto _ : state) benchmark::DoNotOptimize(LinearApp::items(*JSON::read(linearAnswer()), who, calendar));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * linearAnswer().size()));
}

// Wrappers give the shared ReadOnly the one-argument shape that BENCHMARK registers.
void JiraReadOnly(benchmark::State& state) { ReadOnly(state, jiraAnswer()); }
void LinearReadOnly(benchmark::State& state) { ReadOnly(state, linearAnswer()); }

}  // namespace

// Each read-only benchmark is registered just before the items benchmark for the same answer.
BENCHMARK(JiraReadOnly);
BENCHMARK(JiraItems);
BENCHMARK(LinearReadOnly);
BENCHMARK(LinearItems);
