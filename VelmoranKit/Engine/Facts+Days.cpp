// Day words: which relative and named days a text mentions, and the tests a
// rewrite must pass on them (no day lost, none invented, no two weekdays
// turned about across a sentence end).
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/RecentResults.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Romanize.hpp"

namespace velmoran::Facts {

namespace {

namespace p = velmoran::platform;

// Stands in for a day phrase already counted, so that a shorter pattern read
// later (tomorrow) cannot match inside a longer one (the day after tomorrow).
constexpr std::string_view dayMask = " \u00A6 ";

constexpr std::string_view sentenceEnd = R"re([.!?。！？\n])re";

constexpr std::array<std::string_view, 6> compoundKeys = {"after", "three", "before", "week2", "month2", "weekAgo2"};
constexpr std::array<std::string_view, 7> weekdayKeys = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

bool isCompound(std::string_view key) {
    return std::find(compoundKeys.begin(), compoundKeys.end(), key) != compoundKeys.end();
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Diacritics removed, letter case left alone: the text is already lower-cased
// and a pattern's escapes (\b, \n) must keep their meaning.
std::string withoutDiacritics(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    const std::u32string scalars = p::toUtf32(p::nfd(text));
    std::u32string bare;
    bare.reserve(scalars.size());
    for (const char32_t c : scalars) {
        if (u_charType(static_cast<UChar32>(c)) != U_NON_SPACING_MARK) bare += c;
    }
    return p::nfc(p::fromUtf32(bare));
}

const std::vector<DayEntry>* entriesFor(std::string_view language) {
    const auto& all = tables();
    const auto found = all.find(Lang::base(language));
    return found == all.end() ? nullptr : &found->second;
}

bool retriesWithoutDiacritics(std::string_view base, std::string_view language) {
    const auto& latin = Romanize::latinLanguages;
    return language != "en" && std::find(latin.begin(), latin.end(), base) != latin.end();
}

void unite(Days& into, const Days& more) {
    into.sure.insert(more.sure.begin(), more.sure.end());
    into.maybe.insert(more.maybe.begin(), more.maybe.end());
}

// Where each weekday is first named (sure or maybe form), as a UTF-16 offset
// into the lower-cased text.
std::map<std::string, std::size_t> weekdayPlaces(const std::string& lower, std::string_view language) {
    std::map<std::string, std::size_t> places;
    const auto* entries = entriesFor(language);
    if (!entries) return places;
    for (const auto& entry : *entries) {
        if (std::find(weekdayKeys.begin(), weekdayKeys.end(), entry.key) == weekdayKeys.end()) continue;
        for (const std::string* pattern : {&entry.sure, &entry.maybe}) {
            if (pattern->empty()) continue;
            const auto matches = Find::ranges(*pattern, lower);
            if (matches.empty()) continue;
            const std::size_t start = matches.front().range.location;
            const auto [at, added] = places.emplace(entry.key, start);
            if (!added) at->second = std::min(at->second, start);
        }
    }
    return places;
}

}  // namespace

namespace {

Days daysOf(std::string_view in, std::string_view language) {
    Days found;
    const auto* table = entriesFor(language);
    if (!table) return found;
    const std::string base = Lang::base(language);
    const bool retry = retriesWithoutDiacritics(base, language);

    std::vector<const DayEntry*> order;
    order.reserve(table->size());
    for (const auto& entry : *table) order.push_back(&entry);
    std::stable_partition(order.begin(), order.end(), [](const DayEntry* e) { return isCompound(e->key); });

    std::string work = p::lowercased(in);
    std::optional<std::string> bareWork;  // the working text without diacritics, made when first needed
    for (const DayEntry* entry : order) {
        if (!entry->sure.empty() && Find::has(entry->sure, work)) {
            found.sure.insert(entry->key);
            work = Find::replace(entry->sure, work, dayMask);
            bareWork.reset();
            continue;
        }
        if (retry && !entry->sure.empty() && !isAscii(entry->sure)) {
            const std::string barePattern = withoutDiacritics(entry->sure);
            if (!bareWork) bareWork = withoutDiacritics(work);
            if (Find::has(barePattern, *bareWork)) {
                // Vietnamese without its tone marks is too ambiguous to be sure of.
                if (base == "vi") {
                    found.maybe.insert(entry->key);
                } else {
                    found.sure.insert(entry->key);
                    work = Find::replace(barePattern, *bareWork, dayMask);
                    bareWork.reset();
                }
                continue;
            }
        }
        if (!entry->maybe.empty() && Find::has(entry->maybe, work)) found.maybe.insert(entry->key);
    }
    return found;
}

}  // namespace

Days days(std::string_view in, std::string_view language) {
    // Every check of every candidate asks again for the draft's days.
    thread_local platform::RecentResults<Days> recent;
    std::string key(language);
    key += '\0';
    key += in;
    return recent.get(key, [&] { return daysOf(in, language); });
}

Days anyDays(std::string_view in) {
    const std::string detected = Lang::detect(in, {"en", "ko"});
    Days found = days(in, detected);
    for (const std::string_view code : {std::string_view("ko"), std::string_view("en")}) {
        if (code != detected) unite(found, days(in, code));
    }
    return found;
}

std::vector<std::string> missingDays(std::string_view from, std::string_view in, std::string_view language) {
    std::set<std::string> keys = anyDays(from).sure;
    Days present = days(in, language);
    unite(present, anyDays(in));
    for (const auto* said : {&present.sure, &present.maybe}) {
        for (const auto& key : *said) keys.erase(key);
    }
    // std::set orders the keys bytewise, which for these ASCII keys is code-point order.
    std::vector<std::string> names;
    names.reserve(keys.size());
    const auto& named = dayNames();
    for (const auto& key : keys) {
        const auto name = named.find(key);
        names.push_back(name == named.end() ? key : name->second);
    }
    return names;
}

std::vector<std::string> inventedDays(std::string_view in, std::string_view language,
                                      const std::vector<std::string>& from) {
    std::set<std::string> said;
    for (const auto& source : from) {
        Days d = anyDays(source);
        unite(d, days(source, language));
        said.insert(d.sure.begin(), d.sure.end());
        said.insert(d.maybe.begin(), d.maybe.end());
    }
    std::vector<std::string> invented;
    for (const auto& key : days(in, language).sure) {
        if (!said.contains(key)) invented.push_back(key);
    }
    return invented;
}

bool daysTurned(std::string_view from, std::string_view fromLanguage, std::string_view in,
                std::string_view inLanguage) {
    const std::string draft = p::lowercased(from);
    const auto draftPlaces = weekdayPlaces(draft, fromLanguage);
    if (draftPlaces.size() < 2) return false;
    const auto resultPlaces = weekdayPlaces(p::lowercased(in), inLanguage);
    for (const auto& [a, draftA] : draftPlaces) {
        const auto resultA = resultPlaces.find(a);
        if (resultA == resultPlaces.end()) continue;
        for (const auto& [b, draftB] : draftPlaces) {
            const auto resultB = resultPlaces.find(b);
            if (resultB == resultPlaces.end()) continue;
            if (!(draftA < draftB && resultB->second < resultA->second)) continue;
            const std::size_t start = p::utf8Offset(draft, draftA);
            const std::size_t end = p::utf8Offset(draft, draftB);
            if (Find::has(sentenceEnd, std::string_view(draft).substr(start, end - start))) return true;
        }
    }
    return false;
}

}  // namespace velmoran::Facts
