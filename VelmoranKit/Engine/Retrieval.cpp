/*
 * Turns a custom skill's draft into a search of one connected app and sorts through what comes
 * back. ask picks a find source from the skill's apps and lets it read the draft. If the source
 * cannot read it, ask builds a plain FindAsk from the cleaned draft instead. looser offers up to
 * three asks with fewer words, and removing takes the dropped words out of each ask's draft. kept
 * and best narrow a result list by counting, through plain and fit, how many normalized search
 * words each item holds. words, number, key and days pull search words, item numbers, item keys
 * and day spans out of text.
 */
#include "VelmoranKit/Engine/Retrieval.hpp"

#include <algorithm>
#include <set>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/Job.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Skills/Skill.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::Retrieval {

namespace {

// Matches only a whole token, because the pattern is anchored at both ends, and ignores case for
// the Latin words, so "bugfix" is not trouble. kept's scoring and looser's first list drop these
// words, so they never decide which items fit.
const Find::Pattern troubleWord{"^(?i:bug|bugs|버그|error|errors|에러|오류|issue|이슈|problem|문제|fix|バグ|不具合)$"};

// True for any Unicode letter (L*) or number (N*) category. Hangul, kana and CJK ideographs count;
// punctuation, marks and spaces do not.
bool isLetterOrDigit(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Splits on any whitespace or newline scalar and never yields an empty piece, so "a  b " gives
// {"a","b"}. Tokens keep their case and punctuation.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    std::u32string piece;
    for (const char32_t c : platform::toUtf32(text)) {
        if (platform::isWhitespaceOrNewline(c)) {
            if (!piece.empty()) out.push_back(platform::fromUtf32(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) out.push_back(platform::fromUtf32(piece));
    return out;
}

bool isTrouble(const std::string& word) { return Find::has(troubleWord, word); }

// The trouble check runs on the raw token, before plain, so "bug," with its comma is not dropped
// as trouble. A token made only of symbols becomes empty under plain and is left out.
std::vector<std::string> plainWords(std::string_view text, bool dropTrouble) {
    std::vector<std::string> out;
    for (const auto& word : split(text)) {
        if (dropTrouble && isTrouble(word)) continue;
        auto p = plain(word);
        if (!p.empty()) out.push_back(std::move(p));
    }
    return out;
}

// Simple case folding maps one scalar to exactly one scalar, so folded positions line up with the
// unfolded text in removing.
char32_t folded(char32_t c) { return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT)); }

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

// Lowercases first, then applies NFKC, and finally keeps only letters and digits. Spaces are
// dropped too, so "Q3 Plan!" becomes "q3plan". If ICU's normalizer cannot be had or fails, the
// lowercased text goes on without NFKC.
std::string plain(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    std::string lower = platform::lowercased(text);
    if (U_SUCCESS(status)) {
        // normalize reports failure through status. On failure, lower keeps the lowercased text.
        icu::UnicodeString composed = nfkc->normalize(icu::UnicodeString::fromUTF8(lower), status);
        if (U_SUCCESS(status)) {
            lower.clear();
            composed.toUTF8String(lower);
        }
    }
    std::u32string kept;
    for (const char32_t c : platform::toUtf32(lower))
        if (isLetterOrDigit(c)) kept.push_back(c);
    return platform::fromUtf32(kept);
}

// Collapses the title into one unspaced plain string, and the subtitle, detail and text form (if
// any) into another. A word counts when it is a substring of one of them, so "plan" counts in
// title "Q3 Planning". A title hit counts toward both title and any, and a repeated word counts
// each time. Callers here pass words from plainWords; a word with spaces or capitals could never
// match.
Fit fit(const FoundItem& item, const std::vector<std::string>& words) {
    const std::string title = plain(item.title);
    const FoundItem::Form* text = item.form(FoundItem::Form::Kind::text);
    // The spaces added between the parts are removed again by plain. A missing text form adds
    // nothing.
    const std::string other = plain(item.subtitle + " " + item.detail + " " + (text ? text->text : std::string()));
    Fit out;
    for (const auto& word : words) {
        const bool inTitle = title.find(word) != std::string::npos;
        if (inTitle) ++out.title;
        if (inTitle || other.find(word) != std::string::npos) ++out.any;
    }
    return out;
}

// A single item is returned whatever the words are. Otherwise exactly one item must hold every
// word in its title; no such item, or two of them, gives nothing. Trouble words are kept here.
// Example: for "budget review", titles "Budget Review Q3" and "Budget draft" give only the first.
std::optional<FoundItem> best(const std::vector<FoundItem>& items, std::string_view words) {
    if (items.empty()) return std::nullopt;
    if (items.size() == 1) return items.front();
    const auto wanted = plainWords(words, false);
    // With no usable words, every title would hold all zero of them, so no choice is made.
    if (wanted.empty()) return std::nullopt;
    const FoundItem* found = nullptr;
    for (const auto& item : items) {
        if (fit(item, wanted).title != static_cast<int>(wanted.size())) continue;
        // A second full title match makes the choice ambiguous.
        if (found) return std::nullopt;
        found = &item;
    }
    if (!found) return std::nullopt;
    return *found;
}

// Scores each item by how many non-trouble words it holds anywhere, then keeps the top scorers in
// input order. Fewer than two words leaves the list untouched. With three or more words, a top
// score under 2 keeps everything. Example: words q3, budget, review scoring 3, 1, 3 keep the first
// and third items; scores 1, 1, 0 keep all. With two words and no hits, every item scores the top
// 0 and stays.
std::vector<FoundItem> kept(const std::vector<FoundItem>& items, std::string_view asked) {
    const auto wanted = plainWords(asked, true);
    if (wanted.size() < 2) return items;
    std::vector<int> scores;
    scores.reserve(items.size());
    int top = 0;
    for (const auto& item : items) {
        scores.push_back(fit(item, wanted).any);
        top = std::max(top, scores.back());
    }
    if (wanted.size() >= 3 && top < 2) return items;
    std::vector<FoundItem> out;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (scores[i] == top) out.push_back(items[i]);
    return out;
}

// Words are removed one after another, each from the result of the last. A match needs a
// non-letter-digit or the text edge on both sides. Only the matched scalars go, and the spaces
// left behind are tidied at the end. Example: removing "Bug" from "fix bug now, debug later" gives
// "fix now, debug later"; the "bug" in "debug" is kept because "e" touches it.
std::string removing(std::string_view draft, const std::vector<std::string>& words) {
    // Compared scalar by scalar under simple case folding, which keeps one
    // scalar for one: no pattern is made of the user's words.
    std::u32string text = platform::toUtf32(draft);
    for (const auto& word : words) {
        const std::u32string target = platform::toUtf32(word);
        // An empty word would match at every boundary, so it is skipped.
        if (target.empty()) continue;
        std::u32string foldedTarget;
        for (const char32_t c : target) foldedTarget.push_back(folded(c));
        std::u32string out;
        std::size_t i = 0;
        while (i < text.size()) {
            // Left boundary check: the scalar before the candidate, read from this pass's input
            // text, must not be a letter or digit.
            bool match = i + foldedTarget.size() <= text.size() && (i == 0 || !isLetterOrDigit(text[i - 1]));
            for (std::size_t k = 0; match && k < foldedTarget.size(); ++k)
                match = folded(text[i + k]) == foldedTarget[k];
            const std::size_t end = i + foldedTarget.size();
            // Right boundary check: a letter or digit straight after the match cancels it. The end
            // of the text counts as a boundary.
            if (match && end < text.size() && isLetterOrDigit(text[end])) match = false;
            if (match) {
                // Jumps past the whole match, so matches never overlap.
                i = end;
            } else {
                out.push_back(text[i]);
                ++i;
            }
        }
        text = std::move(out);
    }
    // Only U+0020 spaces are collapsed and trimmed; tabs and newlines stay as they are.
    std::u32string tidy;
    for (const char32_t c : text) {
        if (c == U' ' && !tidy.empty() && tidy.back() == U' ') continue;
        tidy.push_back(c);
    }
    while (!tidy.empty() && tidy.front() == U' ') tidy.erase(tidy.begin());
    while (!tidy.empty() && tidy.back() == U' ') tidy.pop_back();
    return platform::fromUtf32(tidy);
}

// Works from the ask's whitespace tokens. With one token, only a slack ask gets a looser form: no
// words, and that token cut from the draft. With several tokens, the candidate lists come in this
// order: the tokens without trouble words, then each token dropped in turn with the shortest
// dropped first, then the longest non-trouble token alone. Example: q3, budget, review gives
// {budget,review}, {q3,review}, {q3,budget} and then {budget}, and the first three become asks.
std::vector<FindAsk> looser(const FindAsk& ask) {
    const auto tokens = split(ask.words);
    if (tokens.empty()) return {};
    if (tokens.size() == 1) {
        // For any app but slack, a one-word search gets no looser ask.
        if (ask.app != "slack") return {};
        FindAsk loose = ask;
        loose.words.clear();
        loose.draft = removing(ask.draft, tokens);
        // An unchanged draft means the token did not stand as a whole word in it, so the loose ask
        // would only repeat the original.
        if (loose.draft == ask.draft) return {};
        return {loose};
    }

    std::vector<std::vector<std::string>> lists;
    const auto add = [&](const std::vector<std::string>& list) {
        // Skips empty lists, the full token list and lists already queued, so each ask differs
        // from the others.
        if (list.empty() || list == tokens) return;
        if (std::find(lists.begin(), lists.end(), list) != lists.end()) return;
        // A list counts only if some token is longer than one character or holds a letter. A list
        // such as {"3"} or {"#"} is dropped.
        const bool meaningful = std::any_of(list.begin(), list.end(), [](const std::string& token) {
            const auto scalars = platform::toUtf32(token);
            return platform::characterCount(token) > 1 ||
                   std::any_of(scalars.begin(), scalars.end(),
                               [](char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; });
        });
        if (meaningful) lists.push_back(list);
    };

    std::vector<std::string> calm;
    for (const auto& token : tokens)
        if (!isTrouble(token)) calm.push_back(token);
    add(calm);

    // Sorts indexes by character count. The sort is stable, so tokens of equal length keep their
    // draft order.
    std::vector<std::size_t> byLength(tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) byLength[i] = i;
    std::stable_sort(byLength.begin(), byLength.end(), [&](std::size_t a, std::size_t b) {
        return platform::characterCount(tokens[a]) < platform::characterCount(tokens[b]);
    });
    for (const std::size_t i : byLength) {
        std::vector<std::string> without;
        // Drops every copy of the token, so a repeated token leaves the list entirely.
        for (const auto& token : tokens)
            if (token != tokens[i]) without.push_back(token);
        add(without);
    }

    // Only a strictly longer token replaces the current one, so among equals the first wins. If
    // every token is a trouble word, there is none.
    const std::string* longest = nullptr;
    for (const auto& token : tokens)
        if (!isTrouble(token) && (!longest || platform::characterCount(token) > platform::characterCount(*longest)))
            longest = &token;
    if (longest) add({*longest});

    std::vector<FindAsk> out;
    // At most three asks are made, in the order their lists were added.
    for (std::size_t i = 0; i < lists.size() && i < 3; ++i) {
        // Each token missing from the list goes into gone once, even if it repeats in the draft.
        std::vector<std::string> gone;
        for (const auto& token : tokens)
            if (std::find(lists[i].begin(), lists[i].end(), token) == lists[i].end() &&
                std::find(gone.begin(), gone.end(), token) == gone.end())
                gone.push_back(token);
        FindAsk loose = ask;
        loose.words = joined(lists[i]);
        loose.draft = removing(ask.draft, gone);
        out.push_back(std::move(loose));
    }
    return out;
}

namespace {

// Look-up verbs. A skill counts as a search skill only when its lowercased instructions contain
// one of them.
const Find::Pattern findVerb{
    R"(\b(?:fetch|find|search|look ?up|retrieve|pull up|bring up|get|open|show)\b|찾아|찾기|검색|가져와|불러와|불러 ?와|열어|探して|探す|検索|取って|見せて|開いて)"};
// Making or changing verbs. Instructions holding any of them get no ask, even when a look-up verb
// is there too.
const Find::Pattern makeVerb{
    R"(\b(?:create|make|add|append|write|draft|summari[sz]e|translate|rewrite|reply|answer|post|save|update|log|file)\b|만들|추가|작성|요약|번역|정리해|답장|올려|저장|作成|追加|要約|翻訳|書いて)"};
// Link words, matched in any case. They turn an item ask into a link ask.
const Find::Pattern asksLink{R"((?i)링크|\blinks?\b|url|リンク)"};
// Zero-width and bidirectional formatting characters, stripped before the plain search words are
// built.
const Find::Pattern invisibleFormat{R"([\u200B\u200C\u200E\u200F\u202A-\u202E\u2066-\u2069])"};
// Whitespace runs, including line and paragraph separators, collapse to one space.
const Find::Pattern spaceRun{R"([\s\u2028\u2029]+)"};
const Find::Pattern letterOrDigit{R"([\p{L}\p{N}])"};

// A request opener at the very start, with an optional please, ending in a space. words removes it
// from the front only.
const Find::Pattern requestVerb{"(?i)^(?:(?:please|pls) )?(?:find|search(?: for)?|show(?: me)?|get(?: me)?|open|look ?up|look for|pull up) "};
const Find::Pattern trailingParticle{
    R"((?<=[가-힣]{2})(?:에서|에|을|를|은|는|의|으로|로|이랑|랑|하고)$|(?<=[\p{Han}\p{Katakana}]{2})(?:で|の|を|に|から)$)"};
// Whole pieces treated as filler: politeness words, articles, Korean and Japanese request verbs,
// and field words such as status or deadline.
const Find::Pattern filler{
    "^(?i:please|pls|plz|the|a|an|my|me|좀|찾아줘|찾아|찾기|검색해줘|보여줘|알려줘|가져와줘|불러와줘|줘|探して|検索して|見せて|教えて|開いて|出して|ください|link|links|url|status|state|title|due|deadline|assignee|owner|링크|url|상태|제목|마감일?|기한|담당자?|リンク|状態|ステータス|期限|担当)$"};
// Whole-piece item kind nouns. words drops them only when some other piece remains.
const Find::Pattern itemNoun{
    "^(?i:doc|docs|document|documents|page|pages|note|notes|문서|페이지|노트|ページ|ドキュメント|資料|issue|issues|이슈|ticket|tickets|티켓|チケット|イシュー|pr|prs|pull request|풀리퀘|피알|task|tasks|할일|할 일|태스크|작업|タスク|message|messages|msg|메시지|메세지|メッセージ)$"};

// The whole text must be an optional # followed by one to seven digits; group 1 holds the digits.
const Find::Pattern bareNumber{"^#?([0-9]{1,7})$"};

// The public web host of GitHub, its dot escaped where it is put into the link pattern.
constexpr std::string_view githubHost = "github.com";
// Groups 1 to 3 hold the owner, the repository and the number of a pull or issues link. The
// pattern is not anchored, so a scheme or other text may come before the host.
const Find::Pattern githubLink{Find::escapedPattern(githubHost) +
                               "/([A-Za-z0-9._-]{1,60})/([A-Za-z0-9._-]{1,60})/(?:pull|issues)/([0-9]{1,7})"};
// These lookarounds keep a key from being part of a longer alphanumeric run. With a key pattern
// like [A-Z]{2,10}-[0-9]{1,6}, "see ABC-12." yields ABC-12, but "ABC-12x" yields nothing. Their
// parentheses make the whole key group 1.
constexpr std::string_view keyHead = "(?<![A-Za-z0-9])(";
constexpr std::string_view keyTail = ")(?![A-Za-z0-9])";
// The wrapping around a grammar's key pattern, registered with a stand-in key
// pattern so that its shape is known to compile.
const Find::Pattern keyShape{std::string(keyHead) + "[A-Z]{2,10}-[0-9]{1,6}" + std::string(keyTail)};

// Checked first in days, so an overdue span gives nothing even when "today" also appears.
const Find::Pattern overdue{R"((?i)\boverdue\b|밀린|지난)"};
const Find::Pattern today{R"((?i)\btoday\b|\btonight\b|오늘)"};
const Find::Pattern tomorrow{R"((?i)\btomorrow\b|\btmrw\b|내일)"};
const Find::Pattern nextWeek{R"((?i)\bnext week\b|다음 ?주)"};
// A bare "week" matches here, so "next week" would match this pattern as well; that is why
// nextWeek is tested before it.
const Find::Pattern thisWeek{R"((?i)\bthis week\b|\bweek\b|이번 ?주)"};

bool hasLetterOrDigit(std::string_view text) { return Find::has(letterOrDigit, text); }

// Splits on whitespace the same way split does, building each UTF-8 piece scalar by scalar.
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char32_t c : platform::toUtf32(text)) {
        if (platform::isWhitespaceOrNewline(c)) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current += platform::fromScalar(c);
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::string spaced(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& word : words) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

}  // namespace

// Candidate sources are the known finders whose app the skill lists and the request does not skip.
// The chosen source is the first candidate with a grammar name in the lowercased draft. Failing
// that, it is the first candidate for the earliest app in the skill's list. The source's own
// reading wins; otherwise the cleaned draft becomes the search words.
std::optional<FindAsk> ask(const Skill& skill, std::string_view draft, const RunRequest& request,
                           const Known& known) {
    if (draft.empty()) return std::nullopt;
    auto instructions = platform::lowercased(skill.instructions);
    if (!Find::has(findVerb, instructions)) return std::nullopt;
    // A make-verb pattern that does not compile must not switch every look-up
    // skill off: has() already reads an uncompilable pattern as no match.
    if (Find::has(makeVerb, instructions)) return std::nullopt;
    auto language = Lang::detect(draft, request.languages);

    std::vector<std::shared_ptr<FindSource>> candidates;
    for (const auto& source : known.finders) {
        if (!source) continue;
        auto app = source->app();
        if (std::find(skill.apps.begin(), skill.apps.end(), app) == skill.apps.end()) continue;
        if (request.skippedApps.count(app)) continue;
        candidates.push_back(source);
    }
    auto lowerDraft = platform::lowercased(draft);
    std::shared_ptr<FindSource> chosen;
    for (const auto& source : candidates) {
        // Names are matched as plain substrings of the lowercased draft. Empty names are skipped
        // because they would be found in every draft.
        for (const auto& name : source->grammar().names)
            if (!name.empty() && lowerDraft.find(name) != std::string::npos) {
                chosen = source;
                break;
            }
        if (chosen) break;
    }
    // When no name matched, the order of apps in the skill decides, not the order of finders.
    for (auto app = skill.apps.begin(); !chosen && app != skill.apps.end(); ++app)
        for (const auto& source : candidates)
            if (source->app() == *app) {
                chosen = source;
                break;
            }
    if (!chosen) return std::nullopt;

    std::string text(draft);
    if (chosen->app() == "slack") {
        // Slack's source reads a draft as its own only when Slack is named in it.
        const AppAsks::Names* slack = AppAsks::names("slack");
        if (!slack || !AppAsks::mentions(draft, *slack)) text = "slack " + text;
    }
    AskedDraft asked{text, language, request.now, request.calendar, request.recent, std::nullopt, true};
    // When the instructions hold link words, an item ask from the source becomes a link ask; other
    // wants are left alone.
    if (auto found = chosen->reads(asked)) {
        if (found->want == FindAsk::Want::item && Find::has(asksLink, skill.instructions))
            found->want = FindAsk::Want::link;
        return found;
    }

    // Fallback path: invisible formatting characters are removed, whitespace runs become single
    // spaces, and the result is trimmed and cut to its first 80 characters.
    auto visible = Find::replace(invisibleFormat, draft, "");
    auto words = std::string(platform::prefixCharacters(
        platform::trimWhitespace(Find::replace(spaceRun, visible, " ")), 80));
    // A draft of only symbols gives no ask.
    if (!hasLetterOrDigit(words)) return std::nullopt;
    FindAsk plainAsk;
    plainAsk.app = chosen->app();
    plainAsk.words = words;
    // Link words in either the draft or the instructions make this a link ask.
    plainAsk.want = Find::has(asksLink, std::string(draft) + " " + skill.instructions) ? FindAsk::Want::link
                                                                                       : FindAsk::Want::item;
    // Keeps the draft as given, without the slack prefix added for the source.
    plainAsk.draft = std::string(draft);
    plainAsk.language = language;
    return plainAsk;
}

// First strips a leading request verb. Then, from each piece, it strips a trailing Korean or
// Japanese particle that follows two script characters. Filler pieces are dropped, and item nouns
// too if anything else is left. Example: "please find the budget 문서에서" leaves "the budget 문서에서";
// "the" is filler, and "문서에서" becomes the item noun "문서", so the result is "budget".
std::string words(std::string_view text) {
    auto trimmed = std::string(platform::trimWhitespace(text));
    auto rest = Find::replace(requestVerb, trimmed, "");
    // If the request verb was all there was, the untrimmed text is used instead.
    if (!hasLetterOrDigit(rest)) rest = std::string(text);
    std::vector<std::string> kept;
    for (auto& piece : pieces(rest)) {
        auto bare = Find::replace(trailingParticle, piece, "");
        if (bare.empty() || Find::has(filler, bare)) continue;
        kept.push_back(std::move(bare));
    }
    std::vector<std::string> nouns;
    for (const auto& piece : kept)
        if (!Find::has(itemNoun, piece)) nouns.push_back(piece);
    // Item nouns stay only when nothing else is left, so "find docs" still searches for "docs".
    const auto& chosen = nouns.empty() ? kept : nouns;
    // If every piece was filler, the text comes back as given.
    if (chosen.empty()) return std::string(text);
    return spaced(chosen);
}

// Only the whole trimmed words can match: "#42" and "42" both give "42", while "issue 42" and
// numbers of eight or more digits give nothing.
std::optional<std::string> number(std::string_view words) {
    auto match = Find::first(bareNumber, platform::trimWhitespace(words));
    if (!match || match->size() < 2 || !(*match)[1]) return std::nullopt;
    return *(*match)[1];
}

// Text over 300 characters, or spread over more than one line, gives nothing. For github, a pull
// or issue link becomes "owner/repo#number". Otherwise the first match of the grammar's wrapped
// key pattern is used, uppercased for every app except github. A grammar without a key pattern
// gives nothing once no github link was found.
std::optional<std::string> key(std::string_view text, std::string_view app, const FindGrammar& grammar) {
    auto trimmed = platform::trimWhitespaceAndNewlines(text);
    if (platform::characterCount(trimmed) > 300) return std::nullopt;
    if (trimmed.find('\n') != std::string_view::npos || trimmed.find('\r') != std::string_view::npos ||
        trimmed.find("\u2028") != std::string_view::npos || trimmed.find("\u2029") != std::string_view::npos)
        return std::nullopt;
    if (app == "github") {
        if (auto link = Find::first(githubLink, trimmed); link && link->size() >= 4 && (*link)[1] && (*link)[2] && (*link)[3])
            return *(*link)[1] + "/" + *(*link)[2] + "#" + *(*link)[3];
    }
    if (!grammar.number) return std::nullopt;
    // keyHead opens group 1 and keyTail closes it, so group 1 is the whole key whatever groups the
    // grammar's own pattern has.
    auto match = Find::first(std::string(keyHead) + *grammar.number + std::string(keyTail), trimmed);
    if (!match || match->size() < 2 || !(*match)[1]) return std::nullopt;
    // GitHub keys keep their case.
    if (app == "github") return *(*match)[1];
    return platform::uppercased(*(*match)[1]);
}

// Spans are tried in a fixed order and the first match wins, so "today or tomorrow" gives 오늘.
std::optional<std::string> days(std::string_view text) {
    if (Find::has(overdue, text)) return std::nullopt;
    if (Find::has(today, text)) return "오늘";
    if (Find::has(tomorrow, text)) return "내일";
    if (Find::has(nextWeek, text)) return "다음 주";
    if (Find::has(thisWeek, text)) return "이번 주";
    return std::nullopt;
}

}  // namespace velmoran::Retrieval
