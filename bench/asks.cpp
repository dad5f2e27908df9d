// The request readers in the order the automatic skill asks them, per
// request over 1,000 mixed Korean and English short requests, and the
// translation reader over a 4,000-character text.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace {

using namespace velmoran;

// The Seoul calendar and the fixed now are what Asking::plain reads dates against.
const platform::Calendar seoul{"gregorian", "Asia/Seoul", "ko_KR"};
// Wednesday 16 December 2026, 10:00 in Seoul.
const platform::Date now = platform::Date::fromUnix(1797382800.0);
// The languages handed to the foreign-language reader and to Lang::detect.
const std::vector<std::string> languages{"ko", "en"};

// 1000 texts built from 16 shapes. One text in three (i % 3 == 0) gets " " plus i % 60, so i=0
// gives "translate to French: good morning 0".
std::vector<std::string> requests() {
    const char* shapes[] = {
        "translate to French: good morning", "안녕하세요 영어로 번역해줘", "이거 일본어로 번역해줘",
        "정중하게 바꿔줘: 내일 회의 취소해요", "답장 해줘 금요일에 보자고", "reply: tell him I'm in",
        "내일 일정 뭐야?", "what's on my calendar tomorrow?", "when r u free tmrw?", "내 빈 시간 알려줘",
        "팀장님께 내일 회의 미뤄졌다고 전해줘", "tell mom I'll be late tonight", "standup link",
        "치과 예약 언제지?", "bonjour mes amis ici maintenant", "오늘 점심 뭐 먹지",
    };
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) out.push_back(std::string(shapes[i % 16]) + (i % 3 ? "" : " " + std::to_string(i % 60)));
    return out;
}

// The cascade's readers of this family, first to last; stops at the first
// that takes the request, as the planner does.
bool cascade(const std::string& text) {
    if (JobPlan::translation(text)) return true;
    if (JobPlan::translationOfCopy(text)) return true;
    if (JobPlan::foreign(text, languages)) return true;
    if (JobPlan::shortenAsked(text)) return true;
    if (JobPlan::styleAsked(text)) return true;
    if (JobPlan::replyAsked(text)) return true;
    if (Asking::whenFree(text)) return true;
    if (AskText::spokenToSomeone(text)) return false;
    // Reminders, events and free time are tried on the plain reading in that order, stopping at
    // the first match.
    if (const auto plain = Asking::plain(text, now, seoul)) {
        if (Terse::reminders(*plain) || Asking::events(*plain) || Asking::freeTime(*plain)) return true;
    }
    // composeAsked is told whether the text was detected as Korean.
    return JobPlan::composeAsked(text, Lang::detect(text, languages) == "ko").has_value();
}

void BM_AskReadersCascade(benchmark::State& state) {
    const auto texts = requests();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(cascade(text));
    // Counts 1000 requests per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(texts.size()));
}
BENCHMARK(BM_AskReadersCascade)->Unit(benchmark::kMillisecond);

// The English text grows past 4000 bytes with its request at the start. The Korean target is 4000
// * 3 bytes because a Hangul syllable takes three bytes in UTF-8, and it ends with its translation
// request.
void BM_TranslationLongText(benchmark::State& state) {
    std::string text = "translate to French: ";
    while (text.size() < 4000) text += "the quick brown fox jumps over the lazy dog ";
    std::string korean;
    while (korean.size() < 4000 * 3) korean += "오늘 회의는 오후 세시에 시작합니다 ";
    korean += "영어로 번역해줘";
    for (auto _ : state) {
        benchmark::DoNotOptimize(JobPlan::translation(text));
        benchmark::DoNotOptimize(JobPlan::translation(korean));
    }
    // Two translation reads per iteration.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TranslationLongText)->Unit(benchmark::kMicrosecond);

}  // namespace
