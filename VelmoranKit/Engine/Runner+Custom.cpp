// The answer of a skill the user wrote, with the data its apps give.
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

const Find::Pattern calendarAsked{
    R"(\b(?:calendar|schedul\w*|agenda|free|availab\w*|busy|meetings?|events?|appointments?|slots?|my (?:times?|day|week|plans)|times? (?:i|that i|when i|to meet)|(?:good|open|two|some) times|(?:can|could|whether i|if i) (?:\w+ ){0,3}(?:make it|come|attend|join|meet)|today|tomorrow|this week|next week)\b|일정|스케줄|캘린더|시간|약속|미팅|회의|언제|가능|비는|빈 ?|되는지|바쁜|참석|갈 ?수|올 ?수|오늘|내일|이번 ?주|다음 ?주)"};
const Find::Pattern linksAsked{R"(링크|줌|미트|팀즈|\b(?:links?|urls?|zoom|meet|teams|video call|join)\b)"};
const Find::Pattern musicAsked{
    R"(노래|음악|곡|듣고|듣는|재생|\b(?:songs?|music|tracks?|tunes?|playing|listening|album|artist|now playing)\b)"};
const Find::Pattern placeAsked{
    R"(\b(?:where|location|locat\w+|places?|near\w*|here|address|map|neighbou?rhood|city|town|area|far|distance|arriv\w*|eta|on my way|spot|venue)\b|위치|어디|장소|근처|여기|도착|동네|지역|주소|가는 ?(?:중|길)|멀)"};
const Find::Pattern hereAsked{
    R"(내 ?위치|현재 ?위치|지금 ?(?:내가 ?)?있는|여기|도착|가는 ?(?:중|길)|\b(?:where i am|my (?:current )?location|current location|here|eta|on my way|near me)\b)"};
const Find::Pattern remindersAsked{
    R"(할 ?일|해야 ?(?:할|하는|될)|투두|미리 ?알림|리마인더|남은 ?일|목록|\b(?:to-?dos?|to do|reminders?|tasks?|due|left to|have to do|need to do|still have|my [\w' ]{1,24} list)\b)"};
const Find::Pattern datesAsked{R"(날짜|며칠|\bdates?\b|yyyy|mm)"};
const Find::Pattern calculationAsked{
    R"(계산|합계|더해|빼|곱|나눠|퍼센트|할인|환산|세어|개수|\b(?:calculat|total|sum|add up|count|convert|percent|multipl|divid|average|estimate))"};

constexpr std::size_t mostDays = 7;

// "Monday, December 14" of "Monday, December 14, 2026": the spoken day
// without its last part.
std::string dayWithoutYear(const std::string& spoken) {
    const std::size_t cut = spoken.rfind(", ");
    return cut == std::string::npos ? std::string() : spoken.substr(0, cut);
}

}  // namespace

std::string Runner::custom(const std::string& text, const JobPlan& plan, const Emit& emit,
                           std::stop_token token) const {
    const std::string instructions = plan.instructions ? *plan.instructions : request.skill.instructions;
    const std::optional<std::string> wanted = JobPlan::languageWantedBy(instructions);
    const bool example = text.empty() && ExampleSkills::words().count(instructions) > 0;

    std::optional<std::string> first;
    if (!request.languages.empty()) {
        std::string base = Lang::base(request.languages.front());
        if (model->writes(base)) first = std::move(base);
    }
    std::string language;
    if (wanted)
        language = *wanted;
    else if (example)
        language = first.value_or("en");
    else
        language = Lang::detect(text.empty() ? instructions : text, request.languages);
    if (!model->writes(language)) throw EngineError::refused("Apple's on-device model doesn't write this language.");
    const bool korean = language == "ko";

    std::set<std::string> allowed;
    for (const std::string& app : request.skill.apps)
        if (request.skippedApps.count(app) == 0) allowed.insert(app);
    const auto allows = [&](std::string_view app) { return allowed.count(std::string(app)) > 0; };

    std::vector<std::string> lines;
    bool nothingFree = false;
    bool cannot = false;

    bool calendarAllowed = false;
    for (const std::string& app : allowed) calendarAllowed = calendarAllowed || isCalendarApp(app);
    if (calendarAllowed && Find::has(calendarAsked, instructions)) {
        const bool titles = !plan.fromCopied && Needs::titles(instructions);
        CalendarData calendar = calendarData(instructions + " " + text, titles, Find::has(linksAsked, instructions),
                                             korean, emit, token);
        lines.push_back(std::move(calendar.text));
        nothingFree = calendar.nothingFree;
        cannot = calendar.cannot;
    }

    if (allows("music") && Find::has(musicAsked, instructions)) lines.push_back(songData(emit, token));

    if ((allows("location") || allows("maps")) && Find::has(placeAsked, instructions)) {
        const bool here = Find::has(hereAsked, instructions);
        if (!plan.fromCopied && !here) {
            if (auto line = placeData(text, korean, instructions, emit, token)) lines.push_back(std::move(*line));
        } else if (here && allows("location")) {
            lines.push_back((korean ? "내가 지금 있는 곳: " : "Where I am now: ") + currentPlace(emit, token));
        }
    }

    if (allows("reminders") && Find::has(remindersAsked, instructions))
        lines.push_back(reminderData(instructions + " " + text, emit, token));

    for (std::string& line :
         publicData(allowed, instructions, plan.fromCopied ? std::string() : text, language, emit, token))
        lines.push_back(std::move(line));

    if (!plan.fromCopied && allows("contacts"))
        if (auto line = contactData(instructions, text, emit, token)) lines.push_back(std::move(*line));

    if (Find::has(datesAsked, instructions)) {
        std::vector<platform::Date> said = DateReader(text, request.now, request.calendar, false).dates().said();
        if (said.size() > mostDays) said.resize(mostDays);
        std::string days;
        for (const platform::Date day : said) {
            if (!days.empty()) days += "; ";
            days += dayWithoutYear(Say::today(day, request.calendar));
        }
        if (!said.empty()) lines.push_back("Days in the draft: " + days);
    }

    if (auto sum = Reckon::total(text, instructions)) lines.push_back(std::move(*sum));

    if (auto apps = appData(allowed, instructions, plan.fromCopied ? std::string() : text, emit, token))
        lines.push_back(std::move(*apps));

    std::optional<std::string> data;
    for (const std::string& line : lines) data = data ? *data + "\n" + line : line;

    Checks::CustomGiven given;
    given.language = language;
    given.draft = text;
    given.instructions = instructions;
    given.sources = {text, instructions, data.value_or(""), Say::today(request.now, request.calendar)};
    given.asked = wanted;
    given.mayCount = Find::has(calculationAsked, instructions);
    given.nothingFree = nothingFree;
    given.cannot = cannot;
    given.fromCopied = plan.fromCopied;
    given.format = SkillFormat(instructions);
    given.languages = request.languages;

    const Writing writing = Prompts::custom(instructions, text, language, request.now, request.calendar, data);
    return write({.writing = writing,
                  .korean = korean,
                  .draft = text,
                  .tidy = [given](const std::string& t) { return Checks::customTidy(t, given); },
                  .checks = [given](const std::string& t) { return Checks::customChecks(t, given); }},
                 emit, token);
}

}  // namespace velmoran
