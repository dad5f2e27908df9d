#pragma once
// The executor of one run: everything a run of a skill is given (its tools,
// the model that writes, the optional translator, the request), and the run
// itself, which passes every event on in order and gives the text to insert.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/CalendarEvent.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Engine/DateInterval.hpp"
#include "VelmoranKit/Engine/DueDate.hpp"
#include "VelmoranKit/Engine/FreeTime.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Writing.hpp"
#include "VelmoranKit/Find/FindSource.hpp"
#include "VelmoranKit/Engine/FieldContext.hpp"
#include "VelmoranKit/Engine/JobPlan.hpp"
#include "VelmoranKit/Engine/RefineAsk.hpp"
#include "VelmoranKit/Find/PlaceAsk.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include <map>

namespace velmoran {

class Problem;
struct ContactAsk;
enum class JobEventAsk;
struct Lookup;

// What every step of one run passes along: where the run's events go, when
// it must stop, and what the planner may route to. Made once when the run
// starts; the tool box, the models and the request stay on the runner.
struct RunContext {
    using Emit = std::function<void(const RunEvent&)>;

    Emit emit;
    std::stop_token token{};
    Known known{};

    // The same run with its events passed through `other` first (a step
    // that retitles or extends what its writing reports).
    RunContext through(Emit other) const { return {std::move(other), token, known}; }
};

struct Runner {
    using Emit = RunContext::Emit;

    ToolBox tools;
    std::shared_ptr<TextModel> model;
    std::shared_ptr<TextTranslator> translator;  // may be absent
    RunRequest request;

    // Runs the request, passing `emit` every event of the run in order, and
    // returns the text to insert, or nothing when the run ends without one.
    // Throws a Choosing when the user must pick one of several found items, a
    // PlaceNeeded when the user must name a place, an AccessNeeded when a
    // needed app or permission is missing, an EngineError when the run cannot
    // be done, and platform::Cancelled once `token` is stopped.
    std::optional<std::string> run(const Emit& emit, std::stop_token token) const;
    // The one plan of the request: the planner's, or for an open request the
    // first job routing proposes. Throws what the planner throws.
    JobPlan planned(const Known& known) const;

    // Searching connected apps and gathering the facts a text must state.
    // Every read announces itself as a working step and closes it with a
    // done step; a read that fails leaves its working step open. Each throws
    // what its sources throw, an AccessNeeded for a source the tool box
    // lacks, an EngineError (refused) when what the user named cannot be
    // served, a Choosing when the user must pick, and platform::Cancelled
    // once the run's token is stopped, even where a source's other errors are dropped.

    // What one search of a connected app found, with the ask that found it.
    struct Looked {
        std::vector<FoundItem> items;
        FindAsk ask;
    };
    // Searches one source: an item number or key first, then the ask, then
    // up to three looser asks.
    Looked look(FindSource& source, const FindAsk& ask, std::stop_token token) const;
    // Data lines of up to three of the skill's connected apps for a custom
    // skill's prompt, joined with line breaks; nothing when none were found.
    std::optional<std::string> appData(const std::set<std::string>& apps, const std::string& instructions,
                                       const std::string& text, const RunContext& run) const;
    // Every fact the notes (and the message answered) call for, gathered ask
    // by ask; the first failing ask ends it and nothing gathered is returned.
    Gathering::Found gather(const std::string& notes, const std::optional<std::string>& message,
                            const std::optional<std::string>& instructions, const std::string& language,
                            const RunContext& run) const;
    // An issue of the user's trackers named by its key or by some of its words.
    void issue(const std::optional<std::string>& key, const std::optional<std::string>& words,
               const std::vector<Gathering::IssueWant>& wants, const std::string& language, Gathering::Found& into,
               const RunContext& run) const;
    // An issue named by a bare number, its project key found in the user's issues.
    void issue(const std::string& number, const std::vector<Gathering::IssueWant>& wants, const std::string& language,
               Gathering::Found& into, const RunContext& run) const;
    // A page or file of one connected app.
    void page(const std::string& app, const std::string& words, bool link, const std::string& language,
              Gathering::Found& into, const RunContext& run) const;
    // The calendar event the notes or message speak of.
    void event(const std::vector<Gathering::EventWant>& wants, const std::string& notes,
               const std::optional<std::string>& message, bool korean, Gathering::Found& into,
               const RunContext& run) const;
    // The user's free time: start times to offer, free windows or free days.
    void free(std::optional<int> count, const std::string& notes, const std::optional<std::string>& message,
              bool korean, Gathering::Found& into, const RunContext& run) const;
    // A field of the one contact the ask names.
    void contactField(const ContactAsk& ask, bool korean, Gathering::Found& into, const RunContext& run) const;
    // A place's address, or its phone number.
    void placeField(const std::string& words, bool phone, const std::string& notes, const std::string& language,
                    Gathering::Found& into, const RunContext& run) const;
    // The open to-do the notes or message mean, with its due date.
    void todo(bool named, const std::string& notes, const std::optional<std::string>& message, bool korean,
              Gathering::Found& into, const RunContext& run) const;

    // --- checked writing, long texts in pieces, and the checks handed to writing ---

    // A candidate's own repair, and the job's checks of a candidate: both pure
    // functions of the text. An empty Tidy leaves the text as it is.
    using Tidy = std::function<std::string(const std::string&)>;
    using Judge = std::function<std::vector<Problem>(const std::string&)>;
    // An answer tried before the model (or in place of a faulty one);
    // nothing when it has none.
    using Answer = std::function<std::optional<std::string>(std::stop_token)>;

    // One piece of checked writing.
    struct WriteJob {
        Writing writing{};
        bool korean = false;
        std::string draft{};                   // the text the model works from
        std::optional<std::string> instead{};  // what stands in for an answer that cannot be used
        bool onlyWhenWrong = false;            // `instead` only for a faulty answer, not a missing model
        Tidy tidy{};                           // each candidate's own repair
        Answer first{};                        // tried before the model
        Answer second{};                       // tried when the model's answer has problems
        Judge checks{};
    };
    // Has the model write `job.writing`, streaming its cleaned partial text
    // to `run.emit`, tidying and checking every candidate, with one more try when
    // the answer has problems, and keeps the lightest candidate. A text with
    // only light problems is returned with them; one with a grave problem
    // never is: `instead` takes its place, or EngineError::failed. An
    // unavailable model gives `instead` unless `onlyWhenWrong`, else
    // EngineError::unavailable. Throws platform::Cancelled once `run.token` stops.
    std::string write(const WriteJob& job, const RunContext& run) const;

    // The writing and checks of one piece, given the piece's text.
    using PieceJob = std::function<std::pair<Writing, Judge>(const std::string&)>;
    // A repair of a piece's result, given the result and the piece's text.
    using Mending = std::function<std::string(const std::string&, const std::string&)>;
    // The text rewritten piece by piece (code blocks untouched), joined with
    // the source's white space. With a target language and a translator, the
    // translator's version of each piece takes part as an answer.
    std::string inPieces(const std::string& text, const std::optional<std::string>& translatingTo,
                         const Mending& mending, const PieceJob& job, const RunContext& run) const;
    // The text proofread in its own language, piece by piece.
    std::string polish(const std::string& text, const RunContext& run) const;
    // Whether two texts say the same, but for the case of the first letter,
    // surrounding space and a final run of stops.
    static bool unchanged(std::string_view a, std::string_view b);
    // The sum of the problems' weights (10 for a grave fault, 1 for a light
    // one, repeats counted): attempts are compared by it.
    static int weight(const std::vector<Problem>& problems);

    // --- The device's data: calendar, contacts, reminders, music and place,
    // read through the tool box between a working and a done step, and the
    // answers made from them without a model. A source the tool box lacks
    // ends the read in AccessNeeded after its working step. Every read stops
    // with platform::Cancelled once the run's token is stopped.


    // What a writing prompt may quote of the user's calendar.
    struct CalendarData {
        std::string text;          // plain lines in the user's first person
        bool nothingFree = false;  // no free slot on any day read
        bool cannot = false;       // the one asked moment falls on busy time
        friend bool operator==(const CalendarData&, const CalendarData&) = default;
    };

    // The free time (and, with `titles`, the events) of the days `text`
    // speaks of, or of today and the next two days.
    CalendarData calendarData(std::string_view text, bool titles, bool links, bool korean, const RunContext& run) const;
    // The busy time of the user's calendars, away days included.
    std::vector<DateInterval> readBusy(platform::Date from, platform::Date to, const RunContext& run) const;
    std::vector<CalendarEvent> readEvents(platform::Date from, platform::Date to, bool links,
                                          const RunContext& run) const;
    // "Today (Dec 12)", "Tomorrow (Dec 13)", else the day's label.
    std::string day(platform::Date date, bool korean) const;
    // A day label with the time: "Friday (Dec 12) at 9:30 AM".
    std::string at(platform::Date date, bool korean) const;
    // The ready sentence that offers `times`. (`template` is a keyword in C++.)
    std::string offerTemplate(const FreeTime::Offer& offer, const When& when, const std::vector<std::string>& times,
                              bool korean, bool casual) const;

    // The cards of the first name variant that finds an exact match, else
    // of the first that finds any.
    std::vector<ContactCard> people(const std::vector<std::string>& names, const RunContext& run) const;
    // The one card the names mean; refuses when none or several fit.
    ContactCard person(const std::vector<std::string>& names, const RunContext& run) const;
    // One line with the contact value a skill's instructions need of the
    // person the draft names; nothing when no contact value is wanted.
    std::optional<std::string> contactData(std::string_view instructions, std::string_view draft,
                                           const RunContext& run) const;
    std::vector<ReminderItem> openReminders(const RunContext& run) const;
    // The open reminders `text` asks about, as lines for a prompt.
    std::string reminderData(std::string_view text, const RunContext& run) const;
    // "Playing in Music: " and what is playing.
    std::string songData(const RunContext& run) const;
    // Where the user is, as the place source says it.
    std::string currentPlace(const RunContext& run) const;

    // The answer to a calendar question.
    std::string events(JobEventAsk ask, std::string_view text, bool korean, const RunContext& run) const;
    // A message offering meeting times.
    std::string freeTime(std::string_view text, bool korean, const std::optional<std::string>& instructions,
                         const RunContext& run) const;
    // One contact's phone number, e-mail, address or birthday.
    std::string contact(const ContactAsk& ask, bool korean, const RunContext& run) const;
    // The open reminders a request asks about.
    std::string reminders(std::string_view text, bool korean, const RunContext& run) const;
    // The field's text with the user's current place put in.
    std::string place(std::string_view text, bool korean, const RunContext& run) const;
    // The language `text` is written in; refuses when the model cannot write it.
    std::string written(std::string_view text) const;

    // --- The job flows: what a planned job does once the run has announced it.
    // Each passes `run.emit` every event of its own in order, stops with
    // platform::Cancelled once `run.token` is stopped, and throws EngineError
    // (refused) with the fixed English sentence when it cannot serve the job.

    // A translation of `text` into `target`, piece by piece; with
    // `instructions` (the translation's style) the translator takes no part.
    std::string translate(const std::string& text, const std::string& target,
                          const std::optional<std::string>& instructions, const RunContext& run) const;
    // The repair of every candidate translation of a piece: relative days,
    // romanised place names, fixed wordings, and a capital first letter.
    static Mending translationMending(std::string target, std::vector<std::string> languages, bool capital);
    // For one piece, the writing that asks for its translation and its check.
    PieceJob translationWriter(std::string target, std::optional<std::string> style) const;

    // A message composed from the user's notes in `language`.
    std::string compose(const std::string& text, const std::string& language, bool fromCopied,
                        const RunContext& run) const;
    // A shorter version of `text` in its own language.
    std::string shorten(const std::string& text, bool fromCopied, const RunContext& run) const;

    // A reply to `message` (the copied message, or none) making the user's `points`.
    std::string reply(const std::string& points, const std::optional<std::string>& message,
                      const std::optional<std::string>& instructions, const RunContext& run) const;
    // The body of an e-mail written from the user's notes.
    std::string email(const std::string& notes, const std::string& language, const FieldContext& field,
                      const RunContext& run) const;
    // Whether Korean points already read as a finished casual answer.
    static bool alreadySaid(std::string_view points, std::string_view message,
                            const std::vector<std::string>& languages);
    // `text` carried into `language` by the translator, when it has no fact to lose.
    std::string inTheirs(const std::string& text, const std::string& language, std::stop_token token) const;
    // "I'll check and get back to you", by language code.
    static const std::map<std::string, std::string, std::less<>>& checkingBack();

    // The answer of a skill the user wrote.
    std::string custom(const std::string& text, const JobPlan& plan, const RunContext& run) const;
    // Lines of public data (weather, travel times, the encyclopedia,
    // conversions) a user skill's apps give for its instructions and text, at
    // most one per source, from the tool box's finders.
    std::vector<std::string> publicData(const std::set<std::string>& apps, const std::string& instructions,
                                        const std::string& text, const std::string& language,
                                        const RunContext& run) const;

    // `text` refined as the ask says.
    std::string refine(const RefineAsk& ask, const std::string& text, const RunContext& run) const;

    // Where a place is, in the form the ask wants; nothing only when `quietly`.
    std::optional<std::string> whereIs(const PlaceAsk& ask, const std::string& text, bool quietly,
                                       const RunContext& run) const;
    // The address or phone number of a business asked for as if it were a contact.
    std::optional<std::string> placeOf(const ContactAsk& ask, const std::string& text, const RunContext& run) const;
    // The place skill: the place the field names or asks about, or where the user is.
    std::optional<std::string> placeSkill(const std::string& text, bool korean, const RunContext& run) const;
    // One prompt line about the place a user skill's draft names.
    std::optional<std::string> placeData(const std::string& draft, bool korean, const std::string& instructions,
                                         const RunContext& run) const;
    // The words of `text` that name a place.
    std::optional<std::string> placeWordsIn(const std::string& text, const std::string& instructions) const;
    // A "where is" question read into a place ask.
    static std::optional<PlaceAsk> whereNamed(std::string_view text);

    // The item of a connected app the ask means, inserted; or a list of them.
    std::optional<std::string> find(const FindAsk& ask, const RunContext& run) const;
    // An item's insertable forms, the wanted kind first; empty when it has none of that kind.
    static std::vector<FoundItem::Form> forms(const FoundItem& item, FindAsk::Want want);
    // The proposal of the action performer of the ask's kind.
    Proposal proposal(const ActionAsk& ask, const RunContext& run) const;
    // A calendar title cut to fewer of its own words by the model, else the title.
    std::string shorter(const std::string& title, const std::string& language, std::stop_token token) const;

    // --- Look-up jobs: one item of the calendar or the connected apps put
    // into the field, or a list of the user's own open items.

    // The text to insert. Throws a Choosing when several items fit and none
    // best, EngineError::refused("Nothing like that was found.") when nothing
    // is found, what the calendar answer or an own-items source throws, and
    // platform::Cancelled once `run.token` is stopped.
    std::optional<std::string> lookup(const Lookup& lookup, const RunContext& run) const;

private:
    // The user's own open items of each app, one line each.
    std::string own(const Lookup& lookup, const RunContext& run) const;
    // The chosen item with the forms that suit what is wanted, announced as
    // found; the text of its first form.
    std::string shown(FoundItem item, FindAsk::Want want, const Emit& emit) const;

public:
};

}  // namespace velmoran
