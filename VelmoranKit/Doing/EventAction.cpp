/*
 * Turns a draft request into a proposed calendar event and then carries it out. reads decides
 * whether a draft asks for an event and packs the words, copied text and any pointed-at place into
 * an ActionAsk. propose reads those words with EventReader, fills missing times, place and title
 * from the copied message through ofMessage, and builds a Proposal with title, time, place and
 * calendar fields. perform, alreadyDone and undo all go through event(), which checks the proposal
 * and picks the EventHome whose app matches the chosen calendar; the receipt's token carries the
 * made item and calendar so undo can find it again. sentence builds a short reply line for the
 * finished event in Korean, Japanese, Chinese or English.
 */
#include "VelmoranKit/Doing/EventAction.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Doing/DoingGrammar.hpp"
#include "VelmoranKit/Doing/ReaderText.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"
#include "VelmoranKit/Engine/Prompts.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Find/PlaceFinder.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Injected.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/Say.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran {

namespace {

using Option = Proposal::Choice::Option;

// The whole text is empty or only points at the copied message.
const Find::Pattern pronoun{
    R"(^(?:이거|이걸|이것|이것을|이건|이 ?메시지|이 ?문자|이 ?카톡|이 ?메일|이 ?내용|이 ?일정|복사한 ?(?:거|것|글|메시지|내용)|this|this message|this event|it|the message|what i copied|これ|この予定|这个)?$)"};

// Words that point at a place found earlier.
#define VELMORAN_PLACE_WORDS                                                                                      \
    "(?:그|방금 ?그|아까 ?그|방금 ?찾은|아까 ?찾은) ?(?:식당|가게|카페|곳|집|데|장소|호텔|술집|바|병원|공원|건물|매장|빵집|맛집|음식점|레스토랑|미용실|숙소)|거기|그곳|(?:that|the) (?:place|restaurant|cafe|café|coffee shop|bar|spot|hotel|shop|store|venue)(?: (?:you|we|i) (?:just )?found)?|there|その(?:店|場所|お店)|そこ|那里|那家(?:店|餐厅)|那个地方|ese (?:lugar|sitio|restaurante)|cet endroit|ce restaurant"
// Place words count only as whole pieces bounded by the start, a space or a comma, with an
// optional Korean particle after them, so "거기에서" matches while a word that merely contains "there"
// does not; the lookahead leaves the following separator in place.
const Find::Pattern pointing{"(?:^|[ ,])(?:" VELMORAN_PLACE_WORDS ")(?:에서|으로|로|을|를|에)?(?=[ ,]|$)"};
// Unlike pointing, the whole string must be a place word; propose uses it so that a read place of
// just "거기" never becomes a Place of its own.
const Find::Pattern wholePointing{"^(?:" VELMORAN_PLACE_WORDS ")$"};
#undef VELMORAN_PLACE_WORDS

// The kind of get-together a message is about; group 1 is the title.
const Find::Pattern activity{
    R"((저녁 ?약속|점심 ?약속|저녁 ?식사|점심 ?식사|아침 ?식사|저녁|점심|아침|브런치|식사|밥|커피|티타임|술|맥주|와인|회식|회의|미팅|약속|모임|번개|데이트|소개팅|영화|공연|콘서트|뮤지컬|전시|생일 ?파티|파티|집들이|돌잔치|결혼식|등산|운동|헬스|필라테스|요가|테니스|골프|축구|농구|배드민턴|러닝|스터디|수업|강의|과외|면접|인터뷰|면담|진료|상담|검진|치과|병원|미용실|리뷰|디자인 ?리뷰|워크숍|워크샵|세미나|발표|촬영|통화|콜|싱크|킥오프|주간 ?회의|팀 ?회의|팀 ?미팅|회고|\b(?:dinner|lunch|breakfast|brunch|coffee|drinks|beers?|tea|supper|movie|concert|show|party|date|meeting|call|sync|1:1|one-on-one|review|design review|interview|appointment|standup|workshop|seminar|class|lesson|tennis|golf|yoga|gym|run|hike|picnic|haircut|dentist|doctor(?:'s appointment)?|catch-?up|kickoff|retro|team meeting|birthday party|bbq)\b|ランチ|ディナー|夕食|昼食|会議|打ち合わせ|ミーティング|飲み会?|食事|映画|面接|予約|コーヒー|お茶|午饭|晚饭|吃饭|开会|会议|看电影|喝咖啡|聚餐|面试))"};
// Group 1 is up to 16 Hangul, Latin or digit characters before "캘린더" or "달력" and then "에", so "회사
// 캘린더에 넣어줘" gives "회사".
const Find::Pattern koreanCalendarName{R"(([가-힣A-Za-z0-9]{1,16}) ?(?:캘린더|달력)에)"};
// The lazy group takes the shortest name before "calendar", so "add it to my work calendar" gives
// "work".
const Find::Pattern englishCalendarName{R"(\b(?:to|on|in) my ([\w ]{2,20}?) calendar\b)"};

// A companion named after the title: "Lunch · Mina", "Lunch with Mina", "ランチ（ミナ".
const Find::Pattern companion{" · | with |（"};
// A first name or a close relation after a middle dot: the casual form.
const Find::Pattern casual{" · [가-힣]{1,4}(?:이|아|야)?$| · (?:친구|애들|엄마|아빠|언니|오빠|형|누나)"};
// In sentence, a title with 님 or 씨 keeps the polite reply even when the casual pattern also
// matches.
const Find::Pattern honorific{"님|씨"};

constexpr std::string_view unknownWords = "It may have been added. Look in your calendar before you try again.";
constexpr std::string_view fillIn = "Fill this in first.";

// Split at line breaks and at "!", "?" and "。", then at every ". ".
std::vector<std::string> pieces(std::string_view text) {
    // pieces splits in two passes: characters first, then each flushed piece at ". ". Empty parts
    // are dropped, so "Hi. Dinner at 7!" gives "Hi" and "Dinner at 7".
    std::vector<std::string> out;
    const std::u32string scalars = platform::toUtf32(text);
    std::u32string piece;
    const auto flush = [&] {
        const std::string utf8 = platform::fromUtf32(piece);
        piece.clear();
        std::size_t from = 0;
        // The loop runs while from is at most the size so the part after the last ". " is still
        // taken; from == size yields an empty part, which is skipped.
        while (from <= utf8.size()) {
            const auto at = utf8.find(". ", from);
            const std::string part = utf8.substr(from, at == std::string::npos ? std::string::npos : at - from);
            if (!part.empty()) out.push_back(part);
            if (at == std::string::npos) break;
            // Both the period and the space are skipped, so the period never ends the part before
            // it.
            from = at + 2;
        }
    };
    for (const char32_t c : scalars) {
        // Besides ASCII line breaks this covers NEL, line separator and paragraph separator; the
        // breaking character itself is never kept.
        const bool breaks = c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 ||
                            c == 0x2029 || c == U'!' || c == U'?' || c == U'。';
        if (breaks) {
            flush();
        } else {
            piece.push_back(c);
        }
    }
    flush();
    return out;
}

}  // namespace

// The constructor only stores the homes and fixes the shown words for this action kind.
EventAction::EventAction(std::vector<std::shared_ptr<EventHome>> homes)
    : homes_(std::move(homes)),
      kind_{std::string(id), "calendar",
            ActionWords{Words::shown("Add event"), Words::shown("Adding to your calendar"),
                        Words::shown("In your calendar"), Words::shown("Taken out of your calendar"),
                        std::string(unknownWords)},
            600} {}

// adding copies the home list, so the action it is called on keeps its own homes.
std::shared_ptr<EventAction> EventAction::adding(std::shared_ptr<EventHome> home) const {
    auto homes = homes_;
    homes.push_back(std::move(home));
    return std::make_shared<EventAction>(std::move(homes));
}

// --- reading ------------------------------------------------------------------

std::optional<FoundItem> EventAction::pointed(std::string_view words, const AskedDraft& draft) {
    // A recent item counts only if it has a place. Empty words point at it only when the draft is
    // sure and nothing was copied; otherwise the words must hold a place word.
    if (!draft.recent || !draft.recent->place) return std::nullopt;
    if ((words.empty() && draft.isSure && !draft.copied) || Find::has(pointing, words)) return draft.recent;
    return std::nullopt;
}

std::optional<ActionAsk> EventAction::reads(const AskedDraft& draft) const {
    const auto ask = [&](std::string about, std::optional<std::string> facts) {
        ActionAsk out;
        out.kind = std::string(id);
        out.draft = draft.text;
        out.recent = pointed(about, draft);
        out.about = std::move(about);
        out.facts = std::move(facts);
        out.language = draft.language;
        return std::optional<ActionAsk>(std::move(out));
    };
    const std::string text(platform::trimWhitespaceAndNewlines(draft.text));

    // A sure draft is taken as an event request unless it is empty with nothing to use, a to-do
    // with a deadline, or a bare pronoun with nothing copied.
    if (draft.isSure) {
        if (text.empty()) {
            // Copied text is preferred over a recent place when the draft is empty.
            if (draft.copied) return ask("", draft.copied);
            if (draft.recent && draft.recent->place) return ask("", std::nullopt);
            return std::nullopt;
        }
        // To-dos due by a day are left for the reminder action.
        if (DoingGrammar::isTodo(text)) return std::nullopt;
        const std::string words = DoingGrammar::event(text).value_or(text);
        // The pronoun pattern also matches an empty string, so words that are empty after grammar
        // reading land here too and are refused unless text was copied.
        if (Find::has(pronoun, words)) {
            if (draft.copied) return ask("", draft.copied);
            if (!words.empty()) return ask(words, std::nullopt);
            return std::nullopt;
        }
        return ask(words, std::nullopt);
    }

    // An unsure draft needs the event grammar or the terse note form; a note is asked with its
    // whole text.
    const auto words = DoingGrammar::event(text);
    if (!words) {
        if (DoingGrammar::isNote(text, draft.now, draft.calendar, draft.language)) return ask(text, std::nullopt);
        return std::nullopt;
    }
    if (Find::has(pronoun, *words)) {
        if (draft.copied) return ask("", draft.copied);
        return std::nullopt;
    }
    if (DoingGrammar::hasTimeWords(*words)) return ask(*words, std::nullopt);
    // Without time words the words must point at a recent place or be at least four characters
    // long; "점심" alone (two characters) is refused.
    if (pointed(*words, draft) || platform::characterCount(*words) >= 4) return ask(*words, std::nullopt);
    return std::nullopt;
}

// --- proposing ----------------------------------------------------------------

std::vector<Option> EventAction::calendars(const ActionContext& context, std::stop_token token) const {
    // Homes whose app the context skips are passed over. An AccessNeeded from one home is held
    // back and rethrown only if no home gave any calendar, so one denied app does not hide the
    // others; other exceptions pass straight through.
    std::vector<Option> options;
    std::exception_ptr heldBack;
    for (const auto& home : homes_) {
        if (context.skipped.contains(home->app())) continue;
        try {
            auto more = home->calendars(token);
            options.insert(options.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        } catch (const AccessNeeded&) {
            if (!heldBack) heldBack = std::current_exception();
        }
    }
    if (options.empty() && heldBack) std::rethrow_exception(heldBack);
    return options;
}

EventRead EventAction::ofMessage(std::string_view text, const ActionContext& context) {
    // Orders and injected text are removed before the message is read, and the language is
    // detected from the cleaned text.
    const std::string clean = Injected::without(Prompts::withoutOrders(text));
    EventRead result;
    const std::string language = Lang::detect(clean, context.languages);
    const auto all = pieces(clean);
    // The first piece with time words, a start and at least one day found by When wins. Unsure
    // pieces mark the result unsure but the search goes on; a later winning piece replaces the
    // whole result, clearing that mark.
    for (const auto& piece : all) {
        if (!DoingGrammar::hasTimeWords(piece)) continue;
        EventRead read = EventReader::read(piece, context.now, context.calendar, language);
        if (read.unsure) {
            result.unsure = true;
            continue;
        }
        if (read.start && !When::parse(piece, context.now, context.calendar).days.empty()) {
            result = std::move(read);
            break;
        }
    }
    // A place is searched in every piece, in order, only if the winning piece had none.
    if (!result.place) {
        for (const auto& piece : all) {
            if (auto found = EventReader::place(piece, language).place) {
                result.place = std::move(found);
                break;
            }
        }
    }
    // People from the message are dropped, and the title is the first activity word anywhere in
    // the cleaned text, or empty.
    result.people.clear();
    if (const auto match = Find::first(activity, clean); match && match->size() > 1 && (*match)[1])
        result.title = *(*match)[1];
    else
        result.title.clear();
    return result;
}

std::optional<std::string> EventAction::named(std::string_view text, const std::vector<Option>& options) {
    std::vector<std::string> names;
    for (const Find::Pattern* pattern : {&koreanCalendarName, &englishCalendarName})
        if (const auto match = Find::first(*pattern, text); match && match->size() > 1 && (*match)[1])
            names.push_back(*(*match)[1]);
    // Korean names are tried before English ones; each is compared with every option title after
    // NameMatch::plain, and the first equal title wins.
    for (const auto& name : names) {
        const std::string wanted = NameMatch::plain(name);
        for (const auto& option : options)
            if (NameMatch::plain(option.title) == wanted) return option.id;
    }
    return std::nullopt;
}

Proposal EventAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    // Skipping the calendar app refuses only when there are fewer than two homes to fall back on.
    if (context.skipped.contains("calendar") && homes_.size() < 2)
        throw EngineError::refused("Velmoran can't add events without your calendar.");
    const auto options = calendars(context, token);
    if (options.empty()) throw EngineError::refused("There's no calendar here that can be added to.");

    std::optional<std::string> facts;
    // Copied text is cut to its first 1200 characters before it is read.
    if (ask.facts) facts = std::string(platform::prefixCharacters(*ask.facts, 1200));

    EventRead read = EventReader::read(ask.about, context.now, context.calendar, ask.language);
    if (facts) {
        const EventRead message = ofMessage(*facts, context);
        // The message's time replaces the asked time only when the ask had none or only a guess,
        // and the message itself was sure.
        if ((!read.start || read.guessed) && message.start && !message.unsure) {
            read.start = message.start;
            read.end = message.end;
            read.allDay = message.allDay;
            read.guessed = message.guessed;
            if (message.zone) read.zone = message.zone;
        }
        // The message's unsureness carries over only if no start was found either way.
        read.unsure = read.unsure || (message.unsure && !read.start);
        if (!read.place) read.place = message.place;
        if (read.title.empty()) read.title = message.title;
    }

    const std::string unsureDay = "Velmoran can't tell which day that is. Write the date instead.";
    // Unsureness is checked before repeats, and a missing start or end is reported with the same
    // day message.
    if (read.unsure) throw EngineError::refused(unsureDay);
    if (read.repeats) throw EngineError::refused("Velmoran adds one event at a time, not one that repeats.");
    if (!read.start || !read.end) throw EngineError::refused(unsureDay);

    std::optional<Place> place;
    // A pointed recent place wins over the read place; a read place is looked up through
    // context.place and, if that gives nothing, kept as a bare Place made from the event.
    if (ask.recent && ask.recent->place) {
        place = ask.recent->place;
    } else if (read.place && !Find::has(wholePointing, *read.place)) {
        if (context.place) place = context.place(*read.place, token);
        if (!place) place = Place(*read.place, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, Place::Origin::event);
    }

    // Place words are blanked out of the title, and an empty title falls back to the place name.
    std::string title(platform::trimWhitespace(Find::replace(pointing, read.title, " ")));
    if (title.empty() && place) title = place->name;
    std::size_t wordCount = 0;
    // Words are counted between single spaces, skipping empty runs, so "a  b c" counts 3.
    for (std::size_t at = 0; at < title.size();) {
        const auto next = title.find(' ', at);
        if ((next == std::string::npos ? title.size() : next) > at) ++wordCount;
        if (next == std::string::npos) break;
        at = next + 1;
    }
    // Titles of seven or more words are rewritten through context.title, but only when no copied
    // text was used.
    if (wordCount >= 7 && !facts && context.title) title = context.title(title, ask.language, token);

    // The read time zone wins; otherwise the context calendar's zone is used.
    const std::string zone = read.zone.value_or(context.calendar.timeZone);
    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = std::string(id);
    proposal.app = "calendar";
    // A calendar named in the draft is selected; otherwise the first offered option is.
    const std::string selected = named(ask.draft, options).value_or(options.front().id);
    // The title is cut to 80 characters here, while event() later allows 200; only the time field
    // carries read.guessed.
    proposal.fields = {
        {std::string(Proposal::Field::title), Proposal::Text{FoundItem::line(title, 80)}, true, false, false, {}},
        {std::string(Proposal::Field::when), Proposal::Span{*read.start, *read.end, read.allDay, zone}, true, false,
         read.guessed, {}},
        {std::string(Proposal::Field::place), Proposal::PlaceValue{place}, false, false, false, {}},
        {std::string(Proposal::Field::container), Proposal::Choice{selected, options}, true, false, false, {}},
    };
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.fromCopied = facts.has_value();
    proposal.madeAt = context.now;
    // The proposal's app follows the chosen calendar's app when it has one.
    if (const auto choice = proposal.choice(Proposal::Field::container))
        if (const auto* option = choice->option(); option && option->app) proposal.app = *option->app;
    return proposal;
}

// --- doing --------------------------------------------------------------------

std::pair<EventToMake, std::shared_ptr<EventHome>> EventAction::event(const Proposal& proposal) const {
    const auto span = proposal.span();
    // Each check names the field at fault: a missing time, an end before the start, or a
    // zero-length span that is not all day.
    if (!span) throw ActionError::invalid("when", std::string(fillIn));
    if (span->end < span->start || (span->end == span->start && !span->allDay))
        throw ActionError::invalid("when", "It ends before it starts.");
    const std::string title(platform::trimWhitespaceAndNewlines(proposal.text(Proposal::Field::title)));
    if (title.empty()) throw ActionError::invalid("title", std::string(fillIn));
    const auto choice = proposal.choice(Proposal::Field::container);
    const Option* option = choice ? choice->option() : nullptr;
    if (!option) throw ActionError::invalid("container", std::string(fillIn));
    const std::string app = option->app.value_or("calendar");
    // The home is the one whose app matches the chosen option's app, or "calendar" when the option
    // names none.
    const auto home = std::find_if(homes_.begin(), homes_.end(), [&](const auto& h) { return h->app() == app; });
    if (home == homes_.end()) throw ActionError::invalid("container", std::string(fillIn));
    EventToMake event;
    event.id = proposal.id;
    event.title = FoundItem::line(title, 200);
    event.span = *span;
    event.place = proposal.place();
    event.notes = proposal.text(Proposal::Field::notes);
    event.calendar = option->id;
    return {std::move(event), *home};
}

ActionReceipt EventAction::receipt(const Made& made, const EventToMake& event, const EventHome& home) const {
    // The token packs the made item's token with the calendar id; undo reads both back with
    // Token::read.
    return ActionReceipt(event.id, std::string(id), home.app(), Token{made.token, event.calendar}.text(), event.title,
                         made.link, platform::Date::now());
}

ActionReceipt EventAction::perform(const Proposal& proposal, std::stop_token token) {
    const auto [event, home] = this->event(proposal);
    // perform makes the event through the chosen home and turns what comes back into a receipt.
    const Made made = home->make(event, token);
    return receipt(made, event, *home);
}

std::optional<ActionReceipt> EventAction::alreadyDone(const Proposal& proposal, platform::Date since,
                                                      std::stop_token token) {
    // alreadyDone asks the same home for a matching event made since the given date, so a retry
    // can report it instead of adding it twice.
    const auto [event, home] = this->event(proposal);
    const auto found = home->find(event, since, token);
    if (!found) return std::nullopt;
    return receipt(*found, event, *home);
}

void EventAction::undo(const ActionReceipt& receipt, std::stop_token token) {
    // The home is found by the app stored in the receipt; an unknown app or an unreadable token is
    // refused.
    const auto home =
        std::find_if(homes_.begin(), homes_.end(), [&](const auto& h) { return h->app() == receipt.app; });
    const auto parts = Token::read(receipt.token);
    if (home == homes_.end() || !parts) throw ActionError::refused(std::string(ActionError::notTakenBack));
    (*home)->remove(parts->item, parts->container, token);
}

// --- the reply line -----------------------------------------------------------

std::optional<std::string> EventAction::sentence(const Proposal& proposal) const {
    // No reply line is made without a time, for an all-day event without a place, or when there is
    // no place and the title names no companion.
    const auto span = proposal.span();
    if (!span) return std::nullopt;
    const auto place = proposal.place();
    const std::string title = proposal.text(Proposal::Field::title);
    if (span->allDay && !place) return std::nullopt;
    if (!place && !Find::has(companion, title)) return std::nullopt;

    // Days and times are said in the Gregorian calendar, in the event's zone when that zone is
    // known.
    platform::Calendar calendar = platform::Calendar::current();
    calendar.identifier = "gregorian";
    if (platform::isKnownTimeZone(span->zone)) calendar.timeZone = span->zone;
    const std::string& language = proposal.language;
    const std::string day = Say::relative(span->start, proposal.madeAt, language, calendar);

    std::string where;
    if (place) {
        where = !place->address.empty() && place->origin != Place::Origin::saved
                    ? platform::replacedAll(PlaceFinder::named(place->name, place->address, language), " (", "(")
                    : place->name;
    }

    if (language == "ko") {
        // Korean stays polite unless the casual pattern matches the title with no 님 or 씨; an
        // uncached casual pattern always gives the polite form.
        const bool polite = !Find::cached(casual) || !Find::has(casual, title) || Find::has(honorific, title);
        std::string out = day;
        if (!span->allDay) {
            std::string time = Say::time(span->start, true, calendar);
            const int hour = Say::parts(span->start, calendar).hour;
            // From 18 to 21 o'clock "오후" becomes "저녁", and at noon it becomes "낮".
            if (hour >= 18 && hour <= 21) time = platform::replacedAll(time, "오후", "저녁");
            else if (hour == 12) time = platform::replacedAll(time, "오후", "낮");
            out += " " + time;
        }
        // With no place the line ends in "에" right after the day and time, before the closing
        // word.
        out += place ? " " + where + "에서" : std::string("에");
        return out + (polite ? " 봬요!" : " 봐!");
    }
    if (language == "ja") {
        std::string out = day;
        if (!span->allDay) out += Say::clock(span->start, calendar) + "に";
        if (place) out += where + "で";
        return out + "会いましょう！";
    }
    if (language == "zh") {
        std::string out = day;
        if (!span->allDay) out += Say::clock(span->start, calendar);
        if (place) out += "在" + where;
        return out + "见！";
    }
    // Every language other than Korean, Japanese and Chinese gets the English line.
    std::string out = "See you " + day;
    if (!span->allDay) out += " at " + Say::time(span->start, false, calendar);
    if (place) out += " at " + where;
    return out + "!";
}

}  // namespace velmoran
