#include "VelmoranKit/Engine/Prompts.hpp"

#include <array>

#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Prompts {

namespace {

struct Rewrite {
    std::string_view pattern;
    std::string_view templ;
};

// Initial-consonant shorthand is only read when it stands apart: glued to
// other jamo or syllables ("ㅋㅋㄱㅅ", "감ㅅ") it is something else.
#define VELMORAN_APART(jamo) "(?<![ㄱ-ㅎㅏ-ㅣ가-힣])" jamo "(?![ㄱ-ㅎㅏ-ㅣ가-힣])"

const std::array<Rewrite, 14> koreanShorthand = {{
    {VELMORAN_APART("ㅈㅅ"), "죄송"},
    {VELMORAN_APART("ㄱㅅ"), "감사"},
    {VELMORAN_APART("ㅊㅋ"), "축하"},
    {VELMORAN_APART("ㅇㅋ"), "오케이"},
    {VELMORAN_APART("ㅇㅇ"), "그래"},
    {VELMORAN_APART("ㄴㄴ"), "아니"},
    {VELMORAN_APART("ㄱㄱ"), "가자"},
    {VELMORAN_APART("ㅇㄷ"), "어디"},
    {VELMORAN_APART("ㅁㅎ"), "뭐 해"},
    {VELMORAN_APART("ㄱㅊ"), "괜찮아"},
    {VELMORAN_APART("ㅎㅇ"), "안녕"},
    {VELMORAN_APART("ㄹㅇ"), "진짜"},
    {VELMORAN_APART("ㅅㄱ"), "수고"},
    {VELMORAN_APART("ㄱㄷ"), "기다려"},
}};

#undef VELMORAN_APART

// 모 and 머 said for 뭐, as a word of its own before a verb ("모해", "머 먹어").
// Glued 모입 is 모이다 ("모입시다") and 모함 followed by more Hangul is the
// noun ("모함을"): those stay.
constexpr Rewrite what = {
    R"((?<![가-힣])[모머](?= ?(?:해|하|했|할|먹|줘|마셔|마시)| 입| ?함(?![가-힣])))", "뭐"};

// Number and "@" shorthand; "2" and "4" alone only in set phrases, where
// they cannot be counts.
const std::array<Rewrite, 22> englishShorthand = {{
    {R"(\b2day\b)", "today"},
    {R"(\b2nite\b|\b2night\b)", "tonight"},
    {R"(\b2mor+ow\b|\b2moro\b|\b2mrw\b)", "tomorrow"},
    {R"(\bb4\b)", "before"},
    {R"(\bgr8\b)", "great"},
    {R"(\bl8r\b|\bl8er\b)", "later"},
    {R"(\bl8\b)", "late"},
    {R"(\bw8\b)", "wait"},
    {R"(\bm8\b)", "mate"},
    {R"(\bh8\b)", "hate"},
    {R"(\bstr8\b)", "straight"},
    {R"(\b4ever\b)", "forever"},
    {R"(\bany1\b)", "anyone"},
    {R"(\bsome1\b)", "someone"},
    {R"(\bevery1\b)", "everyone"},
    {R"(\bno1\b)", "no one"},
    // "me 2" ends its clause; "you 2 apples" is a count.
    {R"(\b(me|you|u) 2\b(?![0-9:.,]?[0-9])(?! *[\p{L}\p{N}]))", "$1 too"},
    {R"(\b(want|wanna|need|have|got|going|used|love|like|hate|try|trying|able|due) 2(?= (?:go|be|do|see|get|make|take|eat|come|talk|meet|call|buy|say|tell|know|work|leave|stay|help|sleep|pay|play|watch|send|bring|find|keep|give|ask|check|run|start|stop|wait|finish)\b))", "$1 to"},
    {R"((?<!at |by |till |until |before |after |around |about )\b4 (you|u|me|us|now|real|sure)\b)", "for $1"},
    {R"(\b(thanks|thx|ty|thank you|wait|waiting|looking|look|ready) 4(?= [a-z]))", "$1 for"},
    {R"((?<!\S)@(?= (?:home|work|school|the|my|your|his|her|our|their|noon|night|[0-9])))", "at"},
    {R"((?<=\s)@(?=\s))", "at"},
}};

}  // namespace

std::string open(std::string_view text) {
    std::string out(text);
    for (const Rewrite& r : koreanShorthand) {
        if (Find::has(r.pattern, out)) out = Find::replace(r.pattern, out, r.templ);
    }
    if (Find::has(what.pattern, out)) out = Find::replace(what.pattern, out, what.templ);
    for (const Rewrite& r : englishShorthand) {
        if (Find::has(r.pattern, out)) out = Find::replace(r.pattern, out, r.templ);
    }
    return out;
}

}  // namespace velmoran::Prompts
