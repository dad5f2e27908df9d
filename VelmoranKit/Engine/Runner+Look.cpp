#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/Retrieval.hpp"
#include "VelmoranKit/Engine/Runner+Gatherers.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// A project key at the start of an issue title, as in "ENG-12 Fix login":
// the number must be followed by a blank.
const Find::Pattern titleKey{"^([A-Z][A-Z0-9]{1,9})-[0-9]+ "};

constexpr std::size_t mostKeys = 3;

// The items a source is sure are the one with key `k`.
std::vector<FoundItem> keySearch(const Runner& runner, FindSource& source, const FindAsk& ask, const std::string& k,
                                 std::stop_token token) {
    FindAsk keyed{ask.app, k, k, ask.want, k, ask.language};
    std::vector<FoundItem> kept;
    for (auto& item : source.find(keyed, runner.request.now, token))
        if (item.isCertain) kept.push_back(std::move(item));
    return kept;
}

// The item a bare number names: "#482" on GitHub, or the number under one
// of the project keys of the user's own issues on Linear and Jira.
std::optional<Runner::Looked> numbered(const Runner& runner, FindSource& source, const FindAsk& ask,
                                       const std::string& number, std::stop_token token) {
    const std::string app = source.app();
    if (app == "github") {
        auto items = keySearch(runner, source, ask, "#" + number, token);
        if (items.empty()) return std::nullopt;
        return Runner::Looked{std::move(items), ask};
    }
    if (app != "linear" && app != "jira") return std::nullopt;

    const FindAsk mine{app, "", std::nullopt, FindAsk::Want::item, reads::spokenName(app) + " 내 이슈 뭐 남았지",
                       ask.language};
    // Without the listing there are no keys to try; the plain search follows.
    const auto listed = reads::orDropped(token, std::vector<FoundItem>{},
                                         [&] { return source.find(mine, runner.request.now, token); });
    std::vector<std::string> keys;
    for (const auto& item : listed) {
        const auto match = Find::first(titleKey, item.title);
        if (!match || match->size() < 2 || !(*match)[1]) continue;
        if (std::find(keys.begin(), keys.end(), *(*match)[1]) == keys.end()) keys.push_back(*(*match)[1]);
        if (keys.size() == mostKeys) break;
    }
    for (const auto& key : keys) {
        auto items = keySearch(runner, source, ask, key + "-" + number, token);
        if (!items.empty()) return Runner::Looked{std::move(items), ask};
    }
    return std::nullopt;
}

bool asksOwnItems(const std::optional<AppAsks::Read>& read) {
    return read && (std::holds_alternative<AppQuery::Mine>(read->query.what) ||
                    std::holds_alternative<AppQuery::Reviews>(read->query.what));
}

}  // namespace

namespace reads {

RunEvent looking(const FindSource& source) {
    return RunEvent::step(source.app(), Words::filled("Looking in %@", {source.name()}), RunStep::State::working);
}

RunEvent looked(const FindSource& source) {
    return RunEvent::step(source.app(), Words::filled("Looked in %@", {source.name()}), RunStep::State::done);
}

std::string nothingIn(std::string_view name) { return Words::filled("Nothing like that is in %@.", {std::string(name)}); }

std::string mapsHaveNo(std::string_view words) {
    return Words::filled("Apple Maps has no “%@”.", {FoundItem::line(words, 40)});
}

std::string spokenName(std::string_view app) {
    const auto* row = AppAsks::names(app);
    if (!row || row->names.empty()) return std::string(app);
    return row->names.back();
}

}  // namespace reads

Runner::Looked Runner::look(FindSource& source, const FindAsk& ask, std::stop_token token) const {
    FindAsk cleaned = ask;
    cleaned.words = Retrieval::words(ask.words);

    if (!ask.number) {
        if (const auto number = Retrieval::number(cleaned.words)) {
            if (auto found = numbered(*this, source, cleaned, *number, token)) return std::move(*found);
        }
    }

    auto items = source.find(cleaned, request.now, token);
    if (!items.empty()) return Looked{std::move(items), cleaned};

    // The user's own items or review requests: a looser search would only
    // bring back other people's.
    if (asksOwnItems(AppAsks::read(cleaned.draft, cleaned.app, request.now, request.calendar)))
        return Looked{{}, cleaned};

    for (const auto& looser : Retrieval::looser(cleaned)) {
        // A search without words is only worth making when the draft still
        // reads as a question to the app.
        if (looser.words.empty() && !AppAsks::read(looser.draft, looser.app, request.now, request.calendar))
            continue;
        auto found = source.find(looser, request.now, token);
        if (!found.empty()) return Looked{Retrieval::kept(found, cleaned.words), looser};
    }
    return Looked{{}, cleaned};
}

}  // namespace velmoran
