/*
 * Finds English chat shorthand in a draft, builds a hint sentence for a writing model from it, and
 * puts Korean initial-consonant shorthand back into a model's result. `found` matches candidates
 * with wordPattern, looks each `key` up in `en()` and reports each key once; `hint` adds the voice
 * and laughter words that letterRunPattern finds. `keepInitials` walks `initials()` and
 * `initialPatterns` by the same row index and swaps at most one spelled-out form per mark back to
 * the mark. `same` compares by key, then by squeezed key, then by sameness group.
 */
#include "VelmoranKit/Text/Shorthand.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <source_location>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Shorthand {

namespace {

// A letter then up to seven letters, digits or slashes ("l8r", "w/o"), with no letter, digit,
// apostrophe or slash touching either end, so neither half of "don't" matches and longer words
// yield nothing.
const Find::Pattern wordPattern{R"((?<![\p{L}0-9'’/])([A-Za-z][A-Za-z0-9/]{0,7})(?![\p{L}0-9'’/]))"};
// Whole letter runs in any script that no apostrophe touches; a digit ends a run, so "lol123"
// yields "lol".
const Find::Pattern letterRunPattern{R"((?<![\p{L}'’])([\p{L}]+)(?![\p{L}'’]))"};
// Tested against the whole lower-cased key, so stretched forms count: "loool", "lmaooo", "hahah"
// (two or more "ha" plus an optional "h"), "omggg", "hmmm".
const Find::Pattern laughterPattern{
    R"(^(?:l+o+l+|l+m+a+o+|(?:h+a+){2,}h?|(?:h+e+){2,}|o+m+g+|u+g+h+|h+m+)$)"};
const Find::Pattern endPattern{R"([,.!] ?$)"};
const Find::Pattern spaceRunPattern{" {2,}"};

// One-letter keys that are shorthand on their own; "b", "c" and "n" alone
// are far more often initials or list marks.
constexpr std::array<std::string_view, 4> singleLetters = {"u", "r", "y", "k"};

const std::array<std::vector<std::string_view>, 3>& samenessGroups() {
    static const std::array<std::vector<std::string_view>, 3> groups = {{
        {"ya", "yea", "yeah", "ye"},
        {"yep", "yup"},
        {"nah", "naw"},
    }};
    return groups;
}

// Each character equal to the one kept just before it is dropped.
std::string squeezed(std::string_view text) {
    std::string out;
    std::string_view last;
    bool any = false;
    // Compares whole characters, so "yeahhh" -> "yeah" and "kk" -> "k"; `any` marks that `last`
    // holds a kept character.
    for (const std::string_view c : platform::characters(text)) {
        if (any && c == last) continue;
        out.append(c);
        last = c;
        any = true;
    }
    return out;
}

int groupOf(std::string_view k) {
    const auto& groups = samenessGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& group = groups[g];
        if (std::find(group.begin(), group.end(), k) != group.end()) return static_cast<int>(g);
    }
    return -1;
}

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// Keys are in `key` form because `found` looks them up by key; "b", "c" and "n" are here, but
// `found` skips single letters outside singleLetters.
const std::unordered_map<std::string, std::vector<std::string>>& en() {
    static const std::unordered_map<std::string, std::vector<std::string>> table = {
        {"smth", {"something"}},
        {"sth", {"something"}},
        {"smthg", {"something"}},
        {"smthn", {"something"}},
        {"somethin", {"something"}},
        {"dk", {"don't know", "dunno"}},
        {"idk", {"I don't know", "dunno"}},
        {"idc", {"I don't care"}},
        {"ik", {"I know"}},
        {"ikr", {"I know, right"}},
        {"rn", {"right now"}},
        {"atm", {"at the moment", "right now"}},
        {"tn", {"tonight"}},
        {"tonite", {"tonight"}},
        {"tmrw", {"tomorrow"}},
        {"tmr", {"tomorrow"}},
        {"tmrrw", {"tomorrow"}},
        {"tmw", {"tomorrow"}},
        {"yday", {"yesterday"}},
        {"ltr", {"later"}},
        {"l8r", {"later"}},
        {"wknd", {"weekend"}},
        {"wk", {"week"}},
        {"wkend", {"weekend"}},
        {"bday", {"birthday"}},
        {"brb", {"be right back"}},
        {"omw", {"on my way"}},
        {"otw", {"on the way", "on my way"}},
        {"gtg", {"got to go", "gotta go", "have to go"}},
        {"g2g", {"got to go", "gotta go"}},
        {"ttyl", {"talk to you later"}},
        {"wbu", {"what about you"}},
        {"hbu", {"how about you"}},
        {"wyd", {"what are you doing", "what you doing"}},
        {"wya", {"where are you", "where you at"}},
        {"hru", {"how are you"}},
        {"wdym", {"what do you mean"}},
        {"hmu", {"hit me up"}},
        {"lmk", {"let me know"}},
        {"nvm", {"never mind"}},
        {"nm", {"not much", "never mind"}},
        {"ty", {"thank you", "thanks"}},
        {"thx", {"thanks"}},
        {"thnx", {"thanks"}},
        {"tysm", {"thank you so much"}},
        {"np", {"no problem"}},
        {"yw", {"you're welcome"}},
        {"pls", {"please"}},
        {"plz", {"please"}},
        {"sry", {"sorry"}},
        {"srry", {"sorry"}},
        {"prob", {"probably", "problem"}},
        {"prolly", {"probably"}},
        {"probs", {"probably"}},
        {"def", {"definitely"}},
        {"rly", {"really"}},
        {"rlly", {"really"}},
        {"srsly", {"seriously"}},
        {"obv", {"obviously"}},
        {"obvs", {"obviously"}},
        {"ofc", {"of course"}},
        {"abt", {"about"}},
        {"bc", {"because", "'cause"}},
        {"b4", {"before"}},
        {"ppl", {"people"}},
        {"msg", {"message"}},
        {"convo", {"conversation"}},
        {"btw", {"by the way"}},
        {"tbh", {"to be honest", "honestly"}},
        {"ngl", {"not gonna lie", "not going to lie", "honestly"}},
        {"imo", {"in my opinion"}},
        {"jk", {"just kidding"}},
        {"u", {"you"}},
        {"ur", {"your", "you're"}},
        {"r", {"are"}},
        {"y", {"why"}},
        {"b", {"be"}},
        {"c", {"see"}},
        {"n", {"and"}},
        {"w/", {"with"}},
        {"w/o", {"without"}},
        {"k", {"okay", "ok"}},
        {"kk", {"okay", "ok"}},
        {"ya", {"yeah", "yes", "you"}},
        {"yea", {"yeah", "yes"}},
        {"yep", {"yes", "yeah"}},
        {"yup", {"yes", "yeah"}},
    };
    return table;
}

const std::unordered_set<std::string>& voice() {
    static const std::unordered_set<std::string> words = {
        "lol",   "lmao",  "lmfao", "rofl",  "omg",  "omfg",   "haha",     "hehe",  "xd",    "smh",
        "fr",    "frfr",  "deadass", "lowkey", "highkey", "mid", "fire",  "lit",   "sus",   "bet",
        "cap",   "slay",  "vibe",  "vibes", "goat", "bussin", "gonna",    "wanna", "gotta", "kinda",
        "sorta", "dunno", "lemme", "gimme", "nah",  "nope",   "bro",      "dude",  "bruh",  "ayy",
        "yay",   "ugh",   "hmm",   "oof",   "welp", "tho",
    };
    return words;
}

// A vector, not a map, because `keepInitials` indexes it and `initialPatterns` with the same row
// number and tries each row's forms in this order.
const std::vector<std::pair<std::string, std::vector<std::string>>>& initials() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"ㄹㅇ", {"진짜", "리얼", "레알"}},
        {"ㅇㅋ", {"오케이", "오키", "오케", "알겠어", "좋아"}},
        {"ㅇㅇ", {"응", "그래", "웅", "어"}},
        {"ㄱㄱ", {"고고", "가자"}},
        {"ㄴㄴ", {"노노", "아니", "아냐"}},
        {"ㅈㅅ", {"죄송", "미안"}},
        {"ㄱㅅ", {"감사", "고마워"}},
        {"ㅊㅋ", {"축하"}},
        {"ㅇㅈ", {"인정"}},
        {"ㅂㅂ", {"바이바이", "잘 가"}},
        {"ㅎㅇ", {"하이", "안녕"}},
        {"ㄱㅊ", {"괜찮아", "괜찮"}},
    };
    return table;
}

// Each row's patterns: its mark standing alone, then each of its spelled-out
// forms where it stands as a word of its own.
struct InitialPatterns {
    // `alone` needs the mark not to follow a jamo or syllable nor to precede a jamo. Each
    // `spelled` pattern takes its form at the start or after white space or .!?, then either
    // consumes a following ", ", "," or " " before non-space or stops before punctuation or the
    // end: "오케이, 내일" matches "오케이, ", while "오케이다" does not match.
    InitialPatterns(const std::string& mark, const std::vector<std::string>& forms, std::source_location where)
        : alone("(?<![ㄱ-ㅎ가-힣])" + mark + "(?![ㄱ-ㅎ])", false, where) {
        for (const std::string& form : forms) {
            spelled.emplace_back(R"((?:^|(?<=[\s.!?])))" + Find::escapedPattern(form) +
                                     R"((?:(?:, ?| )(?=\S)|(?=[?!.,~]|$)))",
                                 false, where);
        }
    }
    Find::Pattern alone;
    // One per form, in order, so `spelled[f]` belongs to `forms[f]`.
    std::deque<Find::Pattern> spelled;
};

// `initials()` keeps its table in a function-local static, so calling it while this global is
// initialized builds it on first use.
const std::deque<InitialPatterns> initialPatterns = [] {
    std::deque<InitialPatterns> rows;
    for (const auto& [mark, forms] : initials()) rows.emplace_back(mark, forms, std::source_location::current());
    return rows;
}();

std::string key(std::string_view word) {
    std::string lower = platform::lowercased(word);
    std::string out;
    out.reserve(lower.size());
    constexpr std::string_view curly = "’";
    // Skips each straight apostrophe and each three-byte curly one whole; all other bytes are
    // copied.
    for (std::size_t i = 0; i < lower.size();) {
        if (lower[i] == '\'') {
            ++i;
        } else if (lower.compare(i, curly.size(), curly) == 0) {
            i += curly.size();
        } else {
            out += lower[i++];
        }
    }
    return out;
}

bool same(std::string_view a, std::string_view b, bool exactly) {
    const std::string ka = key(a);
    const std::string kb = key(b);
    if (ka == kb) return true;
    // "yeahhh" and "yeah" match only when not `exactly`; "yup" and "yep" match through their
    // group. Groups use unsqueezed keys, so "yeahh" and "ya" do not match.
    if (!exactly && squeezed(ka) == squeezed(kb)) return true;
    const int ga = groupOf(ka);
    return ga >= 0 && ga == groupOf(kb);
}

std::vector<Found> found(std::string_view draft, std::string_view language) {
    std::vector<Found> out;
    // Shorthand is English-only; other languages leave `hint` with voice words only.
    if (language != "en") return out;
    const auto& table = en();
    std::unordered_set<std::string> reported;
    for (const Find::Groups& groups : Find::all(wordPattern, draft)) {
        if (groups.size() < 2 || !groups[1]) continue;
        const std::string& word = *groups[1];
        std::string k = key(word);
        const auto entry = table.find(k);
        if (entry == table.end() || entry->second.empty()) continue;
        // Keyed once, so in "u ... U" only the first spelling is reported.
        if (reported.count(k) != 0) continue;
        // A one-character word counts only if it is "u", "r", "y" or "k".
        if (platform::characterCount(word) == 1 &&
            std::find(singleLetters.begin(), singleLetters.end(), k) == singleLetters.end()) {
            continue;
        }
        out.push_back({word, entry->second.front()});
        reported.insert(std::move(k));
    }
    return out;
}

std::optional<std::string> hint(std::string_view draft, std::string_view language) {
    const std::vector<Found> pairs = found(draft, language);
    std::vector<std::string> keep;
    std::unordered_set<std::string> kept;
    const auto& words = voice();
    // This scan runs for any `language`; each voice or laughter run is kept lower-cased, once, in
    // order of first appearance, so "LOL lol" keeps "lol".
    for (const Find::Groups& groups : Find::all(letterRunPattern, draft)) {
        if (groups.size() < 2 || !groups[1]) continue;
        const std::string k = key(*groups[1]);
        if (words.count(k) == 0 && !Find::has(laughterPattern, k)) continue;
        std::string lower = platform::lowercased(*groups[1]);
        if (kept.insert(lower).second) keep.push_back(std::move(lower));
    }
    if (pairs.empty() && keep.empty()) return std::nullopt;

    std::vector<std::string> sentences;
    if (!pairs.empty()) {
        std::string s = "In this draft ";
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (i > 0) s += ", ";
            s += "\"" + pairs[i].word + "\" means \"" + pairs[i].means + "\"";
        }
        s += ": write those out.";
        sentences.push_back(std::move(s));
    }
    if (!keep.empty()) {
        std::string s = "Keep ";
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (i > 0) s += ", ";
            s += "\"" + keep[i] + "\"";
        }
        s += " exactly as typed.";
        sentences.push_back(std::move(s));
    }
    std::string out;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (i > 0) out += ' ';
        out += sentences[i];
    }
    return out;
}

std::string keepInitials(std::string_view result, std::string_view draft) {
    std::string out(result);
    for (std::size_t row = 0; row < initials().size(); ++row) {
        const auto& [mark, forms] = initials()[row];
        const InitialPatterns& patterns = initialPatterns[row];
        // A mark that the draft lacks, or that the result already holds, is skipped, so it is not
        // doubled.
        if (draft.find(mark) == std::string_view::npos || out.find(mark) != std::string::npos) continue;
        // A mark that touches other jamo or syllables in the draft, as in "ㅇㅇㅇ", leaves the result
        // alone.
        if (!Find::has(patterns.alone, draft)) continue;
        for (std::size_t f = 0; f < forms.size(); ++f) {
            const std::string& form = forms[f];
            // A form the draft itself contains is the writer's own and stays.
            if (draft.find(form) != std::string_view::npos) continue;
            // Only the first match of the first matching form is replaced; `break` moves on to the
            // next row.
            const auto matches = Find::ranges(patterns.spelled[f], out);
            if (matches.empty()) continue;
            const Find::Range range = matches.front().range;
            const std::size_t start = platform::utf8Offset(out, range.location);
            const std::size_t end = platform::utf8Offset(out, range.location + range.length);
            const std::string_view matched = std::string_view(out).substr(start, end - start);
            // When the match swallowed a separator, the mark gets one space back: "오케이, 내일 봐" ->
            // "ㅇㅋ 내일 봐" and "좋아,내일" -> "ㅇㅋ 내일"; when it stopped before punctuation, "오케이!" ->
            // "ㅇㅋ!".
            const bool spaced = endsWith(matched, " ") || Find::has(endPattern, matched);
            out.replace(start, end - start, spaced ? mark + " " : mark);
            break;
        }
    }
    // Runs of spaces anywhere in the result become one.
    return Find::replace(spaceRunPattern, out, " ");
}

}  // namespace velmoran::Shorthand
