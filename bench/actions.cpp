// The action desk per call: confirming a fresh proposal over a ledger of 500
// entries with a performer that answers at once, beside one ledger update
// alone (the desk makes two per confirmation: the note and the receipt).
#include <filesystem>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"

namespace {

using namespace velmoran;
using platform::Date;

const Date now{800000000};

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
    ActionKind kind_{"calendar.event", "calendar", {}, 600};
};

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

struct Folder {
    std::filesystem::path path;
    Folder() {
        char name[] = "/tmp/velmoran-bench-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
};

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

void BM_LedgerUpdateOf500Entries(benchmark::State& state) {
    Folder folder;
    ActionLedger ledger(folder.path);
    seed(ledger);
    for (auto _ : state) benchmark::DoNotOptimize(ledger.update(now, [](auto&) {}));
}
BENCHMARK(BM_LedgerUpdateOf500Entries)->Unit(benchmark::kMillisecond);

}  // namespace
