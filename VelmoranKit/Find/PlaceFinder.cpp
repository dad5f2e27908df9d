/*
 * Resolves a user's words to one found place by trying sources in a fixed order: an earlier pick,
 * the item just shown, a saved place, the device's position, a contact's address, a calendar
 * event's place, and finally the map search. Each source reports progress through emitStep. When
 * the user asked outright, a missing source or denied access becomes a thrown error; otherwise
 * that source yields nothing and the look-up moves on. Several candidates end in a thrown Choosing
 * for the user to pick from. The static helpers order a found place's insertable forms for a
 * question and score how well a place name fits the words.
 */
#include "VelmoranKit/Find/PlaceFinder.hpp"

#include <algorithm>

#include <unicode/locid.h>

#include "Platform/Foundation/CalendarMath.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Find/Events.hpp"
#include "VelmoranKit/Find/MapAddress.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

// Any precomposed Hangul syllable; used to spot Korean words and to pick Korean event titles.
const Find::Pattern hangulScript{"[가-힣]"};
const Find::Pattern japaneseOrChinese{R"([ぁ-んァ-ヶ\p{Han}])"};

// Whole trimmed words that point back at the place just shown; anchored at both ends, so a longer
// phrase that merely contains "there" does not match.
const Find::Pattern justFound{
    "^(?:(?:그|방금 ?그|아까 ?그|방금 ?찾은|아까 ?찾은) ?(?:식당|가게|카페|곳|집|데|장소|호텔|술집|바|병원|공원|건물|매장|빵집|"
    "맛집|음식점|레스토랑|미용실|숙소)|거기|그곳|(?:that|the) (?:place|restaurant|cafe|café|coffee shop|bar|spot|hotel|"
    "shop|store|venue)(?: (?:you|we|i) (?:just )?found)?|there|その(?:店|場所|お店)|そこ|那里|那家(?:店|餐厅)|那个地方|"
    "ese (?:lugar|sitio|restaurante)|cet endroit|ce restaurant)$"};
// A leading possessive with its optional space, removed for the second saved-place try, so "my
// home" can still meet a place called "home".
const Find::Pattern ownerWord{"^(?:내|우리|나의|저희|제|my|our) ?"};
// Anchored words that mean the user's own position, with optional "current", "my" or "지금" in
// front.
const Find::Pattern hereWords{
    "^(?:(?:지금 |현재 )?(?:여기|이곳|내 ?위치|현재 ?위치|지금 ?있는 ?곳|현위치)|(?:my |the )?(?:current )?location|here|"
    "where i am|where i'm at|ここ|現在地|这里|我的位置|aquí|ici|hier)$"};

// Group 1 is a name of 2 to 10 Hangul or Latin letters with an optional second Hangul word; group
// 2 is the place noun. Honorifics, "네" and "의" between them are optional.
const Find::Pattern koreanPersonPlace{
    "^([가-힣A-Za-z]{2,10}(?: [가-힣]{1,6})?)(?:님|씨)?(?:네)?(?:의)? ?(네|집|댁|회사|사무실|직장)$"};
const Find::Pattern koreanWorkWord{"회사|사무실|직장"};
// A name followed only by "네", read as that person's home.
const Find::Pattern koreanFamily{"^([가-힣]{2,8})네$"};
// Group 1 lazily takes up to 25 characters that start with a letter, before an English possessive
// ending; group 2 is an optional place noun.
const Find::Pattern possessivePlace{
    R"(^([\p{L}][\p{L} .-]{1,24}?)(?:'s|’s|s')(?: (place|house|home|apartment|office|work))?$)"};
// Unanchored, so these match anywhere inside a contact address's label.
const Find::Pattern workLabel{"work|office|회사|직장|勤務|会社|单位|trabajo|travail|arbeit"};
const Find::Pattern homeLabel{"home|집|自宅|住宅|casa|domicile|privat|nhà"};

// Words that end in an event noun, optionally followed by a place word.
const Find::Pattern eventNamed{
    "(?:일정|미팅|회의|약속|회식|리뷰|면담|모임|워크숍|워크샵|세미나|식사|진료|예약|상담) ?(?:하는 ?)?(?:장소|곳|자리)?$|"
    "\\b(?:meeting|call|lunch|dinner|breakfast|brunch|appointment|event|interview|review|sync|standup|workshop|"
    "drinks)(?:'s|’s)?(?: (?:place|location|venue|spot))?$"};
// A time, a day or a place word; event() reads the calendar only when this and eventNamed both
// match, so "lunch" alone is skipped but "lunch tomorrow" is looked up.
const Find::Pattern eventWhenOrWhere{
    "[0-9] ?시|[0-9](?:am|pm)|o'clock|오늘|내일|모레|요일|다음|첫|next|first|today|tomorrow|tonight|장소|place|venue|"
    "location|mon|tue|wed|thu|fri|sat|sun"};
// A trailing place word, removed before the words are matched against event titles.
const Find::Pattern eventPlaceWord{"(?:장소|place|venue|location|spot)$"};

// The words without the spaces, line feeds and ".,!?" at either end.
std::string_view trimmedWords(std::string_view words) {
    constexpr std::string_view edge = " \n.,!?";
    const auto start = words.find_first_not_of(edge);
    if (start == std::string_view::npos) return {};
    const auto end = words.find_last_not_of(edge);
    // "  there?" gives start 2 and end 6, so "there". Input made only of edge characters returns
    // an empty view.
    return words.substr(start, end - start + 1);
}

// 0 for any Hangul, else 1 for kana or Han, else 2; Hangul wins in mixed text. fits uses this only
// to tell a name in another script from one in the same script.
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
        // Each piece is normalised with NameMatch::plain and kept only if it still has at least 2
        // characters, so lone letters never count as matches in fits.
        std::string plain = NameMatch::plain(platform::fromUtf32(piece));
        if (platform::characterCount(plain) >= 2) out.push_back(std::move(plain));
        piece.clear();
    };
    for (const char32_t c : platform::toUtf32(words)) {
        if (platform::isWhitespaceOrNewline(c) || c == U'-') flush();
        else piece.push_back(c);
    }
    // Flushes the last piece, which has no separator after it.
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

void PlaceFinder::emitStep(std::string_view id, std::string_view title, RunStep::State state) const {
    // With no emit callback the step is dropped.
    if (emit) emit(RunEvent::step(RunStep(std::string(id), Words::shown(title), state)));
}

const FoundItem& PlaceFinder::none() {
    // A marker item; find compares only its id with a pick's id.
    static const FoundItem item("none", "maps", "", "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, {},
                                true);
    return item;
}

std::optional<std::string> PlaceFinder::currentRegion() {
    // ICU takes the country from the calendar's locale; a locale without a region, such as plain
    // "en", gives an empty country and so nothing.
    const icu::Locale locale(platform::Calendar::current().locale.c_str());
    const std::string country = locale.getCountry();
    if (country.empty()) return std::nullopt;
    return country;
}

PlaceFinder::Outcome PlaceFinder::find(std::string_view words, bool asked, std::stop_token token) const {
    // A pick stored under "place" wins over the words. The "none" pick means the user turned the
    // places down; any other pick is refreshed through local.
    if (const auto it = picked.find("place"); it != picked.end()) {
        if (it->second.id == none().id) return Outcome::nothing();
        return Outcome::of(local(it->second, token));
    }
    const std::string trimmed(trimmedWords(words));
    // Empty or back-pointing words reuse the item just shown, but only when it holds a place.
    if (trimmed.empty() || Find::has(justFound, trimmed)) {
        if (!recent || !recent->place) return Outcome::nothing();
        return Outcome::of(*recent);
    }

    // Fetched once here and handed on to map for its search centre.
    const std::vector<SavedPlace> saved = tools.saved ? tools.saved->all() : std::vector<SavedPlace>{};
    const std::string stripped = Find::replace(ownerWord, trimmed, "");
    // The words are tried as said, then without the owner word: "my home" becomes "home".
    auto hit = SavedPlace::called(trimmed, saved);
    if (!hit) hit = SavedPlace::called(stripped, saved);
    if (hit) {
        emitStep("maps", "Looked in your places", RunStep::State::done);
        return Outcome::of(item(hit->place, platform::uppercased(hit->id), "maps", hit->name, hit->place.address, ""));
    }

    // Tested on the trimmed words, not the stripped ones.
    if (Find::has(hereWords, trimmed)) return here(asked, token);

    // The stripped words name a saved-place kind, yet no saved place matched. When asked,
    // PlaceNeeded carries those words; otherwise nothing is returned and the later sources are not
    // tried.
    if (SavedPlace::kindOf(stripped) && tools.saved) {
        if (asked) throw PlaceNeeded(stripped);
        return Outcome::nothing();
    }
    // When no person is named, or the contacts give nothing, the look-up falls through to events
    // and then the map.
    if (const auto who = person(trimmed))
        if (auto outcome = contact(*who, asked, token)) return std::move(*outcome);
    if (auto outcome = event(trimmed, asked, token)) return std::move(*outcome);
    return map(trimmed, saved, asked, token);
}

PlaceFinder::Outcome PlaceFinder::here(bool asked, std::stop_token token) const {
    if (!tools.place) {
        if (asked) throw AccessNeeded("location");
        return Outcome::nothing();
    }
    emitStep("location", "Finding where you are", RunStep::State::working);
    Place place;
    try {
        place = tools.place->here(token);
    } catch (const AccessNeeded& missing) {
        if (asked) throw AccessNeeded(missing.app);
        return Outcome::nothing();
    }
    emitStep("location", "Found where you are", RunStep::State::done);
    return Outcome::of(item(place, "here", "location", place.name, place.address, ""));
}

std::optional<PlaceFinder::Person> PlaceFinder::person(std::string_view words) {
    if (const auto g = Find::first(koreanPersonPlace, words); g && g->at(1) && g->at(2)) {
        // "민수네 집": the greedy name takes the family ending with it.
        std::string name = *g->at(1);
        // The check compares bytes: "네" is 3 bytes in UTF-8, so "민수네" is cut to "민수" only when the
        // longer form is no name but the shorter one is.
        if (!Names::personKo(name) && !Names::personEn(name) && name.ends_with("네") &&
            Names::personKo(name.substr(0, name.size() - std::string_view("네").size())))
            name.resize(name.size() - std::string_view("네").size());
        // Kind is "work" when the place noun is 회사, 사무실 or 직장; every other noun, including 네, 집
        // and 댁, gives "home".
        if (Names::personKo(name) || Names::personEn(name))
            return Person{ContactAsk::variants(name), Find::has(koreanWorkWord, *g->at(2)) ? "work" : "home"};
    }
    if (const auto g = Find::first(koreanFamily, words); g && g->at(1) && Names::personKo(*g->at(1)))
        return Person{ContactAsk::variants(*g->at(1)), "home"};
    if (const auto g = Find::first(possessivePlace, words); g && g->at(1) && Names::personEn(*g->at(1))) {
        std::optional<std::string> kind;
        // Without a place noun the kind stays empty and every address is offered. "Ann's office"
        // gives "work"; "Ann's house" gives "home".
        if (g->size() > 2 && g->at(2)) {
            const std::string said = platform::lowercased(*g->at(2));
            kind = said == "office" || said == "work" ? "work" : "home";
        }
        return Person{ContactAsk::variants(*g->at(1)), kind};
    }
    return std::nullopt;
}

std::optional<PlaceFinder::Outcome> PlaceFinder::contact(const Person& who, bool asked, std::stop_token token) const {
    if (!tools.contacts) {
        if (asked) throw AccessNeeded("contacts");
        return std::nullopt;
    }
    emitStep("contacts", "Looking in your contacts", RunStep::State::working);
    std::vector<ContactCard> cards;
    try {
        // The name variants are tried in order, and the first one that yields any exact card wins.
        // Cards are cleared between tries, so nothing from an earlier variant carries over.
        for (const auto& name : who.names) {
            cards.clear();
            for (auto& card : tools.contacts->find(name, token))
                if (card.isExact) cards.push_back(std::move(card));
            if (!cards.empty()) break;
        }
    } catch (const AccessNeeded& missing) {
        if (asked) throw AccessNeeded(missing.app);
        return std::nullopt;
    }
    emitStep("contacts", "Looked in your contacts", RunStep::State::done);

    // Pointers into cards, which must not change after this.
    std::vector<const ContactCard*> placed;
    for (const auto& card : cards)
        if (!card.addresses.empty()) placed.push_back(&card);
    if (placed.empty()) {
        if (!asked) return std::nullopt;
        // The message tells an unknown name, with no exact card, apart from a found contact that
        // has no address.
        throw EngineError::refused(Words::shown(cards.empty() ? "That name isn't in your contacts."
                                                              : "That contact has no address."));
    }

    std::vector<FoundItem> items;
    for (const ContactCard* card : placed) {
        std::vector<const Labelled*> chosen;
        // With a kind, only addresses whose label fits it are kept. If none fit, every address is
        // used, so a contact with only a home address still answers a "work" question.
        if (who.kind) {
            const Find::Pattern& label = *who.kind == "work" ? workLabel : homeLabel;
            for (const auto& address : card->addresses)
                if (Find::has(label, address.label)) chosen.push_back(&address);
        }
        if (chosen.empty())
            for (const auto& address : card->addresses) chosen.push_back(&address);
        // The title is the name, or the organisation when the name is empty. It is cut to 40 code
        // points in UTF-32, so no multibyte character is split.
        const std::u32string line = platform::toUtf32(Contact::line(card->name.empty() ? card->organization : card->name));
        const std::string title = platform::fromUtf32(line.substr(0, 40));
        for (std::size_t n = 0; n < chosen.size(); ++n) {
            Place place(title, chosen[n]->value);
            place.origin = Place::Origin::contact;
            items.push_back(item(place, title + "-" + std::to_string(n), "contacts", title, chosen[n]->value,
                                 chosen[n]->label));
        }
    }
    // placed is non-empty here, so items is too. Exactly one address returns it; more throw
    // Choosing.
    if (items.size() == 1) return Outcome::of(std::move(items.front()));
    throw Choosing("place", Words::shown("Which one?"), std::move(items));
}

std::optional<PlaceFinder::Outcome> PlaceFinder::event(std::string_view words, bool asked,
                                                       std::stop_token token) const {
    if (!Find::has(eventNamed, words) || !Find::has(eventWhenOrWhere, words)) return std::nullopt;
    if (!tools.events) {
        if (asked) throw AccessNeeded("calendar");
        return std::nullopt;
    }
    const When when = When::parse(words, now, calendar);
    if (when.unsure) return std::nullopt;
    const platform::CalendarMath math(calendar);
    const bool days = !when.days.empty();
    // With days, the window runs from the first named day to one day after the last. Without days,
    // it runs from the start of today through 14 days. For example, "meeting tomorrow" looks from
    // tomorrow's midnight to the next midnight.
    const platform::Date start = days ? when.days.front() : math.startOfDay(now);
    const auto end = math.adding(days ? 1 : 14, platform::CalendarMath::Unit::day,
                                 days ? when.days.back() : math.startOfDay(now));
    // A window past the calendar's range has no events to look at.
    if (!end) return std::nullopt;

    emitStep("calendar", "Checking your calendar", RunStep::State::working);
    std::vector<CalendarEvent> events;
    try {
        events = tools.events->events(start, *end, token);
    } catch (const AccessNeeded& missing) {
        if (asked) throw AccessNeeded(missing.app);
        return std::nullopt;
    }
    emitStep("calendar", "Checked your calendar", RunStep::State::done);

    // All-day events are dropped, and kept events must end after the window's start. When no day
    // is given, they must end after now, so today's finished events drop out.
    const platform::Date after = days ? start : now;
    std::vector<CalendarEvent> candidates;
    for (auto& e : events)
        if (!e.isAllDay && e.end > after) candidates.push_back(std::move(e));
    // Stable, so events that start at the same time keep the source's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    // The clock is compared as minutes after midnight, so 3 pm is 900. If no event starts exactly
    // then, all candidates are kept.
    if (when.clock) {
        std::vector<CalendarEvent> atClock;
        for (const auto& e : candidates) {
            const auto c = math.components(e.start);
            if (c.hour * 60 + c.minute == *when.clock) atClock.push_back(e);
        }
        if (!atClock.empty()) candidates = std::move(atClock);
    }

    const std::string request = Find::replace(eventPlaceWord, words, "");
    const Events::Matched matched = Events::matching(request, candidates, calendar, now);
    std::vector<CalendarEvent> selected;
    // A generic request keeps every match when days were given, else only the soonest. A named
    // request keeps every match. Neither means the words are not about an event, and the look-up
    // goes on.
    if (matched.generic) {
        if (days) selected = matched.events;
        else if (!matched.events.empty()) selected.push_back(matched.events.front());
    } else if (matched.named) {
        selected = matched.events;
    } else {
        return std::nullopt;
    }

    // Pointers into selected; only events with a place are kept.
    std::vector<std::pair<const CalendarEvent*, std::string>> placed;
    for (const auto& e : selected)
        if (auto where = Events::place(e)) placed.emplace_back(&e, std::move(*where));
    if (placed.empty()) {
        if (!asked) return std::nullopt;
        // The message tells "no events matched" apart from "matched events lack a place".
        throw EngineError::refused(Words::shown(matched.events.empty() ? "Nothing is on your calendar then."
                                                                       : "That event has no place on it."));
    }
    const bool korean = Find::has(hangulScript, words);
    std::vector<FoundItem> items;
    // Capped at Choosing::limit items.
    for (std::size_t n = 0; n < placed.size() && n < Choosing::limit; ++n) {
        const auto& [e, where] = placed[n];
        Place place(where, "");
        place.origin = Place::Origin::event;
        items.push_back(item(place, "event-" + std::to_string(n), "calendar", where, Events::title(*e, korean),
                             Say::clock(e->start, calendar)));
    }
    if (items.size() == 1) return Outcome::of(std::move(items.front()));
    throw Choosing("place", Words::shown("Which one?"), std::move(items));
}

FoundItem PlaceFinder::item(const Place& place, std::string id, std::string app, std::string_view title,
                            std::string_view subtitle, std::string_view detail) const {
    return FoundItem(std::move(id), std::move(app), title, subtitle, detail, MapLinkRules::link(links, place),
                     std::nullopt, std::nullopt, place, {}, true);
}

FoundItem PlaceFinder::local(const FoundItem& found, std::stop_token token) const {
    // Only map-sourced places are refreshed. Others, or any place when the map source is missing
    // or gives no local address, come back unchanged.
    if (!found.place || found.place->origin != Place::Origin::maps || !tools.maps) return found;
    const auto address = tools.maps->local(*found.place, token);
    if (!address) return found;
    FoundItem out = found;
    out.place->address = *address;
    out.subtitle = FoundItem::line(*address, 120);
    // The link is rebuilt because the address it was made from changed.
    out.link = MapLinkRules::link(links, *out.place);
    return out;
}

std::string PlaceFinder::named(std::string_view name, std::string_view address, std::string_view language) {
    // For example, "Cafe" and "1 Main St" in "en" give "Cafe, 1 Main St".
    if (language == "ko" || language == "ja" || language == "zh")
        return std::string(name) + " (" + std::string(address) + ")";
    return std::string(name) + ", " + std::string(address);
}

std::vector<FoundItem::Form> PlaceFinder::forms(const FoundItem& item, PlaceAsk::Want want, std::string_view language,
                                                MapLinks links) {
    using Kind = FoundItem::Form::Kind;
    // An item without a place keeps its own forms unchanged.
    if (!item.place) return item.forms;
    const Place& place = *item.place;
    const std::string name = place.name.empty() ? item.title : place.name;
    // The name stands alone when there is no address or the address reads the same as the name
    // after plain.
    const std::string whole = place.address.empty() || NameMatch::plain(place.address) == NameMatch::plain(name)
                                  ? name
                                  : named(name, place.address, language);
    std::vector<FoundItem::Form> list;
    // Empty texts and texts already listed are skipped, so the kind added first keeps a shared
    // text.
    const auto add = [&](Kind kind, const std::optional<std::string>& text) {
        if (!text || text->empty()) return;
        if (std::any_of(list.begin(), list.end(), [&](const FoundItem::Form& f) { return f.text == *text; })) return;
        list.emplace_back(kind, *text);
    };
    add(Kind::whole, whole);
    add(Kind::address, place.address);
    // A street without a number is more use with the map link beside it.
    bool textFirst = false;
    if (MapAddress::isPartial(place.address, place.country)) {
        if (const auto link = MapLinkRules::link(links, place)) {
            const std::size_t before = list.size();
            add(Kind::text, named(name, place.address, language) + "\n" + *link);
            // Only when the text form was really added and the address is wanted does the rotate
            // move that last entry to the front.
            if (want == PlaceAsk::Want::address && list.size() > before) {
                std::rotate(list.begin(), list.end() - 1, list.end());
                textFirst = true;
            }
        }
    }
    // The place's link is the one its item was made with, in the user's map
    // service.
    add(Kind::link, item.link);
    add(Kind::phone, place.phone);

    // Moves the forms of one kind to the front, each group in its order; returns empty when that
    // kind is absent.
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
        case PlaceAsk::Want::address: return textFirst ? list : first(Kind::address);
        case PlaceAsk::Want::link: return first(Kind::link);
        case PlaceAsk::Want::phone: return first(Kind::phone);
    }
    // Reached only for a want value outside the listed cases.
    return list;
}

int PlaceFinder::fits(const Place& place, std::string_view words) {
    const std::string a = NameMatch::plain(place.name);
    const std::string w = NameMatch::plain(words);
    // Scores go from exact to loose, and the first test that holds decides, so the order of the
    // checks sets which score a case gets.
    if (a.empty() || w.empty()) return 0;
    if (a == w) return 100;
    const std::size_t la = platform::characterCount(a);
    const std::size_t lw = platform::characterCount(w);
    if (lw >= 2 && startsWith(a, w)) return 85;
    if (lw >= 3 && contains(a, w)) return 60;
    // The name begins or ends the words, and the words are at most twice its length: a name of 5
    // characters inside words of 8 gives 78, but inside words of 11 it falls through.
    if (la >= 2 && (startsWith(w, a) || endsWith(w, a)) && lw <= 2 * la) return 78;
    // Tokens come from the raw words and are normalised one by one inside tokens.
    const auto pieces = tokens(words);
    const auto inside = static_cast<std::size_t>(
        std::count_if(pieces.begin(), pieces.end(), [&](const std::string& t) { return contains(a, t); }));
    // Two or more tokens, all found in the name.
    if (pieces.size() >= 2 && inside == pieces.size()) return 76;
    if (la >= 3 && contains(w, a)) return 60;
    // At least half of the tokens are found in the name: 2 of 3 passes since 3 ≤ 4, but 1 of 3
    // fails since 3 > 2.
    if (inside >= 1 && pieces.size() <= 2 * inside) return 45;
    // No match in the same script scores 0; a name in another script gets 20, since the words may
    // name it in a different writing.
    if (scriptClass(a) == scriptClass(w)) return 0;
    return 20;
}

}  // namespace velmoran
