// Whether a plain question asks for the user's own open reminders or to-dos.
#include <string>

#include "VelmoranKit/Engine/Asking.hpp"
#include "VelmoranKit/Engine/Terse.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Names.hpp"

namespace velmoran::Asking {
namespace {

using std::string;

const string taskWords =
    "(?:할 ?일|해야 ?(?:할|하는|될|되는) ?(?:일|거|것)|미리 ?알림|리마인더|투두 ?리스트|투두|to-?do(?: ?list)?)(?:들)?";
const string selfWord = "(?:(?:나는|나의|내가|제가|저는|나|난|내|제|저) ?)";
const string marked = "(?:[¤◷](?: ?안에|에는|에|엔|은|는|의|중에|중|까지|이후|이후에|부터)? ?)";
const string leadR = "(?:" + selfWord + "|" + marked + "|남은 |밀린 |안 ?한 |못 ?한 |급한 |전체 |모든 )";
const string tell =
    "(?:좀 ?)?(?:한 ?번 ?)?(?:알려|보여|정리해|읽어|요약해|찾아|불러|적어|넣어|말해|띄워|확인해|뽑아) ?(?:줘|줄래|주라|줘봐)";
const string ask = "(?:뭐 ?뭐? ?(?:남았지|남았더라|있지|있더라|있었지|였지|지|더라|남은 ?거)|몇 ?개(?:나)? ?(?:남았지|있지|지|더라)|남은 ?거 ?뭐지|" +
                   tell + "|뭐지|뭐더라|목록|리스트|목록 ?(?:" + tell + "))";
// Lets English asks end in any mix of " left", " please", " now" or a ¤/◷ marker with an optional
// preposition, e.g. "my tasks for the ◷ please".
const string timeEnd = "(?: (?:for|due|on|by|this|in)?(?: the)? ?[¤◷]| left| please| now)*";

const Find::Pattern leadingSelf("^" + selfWord);
// Each word must stand alone: after the start, a space or a marker, before a space or the end, and
// with at most one particle.
const Find::Pattern others(
    "(?:^|[ ¤◷])(?:우리|저희|너|넌|너희|너네|네|니|니네|당신|자기|걔|쟤|얘|그|저|이|그분|그거|그때|어느|무슨|아무|다른|새|지난번|저번|아까|님|형|누나|언니|오빠|선배|엄마|아빠)(?:가|는|은|이|도|의|네|들|랑)?(?= |$)");
const Find::Pattern bareTasks("^" + leadR + "*" + taskWords + "(?: ?(?:목록|리스트))?$");
const Find::Pattern askedTasks("^" + leadR + "*" + taskWords + "(?:은|는|이|가|을|를)?(?: ?(?:목록|리스트)(?:을|를)?)? ?(?:(?:뭐|다|전부|모두|쭉) ?)?" +
                               ask + "$");
const Find::Pattern selfTasks("^" + leadR + "+" + taskWords +
                              "(?:은|는|이|가)? ?(?:뭐야|뭐 ?있어|뭐 ?남았어|뭐 ?남았나|뭐임|남은 ?거 ?뭐야|몇 ?개야|몇 ?개 ?남았어)$");
const Find::Pattern namedList("^" + marked + "*([가-힣a-z]{2,8}) " + taskWords + " ?(?:목록|리스트)(?:을|를)? ?" + tell + "$");
// Matched at the start of the list word, so "팀원" or "가족들" are refused too.
const Find::Pattern groupWord("^(?:팀|가족|친구|애들|직원|부서|회사 ?사람|사람)");

const Find::Pattern myTasksEn(
    "^(?:(?:please )?(?:show|list|get|give|read)(?: me)? |what(?:'s| is) (?:left )?on |what are |check )?(?:all )?my (?:open |remaining |overdue |unfinished )?(?:to-?dos?|to-?do lists?|to do lists?|reminders?|tasks?|task list)" +
    timeEnd + "$");
const Find::Pattern leftToDoEn("^what(?:'s| is| are)? (?:still )?left to do" + timeEnd + "$");
const Find::Pattern dueEn(
    "^what(?:'s| is)(?: still)? (?:due|overdue)(?: on| by| for)? ?¤$|^what(?:'s| is) overdue$|^anything (?:due|overdue) (?:on |by )?¤$");
const Find::Pattern haveEn("^what do i (?:still )?have (?:left )?(?:to do|due)(?: on| by| for)? ?¤$|^what do i (?:still )?have left to do$");

bool remindersKo(const Plain& p) {
    const string& t = p.text;
    // Strips one self word first, because 저 is also in others. After that, any other person or
    // demonstrative, as in "우리 할 일 뭐지", rejects the request.
    if (Find::has(others, Find::replace(leadingSelf, t, ""))) return false;
    // A bare task noun, such as "할 일 목록", counts only when it is not a question.
    if (Find::has(bareTasks, t)) return !p.question;
    if (Find::has(askedTasks, t) || Find::has(selfTasks, t)) return true;
    const auto g = Find::first(namedList, t);
    // "장보기 할 일 목록 보여줘" captures "장보기", which passes the three checks below.
    if (!g || g->size() < 2 || !(*g)[1]) return false;
    const string& list = *(*g)[1];
    return !Names::personKo(list) && !Find::has(groupWord, list) && !Find::has(others, list);
}

}  // namespace

bool reminders(const Plain& plain) {
    // Terse's reading is tried first and wins; otherwise Korean and English text take separate
    // patterns.
    if (Terse::reminders(plain)) return true;
    if (plain.korean) return remindersKo(plain);
    const string& t = plain.text;
    // "show me my open tasks" matches myTasksEn; "what's overdue" matches dueEn.
    return Find::has(myTasksEn, t) || Find::has(leftToDoEn, t) || Find::has(dueEn, t) || Find::has(haveEn, t);
}

}  // namespace velmoran::Asking
