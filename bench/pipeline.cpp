// Whole runs with a model that answers at once, so what is measured is the
// pipeline's own cost: planning, the announcements, the flow, and for a
// polish the writing, tidying and checking of every piece. A proofreading of
// 4,000 characters, and a calendar question over 200 events read without a
// model. The model-only line beside them (the same answers, no pipeline)
// shows how little of the time the model double itself takes.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

namespace {

using namespace velmoran;

// Gives back the draft it was handed, corrected, at once and without partial
// text: each piece comes back as the proofread of itself.
class EchoModel : public TextModel {
public:
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    bool writes(std::string_view) const override { return true; }
    std::string write(const Writing& writing, const Partial&, std::stop_token) override {
        const std::string& ask = writing.ask;
        const auto open = ask.find("<draft>");
        const auto close = ask.find("</draft>");
        if (open == std::string::npos || close == std::string::npos || close < open) return ask;
        std::string draft = ask.substr(open + 7, close - open - 7);
        return std::string(platform::trimWhitespaceAndNewlines(draft));
    }
    void prewarm() override {}
};

class ManyEvents : public CalendarSource, public LinkedEventsSource {
public:
    explicit ManyEvents(std::vector<CalendarEvent> events) : events_(std::move(events)) {}
    std::vector<DateInterval> busy(platform::Date, platform::Date, std::stop_token) override { return {}; }
    std::vector<CalendarEvent> events(platform::Date, platform::Date, std::stop_token) override { return events_; }
    std::vector<CalendarEvent> events(platform::Date, platform::Date, bool, std::stop_token) override {
        return events_;
    }

private:
    std::vector<CalendarEvent> events_;
};

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};

platform::Date at(int day, int hour, int minute) {
    const platform::CalendarMath math(seoul);
    return *math.settingTime(hour, minute, *math.date(2026, 12, day));
}

std::string letter(std::size_t characters) {
    const std::vector<std::string> sentences{
        "Thanks for sending the draft of the report on Tuesday. ",
        "I read it twice and the numbers in the second part look right to me. ",
        "Could we move the review to Thursday at 3pm so that Mina can join? ",
        "She has the figures for the last quarter and can answer the questions about costs. ",
        "Let me know if that works for you, and I will send the invitation. "};
    std::string out;
    for (std::size_t i = 0; out.size() < characters; ++i) out += sentences[i % sentences.size()];
    return std::string(platform::trimWhitespaceAndNewlines(out));
}

RunRequest request(const std::string& skill, std::string text) {
    RunRequest r;
    r.skill = *BuiltInSkills::seed(skill);
    r.text = std::move(text);
    r.languages = {"en"};
    r.now = at(14, 9, 0);
    r.calendar = seoul;
    return r;
}

const Runner::Emit quiet = [](const RunEvent& event) { benchmark::DoNotOptimize(&event); };

void BM_RunPolish4000(benchmark::State& state) {
    Runner runner;
    runner.model = std::make_shared<EchoModel>();
    runner.request = request("polish", letter(4000));
    for (auto _ : state) benchmark::DoNotOptimize(runner.run(quiet, {}));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * runner.request.text.size()));
}
BENCHMARK(BM_RunPolish4000)->Unit(benchmark::kMillisecond);

// The model double alone over the same pieces: the share of a run that is not the pipeline's.
void BM_ModelOnly4000(benchmark::State& state) {
    EchoModel model;
    Writing writing;
    writing.ask = "<draft>" + letter(500) + "</draft>";
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) benchmark::DoNotOptimize(model.write(writing, {}, {}));
    }
}
BENCHMARK(BM_ModelOnly4000)->Unit(benchmark::kMicrosecond);

void BM_RunCalendarQuestion200Events(benchmark::State& state) {
    std::vector<CalendarEvent> events;
    for (int i = 0; i < 200; ++i) {
        CalendarEvent e;
        e.title = "Meeting " + std::to_string(i);
        e.start = at(14 + i / 20, 8 + (i % 20) / 2, (i % 2) * 30);
        e.end = e.start.adding(25 * 60);
        e.location = i % 3 == 0 ? "Room " + std::to_string(i) : "";
        events.push_back(e);
    }
    auto calendar = std::make_shared<ManyEvents>(std::move(events));
    Runner runner;
    runner.model = std::make_shared<EchoModel>();
    runner.tools.calendar = calendar;
    runner.tools.events = calendar;
    runner.request = request("auto", "what's on my calendar today?");
    for (auto _ : state) benchmark::DoNotOptimize(runner.run(quiet, {}));
}
BENCHMARK(BM_RunCalendarQuestion200Events)->Unit(benchmark::kMicrosecond);

}  // namespace
