// The wordings that count as stating a clock time, a day or an issue's state.
#include <algorithm>
#include <array>
#include <cstdio>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran::Gathering {
namespace {

using std::string;
using std::to_string;

// Lowercase English state names paired with the Korean wordings that describe them.
struct StateGroup {
    std::vector<std::string_view> states;
    std::vector<std::string_view> glosses;
};

// A state is looked up by exact lowercase match, and the first group holding it wins. "대기" appears
// as a gloss in two groups.
const std::vector<StateGroup>& stateGroups() {
    static const std::vector<StateGroup> groups{
        {{"in progress", "started", "doing"}, {"진행 중", "진행중", "작업 중", "작업중", "하고 있"}},
        {{"in review", "review", "reviewing"}, {"리뷰 중", "리뷰중", "검토 중", "검토중", "리뷰 단계", "리뷰를 기다"}},
        {{"done", "completed", "closed", "resolved"}, {"완료", "끝났", "닫혔", "마무리됐", "해결"}},
        {{"todo", "to do", "unstarted", "open"}, {"시작 전", "아직 시작", "할 일", "대기", "아직"}},
        {{"backlog"}, {"백로그", "아직 계획", "대기"}},
        {{"canceled", "cancelled"}, {"취소"}},
    };
    return groups;
}

}  // namespace

// 24-hour and 12-hour spellings of the clock time. For 14:00 this gives "14:00", "2:00", "2시",
// "14시", and both "2 am" and "2 pm" forms. Hour 0 gives "12" as the 12-hour part and "0" as the
// 24-hour part.
std::vector<string> clockWays(platform::Date date, const platform::Calendar& calendar) {
    const Say::Parts p = Say::parts(date, calendar);
    const int hour = p.hour;
    const int minute = p.minute;
    const string h = to_string(hour % 12 == 0 ? 12 : hour % 12);
    const string big = to_string(hour);
    char mm[8];
    // Minute is zero-padded, so 9:05 gives "9:05" and "09" never appears as the hour.
    std::snprintf(mm, sizeof mm, "%02d", minute);
    std::vector<string> out{big + ":" + mm, h + ":" + mm};
    if (minute == 0) {
        for (const string& w : {h + "시", big + "시", h + " am", h + " pm", h + "am", h + "pm", h + " a.m.", h + " p.m.", h + " o'clock"})
            out.push_back(w);
    } else {
        const string m = to_string(minute);
        out.push_back(h + "시 " + m + "분");
        out.push_back(big + "시 " + m + "분");
        // Half past also gets the "반" forms, including one without a space.
        if (minute == 30) {
            out.push_back(h + "시 반");
            out.push_back(big + "시 반");
            out.push_back(h + "시반");
        }
    }
    return out;
}

// Numeric, Korean and English date spellings plus weekday names, with relative words only for
// today through two days ahead.
std::vector<string> dayWays(platform::Date date, platform::Date now, const platform::Calendar& calendar) {
    const Say::Parts p = Say::parts(date, calendar);
    const string day = to_string(p.day);
    std::vector<string> out{to_string(p.month) + "/" + day, to_string(p.month) + "월 " + day + "일"};
    // Parts outside the valid range are skipped instead of being passed to the name lookups.
    if (p.weekday >= 0 && p.weekday < 7) {
        const string ko(Say::weekdayName(p.weekday, true));
        out.push_back(ko);
        // Cuts the name at "요일" and adds "욜", so "월요일" gives "월욜". Without "요일", `find` yields
        // npos and the whole name is kept.
        out.push_back(ko.substr(0, ko.find("요일")) + "욜");
        out.emplace_back(Say::weekdayName(p.weekday, false));
    }
    if (p.month >= 1 && p.month <= 12) {
        out.push_back(string(Say::monthName(p.month, true)) + " " + day);
        out.push_back(string(Say::monthName(p.month, false)) + " " + day);
    }
    // The suffix is "th" for every day number as written.
    out.push_back(day + "th");
    out.push_back(day + "일");
    const platform::CalendarMath math(calendar);
    // Both dates are taken to the start of the day, so the time of day does not matter. An empty
    // result adds no relative word.
    const auto apart = math.daysBetween(math.startOfDay(now), math.startOfDay(date));
    if (apart && *apart == 0) out.insert(out.end(), {"오늘", "today", "tonight"});
    else if (apart && *apart == 1) out.insert(out.end(), {"내일", "tomorrow"});
    else if (apart && *apart == 2) out.emplace_back("모레");
    return out;
}

std::vector<string> stateWords(std::string_view state) {
    std::vector<string> out{string(state)};
    const string lower = platform::lowercased(state);
    for (const StateGroup& group : stateGroups()) {
        if (std::find(group.states.begin(), group.states.end(), lower) != group.states.end()) {
            for (const std::string_view gloss : group.glosses) out.emplace_back(gloss);
            break;
        }
    }
    return out;
}

// The first Korean gloss of the state's group, or nothing when the state is in no group.
std::optional<string> stateGloss(std::string_view state) {
    const std::vector<string> words = stateWords(state);
    if (words.size() < 2) return std::nullopt;
    return words[1];
}

}  // namespace velmoran::Gathering
