#include "VelmoranKit/Engine/Prompts.hpp"

#include <gtest/gtest.h>

namespace velmoran {
namespace {

struct OpenCase {
    const char* text;
    const char* opened;
};

TEST(Prompts, OpenWritesOutChatShorthand) {
    const OpenCase cases[] = {
        {"ㅈㅅ 늦었어", "죄송 늦었어"},
        {"ㄱㅅ!", "감사!"},
        {"ㅁㅎ?", "뭐 해?"},
        {"ㅋㅋㄱㅅ", "ㅋㅋㄱㅅ"},  // glued to other jamo: left
        {"모해?", "뭐해?"},
        {"머 먹어", "뭐 먹어"},
        {"모자 샀어", "모자 샀어"},
        {"다들 모입시다", "다들 모입시다"},
        {"모함을 당했어", "모함을 당했어"},
        {"머함?", "뭐함?"},
        {"모 입어?", "뭐 입어?"},
        {"see u 2day b4 noon", "see u today before noon"},
        {"gr8, l8r", "great, later"},
        {"any1 home? me 2", "anyone home? me too"},
        {"love you 2!", "love you too!"},
        {"I owe you 2 dollars", "I owe you 2 dollars"},
        {"I want 2 go", "I want to go"},
        {"thanks 4 the help, this is 4 you", "thanks for the help, this is for you"},
        {"meet @ home", "meet at home"},
        {"ping @sam or sam@example.com", "ping @sam or sam@example.com"},
        {"I have 2 kids and 4 cats", "I have 2 kids and 4 cats"},
        {"see you at 4 now?", "see you at 4 now?"},
        {"Room 2B, floor 4", "Room 2B, floor 4"},
    };
    for (const OpenCase& c : cases) EXPECT_EQ(Prompts::open(c.text), c.opened) << c.text;
}

}  // namespace
}  // namespace velmoran
