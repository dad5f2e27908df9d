// Replies to a copied message, and e-mail bodies.
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppleTranslator.hpp"
#include "VelmoranKit/Engine/Checks+Jobs.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/Needs.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Injected.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/PlainWords.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {
namespace {

const char* const notWritten = "Apple's on-device model doesn't write this language.";


// A casual opening ("응, ...") that keeps a Korean reply casual.
const Find::Pattern casualOpening{"^(?:응|어|ㅇㅇ|그래|야)(?: |,|$)"};

// Notes that tell the writer what to say rather than saying it.
const Find::Pattern toldToWriter{"(?:다고|라고|냐고|자고|달라고)(?: |,|$)|걸로|정중하게|부드럽게|거절"};

// --- already said ---
const Find::Pattern trailingMarks{R"([\s\p{Emoji_Presentation}:;)(^*]+$)"};
const Find::Pattern trailingLaughs{R"([\s.!?~…,:;)(ㅋㅎㅠㅜ^*]+$|\p{Emoji_Presentation}+$)"};
const Find::Pattern hangul{"[가-힣]"};
const Find::Pattern instructionToWriter{
    R"((?:다고|라고|냐고|자고|달라고|라구|다구)(?:[\s.!~]|$)|정중하게|공손하게|부드럽게|거절|영어로|한국어로|답장|물어봐|여쭤봐|알려 ?(?:줘|주고|드려)|전해 ?줘|말해 ?줘|넣어 ?줘|확인하고|확인해서|보고 (?:알려|말해)|[+→/]|//)"};
const Find::Pattern sentenceEnding{
    "(?:다|요|죠|네|지|야|어|아|게|래|자|까|니|냐|음|임|함|됨|라|여|용|쥬|셈|듯|엉|웅|당|ㅇㅇ|ㄱㄱ|ㅇㅋ|넵|네)$"};
const Find::Pattern nounEnding{"(?:필요|중요|불필요|수요|요요|개요|주요)$"};
const Find::Pattern chatty{R"(ㅋ|ㅎㅎ|ㅠ|ㅜ|ㄱㄱ|ㅇㅇ|ㅇㅋ|넵|넹|[~!?]{2,}|:\)|\p{Emoji_Presentation}|(?:여|용)[.!~ ]*$)"};

const char* const casualCheckBack = "확인해 보고 알려 줄게.";

bool hasQuestionMark(std::string_view text) {
    return text.find('?') != std::string_view::npos || text.find("？") != std::string_view::npos;
}

// The register a Korean reply keeps: the user's polite points, a casual
// opening of casual points, else the message's own.
std::optional<Lang::Register> wantedRegister(const std::string& language, const std::string& points,
                                             const std::string& filled, const std::optional<std::string>& cleaned) {
    if (language != "ko") return std::nullopt;
    const std::optional<Lang::Register> own = Lang::registerOf(points);
    if (own == Lang::Register::polite) return Lang::Register::polite;
    if (own == Lang::Register::casual && Find::has(casualOpening, filled)) return Lang::Register::casual;
    if (const auto theirs = cleaned ? Lang::registerOf(*cleaned) : std::nullopt) return theirs;
    return Lang::Register::polite;
}

// The texts a reply must not repeat: notes that speak to the writer or in
// another language, and the message answered.
std::vector<std::string> notEchoing(const std::string& prompted, const std::optional<std::string>& cleaned,
                                    const std::string& language, const std::vector<std::string>& languages) {
    std::vector<std::string> texts;
    if (platform::characterCount(prompted) >= 15 &&
        (Lang::detect(prompted, languages) != language || Find::has(toldToWriter, prompted)))
        texts.push_back(prompted);
    if (cleaned && platform::characterCount(*cleaned) >= 15) texts.push_back(*cleaned);
    return texts;
}

}  // namespace

const std::map<std::string, std::string, std::less<>>& Runner::checkingBack() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"ko", "확인해 보고 알려 드릴게요."},
        {"en", "Let me check and get back to you."},
        {"ja", "確認してご連絡します。"},
        {"zh", "我确认一下再回复你。"},
        {"es", "Déjame ver y te digo."},
        {"fr", "Je vérifie et je te redis."},
        {"de", "Ich schaue nach und melde mich."},
        {"it", "Controllo e ti faccio sapere."},
        {"pt", "Vou ver e te aviso."},
        {"vi", "Để mình kiểm tra rồi báo lại nhé."},
        {"nl", "Ik kijk het na en laat het je weten."},
        {"sv", "Jag kollar och återkommer."},
        {"da", "Jeg tjekker det og vender tilbage."},
        {"nb", "Jeg sjekker og kommer tilbake til deg."},
        {"tr", "Kontrol edip sana haber vereceğim."},
    };
    return table;
}

namespace {

// Whether a user skill's instructions ask for the user's calendar and the
// skill may read one.
bool calendarAskedFor(const RunRequest& request) {
    if (request.skill.builtIn || !Needs::calendar(request.skill.instructions)) return false;
    for (const std::string& app : request.skill.apps)
        if (isCalendarApp(app) && request.skippedApps.count(app) == 0) return true;
    return false;
}

// The calendar's lines for the days `text` speaks of; none when it has none.
std::optional<std::string> calendarLines(const Runner& runner, const std::string& text, bool korean,
                                         const RunContext& run) {
    Runner::CalendarData calendar = runner.calendarData(text, false, false, korean, run);
    if (calendar.text.empty()) return std::nullopt;
    return std::move(calendar.text);
}

// The line that says the user will check and answer later, in the reply's
// language and register; none for a language without one.
std::optional<std::string> holdingLine(const std::string& language, std::optional<Lang::Register> wanted) {
    if (language == "ko" && wanted == Lang::Register::casual) return std::string(casualCheckBack);
    const auto& table = Runner::checkingBack();
    if (const auto row = table.find(language); row != table.end()) return row->second;
    return std::nullopt;
}

}  // namespace

bool Runner::alreadySaid(std::string_view points, std::string_view message,
                         const std::vector<std::string>& languages) {
    const std::string trimmed(platform::trimWhitespaceAndNewlines(points));
    const std::size_t length = platform::characterCount(trimmed);
    if (length < 2 || length > 300) return false;
    if (Lang::detect(trimmed, languages) != Lang::detect(message, languages)) return false;
    const std::string bare = Find::replace(trailingLaughs, Find::replace(trailingMarks, trimmed, ""), "");
    if (!Find::has(hangul, trimmed)) return false;
    if (Find::has(instructionToWriter, trimmed)) return false;
    if (!Find::has(sentenceEnding, bare)) return false;
    if (Find::has(nounEnding, bare)) return false;
    std::size_t words = 0;
    for (std::size_t i = 0; i < trimmed.size();) {
        const std::size_t start = trimmed.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        const std::size_t end = trimmed.find(' ', start);
        ++words;
        i = end == std::string::npos ? trimmed.size() : end;
    }
    if (words < 2) return false;
    if (Lang::registerOf(trimmed) == Lang::Register::casual || words >= 6) return true;
    return Find::has(chatty, trimmed);
}

std::string Runner::inTheirs(const std::string& text, const std::string& language, std::stop_token token) const {
    const std::string source = Lang::detect(text, request.languages);
    if (text.empty() || source == language || !translator) return text;
    const std::string prepared =
        PlainWords::plain(AppleTranslator::spoken(Prompts::direct(text), language), source);
    const std::optional<std::string> translated = translator->translate(prepared, source, language, token);
    if (translated && Facts::missing(text, *translated).empty()) return *translated;
    return text;
}

std::string Runner::reply(const std::string& points, const std::optional<std::string>& message,
                          const std::optional<std::string>& instructions, const RunContext& run) const {
    std::optional<std::string> cleaned;
    if (message) {
        cleaned = Injected::without(Prompts::withoutOrders(*message));
        if (cleaned->empty()) {
            if (points.empty())
                throw EngineError::refused("There's nothing in that message to answer. Type what you want to say.");
            cleaned.reset();
        }
    }

    const std::string language = Lang::detect(cleaned ? *cleaned : points, request.languages);

    std::optional<std::string> gathering = instructions;
    if (!gathering && !request.skill.builtIn && !request.skill.instructions.empty())
        gathering = request.skill.instructions;
    const Gathering::Found found = gather(points, cleaned, gathering, language, run);
    const bool looked = !found.lines.empty();

    if (cleaned && !instructions && !looked && alreadySaid(points, *cleaned, request.languages))
        return polish(points, run);

    const std::string filled = looked ? found.fill(points, cleaned.has_value()) : points;
    const std::string prompted = cleaned && !looked ? inTheirs(filled, language, run.token) : filled;

    const std::optional<Lang::Register> wanted = wantedRegister(language, points, filled, cleaned);

    if (!model->writes(language)) throw EngineError::refused(notWritten);

    std::optional<std::string> data;
    if (looked)
        data = found.data();
    else if (calendarAskedFor(request))
        data = calendarLines(*this, cleaned ? *cleaned : prompted, language == "ko", run);

    std::vector<std::string> sources{cleaned.value_or(""), points, filled, prompted, data.value_or("")};

    std::optional<std::string> holding;
    if (prompted.empty() && !data) {
        holding = holdingLine(language, wanted);
        // Outside English and Korean a bare question gets the line at once:
        // the model has nothing to say that the user did not give it.
        if (holding && cleaned && language != "ko" && language != "en" && hasQuestionMark(*cleaned)) {
            run.emit(RunEvent::step(RunStep("write", "Writing", RunStep::State::done)));
            return *holding;
        }
    }

    const std::string rawMessage = message.value_or("");
    Checks::ReplyGiven given;
    given.points = points;
    given.notes = prompted;
    given.message = cleaned;
    given.rawMessage = message;
    given.found = found;
    given.hasData = data.has_value();
    given.holding = holding;
    given.language = language;
    given.sources = std::move(sources);
    given.notEchoing = notEchoing(prompted, cleaned, language, request.languages);
    given.wanted = wanted;
    given.strip = Checks::strip(rawMessage, prompted);
    given.languages = request.languages;

    const Writing writing = Prompts::reply(cleaned, prompted, language, wanted, instructions, data, looked);
    return write({.writing = writing,
                  .korean = language == "ko",
                  .draft = prompted,
                  .instead = cleaned ? holding : std::nullopt,
                  .onlyWhenWrong = true,
                  .tidy = [given](const std::string& text) { return Checks::replyTidy(text, given); },
                  .checks = [given](const std::string& text) { return Checks::replyChecks(text, given); }},
                 run);
}

std::string Runner::email(const std::string& notes, const std::string& language, const FieldContext& field,
                          const RunContext& run) const {
    if (!model->writes(language)) throw EngineError::refused(notWritten);
    Checks::EmailGiven given;
    given.language = language;
    given.notes = notes;
    given.before = field.before;
    given.after = field.after;
    given.today = Say::today(request.now, request.calendar);
    given.languages = request.languages;
    const Writing writing = Prompts::email(notes, language, field);
    return write({.writing = writing,
                  .korean = language == "ko",
                  .draft = notes,
                  .checks = [given](const std::string& text) { return Checks::emailChecks(text, given); }},
                 run);
}

}  // namespace velmoran
