// What the run panels ask of a finished run: the text to show, whether and
// how its found item opens, the insert button's caption, whether the result
// can become a calendar event, and the user's choice among found items.
#include <algorithm>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "VelmoranKit/Engine/Needs.hpp"
#include "VelmoranKit/Engine/RunText.hpp"
#include "VelmoranKit/Find/OpenLinks.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

using Case = RunController::Phase::Case;

// Words that name a time of day or a day, in the languages people ask in.
const Find::Pattern timeWords{
    "(?:[0-9]|한|두|세|네) ?(?:분|시간) ?(?:뒤|후|있다가)|\\bin (?:an?|one|two|three|half an|[0-9]{1,3}) "
    "(?:hours?|hrs?|min(?:ute)?s?)\\b|[0-9] ?시|[0-9]:[0-9]|오전|오후|오늘|내일|낼|모레|글피|요일|욜|아침|저녁|점심|주말|"
    "(?:다음|담|이번|다다음) ?주|[0-9]일|[0-9]월|\\b(?:today|tonight|tomorrow|tmrw|tmr|next week|noon|(?:mon|tues|"
    "wednes|thurs|fri|satur|sun)day|mon|tue|wed|thu|fri|sat|sun|[0-9]{1,2}(?::[0-9]{2})? ?(?:am|pm)|at [0-9]|jan|feb|"
    "mar|apr|may|jun|jul|aug|sep|oct|nov|dec)\\b|明日|来週|今日|曜|[0-9]時|明天|下周|今天|[0-9]点"};

// namesATime gives up once the text has more than this many characters, so long drafts never reach
// the pattern or When::parse.
constexpr std::size_t timeTextLimit = 200;

}  // namespace

// Copies the skipped apps into an ordered set and lets AppCatalog choose what to say about them;
// an empty optional means there is nothing to say.
std::optional<std::string> RunController::leftOut() const {
    return AppCatalog::leftOut(std::set<std::string, std::less<>>(skipped_.begin(), skipped_.end()));
}

// While a refinement streams and has written something, its partial text is shown in place of
// text_. Before its first partial, or when no refinement runs, text_ is shown.
std::string RunController::shown() const {
    if (versions_->running() && !versions_->writing().empty()) return versions_->writing();
    return text_;
}

std::optional<OpenRequest> RunController::openable() const {
    // Only a settled result with a found item offers opening. While running or choosing, this
    // gives nullopt even when found_ is set.
    if (!phase_.is(Case::result) || !found_) return std::nullopt;
    return openable(*found_);
}

std::optional<OpenRequest> RunController::openable(const FoundItem& item) const {
    // With no opener set by the host, nothing can open, so no request is built.
    if (!opener_) return std::nullopt;
    return OpenRequest::of(item);
}

std::optional<OpenRequest> RunController::openable(const ActionReceipt& receipt) const {
    if (!opener_) return std::nullopt;
    return OpenRequest::of(receipt);
}

std::optional<OpenRequest> RunController::openable(const Choosing& elsewhere) const {
    // Both an opener and an elsewhere link are needed. The title uses OpenLinks' words for the
    // link when there are any, else the list's title. The maps app is tried first. If make gives
    // nothing, the list's question is used as the app, but only when AppCatalog calls it an app.
    // Each request gets a fresh uuid.
    if (!opener_ || !elsewhere.elsewhere) return std::nullopt;
    const std::string& link = *elsewhere.elsewhere;
    const std::string title = OpenLinks::mapWords(link).value_or(Words::shown(elsewhere.title));
    if (auto request = OpenRequest::make(std::string(OpenLinks::maps), title, link, platform::uuidString())) {
        return request;
    }
    if (AppCatalog::isApp(elsewhere.question)) {
        return OpenRequest::make(elsewhere.question, title, link, platform::uuidString());
    }
    return std::nullopt;
}

void RunController::open(const OpenRequest& request) {
    // A url and app pair that OpenLinks does not allow is dropped before it is reported or handed
    // on.
    if (!OpenLinks::allows(request.url, request.app)) return;
    if (reports_.capture) reports_.capture("result_opened", {{"skill", Analytics::Value::text(skillName())}});
    if (opener_) opener_(request);
}

bool RunController::opensFirst() const {
    // openable() succeeding means found_ is set, so the dereferences below hold. Items from the
    // "google" app always open first. Otherwise only the auto skill opens first, and only when its
    // prepared last input asks to open.
    if (!openable()) return false;
    if (found_->app == "google") return true;
    if (!skill_ || skill_->id != Skill::autoID) return false;
    return OpenWords::asks(RunText::prepare(lastInput_));
}

std::string RunController::insertLabel() const {
    // Tested before opensFirst, so this caption holds for such an item whether or not a result is
    // showing.
    if (found_ && found_->app == "google") return Words::shown("Insert search link");
    // "Insert link" only when the item opens first and text_ equals one of its forms whose kind is
    // link. For example, with forms {title, link} and text_ equal to the link form's text, the
    // caption is "Insert link"; with text_ equal to the title form's text, it is "Insert".
    if (found_ && opensFirst()) {
        const auto& forms = found_->forms;
        const auto same = std::find_if(forms.begin(), forms.end(), [&](const auto& f) { return f.text == text_; });
        if (same != forms.end() && same->kind == FoundItem::Form::Kind::link) return Words::shown("Insert link");
    }
    return Words::shown("Insert");
}

void RunController::use(const FoundItem::Form& form) {
    if (!phase_.is(Case::result) || !found_) return;
    const auto& forms = found_->forms;
    // A form that is not among the current item's forms, such as one from an earlier run, is
    // ignored.
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) return;
    setText(form.text);
}

bool RunController::canMake() const {
    // A calendar event is offered only for the auto skill's result, only when its input named a
    // time (namesATime_ is set when the result arrives), and only when the desk handles
    // "calendar.event".
    return phase_.is(Case::result) && namesATime_ && skill_ && skill_->id == Skill::autoID && desk_ &&
           desk_->kind("calendar.event");
}

void RunController::makeOfIt() {
    if (!canMake()) return;
    // Reruns the same input in make mode. Earlier picks are cleared and the copied message is left
    // out. run() receives a copy of the skill while it resets skill_ through setSkill.
    const Skill skill = *skill_;
    picked_.clear();
    run(skill, lastInput_, std::nullopt, RunRequest::Mode::make);
}

void RunController::pick(const FoundItem& item) {
    const Choosing* list = phase_.choosing();
    if (!list || !skill_) return;
    // Only an item from the list now shown is accepted. The choice is keyed by the list's
    // question, so the rerun's picked_ answers that question, and picks for other questions stay.
    if (std::find(list->items.begin(), list->items.end(), item) == list->items.end()) return;
    picked_[list->question] = item;
    const Skill skill = *skill_;
    run(skill, lastInput_, lastCopied_, lastMode_);
}

void RunController::pickNone() {
    const Choosing* list = phase_.choosing();
    // Needs a non-empty list. Records PlaceFinder::none() as the answer to this question, then
    // reruns with the same input, copied message and mode.
    if (!list || list->items.empty() || !skill_) return;
    picked_[list->question] = PlaceFinder::none();
    const Skill skill = *skill_;
    run(skill, lastInput_, lastCopied_, lastMode_);
}

void RunController::useElsewhere() {
    const Choosing* list = phase_.choosing();
    if (!list || !list->elsewhere) return;
    // No rerun: the list's elsewhere text becomes the result, and the phase goes straight to
    // result.
    setText(*list->elsewhere);
    setPhase(Phase::result());
}

bool RunController::namesATime(std::string_view text, platform::Date now) {
    // The cheap checks come first (the length, then the word pattern), and only then the parse.
    if (platform::characterCount(text) > timeTextLimit) return false;
    if (!Find::has(timeWords, text)) return false;
    const When when = When::parse(text, now, RunRequest::newCalendar());
    // True only for a sure parse with exactly one day and either a clock time or a span. A parse
    // that yields two days, or one day with neither a clock nor a span, gives false.
    return !when.unsure && when.days.size() == 1 && (when.clock || when.between);
}

// Uses the current time, whereas the run path passes now_().
bool RunController::namesATime(std::string_view text) { return namesATime(text, platform::Date::now()); }

}  // namespace velmoran
