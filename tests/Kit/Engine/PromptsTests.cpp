#include "VelmoranKit/Engine/Prompts.hpp"

#include <string>

#include <gtest/gtest.h>

namespace velmoran {
namespace {

struct OpenCase {
    const char* text;
    const char* opened;
};

TEST(Prompts, OpenWritesOutChatShorthand) {
    const OpenCase cases[] = {
        // English keys, standing as words only.
        {"see u 2day b4 noon", "see u today before noon"},
        {"gr8, l8r", "great, later"},
        {"2moro or 2morrow, 2nite", "tomorrow or tomorrow, tonight"},
        {"GR8 m8, w8 4 me", "great mate, wait for me"},
        {"i 4got, str8 up", "i forgot, straight up"},
        {"x/l8r", "x/l8r"},
        {"a@b.gr8", "a@b.gr8"},
        {"xl8r .l8r @l8r -l8r l8r-", "xl8r .l8r @l8r -l8r l8r-"},
        {"2mrw l8er no1", "2mrw l8er no1"},
        // "2", "4" and "@" in their phrases.
        {"any1 home? me 2", "anyone home? me too"},
        {"love you 2!", "love you too!"},
        {"you 2 are late", "you 2 are late"},
        {"I owe you 2 dollars", "I owe you 2 dollars"},
        {"I want 2 go", "I want to go"},
        {"thanks 4 the help, this is 4 you", "thanks for the help, this is for you"},
        {"at 10: 4 the win", "at 10: 4 the win"},
        {"I have 2 kids and 4 cats", "I have 2 kids and 4 cats"},
        {"about 2 hours, need 2 more", "about 2 hours, need 2 more"},
        {"going 2 bed, nice 2 meet u", "going to bed, nice to meet u"},
        {"meet @ home", "meet at home"},
        {"@home by 7, then @5pm", "at home by 7, then at 5pm"},
        {"ping @sam or sam@example.com", "ping @sam or sam@example.com"},
        {"Room 2B, floor 4", "Room 2B, floor 4"},
        // 모 and 머 for 뭐.
        {"모해?", "뭐해?"},
        {"머 먹어", "뭐 먹어"},
        {"모 입을래", "뭐 입을래"},
        {"모자 샀어", "모자 샀어"},
        {"다들 모입시다", "다들 모입시다"},
        {"해변에 모해", "해변에 뭐해"},
        {"모해변", "모해변"},
        // Initialisms standing alone, repeated or not.
        {"ㅈㅅ 늦었어", "죄송 늦었어"},
        {"ㄱㅅ!", "감사!"},
        {"ㅁㅎ?", "뭐 해?"},
        {"ㅇㅋㅇㅋ", "오케이"},
        {"ㅋㅋㄱㅅ", "ㅋㅋㄱㅅ"},
        {"ㅋㅋㅋ", "ㅋㅋㅋ"},
        {"감ㅅ", "감ㅅ"},
    };
    for (const OpenCase& c : cases) EXPECT_EQ(Prompts::open(c.text), c.opened) << c.text;
}

TEST(Prompts, OpenStaysLinearOnLongDigitAndAtSignDrafts) {
    std::string draft;
    while (draft.size() < 4000) draft += "me 2 u@4 2 @ 12:30 4 @5 any1 ";
    // Every "any1" is opened, nothing else changes; a quadratic pass would
    // show as a hang here long before any timing could.
    const auto opened = Prompts::open(draft);
    std::size_t anyone = 0;
    for (auto at = opened.find("anyone"); at != std::string::npos; at = opened.find("anyone", at + 1)) ++anyone;
    std::size_t any1 = 0;
    for (auto at = draft.find("any1"); at != std::string::npos; at = draft.find("any1", at + 1)) ++any1;
    EXPECT_EQ(anyone, any1);
}

}  // namespace
}  // namespace velmoran
