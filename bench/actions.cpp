// The actions per call: the desk confirming a fresh proposal over a ledger of
// 500 entries with a performer that answers at once, beside one ledger update
// alone (the desk makes two per confirmation: the note and the receipt); the
// event and reminder readers per request; an event proposal per call.
#include <filesystem>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Doing/EventAction.hpp"
#include "VelmoranKit/Doing/ReminderAction.hpp"

namespace {

using namespace velmoran;
using platform::Date;

// One fixed Date, shared by every proposal, receipt and ledger time in these runs.
const Date now{800000000};

// A performer that does no work: it reads nothing, proposes an empty proposal, returns a receipt
// at once, never reports a prior run, and has an empty undo. That leaves the desk and the ledger
// as what gets timed.
class InstantPerformer : public ActionPerformer {
public:
    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft&) const override { return std::nullopt; }
    Proposal propose(const ActionAsk&, const ActionContext&, std::stop_token) override { return {}; }
    ActionReceipt perform(const Proposal& proposal, std::stop_token) override {
        return ActionReceipt(proposal.id, kind_.id, "calendar", "token", "Lunch with Mina", std::nullopt, now);
    }
    std::optional<ActionReceipt> alreadyDone(const Proposal&, Date, std::stop_token) override { return std::nullopt; }
    void undo(const ActionReceipt&, std::stop_token) override {}

private:
    // Carries the same kind id, "calendar.event", that fresh() proposals and seed() receipts use.
    ActionKind kind_{"calendar.event", "calendar", {}, 600};
};

// A new uuid on each call makes every proposal new to the ledger. The span lasts 3600 seconds, one
// hour.
Proposal fresh() {
    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = "calendar.event";
    proposal.app = "calendar";
    proposal.fields = {{"title", Proposal::Text{"Lunch with Mina"}, true, false, false, std::nullopt},
                       {"when", Proposal::Span{now, now.adding(3600), false, "Asia/Seoul"}, true, false, false, {}}};
    proposal.madeAt = now;
    return proposal;
}

// mkdtemp needs a writable char array, which it fills in. The destructor deletes the folder and
// everything in it.
struct Folder {
    std::filesystem::path path;
    Folder() {
        char name[] = "/tmp/velmoran-bench-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

// Clears the ledger and writes exactly 500 done entries, each with its own id. Their times step
// back one second per entry, via now.adding(-i).
void seed(const ActionLedger& ledger) {
    ledger.update(now, [](std::vector<ActionLedger::Entry>& entries) {
        entries.clear();
        for (int i = 0; i < 500; ++i) {
            const Proposal proposal = fresh();
            entries.push_back({proposal.id, ActionLedger::Entry::State::done, now.adding(-i),
                               std::nullopt,
                               ActionReceipt(proposal.id, "calendar.event", "calendar", "t", "Lunch", std::nullopt, now),
                               std::nullopt});
        }
    });
}

// Seeding and building the proposal happen with timing paused, so only confirm() is measured.
// Reseeding on every iteration puts the ledger back to 500 entries, undoing what the previous
// confirmation added.
void BM_ConfirmOver500Entries(benchmark::State& state) {
    Folder folder;
    auto ledger = std::make_shared<ActionLedger>(folder.path);
    ActionDesk desk({std::make_shared<InstantPerformer>()}, ledger, [] { return now; });
    for (auto _ : state) {
        state.PauseTiming();
        seed(*ledger);
        const Proposal proposal = fresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(desk.confirm(proposal));
    }
}
BENCHMARK(BM_ConfirmOver500Entries)->Unit(benchmark::kMillisecond);

// A no-op update times one ledger read and write alone, the cost confirm() pays twice.
void BM_LedgerUpdateOf500Entries(benchmark::State& state) {
    Folder folder;
    ActionLedger ledger(folder.path);
    seed(ledger);
    for (auto _ : state) benchmark::DoNotOptimize(ledger.update(now, [](auto&) {}));
}
BENCHMARK(BM_LedgerUpdateOf500Entries)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Reading orders per request, over a thousand mixed Korean and English ones.
std::vector<AskedDraft> requests() {
    // Ten is even, so i % 10 and i % 2 share parity. The English texts sit at even indices and get
    // "en", and the Korean ones at odd indices get "ko".
    const char* texts[] = {"add lunch with Mina tomorrow at noon to my calendar", "내일 7시 강남에서 민수랑 저녁 일정 잡아줘",
                           "remind me to call mom at 5pm", "금요일까지 보고서 제출 알려줘", "what a nice day",
                           "다음 주 화요일 오후 3시 회의 캘린더에 넣어줘", "pay the rent by Friday", "오늘 뭐 먹지?",
                           "put dentist on Thursday 10am in my calendar", "내일 아침에 우유 사라고 알려줘"};
    std::vector<AskedDraft> drafts;
    for (int i = 0; i < 1000; ++i) {
        AskedDraft draft;
        draft.text = texts[i % 10];
        draft.language = i % 2 ? "ko" : "en";
        draft.now = now;
        draft.calendar = platform::Calendar{"gregorian", "Asia/Seoul", "ko_KR"};
        drafts.push_back(std::move(draft));
    }
    return drafts;
}

// A home with one "work" calendar. Making an event returns "E1" at once, and find never matches.
class InstantHome : public EventHome {
public:
    std::string app() const override { return "calendar"; }
    std::vector<Proposal::Choice::Option> calendars(std::stop_token) override {
        return {Proposal::Choice::Option("work", "Work", "", std::string("calendar"))};
    }
    Made make(const EventToMake&, std::stop_token) override { return Made{"E1", std::nullopt}; }
    std::optional<Made> find(const EventToMake&, Date, std::stop_token) override { return std::nullopt; }
    void remove(const std::string&, const std::string&, std::stop_token) override {}
};

void BM_EventReadsPerRequest(benchmark::State& state) {
    const auto drafts = requests();
    // With no homes, only reads() is called, so only the reading of the requests is timed.
    EventAction action({});
    for (auto _ : state)
        for (const auto& draft : drafts) benchmark::DoNotOptimize(action.reads(draft));
    // Each iteration reads all 1000 drafts.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(drafts.size()));
}
BENCHMARK(BM_EventReadsPerRequest)->Unit(benchmark::kMillisecond);

void BM_ReminderReadsPerRequest(benchmark::State& state) {
    const auto drafts = requests();
    ReminderAction action(nullptr);
    for (auto _ : state)
        for (const auto& draft : drafts) benchmark::DoNotOptimize(action.reads(draft));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(drafts.size()));
}
BENCHMARK(BM_ReminderReadsPerRequest)->Unit(benchmark::kMillisecond);

// Each iteration proposes the same ask, with a fixed context, through the single instant home.
void BM_EventProposeWithAnInstantHome(benchmark::State& state) {
    EventAction action({std::make_shared<InstantHome>()});
    ActionAsk ask;
    ask.kind = "calendar.event";
    ask.draft = ask.about = "lunch with Mina tomorrow at noon";
    ask.language = "en";
    ActionContext context;
    context.now = now;
    context.calendar = platform::Calendar{"gregorian", "Asia/Seoul", "ko_KR"};
    context.languages = {"en"};
    for (auto _ : state) benchmark::DoNotOptimize(action.propose(ask, context, {}));
}
BENCHMARK(BM_EventProposeWithAnInstantHome)->Unit(benchmark::kMicrosecond);

}  // namespace
