/*
 * Turns a request, or a message the user copied, into a proposal for one reminder, and writes the
 * confirmed reminder through the shared ReminderHome. reads chooses the text to work on: the thing
 * named in the request, or the copied text when the request only points at it. propose refuses
 * repeats and unclear days, then works out the title, due value, time zone and list from that
 * text. reminder rebuilds and checks the form, and perform, alreadyDone and receipt all go through
 * it. The receipt's token carries both the made item and its list, which undo needs to remove it.
 */
#include "VelmoranKit/Doing/ReminderAction.hpp"

#include <array>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/DoingGrammar.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"
#include "VelmoranKit/Doing/ReaderText.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Injected.hpp"
#include "VelmoranKit/Text/SpokenTime.hpp"

namespace velmoran {
namespace {

using Option = Proposal::Choice::Option;

// Each ¦ mark, with any deadline particle after it, becomes one space; doubleSpaces then folds the
// runs of spaces this leaves.
const Find::Pattern mark{"¦(?: ?(?:까지|전에|에|안에|중에))?"};
const Find::Pattern doubleSpaces{" {2,}"};
// Three kinds of word are taken out: space-bounded Korean deadline particles anywhere, an English
// preposition at the very end, and a linking word at the very start. The ^ and $ anchors only
// reach these words once the ends are trimmed, which is why title trims before this step.
const Find::Pattern deadlineWords{
    R"((?:^| )(?:까지|전에|안에)(?= |$)|\b(?:by|before|on|at|until)$|^(?:to|that|about|of|by|on|at|的|去) )"};
const Find::Pattern leadIn{"^(?:to|that i (?:have|need) to|that|about) "};
// A final object or topic particle is dropped only after two Hangul syllables, so a one-syllable
// word keeps its ending.
const Find::Pattern finalParticle{"(?<=[가-힣]{2})(?:을|를|은|는)$"};

// The whole thing only points at something copied.
const Find::Pattern pointer{
    R"(^(?:이거|이걸|이것|이것을|이건|이 ?메시지|이 ?문자|이 ?카톡|이 ?메일|이 ?내용|이 ?일정|복사한 ?(?:거|것|글|메시지|내용)|this|this message|this event|it|the message|what i copied|これ|この予定|这个)$)"};
// Any match here makes propose refuse the request outright.
const Find::Pattern repeats{
    R"(매주|매일|매달|매월|격주|\b(?:every|each) (?:day|week|month|mon|tue|wed|thu|fri|sat|sun)|\b(?:daily|weekly|monthly)\b|毎[日週月]|每[天周月])"};
// When one of these meal plans is named, due gives a date-only value instead of the part-of-day
// default time.
const Find::Pattern dinnerPlans{"저녁 ?(?:약속|식사|거리|준비)|점심 ?(?:약속|식사)"};
// Group 1 holds the list name, 1 to 16 letters or digits, written before the list word; named
// compares it with each list's title.
const Find::Pattern koreanListName{"([가-힣A-Za-z0-9]{1,16}) ?(?:목록|리스트)에"};
// Group 1 holds the 2 to 20 word characters or spaces between 'my' and 'list', so 'to my groceries
// list' gives 'groceries'.
const Find::Pattern englishListName{R"(\b(?:to|on) my ([\w ]{2,20}?) list\b)"};

// The time zones a text may name, tried in order.
const Find::Pattern losAngeles{
    R"((?:미국 ?)?(?:서부|태평양|LA|엘에이|샌프란(?:시스코)?|시애틀) ?시간|\b(?:pst|pdt|pacific time)\b|[0-9ap]m? ?pt\b)"};
const Find::Pattern newYork{R"((?:미국 ?)?(?:동부|뉴욕|보스턴) ?시간|\b(?:est|edt|eastern time|new york time)\b|[0-9ap]m? ?et\b)"};
const Find::Pattern chicago{R"((?:미국 ?)?(?:중부|시카고) ?시간|\b(?:cst|cdt|central time)\b)"};
const Find::Pattern london{R"(런던 ?시간|영국 ?시간|\b(?:bst|london time|uk time)\b)"};
const Find::Pattern berlin{R"(베를린 ?시간|독일 ?시간|파리 ?시간|프랑스 ?시간|\b(?:cet|cest|berlin time|paris time)\b)"};
const Find::Pattern tokyo{R"(일본 ?시간|도쿄 ?시간|\b(?:jst|tokyo time|japan time)\b|日本時間)"};
const Find::Pattern seoul{R"(한국 ?시간|서울 ?시간|\b(?:kst|korea time|korean time|seoul time)\b|韓国時間)"};
// The lookahead stops 'utc+9' or 'gmt-5' from being read as plain UTC.
const Find::Pattern utc{R"(\b(?:utc|gmt)\b(?![+-]))"};
const Find::Pattern singapore{R"(싱가포르 ?시간|\b(?:sgt|singapore time)\b)"};
// Order settles ties: zone returns the first entry whose pattern matches, so a text naming both
// pst and kst gets America/Los_Angeles.
const std::array<std::pair<const Find::Pattern*, std::string_view>, 9> zones = {{
    {&losAngeles, "America/Los_Angeles"},
    {&newYork, "America/New_York"},
    {&chicago, "America/Chicago"},
    {&london, "Europe/London"},
    {&berlin, "Europe/Berlin"},
    {&tokyo, "Asia/Tokyo"},
    {&seoul, "Asia/Seoul"},
    {&utc, "UTC"},
    {&singapore, "Asia/Singapore"},
}};

constexpr std::string_view unknownWords = "It may have been added. Look in your reminders before you try again.";
constexpr std::string_view fillIn = "Fill this in first.";

// Default minutes into the day for a part of the day given without a clock time; for example,
// evening gives 1140, which is 19:00. A part not listed falls back to the morning value.
int partDefault(When::Part part) {
    switch (part) {
        case When::Part::morning: return 540;
        case When::Part::lunch: return 720;
        case When::Part::afternoon: return 840;
        case When::Part::evening: return 1140;
    }
    return 540;
}

// The clock time, else the start of the stretch (its end for one that
// starts at midnight: "by 3 pm").
std::optional<int> minutesOf(const When& when) {
    if (when.clock) return when.clock;
    // Example: 'by 3 pm', read as the stretch 0 to 900, gives 900, while a stretch from 600 to 720
    // gives its start, 600.
    if (when.between) return when.between->lower == 0 ? when.between->upper : when.between->lower;
    return std::nullopt;
}

// The first line with words, lines split at every kind of line break.
std::optional<std::string> firstLine(std::string_view text) {
    std::u32string line;
    const auto done = [&]() -> std::optional<std::string> {
        // Each call empties the buffer, so the next line starts fresh. An all-blank line gives
        // nothing, and the scan goes on.
        std::string utf8 = platform::fromUtf32(line);
        line.clear();
        if (platform::isBlank(utf8)) return std::nullopt;
        return utf8;
    };
    for (const char32_t c : platform::toUtf32(text)) {
        // LF, VT, FF, CR, NEL, LS and PS each end a line. With CRLF, the LF ends an empty line,
        // which is blank and skipped.
        if (c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            if (auto found = done()) return found;
        } else {
            line.push_back(c);
        }
    }
    // The text after the last break still counts; text that is blank throughout gives nothing.
    return done();
}

}  // namespace

ReminderAction::ReminderAction(std::shared_ptr<ReminderHome> home)
    : home_(std::move(home)),
      kind_{std::string(id), "reminders",
            ActionWords{Words::shown("Add reminder"), Words::shown("Adding to your reminders"),
                        Words::shown("In your reminders"), Words::shown("Taken out of your reminders"),
                        std::string(unknownWords)},
            600} {}

std::string ReminderAction::title(std::string_view text, platform::Date now, const platform::Calendar& calendar,
                                  std::string_view language) {
    // The steps run in this order because each one lays bare what the next pattern anchors on.
    // Marks become spaces, spaces fold, the ends are trimmed so a trailing 'by' reaches $,
    // deadline words go, and then the lead-in and the final particle go.
    auto t = EventReader::bare(text, now, calendar);
    t = Find::replace(mark, t, " ");
    t = Find::replace(doubleSpaces, t, " ");
    t = ReaderText::trimmed(t, U" ,.-–·:");
    t = Find::replace(deadlineWords, t, " ");
    t = ReaderText::trimmed(t, U" ");
    t = Find::replace(leadIn, t, "");
    t = ReaderText::trimmed(t, U" ,.-");
    t = Find::replace(finalParticle, t, "");
    // Korean, Japanese and Chinese titles come back as they are; all other languages get an
    // upper-case first character.
    if (language == "ko" || language == "ja" || language == "zh") return t;
    return ReaderText::capitalised(t);
}

std::optional<ActionAsk> ReminderAction::reads(const AskedDraft& draft) const {
    // Every answer carries the draft's text and language; only about and facts change from case to
    // case.
    const auto ask = [&](std::string about, std::optional<std::string> facts) {
        ActionAsk out;
        out.kind = std::string(id);
        out.draft = draft.text;
        out.about = std::move(about);
        out.facts = std::move(facts);
        out.language = draft.language;
        return std::optional<ActionAsk>(std::move(out));
    };
    const std::string text = ReaderText::trimmedSpace(draft.text);
    if (const auto thing = DoingGrammar::reminder(text)) {
        // A thing that only points at something, such as 'this', takes its content from the copied
        // text: about stays empty and the copy goes into facts, which propose reads. With no copy
        // there is nothing to remind of.
        if (Find::has(pointer, *thing)) {
            if (draft.copied) return ask("", draft.copied);
            return std::nullopt;
        }
        return ask(*thing, std::nullopt);
    }
    // Without reminder wording, a to-do counts only when the draft is marked sure, and then the
    // whole trimmed text is the subject.
    if (draft.isSure && DoingGrammar::isTodo(text)) return ask(text, std::nullopt);
    return std::nullopt;
}

std::optional<std::string> ReminderAction::zone(std::string_view text) {
    for (const auto& [pattern, zone] : zones)
        if (Find::has(*pattern, text)) return std::string(zone);
    return std::nullopt;
}

std::pair<std::optional<Proposal::Due>, bool> ReminderAction::due(std::string_view text, const When& when,
                                                                  platform::Date now,
                                                                  const platform::Calendar& calendar) {
    const platform::CalendarMath math(calendar);
    const auto at = [&](platform::Date day, int minutes) {
        return Proposal::Due{When::moment(day, minutes, calendar), true, calendar.timeZone};
    };
    // These are the dates the text names, read from its lowercased plain-time form; only the last
    // mark decides the day.
    const std::vector<Dates::Found> marks =
        DateReader(SpokenTime::plain(platform::lowercased(text)), now, calendar, false).dates().marks();
    const auto minutes = minutesOf(when);
    if (marks.empty()) {
        // No date named: a clock time alone lands today, or tomorrow once today's moment has
        // passed, and is marked guessed. Example: at 15:00, a clock time of 540 (09:00) is already
        // past today, so the due is tomorrow at 09:00.
        if (!minutes) return {std::nullopt, false};
        platform::Date base = math.startOfDay(now);
        // If the calendar cannot add a day, 86400 seconds are added instead; days from when.days,
        // if there are any, take the place of this base.
        if (When::moment(base, *minutes, calendar) <= now)
            base = math.adding(1, platform::CalendarMath::Unit::day, base).value_or(base.adding(86400));
        const platform::Date day = when.days.empty() ? base : when.days.front();
        return {at(day, *minutes), when.days.empty()};
    }
    const Dates::Found& last = marks.back();
    std::optional<platform::Date> day;
    // A mark's said days win over its days; the last one of whichever list is used.
    if (!last.said.empty()) day = last.said.back();
    else if (!last.days.empty()) day = last.days.back();
    if (!day) return {std::nullopt, false};
    // A time within one day (0 to 1439 minutes) is set as given and is not marked guessed.
    if (minutes && *minutes <= 1439) return {at(*day, *minutes), false};
    // With only a part of the day, that part's default time is used and marked guessed, unless a
    // meal plan from dinnerPlans is named.
    if (when.part && !Find::has(dinnerPlans, text)) return {at(*day, partDefault(*when.part)), true};
    // Otherwise the due is date-only, with its second field false.
    return {Proposal::Due{*day, false, calendar.timeZone}, false};
}

std::optional<std::string> ReminderAction::named(std::string_view text, const std::vector<Option>& lists) {
    // The Korean form is tried first. A name that fits no list falls through to the English form,
    // and both sides are compared after NameMatch::plain, so the first list with an equal plain
    // title wins.
    for (const Find::Pattern* pattern : {&koreanListName, &englishListName}) {
        const auto match = Find::first(*pattern, text);
        if (!match || match->size() < 2 || !(*match)[1]) continue;
        const std::string wanted = NameMatch::plain(*(*match)[1]);
        for (const auto& list : lists)
            if (NameMatch::plain(list.title) == wanted) return list.id;
    }
    return std::nullopt;
}

Proposal ReminderAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    // This is checked before any list is read, so a skipped app never reaches the home.
    if (context.skipped.contains("reminders"))
        throw EngineError::refused("Velmoran can't add reminders without your reminders.");
    const auto lists = home_->lists(token);
    // The first list is the default choice below, so at least one list is needed.
    if (lists.empty()) throw EngineError::refused("There's no list here that can be added to.");

    std::string text;
    bool fromCopied = false;
    // about wins over facts; with neither, text stays empty and the checks below run on the empty
    // text.
    if (!ask.about.empty()) {
        text = ask.about;
    } else if (ask.facts) {
        // Copied text is cut to 400 characters and stripped of injected parts and orders; only its
        // first non-blank line becomes the subject.
        const auto line = firstLine(
            Injected::without(Prompts::withoutOrders(platform::prefixCharacters(*ask.facts, 400))));
        if (!line) throw EngineError::refused("There's nothing in that message to be reminded of.");
        text = *line;
        fromCopied = true;
    }

    // A day that When::parse cannot pin down is refused rather than guessed.
    if (When::parse(text, context.now, context.calendar).unsure)
        throw EngineError::refused("Velmoran can't tell which day that is. Write the date instead.");
    if (Find::has(repeats, text))
        throw EngineError::refused("Velmoran adds one reminder at a time, not one that repeats.");

    platform::Calendar calendar = context.calendar;
    // A named zone is used only if the platform knows it. The title and due then read the text in
    // that zone, which is why When::parse runs again with the copied calendar.
    if (const auto named = zone(text); named && platform::isKnownTimeZone(*named)) calendar.timeZone = *named;
    const std::string titled = title(text, context.now, calendar, ask.language);
    const auto [dueValue, guessed] = due(text, When::parse(text, context.now, calendar), context.now, calendar);
    // The list is searched for in the whole draft, not in the subject text, and falls back to the
    // first list.
    const std::string selected = named(ask.draft, lists).value_or(lists.front().id);

    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = std::string(id);
    proposal.app = "reminders";
    // The title is cut to 120 characters here, and only the due field passes the guessed flag.
    proposal.fields = {
        {std::string(Proposal::Field::title), Proposal::Text{FoundItem::line(titled, 120)}, true, false, false, {}},
        {std::string(Proposal::Field::due), Proposal::DueValue{dueValue}, false, false, guessed, {}},
        {std::string(Proposal::Field::container), Proposal::Choice{selected, lists}, true, false, false, {}},
    };
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.fromCopied = fromCopied;
    proposal.madeAt = context.now;
    return proposal;
}

// Reads the confirmed form, which may have been edited. A title that is blank after trimming, or a
// list choice with no selected option, throws, so perform and alreadyDone never reach the home
// with either. The title is cut to 200 characters, and the notes come straight from the form.
ReminderToMake ReminderAction::reminder(const Proposal& proposal) {
    const std::string title = ReaderText::trimmedSpace(proposal.text(Proposal::Field::title));
    if (title.empty()) throw ActionError::invalid("title", std::string(fillIn));
    const auto choice = proposal.choice(Proposal::Field::container);
    const Option* list = choice ? choice->option() : nullptr;
    if (!list) throw ActionError::invalid("container", std::string(fillIn));
    ReminderToMake reminder;
    reminder.id = proposal.id;
    reminder.title = FoundItem::line(title, 200);
    reminder.due = proposal.due();
    reminder.notes = proposal.text(Proposal::Field::notes);
    reminder.list = list->id;
    return reminder;
}

ActionReceipt ReminderAction::receipt(const Made& made, const ReminderToMake& reminder) const {
    // The token joins the home's token with the list id; undo reads this pair back.
    return ActionReceipt(reminder.id, std::string(id), home_->app(), Token{made.token, reminder.list}.text(),
                         reminder.title, made.link, platform::Date::now());
}

ActionReceipt ReminderAction::perform(const Proposal& proposal, std::stop_token token) {
    const ReminderToMake made = reminder(proposal);
    // reminder runs first, so an invalid form throws before anything is written.
    return receipt(home_->make(made, token), made);
}

std::optional<ActionReceipt> ReminderAction::alreadyDone(const Proposal& proposal, platform::Date since,
                                                         std::stop_token token) {
    // Rebuilds the same reminder and asks the home for one made since `since`; if one is found,
    // the answer is the receipt that perform would have given.
    const ReminderToMake wanted = reminder(proposal);
    const auto found = home_->find(wanted, since, token);
    if (!found) return std::nullopt;
    return receipt(*found, wanted);
}

void ReminderAction::undo(const ActionReceipt& receipt, std::stop_token token) {
    // A token that does not read back as an item and a list cannot be taken back.
    const auto parts = Token::read(receipt.token);
    if (!parts) throw ActionError::refused(std::string(ActionError::notTakenBack));
    home_->remove(parts->item, parts->container, token);
}

}  // namespace velmoran
