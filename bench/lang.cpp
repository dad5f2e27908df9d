// Lang::detect per call over short (40 characters) and long (4,000
// characters) texts of English, Korean and mixed text, with the real CLD2
// recognizer.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "VelmoranKit/Text/Lang.hpp"

namespace {

// Appends whole pieces while they fit the character count the caller gives, without reading bytes:
// 4000 and 40 give 100 copies, 40 and 40 give one, and a count below one piece gives an empty
// string.
std::string repeatTo(const std::string& piece, std::size_t characters, std::size_t pieceCharacters) {
    std::string out;
    for (std::size_t n = 0; n + pieceCharacters <= characters; n += pieceCharacters) out += piece;
    return out;
}

// Each sample is 40 characters.
const std::string english = "Please send the report by Friday noon.  ";
// The Korean and mixed samples take more UTF-8 bytes than characters; repeatTo uses only the
// character figure passed in, so their long texts are also 100 copies.
const std::string korean = "내일 오후 세 시에 회의실에서 만나요. 자료는 제가 준비할게요 감사해요!";
const std::string mixed = "meeting notes에 추가해 주세요, deadline은 금요일까지 ";

// The candidate languages passed to every detect call.
const std::vector<std::string> languages = {"ko-KR", "en-US"};

// The text is built by the caller before this loop, so only detect is timed.
void detect(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(velmoran::Lang::detect(text, languages));
    state.SetItemsProcessed(state.iterations());
}

void BM_DetectEnglishShort(benchmark::State& s) { detect(s, repeatTo(english, 40, 40)); }
void BM_DetectEnglishLong(benchmark::State& s) { detect(s, repeatTo(english, 4000, 40)); }
void BM_DetectKoreanShort(benchmark::State& s) { detect(s, repeatTo(korean, 40, 40)); }
void BM_DetectKoreanLong(benchmark::State& s) { detect(s, repeatTo(korean, 4000, 40)); }
void BM_DetectMixedShort(benchmark::State& s) { detect(s, repeatTo(mixed, 40, 40)); }
void BM_DetectMixedLong(benchmark::State& s) { detect(s, repeatTo(mixed, 4000, 40)); }

}  // namespace

BENCHMARK(BM_DetectEnglishShort);
BENCHMARK(BM_DetectEnglishLong);
BENCHMARK(BM_DetectKoreanShort);
BENCHMARK(BM_DetectKoreanLong);
BENCHMARK(BM_DetectMixedShort);
BENCHMARK(BM_DetectMixedLong);
