// Who an event is with and where it happens, read from a text whose dates
// and times were already taken out ("¦" marks where they stood).
#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Doing/EventReader.hpp"
#include "VelmoranKit/Doing/ReaderText.hpp"
#include "VelmoranKit/Find/Area.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran::EventReader {
namespace {

using std::string;

// Must match the whole trimmed word. isActivity uses it to split an activity off a Korean
// companion name and to keep an activity word out of a place.
const Find::Pattern activities{
    R"(^(?:저녁 ?약속|점심 ?약속|저녁 ?식사|점심 ?식사|아침 ?식사|저녁|점심|아침|브런치|식사|밥|커피|티타임|술|맥주|와인|회식|회의|미팅|약속|모임|번개|데이트|소개팅|영화|공연|콘서트|뮤지컬|전시|생일 ?파티|파티|집들이|돌잔치|결혼식|등산|운동|헬스|필라테스|요가|테니스|골프|축구|농구|배드민턴|러닝|스터디|수업|강의|과외|면접|인터뷰|면담|진료|상담|검진|치과|병원|미용실|리뷰|디자인 ?리뷰|워크숍|워크샵|세미나|발표|촬영|통화|콜|싱크|킥오프|주간 ?회의|팀 ?회의|팀 ?미팅|회고|dinner|lunch|breakfast|brunch|coffee|drinks|beers?|tea|supper|movie|concert|show|party|date|meeting|call|sync|1:1|one-on-one|review|design review|interview|appointment|standup|workshop|seminar|class|lesson|tennis|golf|yoga|gym|run|hike|picnic|haircut|dentist|doctor(?:'s appointment)?|catch-?up|kickoff|retro|team meeting|birthday party|bbq|ランチ|ディナー|夕食|昼食|会議|打ち合わせ|ミーティング|飲み会?|食事|映画|面接|予約|コーヒー|お茶|午饭|晚饭|吃饭|开会|会议|看电影|喝咖啡|聚餐|面试)$)"};
// These characters are trimmed from both ends only, so "dinner!" still counts as an activity.
constexpr std::u32string_view activityTrim = U" ¦,.!~";

const Find::Pattern hangul{"[가-힣]"};
// Group 1 is the name, which may start with a possessive word and end with a title. Group 2 is the
// particle. The match must start and end at a space, "¦" or comma (or at the text's ends), so a
// particle inside a longer word is not read as one.
const Find::Pattern koCompanions{
    R"((?:^|(?<=[ ¦,]))((?:(?:우리|울) )?[가-힣A-Za-z0-9]{1,10}(?: (?:팀장|부장|과장|대리|차장|실장|이사|대표|선생|교수|매니저)님?)?)(이랑|랑|하고|과|와)(?: ?(?:같이|함께|둘이|셋이))?(?= |$|¦))"};
// A name equal to one of these words is skipped whatever particle follows it.
const Find::Pattern notAName{R"(^(?:사|신|노|명|자|화|고|모|파|호|알|오|이|그|저|뭐|나|너|거|것|일|말|회의|미팅|점심|저녁)$)"};
// The particles "하고", "과" and "와" count only for a name Names::personKo knows or a name ending in
// one of these. gwaCompanion allows two more endings than haGoCompanion.
const Find::Pattern haGoCompanion{R"((?:님|씨|팀|친구들?|가족|동료들?)$)"};
const Find::Pattern gwaCompanion{R"((?:님|씨|팀|친구들?|가족|동료들?|선배|후배)$)"};
const Find::Pattern ourLead{R"(^(?:우리|울) )"};
// Takes up to four names after "with" or "w/", joined by commas, "and" or "&". A name's second
// word joins it only when that word starts with an uppercase letter.
const Find::Pattern enCompanions{
    R"(\b(?:with|w/) ?((?:my |the )?[\p{L}][\w'’.-]*(?: (?-i:[A-Z])[\w'’.-]*)?(?:(?:,? (?:and|&) |, )(?:my |the )?[\p{L}][\w'’.-]*(?: (?-i:[A-Z])[\w'’.-]*)?){0,3}(?: team| folks| family)?)(?= |$|¦|,))"};
const Find::Pattern myOrThe{R"(^(?:my|the) )"};
// A piece equal to one of these words is dropped instead of being taken as a person.
const Find::Pattern notAPerson{R"(^(?:at|in|on|for|me|you|us|him|her|them|a|an)$)"};
// Group 1 is the name before "と", with an optional honorific. It is taken only when kanji, kana,
// an uppercase letter or a space follows.
const Find::Pattern jaCompanion{R"(([\p{Han}\p{Katakana}A-Za-z]{1,8}(?:さん|くん|ちゃん|様|先生)?)と(?=[\p{Han}\p{Hiragana}\p{Katakana}A-Z ]))"};
// Group 1 is a name of two to four characters, matched as short as possible. It is taken only when
// a space, the text's end or one of the listed characters follows.
const Find::Pattern zhCompanion{R"((?:和|跟|与)([\p{Han}A-Za-z]{2,4}?)(?:一起)?(?=在|吃|喝|见|开|看|聚|聊|约|$| ))"};
const Find::Pattern doubleSpaces{" {2,}"};

// There are three alternatives, each with its own group. The first is a label and a colon followed
// by 2–40 characters up to a comma or "¦". The second is the Korean label without a colon,
// followed by one or two words. The third is "@" and a word starting with Hangul or an uppercase
// letter, plus up to three more such words.
const Find::Pattern labelled{
    R"((?:장소(?:는|은)?|위치(?:는|은)?|곳은|place|venue|location|where)\s?[:：]\s?([^,¦]{2,40})|장소는 ([^ ¦]{2,20}(?: [^ ¦]{2,20})?)|(?:^|(?<= ))@ ?([가-힣A-Z][^ ,¦]{1,30}(?: (?-i:[A-Z가-힣])[^ ,¦]{0,20}){0,3}))"};
// A labelled value starting with one of these is not returned, and place() goes on to the next
// patterns.
const Find::Pattern undecided{R"(^(?:미정|tbd|online|온라인))"};
// X is lazy, so in "X에서" the "에" is not swallowed into X. The whole match must stand between
// spaces, "¦", commas or the text's ends.
const Find::Pattern koAt{R"((?:^|(?<=[ ¦,]))([^ ¦,]{1,20}?)(?:에서|서)(?= |$|¦|,))"};
// Words that come before the particle without being places. "집" is still accepted when the full
// "에서" follows it.
const Find::Pattern koNotAPlace{
    R"(^(?:거기|여기|저기|어디|밖|안|집|앞|줌|온라인|화상|전화|카톡|슬랙|팀즈|혼자|같이|둘이|셋이|넷이|그래|해|가|와|면|만나|보|먹|끝나)$)"};
// A neighbouring word ending in one of these particles is left out of the place name.
const Find::Pattern particleEnd{"(?:[을를은는이가도에])$"};
// The word before X looks like part of a place when it has a Latin letter, is three or more Hangul
// syllables only, or is one of a few fixed shop names.
const Find::Pattern placeLike{R"([A-Za-z]|^[가-힣]{3,}$|스타벅스|투썸|이디야|커피빈)"};
// The place runs lazily until the end, a "¦", a comma, " with ", " about " or " for " followed by
// a/an/the or a possessive.
const Find::Pattern enAt{R"(\b(?:at|@) ((?:the )?[\p{L}0-9][^,¦]*?)(?=$| ¦|,| with | for (?:an?|the|\w+'s) | about ))"};
// Phrases that follow "at" without naming a place, and a bare one- or two-digit number.
const Find::Pattern enAtRefused{R"(^(?:the )?(?:moment|least|all|once|last|work until|home alone|it|that|this)\b|^[0-9]{1,2}$)"};
// In place(), "in X" is used only when X is a known area, a saved-place kind or contains a room
// word.
const Find::Pattern enIn{R"(\bin (?:the )?([\p{L}][\p{L} .'-]{1,30}?)(?=$| ¦|,| with ))"};
const Find::Pattern roomWords{R"(\b(?:room|hall|park|cafe|café|library|lobby|building)\b)"};
// The lookahead refuses "で" when す, し or き follows it, so those forms are not taken as a place
// marker.
const Find::Pattern jaAt{R"(([^\s、。¦]{2,20}?)(?:で|にて)(?=[^すしき]|$))"};
const Find::Pattern jaNotAPlace{R"(^(?:オンライン|Zoom|ズーム|電話|みんな|一人|二人|それ|これ)$)"};
// X ends where a "with" particle, one of the listed characters, a space or the text's end follows.
const Find::Pattern zhAt{R"(在([^\s，。¦]{2,16}?)(?=和|跟|与|吃|喝|见|开|看|聚|$| ))"};

// Returns an empty string for a missing or unmatched group, so callers need no checks.
string group(const Find::Groups& g, std::size_t i) { return i < g.size() && g[i] ? *g[i] : string(); }

// Byte range of a UTF-16 range of `text`.
std::pair<std::size_t, std::size_t> bytes(std::string_view text, Find::Range range) {
    auto begin = platform::utf8Offset(text, range.location);
    auto end = platform::utf8Offset(text, range.location + range.length);
    return {begin, end};
}

// Collapses the space runs that cuts leave behind, then trims the ends.
string tidy(string text) {
    text = Find::replace(doubleSpaces, text, " ");
    return ReaderText::trimmedSpace(text);
}

// Replaces bytes [begin, end) with `with`. Callers pass at least a space so the words on either
// side do not fuse.
string cut(std::string_view text, std::size_t begin, std::size_t end, std::string_view with) {
    return string(text.substr(0, begin)) + string(with) + string(text.substr(end));
}

// The place is trimmed of spaces, commas, full stops and "¦", then cleaned and cut to 60
// characters. It is paired with the text minus the match.
PlaceFound out(std::string_view words, std::size_t begin, std::size_t end, std::string_view text) {
    auto place = ReaderText::first(ReaderText::cleaned(ReaderText::trimmed(words, U" ,.¦")), 60);
    return {place, tidy(cut(text, begin, end, " "))};
}

// Gives the last element of platform::characters, so a multi-byte syllable is taken whole. Empty
// text gives an empty view.
std::string_view lastCharacter(std::string_view text) {
    auto pieces = platform::characters(text);
    return pieces.empty() ? std::string_view() : pieces.back();
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

bool isActivity(std::string_view words) { return Find::has(activities, ReaderText::trimmed(words, activityTrim)); }

// Korean matches are tried first. The English "with" list runs only if no Korean name was
// accepted, and the single Japanese or Chinese pattern only if still no one was found. Each
// accepted match is cut out, so place() and title() never see it.
People people(std::string_view input, std::string_view language) {
    People result;
    string text(input);
    if (Find::has(hangul, text)) {
        auto matches = Find::ranges(koCompanions, text);
        // Cutting from the last match backwards keeps the earlier matches' offsets valid.
        // Inserting each name at the front restores text order.
        for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
            auto name = group(m->groups, 1);
            auto particle = group(m->groups, 2);
            if (Find::has(notAName, name)) continue;
            // "랑" and "이랑" always mark a companion. The other particles need a known person name
            // or a companion ending.
            bool accepted = particle == "랑" || particle == "이랑" ||
                            (particle == "하고" && (Names::personKo(name) || Find::has(haGoCompanion, name))) ||
                            ((particle == "과" || particle == "와") && (Names::personKo(name) || Find::has(gwaCompanion, name)));
            if (!accepted) continue;
            name = Find::replace(ourLead, name, "");
            string activity;
            // When the first word of the name is an activity, it is split off and written back in
            // place of the match, so the title keeps it.
            if (auto space = name.find(' '); space != string::npos && isActivity(name.substr(0, space))) {
                activity = name.substr(0, space);
                name = tidy(name.substr(space + 1));
            }
            // For "랑", a name of three or more characters ending in "이" loses that "이" when
            // Hangul::closed holds for the character before it.
            if (particle == "랑" && endsWith(name, "이") && ReaderText::count(name) >= 3) {
                auto before = lastCharacter(std::string_view(name).substr(0, name.size() - string("이").size()));
                if (Hangul::closed(before)) name.resize(name.size() - string("이").size());
            }
            result.people.insert(result.people.begin(), name);
            auto [begin, end] = bytes(text, m->range);
            text = cut(text, begin, end, activity.empty() ? string(" ") : " " + activity + " ");
        }
    }
    // Only the first English match is used.
    if (result.people.empty()) {
        auto matches = Find::ranges(enCompanions, text);
        if (!matches.empty()) {
            const auto& m = matches.front();
            std::vector<string> parts;
            string all = group(m.groups, 1);
            // "&" becomes a comma so one loop handles both. Each comma piece is then split on "
            // and ". For example, "my sister and Tom" gives "my sister" and "Tom", and stripping
            // "my " leaves "sister" and "Tom".
            all = platform::replacedAll(all, "&", ",");
            std::size_t at = 0;
            // `<=` lets the last piece through even when it is empty. Empty pieces are dropped by
            // the filter below.
            while (at <= all.size()) {
                auto comma = all.find(',', at);
                if (comma == string::npos) comma = all.size();
                auto piece = all.substr(at, comma - at);
                at = comma + 1;
                std::vector<string> split;
                for (std::size_t from = 0;;) {
                    auto hit = piece.find(" and ", from);
                    split.push_back(piece.substr(from, hit == string::npos ? string::npos : hit - from));
                    if (hit == string::npos) break;
                    // 5 is the length of " and ".
                    from = hit + 5;
                }
                for (const auto& part : split) {
                    auto p = Find::replace(myOrThe, ReaderText::trimmedSpace(part), "");
                    if (!p.empty() && !Find::has(notAPerson, p)) parts.push_back(p);
                }
            }
            // The match is cut only when some name survived, so a phrase like "with me" stays in
            // the text.
            if (!parts.empty()) {
                result.people = parts;
                auto [begin, end] = bytes(text, m.range);
                text = cut(text, begin, end, " ");
            }
        }
    }
    // Takes group 1 of the first match as the only person and cuts out the whole match.
    auto single = [&](const Find::Pattern& pattern) {
        auto matches = Find::ranges(pattern, text);
        if (matches.empty()) return;
        result.people = {group(matches.front().groups, 1)};
        auto [begin, end] = bytes(text, matches.front().range);
        text = cut(text, begin, end, " ");
    };
    if (result.people.empty() && language == "ja") single(jaCompanion);
    if (result.people.empty() && language == "zh") single(zhCompanion);
    // Each name is cleaned and cut to 30 characters.
    for (auto& p : result.people) p = ReaderText::first(ReaderText::cleaned(p), 30);
    result.rest = tidy(text);
    return result;
}

// Tries the patterns in a fixed order and returns on the first place found: labelled, Korean "에서",
// English "at", English "in", then Japanese or Chinese by language. `rest` is the text with the
// place cut out, or the input unchanged when there is no place.
PlaceFound place(std::string_view input, std::string_view language) {
    string text(input);
    // A labelled place, unless it is still to be decided or online.
    if (auto matches = Find::ranges(labelled, text); !matches.empty()) {
        const auto& m = matches.front();
        string words;
        // Uses the group of whichever labelled alternative matched.
        for (std::size_t i = 1; i <= 3; ++i)
            if (i < m.groups.size() && m.groups[i]) {
                words = *m.groups[i];
                break;
            }
        if (!Find::has(undecided, words)) {
            auto [begin, end] = bytes(text, m.range);
            return out(words, begin, end, text);
        }
    }
    // Korean "X에서" (at X).
    for (const auto& m : Find::ranges(koAt, text)) {
        auto x = group(m.groups, 1);
        auto whole = group(m.groups, 0);
        bool withE = endsWith(whole, "에서");
        if (Find::has(koNotAPlace, x) && !(x == "집" && withE)) continue;
        // With the short "서" form, X must be a known area. Otherwise reading stops with no place,
        // and no later match or pattern is tried.
        if (!withE && !Area::named(x)) return {std::nullopt, text};
        auto [begin, end] = bytes(text, m.range);
        // `w` is the last space-separated word before the match. It may be the first half of the
        // place name.
        auto before = ReaderText::trimmedSpace(std::string_view(text).substr(0, begin));
        string w;
        if (auto space = before.rfind(' '); space != string::npos) w = before.substr(space + 1);
        else w = before;
        auto place = x;
        if (!w.empty() && w != "¦") {
            bool xIsPlace = Area::named(x) || endsWith(x, "점");
            bool wFits = !Find::has(particleEnd, w) && ReaderText::count(w) >= 2 && Find::has(placeLike, w) &&
                         !isActivity(w);
            // `w` joins the place when it is an area itself, or when X is an area or ends in "점"
            // and `w` looks like a place name. `begin` then moves back so both words are cut.
            if (Area::named(w) || (xIsPlace && wFits)) {
                // Uses the last occurrence of `w` before the match; since `before` was only
                // trimmed, this is the word itself.
                auto wAt = std::string_view(text).substr(0, begin).rfind(w);
                if (wAt != std::string_view::npos) {
                    place = w + " " + x;
                    begin = wAt;
                }
            }
        }
        return out(place, begin, end, text);
    }
    if (auto matches = Find::ranges(enAt, text); !matches.empty()) {
        auto words = group(matches.front().groups, 1);
        if (!Find::has(enAtRefused, words)) {
            auto [begin, end] = bytes(text, matches.front().range);
            return out(words, begin, end, text);
        }
    }
    if (auto matches = Find::ranges(enIn, text); !matches.empty()) {
        auto words = group(matches.front().groups, 1);
        if (Area::named(words) || SavedPlace::kindOf(words) || Find::has(roomWords, words)) {
            auto [begin, end] = bytes(text, matches.front().range);
            return out(words, begin, end, text);
        }
    }
    if (language == "ja")
        if (auto matches = Find::ranges(jaAt, text); !matches.empty()) {
            auto words = group(matches.front().groups, 1);
            if (!Find::has(jaNotAPlace, words)) {
                auto [begin, end] = bytes(text, matches.front().range);
                return out(words, begin, end, text);
            }
        }
    // The Chinese match is taken without any refusal list.
    if (language == "zh")
        if (auto matches = Find::ranges(zhAt, text); !matches.empty()) {
            auto [begin, end] = bytes(text, matches.front().range);
            return out(group(matches.front().groups, 1), begin, end, text);
        }
    return {std::nullopt, text};
}

}  // namespace velmoran::EventReader
