// The date reader per call: a 2,000-character message with several dates, in
// English and in Korean (only its last 1,200 characters are read), a message
// with no date at all (the gate), and texts of growing length made of date
// words, which must cost about the same once past the kept window.
#include "VelmoranKit/Text/DateReader.hpp"

#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace velmoran;

const platform::Calendar newYork{"gregorian", "America/New_York", "en_US"};
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
// Wednesday 4 March 2026, 10:00 in New York.
const platform::Date now = platform::Date::fromUnix(1772636400.0);

std::string fill(const std::string& sentences, std::size_t length) {
    std::string out;
    while (out.size() < length) out += sentences;
    out.resize(length);
    // Back to a whole UTF-8 character.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    return out;
}

std::string englishMessage() {
    const std::string filler =
        "Thanks for the notes from the review, I went through all of them and most are fine as they are. ";
    std::string text;
    while (text.size() < 1500) text += filler;
    text +=
        "Can we meet next tuesday at 3 to go over the draft? If that does not work, friday, march 6 is open, "
        "or any day from march 16 to march 20. The report is due by the 31st, and the budget review is "
        "2 weeks after that. I am away the week after next and back on 2026-04-06. Happy early new year's eve!";
    return fill(text, 2000);
}

std::string koreanMessage() {
    // Hangul syllables are three bytes: 2,000 characters need about 5,000 bytes.
    const std::string filler = "지난번 회의 자료 잘 받았습니다. 대부분은 그대로 두어도 괜찮을 것 같아요. ";
    std::string text;
    while (text.size() < 4200) text += filler;
    text +=
        "다음 주 화요일 오후 3시에 초안 같이 볼 수 있을까요? 안 되면 3월 6일(금)도 괜찮고, 3월 16일부터 "
        "20일까지 아무 날이나 좋아요. 보고서는 이번 달 말일까지이고 예산 검토는 그로부터 2주 뒤입니다. "
        "저는 다다음 주에 휴가이고 2026년 4월 6일에 돌아와요. 추석 연휴 계획은 내일 얘기해요.";
    return text;
}

void BM_ReadEnglishMessage(benchmark::State& state) {
    const std::string text = englishMessage();
    std::size_t found = 0;
    for (auto _ : state) {
        DateReader reader(text, now, newYork);
        found = reader.found().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["findings"] = static_cast<double>(found);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadEnglishMessage)->Unit(benchmark::kMicrosecond);

void BM_ReadKoreanMessage(benchmark::State& state) {
    const std::string text = koreanMessage();
    std::size_t found = 0;
    for (auto _ : state) {
        DateReader reader(text, now, seoul);
        found = reader.found().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["findings"] = static_cast<double>(found);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadKoreanMessage)->Unit(benchmark::kMicrosecond);

void BM_ReadTextWithoutDates(benchmark::State& state) {
    const std::string text = fill("Thanks for the notes, all good as far as I can see here. ", 2000);
    for (auto _ : state) {
        DateReader reader(text, now, newYork);
        benchmark::DoNotOptimize(reader.found().size());
    }
}
BENCHMARK(BM_ReadTextWithoutDates)->Unit(benchmark::kMicrosecond);

// Date words in a row at growing lengths: the cut to the last 1,200
// characters keeps the passes' work flat, and what remains grows linearly.
void BM_ReadDateWordsInARow(benchmark::State& state) {
    const std::string text =
        fill("내일 tomorrow next week 3월 5일 from friday to monday 3 days ago 12/25 ", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        DateReader reader(text, now, seoul);
        benchmark::DoNotOptimize(reader.found().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadDateWordsInARow)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
