// Questions about places: where one is, a business asked as a contact, the
// place skill, and the place a user skill's draft names. The place finder
// reports its own steps through the emit function each job hands it.
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/JobPlan+Planning.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Engine/Routing.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Find/MapLinks.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Find/PlaceMention.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran {
namespace {

const char* const noPlaceNamed = "No place is named here. Type one, or clear the field to put in where you are.";

const Find::Pattern asksAboutPlace{
    R"(어디|\bwhere\b|(?:^| )(?:여기|이곳)(?:야|예요|이야|입니다|에|로|는|$)|\bi'?m here\b|(?i)\b(?:my|current) location\b|(?:내|현재|지금) ?위치)"};
const Find::Pattern notBare{"[\\n,;:?!]"};
const Find::Pattern whereEnglish{R"(^(?i)(?:where(?:'s| is| are)?|wheres) (?:the )?(.{3,48}?)[?.!]*$)"};
const Find::Pattern whereKorean{R"(^(.{2,40}?) ?(?:은|는|이|가)? ?어디(?:야|지|임|예요|에요|있어|에 ?있어|더라)?[?.!]*$)"};
const Find::Pattern typedPlace{
    R"(\b(?:place|city|town|spot|address|restaurant|store) i (?:name|type|say)\b|(?:말하는|적은|입력한) (?:곳|장소|도시|가게))"};

constexpr std::size_t shownWords = 40;
constexpr std::size_t bareLength = 48;
constexpr std::size_t bareWords = 5;
constexpr std::size_t fieldWords = 6;
constexpr int exactFit = 100;

std::size_t wordCount(std::string_view text, bool spacesOnly) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool gap = spacesOnly ? c == ' ' : (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
                                                  c == '\v');
        if (gap) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

std::string_view trimChars(std::string_view text, std::string_view chars) {
    const std::size_t start = text.find_first_not_of(chars);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(chars) - start + 1);
}

PlaceFinder finderOf(const Runner& runner, const Runner::Emit& emit) {
    return PlaceFinder(runner.tools, runner.request.now, runner.request.calendar, runner.request.picked,
                       runner.request.recent, runner.tools.links(), emit);
}

std::vector<SavedPlace> savedOf(const ToolBox& tools) { return tools.saved ? tools.saved->all() : std::vector<SavedPlace>{}; }

// The choice shown when the map search knows no such place: no items, and
// the search in the user's map app as the way on.
Choosing nothing(const std::string& words, MapLinks links) {
    const std::string shown = FoundItem::line(words, shownWords);
    return Choosing("place", Words::filled("Apple Maps has no “%@”.", {shown}), {}, MapLinkRules::search(links, words));
}

}  // namespace

std::optional<std::string> Runner::whereIs(const PlaceAsk& ask, const std::string& text, bool quietly,
                                           const RunContext& run) const {
    const std::string language = Lang::detect(text, request.languages);
    const PlaceFinder::Outcome outcome = finderOf(*this, run.emit).find(ask.words, !quietly, run.token);
    if (outcome.isNothing()) {
        if (quietly) return std::nullopt;
        throw nothing(ask.words, tools.links());
    }
    FoundItem item = *outcome.found;
    item.forms = PlaceFinder::forms(item, ask.want, language, tools.links());
    if (item.forms.empty())
        throw EngineError::refused(ask.want == PlaceAsk::Want::phone ? "Apple Maps has no phone number for it."
                                                                      : "It has no address to write.");
    std::string answer = item.forms.front().text;
    run.emit(RunEvent::found(std::move(item)));
    return answer;
}

std::optional<std::string> Runner::placeOf(const ContactAsk& ask, const std::string& text,
                                           const RunContext& run) const {
    if (!tools.maps) return std::nullopt;
    if (ask.field != ContactAsk::Field::phone && ask.field != ContactAsk::Field::address) return std::nullopt;
    if (ask.names.empty() || ask.kind) return std::nullopt;
    const std::string& first = ask.names.front();
    if (ContactAsk::me().count(platform::lowercased(first)) > 0) return std::nullopt;

    if (tools.contacts) {
        for (const std::string& name : ask.names)
            if (!tools.contacts->find(name, run.token).empty()) return std::nullopt;
    } else if (Names::given().count(first) > 0) {
        return std::nullopt;
    }

    // The planner, blind to the contacts, took a name it could also read as
    // a place ("address of Blue Bottle") for a person: one the contacts lack
    // and the place finder finds is that place, as the place job answers it.
    if (const std::optional<PlaceAsk> place = Planning::placeAsked(text, run.known, request))
        if (auto answer = whereIs(*place, text, true, run)) return answer;

    // A stopped run ends here; only the finder's own failures mean "no business".
    const auto outcome = platform::catching([&] { return finderOf(*this, run.emit).find(first, false, run.token); },
                                            [](const std::exception&) {});
    if (!outcome || outcome->isNothing()) return std::nullopt;
    FoundItem item = *outcome->found;
    if (item.app != "maps" || !item.place || PlaceFinder::fits(*item.place, first) != exactFit) return std::nullopt;

    const std::string language = Lang::detect(text, request.languages);
    item.forms = PlaceFinder::forms(
        item, ask.field == ContactAsk::Field::phone ? PlaceAsk::Want::phone : PlaceAsk::Want::address, language,
        tools.links());
    if (item.forms.empty()) return std::nullopt;
    std::string answer = item.forms.front().text;
    run.emit(RunEvent::found(std::move(item)));
    return answer;
}

std::optional<std::string> Runner::placeSkill(const std::string& text, bool korean, const RunContext& run) const {
    const std::vector<SavedPlace> saved = savedOf(tools);
    const std::string trimmed(platform::trimWhitespaceAndNewlines(text));
    const auto whereUserIs = [&] { return std::optional<std::string>(place(text, korean, run)); };
    if (trimmed.empty()) return whereUserIs();

    const bool placesKnown = tools.maps || !saved.empty();
    if (Find::has(asksAboutPlace, trimmed)) {
        if (!placesKnown) return whereUserIs();
        std::optional<PlaceAsk> ask = Routing::place(trimmed, saved);
        if (!ask) ask = whereNamed(trimmed);
        if (!ask) return whereUserIs();
        return whereIs(*ask, text, false, run);
    }
    if (!placesKnown) throw EngineError::refused(noPlaceNamed);

    if (const std::optional<PlaceMention> mention = PlaceMention::find(text, saved)) {
        const std::string language = Lang::detect(text, request.languages);
        const PlaceFinder::Outcome outcome = finderOf(*this, run.emit).find(mention->words, true, run.token);
        if (outcome.isNothing()) throw nothing(mention->words, tools.links());
        FoundItem item = *outcome.found;
        const std::string name = item.place ? item.place->name : item.title;
        const std::string address = item.place ? item.place->address : std::string();
        const std::vector<FoundItem::Form> found =
            PlaceFinder::forms(item, PlaceAsk::Want::whole, language, tools.links());

        std::string detail;
        if (!address.empty())
            detail = address;
        else if (NameMatch::plain(name) != NameMatch::plain(mention->words))
            detail = name;

        std::vector<FoundItem::Form> forms;
        if (!detail.empty()) {
            const bool tight = language == "ko" || language == "ja" || language == "zh";
            const std::string insert = (tight ? "(" : " (") + detail + ")";
            const std::size_t at =
                platform::utf8Offset(text, mention->range.location + mention->range.length);
            forms.push_back(FoundItem::Form{FoundItem::Form::Kind::text, text.substr(0, at) + insert + text.substr(at)});
        }
        forms.insert(forms.end(), found.begin(), found.end());
        if (forms.empty()) throw nothing(mention->words, tools.links());
        item.forms = std::move(forms);
        std::string answer = item.forms.front().text;
        run.emit(RunEvent::found(std::move(item)));
        return answer;
    }

    const std::string words(trimChars(trimmed, " .!~,"));
    if (wordCount(words, false) > bareWords || platform::characterCount(words) > bareLength ||
        Find::has(notBare, words) || AskText::spokenToSomeone(words))
        throw EngineError::refused(noPlaceNamed);
    return whereIs(PlaceAsk{words, PlaceAsk::Want::whole, true}, text, false, run);
}

std::optional<PlaceAsk> Runner::whereNamed(std::string_view text) {
    std::optional<Find::Groups> groups = Find::first(whereEnglish, text);
    if (!groups) groups = Find::first(whereKorean, text);
    if (!groups || groups->size() < 2 || !(*groups)[1]) return std::nullopt;
    const std::optional<std::string> bare = PlaceAsk::bare(*(*groups)[1]);
    if (!bare) return std::nullopt;
    return PlaceAsk{*bare, PlaceAsk::Want::whole, true};
}

std::optional<std::string> Runner::placeWordsIn(const std::string& text, const std::string& instructions) const {
    if (const std::optional<PlaceMention> mention = PlaceMention::find(text, savedOf(tools))) return mention->words;
    const std::string trimmed(platform::trimWhitespaceAndNewlines(text));
    if (trimmed.empty() || trimmed.find('\n') != std::string::npos || wordCount(trimmed, true) > fieldWords)
        return std::nullopt;
    if (Find::has(typedPlace, instructions)) return trimmed;
    return std::nullopt;
}

std::optional<std::string> Runner::placeData(const std::string& draft, bool korean, const std::string& instructions,
                                             const RunContext& run) const {
    const std::optional<std::string> words = placeWordsIn(draft, instructions);
    if (!words) return std::nullopt;
    const PlaceFinder::Outcome outcome = finderOf(*this, run.emit).find(*words, false, run.token);
    if (outcome.isNothing()) return std::nullopt;
    const FoundItem& item = *outcome.found;
    if (!item.place || item.place->address.empty()) return std::nullopt;
    const std::optional<std::string> address = Events::plainWords(item.place->address);
    if (!address) return std::nullopt;
    const std::string name = Events::plainWords(item.title).value_or(*words);
    return (korean ? "초안에 나온 곳: " : "The place in the draft: ") + name + ", " + *address;
}

}  // namespace velmoran
