// What a custom skill's instructions need of the calendar and of contact
// cards, and requests to open something read as find requests.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/Needs.hpp"

namespace velmoran {
namespace {

using Field = ContactAsk::Field;

TEST(NeedsTitles, MeetingsButNotFreeTimeOrAnswering) {
    const std::pair<const char*, bool> cases[] = {
        {"summarise my meetings today", true},
        {"오늘 일정 정리해줘", true},
        {"회의 목록을 표로", true},
        {"what's on my agenda", true},
        {"find a time I'm free among my meetings", false},  // free time: busy times are enough
        {"내일 가능한 시간 알려줘", false},
        {"일정이 되는지 확인", false},                        // 일정 followed by 되는: availability
        {"decline based on my calendar", false},            // answering
        {"일정을 보고 답장 써줘", false},
        {"check it against my calendar and list my meetings today", false},
        {"Polish my writing", false},
    };
    for (const auto& [instructions, titles] : cases) EXPECT_EQ(Needs::titles(instructions), titles) << instructions;
}

TEST(NeedsContact, FirstFieldThatApplies) {
    const std::pair<const char*, std::optional<Field>> cases[] = {
        {"turn this into a formal email", std::nullopt},
        {"add their email address", Field::email},
        {"write an email with their phone number", Field::phone},  // writing cancels only the e-mail field
        {"이메일로 써줘", std::nullopt},
        {"메일 주소 넣어줘", Field::email},                         // not address: 주소 after 메일
        {"생일 축하 메시지", std::nullopt},                         // no ask word
        {"생일 알려줘", Field::birthday},
        {"give Mina's birthday", Field::birthday},
        {"집 주소 붙여줘", Field::address},
        {"add the home address", Field::address},
        {"연락처 넣어줘", Field::phone},
        {"share the contact info", Field::phone},
        {"make it shorter", std::nullopt},
    };
    for (const auto& [instructions, field] : cases) EXPECT_EQ(Needs::contact(instructions), field) << instructions;
}

TEST(OpenWords, OpenRequestsBecomeFindRequests) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"회의록 열어줘", "회의록 찾아줘"},
        {"  분기 보고서 좀 띄워 줘!", "분기 보고서 찾아줘"},
        {"노션으로 이동해줘", "노션 찾아줘"},
        {"open the Q3 roadmap", "find the Q3 roadmap"},
        {"Please go to the design doc please.", "find the design doc"},
        {"pull up onboarding notes~", "find onboarding notes"},
        {"open!", std::nullopt},  // open needs two characters after it
        {"open a", std::nullopt},
        {"열어줘", std::nullopt},
        {"could you open the door for me", std::nullopt},
        {"open the\nroadmap", std::nullopt},
        {"open " + std::string(86, 'x'), std::nullopt},  // 91 characters
    };
    for (const auto& [text, find] : cases) {
        EXPECT_EQ(OpenWords::asFind(text), find) << text;
        EXPECT_EQ(OpenWords::asks(text), find.has_value()) << text;
    }
    // 90 characters is still a request, if the words fit the sixty the pattern takes.
    EXPECT_FALSE(OpenWords::asks("open " + std::string(85, 'x')));
    EXPECT_TRUE(OpenWords::asks("open " + std::string(60, 'x')));
}

// Skill instructions of any length are read whole.
TEST(NeedsLongInstructions, ReadWhole) {
    const std::string filler(10000, 'x');
    EXPECT_TRUE(Needs::titles(filler + " summarise my meetings today"));
    EXPECT_FALSE(Needs::titles(filler + " summarise my meetings today, then decline"));
    EXPECT_EQ(Needs::contact(filler + " add their home address"), Field::address);
    EXPECT_FALSE(OpenWords::asks("open " + filler));
}

}  // namespace
}  // namespace velmoran
