// Very short English queries read into one look-up: an issue key, the user's
// GitHub items, Slack mentions and shared things, the weather, tasks, and
// documents, files and meeting links by name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/Reads.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/DateWords.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran::Terse {

namespace {

using Want = FindAsk::Want;

// Holds the day phrases shared by several patterns below: fixed words plus the weekday stems, each
// ending in "day". The group indices used below count it as a single group wherever it is wrapped
// in parentheses.
const std::string dayWords = "today|tonight|tomorrow|this week|next week|this weekend|" +
                             DateWords::alternation(DateWords::weekdayStems, "", "day");

// Matches any Hangul, Hiragana or Katakana letter. job() passes such queries to no step.
const Find::Pattern kanaOrHangul("[가-힣\\p{Hiragana}\\p{Katakana}]");

// --- issue keys -------------------------------------------------------------
// An item key where the grammar's number pattern stands alone; registered
// here with a stand-in number.
constexpr std::string_view keyHead = "(?<![a-z0-9-])(";
constexpr std::string_view keyTail = ")(?![a-z0-9])";
const Find::Pattern keyShape{std::string(keyHead) + "[a-z]{2,10}-[0-9]{1,6}" + std::string(keyTail)};
constexpr std::string_view keyWordHead = "(?<![a-z0-9-])";
constexpr std::string_view keyWordTail = "(?![a-z0-9])";
const Find::Pattern keyWordShape{std::string(keyWordHead) + "abc\\-12" + std::string(keyWordTail)};

// Each of these is matched against the query with the key removed and must cover all of it.
const Find::Pattern keyState("^(?:what'?s |the )?(?:status|state|progress)(?: of| for)?$");
const Find::Pattern keyWho("^(?:who'?s on|who has|who owns|whos on|who|assignee|owner|assigned to)(?: of| for)?$");
const Find::Pattern keyLink("^(?:link|url)(?: to| for| of)?$");
const Find::Pattern keyDue("^(?:due|due date|deadline|when'?s it due)(?: of| for)?$");
const Find::Pattern keyTitle("^(?:title|name)(?: of| for)?$");

// --- GitHub -----------------------------------------------------------------
const Find::Pattern reviews(
    "^(?:my )?(?:prs|pull requests|pr reviews|reviews)(?: (?:to review|waiting (?:on|for) me|for (?:my )?review|i "
    "need to review|to do))$|^(?:my )?review (?:queue|requests)$|^(?:prs|pull requests) (?:waiting|pending)$");
const Find::Pattern myPulls("^my (?:open )?(?:prs|pull requests|github issues)$");
// Group 1 and group 3 hold the optional word before or after, and group 2 holds the number. For
// example, "pr 42 link" gives "link" and "42".
const Find::Pattern pullNumber(
    "^(?:(link|url|status) (?:for |of |to )?)?(?:pr|pull request|issue) ?#?([0-9]{1,6})(?: (link|url|status))?$");

// --- the user's issues --------------------------------------------------------
const Find::Pattern myIssues("^my (?:open |assigned )?(?:issues|tickets|bugs)(?: (?:due )?(?:" + dayWords + "))?$");

// --- Slack --------------------------------------------------------------------
const Find::Pattern mentions("^(?:my |new |any )?(?:@?mentions|messages (?:to|for) me)(?: (?:" + dayWords + "))?$");
// In all three Slack patterns, group 1 is the sender's name, which person() checks before use.
const Find::Pattern sentFrom("^(?:the )?(?:.{1,30} )?(?:link|links|url|msg|message|file)s? (?:from|by) ([a-z]{2,16})(?: (?:" + dayWords + "))?$");
const Find::Pattern sentOwn("^([a-z]{2,16})(?:'s|s) (?:.{1,30} )?(?:link|url|msg|message|file)$");
const Find::Pattern sentBy("^(?:the )?(?:.{1,30} )?([a-z]{2,16}) (?:sent|shared|posted|dropped)(?: (?:" + dayWords + "))?$");

// --- weather ------------------------------------------------------------------
const Find::Pattern weatherFirst(
    "^(?:(?:need|bring) (?:an? )?)?(?:rain|snow|umbrella|jacket|coat|sweater|weather|forecast|temp|temperature)(?: (" + dayWords + "))?$");
// Group 1 is the day here, as in weatherFirst, so weather() reads group 1 from either pattern.
const Find::Pattern weatherDay("^(" + dayWords + ")(?:'s)? (?:weather|forecast|rain)$");

// --- tasks ----------------------------------------------------------------------
const Find::Pattern tasks(
    "^(?:my )?(tasks|to-?dos|todos|to do|to-?do list|todo list|reminders)(?: (?:due |for |on )?(" + dayWords +
    "))?$|^(" + dayWords + ")(?:'s)? (tasks|to-?dos|todos|to do|reminders)$|^what'?s (?:still )?left (?:to do(?: (" +
    dayWords + "))?|(" + dayWords + "))$");

// --- documents and links --------------------------------------------------------
const Find::Pattern fileNamed("^(?:the |my )?(.{2,40}?) (deck|slides|sheet|spreadsheet|pdf|xlsx|xls|docx|pptx|csv|file)$");
// The name part is lazy, so an optional meeting word before the kind stays out of it. Group 1 is
// the name and group 2 the kind.
const Find::Pattern docNamed("^(?:the |my )?(.{2,40}?) (?:zoom |meet |teams |video )?(doc|docs|document|page|wiki|notes|link|url)$");
const Find::Pattern linkFor("^(?:zoom |meet |teams |video )?(link|url)s? (?:for|to|of) (?:the |my )?(.{2,40})$");
const Find::Pattern linkKind("link|url");
const Find::Pattern meetingFor("^(?:zoom|meet|teams) (?:for|to) (?:the |my )?(.{2,40})$");

// --- plain names ----------------------------------------------------------------
const Find::Pattern nameFiller(
    "(?:\\b(?:the|my|a|an|(?:tomorrow|today|tonight)['’]s|" + dayWords +
    "|call|calls|meeting|meetings|meet|zoom|teams|class|lecture|session|event|thing|one|chat|hangout)\\b|[^a-z0-9 ])");
const Find::Pattern letter("\\p{L}");
// Rejects a name that ends with a pronoun or a common verb, or starts with a question or command
// word. Phrases such as "could you send the" are therefore not taken as names.
const Find::Pattern notAName(
    "\\b(?:i|you|u|we|they|he|she|it|this|that|thx|thanks|send|sent|share|need|want|got|can|could|would|is|are|was|"
    "were|for the|the)$|^(?:i|you|u|we|they|send|share|thanks|thx|can|could|need|want|got|did|does|is|are|what|when|"
    "where|who|how|which|why|create|make|add|new|open|get|find)\\b");

// Returns the group's text, or "" when the index is past the end or the group did not take part.
std::string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : std::string(); }

bool has(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i].has_value(); }

// The first of the groups that took part, or "".
std::string firstOf(const Find::Groups& g, std::initializer_list<std::size_t> indices) {
    for (const auto i : indices) {
        if (has(g, i)) return *g[i];
    }
    return {};
}

// Returns the first finder for that app that is ready, or null when none is. The steps treat null
// as the app being unavailable.
std::shared_ptr<FindSource> ready(const Known& known, std::string_view app) {
    for (const auto& finder : known.finders) {
        if (finder && finder->app() == app && finder->isReady()) return finder;
    }
    return nullptr;
}

// Keeps the apps in the order given, dropping those without a ready finder.
std::vector<std::string> readyOf(const Known& known, std::initializer_list<std::string_view> apps) {
    std::vector<std::string> out;
    for (const auto app : apps) {
        if (ready(known, app)) out.emplace_back(app);
    }
    return out;
}

// Every ask built here is tagged English.
FindAsk ask(std::string app, std::string words, std::optional<std::string> number, Want want, std::string draft) {
    return FindAsk{std::move(app), std::move(words), std::move(number), want, std::move(draft), "en"};
}

// Bundles the text with the request's now, calendar and recent values, tagged English.
AskedDraft asked(std::string text, const RunRequest& request) {
    return AskedDraft{std::move(text), "en", request.now, request.calendar, request.recent, std::nullopt, true};
}

// What a step decided: a job, no job with the later steps skipped, or go on.
struct Step {
    // stop carries no job, so job() returns nothing and the later steps never run.
    enum class Kind { job, stop, next } kind = Kind::next;
    std::optional<Job> job;
    static Step with(Job job) { return Step{Kind::job, std::move(job)}; }
    static Step stop() { return Step{Kind::stop, std::nullopt}; }
    static Step next() { return Step{}; }
};

// Tries linear, then jira. The first app whose ready finder has a number grammar, and whose
// pattern matches the query, decides.
Step issueKey(const std::string& q, const Known& known) {
    for (const std::string_view app : {"linear", "jira"}) {
        const auto finder = ready(known, app);
        if (!finder) continue;
        const auto grammar = finder->grammar();
        if (!grammar.number) continue;
        // Wraps the finder's number pattern in the key boundaries, so a key inside a longer word
        // is not taken.
        const auto m = Find::first(std::string(keyHead) + *grammar.number + std::string(keyTail), q);
        if (!m || !has(*m, 1)) continue;
        const std::string lowered = platform::lowercased(*(*m)[1]);
        const std::string key = platform::uppercased(*(*m)[1]);
        // The rest is the query with the key cut out, found as the escaped key between the same
        // boundaries. Example: if the grammar matches "ops-7" in "ops-7 due", rest is "due", want
        // becomes date, and "OPS-7" is sent.
        const std::string rest = AskText::trimmed(Find::replace(
            std::string(keyWordHead) + Find::escapedPattern(lowered) + std::string(keyWordTail), q, " "));
        Want want;
        if (rest.empty() || rest == "issue" || rest == "ticket") {
            want = Want::item;
        } else if (Find::has(keyState, rest)) {
            want = Want::state;
        } else if (Find::has(keyWho, rest)) {
            want = Want::text;
        } else if (Find::has(keyLink, rest)) {
            want = Want::link;
        } else if (Find::has(keyDue, rest)) {
            want = Want::date;
        } else if (Find::has(keyTitle, rest)) {
            want = Want::title;
        } else {
            // A key was found but the rest of the query is not understood. The search stops here
            // rather than letting later steps read the query.
            return Step::stop();
        }
        return Step::with(Job::find(ask(std::string(app), key, key, want, key)));
    }
    return Step::next();
}

Step github(const std::string& q, const Known& known) {
    const auto finder = ready(known, "github");
    if (!finder) return Step::next();
    const std::string app = finder->app();
    // Checked before the review and pull patterns, so the app's own asks take precedence.
    if (const auto* row = AppAsks::names(app); row && AppAsks::own(q, *row, false)) {
        return Step::with(Job::find(ask(app, "", std::nullopt, Want::item, "github " + q)));
    }
    if (Find::has(reviews, q)) return Step::with(Job::find(ask(app, "", std::nullopt, Want::item, "깃허브 리뷰 요청")));
    if (Find::has(myPulls, q)) return Step::with(Job::find(ask(app, "", std::nullopt, Want::item, "my github issues")));
    if (const auto m = Find::first(pullNumber, q); m && has(*m, 2)) {
        const std::string word = firstOf(*m, {1, 3});
        // "status" asks for the state, a missing word asks for the item, and "link" or "url" asks
        // for the link.
        const Want want = word == "status" ? Want::state : word.empty() ? Want::item : Want::link;
        const std::string number = "#" + group(*m, 2);
        return Step::with(Job::find(ask(app, number, std::nullopt, want, number)));
    }
    return Step::next();
}

Step myIssueList(const std::string& q, const Known& known) {
    if (!Find::has(myIssues, q)) return Step::next();
    auto apps = readyOf(known, {"linear", "jira", "github"});
    if (apps.empty()) return Step::next();
    // The day range comes from the whole query.
    return Step::with(Job::lookup(Lookup{"", Want::item, std::nullopt, std::move(apps), true, Retrieval::days(q)}));
}

// Also tries the word with its last character dropped, so a name with one stray trailing letter,
// as sentFrom or sentBy may capture, can still match.
bool person(const std::string& word) {
    if (Names::personEn(word)) return true;
    const auto letters = platform::characters(word);
    return letters.size() > 1 && Names::personEn(word.substr(0, word.size() - letters.back().size()));
}

Step slack(const std::string& q, const RunRequest& request, const Known& known) {
    const auto finder = ready(known, "slack");
    if (!finder) return Step::next();
    if (Find::has(mentions, q)) {
        const auto read = Reads::find(*finder, asked("slack mentions", request));
        // A mentions query that the finder cannot read stops the search.
        return read ? Step::with(Job::find(*read)) : Step::stop();
    }
    std::optional<Find::Groups> m;
    // Tries the patterns in order and keeps the first match.
    for (const Find::Pattern* pattern : {&sentFrom, &sentOwn, &sentBy}) {
        if ((m = Find::first(*pattern, q))) break;
    }
    if (!m || !person(group(*m, 1))) return Step::next();
    // Unlike mentions, a failed read here lets the later steps try the query.
    if (const auto read = Reads::find(*finder, asked("slack " + q, request))) return Step::with(Job::find(*read));
    return Step::next();
}

Step weather(const std::string& q, const RunRequest& request, const Known& known) {
    const auto finder = ready(known, "weather");
    if (!finder) return Step::next();
    auto m = Find::first(weatherFirst, q);
    if (!m) m = Find::first(weatherDay, q);
    if (!m) return Step::next();
    // A missing day means today. For example, "umbrella" becomes "weather today" and "rain
    // tomorrow" becomes "weather tomorrow".
    const std::string day = has(*m, 1) ? *(*m)[1] : "today";
    const auto read = Reads::find(*finder, asked("weather " + day, request));
    return read ? Step::with(Job::find(*read)) : Step::stop();
}

Step taskList(const std::string& q, const Known& known) {
    const auto m = Find::first(tasks, q);
    if (!m) return Step::next();
    auto apps = readyOf(known, {"todoist", "google-tasks", "microsoft-todo"});
    // In the tasks pattern, groups 1 and 4 hold the list word, and groups 2, 3, 5 and 6 hold the
    // day, one per form. For example, "tomorrow's tasks" gives the word "tasks" and the day
    // "tomorrow".
    const std::string word = firstOf(*m, {1, 4});
    const std::string day = firstOf(*m, {2, 3, 5, 6});
    // Only the word "tasks" with a ready task app goes to those apps. Any other match, such as "my
    // reminders" or "what's left to do", reads the reminders.
    if (word == "tasks" && !apps.empty()) {
        std::optional<std::string> days;
        if (!day.empty()) days = Retrieval::days(day);
        return Step::with(Job::lookup(Lookup{"", Want::item, std::nullopt, std::move(apps), true, std::move(days)}));
    }
    return Step::with(Job::reminders());
}

Step documents(const std::string& q, const Known& known) {
    // For example, "the budget deck" looks up "budget deck" in the drive and notes apps, while
    // "budget file" looks up just "budget".
    if (const auto m = Find::first(fileNamed, q); m && plainName(group(*m, 1))) {
        const std::string name = group(*m, 1);
        const std::string word = group(*m, 2);
        return Step::with(Job::lookup(Lookup{word == "file" ? name : name + " " + word, Want::item, std::nullopt,
                                             readyOf(known, {"google-drive", "onedrive", "notion", "confluence"}),
                                             false, std::nullopt}));
    }
    std::string name;
    std::string kind;
    if (const auto m = Find::first(docNamed, q)) {
        name = group(*m, 1);
        kind = group(*m, 2);
    } else if (const auto m = Find::first(linkFor, q)) {
        kind = group(*m, 1);
        name = group(*m, 2);
    }
    if (!kind.empty() && plainName(name)) {
        // A link or url kind wants the link; the other kinds want the item.
        return Step::with(Job::lookup(Lookup{name, Find::has(linkKind, kind) ? Want::link : Want::item,
                                             Job::EventAsk::link,
                                             readyOf(known, {"notion", "confluence", "google-drive", "onedrive"}),
                                             false, std::nullopt}));
    }
    // A meeting link lookup passes an empty app list with the event link ask.
    if (const auto m = Find::first(meetingFor, q); m && plainName(group(*m, 1))) {
        return Step::with(
            Job::lookup(Lookup{group(*m, 1), Want::link, Job::EventAsk::link, {}, false, std::nullopt}));
    }
    return Step::next();
}

}  // namespace

std::optional<Job> job(std::string_view query, const RunRequest& request, const Known& known) {
    // Trims spaces and full stops, lowercases, and turns the curly apostrophe into a straight one,
    // so the patterns need only one form.
    std::string q = platform::lowercased(AskText::trimmedOf(query, U" ."));
    q = platform::replacedAll(q, "’", "'");
    if (q.empty() || Find::has(kanaOrHangul, q)) return std::nullopt;
    // Each step runs only when the ones before it went on: later steps ask
    // finders to read.
    const std::function<Step()> steps[] = {
        [&] { return issueKey(q, known); },         [&] { return github(q, known); },
        [&] { return myIssueList(q, known); },      [&] { return slack(q, request, known); },
        [&] { return weather(q, request, known); }, [&] { return taskList(q, known); },
        [&] { return documents(q, known); },
    };
    // Steps run in order, and the first one that does not go on decides. A stop returns no job.
    for (const auto& step : steps) {
        Step s = step();
        if (s.kind != Step::Kind::next) return std::move(s.job);
    }
    return std::nullopt;
}

bool plainName(std::string_view name) {
    std::size_t words = 0;
    // Counts runs of non-space characters, so doubled or edge spaces add no words.
    for (std::size_t at = 0; at <= name.size();) {
        const auto space = name.find(' ', at);
        const auto end = space == std::string_view::npos ? name.size() : space;
        if (end > at) ++words;
        at = end + 1;
    }
    if (words < 1 || words > 5) return false;
    // For example, "the meeting" is all filler, leaves no letter and is rejected, while "q3
    // budget" keeps its letters and passes.
    if (!Find::has(letter, Find::replace(nameFiller, name, " "))) return false;
    return !Find::has(notAName, name);
}

}  // namespace velmoran::Terse
