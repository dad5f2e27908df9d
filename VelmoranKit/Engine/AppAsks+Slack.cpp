// Slack questions for a message or link a named person sent.
#include <algorithm>
#include <unordered_set>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks+Patterns.hpp"
#include "VelmoranKit/Engine/AppAsks+Pieces.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran::AppAsks {
namespace {

using std::optional;
using std::string;
using Want = FindAsk::Want;

const string tailKo = "(?:를|을|은|는|이|가)? ?(?:" + pieces::show + "|뭐지|뭐였지|뭐더라|어디 ?있지|찾기)?$";
const string mark = "(?:[¤◷](?:에)? ?)";
const string onSlack = "(?:슬랙|slack)(?:에서|에|으로|의)? ?";
const string who = "([가-힣]{2,4}|[a-z]{2,16})(?: ?(?:님|씨|팀장님|대리님|과장님|매니저님))?(?:이)?(?:가|이|께서) ?";
const string sent = "(?:준|보낸|보내준|올린|올려준|공유한|공유해준|남긴|말한|쓴|적은) ?(링크|url|주소|메시지|메세지|글|거|것|파일 ?링크|문서 ?링크)";
const Find::Pattern messageKo1("^" + mark + "?" + onSlack + mark + "?" + who + mark + "?" + sent + tailKo);
const Find::Pattern messageKo2("^" + who + mark + "?" + onSlack + mark + "?" + sent + tailKo);
const Find::Pattern messageKo3("^" + mark + "?" + who + onSlack + mark + "?" + sent + tailKo);
const Find::Pattern endsRecalled("지$|더라$");
const Find::Pattern linkThing("링크|url|주소|link");

const Find::Pattern othersEn("\\b(?:your|you|u|our|we|us)\\b");
const string verb = "(?:(?:find|get|show|paste|insert|copy)(?: me)? )";
const string whenEn = "(?: (?:on|from|at)? ?[¤◷])?";
const Find::Pattern messageEn1("^(?:" + verb + ")?the (link|url|message) ([a-z]{2,16}) (?:sent|shared|posted|gave me|wrote|dropped)" + whenEn +
                               " (?:on|in|over) slack" + whenEn + "$");
const Find::Pattern pronoun("^(?:he|she|they|it|someone|who|that)$");
const Find::Pattern messageEn2("^" + verb + "(?:the |a )?(link|url|message) from ([a-z]{2,16})" + whenEn + " (?:on|in) slack" + whenEn + "$");
const Find::Pattern messageEn3("^slack (link|url|message) from ([a-z]{2,16})(?: (?:on|from|at)? ?[¤◷])?$");
const Find::Pattern noSender("^(?:him|her|them|me|work|home)$");

const PerApp appName([](const Names& n) -> optional<string> {
    return "(?<=[ ¤◷])(?:" + n.called() + ")(?:에서|에|의|으로|で|の|から)?(?= )";
});
const Find::Pattern markers("[¤◷](?:에|의|에서|부터|の|に)?");
const Find::Pattern senderKo(" ([가-힣]{2,4}|[a-z]{2,16})(?: ?(?:님|씨))?(?:이|가|께서) (?:준|보낸|보내준|올린|올려준|공유한|공유해준|남긴|쓴|말한) ");
const Find::Pattern senderOwner(" ([a-z]{2,16})(?:'s|’s|s') ");
const Find::Pattern senderFrom(" from ([a-z]{2,16}) ");
const Find::Pattern sentence("(?:다|요|줘|봐|해|했|어|아|야|자|까|냐|니|네|래|게|죠|군|ㅋ+|ㅎ+|ㅠ+|ます|です|した|ました|ね|よ|か|て|た)$");
const Find::Pattern doing(
    "^(?:you|u|your|we|our|us|i|me|did|do|does|can|could|will|would|should|is|are|was|were|check|send|sent|post|posted|tell|ask|see|saw|seen|read|reply|let's|ping|add|dm|message|text|call|join|invite|follow|tag|mention|hit|reach|contact)$");
const Find::Pattern filler(
    "^(?:(?:좀 ?)?(?:찾아|보여|알려|가져와|불러와) ?(?:줘|줄래|주라)|찾기|검색|find|search|show|get|探して|検索|見せて|教えて|좀|please|pls|the|a|an|on|in|my)$");
const Find::Pattern honorific("(?:님|씨|이)$");
const Find::Pattern linkWordOnly("^(?:링크|url|link|links|リンク)$");
const Find::Pattern linkOrAddress("^(?:링크|url|link|links|リンク|주소)$");
const PerApp nounOnly([](const Names& n) -> optional<string> {
    if (n.nouns.empty()) return std::nullopt;
    return "^(?:" + n.held() + ")$";
});

const std::unordered_set<std::string_view> notPeople{"우리", "너", "니가", "네가", "내", "제", "누", "누구", "누군",
                                                     "걔", "쟤", "얘", "그분", "아무", "다른", "뭐", "누가"};

AppQuery fromSender(string sender, bool link) {
    AppQuery q;
    q.what = AppQuery::Words{""};
    q.person = std::move(sender);
    q.withLink = link;
    q.state = AppQuery::State::open;
    q.role = AppQuery::Role::mine;
    return q;
}

std::vector<string> split(const string& text) {
    std::vector<string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

optional<std::pair<AppQuery, Want>> detail::message(const Asking::Plain& plain, bool& refused) {
    refused = false;
    const string& t = plain.text;
    if (plain.korean) {
        optional<Find::Groups> g;
        for (const Find::Pattern* p : {&messageKo1, &messageKo2, &messageKo3}) {
            if ((g = Find::first(*p, t))) break;
        }
        if (!g) return std::nullopt;
        const string sender = group(*g, 1);
        const string thing = group(*g, 2);
        if (notPeople.contains(sender)) {
            refused = true;
            return std::nullopt;
        }
        if (plain.question && !Find::has(endsRecalled, t)) return std::nullopt;
        const bool link = Find::has(linkThing, thing);
        return std::pair{fromSender(sender, link), link ? Want::link : Want::text};
    }
    if (Find::has(othersEn, t)) return std::nullopt;
    optional<Find::Groups> accepted;
    if (auto g = Find::first(messageEn1, t); g && !Find::has(pronoun, group(*g, 2))) accepted = std::move(g);
    if (!accepted) {
        auto g = Find::first(messageEn2, t);
        if (!g) g = Find::first(messageEn3, t);
        if (g) {
            if (Find::has(noSender, group(*g, 2))) {
                refused = true;
                return std::nullopt;
            }
            accepted = std::move(g);
        }
    }
    if (!accepted) return std::nullopt;
    const bool message = platform::lowercased(group(*accepted, 1)) == "message";
    return std::pair{fromSender(group(*accepted, 2), !message), message ? Want::text : Want::link};
}

optional<Read> detail::looseMessage(const Asking::Plain& plain, const Names& row, const std::vector<platform::Date>& days) {
    if (plain.question) return std::nullopt;
    string s = " " + plain.text + " ";
    // Slack finds only messages holding every word it is given: a search of
    // the app keeps what it looks for and none of the search's own words.
    if (const auto searched = FindGrammar{row.names, row.nouns, false, std::nullopt}.searched(plain.text)) {
        s = " " + *searched + " ";
    } else {
        if (!appName.has(row, s)) return std::nullopt;
        s = appName.replace(row, s, " ");
    }
    s = Find::replace(markers, s, " ");

    optional<string> sender;
    if (const auto g = Find::first(senderKo, s)) {
        sender = group(*g, 1);
        s = platform::replacedAll(s, group(*g, 0), " ");
    } else {
        for (const Find::Groups& m : Find::all(senderOwner, s)) {
            if (velmoran::Names::personEn(group(m, 1))) {
                sender = group(m, 1);
                s = platform::replacedAll(s, group(m, 0), " ");
                break;
            }
        }
        if (!sender) {
            for (const Find::Groups& m : Find::all(senderFrom, s)) {
                if (velmoran::Names::personEn(group(m, 1))) {
                    sender = group(m, 1);
                    s = platform::replacedAll(s, group(m, 0), " ");
                    break;
                }
            }
        }
    }

    std::vector<string> words = split(s);
    if (words.empty() || words.size() > 6) return std::nullopt;
    for (const string& w : words) {
        if (Find::has(sentence, w) || Find::has(doing, w)) return std::nullopt;
    }
    std::erase_if(words, [](const string& w) { return Find::has(filler, w); });
    if (!sender) {
        for (auto it = words.begin(); it != words.end(); ++it) {
            if (velmoran::Names::personKo(*it) && !velmoran::Names::kinKo().contains(*it)) {
                sender = Find::replace(honorific, *it, "");
                words.erase(it);
                break;
            }
        }
    }
    const bool link = std::any_of(words.begin(), words.end(), [](const string& w) { return Find::has(linkWordOnly, w); });
    string rest;
    for (const string& w : words) {
        if (Find::has(linkOrAddress, w) || nounOnly.has(row, w)) continue;
        if (!rest.empty()) rest += " ";
        rest += w;
    }
    if (rest.empty() && !sender) return std::nullopt;
    AppQuery q;
    q.what = AppQuery::Words{rest};
    q.person = sender;
    q.days = days;
    q.withLink = link;
    q.state = AppQuery::State::open;
    q.role = AppQuery::Role::mine;
    return Read{std::move(q), link ? Want::link : Want::item, rest};
}

}  // namespace velmoran::AppAsks
