#include "Platform/Intelligence/HunspellChecker.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include <hunspell/hunspell.hxx>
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

}  // namespace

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

std::vector<std::string> HunspellDictionary::guesses(std::string_view word) {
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
    if (const auto length = characterCount(typed); out.empty() && length >= searchFrom && length <= searchUpTo)
        for (const auto& suggestion : suggestions(typed)) take(suggestion, false);
    return out;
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
