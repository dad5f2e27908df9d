/*
 * Picks the reminders a question is about, in three steps. It narrows by lists named in the text,
 * then either keeps only the overdue ones or keeps those due on the asked days. line formats one
 * reminder with a relative day, an optional time and an overdue mark. lateIn is shared by both.
 */
#include "VelmoranKit/Engine/ReminderAsk.hpp"

#include <algorithm>
#include <set>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/GatheringWords.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran::ReminderAsk {
namespace {

using std::string;

const Find::Pattern overdueWords("밀린|지난|overdue");

bool lateIn(const ReminderItem& item, platform::Date now, const platform::CalendarMath& math) {
    if (!item.due) return false;
    // A timed reminder is late once its moment passes. An all-day one is late only from the next
    // day, so one due today is never late today.
    if (item.dueHasTime) return *item.due < now;
    return math.startOfDay(*item.due) < math.startOfDay(now);
}

}  // namespace

std::vector<ReminderItem> pick(const std::vector<ReminderItem>& items, std::string_view text, const When& when,
                               platform::Date now, const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    const string lower = platform::lowercased(text);
    std::set<string> named;
    std::set<string> seen;
    for (const ReminderItem& item : items) {
        // Each list name is tested once. Names shorter than two characters are skipped, so they
        // can never narrow the result.
        if (!seen.insert(item.list).second) continue;
        if (platform::characterCount(item.list) < 2) continue;
        // List names are the user's own words: found as plain text, not as patterns.
        if (GatheringWords::contains(lower, platform::lowercased(item.list), GatheringWords::Edge::letter))
            named.insert(item.list);
    }
    std::vector<ReminderItem> kept;
    for (const ReminderItem& item : items) {
        // No named list keeps every item.
        if (named.empty() || named.contains(item.list)) kept.push_back(item);
    }
    // An overdue word takes priority over the asked days, which are then ignored.
    if (Find::has(overdueWords, text)) {
        std::vector<ReminderItem> late;
        for (const ReminderItem& item : kept) {
            if (lateIn(item, now, math)) late.push_back(item);
        }
        return late;
    }
    if (when.days.empty()) return kept;
    const platform::Date today = math.startOfDay(now);
    const platform::Date last = when.days.back();
    // Asking about a range that includes today also brings in earlier-dated items. Days are
    // matched by equality with the item's day start, so they must be day starts.
    const bool withToday =
        !(last < today) && std::find(when.days.begin(), when.days.end(), today) != when.days.end();
    std::vector<ReminderItem> due;
    for (const ReminderItem& item : kept) {
        // Without a due date, an item never matches a date question.
        if (!item.due) continue;
        const platform::Date day = math.startOfDay(*item.due);
        if (std::find(when.days.begin(), when.days.end(), day) != when.days.end() || (withToday && day < today))
            due.push_back(item);
    }
    return due;
}

bool late(const ReminderItem& item, platform::Date now, const platform::Calendar& calendar) {
    return lateIn(item, now, platform::CalendarMath(calendar));
}

string line(const ReminderItem& item, bool korean, platform::Date now, const platform::Calendar& calendar) {
    const string title = AskText::first(Contact::line(item.title), 100);
    if (!item.due) return "- " + title;
    const platform::CalendarMath math(calendar);
    // Days are counted between day starts, so a reminder due at 23:59 today is "today", not
    // "tomorrow". The time is added only for timed items, after " " in Korean and ", " in English.
    const auto days = math.daysBetween(math.startOfDay(now), math.startOfDay(*item.due));
    string said;
    if (days && *days == 1) said = korean ? "내일" : "tomorrow";
    else if (days && *days == 0) said = korean ? "오늘" : "today";
    else said = Say::day(*item.due, korean, calendar);
    if (item.dueHasTime) said += (korean ? " " : ", ") + Say::time(*item.due, korean, calendar);
    if (lateIn(item, now, math)) said += korean ? ", 지남" : ", overdue";
    return "- " + title + " (" + said + ")";
}

}  // namespace velmoran::ReminderAsk
