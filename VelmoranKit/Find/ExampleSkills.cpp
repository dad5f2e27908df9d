/*
 * Builds the catalogue of example skills offered for each app and answers whether a text is one of
 * their names or instructions. of() picks groups of constant rows for an app id. add() turns each
 * row into an ExampleSkill whose id joins the app and the row's word, so shared groups such as
 * issueRows or pageRows give different ids per app. all() joins of() over every id in
 * ExampleSkills::apps, and sets() caches the names and instructions of the result once for isName
 * and isOurs. An ExampleSkill becomes a user Skill through skill(), which gives it a fresh id and
 * a free rail stop; isAdded tells whether an equal skill already exists.
 */
#include "VelmoranKit/Find/ExampleSkills.hpp"

#include <algorithm>
#include <set>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

using C = SkillColor;

// One catalogue entry. word becomes the id suffix; name, icon, color and instructions are copied
// into the skill as they stand.
struct Row {
    std::string_view word;
    std::string_view name;
    std::string_view icon;
    SkillColor color;
    std::string_view instructions;
    // When set, "calendar" is added to the apps after the row's own app, as for "plan" and
    // "plate".
    bool alsoCalendar = false;
};

// --- shared groups --------------------------------------------------------------

constexpr Row calendarRows[] = {
    {"free", "My free times", "calendar", C::blue,
     "List my free times this week, one line per day, so someone can pick one."},
    {"link", "Meeting link", "link", C::indigo, "Paste the video link of the meeting I name."},
    {"today", "Today's plan", "list.bullet", C::blue, "List what's on my calendar today, with times and places."},
    {"tomorrow", "Tomorrow", "calendar", C::teal, "List what's on my calendar tomorrow, with times."},
    {"where", "Where's my meeting", "location", C::green, "Paste the address of the event I name."},
    {"when", "When is it", "clock", C::orange, "Say when the event I name starts."},
    {"late", "Late to a meeting", "clock", C::red,
     "Tell the people in my next meeting I'm running a few minutes late, naming the meeting."},
    {"invite", "Can I make it?", "arrowshape.turn.up.left", C::purple,
     "Reply to the invite I copied: say if I'm free then, and offer another time if I'm not."},
    {"add", "Add an event", "calendar", C::red, "Add the event I type to my calendar."},
};

// Shared by linear, jira and github; the ids still differ because add puts the app id in front.
constexpr Row issueRows[] = {
    {"sum", "Sum up an issue", "doc.text", C::indigo,
     "Sum up the issue I paste: what it is, where it stands and who has it."},
    {"standup", "Standup update", "megaphone", C::orange,
     "Write my standup from my open issues: what's in progress and what's next."},
    {"link", "Issue link", "link", C::blue, "Find the issue I name and paste its link."},
    {"who", "Who's on it", "person.2", C::teal, "Tell me who has the issue I name and where it stands."},
    {"new", "New issue", "hammer", C::red, "Turn what I type into an issue."},
};

constexpr Row taskRows[] = {
    {"today", "Today's tasks", "checklist", C::orange, "List my tasks due today."},
    {"add", "Add a task", "checklist", C::green, "Add what I type as a task."},
    {"tomorrow", "Tomorrow's tasks", "checklist", C::teal, "List my tasks due tomorrow."},
    {"week", "This week's tasks", "list.bullet", C::blue, "List my tasks due this week, grouped by day."},
    {"top", "Top three", "star", C::red,
     "Pick the three most important of my tasks for today and say why in a few words."},
    {"plan", "Plan my day", "clock", C::purple, "Make a short plan for today from my tasks and my calendar.", true},
    {"due", "When's it due", "calendar", C::indigo, "Tell me when the task I name is due."},
    {"done", "Mark it done", "checklist", C::graphite, "Mark the task I name as done."},
};

// Shared by google-drive and onedrive.
constexpr Row fileRows[] = {
    {"link", "File link", "link", C::blue, "Find the file I name and paste its link."},
    {"share", "Share a file", "envelope", C::green, "Write a short message sharing the file I name, with its link."},
    {"recent", "Recent files", "clock", C::teal, "List my recent files, with links."},
    {"about", "Files about it", "doc.text", C::indigo, "List the files about what I name, with links."},
};

// Shared by notion and confluence; notion appends notionRows after these.
constexpr Row pageRows[] = {
    {"link", "Page link", "link", C::blue, "Find the page I name and paste its link."},
    {"share", "Share a page", "envelope", C::green, "Write a short message sharing the page I name, with its link."},
    {"recent", "Recent pages", "clock", C::teal, "List the pages I worked on lately, with links."},
    {"answer", "Answer from my docs", "lightbulb", C::orange,
     "Answer my question from the page that matches it, and add the page's link."},
    {"decision", "Sum up a page", "doc.text", C::indigo, "Sum up the page I name in two sentences."},
};

// --- rows of one app ------------------------------------------------------------

constexpr Row placeAddress = {"address", "Address of a place", "location", C::blue,
                              "Paste the address of the place I name."};

// The first row, "plate", also lists calendar among its apps.
constexpr Row reminderRows[] = {
    {"plate", "What's on my plate", "list.bullet", C::orange,
     "Sum up what's on my plate today: what's on my calendar and the reminders due today.", true},
    {"today", "Today's to-dos", "checklist", C::blue, "List my reminders due today."},
    {"add", "Remind me", "bell", C::green, "Add what I type as a reminder."},
    {"overdue", "Overdue", "exclamationmark.circle", C::red, "List my reminders that are past due."},
    {"groceries", "Grocery list", "cart", C::teal, "List what's on my grocery list."},
    {"week", "This week's to-dos", "list.bullet", C::indigo, "List my reminders due this week, grouped by day."},
};

constexpr Row contactRows[] = {
    {"phone", "Phone number", "person.2", C::graphite, "Paste the phone number of the person I name."},
    {"email", "Email address", "envelope", C::blue, "Paste the email address of the person I name."},
    {"address", "Home address", "location", C::green, "Paste the home address of the person I name."},
    {"birthday", "Birthday", "gift", C::pink, "Say when the birthday of the person I name is."},
    {"share", "Share a number", "bubble.left", C::teal,
     "Write a short message sharing the phone number of the person I name."},
};

// Ends with placeAddress, which mapRows also ends with, so "location.address" and "maps.address"
// share one name and one set of instructions.
constexpr Row locationRows[] = {
    {"here", "Where I am", "location", C::green, "Say where I am right now as an address."},
    {"meet", "Meet me here", "mappin", C::orange, "Write a short text asking to meet me where I am, with the address."},
    {"pickup", "Pickup spot", "car", C::teal, "Write a short text saying where to pick me up, with the address of where I am."},
    {"late", "Late, and where", "clock", C::red, "Write a short text saying I'm running late, with where I am now."},
    placeAddress,
};

constexpr Row mapRows[] = {
    {"eta", "Share my ETA", "car", C::blue, "Write a short text with when I'll get to the place I name."},
    {"drive", "Drive time", "car", C::teal, "Say how long the drive takes from where I am to the place I name."},
    {"transit", "Transit time", "tram", C::indigo,
     "Say how long public transit takes from where I am to the place I name."},
    {"omw", "On my way", "bubble.left", C::orange, "Write an on-my-way text with when I'll be at the place I name."},
    {"walk", "Walk there?", "figure.walk", C::green,
     "Say how long the walk takes from where I am to the place I name, and whether it's worth walking."},
    placeAddress,
};

constexpr Row weatherRows[] = {
    {"today", "Today's weather", "lightbulb", C::teal, "Tell me today's weather where I am."},
    {"wear", "What to wear", "tshirt", C::purple, "Suggest what to wear today for the weather where I am, in one short line."},
    {"umbrella", "Umbrella?", "umbrella", C::blue, "Tell me whether I need an umbrella today where I am."},
    {"weekend", "Weekend forecast", "sun.max", C::orange, "Give me the weekend forecast where I am, one line per day."},
    {"trip", "Trip forecast", "airplane", C::indigo, "Give me the forecast for the place I name on the days I mention."},
    {"run", "Good for a run?", "figure.run", C::green,
     "Tell me whether the weather where I am is good for a run in the next few hours."},
    {"game", "Game-day heads-up", "sportscourt", C::red,
     "Write a short heads-up about the weather for the game I mention, for the team chat."},
};

constexpr Row wikipediaRows[] = {
    {"sum", "Quick summary", "doc.text", C::indigo, "Sum up what I name in three sentences."},
    {"simple", "Explain it simply", "lightbulb", C::teal, "Explain what I name in plain words."},
    {"who", "Who is this", "person.2", C::blue, "Say who the person I name is, in two sentences."},
    {"fact", "Fun fact", "star", C::orange, "Give me one fun fact about what I name."},
    {"link", "Wikipedia link", "link", C::graphite, "Paste the Wikipedia link of what I name."},
    {"kids", "For a kid", "graduationcap", C::green, "Explain what I name so a ten-year-old gets it."},
};

constexpr Row musicRows[] = {
    {"share", "Share this song", "music.note", C::pink, "Put in the song I'm listening to, with its link."},
    {"rec", "Song rec", "music.note", C::purple,
     "Write a short message recommending the song I'm listening to, with its link."},
    {"caption", "Now playing caption", "quote.bubble", C::orange,
     "Write a short caption about the song I'm listening to."},
    {"end", "Add the song", "plus", C::green, "Add the song I'm listening to at the end of what I wrote."},
};

constexpr Row trackerRows[] = {
    {"due", "Due this week", "calendar", C::blue, "List my issues due this week, with links."},
    {"status", "Status reply", "arrowshape.turn.up.left", C::purple,
     "Reply to the message I copied with the status of the issue it mentions."},
    {"priorities", "My priorities", "star", C::red, "List my open issues by priority, most urgent first."},
};

// Placed before issueRows for github, so the review queue comes first in its list.
constexpr Row githubFirst[] = {
    {"reviews", "Review queue", "checklist", C::orange, "List the pull requests waiting for my review, with links."},
};

// Placed after issueRows for github.
constexpr Row githubAfter[] = {
    {"nudge", "Review nudge", "bubble.left", C::teal,
     "Write a friendly nudge asking for a review of the pull request I name, with its link."},
    {"release", "Release note", "doc.text", C::green, "Write a short release note from the pull requests merged this week."},
};

constexpr Row notionRows[] = {
    {"save", "Save to Notion", "doc.text", C::graphite, "Turn what I type into a Notion page."},
    {"notes", "Meeting notes", "list.bullet", C::blue,
     "Turn what I type into tidy meeting notes with the decisions and next steps."},
};

constexpr Row slackRows[] = {
    {"catchup", "Catch me up", "bubble.left", C::blue, "Sum up what I missed in the Slack channel I name."},
    {"decision", "What was decided", "lightbulb", C::orange,
     "Say what was decided on Slack about what I name, in one or two sentences I can send."},
    {"sent", "Link someone sent", "link", C::teal, "Find the link the person I name sent me on Slack and paste it."},
    {"said", "What they said", "quote.bubble", C::purple, "Say what the person I name said on Slack about what I name."},
    {"message", "Message link", "link", C::graphite, "Find the Slack message I describe and paste its link."},
};

// Shared groups are made anew for each app, with that app's id.
template <std::size_t N>
void add(std::vector<ExampleSkill>& out, std::string_view app, const Row (&rows)[N], std::size_t count = N) {
    // count lets a caller take only the leading rows of a group.
    for (std::size_t i = 0; i < count; ++i) {
        const Row& row = rows[i];
        ExampleSkill example;
        // For example, app "calendar" with word "free" gives the id "calendar.free".
        example.id = std::string(app) + "." + std::string(row.word);
        example.name = row.name;
        example.instructions = row.instructions;
        example.icon = row.icon;
        example.color = row.color;
        example.apps = {std::string(app)};
        // Appended after the row's own app, so the owning app always comes first.
        if (row.alsoCalendar) example.apps.emplace_back("calendar");
        out.push_back(std::move(example));
    }
}

// Names and instructions of the whole catalogue, kept apart so that a name never counts as
// instructions.
struct Sets {
    std::unordered_set<std::string> names;
    std::unordered_set<std::string> words;
};

const Sets& sets() {
    // Built on the first call and kept for the life of the program; a function-local static is
    // initialised once even with concurrent callers.
    static const Sets built = [] {
        Sets s;
        // Names shared by several apps, such as "Address of a place", collapse to one entry.
        for (const auto& example : ExampleSkills::all()) {
            s.names.insert(example.name);
            s.words.insert(example.instructions);
        }
        return s;
    }();
    return built;
}

// The catalogue is plain ASCII, so only a text with other characters can be
// a canonically equivalent spelling of an entry.
bool holds(const std::unordered_set<std::string>& set, std::string_view text) {
    // An exact byte match answers at once.
    if (set.count(std::string(text))) return true;
    // An all-ASCII text that missed cannot match after normalisation, so NFC is only worth
    // computing for other text.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return !ascii && set.count(platform::nfc(text));
}

}  // namespace

std::vector<ExampleSkill> ExampleSkills::of(std::string_view app) {
    std::vector<ExampleSkill> out;
    // An unknown app id matches no branch and gets an empty list.
    if (app == "calendar") {
        add(out, app, calendarRows);
    } else if (app == "google-calendar" || app == "outlook-calendar") {
        // These two calendar apps get every calendar row except the last one, "Add an event".
        add(out, app, calendarRows, std::size(calendarRows) - 1);
    } else if (app == "reminders") {
        add(out, app, reminderRows);
    } else if (app == "contacts") {
        add(out, app, contactRows);
    } else if (app == "location") {
        add(out, app, locationRows);
    } else if (app == "maps") {
        add(out, app, mapRows);
    } else if (app == "weather") {
        add(out, app, weatherRows);
    } else if (app == "wikipedia") {
        add(out, app, wikipediaRows);
    } else if (app == "music") {
        add(out, app, musicRows);
    } else if (app == "linear" || app == "jira") {
        // Issue rows come first, then the tracker rows.
        add(out, app, issueRows);
        add(out, app, trackerRows);
    } else if (app == "github") {
        add(out, app, githubFirst);
        add(out, app, issueRows);
        add(out, app, githubAfter);
    } else if (app == "notion") {
        add(out, app, pageRows);
        add(out, app, notionRows);
    } else if (app == "confluence") {
        add(out, app, pageRows);
    } else if (app == "google-drive" || app == "onedrive") {
        add(out, app, fileRows);
    } else if (app == "slack") {
        add(out, app, slackRows);
    } else if (app == "todoist" || app == "google-tasks" || app == "microsoft-todo") {
        add(out, app, taskRows);
    }
    return out;
}

std::vector<ExampleSkill> ExampleSkills::all() {
    std::vector<ExampleSkill> out;
    // Apps are visited in the order of ExampleSkills::apps, which fixes the order of the
    // catalogue.
    for (auto app : apps) {
        auto examples = of(app);
        out.insert(out.end(), std::make_move_iterator(examples.begin()), std::make_move_iterator(examples.end()));
    }
    return out;
}

const std::unordered_set<std::string>& ExampleSkills::names() {
    return sets().names;
}

const std::unordered_set<std::string>& ExampleSkills::words() {
    return sets().words;
}

bool ExampleSkills::isName(std::string_view text) {
    return holds(names(), text);
}

bool ExampleSkills::isOurs(std::string_view text) {
    return holds(words(), text);
}

Skill ExampleSkill::skill() const {
    Skill made;
    // Each call makes a new id from platform::uuidString, so two skills made from one example
    // never share an id.
    made.id = platform::uuidString(false);
    made.name = name;
    made.color = color;
    made.icon = icon;
    made.instructions = instructions;
    made.apps = apps;
    // The copy is a user skill, so isAdded can find it later; isAdded ignores built-in skills.
    made.builtIn = false;
    made.updatedAt = Skill::now();
    made.deleted = false;
    return made;
}

Skill ExampleSkill::skill(const std::vector<Skill>& among) const {
    Skill made = skill();
    // Rail stops already held by skills that are not deleted.
    std::set<int> taken;
    for (const auto& other : among) {
        if (!other.deleted && other.runsFrom.railStop) taken.insert(*other.runsFrom.railStop);
    }
    // The default when every stop tried is taken. Stops are tried in the order 0, 1, 3, 4, and 2
    // is never picked: with 0 and 1 taken the new skill gets 3, and with all four taken it gets 4.
    made.runsFrom.railStop = 4;
    for (int stop : {0, 1, 3, 4}) {
        if (!taken.count(stop)) {
            made.runsFrom.railStop = stop;
            break;
        }
    }
    return made;
}

bool ExampleSkill::isAdded(const std::vector<Skill>& among) const {
    // Apps are compared as NFC-normalised sets, so order and duplicates do not matter:
    // {"calendar", "reminders"} equals {"reminders", "calendar"}.
    auto appSet = [](const std::vector<std::string>& list) {
        std::set<std::string> out;
        for (const auto& app : list) out.insert(platform::nfc(app));
        return out;
    };
    const auto ours = appSet(apps);
    return std::any_of(among.begin(), among.end(), [&](const Skill& other) {
        // Deleted and built-in skills never count. Instructions must be equal byte for byte or
        // canonically equal, and the app sets must be equal.
        return !other.deleted && !other.builtIn &&
               (other.instructions == instructions || platform::canonicallyEqual(other.instructions, instructions)) &&
               appSet(other.apps) == ours;
    });
}

std::string ExampleSkill::shownName() const {
    // Passes the stored name as both arguments to Words::shown.
    return Words::shown(name, name);
}

std::string ExampleSkill::shownInstructions() const {
    // Passes the stored instructions as both arguments to Words::shown.
    return Words::shown(instructions, instructions);
}

}  // namespace velmoran

std::size_t std::hash<velmoran::ExampleSkill>::operator()(const velmoran::ExampleSkill& example) const noexcept {
    std::hash<std::string> text;
    // The hash starts from the id and folds in the name, instructions, icon, color and each app in
    // list order, so two examples that differ only in the order of their apps usually hash
    // differently.
    std::size_t seed = text(example.id);
    // Each value is combined with the seed by adding a fixed constant and shifted copies of the
    // seed, then xor-ing the result in, so the order in which values are mixed changes the result.
    auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(text(example.name));
    mix(text(example.instructions));
    mix(text(example.icon));
    mix(static_cast<std::size_t>(example.color));
    for (const auto& app : example.apps) mix(text(app));
    return seed;
}
