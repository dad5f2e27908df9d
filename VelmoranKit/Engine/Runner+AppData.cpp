/*
 * Builds a prompt block of items found in the skill's connected apps. connectedSources picks up to
 * three finders. Runner::appData asks each of them with one of three things: a retrieval key taken
 * from the user's text, the short text itself, or a fixed per-app question from defaultQuestion.
 * itemLine turns up to eight items per app into lines of the form "name: title (details)". When
 * the instructions ask for a summary, the first item's page text is added as well. The result is
 * nullopt when no source qualifies or no line comes out.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {

namespace {

const Find::Pattern wantsLinks{R"((?i)\blinks?\b|\burls?\b|링크|リンク)"};
const Find::Pattern aboutPerson{R"((?i)\b(?:person|someone|who) i name\b|\bthe person\b|사람)"};
const Find::Pattern summingUp{
    R"(요약|정리|답|결정|설명|\b(?:sum(?:s|marize|marise)? up|summar\w*|answer\w*|decision|decided|explain\w*|recap|what (?:it|the page) says)\b)"};
const Find::Pattern wantsReviews{"(?i)review|리뷰"};
const Find::Pattern hangul{"[가-힣]"};

// Caps on connectedSources (apps), on lines per app (items), and the character limit under which
// the user's text counts as a short query.
constexpr std::size_t mostApps = 3;
constexpr std::size_t mostItems = 8;
constexpr std::size_t shortWords = 60;

// What defaultQuestion needs from the request: whether the text is a short query, any day phrase
// read from it, and the raw instructions.
struct Asked {
    bool isShort = false;
    std::optional<std::string> days;
    std::string instructions;
};

// What an app is asked when the user's text names nothing to search for.
std::string defaultQuestion(const std::string& app, const Asked& asked) {
    const std::string spoken = reads::spokenName(app);
    if (app == "notion") return "최근 노션 문서 링크";
    if (app == "github") return Find::has(wantsReviews, asked.instructions) ? "깃허브 리뷰 요청" : "my github issues";
    // With a days value D, a linear or jira question reads "D까지 <spoken name> 내 이슈 뭐 남았지"; without
    // one the prefix is empty.
    if (app == "linear" || app == "jira") return (asked.days ? *asked.days + "까지 " : "") + spoken + " 내 이슈 뭐 남았지";
    if (app == "slack") return "slack mentions";
    if (app == "google-drive" || app == "onedrive" || app == "confluence") return spoken + " 내 문서 뭐 있지";
    // Any app not named above gets the generic to-do question, with D followed by a space when a
    // day was read.
    return (asked.days ? *asked.days + " " : "") + spoken + " 할 일 뭐 있지";
}

// Up to three finders of the skill's connected apps; public data and
// music have lines of their own.
std::vector<std::shared_ptr<FindSource>> connectedSources(const std::vector<std::shared_ptr<FindSource>>& finders,
                                                          const std::set<std::string>& apps) {
    std::vector<std::shared_ptr<FindSource>> sources;
    for (const auto& finder : finders) {
        if (!finder) continue;
        const std::string app = finder->app();
        // Apps the skill doesn't use and music are skipped, and so are public-data apps from the
        // catalog.
        if (!apps.contains(app) || app == "music") continue;
        const auto& open = AppCatalog::publicData();
        if (std::any_of(open.begin(), open.end(), [&](const auto& row) { return row.id == app; })) continue;
        sources.push_back(finder);
        // The loop stops once three finders are kept, so later finders in the tool list are never
        // asked.
        if (sources.size() == mostApps) break;
    }
    return sources;
}

// One found item as a prompt line: its title and what is known of it.
std::optional<std::string> itemLine(const FoundItem& item, const std::string& app, const std::string& name,
                                    bool links, const platform::Calendar& calendar) {
    const auto title = Events::plainWords(item.title);
    // An item whose title has no plain words yields no line at all.
    if (!title) return std::nullopt;
    std::vector<std::string> parts;
    auto add = [&parts](const std::optional<std::string>& part) {
        if (part && !part->empty()) parts.push_back(*part);
    };
    if (app == "slack") {
        add(Events::plainWords(item.subtitle));
        if (item.date) add(Say::day(*item.date, false, calendar));
    } else {
        add(item.state);
        // A date form counts only when its text is non-empty, so no bare "due " is written.
        if (const auto* due = item.form(FoundItem::Form::Kind::date); due && !due->text.empty())
            add("due " + due->text);
        if (const auto* said = item.form(FoundItem::Form::Kind::text)) add(Events::plainWords(said->text));
    }
    if (links) add(item.link);
    // For example "Tracker: Fix login (open; due Fri; link)"; the parentheses appear only when
    // some detail survived.
    std::string line = name + ": " + *title;
    if (!parts.empty()) line += " (" + platform::joined(parts, "; ") + ")";
    return line;
}

}  // namespace

std::optional<std::string> Runner::appData(const std::set<std::string>& apps, const std::string& instructions,
                                           const std::string& text, const RunContext& run) const {
    const std::vector<std::shared_ptr<FindSource>> sources = connectedSources(tools.finders, apps);
    if (sources.empty()) return std::nullopt;

    const std::string trimmed(platform::trimWhitespaceAndNewlines(text));
    const std::string words = Retrieval::words(trimmed);
    Asked asked;
    asked.instructions = instructions;
    // Short means non-empty, at most 60 characters, and a single line; short text is used directly
    // as the search query.
    asked.isShort = !words.empty() && platform::characterCount(words) <= shortWords &&
                    words.find_first_of("\n\r") == std::string::npos;
    // Long text is read for days only together with the instructions; short text is left out
    // because it already serves as the query.
    asked.days = Retrieval::days(instructions + " " + (asked.isShort ? std::string() : trimmed));
    const bool links = Find::has(wantsLinks, instructions);
    const bool person = Find::has(aboutPerson, instructions);
    const bool summing = Find::has(summingUp, instructions);
    const std::string language = Lang::detect(text, {"en", "ko"});

    std::vector<std::string> lines;
    for (const auto& source : sources) {
        const std::string app = source->app();
        const std::string name = source->name();
        const std::string question = defaultQuestion(app, asked);
        run.emit(reads::looking(*source));

        const auto key = Retrieval::key(trimmed, app, source->grammar());
        std::vector<FoundItem> items;
        // A direct search happens only with a key or a short text; otherwise the app goes straight
        // to its default question.
        if (asked.isShort || key) {
            std::string query;
            if (key) {
                query = *key;
            } else if (app == "slack") {
                // Turned into a sender search only when the instructions mention a person and the
                // words are fewer than three blank-separated tokens with no Hangul.
                const bool fromPerson = person && reads::blankSplit(words).size() < 3 && !Find::has(hangul, words);
                query = (fromPerson ? "slack message from " : "slack ") + words;
            } else {
                query = words;
            }
            items =
                look(*source, FindAsk{app, key ? *key : words, key, FindAsk::Want::item, query, language}, run.token)
                    .items;
        }
        // When nothing was found, the default question is asked in English, except for a short
        // Slack request, which stays empty.
        if (items.empty() && !(asked.isShort && app == "slack"))
            items = source->find(FindAsk{app, "", std::nullopt, FindAsk::Want::item, question, "en"}, request.now,
                                 run.token);
        run.emit(reads::looked(*source));

        // The page body is fetched only for the first item, and only when the instructions ask for
        // a summary or an explanation.
        if (summing && !items.empty()) {
            if (const auto title = Events::plainWords(items.front().title)) {
                // The item lines still say what was found without the page's text.
                const auto body = reads::orDropped(run.token, std::optional<std::string>{},
                                                   [&] { return source->body(items.front(), run.token); });
                if (body) {
                    if (const auto said = Events::plainWords(*body))
                        lines.push_back(name + " page “" + *title + "” says: " + *said);
                }
            }
        }

        // At most eight lines per app, after the optional page line; items that itemLine rejects
        // still count toward the eight.
        for (std::size_t i = 0; i < items.size() && i < mostItems; ++i)
            if (auto line = itemLine(items[i], app, name, links, request.calendar)) lines.push_back(std::move(*line));
    }
    // Nullopt instead of an empty string, so the caller can tell that no app data exists.
    if (lines.empty()) return std::nullopt;
    return platform::joined(lines, "\n");
}

}  // namespace velmoran
