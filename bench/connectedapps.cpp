// The connected apps' readers on what a run meets: Slack's message markup,
// Todoist's task answers, Notion's page text and results, the meeting
// finders' request readers (run for every request the planner offers), the
// hub's finder list (built for every run) and the merged calendar; each
// beside the plain work it stands on.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Apps/CalendlyFinder.hpp"
#include "VelmoranKit/Apps/CalendlyWords.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/MeetFinder.hpp"
#include "VelmoranKit/Apps/MeetWords.hpp"
#include "VelmoranKit/Apps/MergedCalendar.hpp"
#include "VelmoranKit/Apps/NotionApp.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Apps/SlackApp.hpp"
#include "VelmoranKit/Apps/TodoistApp.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"

namespace {

using namespace velmoran;
using nlohmann::json;

const platform::Calendar calendar{"gregorian", "Asia/Seoul", "en_US_POSIX"};

// Only provider and subject are set. Every other Account field keeps its default.
Account account(const std::string& provider) {
    Account out;
    out.provider = provider;
    out.subject = "u-1";
    return out;
}

// Repeats one line of Slack message markup: a user mention, a labelled link with an escaped
// "&amp;", a channel reference and "&lt;"/"&gt;" entities. It then cuts the result to exactly size
// bytes, so the last copy may end in the middle of a token.
std::string markup(std::size_t size) {
    std::string out;
    while (out.size() < size)
        out += "<@U012AB3CD> see <https://docs.example.com/spec?a=1&amp;b=2|the spec> and <#C1|general> &lt;ok&gt; ";
    return out.substr(0, size);
}

void SlackWords(benchmark::State& state) {
    // range(0) is 4000 or 8000, from the registrations at the end of the file.
    const std::string text = markup(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SlackApp::words(text));
}

void SlackAddresses(benchmark::State& state) {
    const std::string text = markup(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(SlackApp::addresses(text));
}

const std::string& todoistAnswer() {
    // Built once per process: 60 tasks whose due day cycles through 18 values (10 + i % 18). All
    // tasks share project "p1", and each content holds a Markdown link.
    static const std::string text = [] {
        json list = json::array();
        for (int i = 0; i < 60; ++i)
            list.push_back({{"id", "t" + std::to_string(i)},
                            {"content", "Call [the vendor](https://x.example/" + std::to_string(i) + ") about prices"},
                            {"due", {{"date", "2026-03-" + std::to_string(10 + i % 18)}}},
                            {"project_id", "p1"},
                            {"checked", false}});
        return json{{"results", list}}.dump();
    }();
    return text;
}

void TodoistParseOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(JSON::read(todoistAnswer()));
}

void TodoistItems(benchmark::State& state) {
    const auto who = account("todoist");
    const TodoistApp::Projects projects{{"p1", "Inbox"}};
    for (auto _ : state) {
        const auto answer = JSON::read(todoistAnswer());
        std::vector<AppItem> items;
        const auto tasks = answer->listed({"results"});
        for (const auto& task : *tasks)
            if (auto item = TodoistApp::item(task, who, projects, calendar)) items.push_back(std::move(*item));
        // Tasks without a due date sort as the distant future, so they go last. stable_sort keeps
        // the answer's order among tasks with equal dates.
        std::stable_sort(items.begin(), items.end(), [](const AppItem& a, const AppItem& b) {
            return a.due.value_or(platform::Date::distantFuture()) < b.due.value_or(platform::Date::distantFuture());
        });
        benchmark::DoNotOptimize(items);
    }
}

void NotionPlain(benchmark::State& state) {
    // Grows to at least 20,000 bytes of lines that mix a heading, bold text, a link, an HTML tag,
    // a table bar and inline code.
    std::string page;
    while (page.size() < 20000) page += "## Plan\n**Ship** the [login fix](https://x.example/a) <b>today</b> | `code`\n";
    for (auto _ : state) benchmark::DoNotOptimize(NotionApp::plain(page));
}

void NotionItems(benchmark::State& state) {
    json list = json::array();
    for (int i = 0; i < 50; ++i)
        list.push_back({{"id", "p" + std::to_string(i)},
                        {"type", "page"},
                        {"title", "Roadmap " + std::to_string(i)},
                        {"url", "https://www.notion.so/p" + std::to_string(i)},
                        {"path", json::array({"Team", "Roadmaps"})},
                        {"highlight", "the next quarter's plan"},
                        {"last_edited_time", "2026-03-01T10:00:00.000Z"}});
    // The 50-page answer is built and parsed once, outside the loop, so only NotionApp::items is
    // timed.
    const auto answer = *JSON::read(json{{"results", list}}.dump());
    const auto who = account("notion");
    for (auto _ : state) benchmark::DoNotOptimize(NotionApp::items(answer, who));
}

const std::vector<std::string>& requests() {
    // 1,000 requests that cycle the 12 texts (i % 12), so each appears 83 or 84 times. Some ask
    // about meetings or bookings; others ask nothing of the kind.
    static const std::vector<std::string> all = [] {
        const std::vector<std::string> some{"next meet link",       "my calendly link",  "send my booking link",
                                            "today's meet links",   "30 min link",       "who booked me next",
                                            "bookings for tomorrow", "fix the login bug", "what's on my calendar today?",
                                            "reply to Tom: thanks",  "내일 회의 링크",      "my event types"};
        std::vector<std::string> out;
        for (int i = 0; i < 1000; ++i) out.push_back(some[static_cast<std::size_t>(i) % some.size()]);
        return out;
    }();
    return all;
}

std::shared_ptr<Connections> hub() {
    // A single hub per process, over a MemoryStore so no keychain file is read. Its config holds
    // the Google and Calendly client IDs and a connector list.
    static const auto made = std::make_shared<Connections>(
        Connections::Config(std::map<std::string, std::string>{{"VLGoogleClientID", "1234-abc.apps.googleusercontent.com"},
                                                               {"VLCalendlyClientID", "abcdefghijklmnop1234"},
                                                               {"VLConnectors", "linear notion jira todoist"}}),
        std::make_shared<MemoryStore>(), ConnectionNet());
    return made;
}

// One loop serves both finders. Each finder is built on the shared hub.
template <class Finder>
void FinderReads(benchmark::State& state) {
    const Finder finder(hub());
    AskedDraft draft;
    draft.language = "en";
    // The date and calendar are set once. Only the draft's text changes between requests.
    draft.now = platform::Date::now();
    draft.calendar = calendar;
    for (auto _ : state)
        for (const auto& text : requests()) {
            draft.text = text;
            benchmark::DoNotOptimize(finder.reads(draft));
        }
    // Items are requests read: 1,000 per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}

void MeetWordsOnly(benchmark::State& state) {
    // The word reader alone over the same 1,000 requests, as the floor for
    // FinderReads<MeetFinder>.
    for (auto _ : state)
        for (const auto& text : requests()) benchmark::DoNotOptimize(MeetWords::read(text));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}

void CalendlyWordsOnly(benchmark::State& state) {
    // The same floor for FinderReads<CalendlyFinder>.
    for (auto _ : state)
        for (const auto& text : requests()) benchmark::DoNotOptimize(CalendlyWords::read(text));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * requests().size()));
}

void HubFinders(benchmark::State& state) {
    const auto connections = hub();
    // Times the finder list built anew on every call, as each run asks for it.
    for (auto _ : state) benchmark::DoNotOptimize(connections->finders());
}

// Phone and account events over seven days, some of them the same meeting.
class Phone final : public CalendarSource, public EventsSource {
public:
    // No busy intervals at all. Only the event list matters to the merge.
    std::vector<DateInterval> busy(platform::Date, platform::Date, std::stop_token) override { return {}; }
    // Returns the whole list whatever range is asked for, so the merge itself must keep to the
    // window.
    std::vector<CalendarEvent> events(platform::Date, platform::Date, std::stop_token) override { return list; }
    std::vector<CalendarEvent> list;
};

class Accounts final : public AccountCalendars {
public:
    std::string app() const override { return "google-calendar"; }
    // Every account event is reported as reachable by its own account.
    AccountReach reach(const OnPhone&) const override { return AccountReach::own; }
    std::vector<AccountEvent> events(platform::Date, platform::Date, bool, const OnPhone&,
                                     std::stop_token) const override {
        return list;
    }
    std::vector<AccountEvent> list;
};

class Keys final : public PhoneEventKeys {
public:
    std::set<std::string> names(const std::string&) const override { return {}; }
    // The kept set stays empty here, so no phone event is matched by key.
    std::set<std::string> keys(platform::Date, platform::Date) const override { return kept; }
    std::set<std::string> kept;
};

void MergedEvents(benchmark::State& state) {
    const auto start = platform::Date::now();
    auto phone = std::make_shared<Phone>();
    auto accounts = std::make_shared<Accounts>();
    auto keys = std::make_shared<Keys>();
    // 7 and 500 share no factor, so (i * 7) % 500 visits each slot from 0 to 499 once. Events
    // start 1,200 s apart and last 1,800 s, so neighbours overlap. The last starts at 598,800 s,
    // inside the seven days.
    for (int i = 0; i < 500; ++i)
        phone->list.push_back({"Phone " + std::to_string(i), start.adding(1200.0 * ((i * 7) % 500)),
                               start.adding(1200.0 * ((i * 7) % 500) + 1800), false, "", std::nullopt});
    for (int i = 0; i < 1500; ++i) {
        AccountEvent event;
        // i % 1200 repeats uids 0 to 299 for i from 1,200 to 1,499. That gives 300 uids carried by
        // two account events each.
        event.uid = "uid-" + std::to_string(i % 1200);
        // 11 and 1,500 share no factor, so each 400-second slot is used once. The starts span 0 to
        // 599,600 s, with 30-minute events overlapping their neighbours.
        event.event = {"Account " + std::to_string(i), start.adding(400.0 * ((i * 11) % 1500)),
                       start.adding(400.0 * ((i * 11) % 1500) + 1800), false, "", std::nullopt};
        accounts->list.push_back(event);
    }
    MergedCalendar merged(phone, keys, {accounts}, calendar);
    // The window is 7 × 86,400 = 604,800 s from start, which covers every phone and account event
    // built above.
    for (auto _ : state) benchmark::DoNotOptimize(merged.events(start, start.adding(7 * 86400.0), {}));
}

void SortOnly(benchmark::State& state) {
    const auto start = platform::Date::now();
    std::vector<CalendarEvent> events;
    // 13 and 2,000 share no factor, so the 2,000 starts are a scrambled order of the slots 0, 300,
    // … 599,700 s.
    for (int i = 0; i < 2000; ++i)
        events.push_back({"Event", start.adding(300.0 * ((i * 13) % 2000)), start.adding(300.0 * ((i * 13) % 2000) + 1800),
                          false, "", std::nullopt});
    for (auto _ : state) {
        // Sorting a fresh copy means every iteration starts from the same unsorted order. The copy
        // is part of the timed work.
        auto copy = events;
        std::stable_sort(copy.begin(), copy.end(),
                         [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
        benchmark::DoNotOptimize(copy);
    }
}

}  // namespace

// Two sizes show whether the cost grows in step with the markup's length.
BENCHMARK(SlackWords)->Arg(4000)->Arg(8000);
BENCHMARK(SlackAddresses)->Arg(4000)->Arg(8000);
BENCHMARK(TodoistParseOnly);
BENCHMARK(TodoistItems);
BENCHMARK(NotionPlain);
BENCHMARK(NotionItems);
BENCHMARK(FinderReads<MeetFinder>);
BENCHMARK(MeetWordsOnly);
BENCHMARK(FinderReads<CalendlyFinder>);
BENCHMARK(CalendlyWordsOnly);
BENCHMARK(HubFinders);
BENCHMARK(MergedEvents);
BENCHMARK(SortOnly);
