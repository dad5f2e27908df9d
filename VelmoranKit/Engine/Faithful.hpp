#pragma once
// Mending of proofread text toward the user's draft: a model asked to correct
// a text tends to reword it, so every change that is no real correction is
// undone by putting the draft's own units back (words for languages written
// with spaces, letters and jamo for Korean, characters for Japanese and
// Chinese), followed by a few small finishing repairs. Pure functions; every
// pattern goes through Find.
//
// Texts are composed to NFC before they are compared, as the output checks
// do, so a draft typed in decomposed Hangul compares equal to its composed
// result; whenever mending does not apply the result comes back as given.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran::Faithful {

// Least number of single-element insertions, deletions and substitutions
// (each costing 1, no transposition) that turn `a` into `b`. The shared
// beginning and end are set aside first, and a single row of counters is
// kept, so memory stays linear in the shorter middle whatever the inputs.
template <typename T>
std::size_t distance(const std::vector<T>& a, const std::vector<T>& b) {
    std::size_t start = 0;
    const std::size_t shorter = std::min(a.size(), b.size());
    while (start < shorter && a[start] == b[start]) ++start;
    std::size_t endA = a.size();
    std::size_t endB = b.size();
    while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) {
        --endA;
        --endB;
    }
    std::size_t m = endA - start;
    std::size_t n = endB - start;
    if (m == 0) return n;
    if (n == 0) return m;
    // The row runs over the shorter middle; the distance is symmetric.
    const T* x = a.data() + start;
    const T* y = b.data() + start;
    if (n > m) {
        std::swap(x, y);
        std::swap(m, n);
    }
    std::vector<std::size_t> row(n + 1);
    for (std::size_t j = 0; j <= n; ++j) row[j] = j;
    for (std::size_t i = 1; i <= m; ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const std::size_t old = row[j];
            const std::size_t substitute = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            row[j] = std::min({row[j - 1] + 1, old + 1, substitute});
            diagonal = old;
        }
    }
    return row[n];
}

// A half-open range of unit indices.
struct Span {
    std::size_t lower = 0;
    std::size_t upper = 0;
    std::size_t size() const noexcept { return upper - lower; }
    bool empty() const noexcept { return upper == lower; }
    friend bool operator==(const Span&, const Span&) = default;
};

// Draft units `a` that the result's units `b` stand in place of; one side may
// be empty (an insertion or a deletion by the result), never both.
struct Difference {
    Span a;
    Span b;
    friend bool operator==(const Difference&, const Difference&) = default;
};

// Above this many cells the comparison table is not built and the two
// sequences count as one whole difference. Within it no common subsequence is
// longer than 1,095 units, so 16-bit counters suffice.
inline constexpr std::size_t maxCells = 1'200'000;

// The differences of `a` against `b` along one longest common subsequence, in
// ascending order on both sides.
template <typename T>
std::vector<Difference> differences(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.empty() && b.empty()) return {};
    const Difference whole{{0, a.size()}, {0, b.size()}};
    if (a.empty() || b.empty()) return {whole};
    // a × b > maxCells, asked as a quotient so that the product cannot overflow.
    if (a.size() > maxCells / b.size()) return {whole};
    std::size_t p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
    const std::size_t n = a.size() - p;
    const std::size_t m = b.size() - p;
    if (n == 0 && m == 0) return {};
    if (n == 0 || m == 0) return {Difference{{p, a.size()}, {p, b.size()}}};
    const std::size_t width = m + 1;
    // table[i * width + j]: the longest common subsequence of x[i...] and y[j...].
    std::vector<std::uint16_t> table((n + 1) * width, 0);
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            table[i * width + j] = a[p + i] == b[p + j]
                                       ? static_cast<std::uint16_t>(table[(i + 1) * width + j + 1] + 1)
                                       : std::max(table[(i + 1) * width + j], table[i * width + j + 1]);
        }
    }
    std::vector<Difference> out;
    std::size_t i = 0, j = 0, si = 0, sj = 0;
    while (i < n && j < m) {
        if (a[p + i] == b[p + j]) {
            if (i > si || j > sj) out.push_back({{p + si, p + i}, {p + sj, p + j}});
            ++i;
            ++j;
            si = i;
            sj = j;
        } else if (table[(i + 1) * width + j] < table[i * width + j + 1]) {
            ++j;
        } else {
            ++i;
        }
    }
    if (n > si || m > sj) out.push_back({{p + si, p + n}, {p + sj, p + m}});
    return out;
}

// Whether the refused changes, of these sizes, are few enough against the
// size of the whole draft to be undone one by one.
bool few(const std::vector<std::size_t>& sizes, std::size_t total);

// The result of a proofreading mended toward the draft it was made from, for
// the draft's language (a base code: "en", "ko", "ja" ...). This is the
// mending step a proofreading run applies to each piece the model wrote.
// Never fails; gives the result back as it is wherever it does not apply.
std::string polish(std::string_view result, std::string_view draft, std::string_view language);

// The finishing steps. `asked`: a question mark the result turned into a
// period, put back. `emoji`: trailing emoji of the draft that the result
// dropped, put back. `unstopped`: a period the result put after laughter,
// taken away.
std::string asked(std::string_view result, std::string_view draft);
std::string emoji(std::string_view result, std::string_view draft);
std::string unstopped(std::string_view result, std::string_view draft);

// A few frequent misspellings of Japanese verb endings, corrected.
std::string spelledJapanese(std::string_view text);

// One common Korean misspelling: a pattern and its replacement template.
struct Wrong {
    std::string_view pattern;
    std::string_view replacement;
};
// The Korean misspellings, in the order they are corrected.
std::span<const Wrong> wrongs();
// The text with every row of `wrongs` applied outside `code spans`.
std::string respelledKorean(std::string_view text);
// The English finishing fixes (I'd, contractions, a lone i, agreement, the
// draft's yeah and mum), given the opened draft.
std::string finishedEnglish(std::string_view text, std::string_view draft);

// Word-level mending, for languages written with spaces between words.
class Words {
public:
    Words(std::string_view draft, std::string_view result, std::string language);
    std::string mended() const;

private:
    struct Word {
        std::string text;
        std::string gap;
        std::string key;
    };
    static std::pair<std::vector<Word>, std::string> words(std::string_view text);
    static std::string plain(std::string_view text);
    bool accepted(Span a, Span b) const;

    std::vector<Word> d;
    std::vector<Word> r;
    std::string rTail;
    std::string language;
    std::string result;
};

// Korean mending, letter by letter with changes judged on their jamo.
class Korean {
public:
    Korean(std::string_view draft, std::string_view result);
    std::string mended() const;

private:
    struct Letter {
        std::string c;
        std::string gap;
    };
    static std::pair<std::vector<Letter>, std::string> letters(std::string_view text);
    static std::size_t weight(std::span<const Letter> letters);
    static std::optional<std::string> latin(const std::vector<Letter>& letters, Span range);
    static std::u32string jamo(const std::vector<std::string_view>& letters);
    bool ends(std::size_t index) const;
    bool accepted(Span a, Span b) const;

    std::vector<Letter> d;
    std::vector<Letter> r;
    std::string dTail;
    std::string rTail;
    bool casual = false;
    bool plain = false;
    std::string result;
};

// Character-level mending, for Japanese and Chinese.
class Characters {
public:
    Characters(std::string_view draft, std::string_view result, bool japanese);
    std::string mended() const;

private:
    struct Letter {
        std::string c;
        std::string gap;
    };
    static std::pair<std::vector<Letter>, std::string> letters(std::string_view text);
    bool accepted(Span a, Span b) const;

    std::vector<Letter> d;
    std::vector<Letter> r;
    std::string rTail;
    bool japanese = false;
    std::string result;
};

}  // namespace velmoran::Faithful
