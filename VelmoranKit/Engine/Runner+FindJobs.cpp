// Finding an item of a connected app, proposing an action, and the short
// calendar titles an action may ask for.
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {
namespace {

// Matched against the find ask's draft: several certain items become a list when it asks for one,
// and a choice otherwise.
const Find::Pattern listAsked{
    R"(뭐 ?(?:뭐 ?)?남|남은|목록|리스트|정리|상태|할 ?일|투두|이슈|티켓|리뷰|(?i)\b(?:list|left|status|standup|tasks|to-?dos|issues|tickets|prs|pull requests|reviews?|mentions)\b|멘션)"};

constexpr std::size_t titleLimit = 60;

// Builds "- Title (state, date)": a title "Fix login" with state "Done" and date "Dec 14" gives "-
// Fix login (Done, Dec 14)", and with neither it gives "- Fix login".
std::string listLine(const FoundItem& item) {
    std::string line = "- " + item.title;
    std::vector<std::string> parts;
    if (item.state && !item.state->empty()) parts.push_back(*item.state);
    if (const FoundItem::Form* date = item.form(FoundItem::Form::Kind::date); date && !date->text.empty())
        parts.push_back(date->text);
    if (!parts.empty()) {
        line += " (" + parts.front();
        for (std::size_t i = 1; i < parts.size(); ++i) line += ", " + parts[i];
        line += ")";
    }
    return line;
}

// Quotes and stops a model puts around a title.
std::string trimTitle(std::string text) {
    static const std::vector<std::string_view> ends{" ", ".", "\"", "“", "”"};
    // The loop repeats until no pass strips anything, so nested wrappers go too: "\"Lunch.\""
    // loses both quotes on the first pass and the stop on the second, leaving "Lunch".
    bool changed = true;
    while (changed && !text.empty()) {
        changed = false;
        for (const std::string_view end : ends) {
            if (text.size() >= end.size() && text.compare(0, end.size(), end) == 0) {
                text.erase(0, end.size());
                changed = true;
            }
            if (text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0) {
                text.erase(text.size() - end.size());
                changed = true;
            }
        }
    }
    return text;
}

// Splits only at ASCII whitespace; runs of blanks give no empty words.
std::vector<std::string> splitWhite(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

}  // namespace

// Uses the item's own forms, or else a link form when there is a link and a title form; for a
// single wanted kind, the forms of that kind come first and the rest follow in their order.
std::vector<FoundItem::Form> Runner::forms(const FoundItem& item, FindAsk::Want want) {
    using Kind = FoundItem::Form::Kind;
    std::vector<FoundItem::Form> base = item.forms;
    if (base.empty()) {
        if (item.link) base.emplace_back(Kind::link, *item.link);
        base.emplace_back(Kind::title, item.title);
    }
    Kind kind = Kind::whole;
    switch (want) {
        case FindAsk::Want::item: return base;
        case FindAsk::Want::title: kind = Kind::title; break;
        case FindAsk::Want::link: kind = Kind::link; break;
        case FindAsk::Want::state: kind = Kind::state; break;
        case FindAsk::Want::text: kind = Kind::text; break;
        case FindAsk::Want::date: kind = Kind::date; break;
    }
    std::vector<FoundItem::Form> wanted;
    std::vector<FoundItem::Form> others;
    for (FoundItem::Form& form : base) (form.kind == kind ? wanted : others).push_back(std::move(form));
    // An item with no form of the wanted kind gives no forms, which find turns into a refusal.
    if (wanted.empty()) return {};
    wanted.insert(wanted.end(), others.begin(), others.end());
    return wanted;
}

// Order of tries: a skipped or missing app is refused, an item picked earlier is used, one certain
// result is the answer, several become a list or a choice, and with none certain the best-scoring
// item is used or all are offered.
std::optional<std::string> Runner::find(const FindAsk& ask, const RunContext& run) const {
    std::shared_ptr<FindSource> source;
    for (const auto& finder : tools.finders)
        if (finder && finder->app() == ask.app) {
            source = finder;
            break;
        }
    if (!source) throw EngineError::refused("Velmoran can't look inside other apps, so it can't find this.");
    if (request.skippedApps.count(ask.app) > 0) throw EngineError::refused("Velmoran can't find this without that app.");

    // Emits the item with its reordered forms as a found event and returns the text of the first
    // form.
    const auto done = [&](const FoundItem& item) {
        FoundItem shown = item;
        shown.forms = forms(item, ask.want);
        if (shown.forms.empty()) throw EngineError::refused("Nothing like that was found.");
        std::string answer = shown.forms.front().text;
        run.emit(RunEvent::found(std::move(shown)));
        return answer;
    };

    if (const auto picked = request.picked.find(ask.app); picked != request.picked.end()) {
        // A picked item carrying PlaceFinder's "none" id means the user rejected every offered
        // item.
        if (picked->second.id == PlaceFinder::none().id) throw EngineError::refused("Nothing like that was found.");
        return done(picked->second);
    }

    // A Google search shows one finished step; any other app shows a working step and then a done
    // step.
    const bool google = source->app() == "google";
    const std::string name = source->name();
    if (google)
        run.emit(RunEvent::step("search", Words::shown("Search Google"), RunStep::State::done));
    else
        run.emit(RunEvent::step(ask.app, Words::filled("Looking in %@", {name}), RunStep::State::working));

    const Looked looked = look(*source, ask, run.token);
    if (!google) run.emit(RunEvent::step(ask.app, Words::filled("Looked in %@", {name}), RunStep::State::done));

    if (looked.items.empty()) throw EngineError::refused(Words::filled("Nothing like that is in %@.", {name}));

    std::vector<FoundItem> certain;
    for (const FoundItem& item : looked.items)
        if (item.isCertain) certain.push_back(item);
    if (certain.size() == 1) return done(certain.front());
    if (certain.size() >= 2) {
        if (Find::has(listAsked, ask.draft)) {
            run.emit(RunEvent::step("work", "Worked it out", RunStep::State::done));
            std::string lines;
            for (const FoundItem& item : certain) lines += (lines.empty() ? "" : "\n") + listLine(item);
            return lines;
        }
        throw Choosing(ask.app, "Which one?", std::move(certain));
    }
    // Scoring uses the words of the ask as look returned it, which may differ from the words the
    // caller passed.
    if (const std::optional<FoundItem> fit = Retrieval::best(looked.items, looked.ask.words)) return done(*fit);
    throw Choosing(ask.app, "Is it one of these?", looked.items);
}

Proposal Runner::proposal(const ActionAsk& ask, const RunContext& run) const {
    std::shared_ptr<ActionPerformer> performer;
    for (const auto& candidate : tools.actions)
        if (candidate && candidate->kind().id == ask.kind) {
            performer = candidate;
            break;
        }
    if (!performer) throw EngineError::refused("Velmoran can't do that here.");

    const PlaceFinder finder(tools, request.now, request.calendar, request.picked, request.recent, tools.links(),
                             run.emit);
    // The title callback holds this copy, so it does not refer back to this Runner.
    const Runner copy = *this;
    ActionContext context;
    context.now = request.now;
    context.calendar = request.calendar;
    context.languages = request.languages;
    context.picked = request.picked;
    context.skipped = request.skippedApps;
    context.step = [emit = run.emit](const RunStep& step) { emit(RunEvent::step(step)); };
    context.place = [finder](const std::string& words, std::stop_token stop) -> std::optional<Place> {
        const PlaceFinder::Outcome outcome = finder.find(words, false, stop);
        // A place search that finds nothing gives the performer no place instead of an error.
        if (outcome.isNothing()) return std::nullopt;
        return outcome.found->place;
    };
    context.title = [copy](const std::string& title, const std::string& language, std::stop_token stop) {
        return copy.shorter(title, language, stop);
    };
    return performer->propose(ask, context, run.token);
}

// The shortened title is kept only if the model is usable for the language, the write succeeds,
// and the candidate has fewer plain words than the title has words, each of them found in the
// plain title.
std::string Runner::shorter(const std::string& title, const std::string& language, std::stop_token token) const {
    if (!model || !model->availability().isAvailable() || !model->writes(language)) return title;
    // A title the model could not shorten stays as it is.
    const auto answer = platform::catching(
        [&] { return model->write(Prompts::eventTitle(title, language), [](const std::string&) {}, token); },
        [](const std::exception&) {});
    if (!answer) return title;
    // The model's answer is cleaned and cut to titleLimit before quotes and stops are trimmed.
    const std::string line = FoundItem::line(Prompts::clean(*answer, title), titleLimit);
    const std::string candidate = trimTitle(line);

    std::vector<std::string> words;
    for (const std::string& piece : splitWhite(candidate))
        if (std::string plain = NameMatch::plain(piece); !plain.empty()) words.push_back(std::move(plain));
    // A five-word title with a three-word candidate passes this test; a candidate of five or more
    // words, or with no words, keeps the original.
    if (words.empty() || words.size() >= splitWhite(title).size()) return title;
    const std::string plainTitle = NameMatch::plain(title);
    for (const std::string& word : words)
        if (plainTitle.find(word) == std::string::npos) return title;
    return candidate;
}

}  // namespace velmoran
