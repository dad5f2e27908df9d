// How well the keyboard corrects English touch typos. From a frequency
// ranked English list (bench/correction/, not one of the keyboard's own
// tables) it makes a fixed-seed set of typos of the words the en_US
// dictionary knows: one neighbouring key on the English layout's own grid,
// one dropped, one doubled and one swapped letter per word. Each typo is
// finished as a word in the middle of a sentence and given to the keyboard's
// autocorrector over the Hunspell lexicon, made as the keyboard host makes
// it; beside that share stands Hunspell's own first suggestion for the same
// typos. Then every listed word is typed correctly, to count the correct
// words the autocorrector changes. The figures are printed first; the
// benchmarks of the lexicon's calls follow.
//
//   bench_correction [--list FILE] [--show N] [--quick] [--languages] [benchmark flags]
// --show N prints N of the typos missed and of the words changed; --quick
// leaves out Hunspell's own suggestions (the slow part); --languages lists
// the dictionary of every keyboard language and how it opens, and stops.
//
//   bench_correction --keyboard en,ko [--sample N | --slice K/N] [--list FILE] [--show N]
// types the same typos, each followed by a space, into a new field of the
// whole keyboard in its scripted host with those keyboard languages on (a
// new user's settings otherwise), and counts the words that come out as
// meant, and those that come out in two scripts; it also reads the bar's
// offer of another language at each typo's last letter (before the space)
// and after the space. Then it stops. --sample N types N of them, spread
// evenly over the set (a few per second); --slice K/N types the typos whose
// place in the set is K modulo N, so that N runs share the set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Intelligence/HunspellChecker.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/ScriptedField.hpp"
#include "VelmoranKit/Keyboard/SystemLexicon.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"
#include "tests/support/TempHome.hpp"

namespace {

using namespace velmoran;

// One fixed seed makes the typo set the same on every run, and the same for figures and
// typedFigures.
constexpr unsigned seed = 20240611;
// The text before each typo, so the measure-word check sees the typo in the middle of a sentence.
constexpr const char* sentence = "we saw the ";

enum class Slip { neighbour, dropped, doubled, swapped };
// This order fixes the order of random draws for each word, and the order of the table rows.
constexpr Slip slips[] = {Slip::neighbour, Slip::dropped, Slip::doubled, Slip::swapped};

const char* nameOf(Slip slip) {
    switch (slip) {
        case Slip::neighbour: return "neighbouring key";
        case Slip::dropped: return "dropped letter";
        case Slip::doubled: return "doubled letter";
        case Slip::swapped: return "swapped letters";
    }
    // Reached only for a value outside the four slips.
    return "";
}

// The letter keys around each letter key of the English QWERTY letters
// page, from its key frames: keys at most one key pitch away across and at
// most one row up or down.
std::map<char, std::string> neighbours() {
    const auto& layout = *LanguageLayout::english();
    // Frames are asked of the letters page with an empty bottom row, so neighbours come from the
    // keyboard's own key positions, not a hand-written table.
    const auto frames = KeyboardGeometry::frames(KeyPage::letters, 393, layout, BottomRow{}, false);
    std::vector<const KeyFrame*> letters;
    // Keeps only character keys whose text is a single letter from a to z.
    for (const auto& frame : frames)
        if (frame.key.is(Key::Kind::charKey) && frame.key.text().size() == 1 && frame.key.text()[0] >= 'a' &&
            frame.key.text()[0] <= 'z')
            letters.push_back(&frame);
    double pitch = 0;
    // pitch becomes the smallest gap between the centres of two letter keys on the same row. A
    // value of 0 means none has been found yet.
    for (const auto* a : letters)
        for (const auto* b : letters)
            if (a->row == b->row && b->rect.midX() > a->rect.midX() && (pitch == 0 || b->rect.midX() - a->rect.midX() < pitch))
                pitch = b->rect.midX() - a->rect.midX();
    std::map<char, std::string> out;
    // Two keys are neighbours when they are at most one row apart and their centres are within
    // 1.01 pitches across. On its own row a key thus gets just the letter on each side. The 1%
    // allows for rounding in the frames.
    for (const auto* a : letters)
        for (const auto* b : letters)
            if (a != b && std::abs(a->row - b->row) <= 1 && std::abs(a->rect.midX() - b->rect.midX()) <= pitch * 1.01)
                out[a->key.text()[0]].push_back(b->key.text()[0]);
    return out;
}

// Applies one slip to the word. It returns nothing when the chosen letter has no neighbours, or
// when a swap finds no pair of different adjacent letters. Callers pass words of three letters or
// more.
std::optional<std::string> typo(const std::string& word, Slip slip, std::mt19937& random,
                                const std::map<char, std::string>& beside) {
    // Each pick draws uniformly from 0 to n − 1 on the shared generator. A draw made before an
    // early return still moves the generator, so every later typo depends on it.
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::string out = word;
    switch (slip) {
        case Slip::neighbour: {
            const auto at = pick(word.size());
            const auto found = beside.find(word[at]);
            if (found == beside.end() || found->second.empty()) return std::nullopt;
            out[at] = found->second[pick(found->second.size())];
            break;
        }
        // Removes one letter: "there" with 2 drawn becomes "thre".
        case Slip::dropped: out.erase(pick(word.size()), 1); break;
        case Slip::doubled: {
            const auto at = pick(word.size());
            // Inserts a copy of the chosen letter in front of it: "cat" with 1 drawn becomes
            // "caat".
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), word[at]);
            break;
        }
        case Slip::swapped: {
            std::vector<std::size_t> places;
            // Only pairs of different letters count, since swapping equal ones changes nothing. In
            // "book" the places are 0 ("bo") and 2 ("ok"). Place 0 gives "obok".
            for (std::size_t i = 0; i + 1 < word.size(); ++i)
                if (word[i] != word[i + 1]) places.push_back(i);
            if (places.empty()) return std::nullopt;
            const auto at = places[pick(places.size())];
            std::swap(out[at], out[at + 1]);
            break;
        }
    }
    return out;
}

std::vector<std::string> readList(const std::filesystem::path& path) {
    // A missing or unreadable file yields an empty list, with no error.
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

// True for an empty word too. The callers either check the length or only use it as a filter.
bool plainLetters(const std::string& word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// A percentage. An empty whole gives 0 instead of dividing by zero.
double share(std::size_t part, std::size_t whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0; }

// ours: the autocorrector gave the meant word. theirs: Hunspell's first suggestion was the meant
// word. oursWrong: the autocorrector gave some other word.
struct Tally {
    std::size_t typos = 0, ours = 0, theirs = 0, oursWrong = 0;
};

// This process's resident memory, from /proc.
double residentMegabytes() {
    // VmRSS is given in kB, so dividing by 1,024 gives MB. Without the file or the line the result
    // is 0, and the printed difference is 0.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024;
    return 0;
}

std::shared_ptr<Lexicon> englishLexicon() {
    // Built once and shared by the figures and the benchmarks. A SystemLexicon is waited on for up
    // to 60 seconds, so later calls find it loaded or the figures report its state.
    static const auto lexicon = [] {
        auto made = Lexicons::forLanguage("en");
        if (const auto system = std::dynamic_pointer_cast<SystemLexicon>(made)) system->wait(std::chrono::seconds(60));
        return made;
    }();
    return lexicon;
}

struct TouchTypo {
    std::string word;
    Slip slip;
    std::string typed;
};

struct TouchTypos {
    std::vector<TouchTypo> typos;
    std::size_t intended = 0;   // listed words of 3+ letters the dictionary knows
    std::size_t realWords = 0;  // slips left out because they made another word
};

// The typo set: every slip of every listed word of 3+ plain letters the
// dictionary knows, in the list's order, from the fixed seed.
TouchTypos touchTypos(const std::vector<std::string>& list, platform::HunspellDictionary& hunspell) {
    // Words are kept in the list's order, and each word's four slips are drawn in the order of
    // slips. Changing the list or that order changes every typo after the first difference.
    TouchTypos out;
    std::vector<std::string> intended;
    // The three-letter minimum is counted in bytes, which here equals letters because only a to z
    // pass.
    for (const auto& word : list)
        if (word.size() >= 3 && plainLetters(word) && hunspell.isWord(word)) intended.push_back(word);
    out.intended = intended.size();
    const auto beside = neighbours();
    std::mt19937 random(seed);
    for (const auto& word : intended)
        for (const auto slip : slips) {
            const auto typed = typo(word, slip, random, beside);
            // A slip that makes another word is no misspelling: no checker
            // could see it.
            if (!typed || *typed == word || hunspell.isWord(*typed)) {
                // Only slips that made a different dictionary word are counted. A slip that
                // returned nothing is simply skipped.
                if (typed && *typed != word) ++out.realWords;
                continue;
            }
            out.typos.push_back({word, slip, *typed});
        }
    return out;
}

// Returns false when the en_US dictionary is not installed or the English lexicon is not ready.
// main then exits with 1 and runs no benchmarks.
bool figures(const std::filesystem::path& listPath, std::size_t show, bool quick) {
    platform::HunspellChecker checker;
    const auto installed = checker.dictionaries();
    if (std::find(installed.begin(), installed.end(), "en_US") == installed.end()) {
        std::printf("No en_US dictionary in %s: install hunspell-en-us (scripts/setup).\n", checker.folder().c_str());
        return false;
    }
    // The printed memory figure is the change in resident size across opening en_US, plus anything
    // else allocated in between.
    const double residentBefore = residentMegabytes();
    const auto loadStart = std::chrono::steady_clock::now();
    const auto hunspell = checker.openHunspell("en_US", {}, {});
    const double loadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    const double residentAfter = residentMegabytes();
    const auto lexicon = englishLexicon();
    const auto system = std::dynamic_pointer_cast<SystemLexicon>(lexicon);
    if (!system || system->state() != SystemLexicon::State::ready) {
        std::printf("The English lexicon did not load%s%s\n", system && system->problem() ? ": " : "",
                    system && system->problem() ? system->problem()->c_str() : "");
        return false;
    }
    Autocorrector fixer(lexicon, "en");
    // Nothing is corrected when MeasureWords::stands accepts the typed word within "we saw the " +
    // typed. Otherwise the word goes to the autocorrector's correction with false as its second
    // argument.
    const auto correct = [&](const std::string& typed) -> std::optional<std::string> {
        if (MeasureWords::stands(typed, sentence + typed)) return std::nullopt;
        return fixer.correction(typed, false);
    };

    const auto list = readList(listPath);
    const auto set = touchTypos(list, *hunspell);

    std::map<Slip, Tally> tallies;
    std::vector<std::string> misses;
    double oursSeconds = 0, theirsSeconds = 0;
    // Each typo's two corrections are timed separately. With --quick, Hunspell's list is empty, so
    // theirs stays 0 and its time is near nothing.
    for (const auto& [word, slip, typed] : set.typos) {
        auto& tally = tallies[slip];
        ++tally.typos;
        auto start = std::chrono::steady_clock::now();
        const auto ours = correct(typed);
        oursSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        const auto suggestions = quick ? std::vector<std::string>{} : hunspell->suggestions(typed);
        theirsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // An optional with no value never equals the word, so a typo left alone counts neither as
        // corrected nor as wrong.
        if (ours == word) ++tally.ours;
        else if (ours) ++tally.oursWrong;
        if (!suggestions.empty() && suggestions.front() == word) ++tally.theirs;
        // Up to show misses are kept. A typo left unchanged prints as "(left)", and an empty
        // Hunspell list as "-".
        if (ours != word && misses.size() < show)
            misses.push_back(std::string(nameOf(slip)) + ": " + typed + " -> " + (ours ? *ours : std::string("(left)")) +
                             " (meant " + word + ", Hunspell " +
                             (suggestions.empty() ? std::string("-") : suggestions.front()) + ")");
    }

    std::printf("en_US: %zu words indexed%s, opened in %.0f ms, %.1f MB resident with Hunspell's own tables\n\n",
                hunspell->wordCount(), hunspell->expanded() ? " (stems and their forms)" : " (stems only)",
                loadSeconds * 1000, residentAfter - residentBefore);
    std::printf("English touch typos corrected (en_US Hunspell, %s)\n", listPath.filename().c_str());
    std::printf("%zu intended words of 3+ letters the dictionary knows, seed %u; %zu slips that made another word "
                "left out\n\n",
                set.intended, seed, set.realWords);
    std::printf("%-18s %7s %14s %14s %14s\n", "slip", "typos", "autocorrector", "Hunspell top-1", "wrong word");
    Tally all;
    // tallies[slip] makes a zero entry for a slip that produced no typos, and share then gives 0
    // for its row.
    for (const auto slip : slips) {
        const auto& t = tallies[slip];
        std::printf("%-18s %7zu %13.1f%% %13.1f%% %13.1f%%\n", nameOf(slip), t.typos, share(t.ours, t.typos),
                    share(t.theirs, t.typos), share(t.oursWrong, t.typos));
        all.typos += t.typos;
        all.ours += t.ours;
        all.theirs += t.theirs;
        all.oursWrong += t.oursWrong;
    }
    std::printf("%-18s %7zu %13.1f%% %13.1f%% %13.1f%%\n\n", "all", all.typos, share(all.ours, all.typos),
                share(all.theirs, all.typos), share(all.oursWrong, all.typos));
    // Both averages are guarded so that an empty set prints 0 instead of dividing by zero.
    std::printf("time per typo: autocorrector %.1f us, Hunspell's suggestions %.1f us\n\n",
                all.typos ? oursSeconds / static_cast<double>(all.typos) * 1e6 : 0,
                all.typos ? theirsSeconds / static_cast<double>(all.typos) * 1e6 : 0);

    // Correct words typed as they are: a change of letters (not of case
    // only, as "i" to "I") counts.
    std::size_t known = 0, knownChanged = 0, unknown = 0, unknownChanged = 0;
    std::vector<std::string> changed;
    // A second pass over every list word of plain letters, of any length, known to Hunspell or
    // not. Each word goes through the same correct as the typos.
    for (const auto& word : list) {
        if (!plainLetters(word)) continue;
        const bool inDictionary = hunspell->isWord(word);
        const auto result = correct(word);
        // Compares in lower case, so a change of case alone is not counted: "i" → "I" lowers back
        // to "i".
        const bool change = result && platform::lowercased(*result) != word &&
                            platform::lowercased(*result) != platform::lowercased(word);
        (inDictionary ? known : unknown) += 1;
        if (!change) continue;
        (inDictionary ? knownChanged : unknownChanged) += 1;
        // Up to show changed words are listed, with words unknown to en_US marked.
        if (changed.size() < show) changed.push_back(word + " -> " + *result + (inDictionary ? "" : " (not in en_US)"));
    }
    std::printf("correct words changed: %zu of %zu the dictionary knows (%.2f%%)\n", knownChanged, known,
                share(knownChanged, known));
    std::printf("listed words the dictionary does not know, changed: %zu of %zu (%.1f%%)\n", unknownChanged, unknown,
                share(unknownChanged, unknown));
    for (const auto& line : changed) std::printf("  %s\n", line.c_str());
    if (!misses.empty()) std::printf("\nsome typos not corrected to the word meant:\n");
    for (const auto& line : misses) std::printf("  %s\n", line.c_str());
    std::printf("\n");
    return true;
}

// Decodes the UTF-8 text to scalars and tests each one with the given ICU predicate. It is true on
// the first match.
bool anyCharacter(std::string_view text, bool (*kind)(UChar32)) {
    const auto scalars = platform::toUtf32(text);
    return std::any_of(scalars.begin(), scalars.end(), [&](char32_t c) { return kind(static_cast<UChar32>(c)); });
}
// Uses ICU's Script property, so common characters such as spaces and digits are neither Hangul
// nor Latin.
bool hangul(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_SCRIPT) == USCRIPT_HANGUL; }
bool latin(UChar32 c) { return u_getIntPropertyValue(c, UCHAR_SCRIPT) == USCRIPT_LATIN; }

// The typo set typed through the whole keyboard with the given languages on.
bool typedFigures(const std::filesystem::path& listPath, const std::vector<std::string>& codes, std::size_t sample,
                  std::pair<std::size_t, std::size_t> slice, std::size_t show) {
    platform::HunspellChecker checker;
    const auto installed = checker.dictionaries();
    if (std::find(installed.begin(), installed.end(), "en_US") == installed.end()) {
        std::printf("No en_US dictionary in %s: install hunspell-en-us (scripts/setup).\n", checker.folder().c_str());
        return false;
    }
    // The same list, seed and order as figures, so both modes work on the same typos.
    const auto set = touchTypos(readList(listPath), *checker.openHunspell("en_US", {}, {}));
    std::vector<const TouchTypo*> typed;
    const std::size_t all = set.typos.size();
    // n is sample when 0 < sample < all, otherwise every typo.
    const std::size_t n = sample && sample < all ? sample : all;
    // Index i * all / n spreads the picks evenly: all 1,000 and n 10 take 0, 100, … 900. The slice
    // then keeps i % N == K. With 1/3 and no sample, that keeps typos 1, 4, 7 and so on.
    for (std::size_t i = 0; i < n; ++i)
        if (i % slice.second == slice.first) typed.push_back(&set.typos[i * all / n]);

    const std::string settings = nlohmann::json{{"op", "settings"}, {"languages", codes}}.dump();
    const auto mixedScripts = [](std::string_view text) {
        return anyCharacter(text, hangul) && anyCharacter(text, latin);
    };
    struct Count {
        std::size_t typos = 0, right = 0, mixed = 0, korean = 0, barMixed = 0, barAfter = 0;
    };
    std::map<Slip, Count> counts;
    std::vector<std::string> mixed, korean, wrong, barMixed, barAfter;
    const auto start = std::chrono::steady_clock::now();
    for (const auto* t : typed) {
        // Each typo gets a fresh temporary home and keyboard host, so nothing learned while typing
        // one typo carries into the next. Settings come first, then a new empty field with no
        // automatic capitals.
        testing::TempHome home;
        KeyboardHost host;
        host.play(settings);
        host.play(R"({"op":"field","before":"","capitals":"none"})");
        auto& count = counts[t->slip];
        ++count.typos;
        const std::string head = std::string(nameOf(t->slip)) + ": " + t->typed;
        // The bar at the last letter, before the space.
        host.play(nlohmann::json{{"op", "type"}, {"text", t->typed}}.dump());
        // Read after the letters and before the space. The offer counts when it is still open and
        // its meant text mixes Hangul and Latin.
        if (const auto& offer = host.model()->crossing(); offer && !offer->done && mixedScripts(offer->meant)) {
            ++count.barMixed;
            if (barMixed.size() < show) barMixed.push_back(head + " offers \"" + offer->meant + "\" (meant " + t->word + ")");
        }
        host.play(R"({"op":"type","text":" "})");
        const std::string out = host.field()->field().text();
        // Any offer still open after the space is counted, whatever its script.
        if (const auto& offer = host.model()->crossing(); offer && !offer->done) {
            ++count.barAfter;
            if (barAfter.size() < show)
                barAfter.push_back(head + " -> \"" + out + "\" offers \"" + offer->meant + "\" (meant " + t->word + ")");
        }
        const bool isHangul = anyCharacter(out, hangul), isLatin = anyCharacter(out, latin);
        const std::string line = head + " -> \"" + out + "\" (meant " + t->word + ")";
        // Right only when the field is exactly the meant word and one space. A wrong result
        // holding Hangul goes to the script counts, not to the list of wrong English results.
        if (out == t->word + " ") ++count.right;
        else if (!isHangul && wrong.size() < show) wrong.push_back(line);
        // Hangul with Latin counts as two scripts, Hangul alone as Korean. The two counts never
        // overlap.
        if (isHangul && isLatin) {
            ++count.mixed;
            if (mixed.size() < show) mixed.push_back(line);
        } else if (isHangul) {
            ++count.korean;
            if (korean.size() < show) korean.push_back(line);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string joined;
    // Joins the codes with "+": en and ko print as "en+ko".
    for (const auto& code : codes) joined += (joined.empty() ? "" : "+") + code;
    std::printf("English touch typos typed on the keyboard with %s on (%s, seed %u): %zu of %zu typos%s", joined.c_str(),
                listPath.filename().c_str(), seed, typed.size(), all, n < all ? ", spread evenly" : "");
    if (slice.second > 1) std::printf(", slice %zu/%zu", slice.first, slice.second);
    std::printf("\n\n%-18s %7s %10s %12s %8s %16s %16s\n", "slip", "typos", "as meant", "two scripts", "Korean",
                "bar: two scripts", "bar: after space");
    Count total;
    for (const auto slip : slips) {
        const auto& c = counts[slip];
        std::printf("%-18s %7zu %10zu %12zu %8zu %16zu %16zu\n", nameOf(slip), c.typos, c.right, c.mixed, c.korean,
                    c.barMixed, c.barAfter);
        total.typos += c.typos;
        total.right += c.right;
        total.mixed += c.mixed;
        total.korean += c.korean;
        total.barMixed += c.barMixed;
        total.barAfter += c.barAfter;
    }
    std::printf("%-18s %7zu %10zu %12zu %8zu %16zu %16zu\n", "all", total.typos, total.right, total.mixed,
                total.korean, total.barMixed, total.barAfter);
    // The time per word covers everything done for each typo, including building its host.
    std::printf("(%.1f%% as meant; %.0f ms a word)\n", share(total.right, total.typos),
                typed.empty() ? 0 : seconds * 1000 / static_cast<double>(typed.size()));
    const auto list = [](const char* title, const std::vector<std::string>& lines) {
        if (!lines.empty()) std::printf("\n%s:\n", title);
        for (const auto& line : lines) std::printf("  %s\n", line.c_str());
    };
    list("some that came out in two scripts", mixed);
    list("some that came out Korean", korean);
    list("some that came out as another English text", wrong);
    list("some offered in two scripts at the last letter", barMixed);
    list("some with an offer on the bar after the space", barAfter);
    std::printf("\n");
    return true;
}

// Which dictionary each keyboard language gets, and how each opens.
void languages() {
    platform::HunspellChecker checker;
    const auto installed = checker.dictionaries();
    std::map<std::string, std::vector<std::string>> users;
    std::vector<std::string> without;
    for (const auto& code : LanguageCatalog::codes()) {
        // Lexicons::dictionary picks an installed dictionary for each code. Codes sharing a
        // dictionary are grouped on one row. Codes with none are listed at the end.
        if (const auto id = Lexicons::dictionary(code, installed)) users[*id].push_back(code);
        else without.push_back(code);
    }
    std::printf("%-12s %9s %8s %9s  %s\n", "dictionary", "words", "forms", "open ms", "keyboard languages");
    for (const auto& [id, codes] : users) {
        const auto start = std::chrono::steady_clock::now();
        std::string words, forms;
        // A dictionary that fails to open still gets its row, with the error in the forms column
        // and the time until the failure.
        try {
            const auto dictionary = checker.openHunspell(id, {}, {});
            words = std::to_string(dictionary->wordCount());
            forms = dictionary->expanded() ? "yes" : "stems";
        } catch (const std::exception& error) {
            words = "-";
            forms = error.what();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::string joined;
        for (const auto& code : codes) joined += (joined.empty() ? "" : " ") + code;
        std::printf("%-12s %9s %8s %9.0f  %s\n", id.c_str(), words.c_str(), forms.c_str(), ms, joined.c_str());
    }
    std::string joined;
    for (const auto& code : without) joined += (joined.empty() ? "" : " ") + code;
    std::printf("\nno dictionary (%zu): %s\n", without.size(), joined.c_str());
}

// --- the lexicon's calls, as the keyboard makes them -------------------------------------------

void BM_LexiconIsWord(benchmark::State& state) {
    // Reuses the lexicon loaded once, so none of the timed calls pay for loading.
    const auto lexicon = englishLexicon();
    for (auto _ : state) benchmark::DoNotOptimize(lexicon->isWord("because"));
}
BENCHMARK(BM_LexiconIsWord);

void BM_LexiconGuessesOneSlip(benchmark::State& state) {
    const auto lexicon = englishLexicon();
    // One swapped pair, the kind of slip the figures count.
    for (auto _ : state) benchmark::DoNotOptimize(lexicon->guesses("becuase"));
}
BENCHMARK(BM_LexiconGuessesOneSlip);

void BM_LexiconGuessesNothingNear(benchmark::State& state) {
    const auto lexicon = englishLexicon();
    // Letters with no dictionary word near them, to time a search that finds nothing.
    for (auto _ : state) benchmark::DoNotOptimize(lexicon->guesses("qzxwvk"));
}
BENCHMARK(BM_LexiconGuessesNothingNear);

// Spanish has more forms than the index takes: its slips are asked of Hunspell.
void BM_LexiconGuessesStemsOnlySpanish(benchmark::State& state) {
    static const auto lexicon = [] {
        auto made = Lexicons::forLanguage("es");
        if (const auto system = std::dynamic_pointer_cast<SystemLexicon>(made)) system->wait(std::chrono::seconds(60));
        return made;
    }();
    // The first guess is taken once, before timing, only to show it in the label.
    const auto guesses = lexicon->guesses("tnego");
    state.SetLabel(guesses.empty() ? "no guess" : "first guess " + guesses.front());
    for (auto _ : state) benchmark::DoNotOptimize(lexicon->guesses("tnego"));
}
BENCHMARK(BM_LexiconGuessesStemsOnlySpanish);

void BM_LexiconCompletionsOneLetter(benchmark::State& state) {
    const auto lexicon = englishLexicon();
    // A one-letter prefix, beside the three-letter "con" below.
    for (auto _ : state) benchmark::DoNotOptimize(lexicon->completions("s"));
}
BENCHMARK(BM_LexiconCompletionsOneLetter);

void BM_LexiconCompletionsThreeLetters(benchmark::State& state) {
    const auto lexicon = englishLexicon();
    for (auto _ : state) benchmark::DoNotOptimize(lexicon->completions("con"));
}
BENCHMARK(BM_LexiconCompletionsThreeLetters);

void BM_AutocorrectTypo(benchmark::State& state) {
    Autocorrector fixer(englishLexicon(), "en");
    for (auto _ : state) benchmark::DoNotOptimize(fixer.correction("wrold", false));
}
BENCHMARK(BM_AutocorrectTypo);

void BM_LexiconLoadEnglish(benchmark::State& state) {
    platform::HunspellChecker checker;
    // Each iteration opens the dictionary again. The run is fixed at 3 iterations, reported in
    // milliseconds.
    for (auto _ : state) benchmark::DoNotOptimize(checker.open("en_US", {}, {}));
}
BENCHMARK(BM_LexiconLoadEnglish)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
#ifdef VELMORAN_SOURCE_DIR
    // With VELMORAN_SOURCE_DIR defined, the default list is found from any working directory.
    // Otherwise the path is relative to the working directory.
    std::filesystem::path list = std::filesystem::path(VELMORAN_SOURCE_DIR) / "bench/correction/english-words.txt";
#else
    std::filesystem::path list = "bench/correction/english-words.txt";
#endif
    std::size_t show = 12, sample = 0;
    std::pair<std::size_t, std::size_t> slice{0, 1};
    bool quick = false;
    std::vector<std::string> keyboard;
    // argv[0] plus every argument not taken here is passed on to Google Benchmark's flag parser.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last is not taken here. It ends up among the
        // arguments passed to Google Benchmark.
        if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) list = argv[++i];
        else if (std::strcmp(argv[i], "--show") == 0 && i + 1 < argc) show = std::stoul(argv[++i]);
        else if (std::strcmp(argv[i], "--quick") == 0) quick = true;
        else if (std::strcmp(argv[i], "--sample") == 0 && i + 1 < argc) sample = std::stoul(argv[++i]);
        else if (std::strcmp(argv[i], "--slice") == 0 && i + 1 < argc) {
            const std::string_view k = argv[++i];
            const auto slash = k.find('/');
            if (slash == std::string_view::npos) {
                std::fprintf(stderr, "--slice takes K/N\n");
                return 2;
            }
            // Reads K and N around the slash: "1/3" gives {1, 3}.
            slice = {std::stoul(std::string(k.substr(0, slash))), std::stoul(std::string(k.substr(slash + 1)))};
            // Requires N > 0 and K < N, so that every slice keeps some index of 0 to N − 1.
            if (slice.second == 0 || slice.first >= slice.second) {
                std::fprintf(stderr, "--slice takes K/N with K below N\n");
                return 2;
            }
        }
        else if (std::strcmp(argv[i], "--keyboard") == 0 && i + 1 < argc) {
            // Splits on commas: "en,ko" gives {"en", "ko"}. A repeated --keyboard adds to the
            // codes already given.
            for (std::string_view codes = argv[++i]; !codes.empty();) {
                const auto comma = codes.find(',');
                keyboard.emplace_back(codes.substr(0, comma));
                codes = comma == std::string_view::npos ? std::string_view{} : codes.substr(comma + 1);
            }
        }
        else if (std::strcmp(argv[i], "--languages") == 0) {
            // Prints the table and exits right away, leaving any later arguments unread.
            languages();
            return 0;
        }
        else rest.push_back(argv[i]);
    }
    // The keyboard mode runs once all arguments are read. It skips both the figures and the
    // benchmarks.
    if (!keyboard.empty()) return typedFigures(list, keyboard, sample, slice, show) ? 0 : 1;
    // The figures come first. If they cannot be made, the program exits with 1 before any
    // benchmark runs.
    if (!figures(list, show, quick)) return 1;
    int count = static_cast<int>(rest.size());
    // Only the collected arguments reach Google Benchmark, so this program's own options never
    // reach its flag parser.
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
