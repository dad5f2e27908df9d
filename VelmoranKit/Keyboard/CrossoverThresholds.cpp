/*
 * Works out how much evidence is needed before a word typed in one language is changed into a
 * reading in another, keyed by the ordered pair "from>to". The built-in measured rows are parsed
 * by `table` into a map, which `measured` builds once and caches. `changes` starts from that map,
 * or `fallback` for a pair it lacks, and then, if the letter model is chosen and covers the pair,
 * may replace or raise the value using the letter model's own thresholds. A row's language is the
 * typed one; each of its words names a target.
 */
#include "VelmoranKit/Keyboard/CrossoverThresholds.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/CrossoverLetterModel.hpp"

namespace velmoran {

namespace {

// Rows by typed language: "target:threshold" for each target it was measured with.
constexpr std::string_view measuredText =
    "ar cs:3 de:5.1 el:3.1 en:4.8 es:3.8 fr:4 he:5.7 hi:3 it:3.9 ko:3 pl:3.1 pt:4.5 ru:4.3 th:3.3 tr:5.4 uk:5.2 vi:6.5\n"
    "cs ar:3 de:4.3 el:5.3 en:5.7 es:4.1 fr:4.8 he:6.1 hi:3.6 it:4.1 ko:5.8 pl:3.7 pt:3.6 ru:3.7 th:3 tr:4.8 uk:3.1 vi:7\n"
    "de ar:3 cs:3.8 el:3.4 en:3.7 es:3.4 fr:5.2 he:3.7 hi:5.1 it:3.7 ko:5.8 pl:3 pt:3 ru:3 th:3 tr:4.9 uk:3 vi:6.4\n"
    "el ar:3.2 cs:3 de:5 en:3.9 es:3 fr:3 he:3 hi:3 it:3 ko:3.4 pl:3 pt:3.7 ru:3.6 th:3 tr:3 uk:3 vi:7\n"
    "en ar:3.1 cs:3 de:4.4 el:5.1 es:3.7 fr:3 he:5.6 hi:3 it:3 ko:3 pl:3 pt:3 ru:4.2 th:3 tr:3.2 uk:3.1 vi:5.1\n"
    "es ar:3.4 cs:3 de:3 el:5.3 en:5.1 fr:3 he:5.2 hi:3 it:3 ko:3 pl:3 pt:3 ru:3 th:3 tr:3.1 uk:3.1 vi:4.6\n"
    "fr ar:3 cs:3 de:3.8 el:3.8 en:7 es:3.3 he:7 hi:3 it:3 ko:3 pl:4.1 pt:3 ru:3 th:3 tr:3 uk:3 vi:5.9\n"
    "he ar:3 cs:5.9 de:3 el:3 en:4.2 es:3.4 fr:3 hi:3 it:3 ko:4.7 pl:3 pt:5.8 ru:5.3 th:3 tr:4.2 uk:4.5 vi:5\n"
    "hi ar:3 cs:3 de:4.2 el:3.1 en:3.7 es:3.1 fr:6.4 he:6.6 it:4.1 ko:5 pl:3.1 pt:3.7 ru:4.4 th:3 tr:6.6 uk:4.1 vi:7\n"
    "it ar:4.9 cs:3 de:3 el:4.3 en:3 es:4.3 fr:3 he:4.7 hi:3.3 ko:3 pl:3 pt:3 ru:3 th:3 tr:4.7 uk:4 vi:4.4\n"
    "ko ar:3 cs:3 de:4 el:3 en:3 es:3 fr:3 he:5.2 hi:3 it:3 pl:3 pt:3 ru:3 th:3 tr:3.3 uk:3 vi:4.1\n"
    "pl ar:4.4 cs:4.7 de:4.5 el:4.5 en:3 es:3.1 fr:3.7 he:7 hi:4.4 it:3 ko:3.7 pt:3 ru:3.8 th:3 tr:3.3 uk:3.4 vi:6.5\n"
    "pt ar:4 cs:4.1 de:3.9 el:3.8 en:3 es:3 fr:3.8 he:4.2 hi:3 it:3 ko:3 pl:3 ru:3 th:3 tr:3 uk:3.9 vi:5.8\n"
    "ru ar:4.9 cs:3.6 de:3.9 el:3.6 en:4.2 es:4 fr:3.4 he:5.2 hi:3.9 it:5.8 ko:6.1 pl:4.4 pt:3.3 th:3 tr:3.3 uk:3.2 vi:7\n"
    "th ar:3 cs:3 de:4.1 el:3 en:3 es:3 fr:3 he:3.3 hi:3.5 it:3 ko:3.2 pl:3 pt:3 ru:3.5 tr:4.9 uk:3 vi:3.6\n"
    "tr ar:3 cs:3 de:3.7 el:3.6 en:4.6 es:3.7 fr:3.2 he:5.5 hi:3.3 it:3.5 ko:3 pl:3.7 pt:4.1 ru:3 th:3 uk:3.3 vi:7\n"
    "uk ar:3 cs:4.4 de:5 el:3.1 en:3.7 es:4.3 fr:3 he:6.1 hi:3.3 it:4.3 ko:4.6 pl:3.1 pt:4.7 ru:3 th:3 tr:3.6 vi:7\n"
    "vi ar:4.1 cs:5.7 de:4.2 el:3.5 en:6.4 es:4.9 fr:7 he:7 hi:3.5 it:6.2 ko:4.6 pl:6.6 pt:7 ru:3 th:3.4 tr:5.2 uk:4.8\n";

using Table = std::map<std::string, float, std::less<>>;

// Empty pieces are dropped, so repeated, leading or trailing separators add nothing. Tracing "a
// b" on ' ': "a" is taken, the empty piece between the two spaces is skipped, then "b" is taken.
// The clamp to `text.size()` makes the last piece end at the text's end. The loop stops once
// `start` passes the end.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(at, start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}


// The function-local static is built on the first call only, and C++ makes that first build
// thread-safe.
const Table& measured() {
    static const Table table = CrossoverThresholds::table(measuredText);
    return table;
}

}  // namespace

// Example: the row "ar cs:3 de:5.1" gives "ar>cs" = 3 and "ar>de" = 5.1. A line with fewer than
// two words adds nothing. A word that does not split into exactly two parts is skipped. A key that
// appears twice keeps the later value.
Table CrossoverThresholds::table(std::string_view text) {
    Table table;
    for (const auto line : split(text, '\n')) {
        const auto words = split(line, ' ');
        if (words.size() < 2) continue;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto parts = split(words[i], ':');
            if (parts.size() != 2) continue;
            float value = 0;
            const auto [end, error] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), value);
            // Checking `end` rejects values that `from_chars` reads only in part, such as "3x", so
            // they are not stored as 3.
            if (error != std::errc() || end != parts[1].data() + parts[1].size()) continue;
            table[std::string(words[0]) + ">" + std::string(parts[0])] = value;
        }
    }
    return table;
}

// The key uses each language's base code, so regional variants share the row of their base.
float CrossoverThresholds::changes(const KeyboardLanguage& from, const KeyboardLanguage& to) {
    const std::string key = from.base() + ">" + to.base();
    const auto found = measured().find(key);
    const float m = found == measured().end() ? fallback : found->second;
    // If the letter model is not chosen, or does not pair these two languages, the measured value
    // (or 4.2) is returned unchanged.
    if (!CrossoverLetterModel::choice() || !CrossoverLetterModel::pairs(from, to)) return m;
    const auto letter = CrossoverLetterModel::thresholds().find(key);
    if (letter == CrossoverLetterModel::thresholds().end()) return m;
    const float l = letter->second;
    using Weighing = CrossoverLetterModel::Weighing;
    const auto a = CrossoverLetterModel::weighing(from);
    const auto b = CrossoverLetterModel::weighing(to);
    // If neither side is weighed, the measured value is kept. If one side is weighed and the other
    // is missing, the larger value wins, so the result is never below the measured one. Example:
    // en>de is 4.4, so a letter threshold of 3.9 still gives 4.4. In every other case the letter
    // threshold alone is used.
    if (a != Weighing::weighed && b != Weighing::weighed) return m;
    if (a == Weighing::missing || b == Weighing::missing) return std::max(m, l);
    return l;
}

}  // namespace velmoran
