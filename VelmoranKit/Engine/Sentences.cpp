/*
 * Cuts text into sentences by walking its characters one at a time, and puts them back together.
 * `split` builds each sentence in `current` and the whitespace after it in `gap`, cutting at an
 * end mark unless an abbreviation or a numbered date holds it open. A piece with no letter or
 * digit is folded into the previous sentence's gap, or at the end into its text. `join` writes
 * each text followed by its gap, with a space where the gap is empty.
 */
#include "VelmoranKit/Engine/Sentences.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Sentences {

namespace {

// Matches text that ends in one of the listed short forms and its dot, at the start or after
// whitespace or '('. `split` tests the last eight characters, so " e.g." in "see e.g. this" keeps
// the sentence going.
const Find::Pattern abbreviation(R"((?:^|[\s(])(?:dr|mr|mrs|ms|prof|st|nr|vs|e\.g|i\.e|z\.b|bzw|sr|sra|mme)\.$)");
// A space, then one of the listed words. Tested on the characters after a number and its dot, it
// keeps "3." from ending a sentence.
const Find::Pattern ordinalDate(
    R"(^ (?:januar|februar|märz|april|mai|juni|juli|august|september|oktober|november|dezember|uhr)\b)");

// Gives 0 when the character is empty or starts with malformed UTF-8, since U8_NEXT yields a
// negative value then.
char32_t firstScalar(std::string_view character) {
    if (character.empty()) return 0;
    UChar32 c = 0;
    std::int32_t i = 0;
    U8_NEXT(character.data(), i, static_cast<std::int32_t>(character.size()), c);
    return c < 0 ? 0 : static_cast<char32_t>(c);
}

bool isLineBreak(std::string_view c) { return c == "\n" || c == "\r\n" || c == "\r"; }
bool isSpace(std::string_view c) { return platform::isWhitespaceOrNewline(firstScalar(c)); }

// Every line-break form is an end mark, so a line break ends a sentence without a following space.
bool isEnd(std::string_view c) {
    return c == "." || c == "!" || c == "?" || c == "。" || c == "！" || c == "？" || c == "…" || c == "~" ||
           isLineBreak(c);
}

// Full-width end marks may cut even when text follows with no space.
bool isWideEnd(std::string_view c) { return c == "。" || c == "！" || c == "？"; }

// Malformed bytes decode to a negative value and are skipped.
bool hasLetterOrDigit(std::string_view text) {
    std::int32_t i = 0;
    const auto n = static_cast<std::int32_t>(text.size());
    while (i < n) {
        UChar32 c = 0;
        U8_NEXT(text.data(), i, n, c);
        if (c >= 0 && u_isalnum(c)) return true;
    }
    return false;
}

// Any number category counts, not only decimal digits.
bool isNumber(std::string_view c) { return (U_GET_GC_MASK(static_cast<UChar32>(firstScalar(c))) & U_GC_N_MASK) != 0; }

}  // namespace

std::vector<Sentence> split(std::string_view text) {
    const std::vector<std::string_view> chars = platform::characters(text);
    const std::size_t n = chars.size();
    std::vector<Sentence> out;
    std::vector<std::string_view> current;  // the characters of the sentence being built
    std::string gap;

    const auto joined = [](const std::vector<std::string_view>& pieces) {
        std::string s;
        for (std::string_view p : pieces) s.append(p);
        return s;
    };
    // The last `k` characters of the current sentence.
    const auto lastOf = [&](std::size_t k) {
        std::string s;
        for (std::size_t j = current.size() > k ? current.size() - k : 0; j < current.size(); ++j) s.append(current[j]);
        return s;
    };

    std::size_t i = 0;
    while (i < n) {
        const std::string_view c = chars[i];
        current.push_back(c);
        // Past the last character `next` reads as a space, so a final end mark is handled like one
        // followed by a space.
        const std::string_view next = i + 1 < n ? chars[i + 1] : std::string_view(" ");
        if (!isEnd(c)) {
            ++i;
            continue;
        }
        // Only a period followed by a space can be held open. Either an abbreviation holds it, or
        // a number before it with a listed word within the next eleven characters.
        if (c == "." && next == " ") {
            if (Find::has(abbreviation, lastOf(8))) {
                ++i;
                continue;
            }
            if (current.size() >= 2 && isNumber(current[current.size() - 2])) {
                std::string following;
                for (std::size_t j = i + 1; j < n && j <= i + 11; ++j) following.append(chars[j]);
                if (Find::has(ordinalDate, following)) {
                    ++i;
                    continue;
                }
            }
        }
        // A mark cuts when whitespace follows or when it is itself a line break, so "3.5" stays
        // whole.
        bool cut = isSpace(next) || isLineBreak(c);
        if (!cut && isWideEnd(c)) {
            // A run of full-width marks, or a closing corner bracket, does not cut: in "。」" the
            // cut waits past the first mark.
            cut = !(next == "。" || next == "！" || next == "？" || next == "」" || next == "』");
        }
        if (!cut) {
            ++i;
            continue;
        }
        // The line break belongs to the gap, so the text stops before it.
        if (isLineBreak(c)) {
            current.pop_back();
            gap.append(c);
        }
        ++i;
        while (i < n && isSpace(chars[i])) gap.append(chars[i++]);
        std::string sentence = joined(current);
        if (platform::isBlank(sentence)) {
            // Blank lines before the first sentence; later ones are gaps already.
            if (!out.empty()) out.back().gap += gap;
        } else if (hasLetterOrDigit(sentence)) {
            out.push_back(Sentence{std::move(sentence), std::move(gap)});
        } else if (!out.empty()) {
            out.back().gap += std::string(platform::trimWhitespace(sentence)) + gap;
        } else {
            // With no sentence before it, such a piece stands as a sentence of its own.
            out.push_back(Sentence{std::move(sentence), std::move(gap)});
        }
        current.clear();
        gap.clear();
    }
    // Text after the last cut gets an empty gap.
    std::string rest = joined(current);
    if (!platform::isBlank(rest)) {
        if (hasLetterOrDigit(rest)) {
            out.push_back(Sentence{std::move(rest), {}});
        } else if (!out.empty()) {
            out.back().text += out.back().gap + rest;
            out.back().gap.clear();
        } else {
            out.push_back(Sentence{std::move(rest), {}});
        }
    }
    return out;
}

std::string join(const std::vector<Sentence>& sentences) {
    std::string out;
    for (std::size_t i = 0; i < sentences.size(); ++i) {
        const Sentence& s = sentences[i];
        out += s.text;
        // The last gap goes in too: it may hold a closing piece of
        // punctuation ("Done. !!"); the trim below takes its white space.
        if (!s.gap.empty()) {
            out += s.gap;
        } else if (i + 1 < sentences.size() &&
                   !(s.text.ends_with("。") || s.text.ends_with("！") || s.text.ends_with("？"))) {
            // A space goes only between sentences and never after a full-width mark, since `split`
            // cuts those with no space after them.
            out += ' ';
        }
    }
    // The trim removes the first text's leading whitespace and whatever whitespace the last gap
    // brings in.
    return std::string(platform::trimWhitespaceAndNewlines(out));
}

}  // namespace velmoran::Sentences
