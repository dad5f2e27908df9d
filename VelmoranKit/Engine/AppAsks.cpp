// The app table, and the reading of a question about one app's items.
#include "VelmoranKit/Engine/AppAsks.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks+Patterns.hpp"
#include "VelmoranKit/Engine/AppAsks+Pieces.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/When.hpp"

namespace velmoran::AppAsks {
namespace {

using std::optional;
using std::string;
using Want = FindAsk::Want;

string joined(const std::vector<string>& words) {
    string out;
    for (const string& w : words) {
        if (!out.empty()) out += "|";
        out += Find::escapedPattern(w);
    }
    return out;
}

const Find::Pattern deadline("마감|기한|까지|(?i)\\bdue\\b|\\bdeadline\\b");
const Find::Pattern endsRecalled("지$|더라$");
const Find::Pattern trailingMarks("[ .!~]+$");
const Find::Pattern linkWord("링크|link");
const Find::Pattern titleWord("제목|title");
const Find::Pattern dueWord("마감|기한|due");
const Find::Pattern assigneeWord("담당|assignee");

const Find::Pattern notionLink(
    "^(?:(?:그|아까(?: ?그)?|방금(?: ?그)?|최근(?:에 ?본)?|마지막(?:에 ?본)?) ?)(?:노션|notion)(?:에서|에|의)? ?(?:페이지|문서|노트)(?:의)? ?링크(?:를|는|가)? ?(?:" +
    pieces::show +
    "|뭐지|뭐더라|어디 ?있지|찾기)?$|^(?:(?:find|get|paste|insert|copy)(?: me)? )?(?:the |my )?(?:last|recent|latest) notion (?:page|doc|document)(?:'s)? link$");

// The user's own pages, named as such ("my notion pages", "내 노션 페이지"):
// the list of the pages they worked on last. A bare "notion pages" stays no
// question, as it names no one's pages.
const Find::Pattern notionMine(
    "^(?:(?:show|list|get|find)(?: me)? )?my (?:recent |latest |last )?notion (?:pages|docs|documents|notes)$|"
    "^(?:내|제) ?(?:최근 ?)?(?:노션|notion)(?:의|에)? ?(?:페이지|문서|노트)(?:들)?(?:(?: 목록)?(?: ?(?:뭐 ?있지|뭐야|보여줘|보여 ?줘)))?$");

const PerApp numberKo([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^(?:(?:" + n.called() + ") ?)?(" + *n.number +
           ")(?:의|은|는)? ?(상태|진행 ?(?:상황|상태)|담당자?|마감일?|기한|링크|제목)(?:는|은|이|가)? ?(?:뭐야|뭐임|뭐지|어때|어디야|누구야|누구지|누구더라|언제야|언제지|언제까지야|언제까지지|언제더라)?$";
});
const PerApp numberEn([](const Names& n) -> optional<string> {
    if (!n.number) return std::nullopt;
    return "^(?:what(?:'s| is)|who(?:'s| is)|when(?:'s| is)) (?:the )?(?:()(status|state|link|title|assignee|due date) (?:of|for) )(" +
           *n.number + ")$";
});
const PerApp numberExact([](const Names& n) -> optional<string> { return n.number; }, true);

// Review requests of GitHub.
const string reviewAsked = "(?:은|는|이|가)? ?(?:" + pieces::left + "|있나|뭐 ?있지)?$";
const Find::Pattern reviews1("^(?:(?:내|나한테|내게) ?(?:온 ?)?)?(?:깃허브 |깃헙 |github )?" + pieces::pr +
                             "(?:들)? ?리뷰 ?요청(?: ?(?:온|들어온|받은) ?(?:거|것))?" + reviewAsked);
const Find::Pattern reviews2("^(?:깃허브|깃헙|github)(?:에서|에|의)? (?:(?:내|나한테|내게) ?(?:온 ?)?)?리뷰 ?요청(?: ?(?:온|들어온|받은) ?(?:거|것))?" +
                             reviewAsked);
const Find::Pattern reviews3("^(?:내가 ?)?(?:리뷰 ?(?:해야 ?(?:할|하는|되는)|할)|리뷰 ?요청 ?(?:온|받은|들어온)) ?" + pieces::pr +
                             "(?:들)?(?:은|는|이|가)? ?(?:" + pieces::left + "|뭐 ?있지)?$");
const Find::Pattern reviews4(
    "^(?:(?:show|list|get)(?: me)? |what are |any )?(?:my |the )?(?:open )?(?:pr |pull request |github )?review requests(?: (?:for|on) me)?(?: on github)?$|^(?:(?:show|list)(?: me)? )?(?:the )?(?:prs|pull requests) (?:waiting (?:for|on)|that need|needing|to) (?:my )?review$|^(?:what|which) (?:prs|pull requests) (?:need|are waiting for|do i have to) (?:my )?review$");

AppQuery base(AppQuery::What what) {
    AppQuery q;
    q.what = std::move(what);
    q.state = AppQuery::State::open;
    q.role = AppQuery::Role::mine;
    return q;
}

Read made(AppQuery query, Want want, string words) { return Read{std::move(query), want, std::move(words)}; }

optional<Read> number(std::string_view question, const Names& row, const Asking::Plain& plain) {
    if (!row.number || plain.question) return std::nullopt;
    const string t = Find::replace(trailingMarks, AskText::trimmed(question), "");
    string key;
    string word;
    if (const auto g = numberKo.first(row, t)) {
        key = group(*g, 1);
        word = group(*g, 2);
    } else if (const auto e = numberEn.first(row, t)) {
        word = group(*e, 2);
        key = group(*e, 3);
    } else {
        return std::nullopt;
    }
    if (!numberExact.has(row, key)) return std::nullopt;
    Want want = Want::state;
    if (Find::has(linkWord, word)) want = Want::link;
    else if (Find::has(titleWord, word)) want = Want::title;
    else if (Find::has(dueWord, word)) want = Want::date;
    else if (Find::has(assigneeWord, word)) want = Want::text;
    return made(base(AppQuery::Key{key}), want, key);
}

bool reviewsAsked(const Asking::Plain& plain) {
    const string& t = plain.text;
    for (const Find::Pattern* p : {&reviews1, &reviews2}) {
        if (Find::has(*p, t)) {
            if (!plain.question || Find::has(endsRecalled, t)) return true;
        }
    }
    return Find::has(reviews3, t) || Find::has(reviews4, t);
}

bool isIssueApp(std::string_view app) { return app == "linear" || app == "jira" || app == "github"; }

}  // namespace

string Names::called() const { return joined(names); }
string Names::held() const { return joined(nouns); }

const std::vector<Names>& table() {
    static const std::vector<Names> rows{
        {"linear", {"linear", "リニア", "리니어"}, {"이슈", "티켓", "issues", "issue", "tickets", "ticket", "チケット", "イシュー"},
         "[A-Z][A-Z0-9]{1,6}-[0-9]{1,6}"},
        {"jira", {"jira", "ジラ", "ジーラ", "지라"}, {"이슈", "티켓", "issues", "issue", "tickets", "ticket", "チケット", "イシュー"},
         "[A-Z][A-Z0-9_]{1,9}-[0-9]{1,7}"},
        {"notion", {"notion", "ノーション", "노션"},
         {"페이지", "문서", "노트", "pages", "page", "docs", "doc", "documents", "document", "notes", "note", "ページ", "ドキュメント"},
         std::nullopt},
        {"github", {"github", "ギットハブ", "깃허브", "깃헙"},
         {"이슈", "pr", "prs", "풀 리퀘스트", "풀리퀘", "pull requests", "pull request", "issues", "issue"},
         "[A-Za-z0-9._-]{1,60}/[A-Za-z0-9._-]{1,60}#[0-9]{1,7}"},
        {"slack", {"slack", "スラック", "슬랙"}, {"메시지", "메세지", "messages", "message", "メッセージ"}, std::nullopt},
        {"todoist", {"todoist", "トドイスト", "투두이스트"}, {"할 일", "할일", "태스크", "작업", "tasks", "task", "タスク"}, std::nullopt},
        {"google-tasks", {"google tasks", "구글 태스크", "구글 할 일", "구글 할일"}, {"할 일", "할일", "태스크", "tasks", "task"},
         std::nullopt},
        {"microsoft-todo", {"microsoft to do", "ms to do", "마이크로소프트 투두", "ms 투두", "microsoft todo"},
         {"할 일", "할일", "작업", "tasks", "task"}, std::nullopt},
        {"google-drive", {"google drive", "구글 드라이브", "구글드라이브", "gdrive"},
         {"파일", "문서", "files", "file", "documents", "document", "docs", "doc"}, std::nullopt},
        {"onedrive", {"onedrive", "one drive", "원드라이브"}, {"파일", "문서", "files", "file", "documents", "document", "docs", "doc"},
         std::nullopt},
        {"confluence", {"confluence", "컨플루언스"}, {"페이지", "문서", "pages", "page", "documents", "document", "docs", "doc"},
         std::nullopt},
    };
    return rows;
}

const Names* names(std::string_view app) {
    const auto& rows = table();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const Names& n) { return n.app == app; });
    return found == rows.end() ? nullptr : &*found;
}

bool mentions(std::string_view text, const Names& row) {
    const string lower = platform::lowercased(text);
    for (const string& name : row.names) {
        if (lower.find(name) != string::npos) return true;
    }
    if (row.number && (text.find('-') != std::string_view::npos || text.find('#') != std::string_view::npos)) return true;
    return row.app == "github" && (lower.find("리뷰") != string::npos || lower.find("review") != string::npos);
}

optional<Read> read(std::string_view question, std::string_view app, platform::Date now, const platform::Calendar& calendar) {
    const Names* row = names(app);
    if (row == nullptr || !mentions(question, *row)) return std::nullopt;
    const auto plain = Asking::plain(question, now, calendar);
    if (!plain) return std::nullopt;
    if (AskText::spokenToSomeone(question)) return std::nullopt;
    const When when = When::parse(question, now, calendar);
    if (when.unsure) return std::nullopt;
    std::vector<platform::Date> days;
    if (plain->text.find(Asking::dateMarker) != string::npos && (!isIssueApp(app) || Find::has(deadline, question)))
        days = when.days;

    if (auto r = number(question, *row, *plain)) return r;
    const string words(question);
    if (app == "notion" && Find::has(notionLink, plain->text) &&
        (!plain->question || Find::has(endsRecalled, plain->text)))
        return made(base(AppQuery::Mine{}), Want::link, words);
    if (app == "notion" && Find::has(notionMine, plain->text)) return made(base(AppQuery::Mine{}), Want::item, words);
    if (app == "github" && reviewsAsked(*plain)) return made(base(AppQuery::Reviews{}), Want::item, words);
    if (!plain->korean && isIssueApp(app)) {
        if (auto q = own(plain->text, *row, true)) {
            q->days = days;
            return made(std::move(*q), Want::item, words);
        }
    }
    if (app == "slack") {
        if (mentioned(*plain)) {
            AppQuery q = base(AppQuery::Mine{});
            q.days = days;
            return made(std::move(q), Want::item, words);
        }
        bool refused = false;
        if (auto m = detail::message(*plain, refused)) {
            m->first.days = days;
            return made(std::move(m->first), m->second, words);
        }
        if (refused) return std::nullopt;
        return detail::looseMessage(*plain, *row, days);
    }
    if (row->nouns.empty() || app == "notion") return std::nullopt;
    if (!detail::mine(*plain, *row)) return std::nullopt;
    AppQuery q = base(AppQuery::Mine{});
    q.days = days;
    return made(std::move(q), Want::item, words);
}

}  // namespace velmoran::AppAsks
