/*
 * Reads a Hunspell .aff/.dic pair into a word list. It takes the encoding from the .aff file's SET
 * line and brings both texts to UTF-8. It then parses the affix rules in two passes and walks the
 * .dic stems. Each stem that is a word of its own is kept. From its flags it also builds suffixed
 * forms, prefixed forms and cross-product prefix-plus-suffix forms. Stems count against `budget`
 * one by one, but once the forms exceed it, expansion stops for the rest of the file. Forms go
 * after all the stems, and the stop token is polled every 4096 lines.
 */
#include "Platform/Intelligence/DictionaryWords.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

// The UTF-8 byte order mark, dropped from both files before they are read.
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

using Flag = std::uint64_t;
using Flags = std::vector<Flag>;

// `single` and `utf8` read the same way here: after conversion to UTF-8, each scalar is one flag.
// `pairs` is FLAG long, and `numbers` is FLAG num.
enum class FlagKind { single, pairs, numbers, utf8 };

// Splits on "\n" and drops one trailing "\r" from each line. Empty lines are kept, so "a\r\nb\n"
// gives "a", "b" and "", and an empty text gives one empty line.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        auto line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return out;
}

// Only spaces and tabs separate tokens; runs of them count as one, and no token is empty.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const auto start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string_view withoutMark(std::string_view text) {
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    return text;
}

// The scalar at `i` of UTF-8 text, moving past it; U+FFFD for a broken one.
char32_t scalarAt(std::string_view text, std::size_t& i) {
    // There is no ASCII fast path: `i` must be before the end, and U8_NEXT moves `at` past one
    // scalar or past the ill-formed bytes it reads as one.
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    auto at = static_cast<std::int32_t>(i);
    UChar32 c;
    U8_NEXT(s, at, static_cast<std::int32_t>(text.size()), c);
    i = static_cast<std::size_t>(at);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// The scalars of UTF-8 text, into a buffer that is reused from word to word.
void scalarsInto(std::u32string& out, std::string_view text) {
    // Clearing keeps the capacity, which is why one buffer serves every word.
    out.clear();
    for (std::size_t i = 0; i < text.size();) out.push_back(scalarAt(text, i));
}

void utf8Into(std::string& out, std::u32string_view scalars) {
    out.clear();
    for (const char32_t c : scalars) appendUtf8(out, c);
}

// An ASCII word skips the Unicode category checks and NFC.
bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The lines of a text one at a time, each without its "\r".
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (done_) return false;
        auto end = text_.find('\n', start_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(start_, end - start_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (end == text_.size()) done_ = true;
        start_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t start_ = 0;
    bool done_ = false;
};

// Hunspell's names for encodings, as ICU knows them.
std::string icuName(std::string encoding) {
    for (auto& c : encoding) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Hunspell writes "ISO8859-15" or "ISO885915"; both become "ISO-8859-15". Names not matched
    // here go to ICU upper-cased.
    if (encoding.starts_with("ISO8859-")) return "ISO-8859-" + encoding.substr(8);
    if (encoding.starts_with("ISO8859")) return "ISO-8859-" + encoding.substr(7);
    if (encoding == "MICROSOFT-CP1251") return "windows-1251";
    if (encoding == "TIS620-2533") return "TIS-620";
    if (encoding == "ISCII-DEVANAGARI") return "ISCII,version=0";
    return encoding;
}

// Owns one ICU converter and closes it once, which is why copying is deleted. `handle` stays null
// when ICU does not know the name, and callers must test it.
struct Converter {
    explicit Converter(const std::string& encoding) {
        UErrorCode error = U_ZERO_ERROR;
        handle = ucnv_open(icuName(encoding).c_str(), &error);
        if (U_FAILURE(error)) {
            if (handle) ucnv_close(handle);
            handle = nullptr;
        }
    }
    ~Converter() {
        if (handle) ucnv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    UConverter* handle = nullptr;
};

// "UTF-8" and "UTF8", in any case.
bool isUtf8Name(const std::string& encoding) {
    auto upper = encoding;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "UTF-8" || upper == "UTF8";
}

// One element of an affix condition: any character, or a set (negated or not).
struct Condition {
    bool any = false;
    bool negated = false;
    std::u32string set;
    bool matches(char32_t c) const {
        if (any) return true;
        const bool in = set.find(c) != std::u32string::npos;
        return negated ? !in : in;
    }
};

std::vector<Condition> parseCondition(const std::u32string& text) {
    std::vector<Condition> out;
    // A lone "." is an empty condition, which fits any root. Otherwise each position becomes one
    // element, so "[^aeiou]y" becomes a negated set of five vowels, then the set {y}. An unclosed
    // "[" takes the rest of the text into its set.
    if (text == U".") return out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        Condition element;
        if (text[i] == U'.') {
            element.any = true;
        } else if (text[i] == U'[') {
            ++i;
            if (i < text.size() && text[i] == U'^') {
                element.negated = true;
                ++i;
            }
            while (i < text.size() && text[i] != U']') element.set.push_back(text[i++]);
        } else {
            element.set.push_back(text[i]);
        }
        out.push_back(std::move(element));
    }
    return out;
}

// A form is the root minus `strip` with `add` put in its place. `condition` is tested on the root
// before stripping. `continuation` holds the flags the new form carries, and `cross` lets a suffix
// form also take a cross-product prefix.
struct Affix {
    std::u32string strip;
    std::u32string add;
    std::vector<Condition> condition;
    Flags continuation;
    bool cross = false;
};

struct AffixRules {
    FlagKind kind = FlagKind::single;
    std::vector<Flags> aliases;  // AF, 1-based in the files, decoded
    std::map<Flag, std::vector<Affix>> prefixes, suffixes;
    std::map<Flag, bool> crossOf;
    std::set<Flag> unwanted;  // forms with these flags are no words of their own
    // A stem or form carrying this flag is no word of its own, but its affixed forms still are.
    std::optional<Flag> needAffix;

    // Appends the flags a text spells to `out`.
    void decodeInto(std::string_view text, Flags& out) const {
        switch (kind) {
            case FlagKind::numbers: {
                std::size_t start = 0;
                while (start <= text.size()) {
                    auto end = text.find(',', start);
                    if (end == std::string_view::npos) end = text.size();
                    Flag value = 0;
                    bool digits = end > start;
                    for (auto i = start; i < end; ++i) {
                        if (text[i] < '0' || text[i] > '9') {
                            digits = false;
                            break;
                        }
                        // For example, "12,,x3" gives 12 only: empty pieces and pieces with a
                        // non-digit are skipped.
                        value = value * 10 + static_cast<Flag>(text[i] - '0');
                    }
                    if (digits) out.push_back(value);
                    start = end + 1;
                }
                break;
            }
            case FlagKind::pairs: {
                // Two characters a flag; an odd one at the end is none.
                std::optional<char32_t> first;
                for (std::size_t i = 0; i < text.size();) {
                    const char32_t c = scalarAt(text, i);
                    if (!first) {
                        first = c;
                        continue;
                    }
                    // A scalar fits in 21 bits, so each pair gets its own flag. For example, "Aa"
                    // gives (0x41 << 21) | 0x61.
                    out.push_back((static_cast<Flag>(*first) << 21) | c);
                    first.reset();
                }
                break;
            }
            case FlagKind::single:
            case FlagKind::utf8:
                for (std::size_t i = 0; i < text.size();) out.push_back(scalarAt(text, i));
                break;
        }
    }
    Flags decode(std::string_view text) const {
        Flags out;
        decodeInto(text, out);
        return out;
    }

    // Flags as written after a "/" in the .dic file or an affix: an alias
    // number when the .aff file has aliases. `out` is reused from stem to
    // stem, so reading a dictionary's flags allocates next to nothing.
    void flagsInto(std::string_view text, Flags& out) const {
        out.clear();
        // With aliases, all-digit text is a 1-based AF index. Growth stops at 2^30 so long digit
        // runs cannot overflow. An index of 0, or one past the list, gives no flags.
        if (!aliases.empty() && !text.empty() &&
            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            std::size_t index = 0;
            for (const char c : text) index = std::min<std::size_t>(index * 10 + static_cast<std::size_t>(c - '0'), 1u << 30);
            if (index >= 1 && index <= aliases.size()) out.assign(aliases[index - 1].begin(), aliases[index - 1].end());
            return;
        }
        decodeInto(text, out);
    }
    Flags flagsOf(std::string_view text) const {
        Flags out;
        flagsInto(text, out);
        return out;
    }

    bool wanted(const Flags& flags) const {
        // One unwanted flag is enough to drop a form.
        return std::none_of(flags.begin(), flags.end(), [this](Flag f) { return unwanted.contains(f); });
    }
    bool needsAffix(const Flags& flags) const {
        return needAffix && std::find(flags.begin(), flags.end(), *needAffix) != flags.end();
    }
};

AffixRules parseAffixes(std::string_view aff) {
    AffixRules rules;
    const auto lines = linesOf(aff);
    // First pass: the flag kind decides how every flag is read.
    for (const auto line : lines) {
        const auto t = tokens(line);
        if (t.size() >= 2 && t[0] == "FLAG") {
            if (t[1] == "long") rules.kind = FlagKind::pairs;
            else if (t[1] == "num") rules.kind = FlagKind::numbers;
            else if (t[1] == "UTF-8") rules.kind = FlagKind::utf8;
        }
    }
    // Per side and flag, the entry lines still expected after a header. A line met while the count
    // is 0 is read as a header, so "SFX D Y 2" makes the next two "SFX D" lines entries, and a
    // third would be a header again.
    std::map<std::pair<char, Flag>, std::size_t> remaining;
    bool aliasCount = false;
    for (const auto line : lines) {
        const auto t = tokens(line);
        if (t.empty() || t[0].starts_with("#")) continue;
        const auto& head = t[0];
        if (head == "AF" && t.size() >= 2) {
            if (!aliasCount) {
                // The AF lines after the first are numbered 1, 2, ... in file order, which is the
                // order flagsInto indexes them by.
                aliasCount = true;  // the first AF line gives the count
                continue;
            }
            rules.aliases.push_back(rules.decode(t[1]));
        } else if ((head == "NEEDAFFIX" || head == "PSEUDOROOT") && t.size() >= 2) {
            // Only the first flag counts, and a later line of either name replaces an earlier one.
            if (const auto f = rules.decode(t[1]); !f.empty()) rules.needAffix = f.front();
        } else if ((head == "FORBIDDENWORD" || head == "NOSUGGEST" || head == "ONLYINCOMPOUND" ||
                    head == "CIRCUMFIX") &&
                   t.size() >= 2) {
            // Forms with any of these flags are left out of the word list.
            for (const auto f : rules.decode(t[1])) rules.unwanted.insert(f);
        } else if ((head == "PFX" || head == "SFX") && t.size() >= 4) {
            const char side = head == "PFX" ? 'P' : 'S';
            const auto flags = rules.decode(t[1]);
            if (flags.empty()) continue;
            const Flag flag = flags.front();
            auto& left = remaining[{side, flag}];
            if (left == 0) {
                // A header: flag, cross product, count.
                std::size_t count = 0;
                for (const char c : t[3]) {
                    if (c < '0' || c > '9') break;
                    // Counting stops at the first non-digit and at 2^20 rules.
                    count = std::min<std::size_t>(count * 10 + static_cast<std::size_t>(c - '0'), 1u << 20);
                }
                left = count;
                // Only "Y" allows cross products; the entries below copy this from their header.
                rules.crossOf[flag] = t[2] == "Y";
                continue;
            }
            --left;
            Affix affix;
            affix.cross = rules.crossOf[flag];
            // "0" in the strip or add field means nothing is stripped or added.
            if (t[2] != "0") affix.strip = toUtf32(t[2]);
            std::string_view add = t[3];
            // Flags after "/" in the add field belong to the new form, not to the stem.
            if (const auto slash = add.find('/'); slash != std::string_view::npos) {
                affix.continuation = rules.flagsOf(add.substr(slash + 1));
                add = add.substr(0, slash);
            }
            if (add != "0") affix.add = toUtf32(add);
            // A missing condition field means ".", which is no condition.
            affix.condition = parseCondition(t.size() >= 5 ? toUtf32(t[4]) : U".");
            (side == 'P' ? rules.prefixes : rules.suffixes)[flag].push_back(std::move(affix));
        }
    }
    return rules;
}

bool suffixFits(const Affix& affix, std::u32string_view root) {
    if (root.size() <= affix.strip.size() || root.size() < affix.condition.size()) return false;
    if (root.compare(root.size() - affix.strip.size(), affix.strip.size(), affix.strip) != 0) return false;
    const auto start = root.size() - affix.condition.size();
    for (std::size_t i = 0; i < affix.condition.size(); ++i)
        if (!affix.condition[i].matches(root[start + i])) return false;
    return true;
}

bool prefixFits(const Affix& affix, std::u32string_view root) {
    // The same tests as suffixFits, with the strip and the condition counted from the root's
    // start.
    if (root.size() <= affix.strip.size() || root.size() < affix.condition.size()) return false;
    if (root.compare(0, affix.strip.size(), affix.strip) != 0) return false;
    for (std::size_t i = 0; i < affix.condition.size(); ++i)
        if (!affix.condition[i].matches(root[i])) return false;
    return true;
}

bool keepable(std::string_view word) {
    if (word.empty()) return false;
    // An ASCII word must be only letters, apostrophes and hyphens, so words with digits or other
    // punctuation are dropped.
    if (isPlainAscii(word))
        return std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'' || c == '-';
        });
    for (std::size_t i = 0; i < word.size();) {
        const char32_t c = scalarAt(word, i);
        // Apostrophes, hyphens, the middle dot and the zero-width joiners are allowed inside
        // words. Any other character must be a letter or a mark.
        if (c == U'\'' || c == U'\u2019' || c == U'-' || c == U'\u00B7' || c == U'\u200C' || c == U'\u200D') continue;
        const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
        if (!(mask & (U_GC_L_MASK | U_GC_M_MASK))) return false;
    }
    return true;
}

// A .dic line: the word up to its flags ("/", not escaped) or its
// morphological fields (a tab, or a space three before a ":"). The word goes
// into `word`; the flags are given back.
std::string_view parseStem(std::string_view line, std::string& word) {
    if (const auto tab = line.find('\t'); tab != std::string_view::npos) line = line.substr(0, tab);
    for (std::size_t colon = line.find(':'); colon != std::string_view::npos; colon = line.find(':', colon + 1)) {
        // Three before the colon is the space before a two-letter field name. For "cat/S po:noun",
        // the colon is at 8 and position 5 is a space, so the line becomes "cat/S".
        if (colon > 3 && line[colon - 3] == ' ') {
            line = line.substr(0, colon - 3);
            break;
        }
    }
    word.clear();
    std::string_view flags;
    std::size_t i = 0;
    for (; i < line.size(); ++i) {
        // "\/" puts a slash into the word, so "AC\/DC/M" gives the word "AC/DC" and the flags "M".
        // Any other backslash stays in the word.
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '/') {
            word.push_back('/');
            ++i;
            continue;
        }
        // A "/" at the very start belongs to the word, not to the flags.
        if (line[i] == '/' && i > 0) {
            flags = line.substr(i + 1);
            break;
        }
        word.push_back(line[i]);
    }
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.pop_back();
    while (!flags.empty() && (flags.back() == ' ' || flags.back() == '\t')) flags.remove_suffix(1);
    return flags;
}

// A dictionary's text as UTF-8: the text itself when it already is (the
// usual case, and a copy of a large file saved), else converted into `storage`.
std::string_view utf8Text(std::string_view text, const std::string& encoding, std::string& storage) {
    // A UTF-8 file with invalid bytes is not used in place; it goes through toUtf8, which repairs
    // it. The returned view may point into `storage`, which must outlive it.
    if (isUtf8Name(encoding)) {
        const auto bare = withoutMark(text);
        if (isValidUtf8(bare)) return bare;
    }
    storage = toUtf8(text, encoding);
    return storage;
}

}  // namespace

std::string declaredEncoding(std::string_view aff) {
    for (const auto line : linesOf(withoutMark(aff))) {
        const auto t = tokens(line);
        // The first SET line wins. It is read from the raw bytes, before any conversion.
        if (t.size() >= 2 && t[0] == "SET") return std::string(t[1]);
    }
    return "ISO8859-1";
}

std::string toUtf8(std::string_view text, const std::string& encoding) {
    text = withoutMark(text);
    if (isUtf8Name(encoding)) return isValidUtf8(text) ? std::string(text) : repairUtf8(text);
    Converter converter(encoding);
    if (!converter.handle) throw DictionaryTextError("unknown encoding " + encoding);
    // ICU decodes through UTF-16. Any ICU failure, including a full buffer, throws rather than
    // giving a partial text.
    std::u16string wide(text.size() + 1, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    const auto length = ucnv_toUChars(converter.handle, wide.data(), static_cast<int32_t>(wide.size()), text.data(),
                                      static_cast<int32_t>(text.size()), &error);
    if (U_FAILURE(error)) throw DictionaryTextError("text not in " + encoding);
    wide.resize(static_cast<std::size_t>(length));
    return fromUtf16(wide);
}

std::optional<std::string> fromUtf8(std::string_view word, const std::string& encoding) {
    if (!isValidUtf8(word)) return std::nullopt;
    if (isUtf8Name(encoding)) return std::string(word);
    Converter converter(encoding);
    if (!converter.handle) return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    // The STOP callback makes a character the target encoding lacks fail the whole word, rather
    // than being replaced.
    ucnv_setFromUCallBack(converter.handle, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return std::nullopt;
    const auto wide = toUtf16(word);
    std::string out(wide.size() * 4 + 4, '\0');
    const auto length = ucnv_fromUChars(converter.handle, out.data(), static_cast<int32_t>(out.size()), wide.data(),
                                        static_cast<int32_t>(wide.size()), &error);
    if (U_FAILURE(error)) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

DictionaryWords readDictionaryWords(std::string_view affText, std::string_view dicText, std::size_t budget,
                                    std::stop_token stop) {
    DictionaryWords result;
    result.encoding = declaredEncoding(affText);
    std::string affStorage, dicStorage;
    const auto aff = utf8Text(affText, result.encoding, affStorage);
    const auto dic = utf8Text(dicText, result.encoding, dicStorage);
    // Converting a large file can take a while, so cancellation is checked before the rules are
    // parsed.
    checkCancelled(stop);
    const auto rules = parseAffixes(aff);
    Lines lines(dic);
    std::string_view line;
    bool found = false;
    while (!found && lines.next(line)) found = !trimWhitespace(line).empty();
    if (!found) throw DictionaryTextError("no stems");
    // The count may be followed by more ("160502 # Produced by ...").
    const auto count = tokens(trimWhitespace(line));
    if (count.empty() || !std::all_of(count[0].begin(), count[0].end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw DictionaryTextError("no count line");

    // Every word and form passes through the same few buffers; only the
    // lists grow. Stems go straight into the words, forms after them.
    auto& words = result.words;
    // Non-ASCII words are put in NFC, so the same word spelled with combining marks in one
    // dictionary and precomposed in another comes out the same.
    const auto keep = [&words](std::string_view word) {
        if (!keepable(word)) return;
        if (isPlainAscii(word)) words.push_back(word);
        else words.push_back(nfc(word));
    };
    std::size_t stated = 0;  // the count line's, as room to make at once
    // Growth is capped at the .dic size, because no line can hold fewer than one byte per stem. It
    // is only a reservation: the stems are counted as they are read.
    for (const char c : count[0]) stated = std::min<std::size_t>(stated * 10 + static_cast<std::size_t>(c - '0'), dic.size());
    words.reserve(std::min(stated, budget), dic.size());
    // Counts only stems that are words of their own, since only those use the budget.
    std::size_t stems = 0;  // stems taken, kept or not, for the budget
    WordList forms;
    bool expanding = true;
    std::string spelled;
    // A form is dropped when its flags are unwanted or need an affix. For example, with a budget
    // of 2, the third form makes the size 3 > 2, which ends expansion for every later stem, drops
    // the forms collected so far and leaves `result.expanded` false.
    const auto addForm = [&](std::u32string_view form, const Flags& continuation) {
        if (!expanding) return;
        if (!rules.wanted(continuation) || rules.needsAffix(continuation)) return;
        utf8Into(spelled, form);
        forms.push_back(spelled);
        if (forms.size() > budget) {
            expanding = false;
            forms.release();
        }
    };
    std::string word;
    Flags flags;
    std::u32string root, form;
    // Forms a cross-product prefix may still take, end to end.
    std::u32string suffixed;
    std::vector<std::pair<std::size_t, std::size_t>> suffixedAt;
    for (std::size_t n = 1; lines.next(line); ++n) {
        // With n counted from 1, this polls cancellation once every 4096 lines.
        if ((n & 0xfff) == 0) checkCancelled(stop);
        line = trimWhitespace(line);
        if (line.empty() || line.starts_with("#")) continue;
        const auto flagText = parseStem(line, word);
        if (word.empty()) continue;
        ++result.stems;
        rules.flagsInto(flagText, flags);
        // A forbidden stem is neither kept nor expanded.
        if (!rules.wanted(flags)) continue;
        if (!rules.needsAffix(flags)) {
            if (stems < budget) {
                ++stems;
                keep(word);
            } else {
                // Past the budget, stems are still counted and still expanded; only their own
                // entry is left out.
                result.complete = false;
            }
        }
        // Once expansion has stopped, no stem is turned into forms any more.
        if (!expanding || flags.empty()) continue;
        scalarsInto(root, word);
        suffixed.clear();
        suffixedAt.clear();
        // Suffixes go first so that their cross-product forms are ready for the prefixes below.
        for (const auto flag : flags) {
            const auto affixes = rules.suffixes.find(flag);
            if (affixes == rules.suffixes.end()) continue;
            for (const auto& affix : affixes->second) {
                if (!suffixFits(affix, root)) continue;
                form.assign(root, 0, root.size() - affix.strip.size());
                form.append(affix.add);
                addForm(form, affix.continuation);
                if (affix.cross && rules.wanted(affix.continuation)) {
                    // Cross-product suffix forms are stored end to end in one reused buffer, each
                    // one as an offset and a size, so no string is allocated per form.
                    suffixedAt.emplace_back(suffixed.size(), form.size());
                    suffixed.append(form);
                }
            }
        }
        for (const auto flag : flags) {
            const auto affixes = rules.prefixes.find(flag);
            if (affixes == rules.prefixes.end()) continue;
            for (const auto& affix : affixes->second) {
                if (!prefixFits(affix, root)) continue;
                form.assign(affix.add);
                form.append(root, affix.strip.size());
                addForm(form, affix.continuation);
                if (!affix.cross) continue;
                // A cross-product prefix also goes on every cross-product suffix form that fits
                // it. The combined form carries only the prefix's continuation flags.
                for (const auto& [at, size] : suffixedAt) {
                    const auto suffixedForm = std::u32string_view(suffixed).substr(at, size);
                    if (!prefixFits(affix, suffixedForm)) continue;
                    form.assign(affix.add);
                    form.append(suffixedForm.substr(affix.strip.size()));
                    addForm(form, affix.continuation);
                }
            }
        }
    }
    // A count line followed only by blank or unreadable stems is treated the same as no stems at
    // all.
    if (result.stems == 0) throw DictionaryTextError("no stems");
    checkCancelled(stop);
    result.expanded = expanding;
    if (!expanding) result.complete = false;
    words.reserve(words.size() + forms.size(), words.bytes() + forms.bytes());
    // Forms pass the same filter and NFC as the stems and are appended after all of them.
    for (const auto form : forms) keep(form);
    return result;
}

}  // namespace velmoran::platform
