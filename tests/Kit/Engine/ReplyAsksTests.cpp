#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Text/AskText.hpp"

namespace velmoran {
namespace {

TEST(ReplyAsks, PointsOfAReplyAsk) {
    struct Case {
        const char* text;
        std::optional<std::string> points;
    };
    const Case cases[] = {
        {"reply: tell him I'm in", "tell him I'm in"},
        {"reply saying I'll be there", "I'll be there"},
        {"reply to this: you're right", std::nullopt},
        {"reply to this: you're right, I think I was wrong", "you're right, I think I was wrong"},
        {"reply", ""},
        {"respond to this message.", ""},
        {"답장: 좋아요", "좋아요"},
        {"답장 써줘", ""},
        {"답장 써줘 금요일 괜찮아", "금요일 괜찮아"},
        {"답장 해줘", ""},
        {"답장 해줘 금요일에 보자고", "금요일에 보자고"},
        {"답장 해줘 금요일", std::nullopt},
        {"뭐라고 답하지?", ""},
        {"답장", ""},
        {"내일 보자고 답장해줘", "내일 보자고"},
        {"고마워 답장 써줘", "고마워"},
        {"빨리 답장 써줘", std::nullopt},
        {"what's the weather", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JobPlan::replyAsked(c.text), c.points) << c.text;
}

TEST(ReplyAsks, WordsSpokenToSomeone) {
    struct Case {
        const char* text;
        bool spoken;
    };
    const Case cases[] = {
        {"회의 몇 시에 해요?", true},
        {"일정 보여줄래?", false},
        {"can you send the file", true},
        {"send the file, please", false},
        {"send the file please", false},
        {"I think please is rude", true},
        {"hey are we still on", true},
        {"너는 언제 와", true},
        {"my next meeting", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(JobPlan::spokenToSomeone(c.text), c.spoken) << c.text;
}

TEST(ReplyAsks, ReplyPlans) {
    const JobPlan withCopy = JobPlan::reply("", std::string(2000, 'a'), std::nullopt);
    EXPECT_EQ(withCopy.job, Job::reply(""));
    EXPECT_EQ(withCopy.text.size(), 1500u);
    EXPECT_TRUE(withCopy.fromCopied);

    const JobPlan without = JobPlan::reply("I'm in", std::nullopt, "be brief");
    EXPECT_EQ(without, (JobPlan{Job::reply("I'm in"), "", false, "be brief", false, false}));

    try {
        JobPlan::reply("", std::nullopt, std::nullopt);
        FAIL() << "no message to answer";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Case::failed);
        EXPECT_EQ(error.text(),
                  "Copy the message you're answering first, then run Reply. A keyboard can't see the conversation.");
    }
}

Skill builtIn(const char* id) {
    Skill skill;
    skill.id = id;
    skill.builtIn = true;
    return skill;
}

TEST(ReplyAsks, WhichRunsWantTheCopiedMessage) {
    EXPECT_TRUE(JobPlan::wantsCopied(builtIn("reply"), "anything"));
    EXPECT_TRUE(JobPlan::wantsCopied(builtIn("translate"), "   "));
    EXPECT_FALSE(JobPlan::wantsCopied(builtIn("translate"), "hello"));
    EXPECT_TRUE(JobPlan::wantsCopied(builtIn("shorter"), ""));
    EXPECT_FALSE(JobPlan::wantsCopied(builtIn("polish"), ""));

    const Skill autoSkill = builtIn("auto");
    EXPECT_TRUE(JobPlan::wantsCopied(autoSkill, "답장 써줘"));
    EXPECT_TRUE(JobPlan::wantsCopied(autoSkill, "이거 영어로 번역해줘"));
    EXPECT_FALSE(JobPlan::wantsCopied(autoSkill, "영어로 번역해줘: 안녕하세요"));
    EXPECT_TRUE(JobPlan::wantsCopied(autoSkill, "이거 캘린더에 추가해줘"));
    EXPECT_TRUE(JobPlan::wantsCopied(autoSkill, "그 회의 몇 시인지 확인해서 알려줘"));
    EXPECT_FALSE(JobPlan::wantsCopied(autoSkill, "회의 정리해줘"));

    Skill mine;
    mine.id = "x";
    mine.instructions = "Write a short reply to the message I copied";
    EXPECT_TRUE(JobPlan::wantsCopied(mine, "sounds good"));
    mine.instructions = "Make it formal";
    EXPECT_TRUE(JobPlan::wantsCopied(mine, ""));
    EXPECT_FALSE(JobPlan::wantsCopied(mine, "hello"));
    mine.apps = {"notion"};
    EXPECT_FALSE(JobPlan::wantsCopied(mine, ""));
}

}  // namespace
}  // namespace velmoran
