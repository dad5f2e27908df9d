// The output checks per call: proofreading checks of a 500-character English
// and Korean piece, and the translation check of a 500-character piece.
#include "VelmoranKit/Engine/Checks.hpp"

#include <string>

#include <benchmark/benchmark.h>

namespace {

using namespace velmoran;

// Appends the sentence floor(characters / perSentence) times. perSentence is the caller's figure,
// not measured here. English draft: 500 / 66 gives 7 copies. Korean draft: 500 / 40 gives 12
// copies.
std::string repeated(const std::string& sentence, std::size_t characters, std::size_t perSentence) {
    std::string out;
    for (std::size_t n = 0; n + perSentence <= characters; n += perSentence) out += sentence;
    return out;
}

const std::string englishDraft = repeated("Can u send me the slides b4 the 3pm call tmrw? I cant find them. ", 500, 66);
const std::string englishResult =
    repeated("Can you send me the slides before the 3 pm call tomorrow? I can't find them. ", 560, 78);
const std::string koreanDraft = repeated("내일 오후 3시 회의 자료를 공유 폴더에 올려 두었으니 확인 부탁드려요. ", 500, 40);
const std::string koreanResult = repeated("내일 오후 3시 회의 자료를 공유 폴더에 올려 두었으니 확인 부탁드립니다. ", 500, 41);

void polishEnglish(benchmark::State& state) {
    // The draft and result strings are built once at static initialisation, so only Checks::polish
    // is timed.
    for (auto _ : state) benchmark::DoNotOptimize(Checks::polish(englishResult, englishDraft, {"en"}));
}
BENCHMARK(polishEnglish);

void polishKorean(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Checks::polish(koreanResult, koreanDraft, {"ko"}));
}
BENCHMARK(polishKorean);

void translateKorean(benchmark::State& state) {
    const std::string english =
        repeated("I uploaded the slides for tomorrow's 3 p.m. meeting to the shared folder, please check. ", 500, 88);
    // The translation check gets 500 / 88 = 5 copies of the English sentence beside the
    // 12-sentence Korean draft.
    for (auto _ : state) benchmark::DoNotOptimize(Checks::translate(english, koreanDraft, "en", {"ko", "en"}, {}));
}
BENCHMARK(translateKorean);

}  // namespace
