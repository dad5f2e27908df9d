#include "VelmoranKit/Find/PlaceFinder.hpp"

#include <algorithm>

#include <unicode/locid.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

const Find::Pattern hangulScript{"[가-힣]"};
const Find::Pattern japaneseOrChinese{R"([ぁ-んァ-ヶ\p{Han}])"};

int scriptClass(std::string_view text) {
    if (Find::has(hangulScript, text)) return 0;
    if (Find::has(japaneseOrChinese, text)) return 1;
    return 2;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}
bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The words split at white space and hyphens, each plain, of 2 characters or more.
std::vector<std::string> tokens(std::string_view words) {
    std::vector<std::string> out;
    std::u32string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        std::string plain = NameMatch::plain(platform::fromUtf32(piece));
        if (platform::characterCount(plain) >= 2) out.push_back(std::move(plain));
        piece.clear();
    };
    for (const char32_t c : platform::toUtf32(words)) {
        if (platform::isWhitespaceOrNewline(c) || c == U'-') flush();
        else piece.push_back(c);
    }
    flush();
    return out;
}

}  // namespace

PlaceFinder::PlaceFinder(ToolBox tools, platform::Date now, platform::Calendar calendar,
                         std::map<std::string, FoundItem> picked, std::optional<FoundItem> recent, MapLinks links,
                         std::function<void(const RunEvent&)> emit, std::optional<std::string> region)
    : tools(std::move(tools)),
      now(now),
      calendar(std::move(calendar)),
      picked(std::move(picked)),
      recent(std::move(recent)),
      links(links),
      region(std::move(region)),
      emit(std::move(emit)) {}

const FoundItem& PlaceFinder::none() {
    static const FoundItem item("none", "maps", "", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {},
                                true);
    return item;
}

std::optional<std::string> PlaceFinder::currentRegion() {
    const icu::Locale locale(platform::Calendar::current().locale.c_str());
    const std::string country = locale.getCountry();
    if (country.empty()) return std::nullopt;
    return country;
}

PlaceFinder::Outcome PlaceFinder::find(std::string_view, bool, std::stop_token) const {
    // The look-up through the run's sources is not built yet; no run here
    // carries a picked or recent item or a place, contacts, events or map
    // source, so nothing is also what a look-up would find.
    return Outcome::nothing();
}

std::string PlaceFinder::named(std::string_view name, std::string_view address, std::string_view language) {
    if (language == "ko" || language == "ja" || language == "zh")
        return std::string(name) + " (" + std::string(address) + ")";
    return std::string(name) + ", " + std::string(address);
}

std::vector<FoundItem::Form> PlaceFinder::forms(const FoundItem& item, PlaceAsk::Want want, std::string_view language,
                                                MapLinks) {
    using Kind = FoundItem::Form::Kind;
    if (!item.place) return item.forms;
    const Place& place = *item.place;
    const std::string name = place.name.empty() ? item.title : place.name;
    const std::string whole = place.address.empty() || NameMatch::plain(place.address) == NameMatch::plain(name)
                                  ? name
                                  : named(name, place.address, language);
    std::vector<FoundItem::Form> list;
    const auto add = [&](Kind kind, const std::optional<std::string>& text) {
        if (!text || text->empty()) return;
        if (std::any_of(list.begin(), list.end(), [&](const FoundItem::Form& f) { return f.text == *text; })) return;
        list.emplace_back(kind, *text);
    };
    add(Kind::whole, whole);
    add(Kind::address, place.address);
    // The place's link is the one its item was made with, in the user's map
    // service.
    add(Kind::link, item.link);
    add(Kind::phone, place.phone);

    const auto first = [&](Kind kind) {
        std::vector<FoundItem::Form> ordered;
        for (const auto& f : list)
            if (f.kind == kind) ordered.push_back(f);
        if (ordered.empty()) return ordered;
        for (const auto& f : list)
            if (f.kind != kind) ordered.push_back(f);
        return ordered;
    };
    switch (want) {
        case PlaceAsk::Want::whole: return list;
        case PlaceAsk::Want::address: return first(Kind::address);
        case PlaceAsk::Want::link: return first(Kind::link);
        case PlaceAsk::Want::phone: return first(Kind::phone);
    }
    return list;
}

int PlaceFinder::fits(const Place& place, std::string_view words) {
    const std::string a = NameMatch::plain(place.name);
    const std::string w = NameMatch::plain(words);
    if (a.empty() || w.empty()) return 0;
    if (a == w) return 100;
    const std::size_t la = platform::characterCount(a);
    const std::size_t lw = platform::characterCount(w);
    if (lw >= 2 && startsWith(a, w)) return 85;
    if (lw >= 3 && contains(a, w)) return 60;
    if (la >= 2 && (startsWith(w, a) || endsWith(w, a)) && lw <= 2 * la) return 78;
    const auto pieces = tokens(words);
    const auto inside = static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [&](const std::string& t) { return contains(a, t); }));
    if (pieces.size() >= 2 && inside == pieces.size()) return 76;
    if (la >= 3 && contains(w, a)) return 60;
    if (inside >= 1 && pieces.size() <= 2 * inside) return 45;
    if (scriptClass(a) == scriptClass(w)) return 0;
    return 20;
}

}  // namespace velmoran
