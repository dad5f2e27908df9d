// Questions for the user's own items of an app, and for Slack mentions.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks+Patterns.hpp"
#include "VelmoranKit/Engine/AppAsks+Pieces.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Text/AskText.hpp"

namespace velmoran::AppAsks {
namespace {

using std::optional;
using std::string;

// Matches the app's name as a whole word, with an optional 's or s; a letter, digit or apostrophe
// right after it blocks the match.
const PerApp name([](const Names& n) -> optional<string> {
    return "(?<![\\p{L}\\p{N}])(?:" + n.called() + ")(?:'s|s)?(?![\\p{L}\\p{N}'])";
});
// Works like name, but also takes a preposition and an optional 'my' before the name, so unnamed
// removes 'on my github' as one piece.
const PerApp withPreposition([](const Names& n) -> optional<string> {
    return "(?:\\b(?:in|on|from|at|of|for) (?:my )?)?(?<![\\p{L}\\p{N}])(?:" + n.called() + ")(?:'s|s)?(?![\\p{L}\\p{N}'])";
});
const Find::Pattern blanks(" {2,}");

// Any word about someone else, any helper verb, 'please', or a ? or ! makes own give up; only flat
// phrases about the user's own items pass.
const Find::Pattern othersOwn(
    "\\b(?:your|our|we|you|u|ur|his|her|their|they|them|he|she|it|that one|someone|did|does|do|is|was|were|will|should|could|would|can|let's|lets|please)\\b|[?!]");
// Strips an opening command or question and the articles after it, such as 'show me all of the '.
const Find::Pattern leadOwn(
    "^(?:(?:show|list|get|find|check|see|pull up|bring up|what are|which are|what's|whats|any|all)(?: me)? )?(?:all )?(?:of )?(?:the )?");

// Wraps a phrase so that it matches only between spaces without taking them. own pads the text
// with a space at each end so that phrases at the edges match too, and take leaves a space behind
// so that neighbouring phrases still match.
#define VELMORAN_TAKE(x) "(?<= )(?:" x ")(?= )"
// Review phrases are taken before the others, so 'pending reviews' or 'waiting on me' is not split
// apart by takeOpen or takeMe.
const Find::Pattern takeReview(VELMORAN_TAKE(
    "(?:waiting|pending|awaiting) (?:on|for) (?:me|my review)|(?:that )?(?:need|needs|needing) (?:my )?review|i (?:need|have) to review|(?:for me )?to review|for (?:my )?review|(?:pr |pull request )?review requests?|review queue|requested reviews?|reviews? requested(?: (?:of|from) me)?|(?:pr |pending )?reviews"));
const Find::Pattern takeAuthored(VELMORAN_TAKE(
    "i (?:opened|made|created|wrote|filed|submitted|raised|authored|started|reported|sent)|(?:opened|created|written|filed|submitted|raised|authored|reported|made) by me|by me|from me"));
const Find::Pattern takeAssigned(VELMORAN_TAKE("(?:that are |which are |i'?m |i am )?assigned(?: to me)?|on me|i own"));
const Find::Pattern takeOwn(VELMORAN_TAKE("my own|mine|my"));
const Find::Pattern takeOpen(VELMORAN_TAKE("(?:that are |still |which are )?(?:open|active|pending|unmerged|in progress)"));
const Find::Pattern takeMerged(VELMORAN_TAKE("(?:that (?:were|got) )?merged"));
const Find::Pattern takeClosed(VELMORAN_TAKE("(?:that are )?(?:closed|done|finished|resolved|completed)"));
const Find::Pattern takePulls(VELMORAN_TAKE("prs?|pull requests?|pulls|pull reqs?|merge requests?|mrs?"));
const Find::Pattern takeIssuesGithub(VELMORAN_TAKE("issues?|bugs?"));
// Outside GitHub, tickets and tasks also count as issues.
const Find::Pattern takeIssues(VELMORAN_TAKE("issues?|tickets?|bugs?|tasks?"));
const Find::Pattern takeBoth(VELMORAN_TAKE("and|&|or"));
const Find::Pattern takeMe(VELMORAN_TAKE("me"));
const Find::Pattern takeFiller(VELMORAN_TAKE("left|due|for|on|this|the"));
#undef VELMORAN_TAKE
// After every take, only spaces and the ¤ and ◷ markers may remain; any other word left over makes
// own reject the text.
const Find::Pattern onlyMarkers("^[ ¤◷]*$");

// Slack mentions.
const Find::Pattern mentionsKo("^(?:[¤] ?)?(?:슬랙|slack)(?:에서|에|의)? ?(?:[¤] ?)?(?:나한테 온 |내게 온 |나를 (?:태그|멘션)한 |내 )?(?:멘션|태그)(?: ?(?:메시지|메세지))?(?:들)?(?: ?(?:" +
                               pieces::left + "|뭐 ?있지))?$|^(?:슬랙|slack)(?:에서|에)? ?(?:[¤] ?)?(?:나한테|내게) 온 (?:메시지|메세지)(?:들)?(?: ?(?:" +
                               pieces::left + "|뭐 ?있지))?$");
// An optional command, any of my, new or unread, then mentions or messages to or for me, with an
// optional 'on slack' and a trailing marker. The word slack is optional here, so mentioned also
// requires slackWord.
const Find::Pattern mentionsEn(
    "^(?:(?:show|list|get|check)(?: me)? |any )?(?:my |new |unread )*(?:slack )?(?:@?mentions|messages (?:to|for) me)(?: (?:on|in) slack)?(?: (?:from |for )?[¤])?$");
const Find::Pattern slackWord("\\bslack\\b");

// The user's own items.
const string r = "(?:[¤◷](?:까지|에|의|은|는)? ?)";
const string s = "(?:(?:내|제|나의|나한테 ?(?:온|할당된|배정된)|내게 ?(?:온|할당된)|나한테 ?있는) ?)";
const string u = "(?:(?:남은|밀린|열린|안 ?끝난|진행 ?중인) ?)";
// Up to three of the pieces r, s and u, in any order, may stand before and after the app name in
// the Korean patterns.
const string mod = "(?:" + r + "|" + s + "|" + u + "){0,3}";
// The app name, optionally followed by one of the listed particles and a space.
string appKo(const Names& n) { return "(?:(?:" + n.called() + ")(?:에서|에 ?있는|에|의)? ?)"; }
// Only these task apps get the looser patterns mineKo5 and mineEn5.
bool isTaskApp(std::string_view app) { return app == "todoist" || app == "google-tasks" || app == "microsoft-todo"; }

const PerApp calledAnywhere([](const Names& n) -> optional<string> { return n.called(); });
// A row with no nouns yields no pattern here; the same holds for mineKo2.
const PerApp mineKo1([](const Names& n) -> optional<string> {
    if (n.nouns.empty()) return std::nullopt;
    return "^(?:\\S+(?:에|에서) (?:올릴|쓸|공유할|보낼|붙일|넣을) )?" + mod + appKo(n) + mod + "(?:" + n.held() +
           ")(?:들)?(?:은|는|이|가|을|를)? ?(?:(?:상태|진행 ?상황)(?:를|을)? ?)?" + pieces::left + "$";
});
const PerApp mineKo2([](const Names& n) -> optional<string> {
    if (n.nouns.empty()) return std::nullopt;
    return "^" + mod + appKo(n) + mod + "(?:" + n.held() + ")(?:들)?$";
});
// mineKo2 on its own accepts a bare app-and-item phrase, so mine also demands a marker or one of
// these listed words.
const Find::Pattern mineKo2Marked("[¤◷]|내|제|나의");
const PerApp mineKo3([](const Names& n) -> optional<string> {
    return "^" + appKo(n) + "(?:내|나한테 ?(?:온|할당된)) ?(?:거|것|일) ?" + pieces::left + "$";
});
const PerApp mineKo4([](const Names& n) -> optional<string> {
    return "^" + r + appKo(n) + "(?:" + n.held() + ")?(?:은|는|이|가)? ?뭐 ?뭐? ?있(?:지|더라)$";
});
const PerApp mineKo5([](const Names& n) -> optional<string> {
    return "^(?:(?:[¤◷](?:까지|에|의|은|는)? ?))*" + appKo(n) + "(?:" + r + ")*(?:(?:" + n.held() + ")(?:들)?)?$";
});

const PerApp calledWord([](const Names& n) -> optional<string> { return "\\b(?:" + n.called() + ")\\b"; });
const Find::Pattern othersMine("\\b(?:your|our|we|you|u|his|her|their|they|them)\\b");
// The trailing filler the English patterns allow, repeated any number of times: a marker with an
// optional preposition and 'the', or 'left', or 'please'.
const string tailEn = "(?: (?:for|due|on|by|this|in)?(?: the)? ?[¤◷]| left| please)*";
const PerApp mineEn1([](const Names& n) -> optional<string> {
    return "^(?:(?:please )?(?:show|list|get)(?: me)? |what are |check )?my (?:open |remaining |assigned |overdue )?(?:" + n.called() +
           ") (?:" + n.held() + ")" + tailEn + "$";
});
const PerApp mineEn2([](const Names& n) -> optional<string> {
    return "^what(?:'s| is)(?: left)? (?:on|in) my (?:" + n.called() + ")" + tailEn + "$";
});
const PerApp mineEn3([](const Names& n) -> optional<string> {
    return "^(?:what |which |(?:show|list)(?: me)? (?:the )?)?(?:" + n.called() + ") (?:" + n.held() + ") (?:are )?assigned to me" +
           tailEn + "$";
});
const PerApp mineEn4([](const Names& n) -> optional<string> {
    return "^(?:" + n.called() + ") (?:" + n.held() + ") (?:due|for) [¤◷]$";
});
const PerApp mineEn5([](const Names& n) -> optional<string> {
    // The loosest form: the app name with an optional 'my', item word and date marker, or a marker
    // followed by the app's items. Only task apps use it.
    return "^(?:my )?(?:" + n.called() + ")(?: (?:" + n.held() + "))?(?: (?:for|due|on))?(?: [¤])?$|^[¤](?:'s)? (?:" + n.called() +
           ")(?: (?:" + n.held() + "))?$";
});

// Blanks every match of a phrase bounded by spaces; whether there was one.
bool take(string& text, const Find::Pattern& phrase) {
    // Reports whether any match was present. Every match becomes one space, so later takes still
    // see space boundaries.
    if (!Find::has(phrase, text)) return false;
    text = Find::replace(phrase, text, " ");
    return true;
}

}  // namespace

optional<string> unnamed(std::string_view text, const Names& row) {
    // Without the app's name there is nothing to strip and no answer. Example: with github among
    // the names, 'prs on my github' loses ' on my github' and trims to 'prs'.
    if (!name.has(row, text)) return std::nullopt;
    const string out = Find::replace(blanks, withPreposition.replace(row, text, " "), " ");
    return AskText::trimmed(out);
}

optional<AppQuery> own(std::string_view text, const Names& row, bool named) {
    string t = platform::lowercased(text);
    // Curly apostrophes become straight ones so that the 's forms match.
    t = platform::replacedAll(t, "’", "'");
    if (named) {
        auto rest = unnamed(t, row);
        if (!rest) return std::nullopt;
        t = std::move(*rest);
    }
    // Empty text, or text over 60 characters, is not taken as a short own-items request.
    if (t.empty() || AskText::count(t) > 60) return std::nullopt;
    if (Find::has(othersOwn, t)) return std::nullopt;
    t = " " + Find::replace(leadOwn, t, "") + " ";

    // Order matters here: each take removes its phrase before the next one looks, so the later,
    // broader patterns only see what is left.
    const bool review = take(t, takeReview);
    const bool authored = take(t, takeAuthored);
    const bool assigned = take(t, takeAssigned);
    const bool mine = take(t, takeOwn);
    const bool open = take(t, takeOpen);
    const bool merged = take(t, takeMerged);
    const bool closed = take(t, takeClosed);
    const bool github = row.app == "github";
    // Pull request words are taken only for GitHub; for other apps they stay in the text and fail
    // the onlyMarkers check.
    const bool pulls = github && take(t, takePulls);
    const bool issues = take(t, github ? takeIssuesGithub : takeIssues);
    const bool both = take(t, takeBoth);
    bool nobody = false;
    // 'me' is taken only when no 'my' or 'mine' was. nobody means there was no owner word at all:
    // no 'my', 'me', authored phrase or assigned phrase.
    if (!mine) {
        const bool me = take(t, takeMe);
        nobody = !authored && !me && !assigned;
    }
    take(t, takeFiller);

    optional<AppQuery::State> said;
    // When several states are said, merged wins over closed, and closed wins over open.
    if (merged) said = AppQuery::State::merged;
    else if (closed) said = AppQuery::State::closed;
    else if (open) said = AppQuery::State::open;

    if (!Find::has(onlyMarkers, t)) return std::nullopt;
    // 'and' or 'or' may only join issues with pull requests; any other pairing is rejected.
    if (both && !(issues && pulls)) return std::nullopt;
    AppQuery q;
    q.state = AppQuery::State::open;
    q.role = AppQuery::Role::mine;
    if (review) {
        // Reviews exist only on GitHub and cannot be mixed with issue, authored or assigned
        // wording.
        if (!github || issues || authored || assigned) return std::nullopt;
        q.what = AppQuery::Reviews{};
        return q;
    }
    // Example on GitHub, not named: 'my open prs' takes 'my', 'open' and 'prs' and leaves only
    // spaces. A state was said and pulls is set, so the result is Mine with pulls, open state and
    // role mine. Rejected here: text with no issue or pull word unless named, text with neither a
    // state nor an owner word, and issues alone when not named.
    if (!(issues || pulls || named) || !(said || !nobody) || !(named || pulls)) return std::nullopt;
    q.what = AppQuery::Mine{};
    // With both kinds or neither, kinds keeps its default.
    if (pulls && !issues) q.kinds = AppQuery::Kinds::pulls;
    else if (issues && !pulls) q.kinds = AppQuery::Kinds::issues;
    q.state = said.value_or(AppQuery::State::open);
    // Assigned wins over authored, which wins over plain mine.
    q.role = assigned ? AppQuery::Role::assigned : authored ? AppQuery::Role::authored : AppQuery::Role::mine;
    return q;
}

bool mentioned(const Asking::Plain& plain) {
    // Korean text is matched as a whole; English text also needs the word slack, since mentionsEn
    // alone accepts 'my mentions'.
    if (plain.korean) return Find::has(mentionsKo, plain.text);
    return Find::has(mentionsEn, plain.text) && Find::has(slackWord, plain.text);
}

bool detail::mine(const Asking::Plain& plain, const Names& row) {
    const string& t = plain.text;
    if (plain.korean) {
        // The app's name must appear somewhere before any Korean form is tried.
        if (!calledAnywhere.has(row, t)) return false;
        if (mineKo1.has(row, t)) return true;
        // mineKo2 counts only for statements, not questions, and only with a marker or one of the
        // mineKo2Marked words.
        if (!plain.question && mineKo2.has(row, t) && Find::has(mineKo2Marked, t)) return true;
        // mineKo3 is limited to linear, jira and github.
        if ((row.app == "linear" || row.app == "jira" || row.app == "github") && mineKo3.has(row, t)) return true;
        if (mineKo4.has(row, t)) return true;
        return isTaskApp(row.app) && !plain.question && mineKo5.has(row, t);
    }
    // English text needs the app name as a whole word and no pronoun for someone else.
    if (!calledWord.has(row, t) || Find::has(othersMine, t)) return false;
    if (mineEn1.has(row, t) || mineEn2.has(row, t) || mineEn3.has(row, t) || mineEn4.has(row, t)) return true;
    return isTaskApp(row.app) && mineEn5.has(row, t);
}

}  // namespace velmoran::AppAsks
