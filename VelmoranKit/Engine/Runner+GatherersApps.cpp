// The facts of connected apps: an issue of the user's trackers, and a page
// or file of one app.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Romanize.hpp"

namespace velmoran {

namespace {

using Found = Gathering::Found;
using Want = Gathering::IssueWant;

// Any Hangul syllable; it picks an app's Korean name and marks Korean assignee names for
// romanizing.
const Find::Pattern hangul{"[가-힣]"};
// A three-syllable Hangul name is also matched by its last two syllables.
const Find::Pattern threeSyllables{"^[가-힣]{3}$"};
// A key prefix of the user's own issues ("ENG" of "ENG-12 Fix login").
const Find::Pattern issuePrefix{"^([A-Z][A-Z0-9]{1,6})-[0-9]+ "};
// Where a text asks for an issue's status, not already followed by one.
const Find::Pattern statusWords{R"(상태(?!\()|(?i)\bstatus\b(?! \())"};
// Where a text asks who is handling an issue.
const Find::Pattern handlerWords{
    R"(담당(?:자)?(?:가|는)? ?(?:누구(?:인지|야|지)?|누군지)?(?!\()|(?i)\bwho(?:'s| is)? (?:handling|on it|working on it)\b)"};

// At most three distinct key prefixes are tried per tracker.
constexpr std::size_t mostPrefixes = 3;
// A choice offers at most eight items.
constexpr std::size_t mostChoices = 8;

bool wanted(const std::vector<Want>& wants, Want want) {
    return std::find(wants.begin(), wants.end(), want) != wants.end();
}

// Linear and Jira finders in tools order, minus skipped apps.
std::vector<std::shared_ptr<FindSource>> trackers(const Runner& runner) {
    std::vector<std::shared_ptr<FindSource>> found;
    for (const auto& finder : runner.tools.finders) {
        if (!finder) continue;
        const std::string app = finder->app();
        if ((app == "linear" || app == "jira") && !runner.request.skippedApps.contains(app)) found.push_back(finder);
    }
    return found;
}

// substr clamps to the text's length, so a text shorter than start simply fails to match.
bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The assignee of an issue: the name after the first colon of its first
// text form that has one.
std::optional<std::string> assignee(const FoundItem& item) {
    // Only the first text form containing a colon counts: "Assignee: Kim Min" gives the plain
    // words of "Kim Min", and an empty name there gives none even if later forms have one.
    for (const auto& form : item.forms) {
        if (form.kind != FoundItem::Form::Kind::text) continue;
        const auto colon = form.text.find(':');
        if (colon == std::string::npos) continue;
        const std::string name(platform::trimWhitespaceAndNewlines(std::string_view(form.text).substr(colon + 1)));
        if (name.empty()) return std::nullopt;
        return Events::plainWords(name);
    }
    return std::nullopt;
}

// The tracker whose own key pattern the whole key fits, else the first.
std::shared_ptr<FindSource> trackerOf(const std::vector<std::shared_ptr<FindSource>>& finders,
                                      const std::optional<std::string>& key) {
    // The tracker's number pattern is anchored at both ends, so the whole key must fit; callers
    // pass a non-empty list, since front() is the fallback.
    if (key) {
        for (const auto& finder : finders) {
            const auto number = finder->grammar().number;
            if (number && Find::has("^(?:" + *number + ")$", *key)) return finder;
        }
    }
    return finders.front();
}

// The issue the key names (refused when the tracker has none), or the one
// issue the words found; none when words find no issue, or several, since
// they name none for sure then.
const FoundItem* issueOf(const std::vector<FoundItem>& items, const std::optional<std::string>& key,
                         const FindSource& tracker) {
    // Key "ENG-12" matches a title "ENG-12" or "ENG-12 Fix login", but not "ENG-123 …"; failing
    // that, the first certain item is used, and only then is the request refused.
    if (!key) return items.size() == 1 ? &items.front() : nullptr;
    for (const auto& item : items)
        if (item.title == *key || startsWith(item.title, *key + " ")) return &item;
    for (const auto& item : items)
        if (item.isCertain) return &item;
    throw EngineError::refused(reads::nothingIn(tracker.name()));
}

}  // namespace

// Reads one issue and adds a line such as ENG-12 “Fix login”: status Done, assignee …, plus facts
// and puts for each wanted piece.
void Runner::issue(const std::optional<std::string>& key, const std::optional<std::string>& words,
                   const std::vector<Want>& wants, const std::string& language, Found& into,
                   const RunContext& run) const {
    const auto finders = trackers(*this);
    // With no tracker connected this gathers nothing, silently.
    if (finders.empty()) return;
    const bool korean = language == "ko";

    const std::shared_ptr<FindSource> tracker = trackerOf(finders, key);

    run.emit(reads::looking(*tracker));
    const std::string asked = key ? *key : words.value_or("");
    const auto items = tracker->find(FindAsk{tracker->app(), asked, key, FindAsk::Want::item, asked, language},
                                     request.now, run.token);
    run.emit(reads::looked(*tracker));

    const FoundItem* chosen = issueOf(items, key, *tracker);
    if (!chosen) return;
    const FoundItem& item = *chosen;

    // Without a key, the id is the title up to its first space.
    const std::string id = key ? *key : item.title.substr(0, item.title.find(' '));
    std::string subject = Events::plainWords(item.title).value_or(key.value_or(""));
    // The id is taken off the subject: "ENG-12 Fix login" leaves "Fix login".
    if (startsWith(subject, id)) subject = std::string(platform::trimWhitespaceAndNewlines(subject.substr(id.size())));

    const std::optional<std::string> state =
        item.state && !item.state->empty() ? item.state : std::optional<std::string>();
    const auto name = assignee(item);
    const auto* dueForm = item.form(FoundItem::Form::Kind::date);
    // A due date needs both a date form and the item's date.
    const bool hasDue = dueForm && item.date;

    std::vector<std::string> parts;
    if (state) {
        if (korean) {
            const auto gloss = Gathering::stateGloss(*state);
            parts.push_back("상태 " + *state + (gloss ? " (" + *gloss + ")" : ""));
        } else {
            parts.push_back("status " + *state);
        }
        if (wanted(wants, Want::state)) into.facts.push_back({*state, Gathering::stateWords(*state), {}, std::nullopt});
    }
    const bool hangulName = name && Find::has(hangul, *name);
    if (name) {
        if (korean)
            parts.push_back("담당 " + *name);
        else
            parts.push_back("assignee " + *name + (hangulName ? " (" + Romanize::person(*name) + ")" : ""));
        if (wanted(wants, Want::person)) {
            std::vector<std::string> ways{*name};
            // Besides the full name, the ways to match it include its last two syllables and each
            // romanized word.
            if (Find::has(threeSyllables, *name)) ways.push_back(std::string(platform::suffixCharacters(*name, 2)));
            if (hangulName)
                for (const auto& word : reads::blankSplit(Romanize::person(*name))) ways.push_back(word);
            into.facts.push_back({*name, std::move(ways), {}, std::nullopt});
        }
    } else if (wanted(wants, Want::person)) {
        parts.push_back(korean ? "담당자 없음" : "no assignee");
    }
    if (hasDue) {
        parts.push_back((korean ? "마감 " : "due ") + dueForm->text);
        if (wanted(wants, Want::due))
            into.facts.push_back(
                {dueForm->text, Gathering::dayWays(*item.date, request.now, request.calendar), {}, std::nullopt});
    } else if (wanted(wants, Want::due)) {
        parts.push_back(korean ? "마감일 없음" : "no due date");
    }

    into.lines.push_back(id + " “" + subject + "”: " + platform::joined(parts, ", "));

    // Puts the state (with its Korean gloss for Korean answers) where the answer asks for a
    // status.
    if (wanted(wants, Want::state) && state) {
        const auto gloss = korean ? Gathering::stateGloss(*state) : std::nullopt;
        into.puts.push_back({statusWords.text(), gloss ? *state + ", " + *gloss : *state, false});
    }
    if (wanted(wants, Want::person) && name)
        into.puts.push_back(
            {handlerWords.text(),
             !korean && hangulName ? *name + " (" + Romanize::person(*name) + ")" : *name, false});
    if (wanted(wants, Want::due) && dueForm) Gathering::putDue(dueForm->text, into);
}

// Turns a bare number into a key by trying the key prefixes of the user's own listed issues on
// each tracker; with prefixes ENG and OPS and number 12, ENG-12 is tried before OPS-12, and the
// first hit is read through the key overload.
void Runner::issue(const std::string& number, const std::vector<Want>& wants, const std::string& language, Found& into,
                   const RunContext& run) const {
    const auto finders = trackers(*this);
    // With no tracker the refusal names Linear.
    if (finders.empty()) throw EngineError::refused(reads::nothingIn("Linear"));

    for (const auto& finder : finders) {
        const std::string app = finder->app();
        run.emit(reads::looking(*finder));
        const FindAsk mine{app, "", std::nullopt, FindAsk::Want::item, reads::spokenName(app) + " 내 이슈 뭐 남았지",
                           language};
        // A listing that fails leaves no keys to try on this tracker.
        const auto listed = reads::orDropped(run.token, std::vector<FoundItem>{},
                                             [&] { return finder->find(mine, request.now, run.token); });
        std::vector<std::string> prefixes;
        for (const auto& item : listed) {
            const auto matches = Find::all(issuePrefix, item.title);
            if (matches.empty() || matches.front().size() < 2 || !matches.front()[1]) continue;
            prefixes.push_back(*matches.front()[1]);
        }
        // Prefixes are sorted and deduplicated, so the cap keeps the three alphabetically first.
        std::sort(prefixes.begin(), prefixes.end());
        prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
        if (prefixes.size() > mostPrefixes) prefixes.resize(mostPrefixes);

        for (const auto& prefix : prefixes) {
            const std::string candidate = prefix + "-" + number;
            const auto found = reads::orDropped(run.token, std::vector<FoundItem>{}, [&] {
                return finder->find(FindAsk{app, candidate, candidate, FindAsk::Want::item, candidate, language},
                                    request.now, run.token);
            });
            const bool matches = std::any_of(found.begin(), found.end(),
                                             [&](const FoundItem& item) { return startsWith(item.title, candidate + " "); });
            if (matches) {
                issue(std::optional<std::string>(candidate), std::nullopt, wants, language, into, run);
                return;
            }
        }
        run.emit(reads::looked(*finder));
    }
    // No tracker had the number, so the refusal names the first tracker.
    throw EngineError::refused(reads::nothingIn(finders.front()->name()));
}

void Runner::page(const std::string& app, const std::string& words, bool link, const std::string& language, Found& into,
                  const RunContext& run) const {
    std::shared_ptr<FindSource> finder;
    for (const auto& candidate : tools.finders)
        if (candidate && candidate->app() == app) {
            finder = candidate;
            break;
        }
    // An app with no finder, or one skipped for this run, adds nothing, silently.
    if (!finder || request.skippedApps.contains(app)) return;
    const bool korean = language == "ko";

    // The Korean label uses the first Hangul name among the app's names, or else its id.
    std::string koreanName = app;
    if (const auto* row = AppAsks::names(app)) {
        for (const auto& called : row->names)
            if (Find::has(hangul, called)) {
                koreanName = called;
                break;
            }
    }
    const bool isPage = app == "notion" || app == "confluence";
    const std::string label = korean ? koreanName + " " + (isPage ? "페이지" : "파일") + " "
                                     : finder->name() + " " + (isPage ? "page" : "file") + " ";

    FoundItem chosen;
    // An item picked earlier replaces the search.
    if (const auto picked = request.picked.find(finder->app()); picked != request.picked.end()) {
        chosen = picked->second;
    } else {
        run.emit(reads::looking(*finder));
        const auto items = finder->find(FindAsk{finder->app(), words, std::nullopt, FindAsk::Want::item,
                                                koreanName + "에서 " + words + " 찾아오", language},
                                        request.now, run.token);
        run.emit(reads::looked(*finder));
        if (items.empty()) throw EngineError::refused(reads::nothingIn(finder->name()));

        std::vector<FoundItem> certain;
        for (const auto& item : items)
            if (item.isCertain) certain.push_back(item);
        // One certain item wins, then a single result; otherwise the user chooses among the
        // certain items, or among all when none is certain, for example the two certain ones out
        // of five results.
        if (certain.size() == 1) {
            chosen = certain.front();
        } else if (items.size() == 1) {
            chosen = items.front();
        } else {
            auto offered = certain.empty() ? items : certain;
            if (offered.size() > mostChoices) offered.resize(mostChoices);
            throw Choosing(finder->app(), "Which one?", std::move(offered));
        }
    }

    // Label, the quoted plain title, then the plain words of the first text form when there are
    // any.
    std::string line = label + "“" + Events::plainWords(chosen.title).value_or("") + "”";
    if (const auto* text = chosen.form(FoundItem::Form::Kind::text)) {
        if (const auto said = Events::plainWords(text->text)) line += ": " + *said;
    }
    // A link is added only when it was asked for and the item has one; it also becomes a fact
    // whose only way of matching is the link itself.
    if (link && chosen.link) {
        line += (korean ? " (링크 " : " (link ") + *chosen.link + ")";
        into.facts.push_back({*chosen.link, {*chosen.link}, {}, std::nullopt});
    }
    into.lines.push_back(std::move(line));
}

}  // namespace velmoran
