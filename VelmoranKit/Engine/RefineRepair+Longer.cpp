/*
 * Repairs a model's "longer" rewrite of a text. `kept` filters the answer's sentences, keeping
 * those that restate the text and letting added ones through only under promise, claim and
 * courtesy rules. `longer` runs that filter, puts back text sentences the answer lost, drops
 * repeated courtesy, trims added sentences from the end while the answer is far too long, and
 * falls back to the text's own sentences past `ceiling`. When the result is still under
 * `floorOfLonger` times the text's length, `extended` pads it with up to `addedLines` lines from
 * `Courtesy::lines`. Overlap is measured throughout by stems: short word prefixes from
 * `parts::stems`.
 */
#include <algorithm>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Checks.hpp"
#include "VelmoranKit/Engine/Courtesy.hpp"
#include "VelmoranKit/Engine/Facts.hpp"
#include "VelmoranKit/Engine/MessageAim.hpp"
#include "VelmoranKit/Engine/RefineChecks.hpp"
#include "VelmoranKit/Engine/RefineRepair.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::RefineRepair {

namespace {

using Sentence = Sentences::Sentence;
using CourtesyKind = Courtesy::Kind;

// Above this answer-to-text length ratio, `longer` drops added sentences; for example, a
// 300-character answer to a 100-character text has a ratio of 3.0 and is trimmed.
constexpr double trimThreshold = 2.45;
// Past this ratio the trimmed answer is replaced by the text's sentences, and `extended` never
// adds a line that would pass it.
constexpr double ceiling = 2.5;
// Under this ratio, `longer` hands its result to `extended`; for a 100-character text, anything
// under 130 characters is padded.
constexpr double floorOfLonger = 1.3;
// A non-CJK sentence restates the text once at least this share of its stems also occur in the
// text.
constexpr double restatingShare = 0.3;
// The most lines `extended` appends in one call.
constexpr int addedLines = 2;

// Promise-like phrases; an answer sentence matching one is dropped unless the sources already
// match it.
const Find::Pattern promiseKo(
    "항상|언제나|늘 |앞으로도|기다려 ?주셔서|기다려 ?줘서|안전하게|다음에 ?또|앞으로 ?잘|매번|다시 (?:한번 )?(?:연락|방문)|"
    "기다리고 ?있|기다릴게|기다리겠|신속|최선|노력|잘 ?지내");
const Find::Pattern promiseEn(
    R"(\balways\b|\bas (?:usual|always)\b|\bas soon as possible\b|\bright away\b|\bagain soon\b|\bcatch up\b|\bdo my best\b|\bmake it up\b|\bhow are you\b|\bnext time\b)");
// Apology words across several languages; an added sentence with no courtesy kind that matches one
// stays only when the text itself apologises.
const Find::Pattern apologyOthers(
    "申し訳|すみません|ごめん|お待たせ|ご迷惑|抱歉|对不起|對不起|不好意思|给您添麻烦|perdona|disculp|lo siento|lamento|"
    "désolé|excus|navré|entschuld|tut mir leid|unannehmlich|scusa|dispiace|desculp|lamento|xin lỗi");
// A Korean request ending; a sentence whose only courtesy kind is `please` stays only when it
// matches this and the text's aims fit `please`.
const Find::Pattern requestEndingKo("부탁(?:해|할게|해요|드려요|드립니다|드릴게요)[.!~]*$");
// A trailing link counts as a closed sentence in `extended`, so no period is glued onto the URL.
const Find::Pattern linkAtEnd(R"(https?://\S+$)");

// Kana and CJK unified ideographs; Hangul is tested separately and does not count as CJK here.
bool isCjkScalar(char32_t c) { return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF); }
bool isHangulSyllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
// Letters, numbers and combining marks, so an accent or vowel mark stays inside its word instead
// of splitting it.
bool isWordScalar(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK | U_GC_M_MASK)) != 0;
}
bool isNumberScalar(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }
bool isLetterScalar(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }

bool holdsCjk(std::string_view text) {
    for (const char32_t c : platform::toUtf32(text)) {
        if (isCjkScalar(c)) return true;
    }
    return false;
}

// Only Japanese and Chinese take the CJK paths; Korean is spaced and is stemmed like other words.
bool cjkLanguage(std::string_view language) { return language == "ja" || language == "zh"; }

// The promise pattern of a language, or nullptr.
const Find::Pattern* promisePattern(std::string_view language) {
    if (language == "ko") return &promiseKo;
    if (language == "en") return &promiseEn;
    return nullptr;
}

// The stem of one lowercased word, or nothing.
std::optional<std::string> stemOf(const std::u32string& word) {
    if (word.empty()) return std::nullopt;
    if (std::any_of(word.begin(), word.end(), isCjkScalar)) return platform::fromUtf32(word);
    const std::string text = platform::fromUtf32(word);
    if (isHangulSyllable(word[0])) {
        if (platform::characterCount(text) < 2) return std::nullopt;
        return std::string(platform::prefixCharacters(text, 2));
    }
    const bool ascii = std::all_of(word.begin(), word.end(), [](char32_t c) { return c < 0x80; });
    // ASCII words are measured in bytes, which equal characters there; other words are measured in
    // characters, so a prefix never splits one.
    const std::size_t length = ascii ? word.size() : platform::characterCount(text);
    if (length >= 4) return ascii ? text.substr(0, 4) : std::string(platform::prefixCharacters(text, 4));
    if (std::any_of(word.begin(), word.end(), isNumberScalar)) return text;
    return std::nullopt;
}

// The divisor is at least 1, so an empty text gives a finite ratio; 250 characters against a
// 100-character text gives 2.5.
double ratioOf(std::string_view candidate, std::size_t textCount) {
    return static_cast<double>(platform::characterCount(candidate)) /
           static_cast<double>(std::max<std::size_t>(textCount, 1));
}

// No courtesy found (nullopt) becomes the empty set.
std::set<CourtesyKind> kindsOf(std::string_view text, std::string_view language) {
    return Courtesy::kinds(text, language).value_or(std::set<CourtesyKind>{});
}

// Walks the smaller set and looks each stem up in the larger one.
bool sharesAny(const std::set<std::string>& a, const std::set<std::string>& b) {
    const auto& small = a.size() <= b.size() ? a : b;
    const auto& large = a.size() <= b.size() ? b : a;
    return std::any_of(small.begin(), small.end(), [&large](const std::string& s) { return large.contains(s); });
}

// Whether the shortened answer still has every number, literal and day of the text.
bool keeps(const std::vector<Sentence>& list, const RefineGiven& given) {
    const std::string joined = Sentences::join(list);
    return Facts::missing(given.text, joined).empty() && Checks::literals(joined, given.text).empty() &&
           Facts::missingDays(given.text, joined, given.language).empty();
}

// Whether a sentence holds a digit, a literal or a day word: only then can
// taking it out lose a fact of the text.
bool mayHoldFacts(std::string_view sentence, std::string_view language) {
    for (const char32_t c : platform::toUtf32(sentence)) {
        if (u_isdigit(static_cast<UChar32>(c))) return true;
    }
    if (!Facts::literals(sentence).empty()) return true;
    const Facts::Days named = Facts::days(sentence, language);
    const Facts::Days any = Facts::anyDays(sentence);
    return !named.sure.empty() || !named.maybe.empty() || !any.sure.empty() || !any.maybe.empty();
}

// `restates` is computed once against the text's stems, so the trim loop can pick non-restating
// victims without recomputing it.
struct Item {
    Sentence sentence;
    bool restates;
};

std::vector<Sentence> sentencesOf(const std::vector<Item>& items) {
    std::vector<Sentence> out;
    out.reserve(items.size());
    for (const Item& item : items) out.push_back(item.sentence);
    return out;
}

}  // namespace

namespace parts {

// The whole text is lowercased first, so stems match regardless of case. Words break at every
// non-word scalar, and the final flush catches a word that runs to the end. For example, "Meeting
// at 3pm, thanks" gives {"meet", "3pm", "than"}.
std::set<std::string> stems(std::string_view text) {
    const std::u32string scalars = platform::toUtf32(platform::lowercased(text));
    std::set<std::string> out;
    std::u32string word;
    const auto flush = [&out, &word] {
        if (auto stem = stemOf(word)) out.insert(std::move(*stem));
        word.clear();
    };
    for (const char32_t c : scalars) {
        if (isWordScalar(c)) {
            word.push_back(c);
        } else {
            flush();
        }
    }
    flush();
    return out;
}

// CJK text has no word gaps, so it is compared by overlapping two-letter pairs. Each pair is
// searched in the space-joined stems, and since pairs hold only letters, they never match across a
// space. With 7 letters there are 6 pairs, and the check 3·found+1 ≥ 7 needs 2 of them found.
bool restates(std::string_view text, const std::set<std::string>& stemsT) {
    if (holdsCjk(text)) {
        std::u32string letters;
        for (const char32_t c : platform::toUtf32(text)) {
            if (isLetterScalar(c)) letters.push_back(c);
        }
        if (letters.size() < 2) return false;
        std::string joined;
        for (const std::string& stem : stemsT) {
            if (!joined.empty()) joined += ' ';
            joined += stem;
        }
        std::size_t found = 0;
        for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
            if (joined.find(platform::fromUtf32(letters.substr(i, 2))) != std::string::npos) ++found;
        }
        return 3 * found + 1 >= letters.size();
    }
    const std::set<std::string> own = stems(text);
    if (own.empty()) return false;
    std::size_t shared = 0;
    for (const std::string& stem : own) shared += stemsT.contains(stem) ? 1 : 0;
    // For other text, 2 shared stems out of 5 pass (2 ≥ 1.5), while 1 out of 5 does not.
    return shared >= 1 && static_cast<double>(shared) >= restatingShare * static_cast<double>(own.size());
}

}  // namespace parts

// With `courtesy` off, an added sentence survives only in CJK or when it has no stems. With it on,
// added sentences pass the claim, promise and courtesy-kind tests below. `seen` gathers the text
// stems used by earlier sentences.
std::vector<Sentence> kept(const std::vector<Sentence>& sentences, const RefineGiven& given, bool courtesy) {
    const std::string_view language = given.language;
    const std::set<std::string> stemsT = parts::stems(given.text);
    const std::set<CourtesyKind> fit = Courtesy::fitting(MessageAims::of(given.text, language));
    const bool cjk = cjkLanguage(language);
    const std::string sources = given.joinedSources();
    const Find::Pattern* promise = promisePattern(language);
    const bool sourcesPromise = promise && Find::has(*promise, sources);
    // Claim sources are built from a copy of `given` whose text is empty.
    RefineGiven withoutText = given;
    withoutText.text.clear();
    const auto claimSources = RefineChecks::parts::claimSources(withoutText);
    // The text apologises by an apology word or by having the `sorry` aim.
    const bool textApologises =
        Find::has(apologyOthers, given.text) || [&] {
            const auto aims = MessageAims::of(given.text, language);
            return std::find(aims.begin(), aims.end(), MessageAim::sorry) != aims.end();
        }();

    std::set<std::string> seen;
    std::vector<Sentence> out;
    for (const Sentence& x : sentences) {
        const std::set<std::string> own = parts::stems(x.text);
        std::vector<std::string> common;
        for (const std::string& stem : own) {
            if (stemsT.contains(stem)) common.push_back(stem);
        }
        bool added = true;
        if (parts::restates(x.text, stemsT)) {
            // Outside CJK, a restating sentence whose shared stems all appeared in earlier
            // sentences only repeats them, so it falls through to the added-sentence tests. An
            // empty `common` counts as repeating.
            const bool repeats =
                std::all_of(common.begin(), common.end(), [&seen](const std::string& s) { return seen.contains(s); });
            if (cjk || !repeats) {
                added = false;
                // A restating sentence with an unsupported promise is dropped outright; with
                // `added` cleared, it is never retried as an added sentence.
                const bool madeUpPromise = promise && Find::has(*promise, x.text) && !sourcesPromise;
                if (!madeUpPromise) out.push_back(x);
            }
        }
        if (added) {
            bool stays = false;
            if (!courtesy) {
                stays = cjk || own.empty();
            } else if (!RefineChecks::parts::claims(x.text, claimSources).empty()) {
                stays = false;
            } else if (promise && Find::has(*promise, x.text)) {
                stays = false;
            } else if (const auto kinds = Courtesy::kinds(x.text, language); !kinds) {
                stays = !Find::has(apologyOthers, x.text) || textApologises;
            } else {
                // `please` and `hello` are set aside. Every other kind must fit the text's aims. A
                // sentence with a fitting extra kind, or with `hello`, stays; one with only
                // `please` stays just for a Korean request that fits.
                std::set<CourtesyKind> extra = *kinds;
                extra.erase(CourtesyKind::please);
                extra.erase(CourtesyKind::hello);
                const bool fits = std::all_of(extra.begin(), extra.end(), [&fit](CourtesyKind k) { return fit.contains(k); });
                if (!fits) {
                    stays = false;
                } else if (!extra.empty()) {
                    stays = true;
                } else if (kinds->contains(CourtesyKind::hello)) {
                    stays = true;
                } else {
                    stays = language == "ko" && fit.contains(CourtesyKind::please) && Find::has(requestEndingKo, x.text);
                }
            }
            if (stays) out.push_back(x);
        }
        // Stems are marked seen whether or not the sentence stayed.
        seen.insert(common.begin(), common.end());
    }
    return out;
}

std::string longer(std::string_view result, const RefineGiven& given) {
    const std::string_view language = given.language;
    const std::string& t = given.text;
    const std::size_t textCount = platform::characterCount(t);
    const std::set<std::string> stemsT = parts::stems(t);
    const auto restatesT = [&stemsT](const Sentence& s) { return parts::restates(s.text, stemsT); };

    std::vector<Item> list;
    // The answer is first filtered with courtesy rules on.
    for (Sentence& s : kept(Sentences::split(result), given, true)) {
        const bool r = restatesT(s);
        list.push_back({std::move(s), r});
    }

    // Sentences of the text that the answer lost come back after the last one that restates it.
    if (!cjkLanguage(language)) {
        // The stems of the joined list; words never run across a sentence gap,
        // so the union of each sentence's stems is the same set.
        std::set<std::string> listStems;
        std::set<CourtesyKind> listKinds;
        // Running stems and courtesy kinds of the list, so each lost text sentence is checked
        // against everything kept or already restored.
        for (const Item& item : list) {
            const auto own = parts::stems(item.sentence.text);
            listStems.insert(own.begin(), own.end());
            const auto kinds = kindsOf(item.sentence.text, language);
            listKinds.insert(kinds.begin(), kinds.end());
        }
        for (const Sentence& s : Sentences::split(t)) {
            const auto own = parts::stems(s.text);
            // A text sentence is restored only if no stem of it survives anywhere in the list and
            // it is more than courtesy the list already has.
            if (own.empty() || sharesAny(own, listStems)) continue;
            const auto kinds = Courtesy::kinds(s.text, language);
            if (kinds && !kinds->empty() &&
                std::all_of(kinds->begin(), kinds->end(), [&listKinds](CourtesyKind k) { return listKinds.contains(k); })) {
                continue;
            }
            // The insertion point is just after the last restating item, or the end if none
            // restates. A restored sentence's stems all lie in the text, so it restates too, and
            // later restorations follow it in the text's order.
            auto at = list.end();
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (it->restates) at = it + 1;
            }
            Item item{{s.text, " "}, restatesT(s)};
            list.insert(at, std::move(item));
            listStems.insert(own.begin(), own.end());
            if (kinds) listKinds.insert(kinds->begin(), kinds->end());
        }
    }

    // Courtesy said once is enough.
    if (language == "ko" || language == "en") {
        std::vector<Item> once;
        std::set<CourtesyKind> said;
        for (Item& item : list) {
            if (item.restates) {
                once.push_back(std::move(item));
                continue;
            }
            auto k = kindsOf(item.sentence.text, language);
            k.erase(CourtesyKind::please);
            const bool fresh =
                k.empty() || std::any_of(k.begin(), k.end(), [&said](CourtesyKind kind) { return !said.contains(kind); });
            said.insert(k.begin(), k.end());
            if (fresh) once.push_back(std::move(item));
        }
        list = std::move(once);
    }
    // Nothing of the answer left: the text's own sentences.
    if (list.empty()) {
        for (Sentence& s : Sentences::split(t)) {
            const bool r = restatesT(s);
            list.push_back({std::move(s), r});
        }
    }

    // Trim added sentences from the end while the answer is far too long,
    // never one whose loss would drop a number, literal or day of the text.
    // Removing text can only lose facts, so once the answer lacks one every
    // removal would be undone; and a sentence without digits, literals or
    // day words holds none of them, so only such sentences need the full test.
    const bool textHasLiterals = !Facts::literals(t).empty();
    // `keepsAll` is computed lazily, once, on the first removal attempt.
    bool keepsAll = true;
    bool keepsKnown = false;
    while (list.size() >= 2 && ratioOf(Sentences::join(sentencesOf(list)), textCount) > trimThreshold) {
        auto victim = list.end();
        // The victim is the last item that does not restate the text; if all restate, trimming
        // stops.
        for (auto it = list.end(); it != list.begin();) {
            --it;
            if (!it->restates) {
                victim = it;
                break;
            }
        }
        if (victim == list.end()) break;
        if (!keepsKnown) {
            keepsAll = keeps(sentencesOf(list), given);
            keepsKnown = true;
        }
        if (!keepsAll) break;
        const std::size_t at = static_cast<std::size_t>(victim - list.begin());
        Item removed = std::move(*victim);
        list.erase(victim);
        // A removal that loses a fact is put back at its old index and trimming ends.
        if ((textHasLiterals || mayHoldFacts(removed.sentence.text, language)) && !keeps(sentencesOf(list), given)) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(removed));
            break;
        }
    }

    std::vector<Sentence> sentences = sentencesOf(list);
    // Restating sentences alone can still pass the ceiling; then the text's sentences replace the
    // answer.
    if (ratioOf(Sentences::join(sentences), textCount) > ceiling) sentences = Sentences::split(t);
    const std::string joined = Sentences::join(sentences);
    if (static_cast<double>(platform::characterCount(joined)) < floorOfLonger * static_cast<double>(textCount)) {
        return extended(joined, given, floorOfLonger);
    }
    return joined;
}

// Pads `result` toward `least` times the text's length with courtesy lines. Lines that on their
// own would land the ratio within [least, ceiling] are tried first, then all lines in their given
// order. For example, with a 100-character text and a 110-character result, a 25-character line
// gives (110+1+25)/100 = 1.36 and is preferred.
std::string extended(std::string_view result, const RefineGiven& given, double least) {
    std::string current(platform::trimWhitespaceAndNewlines(result));
    const double n = static_cast<double>(std::max<std::size_t>(platform::characterCount(given.text), 1));
    const std::string separator = cjkLanguage(given.language) ? "" : " ";
    const std::size_t separatorCount = separator.size();
    const std::vector<std::string> lines = Courtesy::lines(current, given.text, given.language, given.tone);

    const std::size_t startCount = platform::characterCount(current);
    std::vector<std::string> candidates;
    for (const std::string& line : lines) {
        const double r = static_cast<double>(startCount + separatorCount + platform::characterCount(line)) / n;
        if (r >= least && r <= ceiling) candidates.push_back(line);
    }
    // A line can appear twice in `candidates`; once it is added, the containment check below skips
    // its second copy.
    candidates.insert(candidates.end(), lines.begin(), lines.end());

    int added = 0;
    for (const std::string& c : candidates) {
        const std::size_t currentCount = platform::characterCount(current);
        // Stops once the target length is reached or two lines have been added.
        if (static_cast<double>(currentCount) >= least * n || added == addedLines) break;
        if (static_cast<double>(currentCount + separatorCount + platform::characterCount(c)) / n > ceiling) continue;
        const auto chars = platform::characters(c);
        // A line is skipped when the result already holds it minus its last character, so a copy
        // differing only in its end mark is not added. An empty line gives an empty view, which
        // `find` always locates, so it is skipped too.
        const std::string_view withoutLast =
            chars.empty() ? std::string_view{} : std::string_view(c).substr(0, c.size() - chars.back().size());
        if (current.find(withoutLast) != std::string::npos) continue;
        if (current.empty()) {
            // Nothing to close or to follow: the line stands alone.
            current = c;
        } else {
            const auto currentChars = platform::characters(current);
            const std::string_view last = currentChars.back();
            constexpr std::string_view marks[] = {".", "!", "?", "~", "…", "。", "！", "？",
                                                  "ㅠ", "ㅜ", "ㅋ", "ㅎ", ")"};
            const bool closed = std::find(std::begin(marks), std::end(marks), last) != std::end(marks) ||
                                !Facts::emoji(last).empty() || Find::has(linkAtEnd, current);
            // An unclosed result gets a period before the separator; CJK joins with no space.
            current += (closed ? "" : ".") + separator + c;
        }
        ++added;
    }
    return current;
}

}  // namespace velmoran::RefineRepair
