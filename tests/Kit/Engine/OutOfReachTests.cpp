// Short asks refused by rule: live data, other apps' secrets, and calendar,
// reminder and alarm orders the run cannot carry out.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/JobPlan.hpp"
#include "tests/support/CaseNames.hpp"

namespace velmoran {
namespace {

// The refusal texts the rows expect; each row picks one of these or none for each mode.
const std::string rates = "Exchange rates need the internet, so Velmoran can't work this out on the iPhone.";
const std::string weather = "Weather needs the internet, so Velmoran can't look it up on the iPhone.";
const std::string internet = "That's on the internet, and Velmoran can't look things up outside the iPhone.";
const std::string apps = "Velmoran can't look inside other apps, so it can't find this.";
const std::string changes = "Velmoran can add to your calendar, but not change or cancel what's on it.";
const std::string alarms = "Velmoran can't set alarms or timers. A reminder with a time rings as well.";
const std::string readsOnly = "Velmoran only reads your calendar. It can't add or change events.";
const std::string reminders = "Velmoran can't make reminders or alarms.";

// An empty optional means the ask must not be refused in that mode.
struct Row {
    std::string name;
    std::string text;
    std::optional<std::string> withPerformers;     // the refusal when the run can make things
    std::optional<std::string> withoutPerformers;  // and when it cannot
};

// Prints only the name, so a failing row is shown by its name rather than by its fields.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class OutOfReach : public ::testing::TestWithParam<Row> {};

TEST_P(OutOfReach, Refuses) {
    const Row& row = GetParam();
    // Every row runs twice, once for a run that can make things and once for one that can't, and
    // the trace says which mode failed.
    for (const bool makes : {true, false}) {
        SCOPED_TRACE(makes ? "with performers" : "without performers");
        const auto expected = makes ? row.withPerformers : row.withoutPerformers;
        const auto refusal = JobPlan::outOfReach(row.text, makes);
        if (!expected) {
            // The streamed text is built only when the check fails, that is, only when refusal
            // holds a value.
            EXPECT_EQ(refusal, std::nullopt) << refusal->text();
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        // Every refusal here must be of the refused kind, not a failure.
        EXPECT_EQ(refusal->kind(), EngineError::Case::refused);
        EXPECT_EQ(refusal->text(), *expected);
    }
}

// 31 characters of words plus 51 padding make 82, over the 80 allowed, so even a weather ask gets
// no refusal.
const std::string over80 = "what is the weather like today " + std::string(51, 'x');  // 82 characters

// The rows show that a bare word, or an ask addressed to someone, is not refused; adding events
// and reminders is refused only when the run can't make things; alarms are refused in both modes
// with different texts; and cancelling gets the changes text with performers and the read-only
// text without them.
INSTANTIATE_TEST_SUITE_P(
    Asks, OutOfReach,
    ::testing::Values(
        Row{"won_from_dollars", "100달러 원화로 얼마야?", rates, rates},
        Row{"convert_usd", "convert 20 usd to krw", rates, rates},
        Row{"won_into_yen", "5만원 엔화로", rates, rates},
        Row{"korean_weather", "오늘 날씨 어때", weather, weather},
        Row{"bare_korean_weather", "날씨", {}, {}},
        Row{"bare_weather", "weather", {}, {}},
        Row{"weather_like_today", "what's the weather like today", weather, weather},
        Row{"how_is_the_weather", "how is the weather", weather, weather},
        Row{"will_it_rain", "will it rain tomorrow?", weather, weather},
        Row{"weather_asked_of_someone", "can you check the weather for me", {}, {}},
        Row{"stock_price", "find me the tesla stock price", internet, internet},
        Row{"exchange_rate", "today's exchange rate", internet, internet},
        Row{"korean_stock", "삼성 주가 얼마야", internet, internet},
        Row{"wifi_password", "내 와이파이 비밀번호 알려줘", apps, apps},
        Row{"forgotten_password", "내가 까먹은 비밀번호 알려줘", {}, {}},
        Row{"tracking_number", "송장번호 알려줘", apps, apps},
        Row{"search_in_notion", "find the budget in notion", apps, apps},
        Row{"my_api_key", "what's my openai api key", apps, apps},
        Row{"korean_meeting", "내일 3시 회의 잡아줘", {}, readsOnly},
        Row{"meeting_relayed", "내일 3시 회의 잡자고 말해줘", {}, {}},
        Row{"cancel_meeting", "cancel my 3pm meeting", changes, readsOnly},
        Row{"korean_cancel", "내 내일 회의 취소해줘", changes, {}},
        Row{"schedule_call", "schedule a call with Ana tomorrow", {}, readsOnly},
        Row{"schedule_call_message", "schedule a call with you tomorrow, sorry", {}, {}},
        Row{"add_to_calendar", "add dentist at 4 to my calendar", {}, readsOnly},
        Row{"set_alarm", "set an alarm for 7am", alarms, reminders},
        Row{"korean_alarm", "내일 7시 알람 맞춰줘", alarms, reminders},
        Row{"remind_me", "remind me to call the bank tomorrow", {}, reminders},
        Row{"todo_list", "add milk to my to-do list", {}, reminders},
        Row{"tell_me_then", "내일 아침에 약 먹으라고 알려줘", {}, reminders},
        Row{"over_80_characters", over80, {}, {}},
        Row{"plain_text", "see you at the station", {}, {}},
        Row{"empty", " ?! ", {}, {}}),
    velmoran::testing::CaseNames<>{});

}  // namespace
}  // namespace velmoran
