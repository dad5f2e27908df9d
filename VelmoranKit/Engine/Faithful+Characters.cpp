// Character-level mending for Japanese and Chinese, written without spaces:
// a kana typo, kana written as kanji, a character of the same Mandarin
// reading or a confused 的/地/得 is a correction; the rest is undone.
#include <algorithm>
#include <tuple>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Transliteration.hpp"
#include "VelmoranKit/Engine/Faithful+Units.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Faithful {
namespace {

using units::characters;

// "また" after a verb-stem kana at a sentence end is read as ました with し dropped, so "行きまた。" becomes
// "行きました。".
const Find::Pattern pastWithoutShi{"(?<=[りきしちみぎびにいえけせてめれげべね])また(?=[。！!\\n]|$)"};
// "まか" before a question mark, a full stop or the end becomes ますか.
const Find::Pattern questionWithoutSu{"(?<=[りきしちみぎびにいえけせてめれげべね])まか(?=[？?。]|$)"};
// けと after です, ます or した, before 、, 。 or the end, becomes けど.
const Find::Pattern butWithoutDakuten{"(?<=です|ます|した)(けと)(?=[、。]|$)"};

// An empty character is in no range, so it is never kana or han.
bool allScalarsIn(std::string_view c, char32_t low, char32_t high) {
    const std::u32string scalars = platform::toUtf32(c);
    return !scalars.empty() &&
           std::all_of(scalars.begin(), scalars.end(), [&](char32_t s) { return s >= low && s <= high; });
}

// Spans the hiragana and katakana blocks, which include ー.
bool kana(std::string_view c) { return allScalarsIn(c, 0x3040, 0x30FF); }
// Only the main CJK Unified Ideographs block counts.
bool han(std::string_view c) { return allScalarsIn(c, 0x4E00, 0x9FFF); }

bool romaji(std::string_view c) {
    char32_t s = 0;
    return units::single(c, s) && s < 0x80;
}

// Compares whole characters, so multi-byte members match as units.
bool oneOf(std::string_view c, std::string_view set) {
    for (const std::string_view member : characters(set)) {
        if (member == c) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string_view>& letters) {
    std::string out;
    for (const std::string_view c : letters) out += c;
    return out;
}

// A half-width form as its usual one (ｶ -> カ, ﾞ -> the combining mark).
std::string compatible(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    // Uses ICU's full NFKC mapping of one scalar. When ICU fails or the scalar has no mapping, it
    // returns the scalar unchanged.
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || nfkc == nullptr) return platform::fromScalar(c);
    icu::UnicodeString mapped;
    if (!nfkc->getDecomposition(static_cast<UChar32>(c), mapped)) return platform::fromScalar(c);
    std::string out;
    mapped.toUTF8String(out);
    return out;
}

// Full-width ASCII as ASCII, and half-width katakana and Hangul as their
// usual forms: width alone folded, no other compatibility mapping.
std::string widthFolded(std::string_view text) {
    std::string out;
    for (const char32_t c : platform::toUtf32(text)) {
        // FF01 to FF5E minus FEE0 gives ASCII, so "Ａ" (FF21) becomes "A". The final NFC composes a
        // folded base with its combining mark, so "ｶﾞ" becomes "ガ".
        if (c >= 0xFF01 && c <= 0xFF5E) {
            out += platform::fromScalar(c - 0xFEE0);
        } else if (c == 0x3000) {
            out += ' ';
        } else if (c >= 0xFF61 && c <= 0xFFDC) {
            out += compatible(c);
        } else {
            out += platform::fromScalar(c);
        }
    }
    return platform::nfc(out);
}

// Lower case, full-width and half-width forms alike.
std::string plain(const std::vector<std::string_view>& letters) {
    return platform::lowercased(widthFolded(joined(letters)));
}

// The Mandarin reading without tone marks or spaces.
std::string reading(const std::vector<std::string_view>& letters) {
    std::string out;
    // Spaces are removed so that syllable spacing cannot make two equal readings differ.
    for (const char c : platform::folded(platform::mandarinLatin(joined(letters)))) {
        if (c != ' ') out += c;
    }
    return out;
}

}  // namespace

std::string spelledJapanese(std::string_view text) {
    std::string out = Find::replace(pastWithoutShi, text, "ました");
    out = Find::replace(questionWithoutSu, out, "ますか");
    return Find::replace(butWithoutDakuten, out, "けど");
}

Characters::Characters(std::string_view draft, std::string_view result, bool japanese)
    : japanese(japanese), result(result) {
    // The draft's trailing gap is dropped. The result's is kept in `rTail` and added back after
    // mending.
    std::tie(d, std::ignore) = letters(draft);
    std::tie(r, rTail) = letters(result);
}

// Letters, numbers and ー become units. Every other character, such as spaces or punctuation, piles
// up as the gap before the next unit, and the final gap comes back second. For example, "あ、い。"
// gives あ with gap "", い with gap "、", and a tail of "。".
std::pair<std::vector<Characters::Letter>, std::string> Characters::letters(std::string_view text) {
    std::vector<Letter> out;
    std::string gap;
    for (const std::string_view c : characters(text)) {
        if (units::isLetter(c) || units::isNumber(c) || c == "ー") {
            out.push_back({std::string(c), std::move(gap)});
            gap.clear();
        } else {
            gap += c;
        }
    }
    return {std::move(out), std::move(gap)};
}

// Decides whether result span b replacing draft span a is a correction worth keeping. The rules
// are tried in order, and the first that decides wins.
bool Characters::accepted(Span a, Span b) const {
    std::vector<std::string_view> dl, rl;
    for (std::size_t k = a.lower; k < a.upper; ++k) dl.push_back(d[k].c);
    for (std::size_t k = b.lower; k < b.upper; ++k) rl.push_back(r[k].c);
    const auto every = [](const std::vector<std::string_view>& cs, bool (*test)(std::string_view)) {
        return std::all_of(cs.begin(), cs.end(), test);
    };
    const auto some = [](const std::vector<std::string_view>& cs, bool (*test)(std::string_view)) {
        return std::any_of(cs.begin(), cs.end(), test);
    };

    if (rl.empty()) {
        // A deletion is kept only in Japanese, and only for one kana that is not first and not one
        // of なんぬまず.
        return japanese && dl.size() == 1 && kana(dl.front()) && a.lower > 0 && !oneOf(dl.front(), "なんぬまず");
    }
    if (plain(dl) == plain(rl)) return true;
    // Any change that touches a digit is undone.
    if (some(dl, units::isNumber) || some(rl, units::isNumber)) return false;
    if (japanese) {
        if (some(dl, romaji)) {
            if (every(rl, kana) && rl.size() <= 3) return true;
        }
        if (dl.empty()) return rl.size() == 1 && kana(rl.front());
        // Kana becomes kanji only when the kanji span is no longer than the kana, so "たべ" to "食"
        // is kept.
        if (every(dl, kana) && some(rl, han)) return dl.size() >= rl.size();
        if (every(dl, kana) && every(rl, kana)) {
            if (dl.size() == 1 && rl.size() == 1) return true;
            // Judged by distance relative to the longer span. A distance of 2 over spans of 4
            // gives 0.5, which still passes.
            return static_cast<double>(distance(dl, rl)) / static_cast<double>(std::max(dl.size(), rl.size())) <= 0.5;
        }
        // A kanji swap of one or two characters for characters that include kanji.
        if (dl.size() == rl.size() && dl.size() <= 2 && some(dl, han)) return some(rl, han);
        return false;
    }
    // In Chinese, an insertion is kept only for one listed particle.
    if (dl.empty()) return rl.size() == 1 && oneOf(rl.front(), "的了吗呢吧是个着过");
    if (dl.size() == rl.size()) {
        // The same Mandarin reading means a homophone typo, which counts as a correction.
        if (reading(dl) == reading(rl)) return true;
        const auto particle = [](std::string_view c) { return oneOf(c, "的地得"); };
        return std::all_of(dl.begin(), dl.end(), particle) && std::all_of(rl.begin(), rl.end(), particle);
    }
    return false;
}

std::string Characters::mended() const {
    std::vector<std::string_view> dk, rk;
    for (const Letter& l : d) dk.push_back(l.c);
    for (const Letter& l : r) rk.push_back(l.c);
    const auto [dn, rn] = units::numbered(dk, rk);
    const std::vector<Difference> all = differences(dn, rn);
    // `judged` classifies every difference with `accepted` and sizes it by its longer side.
    // Mending goes ahead only when `few` accepts those sizes against the draft's letter count;
    // otherwise the result is returned as written.
    const auto [keep, sizes] = units::judged(
        all, [&](const Difference& diff) { return accepted(diff.a, diff.b); },
        [](const Difference& diff) { return std::max(diff.a.size(), diff.b.size()); });
    if (!few(sizes, d.size())) return result;

    // A result unit keeps its preceding gap, so kept stretches keep the result's punctuation.
    const auto shown = [&](std::size_t i) { return r[i].gap + r[i].c; };
    const auto putBack = [&](std::size_t k, std::string& out) {
        const Difference& diff = all[k];
        for (std::size_t i = diff.a.lower; i < diff.a.upper; ++i) {
            // The first restored draft letter takes the result's gap when the result has letters
            // there, so punctuation before the span follows the result. The returned index is
            // where the result resumes.
            const bool takesResultGap = i == diff.a.lower && !diff.b.empty();
            out += (takesResultGap ? r[diff.b.lower].gap : d[i].gap) + d[i].c;
        }
        return diff.b.upper;
    };
    // `rTail` is appended because `letters` set the result's trailing gap aside.
    return units::rewoven(r.size(), all, keep, shown, putBack) + rTail;
}

}  // namespace velmoran::Faithful
