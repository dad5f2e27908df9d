#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/JobPlan.hpp"

namespace velmoran {
namespace {

struct Case {
    const char* text;
    std::optional<std::string> language;
};

TEST(ComposeAsks, KoreanAsks) {
    const Case cases[] = {
        {"팀장님께 내일 회의 미뤄졌다고 전해줘", "ko"},
        {"팀장님께 영어로 내일 회의 미뤄졌다고 전해줘", "en"},
        {"나한테 내일 회의 미뤄졌다고 전해줘", std::nullopt},
        {"엄마한테 말했어요 내일 간다고", std::nullopt},
        {"동생한테 반말로 내일 늦는다고", "ko"},
        {"엄마한테 카톡 왔어", std::nullopt},
        {"안내문 하나 써줘 다음 주 월요일 사무실 소독 공사로 출입 불가", "ko"},
        {"메일 써줘 회의", std::nullopt},
        {"거래처에 견적서 받았다고 메일 써줘", "ko"},
        {"감사 인사 메시지 써줘", "ko"},
        {"생일 축하 메시지 써줘 친구 민지에게", "ko"},
        {"부장님께 내일 연차 쓴다고 말씀드려줘", "ko"},
        {"내일 날씨 어때", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JobPlan::composeAsked(c.text, true), c.language) << c.text;
    EXPECT_EQ(JobPlan::composeAsked(std::string(131, ' ') + "팀장님께 내일 회의 미뤄졌다고 전해줘", true), "ko");
    // Over 400 characters, whatever it says.
    std::string longAsk;
    while (longAsk.size() < 401 * 3) longAsk += "가";
    EXPECT_EQ(JobPlan::composeAsked(longAsk + " 팀장님께 회의 미뤄졌다고 전해줘", true), std::nullopt);
}

TEST(ComposeAsks, EnglishAsks) {
    const Case cases[] = {
        {"tell mom I'll be late tonight", "en"},
        {"tell mom I love you and see you soon", "en"},
        {"text the landlord when you get a chance", std::nullopt},
        {"write an email to the landlord about the broken heater", "en"},
        {"let my boss know", std::nullopt},
        {"let my boss know i'm sick", "en"},
        {"ask him if he can come?", std::nullopt},
        {"ask him if he can come", "en"},
        {"to Dana: running ten minutes late", "en"},
        {"to do: buy milk", std::nullopt},
        {"thank Sam for the flowers", "en"},
        {"write a thank you note for the dinner", "en"},
        {"write a message to my sister in Spanish saying happy birthday", "es"},
        {"what's the weather like", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JobPlan::composeAsked(c.text, false), c.language) << c.text;
}

TEST(ComposeAsks, BriefsAndPiecesFirst) {
    EXPECT_TRUE(JobPlan::briefed("동생한테 반말로 내일 늦는다고"));
    EXPECT_FALSE(JobPlan::briefed("동생한테 반말로 늦어"));  // five letters follow
    EXPECT_FALSE(JobPlan::briefed("엄마한테 카톡 왔어"));
    EXPECT_TRUE(JobPlan::briefed("민수한테 카톡 내일 회의 세시로 바뀜"));
    EXPECT_TRUE(JobPlan::briefed("민수한테 내일 못 간다고"));
    EXPECT_FALSE(JobPlan::briefed("나한테 내일 못 간다고"));
    EXPECT_TRUE(JobPlan::pieceFirst("안내문 하나 써줘 다음 주 월요일 사무실 소독 공사로 출입 불가"));
    EXPECT_FALSE(JobPlan::pieceFirst("메일 써줘 회의"));
    EXPECT_FALSE(JobPlan::pieceFirst(""));
}

}  // namespace
}  // namespace velmoran
