// Answers to a look-up job: the one item the user means, from the calendar
// or the connected apps, or the list of the user's own open items.
#include <exception>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

namespace {

using std::string;
using Kind = FoundItem::Form::Kind;
using State = RunStep::State;

// The same key is read from request.picked at the start of lookup and given to the Choosing thrown
// at its end, so an item the user picked from that list comes back here and is shown without
// searching again.
constexpr std::string_view question = "lookup";
constexpr std::string_view choiceTitle = "Is it one of these?";
constexpr std::string_view nothingFound = "Nothing like that was found.";
// At most this many lines per app in the own-items list, taken in the order the source returned
// them.
constexpr std::size_t mostOwnPerApp = 8;

// A refused error; lookup catches this kind from the calendar branch and goes on to the apps
// instead.
EngineError nothing() { return EngineError::refused(string(nothingFound)); }

// Called with false before a search and true after it, both under the source's app as the step id.
void looking(const Runner::Emit& emit, const FindSource& source, bool done) {
    emit(RunEvent::step(RunStep(source.app(), Words::filled(done ? "Looked in %@" : "Looking in %@", {source.name()}),
                                done ? State::done : State::working)));
}

// The request phrasing each own-items source reads.
string ownRequest(const string& app, const string& name, const std::optional<string>& days) {
    // GitHub gets a fixed phrasing that ignores days; Linear and Jira put the days before "까지 ",
    // so days "X" and name "Linear" give "X까지 Linear 내 이슈 뭐 남았지"; other apps join days and name
    // with a blank.
    if (app == "github") return "my github issues";
    if (app == "linear" || app == "jira") return (days ? *days + "까지 " : string()) + name + " 내 이슈 뭐 남았지";
    return (days ? *days + " " : string()) + name + " 할 일 뭐 있지";
}

string ownLine(const FoundItem& item) {
    std::vector<string> notes;
    if (item.state && !item.state->empty()) notes.push_back(*item.state);
    if (const auto* date = item.form(Kind::date); date && !date->text.empty()) notes.push_back(date->text);
    string line = "- " + item.title;
    if (notes.empty()) return line;
    line += " (";
    for (std::size_t i = 0; i < notes.size(); ++i) line += (i ? ", " : "") + notes[i];
    return line + ")";
}

}  // namespace

namespace {

// The first finder of `app` that is ready: only it is searched.
std::shared_ptr<FindSource> readyFinder(const ToolBox& tools, const std::string& app) {
    // Null entries and finders that aren't ready are skipped; a second ready finder for the same
    // app is never reached.
    for (const auto& candidate : tools.finders)
        if (candidate && candidate->app() == app && candidate->isReady()) return candidate;
    return nullptr;
}

}  // namespace

// Own items come first, then an earlier pick, then the calendar, then the apps; the answer is the
// first form text of the chosen item.
std::optional<std::string> Runner::lookup(const Lookup& lookup, const RunContext& run) const {
    if (lookup.mine) return own(lookup, run);
    if (const auto picked = request.picked.find(string(question)); picked != request.picked.end())
        return shown(picked->second, lookup.want, run.emit);
    // The language is decided once from the words and given to the calendar and to every app's
    // ask.
    const bool korean = Lang::detect(lookup.words, request.languages) == "ko";

    if (lookup.event && !request.skippedApps.contains("calendar") && tools.events) {
        try {
            return events(*lookup.event, lookup.words, korean, run);
        } catch (const EngineError& error) {
            // A calendar with nothing fitting leaves the connected apps to answer.
            if (error.kind() != EngineError::Case::refused) throw;
        }
    }

    std::vector<FoundItem> found;
    // Apps are searched in the order given; the first app with exactly one certain item answers at
    // once and later apps are not searched.
    for (const auto& app : lookup.apps) {
        if (request.skippedApps.contains(app)) continue;
        const std::shared_ptr<FindSource> source = readyFinder(tools, app);
        if (!source) continue;
        looking(run.emit, *source, false);
        FindAsk ask;
        ask.app = app;
        ask.words = lookup.words;
        ask.draft = lookup.words;
        ask.want = lookup.want;
        ask.language = korean ? "ko" : "en";
        // One app that cannot be searched leaves the others to answer.
        const auto items =
            platform::catching([&] { return look(*source, ask, run.token).items; }, [](const std::exception&) {})
                .value_or(std::vector<FoundItem>{});
        // The done step follows even a failed search, since the failure became an empty list.
        looking(run.emit, *source, true);
        // Two or more certain items count as no certain answer; all of this app's items, certain
        // or not, join the pool below.
        const FoundItem* certain = nullptr;
        std::size_t certainCount = 0;
        for (const auto& item : items)
            if (item.isCertain) {
                certain = &item;
                ++certainCount;
            }
        if (certainCount == 1) return shown(*certain, lookup.want, run.emit);
        found.insert(found.end(), items.begin(), items.end());
    }

    if (found.empty()) throw nothing();
    // A single item from all apps is shown even when it isn't certain.
    if (found.size() == 1) return shown(found.front(), lookup.want, run.emit);
    if (auto best = Retrieval::best(found, lookup.words)) return shown(*best, lookup.want, run.emit);
    // With no best match, the pool, in app order and cut to Choosing::limit, goes back to the user
    // as a choice.
    if (found.size() > Choosing::limit) found.resize(Choosing::limit);
    throw Choosing(string(question), string(choiceTitle), std::move(found));
}

// Unlike lookup, a failing find here isn't caught, so it ends the whole listing.
std::string Runner::own(const Lookup& lookup, const RunContext& run) const {
    std::vector<string> lines;
    for (const auto& app : lookup.apps) {
        if (request.skippedApps.contains(app)) continue;
        const std::shared_ptr<FindSource> source = readyFinder(tools, app);
        if (!source) continue;
        string name = app;
        // The spoken name is the last entry of the app's names row, or the app id when there is
        // none.
        if (const auto* row = AppAsks::names(app); row && !row->names.empty()) name = row->names.back();
        FindAsk ask;
        ask.app = app;
        ask.want = FindAsk::Want::item;
        ask.draft = ownRequest(app, name, lookup.days);
        ask.language = "ko";
        looking(run.emit, *source, false);
        const auto items = source->find(ask, request.now, run.token);
        looking(run.emit, *source, true);
        for (std::size_t i = 0; i < items.size() && i < mostOwnPerApp; ++i) lines.push_back(ownLine(items[i]));
    }
    if (lines.empty()) throw nothing();
    // The work step is emitted only once at least one line was found.
    run.emit(RunEvent::step(RunStep("work", "Worked it out", State::done)));
    string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

// The item's forms are replaced by those Runner::forms gives for want; the first one's text is
// returned and the item goes out as a found event.
std::string Runner::shown(FoundItem item, FindAsk::Want want, const Emit& emit) const {
    item.forms = Runner::forms(item, want);
    if (item.forms.empty()) throw nothing();
    string text = item.forms.front().text;
    emit(RunEvent::found(std::move(item)));
    return text;
}

}  // namespace velmoran
