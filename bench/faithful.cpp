// Mending a proofread piece toward its draft, per call, at the entry limits:
// a 900-character draft with a lightly corrected result of the same length,
// and with a result of 1,400 characters, in English, Korean and Japanese.
#include "VelmoranKit/Engine/Faithful.hpp"

#include <string>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Strings.hpp"

namespace {

using namespace velmoran;

// Repeats the sentence as long as the total stays within the character limit, so the result holds
// only whole copies; a 70-character sentence with a limit of 900 gives 12 copies, 840 characters.
// An empty sentence would never end the loop.
std::string upTo(const std::string& sentence, std::size_t characters) {
    std::string out;
    while (platform::characterCount(out) + platform::characterCount(sentence) <= characters) out += sentence;
    return out;
}

struct Texts {
    std::string draft;
    std::string near;
    std::string longer;
};

// The draft and the near result are each at most 900 characters; longer adds whole copies of the
// extra sentence until it comes close to 1,400 characters without passing that.
Texts texts(const std::string& draftSentence, const std::string& resultSentence, const std::string& extra) {
    Texts t;
    t.draft = upTo(draftSentence, 900);
    t.near = upTo(resultSentence, 900);
    // near has at most 900 characters, so this subtraction leaves at least 500 and never goes
    // below zero.
    t.longer = t.near + upTo(extra, 1400 - platform::characterCount(t.near));
    return t;
}

const Texts english = texts("i cant find the slides from tmrw meeting, can u send them again pls? ",
                            "I can't find the slides from tomorrow's meeting, can you send them again? ",
                            "Thanks a lot for your help with this. ");
const Texts korean = texts("내일 회의 자료를 못 찾겠어 다시 보내 줄수 있어? 됬다 ㅋㅋ ",
                           "내일 회의 자료를 못 찾겠어. 다시 보내 줄 수 있어? 됐다 ㅋㅋ ",
                           "도와줘서 정말 고마워. ");
const Texts japanese = texts("明日の会議の資料が見つからないのでもう一度送ってもらえますか。行きまた。",
                             "明日の会議の資料が見つからないので、もう一度送っていただけますか。行きました。",
                             "ご協力ありがとうございます。");

// The draft is the same for both runs; only the proofread result changes, with one near the
// draft's length and one longer than it.
void mend(benchmark::State& state, const Texts& t, const char* language, bool longer) {
    const std::string& result = longer ? t.longer : t.near;
    for (auto _ : state) benchmark::DoNotOptimize(Faithful::polish(result, t.draft, language));
}

BENCHMARK_CAPTURE(mend, english900, english, "en", false);
BENCHMARK_CAPTURE(mend, english1400, english, "en", true);
BENCHMARK_CAPTURE(mend, korean900, korean, "ko", false);
BENCHMARK_CAPTURE(mend, korean1400, korean, "ko", true);
BENCHMARK_CAPTURE(mend, japanese900, japanese, "ja", false);
BENCHMARK_CAPTURE(mend, japanese1400, japanese, "ja", true);

}  // namespace
