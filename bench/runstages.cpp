// A run's own work stage by stage, with a model that answers at once: whole
// runs (a polish of 500 and of 4,000 characters, a translation, a reply),
// then each stage a polish goes through for one 500-character piece (the
// language of the piece, the prompt, the cleaning of the answer, the whole
// check and each of its parts, the mending). A piece's stage runs once per
// candidate, so its figure times the pieces and candidates of a run is its
// share of the whole.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/CopiedMessage.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Text/Amounts+EachPass.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace {

using namespace velmoran;

// Gives back the draft it was handed, at once: each piece comes back as
// the proofread of itself.
class EchoModel : public TextModel {
public:
    EngineAvailability availability() const override { return EngineAvailability::available(); }
    bool writes(std::string_view) const override { return true; }
    std::string write(const Writing& writing, const Partial&, std::stop_token) override {
        const std::string& ask = writing.ask;
        const auto open = ask.find("<draft>");
        const auto close = ask.find("</draft>");
        if (open == std::string::npos || close == std::string::npos || close < open) return ask;
        return std::string(platform::trimWhitespaceAndNewlines(ask.substr(open + 7, close - open - 7)));
    }
    void prewarm() override {}
};

const platform::Calendar seoul{"gregorian", "Asia/Seoul", "en_US_POSIX"};

// A letter of about `characters` characters; each variant greets other
// people in every sentence, so that no two variants share a piece.
std::string letter(std::size_t characters, std::size_t variant = 0) {
    const std::vector<std::string> sentences{
        "thanks for sending the draft of the report on Tuesday. ",
        "I read it twice and the numbers in the second part look right to me. ",
        "could we move the review to Thursday at 3pm so that Mina can join? ",
        "she has the figures for the last quarter and can answer the questions about costs. ",
        "let me know if that works for you, and I will send the invitation. "};
    const std::vector<std::string> names{"Ana", "Ben", "Chloe", "Dev", "Eli", "Fay", "Gus", "Hana", "Ivo",
                                         "Jun", "Kai", "Lea", "Max", "Nia", "Oli", "Pia", "Quin", "Rex",
                                         "Sol", "Tao", "Uma", "Vic", "Wes", "Yui", "Zoe"};
    std::string out;
    for (std::size_t i = 0; out.size() < characters; ++i)
        out += names[(variant * 7 + i) % names.size()] + ", " + sentences[i % sentences.size()];
    return std::string(platform::trimWhitespaceAndNewlines(out));
}

RunRequest request(const std::string& skill, std::string text) {
    const platform::CalendarMath math(seoul);
    RunRequest r;
    r.skill = *BuiltInSkills::seed(skill);
    r.text = std::move(text);
    r.languages = {"en", "ko"};
    r.now = *math.settingTime(9, 0, *math.date(2026, 12, 14));
    r.calendar = seoul;
    return r;
}

const Runner::Emit quiet = [](const RunEvent& event) { benchmark::DoNotOptimize(&event); };

// Runs of texts never seen before: what a run keeps of the texts it reads
// would otherwise carry over from one iteration to the next.
void run(benchmark::State& state, const std::function<RunRequest(std::size_t)>& make) {
    std::vector<RunRequest> requests;
    for (std::size_t variant = 0; variant < 64; ++variant) requests.push_back(make(variant));
    Runner runner;
    runner.model = std::make_shared<EchoModel>();
    std::size_t next = 0;
    for (auto _ : state) {
        runner.request = requests[next++ % requests.size()];
        try {
            benchmark::DoNotOptimize(runner.run(quiet, {}));
        } catch (const std::exception&) {
            // A run that ends without a text still did its work.
        }
    }
}

void BM_Run_Polish500(benchmark::State& state) {
    run(state, [](std::size_t v) { return request("polish", letter(500, v)); });
}
void BM_Run_Polish4000(benchmark::State& state) {
    run(state, [](std::size_t v) { return request("polish", letter(4000, v)); });
}
void BM_Run_Translate500(benchmark::State& state) {
    run(state, [](std::size_t v) { return request("translate", letter(500, v)); });
}
void BM_Run_Reply(benchmark::State& state) {
    run(state, [](std::size_t v) {
        RunRequest r = request("reply", "thursday works, send the invite");
        r.copied = CopiedMessage{letter(400, v), r.now};
        return r;
    });
}
BENCHMARK(BM_Run_Polish500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run_Polish4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run_Translate500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run_Reply)->Unit(benchmark::kMillisecond);

// --- the stages of one polished piece ---

const std::string piece = letter(500);
const std::string answer = piece;  // what the echo model gives back
const std::vector<std::string> languages{"en", "ko"};
const std::string opened = Prompts::open(piece);

template <class Body>
void stage(benchmark::State& state, Body body) {
    for (auto _ : state) benchmark::DoNotOptimize(body());
}

#define STAGE(name, expression)                                                        \
    void BM_Piece_##name(benchmark::State& state) { stage(state, [] { return expression; }); } \
    BENCHMARK(BM_Piece_##name)->Unit(benchmark::kMicrosecond)

STAGE(Language, Lang::detect(piece, languages));
STAGE(Prompt, Prompts::polish(piece, "en"));
STAGE(Clean, Prompts::clean(answer, piece));
STAGE(Humble, Checks::humble(answer, piece));
STAGE(ChecksWhole, Checks::polish(answer, piece, languages));
STAGE(Check_Base, Checks::base(answer, piece));
STAGE(Check_Language, Checks::language(answer, "en", languages));
STAGE(Check_Literals, Checks::literals(answer, opened));
STAGE(Check_Numbers, Facts::missing(opened, answer));
STAGE(Check_Amounts, Amounts::missing(opened, answer));
STAGE(Check_DaysMissing, Facts::missingDays(opened, answer, "en"));
STAGE(Check_Vanished, Checks::vanished(answer, opened));
STAGE(Check_Invented, Facts::invented(answer, std::vector<std::string>{opened}));
STAGE(Check_DaysInvented, Facts::inventedDays(answer, "en", std::vector<std::string>{opened}));
STAGE(Mending, Faithful::polish(answer, piece, "en"));

}  // namespace

namespace {

// The amount reader over texts never seen before (it keeps its last answers),
// read as a check reads them and, beside that, with every pass searched: the
// same answers at their two costs.
template <class Read>
void fresh(benchmark::State& state, std::size_t characters, Read read) {
    std::vector<std::string> texts;
    for (std::size_t variant = 0; variant < 64; ++variant) texts.push_back(letter(characters, variant));
    std::size_t next = 0;
    for (auto _ : state) read(texts[next++ % texts.size()]);
}

void BM_Amounts(benchmark::State& state) {
    fresh(state, static_cast<std::size_t>(state.range(0)),
          [](const std::string& text) { benchmark::DoNotOptimize(Amounts::all(text)); });
}
void BM_AmountsEachPass(benchmark::State& state) {
    fresh(state, static_cast<std::size_t>(state.range(0)),
          [](const std::string& text) { benchmark::DoNotOptimize(Amounts::allEachPass(text)); });
}
BENCHMARK(BM_Amounts)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmountsEachPass)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The English and Korean day words searched over English letters never seen
// before: through the kit's search, which answers without the engine when a
// text lacks what a pattern's every match must hold, and with the engine
// alone over the same compiled patterns.
std::vector<std::string> dayPatterns() {
    std::vector<std::string> patterns;
    for (const char* language : {"en", "ko"}) {
        for (const Facts::DayEntry& entry : Facts::tables().at(language)) {
            for (const std::string* form : {&entry.sure, &entry.maybe})
                if (!form->empty()) patterns.push_back(*form);
        }
    }
    return patterns;
}

void BM_DayWords(benchmark::State& state) {
    const std::vector<std::string> patterns = dayPatterns();
    fresh(state, 4000, [&](const std::string& text) {
        for (const std::string& pattern : patterns) benchmark::DoNotOptimize(Find::has(pattern, text));
    });
}
void BM_DayWordsEngineAlone(benchmark::State& state) {
    const std::vector<std::string> patterns = dayPatterns();
    fresh(state, 4000, [&](const std::string& text) {
        const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
        for (const std::string& pattern : patterns) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> engine(Find::cached(pattern)->matcher(input, status));
            benchmark::DoNotOptimize(engine->find(status));
        }
    });
}
BENCHMARK(BM_DayWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayWordsEngineAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
