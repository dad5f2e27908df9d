#include "Platform/Intelligence/HunspellChecker.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>

#include <hunspell/atypes.hxx>
#include <hunspell/hunspell.hxx>
#include <unicode/uchar.h>
#include <unicode/uloc.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Intelligence/DictionaryWords.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

using Kind = SpellCheckerError::Kind;

// Hunspell refuses words from this many bytes on (its MAXWORDUTF8LEN).
constexpr std::size_t hunspellBytes = 100;
// Words whose spelling is checked after loading: a dictionary that knows
// none of the first of its own stems is not one Hunspell could read.
constexpr std::size_t probes = 40;

std::string readWhole(const std::filesystem::path& path, const std::string& id) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw SpellCheckerError(Kind::missing, id, path.filename().string() + " is not there");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SpellCheckerError(Kind::missing, id, path.filename().string() + " cannot be read");
    // Read in one piece into a string of the file's size; a file that
    // grows meanwhile is read on to its end.
    std::string text;
    if (const auto size = std::filesystem::file_size(path, error); !error) text.resize(size);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in) {
        char more[4096];
        while (in.read(more, sizeof more) || in.gcount() > 0) text.append(more, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw SpellCheckerError(Kind::damaged, id, path.filename().string() + " cannot be read");
    return text;
}

// The script a dictionary identifier's language is written in, by its
// likely subtags ("sr_RS" Cyrillic, "sr_Latn_RS" Latin); empty when unknown.
std::string scriptOf(const std::string& id) {
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode error = U_ZERO_ERROR;
    uloc_addLikelySubtags(id.c_str(), full, ULOC_FULLNAME_CAPACITY, &error);
    if (U_FAILURE(error)) return {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    uloc_getScript(full, script, ULOC_SCRIPT_CAPACITY, &error);
    return U_FAILURE(error) ? std::string() : std::string(script);
}

bool identifierLike(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Common words of the index tried two by two as one word: a dictionary
// that takes any such pair as a compound suggests words it never lists.
constexpr std::size_t compoundProbes = 32;

// A word's letters as slips are counted between them: in lower case,
// without apostrophes or marks (a letter with marks counts as one letter,
// so no count exceeds the one over characters); nothing when the word holds
// anything else.
std::optional<std::u32string> slipLetters(std::string_view word, bool* marked = nullptr) {
    std::u32string out;
    const auto key = WordIndex::key(word);
    if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (const char c : key) {
            if (c == '\'') continue;
            if (c < 'a' || c > 'z') return std::nullopt;
            out.push_back(static_cast<char32_t>(c));
        }
        return out;
    }
    for (const char32_t c : toUtf32(key)) {
        if (c == U'\'' || c == U'\u2019') continue;
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) {
            if (marked) *marked = true;
            continue;
        }
        if (!u_isalpha(static_cast<UChar32>(c))) return std::nullopt;
        out.push_back(c);
    }
    return out;
}

// The set of a word's letters as bits (a to z each its own, the others
// hashed): a slip changes at most two bits, so words two slips apart differ
// in at most four.
std::uint64_t letterBits(std::u32string_view letters) {
    std::uint64_t bits = 0;
    for (const char32_t c : letters) bits |= std::uint64_t{1} << (c >= U'a' && c <= U'z' ? c - U'a' : 26 + c % 38);
    return bits;
}

// Whether two words are at most two slips apart: a letter dropped, added or
// replaced, or two neighbours swapped.
bool withinTwo(std::u32string_view a, std::u32string_view b) {
    const auto n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > 2 || n > WordIndex::longest || m > WordIndex::longest) return false;
    int d[WordIndex::longest + 1][WordIndex::longest + 1];
    for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        int least = d[i][0];
        for (std::size_t j = 1; j <= m; ++j) {
            int best = std::min({d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), d[i - 1][j] + 1, d[i][j - 1] + 1});
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, d[i - 2][j - 2] + 1);
            d[i][j] = best;
            least = std::min(least, best);
        }
        if (least > 2) return false;
    }
    return d[n][m] <= 2;
}

// The characters, in lower case, that a word of a Latin, Greek, Cyrillic,
// Armenian, Hebrew or Arabic dictionary may begin with. The index of a
// dictionary in another script is not read whole, so it never tells.
std::vector<std::string> firstCharacters() {
    std::vector<std::string> out;
    constexpr std::pair<char32_t, char32_t> ranges[] = {{0x21, 0x24F}, {0x370, 0x6FF}};
    for (const auto& [from, to] : ranges)
        for (char32_t c = from; c <= to; ++c) {
            auto text = fromUtf32(std::u32string(1, c));
            if (WordIndex::key(text) == text) out.push_back(std::move(text));
        }
    return out;
}

}  // namespace

// The index's words as slips are counted, by length, and whether they are
// every word Hunspell could suggest: only when the index was read whole
// (every form of the dictionary is in it) and the dictionary makes no
// compounds, which it would suggest without listing them.
struct HunspellDictionary::Slips {
    struct Word {
        std::uint64_t bits;
        std::uint32_t at;  // in `letters`
    };
    bool whole = false;
    std::u32string letters;                   // every word's letters, one after another
    std::vector<std::vector<Word>> byLength;  // by count of letters

    std::u32string_view lettersOf(const Word& word, std::size_t length) const {
        return std::u32string_view(letters).substr(word.at, length);
    }
};

// --- HunspellDictionary ---------------------------------------------------------------------

HunspellDictionary::HunspellDictionary(std::string id, const std::filesystem::path& aff,
                                       const std::filesystem::path& dic, const SpellChecker::Rank& rank,
                                       std::stop_token stop)
    : id_(std::move(id)) {
    const auto affText = readWhole(aff, id_);
    const auto dicText = readWhole(dic, id_);
    if (trimWhitespaceAndNewlines(dicText).empty()) throw SpellCheckerError(Kind::empty, id_, "the word file is empty");
    checkCancelled(stop);
    DictionaryWords words;
    try {
        words = readDictionaryWords(affText, dicText, wordBudget, stop);
    } catch (const DictionaryTextError& error) {
        throw SpellCheckerError(error.why == "no stems" ? Kind::empty : Kind::damaged, id_, error.why);
    }
    encoding_ = words.encoding;
    expanded_ = words.expanded;
    complete_ = words.complete;
    if (words.words.empty()) throw SpellCheckerError(Kind::empty, id_, "no word to check against");
    checkCancelled(stop);
    // Both files were just read whole, so Hunspell finds them (it reports
    // a file it cannot open on standard error).
    handle_ = std::make_unique<Hunspell>(aff.string().c_str(), dic.string().c_str());
    checkCancelled(stop);
    std::size_t known = 0, tried = 0;
    for (const auto& word : words.words) {
        if (tried >= probes) break;
        const auto text = encoded(word);
        if (!text) continue;
        ++tried;
        if (spells(*text)) ++known;
    }
    if (known == 0) throw SpellCheckerError(Kind::damaged, id_, "Hunspell knows none of its words");
    index_ = WordIndex(words.words, rank, stop);
}

HunspellDictionary::~HunspellDictionary() = default;

std::optional<std::string> HunspellDictionary::encoded(std::string_view word) const {
    if (word.empty() || !isValidUtf8(word)) return std::nullopt;
    const auto normal = nfc(word);
    if (characterCount(normal) > longest) return std::nullopt;
    auto out = fromUtf8(normal, encoding_);
    if (!out || out->size() >= hunspellBytes) return std::nullopt;
    return out;
}

bool HunspellDictionary::spells(const std::string& encodedWord) {
    std::lock_guard guard(lock_);
    return handle_->spell(encodedWord);
}

bool HunspellDictionary::isWord(std::string_view word) {
    const auto text = encoded(word);
    return text && spells(*text);
}

std::vector<std::string> HunspellDictionary::suggestions(std::string_view word) {
    const auto text = encoded(word);
    if (!text) return {};
    std::vector<std::string> raw;
    {
        std::lock_guard guard(lock_);
        raw = handle_->suggest(*text);
    }
    std::vector<std::string> out;
    for (const auto& suggestion : raw) {
        try {
            out.push_back(nfc(toUtf8(suggestion, encoding_)));
        } catch (const DictionaryTextError&) {
        }
    }
    return out;
}

std::vector<std::string> HunspellDictionary::guesses(std::string_view word) { return guessesFor(word, nullptr); }

std::vector<std::string> HunspellDictionary::guessesFor(std::string_view word, const Takes& takes) {
    if (!encoded(word)) return {};
    const auto typed = nfc(word);
    std::vector<std::string> out;
    std::set<std::string> seen{typed};
    const auto take = [&](const std::string& guess, bool check) {
        if (out.size() >= guessCount || !seen.insert(guess).second) return;
        // The index holds forms made from the affix rules; Hunspell has the
        // last word on each.
        if (check) {
            const auto text = encoded(guess);
            if (!text || !spells(*text)) return;
        }
        out.push_back(guess);
    };
    WordIndex::Known known;
    if (!complete_)
        known = [this](std::string_view candidate) {
            const auto text = encoded(candidate);
            return text && spells(*text);
        };
    for (const auto& near : index_.near(typed, guessCount, known)) take(near, true);
    // Hunspell's own search costs milliseconds; only a longer word can be
    // meant as one two slips away, and every one-slip guess in the index was
    // found above.
    if (const auto length = characterCount(typed); out.empty() && length >= searchFrom && length <= searchUpTo &&
                                                    (!takes || anyTakenWithinTwoSlips(typed, takes)))
        for (const auto& suggestion : suggestions(typed)) take(suggestion, false);
    return out;
}

bool HunspellDictionary::anyTakenWithinTwoSlips(std::string_view typed, const Takes& takes) {
    // Made when first asked rather than when loaded: reading the index whole
    // takes tens of milliseconds that a keyboard never asking pays nothing for.
    std::call_once(slipsMade_, [this] {
        auto made = std::make_unique<Slips>();
        made->whole = expanded_ && complete_;
        std::size_t read = 0;
        std::vector<std::string> probes;  // the commonest words under each first letter
        for (const auto& first : made->whole ? firstCharacters() : std::vector<std::string>{}) {
            read += index_.spellings(first).size();
            bool lower = false, upper = false;
            for (const auto& word : index_.completions(first, index_.size())) {
                ++read;
                const auto letters = slipLetters(word);
                if (!letters || letters->empty() || letters->size() > WordIndex::longest) continue;
                if (made->byLength.size() <= letters->size()) made->byLength.resize(letters->size() + 1);
                made->byLength[letters->size()].push_back(
                    {letterBits(*letters), static_cast<std::uint32_t>(made->letters.size())});
                made->letters += *letters;
                // One as written in lower case and one with capitals (the
                // nouns of a language that writes them so).
                auto& taken = WordIndex::key(word) == word ? lower : upper;
                if (letters->size() >= 4 && !taken && probes.size() < compoundProbes) {
                    taken = true;
                    probes.push_back(word);
                }
            }
        }
        made->whole = made->whole && read == index_.size();
        for (std::size_t i = 0; made->whole && i < probes.size(); ++i)
            for (std::size_t j = 0; made->whole && j < probes.size(); ++j) {
                if (i == j) continue;
                const auto joined = encoded(probes[i] + WordIndex::key(probes[j]));
                if (!joined) continue;
                int info = 0;
                std::lock_guard guard(lock_);
                if (handle_->spell(*joined, &info) && (info & SPELL_COMPOUND)) made->whole = false;
            }
        if (!made->whole) *made = Slips{};
        slips_ = std::move(made);
    });
    if (!slips_->whole) return true;
    // A typed word with marks of its own is compared as Hunspell compares it.
    bool marked = false;
    const auto letters = slipLetters(typed, &marked);
    if (!letters || marked || letters->size() > WordIndex::longest) return true;
    const auto bits = letterBits(*letters);
    const auto n = letters->size();
    for (std::size_t length = n > 2 ? n - 2 : 0; length <= n + 2 && length < slips_->byLength.size(); ++length)
        for (const auto& word : slips_->byLength[length]) {
            if (std::popcount(bits ^ word.bits) > 4) continue;
            const auto candidate = slips_->lettersOf(word, length);
            if (withinTwo(*letters, candidate) && takes(fromUtf32(candidate))) return true;
        }
    return false;
}

std::vector<std::string> HunspellDictionary::completions(std::string_view prefix, std::size_t limit) {
    if (prefix.empty() || !isValidUtf8(prefix)) return {};
    return index_.completions(nfc(prefix), limit);
}

// --- HunspellChecker ------------------------------------------------------------------------

std::filesystem::path HunspellChecker::defaultFolder() {
    if (const char* value = std::getenv(folderVariable); value && *value) return value;
    return "/usr/share/hunspell";
}

HunspellChecker::HunspellChecker(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::vector<std::string> HunspellChecker::dictionaries() {
    std::set<std::string> affs, dics;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        const auto stem = path.stem().string();
        if (!identifierLike(stem)) continue;
        if (path.extension() == ".aff") affs.insert(stem);
        else if (path.extension() == ".dic") dics.insert(stem);
    }
    std::vector<std::string> both, out;
    std::set_intersection(affs.begin(), affs.end(), dics.begin(), dics.end(), std::back_inserter(both));
    for (const auto& id : both) {
        // A second name for another dictionary that names a language of
        // another script is a mislabel (Debian's ckb_IQ is Kurmanji in
        // Latin letters, not Sorani): it is not offered.
        const auto dic = folder_ / (id + ".dic");
        if (std::filesystem::is_symlink(dic, error)) {
            const auto target = std::filesystem::canonical(dic, error).stem().string();
            if (!error && identifierLike(target) && target != id) {
                const auto ours = scriptOf(id), theirs = scriptOf(target);
                if (!ours.empty() && !theirs.empty() && ours != theirs) continue;
            }
            error.clear();
        }
        out.push_back(id);
    }
    return out;
}

std::shared_ptr<HunspellDictionary> HunspellChecker::openHunspell(const std::string& id, const Rank& rank,
                                                                  std::stop_token stop) {
    if (!identifierLike(id)) throw SpellCheckerError(Kind::missing, id, "no such dictionary");
    return std::make_shared<HunspellDictionary>(id, folder_ / (id + ".aff"), folder_ / (id + ".dic"), rank, stop);
}

std::shared_ptr<SpellDictionary> HunspellChecker::open(const std::string& id, const Rank& rank, std::stop_token stop) {
    return openHunspell(id, rank, stop);
}

}  // namespace velmoran::platform
