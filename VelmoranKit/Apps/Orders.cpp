#include "VelmoranKit/Apps/Orders.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Text/DateReader.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/DateScan.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Injected.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

const Find::Pattern copiedOrder(
    "^(?:이거|이걸|이것|이것을|이건|이 ?메시지|이 ?문자|이 ?카톡|이 ?메일|이 ?내용|이 ?글|복사한 ?(?:거|것|글|메시지|내용)|this|"
    "this message|it|the message|what i copied)$");


// A date marker of the reader with a Korean particle that hangs on it.
const Find::Pattern markerWithParticle{"⟦[0-9]+⟧(?: ?(?:까지|전까지|에|은|는|의))?"};
// The clock times the due reader takes: "3pm", "9 a.m.", "9:30", a bare
// "at 9" at the end, "noon".
const Find::Pattern clockTimes{
    R"((?:오전|오후|저녁|아침|밤|낮)? ?[0-9]{1,2}시(?: ?반| ?[0-9]{1,2}분)?(?:까지|에)?|\b(?:at |by |around )?(?:[0-9]{1,2}(?::[0-9]{2})? ?(?:[ap]\.m\.?|[ap]m\b)|[0-9]{1,2}:[0-9]{2}\b|noon\b|midnight\b)|\b(?:at|by|around) [0-9]{1,2}(?![0-9:/%])(?=\s*$|\s*[,.]))"};
const Find::Pattern danglingDateWord{R"(\b(?:by|on|for|due|until)\s*$|^\s*(?:by|on|due)\b)"};
const Find::Pattern spaceRuns{" {2,}"};
const Find::Pattern whiteRuns{R"([\s\u2028\u2029]+)"};

// A container an order names around the title: "in acme/app: ..." ahead of
// it, "... in acme/app" behind it. Behind the title the words must name it
// as a place ("to my Groceries", "in the Work project"): a list called Work
// leaves "bike to work" whole. Built with the container's name escaped;
// registered here with a stand-in name.
constexpr std::string_view placeKinds = "(?:repo|repository|project|team|list)";
constexpr std::string_view placeBehind = " (?:in|into|to|on|under) ";

std::string ahead(std::string_view name) {
    return "^(?:(?:in|into|to|on|under|for) )?(?:the |my )?" + std::string(name) + "(?: " + std::string(placeKinds) +
           ")? ?[:：] *";
}
std::string behindNamed(std::string_view name) {
    // "my" before the name, or the kind of place after it.
    const std::string n(name), kinds(placeKinds);
    return std::string(placeBehind) + "(?:my " + n + "(?: " + kinds + ")?|(?:the )?" + n + " " + kinds + ")$";
}
std::string behindBare(std::string_view name) {
    return std::string(placeBehind) + "(?:the |my )?" + std::string(name) + "(?: " + std::string(placeKinds) + ")?$";
}
const Find::Pattern placeAheadShape{ahead("acme/app")};
const Find::Pattern placeBehindNamedShape{behindNamed("Groceries")};
const Find::Pattern placeBehindBareShape{behindBare("acme/app")};
// A name that speaks of itself as a place: "My Tasks", "Groceries list".
const Find::Pattern placeSaysItself{"^my\\b|\\b(?:repo|repository|project|team|list)$"};

// Whether a container's name could be the user's own words in a sentence:
// letters, digits, spaces, apostrophes and hyphens only. "acme/app" could
// not, so "Fix login in acme/app" names the repository.
bool isPlainWords(std::string_view name) {
    for (const char32_t c : platform::toUtf32(name)) {
        if (c == U' ' || c == U'\'' || c == U'\u2019' || c == U'-') continue;
        if (!(U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))) return false;
    }
    return true;
}

constexpr std::size_t readerKeeps = 1200;
constexpr std::size_t titleMost = 120;
constexpr std::size_t copiedTitleMost = 80;
constexpr std::size_t copiedMost = 3000;
constexpr std::size_t mostContainers = 60;
constexpr std::chrono::seconds containersPatience{5};

bool isDropped(char32_t c) {
    return c == 0x200B || c == 0x200C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string withoutInvisible(std::string_view text) {
    std::u32string kept;
    for (const char32_t c : platform::toUtf32(text))
        if (!isDropped(c)) kept += c;
    return platform::fromUtf32(kept);
}

template <class Drop>
std::string trimmedScalars(std::string_view text, Drop drop) {
    const std::u32string scalars = platform::toUtf32(text);
    std::size_t from = 0, to = scalars.size();
    while (from < to && drop(scalars[from])) ++from;
    while (to > from && drop(scalars[to - 1])) --to;
    return platform::fromUtf32(std::u32string_view(scalars).substr(from, to - from));
}

// One clean line of at most `most` characters.
std::string line(std::string_view text, std::size_t most) {
    const std::string folded = Find::replace(whiteRuns, withoutInvisible(text), " ");
    return std::string(platform::prefixCharacters(platform::trimWhitespaceAndNewlines(folded), most));
}

// --- the request's own letter case ------------------------------------------
//
// The date reader hands back its text lower-cased, with curly apostrophes
// folded and spaces squeezed, each date it took out standing as a marker.
// Aligning that text with the request puts the markers onto the request
// itself, so titles keep the capitals the user wrote.

bool isMarkerBracket(char32_t c) { return c == U'⟦' || c == U'⟧'; }

struct Item {
    enum class Kind { literal, any, rest } kind = Kind::literal;
    char32_t c = 0;
    std::size_t marker = 0;
};

char32_t folding(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }

std::optional<std::string> onRequest(std::string_view request, std::string_view rest) {
    const std::u32string original = platform::toUtf32(DateScan::lastCharacters(platform::repairUtf8(request), readerKeeps));

    // The reader's working text before any date was taken out, each scalar
    // with the original scalar it came from.
    std::u32string plain;
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < original.size(); ++i)
        for (char32_t c : platform::toUtf32(platform::lowercased(platform::fromScalar(original[i])))) {
            if (c == U'’' || c == U'\'') c = U'\'';
            else if (isMarkerBracket(c) || c == U'\t') c = U' ';
            if (c == U' ' && !plain.empty() && plain.back() == U' ') continue;
            plain += c;
            from.push_back(i);
        }

    // The reader's text as a pattern: letters as they stand, each marker at
    // least one scalar of anything.
    const std::u32string marked = platform::toUtf32(rest);
    std::vector<Item> items;
    std::vector<std::u32string> markers;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (marked[i] == U'⟦') {
            std::size_t close = i + 1;
            while (close < marked.size() && marked[close] >= U'0' && marked[close] <= U'9') ++close;
            if (close > i + 1 && close < marked.size() && marked[close] == U'⟧') {
                items.push_back({Item::Kind::any, 0, markers.size()});
                items.push_back({Item::Kind::rest, 0, markers.size()});
                markers.push_back(marked.substr(i, close - i + 1));
                i = close;
                continue;
            }
        }
        items.push_back({Item::Kind::literal, marked[i], 0});
    }

    // Wildcard matching that falls back to the last open marker, each marker
    // taking as little as it can; linear unless the text repeats itself.
    std::vector<std::size_t> starts(markers.size()), ends(markers.size());
    std::size_t p = 0, t = 0, resumeText = 0;
    std::optional<std::size_t> open;
    while (t < plain.size()) {
        if (p < items.size() && items[p].kind == Item::Kind::rest) {
            open = p;
            resumeText = t;
            ends[items[p].marker] = t;
            ++p;
            continue;
        }
        if (p < items.size() && (items[p].kind == Item::Kind::any || folding(items[p].c) == folding(plain[t]))) {
            if (items[p].kind == Item::Kind::any) starts[items[p].marker] = t;
            ++p;
            ++t;
            continue;
        }
        if (!open) return std::nullopt;
        t = ++resumeText;
        p = *open + 1;
        ends[items[*open].marker] = t;
    }
    while (p < items.size() && items[p].kind == Item::Kind::rest) ends[items[p++].marker] = t;
    if (p != items.size()) return std::nullopt;

    std::u32string out;
    std::size_t next = 0;  // the first original scalar not yet placed
    const auto copyUpTo = [&](std::size_t end) {
        for (; next < end; ++next) out += isMarkerBracket(original[next]) ? U' ' : original[next];
    };
    for (std::size_t k = 0; k < markers.size(); ++k) {
        copyUpTo(from[starts[k]]);
        out += markers[k];
        next = std::max(next, from[ends[k] - 1] + 1);
    }
    copyUpTo(original.size());
    return platform::fromUtf32(out);
}

}  // namespace

std::string Orders::reduced(std::string_view text) {
    std::u32string kept;
    for (const char32_t c : platform::toUtf32(platform::lowercased(text)))
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) kept += c;
    return platform::fromUtf32(kept);
}

bool Orders::pointsAtCopied(std::string_view words) { return Find::has(copiedOrder, words); }

std::optional<std::pair<std::string, std::string>> Orders::parts(std::string_view id) {
    const auto at = id.find(separator);
    if (at == std::string_view::npos || id.find(separator, at + 1) != std::string_view::npos) return std::nullopt;
    return std::pair{std::string(id.substr(0, at)), std::string(id.substr(at + 1))};
}

Proposal::Choice Orders::choice(std::vector<Option> options, std::string_view request, std::size_t most) {
    Proposal::Choice out;
    if (options.empty()) return out;
    out.selected = named(request, options).value_or(options.front().id);
    if (options.size() > most) options.resize(most);
    out.options = std::move(options);
    return out;
}

Orders::Option Orders::option(const Account& account, const AccountChoice& choice, bool several) {
    std::string subtitle;
    if (several) subtitle = account.place.empty() ? account.email : account.place;
    return Option(account.id() + std::string(separator) + choice.id, choice.name, subtitle);
}

std::optional<std::string> Orders::named(std::string_view text, const std::vector<Option>& options) {
    const std::string said = reduced(text);
    const Option* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& option : options) {
        const std::string title = reduced(option.title);
        if (platform::characterCount(title) <= 1 || said.find(title) == std::string::npos) continue;
        const std::size_t length = platform::characterCount(option.title);
        if (!best || length > bestLength) {
            best = &option;
            bestLength = length;
        }
    }
    if (!best) return std::nullopt;
    return best->id;
}

std::string Orders::unplaced(std::string_view title, std::string_view container) {
    if (container.empty()) return std::string(title);
    const std::string name = Find::escapedPattern(std::string(container));
    std::string out = Find::replace(ahead(name), title, "");
    // Words that may be the user's own stay unless the order marks them as
    // the place: a project Work takes nothing from "bike to work".
    const bool bare = !isPlainWords(container) || Find::has(placeSaysItself, container);
    out = Find::replace(bare ? behindBare(name) : behindNamed(name), out, "");
    out = AskText::trimmedOf(out, U" ,:\uFF1A-");
    return platform::characterCount(out) < 2 ? std::string(title) : out;
}

std::string Orders::title(std::string_view request, const ActionContext& context) {
    const DateReader reader(request, context.now, context.calendar, false);
    std::string working = onRequest(request, reader.rest()).value_or(reader.rest());
    working = Find::replace(markerWithParticle, working, " ");
    if (trimmedScalars(working, [](char32_t c) { return c == U' ' || c == U'\t'; }).empty())
        working = std::string(request);
    if (working != request) working = Find::replace(clockTimes, working, " ");
    working = Find::replace(danglingDateWord, working, " ");
    working = Find::replace(spaceRuns, working, " ");
    std::string trimmed = trimmedScalars(
        working, [](char32_t c) { return c == U' ' || c == U',' || c == U'.' || c == U'-' || c == 0xB7 || c == U':'; });
    if (trimmed.empty()) trimmed = std::string(request);
    return line(trimmed, titleMost);
}

std::pair<std::string, std::string> Orders::copied(std::string_view message) {
    const std::string notes = Injected::without(Prompts::withoutOrders(MailText::body(message, copiedMost)));
    const std::u32string scalars = platform::toUtf32(notes);
    std::u32string first;
    bool found = false;
    for (std::size_t i = 0; i < scalars.size() && !found; ++i) {
        const char32_t c = scalars[i];
        const bool breaks = c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
                            c == 0x2029;
        if (!breaks) first += c;
        else if (!first.empty()) found = true;
    }
    const std::string title = line(platform::fromUtf32(first), copiedTitleMost);
    if (title.empty()) throw EngineError::refused(std::string(emptyLine));
    return {title, notes};
}

std::optional<Proposal::Due> Orders::due(std::string_view request, const ActionContext& context) {
    const When reading = When::parse(request, context.now, context.calendar);
    if (reading.unsure) throw EngineError::refused(std::string(unsureLine));
    if (reading.days.empty()) return std::nullopt;
    const platform::Date day = reading.days.back();
    std::optional<int> minutes = reading.clock;
    if (!minutes && reading.between) minutes = reading.between->lower == 0 ? reading.between->upper : reading.between->lower;
    Proposal::Due due;
    due.zone = context.calendar.timeZone;
    if (!minutes || *minutes > 1439) {
        due.date = day;
        due.hasTime = false;
    } else {
        due.date = When::moment(day, *minutes, context.calendar);
        due.hasTime = true;
    }
    return due;
}

Patience Orders::patience(std::chrono::seconds seconds) const {
    return Patience(seconds, hub().clock() ? hub().clock() : Patience::defaultClock());
}

Connections& Orders::hub() const {
    // Performers are built with their hub; one without is a programming slip.
    if (!connections) throw AccessNeeded(app);
    return *connections;
}

std::vector<Account> Orders::accounts(const ActionContext* context) const {
    if (context && context->skipped.contains(app)) throw EngineError::refused(std::string(skippedLine));
    std::vector<Account> usable;
    for (auto& account : hub().readable(app))
        if (!account.mustConnectAgain) usable.push_back(std::move(account));
    if (usable.empty()) throw AccessNeeded(app);
    std::vector<Account> writable;
    for (auto& account : usable)
        if (hub().mayWrite(app, account)) writable.push_back(std::move(account));
    if (writable.empty()) throw ConnectionError(ConnectionError::permissionMissing);
    return writable;
}

Account Orders::account(std::string_view key) const {
    for (auto& account : hub().readable(app))
        if (account.id() == key && !account.mustConnectAgain) return std::move(account);
    throw AccessNeeded(app);
}

std::vector<Orders::Option> Orders::containers(const std::string& kind, const ActionContext& context,
                                               std::stop_token stop) const {
    return containers(kind, context, hub().source(app), stop);
}

std::vector<Orders::Option> Orders::containers(const std::string& kind, const ActionContext& context,
                                               const std::shared_ptr<AppSource>& source, std::stop_token stop) const {
    return reading(
        [&] {
            const std::vector<Account> writable = accounts(&context);
            const bool several = writable.size() > 1;
            std::vector<Option> front, rest;
            for (const auto& account : writable) {
                const auto remembered = account.chosen.find(kind);
                const AccountChoice* kept = remembered == account.chosen.end() ? nullptr : &remembered->second;
                std::vector<AccountChoice> listed;
                if (source) {
                    const Patience patience = this->patience(containersPatience);
                    auto choices = source->choices(account, patience, stop);
                    if (const auto it = choices.find(kind); it != choices.end()) listed = std::move(it->second);
                }
                bool listedKept = false;
                for (std::size_t i = 0; i < listed.size(); ++i) {
                    const bool isKept = kept && kept->id == listed[i].id;
                    listedKept = listedKept || isKept;
                    if (i >= mostContainers) continue;
                    (isKept ? front : rest).push_back(option(account, listed[i], several));
                }
                if (kept && !listedKept) front.push_back(option(account, *kept, several));
            }
            front.insert(front.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
            return front;
        },
        stop);
}

void Orders::worded(const ActionWords& words, const MCPProblem& problem, const std::stop_token& stop) const {
    switch (problem.value) {
        case MCPProblem::gone: throw ActionError::invalid("container", "That isn't there any more. Choose another.");
        case MCPProblem::refused:
            throw ActionError::refused("Whoever manages it doesn't let Velmoran change this. Nothing was changed.");
        case MCPProblem::invalid: throw ActionError::refused("It wasn't taken as it is. Nothing was changed.");
        case MCPProblem::unsure: throw ActionError::unknown(words.unknown);
        case MCPProblem::changed: break;
    }
    handed(ConnectionError::changed, stop);
}

void Orders::worded(const ConnectionError& error, const std::stop_token& stop) const {
    if (error == ConnectionError::unreachable) throw ActionError::refused("There's no connection. Nothing was changed.");
    if (error == ConnectionError::busy)
        throw ActionError::refused("It is answering too many requests. Nothing was changed.");
    handed(error, stop);
}

void Orders::handed(const ConnectionError& error, const std::stop_token& stop) const {
    hub().reading(app, [&] { throw error; }, stop);
    // The hub's reading rethrows whatever fails inside it.
    throw AccessNeeded(app);
}

}  // namespace velmoran
