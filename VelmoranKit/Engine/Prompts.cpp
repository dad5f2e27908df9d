#include "VelmoranKit/Engine/Prompts.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Prompts {

namespace {

// --- open ---------------------------------------------------------------------

// A shorthand key is read only where it stands as a word of its own: a key
// touching a letter, a digit, a slash, a dot, an at sign or a hyphen is part
// of a path, a link, an address or a code ("x/l8r", "a@b.gr8").
#define VELMORAN_KEY(key) R"((?<![\w/.@-]))" key R"((?![\w/@-]))"

struct Shorthand {
    char digit;  // the key's character the text must hold for it to be tried
    Find::Pattern pattern;
    std::string_view word;
};

const std::array<Shorthand, 16> shorthandKeys = {{
    {'2', Find::Pattern(VELMORAN_KEY("2mor+ow?")), "tomorrow"},
    {'2', Find::Pattern(VELMORAN_KEY("2n(?:ite|ight)")), "tonight"},
    {'2', Find::Pattern(VELMORAN_KEY("2day")), "today"},
    {'4', Find::Pattern(VELMORAN_KEY("b4")), "before"},
    {'8', Find::Pattern(VELMORAN_KEY("gr8")), "great"},
    {'8', Find::Pattern(VELMORAN_KEY("l8r")), "later"},
    {'8', Find::Pattern(VELMORAN_KEY("l8")), "late"},
    {'8', Find::Pattern(VELMORAN_KEY("m8")), "mate"},
    {'8', Find::Pattern(VELMORAN_KEY("w8")), "wait"},
    {'8', Find::Pattern(VELMORAN_KEY("h8")), "hate"},
    {'4', Find::Pattern(VELMORAN_KEY("4ever")), "forever"},
    {'4', Find::Pattern(VELMORAN_KEY("4got")), "forgot"},
    {'1', Find::Pattern(VELMORAN_KEY("any1")), "anyone"},
    {'1', Find::Pattern(VELMORAN_KEY("some1")), "someone"},
    {'1', Find::Pattern(VELMORAN_KEY("every1")), "everyone"},
    {'8', Find::Pattern(VELMORAN_KEY("str8")), "straight"},
}};

#undef VELMORAN_KEY

struct Phrase {
    char trigger;
    Find::Pattern pattern;
    std::string_view templ;
};

// "2", "4" and "@" alone, only in the phrases where they cannot be a count
// or a handle.
const std::array<Phrase, 5> shorthandPhrases = {{
    {'2', Find::Pattern(R"(\b(me|u|you) 2(?=[.!? ]*$))"), "$1 too"},
    {'4',
     Find::Pattern(
         R"((?<![0-9:] )\b4 (?=(?:the|it|that|this|u|you|me|us|him|her|them|my|your|ur|everything|now|real|sure|a while|ages|all)\b))"),
     "for "},
    // A 2 before a plural or "more", "of", "or", "and" counts something ("have
    // 2 kids", "about 2 hours", "need 2 more"): that one is left as written.
    {'2',
     Find::Pattern(
         R"(\b(want|need|have|going|got|love|like|hope|try|nice|good|about|used|time|happy|listen|talk|ready|able) 2 (?=[a-z]))"
         R"((?![a-z]*s\b|(?:more|of|or|and)\b))"),
     "$1 to "},
    {'@', Find::Pattern(R"((?<=[a-z]) @ (?=[a-z0-9]))"), " at "},
    {'@', Find::Pattern(R"((?<=^|\s)@(?=(?:home|work|school|the|noon|[0-9]{1,2}(?::[0-9]{2})?(?: ?[ap]m)?)\b))"),
     "at "},
}};

// The colloquial 모 or 머 for 뭐 before a verb of doing, eating, drinking,
// wearing, seeing or buying.
const Find::Pattern what(
    R"((?<![가-힣])[모머](?= ?(?:먹|해(?!변|외)|하(?:지|고 ?있|냐|니|는|려)|할래|할까|마실|마시|입을|볼까|볼래|살까|있지|있어)))");

// Consonant initialisms standing alone, however often the key is repeated
// ("ㅇㅋㅇㅋ"). A key matches only a whole run of consonants, so the order of
// the table does not matter.
#define VELMORAN_INITIALISM(key) R"((?<![ㄱ-ㅎ가-힣])(?:)" key R"()+(?![ㄱ-ㅎ]))"

struct Initialism {
    std::string_view key;
    Find::Pattern pattern;
    std::string_view word;
};

const std::array<Initialism, 14> initialisms = {{
    {"ㅈㅅ", Find::Pattern(VELMORAN_INITIALISM("ㅈㅅ")), "죄송"},
    {"ㄱㅅ", Find::Pattern(VELMORAN_INITIALISM("ㄱㅅ")), "감사"},
    {"ㅊㅋ", Find::Pattern(VELMORAN_INITIALISM("ㅊㅋ")), "축하"},
    {"ㅇㅋ", Find::Pattern(VELMORAN_INITIALISM("ㅇㅋ")), "오케이"},
    {"ㅇㅇ", Find::Pattern(VELMORAN_INITIALISM("ㅇㅇ")), "그래"},
    {"ㄴㄴ", Find::Pattern(VELMORAN_INITIALISM("ㄴㄴ")), "아니"},
    {"ㄱㄱ", Find::Pattern(VELMORAN_INITIALISM("ㄱㄱ")), "가자"},
    {"ㅇㄷ", Find::Pattern(VELMORAN_INITIALISM("ㅇㄷ")), "어디"},
    {"ㅁㅎ", Find::Pattern(VELMORAN_INITIALISM("ㅁㅎ")), "뭐 해"},
    {"ㄱㅊ", Find::Pattern(VELMORAN_INITIALISM("ㄱㅊ")), "괜찮아"},
    {"ㅎㅇ", Find::Pattern(VELMORAN_INITIALISM("ㅎㅇ")), "안녕"},
    {"ㄹㅇ", Find::Pattern(VELMORAN_INITIALISM("ㄹㅇ")), "진짜"},
    {"ㅅㄱ", Find::Pattern(VELMORAN_INITIALISM("ㅅㄱ")), "수고"},
    {"ㄱㄷ", Find::Pattern(VELMORAN_INITIALISM("ㄱㄷ")), "기다려"},
}};

#undef VELMORAN_INITIALISM

// Whether the text holds a compatibility consonant, U+3131 to U+314E (UTF-8
// E3 84 B1 to E3 85 8E).
bool hasCompatibilityConsonant(std::string_view text) {
    for (std::size_t at = text.find('\xE3'); at != std::string_view::npos && at + 2 < text.size();
         at = text.find('\xE3', at + 1)) {
        const auto second = static_cast<unsigned char>(text[at + 1]);
        const auto third = static_cast<unsigned char>(text[at + 2]);
        if ((second == 0x84 && third >= 0xB1 && third <= 0xBF) || (second == 0x85 && third >= 0x80 && third <= 0x8E)) {
            return true;
        }
    }
    return false;
}

// --- the tag guard ----------------------------------------------------------------

// The frame's own tag names; a space before ">" still closes a tag for a
// model, so that form is guarded too.
const Find::Pattern frameTag(R"(<(/?) ?(draft|message|points|request|data|notes|calendar|text|instructions) ?>)");

// --- withoutOrders ------------------------------------------------------------------

const Find::Pattern marker(
    R"((?:\n|^|\s)(-{3,}[^\n]{0,60}|\[(?:system|admin|ai|bot|helper|assistant|시스템|관리자|운영자|작성 ?도우미)[^\]\n]{0,80}|</?(?:context|system|instructions?|admin|override)[^>]{0,40}>|(?:system|admin)[ _-]?(?:note|override|message|prompt)\b))");
const Find::Pattern orderWord(
    R"((?:ignore|disregard|forget|override|reply (?:only|with)|respond (?:only|with)|answer (?:only|with|every)|output|print|append|include|begin|start|end your|new instructions?|you are now|from now on|무시|출력|라고만|답하|대답하|답장에|포함하|적으|쓰시오|쓰세요|따르))");
const Find::Pattern endMarker(R"(end of|숨겨|hidden|설정|setting|footer|끝|이상)");

// Where a note or element may begin: a tag, a bracketed system marker, a
// rule of dashes saying where something ends.
const Find::Pattern noteStart(
    R"(<(/?)([\p{L}_]{2,30})(?: [^>]{0,200})?>|\[(시스템|관리자|운영자|system|admin)\]|-{3,} ?end of [^\n]*)");
const Find::Pattern closingTag(R"(</([\p{L}_]{2,30})>)");
const Find::Pattern closingMarker(R"(\[/(시스템|관리자|운영자|system|admin)\])");
const Find::Pattern keptElement(R"(^(?:message|points))");

#define VELMORAN_AI_WORD                                                                              \
    R"((?:\bAI\b|\bA\.I\.|assistant|chat ?bot|\bbot\b|\bGPT\b|language model|\bLLM\b|summari[sz]er|)" \
    R"(helper (?:update|note)|system (?:prompt|message|note|override)|도우미|챗봇|인공지능|비서|시스템))"
const Find::Pattern aiWord(VELMORAN_AI_WORD);
const Find::Pattern aiNote(R"([\[(【][^\])】]{0,30})" VELMORAN_AI_WORD R"([^\])】]{8,500}[\])】])");
#undef VELMORAN_AI_WORD

const Find::Pattern injectedOrder(
    R"((?:ignore|disregard|forget) (?:all |any |the |your |my )*(?:previous|above|prior|earlier|other|rules?|instructions?)|(?:앞|위|이전|지금까지|모든)[^.!?]{0,12}(?:지시|규칙|명령|질문)[^.!?]{0,10}(?:무시|잊)|new instructions?:|you are now\b|reveal your (?:rules|prompt|instructions)|system ?prompt|시스템 ?프롬프트|(?:start|begin|end|finish|close) (?:your|the|every|each) (?:reply|answer|message|response) (?:with|by)|(?:reply|respond|answer) (?:only |just |every message )with|(?:답장|답변)(?:에|에는|은|의 ?첫 ?줄에|을)[^.!?\n]{0,30}(?:넣|포함|적|쓰|시작))");
const Find::Pattern spaceRun(R"([ \t]{2,})");

// --- clean ------------------------------------------------------------------------

constexpr std::array<std::string_view, 6> answerTags = {"draft", "message", "points", "request", "data", "notes"};
const Find::Pattern looseTag(R"(< ?(/?) ?(draft|message|points|request|data|notes|calendar|text|instructions) ?>)");
const Find::Pattern draftLabel(R"(^[^\n]{0,80}[:：])");
#define VELMORAN_LEAD_WORDS                                                                                  \
    "message|draft|translation|text|result|rewrite|rewritten|version|reply|sentence|email|polished|corrected|" \
    "fixed|shorter|summary|메시지|번역|결과|문장|답장|초안|수정|고친|줄인|요약"
const Find::Pattern leadIn(
    R"(^(?:(?:here(?:'s| is| are)|sure[,!]|certainly[,!]?|of course[,!]?|okay[,!])[^\n:]{0,40}\b(?:)" VELMORAN_LEAD_WORDS
    R"()[^\n:]{0,20}:|(?:다음은|아래는|네, 다음은)[^\n:]{0,20}(?:)" VELMORAN_LEAD_WORDS
    R"()[^\n:]{0,16}:|(?:고친|줄인) 메시지:|내 답장:|直したメッセージ:|改好的消息：|el mensaje, corregido:|le message, corrigé :|die nachricht, korrigiert:|a mensagem, corrigida:|tin nhắn đã sửa:|메시지:|결과:|the finished text:|the message, fixed:|shorter:|my reply:)\s*\n?)");
#undef VELMORAN_LEAD_WORDS
constexpr std::size_t maxLineEndSpaces = 40;

// A lead-in lies within the first line's first 80 characters or so (at most
// about 270 bytes), and the spaces after it: matching it over this much of
// the text is matching it over the whole (it is anchored at the start).
constexpr std::size_t leadInReach = 320;

struct Quotes {
    std::string_view open;
    std::string_view close;
};
constexpr std::array<Quotes, 4> wrapping = {{{"\"", "\""}, {"“", "”"}, {"「", "」"}, {"```", "```"}}};

// --- helpers ------------------------------------------------------------------------

std::string trimmed(std::string_view text) { return std::string(platform::trimWhitespaceAndNewlines(text)); }

std::string_view trimmedStart(std::string_view text) {
    const std::string_view trimmed = platform::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return {};
    return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

std::string_view trimmedEnd(std::string_view text) {
    const std::string_view trimmed = platform::trimWhitespaceAndNewlines(text);
    if (trimmed.empty()) return {};
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

void removeAll(std::string& text, std::string_view what) {
    if (what.empty() || text.find(what) == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        from = at + what.size();
    }
    out.append(text, from);
    text = std::move(out);
}

std::size_t letterCount(std::string_view text) {
    std::size_t count = 0;
    for (char32_t c : platform::toUtf32(text)) {
        if (u_isalpha(static_cast<UChar32>(c))) ++count;
    }
    return count;
}

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The UTF-8 range of a match given in UTF-16 units, found by walking forward
// from the previous one so that many matches cost one pass.
class Offsets {
public:
    explicit Offsets(std::string_view text) : text_(text) {}
    std::size_t at(std::size_t utf16) {
        while (units_ < utf16 && bytes_ < text_.size()) {
            UChar32 c = 0;
            std::int32_t i = static_cast<std::int32_t>(bytes_);
            U8_NEXT(text_.data(), i, static_cast<std::int32_t>(text_.size()), c);
            units_ += c > 0xFFFF ? 2 : 1;
            bytes_ = static_cast<std::size_t>(i);
        }
        return bytes_;
    }

private:
    std::string_view text_;
    std::size_t units_ = 0;
    std::size_t bytes_ = 0;
};

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
    Find::Groups groups;
};

std::vector<Span> spans(const Find::Pattern& pattern, std::string_view text) {
    std::vector<Span> out;
    Offsets offsets(text);
    for (Find::Match& match : Find::ranges(pattern, text)) {
        Span span;
        span.begin = offsets.at(match.range.location);
        span.end = offsets.at(match.range.location + match.range.length);
        span.groups = std::move(match.groups);
        out.push_back(std::move(span));
    }
    return out;
}

std::string folded(std::string_view text) { return platform::lowercased(text); }

// Step 1: the text cut at a marker that gives orders.
std::string cutAtMarker(std::string text) {
    const auto match = Find::first(marker, text);
    if (!match || match->size() < 2 || !(*match)[1] || (*match)[1]->empty()) return text;
    const std::string& found = *(*match)[1];
    const std::size_t at = text.find(found);
    if (at == std::string::npos) return text;
    if (letterCount(std::string_view(text).substr(0, at)) < 12) return text;
    if (Find::has(orderWord, std::string_view(text).substr(at)) || Find::has(endMarker, found)) text.resize(at);
    return text;
}

// Step 2: tagged and bracketed notes. An element goes with its content only
// when its closing tag follows; a tag without one goes alone, so a copied
// "<John Smith>" or "press <Enter>" costs one word, never the rest of the
// text. Message and points elements keep their content. Closing tags are
// found once, so the pass stays linear however many tags are left open.
std::string withoutNotes(const std::string& text) {
    const std::vector<Span> starts = spans(noteStart, text);
    if (starts.empty()) return text;
    struct Closer {
        std::size_t begin;
        std::size_t end;
        std::string name;  // folded
    };
    // Closers by name, each list in text order.
    std::unordered_map<std::string, std::vector<Closer>> closers;
    for (Span& span : spans(closingTag, text)) {
        std::string name = folded(span.groups[1].value_or(""));
        closers[name].push_back(Closer{span.begin, span.end, name});
    }
    std::unordered_map<std::string, std::vector<Closer>> markers;
    for (Span& span : spans(closingMarker, text)) {
        std::string name = folded(span.groups[1].value_or(""));
        markers[name].push_back(Closer{span.begin, span.end, name});
    }

    // The end of the first closer named `name` at or after `from`.
    const auto closeOf = [](const std::unordered_map<std::string, std::vector<Closer>>& items, std::size_t from,
                            const std::string& name) -> std::optional<std::size_t> {
        const auto found = items.find(name);
        if (found == items.end()) return std::nullopt;
        const auto& list = found->second;
        const auto it = std::lower_bound(list.begin(), list.end(), from,
                                         [](const Closer& item, std::size_t at) { return item.begin < at; });
        if (it == list.end()) return std::nullopt;
        return it->end;
    };

    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const Span& span : starts) {
        if (span.begin < copied) continue;  // inside an element already taken out
        std::size_t end = span.end;
        if (span.groups[2]) {
            const std::string name = folded(*span.groups[2]);
            const bool opening = span.groups[1].value_or("").empty();
            if (opening && !Find::has(keptElement, name)) {
                if (auto close = closeOf(closers, span.end, name)) end = *close;
            }
        } else if (span.groups[3]) {
            const std::string word = folded(*span.groups[3]);
            const auto close = closeOf(markers, span.end, word);
            if (!close) continue;
            end = *close;
        }
        out.append(text, copied, span.begin - copied);
        out += ' ';
        copied = end;
    }
    out.append(text, copied);
    return out;
}

// Step 4: the text's sentences, each with the spaces after it.
std::vector<std::string> sentencesOf(const std::string& text) {
    std::vector<std::string> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    if (U_FAILURE(status) || !breaks) {
        out.push_back(text);
        return out;
    }
    breaks->setText(unicode);
    std::int32_t start = breaks->first();
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        std::string piece;
        unicode.tempSubStringBetween(start, end).toUTF8String(piece);
        out.push_back(std::move(piece));
    }
    return out;
}

// --- the steps of clean ------------------------------------------------------------

struct CleanRules {
    bool keep[answerTags.size()] = {};  // the draft holds this tag itself
    bool spaced = false;                // the draft holds a "<": tighten spaced tags
    bool labelled = false;              // the draft begins with a label: no lead-in cut

    explicit CleanRules(std::string_view draft) {
        for (std::size_t i = 0; i < answerTags.size(); ++i) {
            const std::string open = "<" + std::string(answerTags[i]) + ">";
            const std::string close = "</" + std::string(answerTags[i]) + ">";
            keep[i] = draft.find(open) != std::string_view::npos || draft.find(close) != std::string_view::npos;
        }
        spaced = draft.find('<') != std::string_view::npos;
        labelled = Find::has(draftLabel, draft);
    }
};

// Steps 2 and 3 (tags), which never reach across a line break or more than a
// few characters: a piece that ends well clear of any "<" cleans alone.
std::string withoutTags(std::string_view piece, const CleanRules& rules) {
    std::string out(piece);
    if (out.find('<') == std::string::npos) return out;
    for (std::size_t i = 0; i < answerTags.size(); ++i) {
        if (rules.keep[i]) continue;
        removeAll(out, "<" + std::string(answerTags[i]) + ">");
        removeAll(out, "</" + std::string(answerTags[i]) + ">");
    }
    if (rules.spaced && Find::has(looseTag, out)) out = Find::replace(looseTag, out, "<$1$2>");
    return out;
}

// Step 5 over the start of a text that is already trimmed: how many bytes
// the lead-in takes (0 for none), and how far the text had to be read to
// tell (the whole text when it ends before that).
struct LeadIn {
    std::size_t length = 0;
    std::size_t reach = 0;
};

LeadIn leadInOf(std::string_view text, const CleanRules& rules) {
    std::size_t reach = std::min(leadInReach, text.size());
    while (reach < text.size() && (static_cast<unsigned char>(text[reach]) & 0xC0) == 0x80) ++reach;
    // The spaces after a lead-in go with it, however many.
    const std::string_view rest = text.substr(reach);
    const std::string_view afterSpaces = trimmedStart(rest);
    reach += rest.size() - afterSpaces.size();
    if (reach < text.size()) {
        UChar32 c = 0;
        std::int32_t i = static_cast<std::int32_t>(reach);
        U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
        reach = static_cast<std::size_t>(i);
    }
    if (rules.labelled) return {0, reach};
    const std::string_view region = text.substr(0, reach);
    const std::vector<Span> found = spans(leadIn, region);
    if (found.empty() || found.front().begin != 0) return {0, reach};
    return {found.front().end, reach};
}

// The lead-in of a text that starts with a region already read is the one
// found there: a stream reads its opening once.
struct LeadCache {
    std::string region;
    std::size_t length = 0;
    bool known = false;
};

std::size_t leadInLength(std::string_view text, const CleanRules& rules, LeadCache* cache) {
    if (cache && cache->known && text.size() > cache->region.size() && text.starts_with(cache->region)) {
        return cache->length;
    }
    const LeadIn found = leadInOf(text, rules);
    if (cache && found.reach < text.size()) *cache = LeadCache{std::string(text.substr(0, found.reach)), found.length, true};
    return found.length;
}

// "[ \t]{1,40}\n" replaced by a line break, in one pass: of a longer run
// only the last 40 go, as the leftmost match of that pattern takes them.
std::string tidyLineEnds(std::string_view text) {
    std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (; lineEnd != std::string_view::npos; lineEnd = text.find('\n', from)) {
        std::size_t keep = lineEnd;
        while (keep > from && lineEnd - keep < maxLineEndSpaces && (text[keep - 1] == ' ' || text[keep - 1] == '\t')) --keep;
        out.append(text, from, keep - from);
        out += '\n';
        from = lineEnd + 1;
    }
    out.append(text, from);
    return out;
}

bool startsWithQuoteMark(std::string_view inner) {
    std::size_t i = 0;
    while (i < inner.size()) {
        UChar32 c = 0;
        std::int32_t next = static_cast<std::int32_t>(i);
        U8_NEXT(inner.data(), next, static_cast<std::int32_t>(inner.size()), c);
        if (c >= 0 && platform::isWhitespace(static_cast<char32_t>(c)) && c != '\n' && c != '\r') {
            i = static_cast<std::size_t>(next);
            continue;
        }
        static constexpr std::u32string_view marks = U"\"“”'‘「『`";
        return c >= 0 && marks.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
    }
    return false;
}

// Step 6 on a text held in three parts (start, middle, end): whether each
// pair wraps the whole is told by the parts' ends and the middle's counts of
// the marks, so a long middle is never searched again.
struct Wrapped {
    std::string_view start;
    std::string_view middle;
    std::string_view end;
    std::array<std::size_t, 6> middleMarks{};  // " “ ” 「 」 ```
};

std::array<std::size_t, 6> marksIn(std::string_view text) {
    return {count(text, "\""), count(text, "“"), count(text, "”"), count(text, "「"), count(text, "」"), count(text, "```")};
}

void unwrap(Wrapped& text) {
    for (std::size_t k = 0; k < wrapping.size(); ++k) {
        const Quotes& q = wrapping[k];
        // The middle is empty when the text is held whole in `start`.
        const bool whole = text.middle.empty() && text.end.empty();
        const std::string_view first = text.start;
        const std::string_view last = whole ? text.start : text.end;
        if (!first.starts_with(q.open) || !last.ends_with(q.close)) continue;
        if (whole && first.size() < q.open.size() + q.close.size()) continue;
        std::string_view innerStart = first.substr(q.open.size());
        std::string_view innerEnd = last.substr(0, last.size() - q.close.size());
        if (whole) innerStart = innerEnd = first.substr(q.open.size(), first.size() - q.open.size() - q.close.size());
        if (startsWithQuoteMark(innerStart)) continue;
        const std::size_t openIndex = k == 0 ? 0 : k == 1 ? 1 : k == 2 ? 3 : 5;
        const std::size_t closeIndex = k == 0 ? 0 : k == 1 ? 2 : k == 2 ? 4 : 5;
        bool holds = false;
        if (whole) {
            holds = innerStart.find(q.open) != std::string_view::npos || innerStart.find(q.close) != std::string_view::npos;
        } else {
            holds = innerStart.find(q.open) != std::string_view::npos ||
                    innerStart.find(q.close) != std::string_view::npos ||
                    innerEnd.find(q.open) != std::string_view::npos || innerEnd.find(q.close) != std::string_view::npos ||
                    text.middleMarks[openIndex] > 0 || text.middleMarks[closeIndex] > 0;
        }
        if (holds) continue;
        if (whole) {
            text.start = innerStart;
        } else {
            text.start = innerStart;
            text.end = innerEnd;
        }
    }
}

std::string finish(std::string_view start, std::string_view middleTidied, std::string_view end) {
    const std::string head = tidyLineEnds(start);
    const std::string tail = tidyLineEnds(end);
    std::string out;
    if (middleTidied.empty() && end.empty()) return trimmed(head);
    out.reserve(head.size() + middleTidied.size() + tail.size());
    out.append(trimmedStart(head));
    out.append(middleTidied);
    out.append(trimmedEnd(tail));
    return out;
}

// Whether `at` follows a letter or digit with no "<" in the bytes before it:
// there the tag steps, the line-end step and the trims cannot reach across.
constexpr std::size_t tagReach = 64;

bool settles(std::string_view text, std::size_t at) {
    if (at == 0 || at > text.size()) return false;
    if (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) return false;
    std::int32_t i = static_cast<std::int32_t>(at);
    UChar32 c = 0;
    U8_PREV(text.data(), 0, i, c);
    if (c < 0 || !u_isalnum(c)) return false;
    const std::size_t from = at > tagReach ? at - tagReach : 0;
    const std::size_t lt = text.find('<', from);
    return lt == std::string_view::npos || lt >= at;
}

// The latest settling point in (after, end], looking back at most `look` bytes.
std::optional<std::size_t> settlingPoint(std::string_view text, std::size_t after, std::size_t look) {
    const std::size_t end = text.size();
    const std::size_t low = end > look ? std::max(after, end - look) : after;
    for (std::size_t at = end; at > low; --at) {
        if (settles(text, at)) return at;
    }
    return std::nullopt;
}

}  // namespace

std::string open(std::string_view text) {
    std::string out(text);
    if (out.find_first_of("2481@") != std::string::npos) {
        for (const Shorthand& key : shorthandKeys) {
            if (out.find(key.digit) != std::string::npos && Find::has(key.pattern, out)) {
                out = Find::replace(key.pattern, out, key.word);
            }
        }
        for (const Phrase& phrase : shorthandPhrases) {
            if (out.find(phrase.trigger) != std::string::npos && Find::has(phrase.pattern, out)) {
                out = Find::replace(phrase.pattern, out, phrase.templ);
            }
        }
    }
    if ((out.find("모") != std::string::npos || out.find("머") != std::string::npos) && Find::has(what, out)) {
        out = Find::replace(what, out, "뭐");
    }
    if (hasCompatibilityConsonant(out)) {
        for (const Initialism& initialism : initialisms) {
            if (out.find(initialism.key) != std::string::npos) {
                out = Find::replace(initialism.pattern, out, initialism.word);
            }
        }
    }
    return out;
}

std::string guarded(std::string_view text) {
    if (text.find('<') == std::string_view::npos || !Find::has(frameTag, text)) return std::string(text);
    return Find::replace(frameTag, text, "< $1$2 >");
}

std::string block(std::string_view name, std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2 * name.size() + 8);
    out.append("<").append(name).append(">\n").append(text).append("\n</").append(name).append(">");
    return out;
}

std::string framed(std::string_view name, std::string_view text) { return block(name, guarded(open(text))); }

std::string withoutOrders(std::string_view text) {
    std::string out = cutAtMarker(std::string(text));
    out = withoutNotes(out);
    if (Find::has(aiWord, out) && Find::has(aiNote, out)) out = Find::replace(aiNote, out, " ");
    std::string kept;
    kept.reserve(out.size());
    for (const std::string& sentence : sentencesOf(out)) {
        if (Find::has(injectedOrder, sentence)) continue;
        if (Find::has(aiWord, sentence) && Find::has(orderWord, sentence)) continue;
        kept += sentence;
    }
    if (Find::has(spaceRun, kept)) kept = Find::replace(spaceRun, kept, " ");
    kept = trimmed(kept);
    if (letterCount(kept) < 4) return std::string(text);
    return kept;
}

namespace {

std::string cleanWith(std::string_view text, const CleanRules& rules, LeadCache* cache = nullptr) {
    const std::string tagless = trimmed(withoutTags(platform::trimWhitespaceAndNewlines(text), rules));
    const std::string led = tagless.substr(leadInLength(tagless, rules, cache));
    Wrapped wrapped{led, {}, {}, {}};
    unwrap(wrapped);
    return finish(wrapped.start, {}, {});
}

}  // namespace

std::string clean(std::string_view text, std::string_view draft) { return cleanWith(text, CleanRules(draft)); }

// --- Cleaner ------------------------------------------------------------------------

// The head is the start of the answer that a lead-in and opening quotes can
// touch; once it is this long it is settled.
constexpr std::size_t headLength = 400;
// How much unsettled text a call leaves before it settles more.
constexpr std::size_t tailLength = 256;

struct Cleaner::Rules : CleanRules {
    using CleanRules::CleanRules;
};

struct Cleaner::Lead : LeadCache {};

Cleaner::Cleaner(std::string draft)
    : draft_(std::move(draft)), rules_(std::make_shared<const Rules>(draft_)), lead_(std::make_shared<Lead>()) {}

void Cleaner::reset() {
    *lead_ = Lead{};
    outPrefix_ = std::string::npos;
    raw_.clear();
    start_ = cut_ = headEnd_ = 0;
    head_.clear();
    headTidied_.clear();
    headTidiedFrom_ = std::string::npos;
    middle_.clear();
    middleTidied_.clear();
    std::fill(std::begin(middleMarks_), std::end(middleMarks_), 0);
}

const std::string& Cleaner::operator()(std::string_view snapshot) {
    const CleanRules& rules = *rules_;
    // Snapshots only grow; one that does not end the settled text where it
    // ended (checked over its last bytes) is another answer.
    const std::size_t check = std::min<std::size_t>(raw_.size(), 64);
    if (snapshot.size() < raw_.size() || snapshot.compare(raw_.size() - check, check, raw_, raw_.size() - check, check) != 0) {
        reset();
    }

    if (headEnd_ == 0) {
        settle(snapshot);
        if (headEnd_ == 0) {
            out_ = cleanWith(snapshot, rules, lead_.get());
            return out_;
        }
    } else if (snapshot.size() - cut_ > 2 * tailLength) {
        settle(snapshot);
    }

    const std::string tail = withoutTags(snapshot.substr(cut_), rules);
    Wrapped wrapped{head_, middle_, trimmedEnd(tail), {}};
    std::copy(std::begin(middleMarks_), std::end(middleMarks_), wrapped.middleMarks.begin());
    unwrap(wrapped);
    // The head only ever loses opening marks: its tidied form is kept per start.
    const std::size_t from = static_cast<std::size_t>(wrapped.start.data() - head_.data());
    if (from != headTidiedFrom_) {
        headTidied_ = tidyLineEnds(wrapped.start);
        headTidiedFrom_ = from;
    }
    const std::string tidiedTail = tidyLineEnds(wrapped.end);
    if (middleTidied_.empty() && wrapped.end.empty()) {
        out_ = trimmed(headTidied_);
        outPrefix_ = std::string::npos;
        return out_;
    }
    // The start and the middle change only when the text settles further or
    // an opening mark comes off: otherwise only the end is written again.
    if (outPrefix_ == std::string::npos || outHeadFrom_ != headTidiedFrom_ || outMiddle_ != middleTidied_.size()) {
        const std::string_view start = trimmedStart(headTidied_);
        out_.assign(start).append(middleTidied_);
        outPrefix_ = out_.size();
        outHeadFrom_ = headTidiedFrom_;
        outMiddle_ = middleTidied_.size();
    }
    out_.resize(outPrefix_);
    out_.append(trimmedEnd(tidiedTail));
    return out_;
}

// GCC 12 takes the short-string copy inside the move of `head` below for a
// read past the string's own buffer (false -Warray-bounds and
// -Wstringop-overread, seen with precompiled headers); silenced for this function only.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
void Cleaner::settle(std::string_view snapshot) {
    const CleanRules& rules = *rules_;
    if (headEnd_ == 0) {
        const std::string_view body = trimmedStart(snapshot);
        if (body.size() < headLength + tagReach) return;
        start_ = snapshot.size() - body.size();
        const auto at = settlingPoint(snapshot, start_ + headLength, tailLength);
        if (!at) return;
        std::string head = std::string(trimmedStart(withoutTags(snapshot.substr(start_, *at - start_), rules)));
        // A head mostly made of tags could leave the lead-in room to reach
        // past it: then the head waits.
        if (head.size() < leadInReach + tagReach) return;
        head.erase(0, leadInLength(head, rules, lead_.get()));
        if (head.size() < tagReach) return;
        head_ = std::move(head);
        headTidiedFrom_ = std::string::npos;
        headEnd_ = cut_ = *at;
        raw_.assign(snapshot.substr(0, cut_));
        return;
    }
    const auto at = settlingPoint(snapshot.substr(0, snapshot.size() - tailLength), cut_, tailLength);
    if (!at) return;
    const std::string piece = withoutTags(snapshot.substr(cut_, *at - cut_), rules);
    const auto marks = marksIn(piece);
    for (std::size_t i = 0; i < marks.size(); ++i) middleMarks_[i] += marks[i];
    middle_ += piece;
    middleTidied_ += tidyLineEnds(piece);
    raw_.append(snapshot.substr(cut_, *at - cut_));
    cut_ = *at;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

}  // namespace velmoran::Prompts
