// The user's contacts and open reminders as a run reads them: the one
// contact a request means (or a sentence saying why there is none), a
// contact value as a prompt line, and the open reminders a request asks about.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Needs.hpp"
#include "VelmoranKit/Engine/ReminderAsk.hpp"
#include "VelmoranKit/Engine/Runner+Data.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Names.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

// The request asks about what is overdue, so past due items stay.
const Find::Pattern overdueWords(R"(밀린|지난|overdue)");

// At most this many reminders are listed, counted after past-due ones are dropped.
constexpr std::size_t mostReminders = 12;
// The contact's name is cut to this many characters in the prompt line.
constexpr std::size_t nameCharacters = 40;

// Used both as the progress step id and as the access that is needed when there is no contacts
// tool.
const char* const contactsId = "contacts";
const char* const remindersId = "reminders";

// The label put before the value in the contact line; the return after the switch covers a field
// value outside the listed ones.
std::string_view fieldWord(ContactAsk::Field field) {
    switch (field) {
        case ContactAsk::Field::phone: return "phone";
        case ContactAsk::Field::email: return "email";
        case ContactAsk::Field::address: return "address";
        case ContactAsk::Field::birthday: return "birthday";
    }
    return "phone";
}

// Counts runs of non-blank characters after decoding to UTF-32, so "  Kim  Min " is 2 words.
std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char32_t c : platform::toUtf32(text)) {
        const bool blank = platform::isWhitespaceOrNewline(c);
        if (!blank && !inWord) ++count;
        inWord = !blank;
    }
    return count;
}

// Line breaks of a value (several numbers, an address) as "; ".
std::string oneLine(std::string_view value) {
    // A "\r\n" pair counts as one break: "a\r\nb\nc" gives "a; b; c".
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        if (value[i] == '\n' || value[i] == '\r') {
            out += "; ";
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

// Names are tried in order; the first name with any exact card returns only its exact cards,
// otherwise the cards of the first name that found any are returned, none of them exact.
std::vector<ContactCard> Runner::people(const std::vector<std::string>& names, const RunContext& run) const {
    run.emit(RunnerData::working(contactsId, "Looking in your contacts"));
    // The working step is emitted before this check, so a missing tool still shows the step.
    if (!tools.contacts) throw AccessNeeded(contactsId);
    std::vector<ContactCard> fallback;
    for (const auto& name : names) {
        std::vector<ContactCard> cards = tools.contacts->find(name, run.token);
        platform::checkCancelled(run.token);
        std::vector<ContactCard> exact;
        std::copy_if(cards.begin(), cards.end(), std::back_inserter(exact),
                     [](const ContactCard& card) { return card.isExact; });
        if (!exact.empty()) {
            run.emit(RunnerData::done(contactsId, "Looked in your contacts"));
            return exact;
        }
        // Set only while still empty, so it keeps the first non-empty list.
        if (fallback.empty()) fallback = std::move(cards);
    }
    run.emit(RunnerData::done(contactsId, "Looked in your contacts"));
    return fallback;
}

// Succeeds only with exactly one exact card; every other case is refused with a sentence the user
// can act on.
ContactCard Runner::person(const std::vector<std::string>& names, const RunContext& run) const {
    const std::vector<ContactCard> cards = people(names, run);
    // The wording depends on whether the contacts tool sees only part of the contacts.
    if (cards.empty()) {
        throw EngineError::refused(tools.contacts && tools.contacts->isLimited()
                                       ? "That name isn't among the contacts Velmoran can see."
                                       : "That name isn't in your contacts.");
    }
    // people returns either only exact cards or a list with no exact one, so this tells a near
    // match from a sure one.
    const bool allExact = std::all_of(cards.begin(), cards.end(), [](const ContactCard& c) { return c.isExact; });
    if (!allExact)
        throw EngineError::refused(Words::filled("Did you mean %@? Write the whole name.", {Contact::names(cards)}));
    if (cards.size() > 1) {
        throw EngineError::refused(
            Words::filled("More than one person fits: %@. Write more of the name.", {Contact::names(cards)}));
    }
    return cards.front();
}

// Returns nothing when the instructions ask for no contact field or the draft doesn't read as a
// name; otherwise a line such as "Contact: name, phone: value", or a refused error from person or
// a missing field.
std::optional<std::string> Runner::contactData(std::string_view instructions, std::string_view draft,
                                               const RunContext& run) const {
    const auto field = Needs::contact(instructions);
    if (!field) return std::nullopt;

    ContactAsk ask;
    ask.field = *field;
    // Without a parsed request, the whole draft is taken as a name only when it is one to three
    // words and reads as a Korean or English person's name.
    if (const auto parsed = ContactAsk::parse(draft)) {
        ask.names = parsed->names;
        ask.kind = parsed->kind;
    } else {
        const std::string_view trimmed = platform::trimWhitespaceAndNewlines(draft);
        const std::size_t words = wordCount(draft);
        if (words < 1 || words > 3 || !(Names::personKo(trimmed) || Names::personEn(trimmed))) return std::nullopt;
        ask.names = ContactAsk::variants(draft);
    }
    if (ask.names.empty()) return std::nullopt;

    // From here on no match is an error, not nullopt: person refuses when none or several contacts
    // fit.
    const ContactCard card = person(ask.names, run);
    const bool korean = Lang::detect(draft, request.languages) == "ko";
    const auto value = ask.values(card, korean);
    if (!value) throw EngineError::refused(ask.missing(card));
    // The organization stands in when the card has no name.
    const std::string name = Contact::line(card.name.empty() ? card.organization : card.name);
    return "Contact: " + std::string(platform::prefixCharacters(name, nameCharacters)) + ", " +
           std::string(fieldWord(ask.field)) + ": " + oneLine(*value);
}

// The working step is emitted before the access check; cancellation is checked after the read and
// before the done step.
std::vector<ReminderItem> Runner::openReminders(const RunContext& run) const {
    run.emit(RunnerData::working(remindersId, "Checking your reminders"));
    if (!tools.reminders) throw AccessNeeded(remindersId);
    std::vector<ReminderItem> items = tools.reminders->open(run.token);
    platform::checkCancelled(run.token);
    run.emit(RunnerData::done(remindersId, "Checked your reminders"));
    return items;
}

std::string Runner::reminderData(std::string_view text, const RunContext& run) const {
    const platform::Calendar& calendar = request.calendar;
    const When when = When::parse(text, request.now, calendar);
    const std::vector<ReminderItem> items = openReminders(run);
    std::vector<ReminderItem> picked = ReminderAsk::pick(items, text, when, request.now, calendar);

    // When the request names days and no overdue word, past-due reminders are dropped: one due at
    // 09:00 today with a time is dropped at 10:00, one due today without a time stays, one due
    // yesterday without a time is dropped.
    if (!when.days.empty() && !Find::has(overdueWords, text)) {
        const platform::CalendarMath math(calendar);
        const platform::Date today = math.startOfDay(request.now);
        std::erase_if(picked, [&](const ReminderItem& item) {
            if (!item.due) return false;
            if (item.dueHasTime) return *item.due < request.now;
            return math.startOfDay(*item.due) < today;
        });
    }
    if (picked.size() > mostReminders) picked.resize(mostReminders);
    // No reminders still gives a line, so the prompt states there are none.
    if (picked.empty()) return "Reminders not done: none";
    std::string out = "Reminders not done: ";
    for (const auto& item : picked) out += "\n" + ReminderAsk::line(item, false, request.now, calendar);
    return out;
}

}  // namespace velmoran
