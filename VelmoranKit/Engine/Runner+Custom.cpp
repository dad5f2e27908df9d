// The answer of a skill the user wrote, with the data its apps give.
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Needs.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Checks+Jobs.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/ExampleSkills.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Reckon.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {
namespace {

// Each of these patterns is matched only against the skill's instructions, never the draft, and
// decides which app or device data is read into the model's data block; linksAsked becomes the
// calendar reader's "links wanted" flag.
const Find::Pattern linksAsked{R"(링크|줌|미트|팀즈|\b(?:links?|urls?|zoom|meet|teams|video call|join)\b)"};
const Find::Pattern musicAsked{
    R"(노래|음악|곡|듣고|듣는|재생|\b(?:songs?|music|tracks?|tunes?|playing|listening|album|artist|now playing)\b)"};
const Find::Pattern placeAsked{
    R"(\b(?:where|location|locat\w+|places?|near\w*|here|address|map|neighbou?rhood|city|town|area|far|distance|arriv\w*|eta|on my way|spot|venue)\b|위치|어디|장소|근처|여기|도착|동네|지역|주소|가는 ?(?:중|길)|멀)"};
// Unlike placeAsked, this asks for the user's current place; placeLine uses it to choose between
// where the user is and the place the draft names.
const Find::Pattern hereAsked{
    R"(내 ?위치|현재 ?위치|지금 ?(?:내가 ?)?있는|여기|도착|가는 ?(?:중|길)|\b(?:where i am|my (?:current )?location|current location|here|eta|on my way|near me)\b)"};
const Find::Pattern remindersAsked{
    R"(할 ?일|해야 ?(?:할|하는|될)|투두|미리 ?알림|리마인더|남은 ?일|목록|\b(?:to-?dos?|to do|reminders?|tasks?|due|left to|have to do|need to do|still have|my [\w' ]{1,24} list)\b)"};
const Find::Pattern datesAsked{R"(날짜|며칠|\bdates?\b|yyyy|mm)"};
// The English stems are not closed by \b, so "calculat" also matches "calculate" and
// "calculation"; a match sets mayCount for the checks.
const Find::Pattern calculationAsked{
    R"(계산|합계|더해|빼|곱|나눠|퍼센트|할인|환산|세어|개수|\b(?:calculat|total|sum|add up|count|convert|percent|multipl|divid|average|estimate))"};

// At most this many days are listed from a draft; later ones are dropped.
constexpr std::size_t mostDays = 7;

// "Monday, December 14" of "Monday, December 14, 2026": the spoken day
// without its last part.
std::string dayWithoutYear(const std::string& spoken) {
    // The cut is at the last ", ", so only the year goes; a spoken day with no ", " gives an empty
    // string.
    const std::size_t cut = spoken.rfind(", ");
    return cut == std::string::npos ? std::string() : spoken.substr(0, cut);
}

// The language a user skill answers in: the one its instructions ask for;
// for an example skill without a text, the user's first language when the
// model writes it; else the text's own.
std::string customLanguage(const TextModel& model, const std::vector<std::string>& languages,
                           const std::optional<std::string>& wanted, bool example, const std::string& text,
                           const std::string& instructions) {
    // A language named in the instructions wins over everything else; an example skill with no
    // usable first language, or an empty language list, falls back to "en".
    if (wanted) return *wanted;
    if (example) {
        if (!languages.empty()) {
            std::string base = Lang::base(languages.front());
            if (model.writes(base)) return base;
        }
        return "en";
    }
    // Detection reads the draft, or the instructions when the draft is empty.
    return Lang::detect(text.empty() ? instructions : text, languages);
}

// "Days in the draft: " and the first days the draft says; none without one.
std::optional<std::string> draftDays(const std::string& text, const RunRequest& request) {
    std::vector<platform::Date> said = DateReader(text, request.now, request.calendar, false).dates().said();
    if (said.empty()) return std::nullopt;
    // A draft naming ten days keeps the first seven, in the order DateReader gives, joined by ";
    // ".
    if (said.size() > mostDays) said.resize(mostDays);
    std::string days;
    for (const platform::Date day : said) {
        if (!days.empty()) days += "; ";
        days += dayWithoutYear(Say::today(day, request.calendar));
    }
    return "Days in the draft: " + days;
}

// The line about the place a user skill's draft names, or about where the
// user is when the instructions ask so and may read it.
std::optional<std::string> placeLine(const Runner& runner, bool locationAllowed, const std::string& instructions,
                                     const std::string& text, bool fromCopied, bool korean, const RunContext& run) {
    const bool here = Find::has(hereAsked, instructions);
    // An uncopied draft with no ask for the current place reads the place the draft names; a
    // copied draft without such an ask gets no place line.
    if (!fromCopied && !here) return runner.placeData(text, korean, instructions, run);
    // Asking for the current place needs the location app itself; maps alone gives nothing here.
    if (here && locationAllowed)
        return (korean ? "내가 지금 있는 곳: " : "Where I am now: ") + runner.currentPlace(run);
    return std::nullopt;
}

}  // namespace

// Builds a data block from each allowed app the instructions ask about, then has the model write
// the answer, with tidy and checks bound to the same facts.
std::string Runner::custom(const std::string& text, const JobPlan& plan, const RunContext& run) const {
    // Instructions carried by the plan take the place of the skill's own.
    const std::string instructions = plan.instructions ? *plan.instructions : request.skill.instructions;
    const std::optional<std::string> wanted = JobPlan::languageWantedBy(instructions);
    // A run counts as an example skill only when the draft is empty and the instructions exactly
    // equal one of the example skills' words.
    const bool example = text.empty() && ExampleSkills::words().count(instructions) > 0;

    const std::string language = customLanguage(*model, request.languages, wanted, example, text, instructions);
    // The refusal comes before any app data is read.
    if (!model->writes(language)) throw EngineError::refused("Apple's on-device model doesn't write this language.");
    const bool korean = language == "ko";

    // The skill's apps, minus those skipped for this run; every read below is gated on this set.
    std::set<std::string> allowed;
    for (const std::string& app : request.skill.apps)
        if (request.skippedApps.count(app) == 0) allowed.insert(app);
    const auto allows = [&](std::string_view app) { return allowed.count(std::string(app)) > 0; };

    std::vector<std::string> lines;
    bool nothingFree = false;
    bool cannot = false;

    const bool calendarAllowed = std::any_of(allowed.begin(), allowed.end(), isCalendarApp);
    // Calendar data needs both an allowed calendar app and instructions that need it; otherwise
    // nothingFree and cannot stay false for the checks.
    if (calendarAllowed && Needs::calendar(instructions)) {
        // Event titles are never read for a copied draft.
        const bool titles = !plan.fromCopied && Needs::titles(instructions);
        CalendarData calendar =
            calendarData(instructions + " " + text, titles, Find::has(linksAsked, instructions), korean, run);
        lines.push_back(std::move(calendar.text));
        nothingFree = calendar.nothingFree;
        cannot = calendar.cannot;
    }

    if (allows("music") && Find::has(musicAsked, instructions)) lines.push_back(songData(run));

    if ((allows("location") || allows("maps")) && Find::has(placeAsked, instructions))
        if (auto line = placeLine(*this, allows("location"), instructions, text, plan.fromCopied, korean, run))
            lines.push_back(std::move(*line));

    if (allows("reminders") && Find::has(remindersAsked, instructions))
        lines.push_back(reminderData(instructions + " " + text, run));

    // A copied draft is hidden from publicData and appData, so only the instructions drive them.
    for (std::string& line : publicData(allowed, instructions, plan.fromCopied ? std::string() : text, language, run))
        lines.push_back(std::move(line));

    if (!plan.fromCopied && allows("contacts"))
        if (auto line = contactData(instructions, text, run)) lines.push_back(std::move(*line));

    if (Find::has(datesAsked, instructions))
        if (auto days = draftDays(text, request)) lines.push_back(std::move(*days));

    // A sum is tried on every run, whatever apps are allowed.
    if (auto sum = Reckon::total(text, instructions)) lines.push_back(std::move(*sum));

    if (auto apps = appData(allowed, instructions, plan.fromCopied ? std::string() : text, run))
        lines.push_back(std::move(*apps));

    std::optional<std::string> data;
    // Lines are joined with newlines, so "A" and "B" give "A\nB"; with no line, data stays empty
    // and the prompt gets none.
    for (const std::string& line : lines) data = data ? *data + "\n" + line : line;

    Checks::CustomGiven given;
    given.language = language;
    given.draft = text;
    given.instructions = instructions;
    // The texts the answer is checked against: the draft, the instructions, the gathered data and
    // today's spoken date.
    given.sources = {text, instructions, data.value_or(""), Say::today(request.now, request.calendar)};
    given.asked = wanted;
    given.mayCount = Find::has(calculationAsked, instructions);
    given.nothingFree = nothingFree;
    given.cannot = cannot;
    given.fromCopied = plan.fromCopied;
    given.format = SkillFormat(instructions);
    given.languages = request.languages;

    const Writing writing = Prompts::custom(instructions, text, language, request.now, request.calendar, data);
    // Both lambdas capture given by value, so they carry their own copy of the facts.
    return write({.writing = writing,
                  .korean = korean,
                  .draft = text,
                  .tidy = [given](const std::string& t) { return Checks::customTidy(t, given); },
                  .checks = [given](const std::string& t) { return Checks::customChecks(t, given); }},
                 run);
}

}  // namespace velmoran
