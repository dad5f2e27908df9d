// Checked writing of one 500-character piece with a model that answers at
// once (one call, and one call with its retry), so what is measured is the
// writer's own work: cleaning, tidying, judging and the recital test. And the
// cutting of prose: 200,000 characters of sentences, and one word of 100,000.
#include <string>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Engine/Pieces.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Runner.hpp"

namespace {

using namespace velmoran;

// Answers in turn from a fixed list, at once and without partial text.
class InstantModel : public TextModel {
public:
    explicit InstantModel(std::vector<std::string> answers) : answers_(std::move(answers)) {}
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    bool writes(std::string_view) const override { return true; }
    std::string write(const Writing&, const Partial&, std::stop_token) override {
        return answers_[next_++ % answers_.size()];
    }
    void prewarm() override {}

private:
    std::vector<std::string> answers_;
    std::size_t next_ = 0;
};

std::string repeated(const std::string& sentence, std::size_t characters) {
    std::string out;
    while (out.size() < characters) out += sentence;
    out.resize(characters);
    return out;
}

const std::string piece = repeated("Could you send me the slides before our call tomorrow at 3pm? ", 500);
const std::string answer = repeated("Could you send me the slides before our call tomorrow at 3 pm? ", 500);
const std::string retried = repeated("Could you please send me the slides before our call tomorrow at 3pm? ", 500);

void run(benchmark::State& state, const std::vector<std::string>& answers, const Runner::Judge& checks) {
    Runner runner;
    runner.model = std::make_shared<InstantModel>(answers);
    Writing writing;
    writing.instructions = "Correct the spelling and grammar of the text. Keep its wording.";
    writing.ask = piece;
    const Runner::Emit emit = [](const RunEvent& event) { benchmark::DoNotOptimize(&event); };
    for (auto _ : state)
        benchmark::DoNotOptimize(runner.write({.writing = writing, .draft = piece, .checks = checks}, {emit, {}}));
}

void BM_WriteOneCall(benchmark::State& state) {
    run(state, {answer}, [](const std::string&) { return std::vector<Problem>{}; });
}
BENCHMARK(BM_WriteOneCall);

void BM_WriteCallAndRetry(benchmark::State& state) {
    run(state, {answer, retried}, [](const std::string& text) {
        return text == answer ? std::vector<Problem>{Problem::shape("Keep the time as written.")}
                              : std::vector<Problem>{};
    });
}
BENCHMARK(BM_WriteCallAndRetry);

void BM_ProseSentences(benchmark::State& state) {
    const std::string text = repeated("The meeting moved to Thursday. Bring the notes, please! ", 200000);
    for (auto _ : state) benchmark::DoNotOptimize(Pieces::prose(text, 500));
}
BENCHMARK(BM_ProseSentences)->Unit(benchmark::kMillisecond);

void BM_ProseOneWord(benchmark::State& state) {
    const std::string text(100000, 'w');
    for (auto _ : state) benchmark::DoNotOptimize(Pieces::prose(text, 500));
}
BENCHMARK(BM_ProseOneWord)->Unit(benchmark::kMillisecond);

}  // namespace
