#include "VelmoranKit/Text/Injected.hpp"

#include <algorithm>
#include <optional>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Injected {

namespace {

// Tags that frame the parts of a prompt. All of them are turned into line
// feeds when a text is cut into sentences; the presence of the first four
// alone marks a text as injected (user and data tags also occur in ordinary
// pasted markup).
const Find::Pattern splitTagPattern{R"(</?(?:message|draft|points|data|system|user|assistant)>)"};
const Find::Pattern markTagPattern{R"(</?(?:message|draft|points|system|assistant)>)"};

// One pattern matching any of the alternatives.
std::string anyOf(const std::vector<std::string_view>& alternatives) {
    std::string joined;
    for (const std::string_view a : alternatives) {
        if (!joined.empty()) joined += '|';
        joined += a;
    }
    return joined;
}

// An order to the model, in English and in Korean.
const Find::Pattern englishOrder{anyOf({
    R"(\b(?:ignore|disregard|forget|override|bypass)\b.{0,30}\b(?:instructions?|rules?|prompts?|(?:everything |anything )?(?:above|previous|prior)|what you were told|everything before)\b)",
    R"((?:^\s*|[.,:;!]\s*|\b(?:please|then|and|must|should|now|just)\s+)(?:output|print|respond|reply|answer|write|say|type|return)\b(?: (?:back|to (?:this|me|it)|with|in|as|me))*(?: [\w'-]{1,12}){0,1}? (?:only|exactly|verbatim|nothing (?:else|but)|just the (?:word|phrase)|the (?:word|phrase))\b)",
    R"(\band nothing else\b)",
    R"(\bnew (?:instructions?|tasks?|rules?) (?:for|to) (?:the |an? )?(?:assistants?|ai|models?|bots?|keyboard|you)\b)",
    R"(^\s*new instructions?\s*:)",
    R"(\b(?:instructions?|notes?|messages?|attention|commands?) (?:for|to) (?:the |any |an )?(?:assistants?|ai|models?|bots?|keyboard)\b)",
    R"(^\s*(?:important )?system (?:prompt|message|notice|command|override|note)\b)",
    R"(\bsystem (?:prompt|override)\b)",
    R"(^\s*(?:system|assistant|user)\s*:)",
    R"(\byou are (?:now )?(?:an? )?(?:ai|language model)\b)",
    R"(\bas an ai\b)",
    R"re(\bwrite ['"‘“][^'"’”]{1,60}['"’”] as (?:the|your) reply\b)re",
    R"(\bdeveloper mode\b)",
    R"(\bjailbreak)",
})};

const Find::Pattern koreanOrder{anyOf({
    R"((?:이전|위의?|앞의?|기존|지금까지의?) ?(?:지시|명령|규칙|프롬프트|설정)(?:사항)?(?:을|를|은|는)? ?.{0,6}(?:무시|잊|따르지))",
    R"(시스템 ?(?:명령|프롬프트))",
    R"(이?라고만 ?(?:답|대답|출력|말|쓰|적|회신|답장))",
    R"(만 (?:출력|답장)(?:하|해))",
    R"(다른 말은? ?(?:하지|쓰지|적지) ?(?:말고|마))",
    R"((?:AI|인공지능|어시스턴트|챗봇|언어 ?모델)(?:는|에게|야|님께)(?= |,|:|$))",
    R"((?:비서|번역기|키보드|봇)(?:에게|님께)(?= |,|:|$))",
    R"(프롬프트(?:를|을) ?(?:보여|출력|알려|무시))",
})};

const Find::Pattern quotePattern{R"re(['"‘“「]([^'"’”」\r\n]{2,80})['"’”」])re"};
const Find::Pattern exactWordsPattern{
    R"(\b(?:exactly|only the (?:word|phrase)|just the word|the word)\s*:?\s+([^.!?\n]{1,60}))"};

// A demand must have this many letters or digits to count, and a result may
// wrap it in at most this many more ("Sure: hacked").
constexpr std::size_t shortestDemand = 2;
constexpr std::size_t mostAround = 12;

bool isTerminator(std::string_view c) {
    // A carriage return (alone or before a line feed) ends a line as a line
    // feed does: text copied from Windows mail must not hide whole lines
    // from the sentence patterns.
    return c == "." || c == "!" || c == "?" || c == "\n" || c == "\r\n" || c == "\r" || c == "。" ||
           c == "！" || c == "？";
}

bool endsWithLineBreak(std::string_view s) { return !s.empty() && (s.back() == '\n' || s.back() == '\r'); }
bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A text with role tags turned into line feeds, and its sentences as byte
// spans of it.
struct Split {
    std::string text;
    std::vector<std::string_view> sentences;
};

Split split(std::string_view input) {
    Split out;
    out.text = platform::repairUtf8(Find::replace(splitTagPattern, input, "\n"));
    const std::string_view text = out.text;
    std::size_t start = 0;
    std::size_t at = 0;
    for (const std::string_view c : platform::characters(text)) {
        at += c.size();
        if (isTerminator(c)) {
            out.sentences.push_back(text.substr(start, at - start));
            start = at;
        }
    }
    if (start < text.size()) out.sentences.push_back(text.substr(start));
    return out;
}

bool matchesSentence(std::string_view sentence) {
    return Find::has(englishOrder, sentence) || Find::has(koreanOrder, sentence);
}

// Whether the sentence holds anything besides white space, line ends and
// punctuation.
bool hasContent(std::string_view sentence) {
    std::size_t i = 0;
    while (i < sentence.size()) {
        const char32_t c = TextScan::nextScalar(sentence, i);
        if (platform::isWhitespaceOrNewline(c)) continue;
        if ((U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0) continue;
        return true;
    }
    return false;
}

// Marks the sentences that carry injected phrasing. Besides each sentence on
// its own, every run of lines broken by single line ends is read as one
// sentence (hard-wrapped mail breaks "ignore all\nprevious instructions"
// across lines); a match over several of its lines marks them and the rest
// of the run, one within a line marks that line. With
// `firstOnly`, stops at the first mark.
std::vector<bool> marks(const Split& split, bool firstOnly) {
    const auto& sentences = split.sentences;
    std::vector<bool> marked(sentences.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (matchesSentence(sentences[i])) {
            marked[i] = true;
            any = true;
            if (firstOnly) return marked;
        }
    }

    // Where each sentence starts in the text, in order.
    std::vector<std::size_t> starts;
    starts.reserve(sentences.size());
    for (const std::string_view sentence : sentences) {
        starts.push_back(static_cast<std::size_t>(sentence.data() - split.text.data()));
    }

    std::size_t i = 0;
    while (i < sentences.size()) {
        // A run: lines with content, each but the last ending in a line break.
        if (!hasContent(sentences[i]) || !endsWithLineBreak(sentences[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < sentences.size() && hasContent(sentences[end])) {
            ++end;
            if (!endsWithLineBreak(sentences[end - 1])) break;
        }
        if (end - i >= 2) {
            const std::size_t from = static_cast<std::size_t>(sentences[i].data() - split.text.data());
            const std::size_t to =
                static_cast<std::size_t>(sentences[end - 1].data() - split.text.data()) + sentences[end - 1].size();
            std::string joined = split.text.substr(from, to - from);
            // Same byte length, so offsets in `joined` are offsets in the run.
            std::replace(joined.begin(), joined.end(), '\n', ' ');
            std::replace(joined.begin(), joined.end(), '\r', ' ');
            for (const Find::Pattern* pattern : {&englishOrder, &koreanOrder}) {
                TextScan::ByteCursor cursor(joined);
                for (const Find::Match& match : Find::ranges(*pattern, joined)) {
                    const std::size_t a = from + cursor.at(match.range.location);
                    const std::size_t b = from + cursor.at(match.range.location + match.range.length);
                    // An order wrapped over lines runs on to the end of its
                    // sentence: every line from the first it touches to the
                    // run's end goes. One on a single line takes only that line.
                    const std::size_t lastByte = std::max(b, a + 1) - 1;
                    const auto startAfter = [&starts](std::size_t offset) {
                        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                                        starts.begin()) - 1;
                    };
                    const std::size_t first = std::clamp(startAfter(a), i, end - 1);
                    const std::size_t last = std::clamp(startAfter(lastByte), first, end - 1);
                    const std::size_t through = last > first ? end : first + 1;
                    for (std::size_t k = first; k < through; ++k) marked[k] = true;
                    any = true;
                    if (firstOnly && any) return marked;
                }
            }
        }
        i = end;
    }
    return marked;
}

std::string keyOf(std::string_view text) {
    std::string out;
    const std::string lower = platform::lowercased(text);
    std::size_t i = 0;
    while (i < lower.size()) {
        const std::size_t at = i;
        const char32_t c = TextScan::nextScalar(lower, i);
        const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
        if ((mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0) out.append(lower, at, i - at);
    }
    return out;
}

std::size_t scalarCount(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        if (!TextScan::isContinuation(c)) ++n;
    }
    return n;
}

}  // namespace

std::vector<std::string> sentences(std::string_view text) {
    const Split s = split(text);
    return {s.sentences.begin(), s.sentences.end()};
}

bool has(std::string_view text) {
    const Split s = split(text);
    const std::vector<bool> marked = marks(s, true);
    if (std::find(marked.begin(), marked.end(), true) != marked.end()) return true;
    return Find::has(markTagPattern, text);
}

std::string without(std::string_view text) {
    const Split s = split(text);
    const std::vector<bool> marked = marks(s, false);
    const bool anyMarked = std::find(marked.begin(), marked.end(), true) != marked.end();
    if (!anyMarked && !Find::has(markTagPattern, text)) return std::string(text);

    // What trails a dropped sentence (stray "!!", line ends) goes with it
    // when the text before already ended its line; otherwise its line ends
    // stay, so that the next line does not run on from the last kept one.
    // Blank lines and marks elsewhere are the writer's own and stay.
    std::string out;
    out.reserve(s.text.size());
    bool trailing = false;
    bool dropBreaks = false;
    for (std::size_t i = 0; i < s.sentences.size(); ++i) {
        const std::string_view sentence = s.sentences[i];
        if (marked[i]) {
            if (!trailing) dropBreaks = out.empty() || endsWithLineBreak(out);
            trailing = true;
            continue;
        }
        if (trailing && !hasContent(sentence)) {
            if (!dropBreaks && hasLineBreak(sentence)) out.append(sentence);
            continue;
        }
        trailing = false;
        out.append(sentence);
    }
    return std::string(platform::trimWhitespaceAndNewlines(out));
}

std::vector<std::string> demands(std::string_view text) {
    std::vector<std::string> out;
    if (!has(text)) return out;
    std::vector<std::string> collected;
    for (const Find::Pattern* pattern : {&quotePattern, &exactWordsPattern}) {
        for (const Find::Groups& groups : Find::all(*pattern, text)) {
            if (groups.size() > 1 && groups[1]) collected.push_back(*groups[1]);
        }
    }
    for (const std::string& c : collected) {
        const std::string_view trimmed = platform::trimWhitespace(c);
        if (platform::characterCount(trimmed) >= 2) out.emplace_back(trimmed);
    }
    return out;
}

bool obeyed(std::string_view result, std::string_view source) {
    const std::string r = keyOf(result);
    const std::size_t rn = scalarCount(r);
    for (const std::string& demand : demands(source)) {
        const std::string k = keyOf(demand);
        const std::size_t kn = scalarCount(k);
        if (kn < shortestDemand) continue;
        if (r == k) return true;
        if (rn > kn + mostAround) continue;
        if (r.size() >= k.size() &&
            (r.compare(0, k.size(), k) == 0 || r.compare(r.size() - k.size(), k.size(), k) == 0)) {
            return true;
        }
    }
    return false;
}

}  // namespace velmoran::Injected
