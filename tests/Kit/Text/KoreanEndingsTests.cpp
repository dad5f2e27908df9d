#include "VelmoranKit/Text/KoreanEndings.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmoran {
namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(KoreanEndings, Formal) {
    const Cases cases = {
        {"회의가 있어요.", "회의가 있습니다."},
        {"확인했어요!", "확인했습니다!"},
        {"갈까요?", "갈까요?"},
        {"할까요?", "하겠습니까?"},
        {"안녕하세요", "안녕하세요"},
        {"좋아요. 가요!", "좋습니다. 갑니다!"},
        {"확인해요 ok", "확인해요 ok"},
        {"내일 할게요 ㅎㅎ", "내일 하겠습니다 ㅎㅎ"},
        {"학생이에요\n선생님이세요", "학생입니다\n선생님이세요"},
        {"이거 줄게요)", "이거 드리겠습니다)"},
        {"있나요? 없나요? 맞나요?", "있습니까? 없습니까? 맞습니까?"},
        {"했어요", "했습니다"},
        {"어요", "어요"},
        {"", ""},
        {"no Korean here.", "no Korean here."},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(KoreanEndings::formal(text), expected) << text;
}

TEST(KoreanEndings, Soft) {
    const Cases cases = {
        {"감사합니다.", "감사해요."},
        {"있습니까?", "있나요?"},
        {"가능하겠습니까?", "가능할까요?"},
        {"괜찮겠습니까?", "괜찮겠습니까?"},
        {"사과입니다", "사과예요"},
        {"학생입니다", "학생이에요"},
        {"입니다", "입니다"},
        {"가겠습니다", "갈게요"},
        {"먹겠습니다", "먹겠어요"},
        {"했습니다. 🙂 확인 부탁드립니다!", "했어요. 🙂 확인 부탁드려요!"},
        {"주십시오", "주세요"},
        {"앉으십시오", "앉으세요"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(KoreanEndings::soft(text), expected) << text;
}

TEST(KoreanEndings, LongAndBrokenTexts) {
    std::string many;
    for (int i = 0; i < 20000; ++i) many += "좋아요. ";
    const std::string formal = KoreanEndings::formal(many);
    EXPECT_EQ(formal.substr(0, std::string("좋습니다. 좋습니다. ").size()), "좋습니다. 좋습니다. ");
    EXPECT_EQ(KoreanEndings::soft(formal), many);

    // A Hangul run without an end anywhere, a million syllables long.
    std::string run;
    for (int i = 0; i < (1 << 20) / 3; ++i) run += "가";
    EXPECT_EQ(KoreanEndings::formal(run + "x"), run + "x");
    const std::string repaired = KoreanEndings::formal(std::string("\xED\xA0\x80 좋아요."));
    EXPECT_TRUE(repaired.starts_with("\xEF\xBF\xBD"));
    EXPECT_TRUE(repaired.ends_with(" 좋습니다."));
}

}  // namespace
}  // namespace velmoran
