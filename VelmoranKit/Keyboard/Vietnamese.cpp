/*
 * Works out the text a Telex, VNI or VIQR key should leave in place of the Vietnamese letters just
 * before the cursor. edit parses up to ten trailing letters into Letter values through the parts
 * table. apply then sends the key to a tone rule, a shape rule or a plain append (grown), and each
 * rule rebuilds the text with join. A tone sits on the letter that toned picks inside the nucleus
 * found by nucleus, and settled moves the tone there after letters change. isSyllable rejects
 * results outside the initial, nucleus and final sets. Pressing a mark that is already present
 * removes it and types the key itself.
 */
#include "VelmoranKit/Keyboard/Vietnamese.hpp"

#include <array>
#include <set>
#include <utility>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::Vietnamese {

namespace {

// Couples a base letter and a shape with the letter they make together. join and parts search this
// table.
struct Shaped {
    char base;
    Shape shape;
    std::string_view letter;
};

constexpr std::array<Shaped, 7> shapes{{{'a', Shape::circumflex, "â"},
                                        {'a', Shape::breve, "ă"},
                                        {'e', Shape::circumflex, "ê"},
                                        {'o', Shape::circumflex, "ô"},
                                        {'o', Shape::horn, "ơ"},
                                        {'u', Shape::horn, "ư"},
                                        {'d', Shape::stroke, "đ"}}};

// Each vowel letter in tone order: none, grave, hook, tilde, acute, dot.
constexpr std::array<std::array<std::string_view, 6>, 12> tones{{
    {"a", "à", "ả", "ã", "á", "ạ"},
    {"ă", "ằ", "ẳ", "ẵ", "ắ", "ặ"},
    {"â", "ầ", "ẩ", "ẫ", "ấ", "ậ"},
    {"e", "è", "ẻ", "ẽ", "é", "ẹ"},
    {"ê", "ề", "ể", "ễ", "ế", "ệ"},
    {"i", "ì", "ỉ", "ĩ", "í", "ị"},
    {"o", "ò", "ỏ", "õ", "ó", "ọ"},
    {"ô", "ồ", "ổ", "ỗ", "ố", "ộ"},
    {"ơ", "ờ", "ở", "ỡ", "ớ", "ợ"},
    {"u", "ù", "ủ", "ũ", "ú", "ụ"},
    {"ư", "ừ", "ử", "ữ", "ứ", "ự"},
    {"y", "ỳ", "ỷ", "ỹ", "ý", "ỵ"},
}};

// Vowels are judged by base alone, so â, ơ and ư count as a, o and u.
bool vowel(char base) {
    return base == 'a' || base == 'e' || base == 'i' || base == 'o' || base == 'u' || base == 'y';
}

using Set = std::set<std::string, std::less<>>;

// Consonant clusters that may open a syllable. The empty string is included so that a syllable
// starting with a vowel passes.
const Set& initials() {
    static const Set set{"",  "b", "c",  "ch", "d",  "g",  "gh", "gi", "h",  "k",  "kh", "l", "m", "n",
                         "ng", "ngh", "nh", "p", "ph", "q", "qu", "r", "s", "t", "th", "tr", "v", "x"};
    return set;
}

const Set& finals() {
    static const Set set{"", "c", "ch", "m", "n", "ng", "nh", "p", "t"};
    return set;
}

// Nuclei spelled in base letters only, so shaped vowels are checked through their bases: "ươ" is
// tested as "uo".
const Set& plain() {
    static const Set set{"a",   "e",   "i",   "o",   "u",   "y",   "ai",  "ao",  "au",  "ay",
                         "eo",  "eu",  "ia",  "ie",  "iu",  "oa",  "oe",  "oi",  "ua",  "ue",
                         "ui",  "uo",  "uu",  "uy",  "ye",  "ieu", "yeu", "oai", "oao", "oay",
                         "oeo", "uao", "uay", "uoi", "uou", "uya", "uye", "uyu", "ueu"};
    return set;
}

// The nuclei in which a horned u may stand. isSyllable rejects ư anywhere else.
const Set& horned() {
    static const Set set{"u", "ua", "ui", "uo", "uu", "uoi", "uou"};
    return set;
}

// Clips the range to the end of letters, so an over-long range returns fewer bases instead of
// reading past them.
std::string bases(const Letters& letters, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < letters.size(); ++i) out.push_back(letters[i].base);
    return out;
}

bool isUHorn(const Letter& l) { return l.base == 'u' && l.shape == Shape::horn; }

Tone firstTone(const Letters& letters) {
    for (const auto& l : letters)
        if (l.tone != Tone::none) return l.tone;
    return Tone::none;
}

Letters untoned(Letters letters) {
    for (auto& l : letters) l.tone = Tone::none;
    return letters;
}

// A key counts as capital when lowercasing changes it. wRule uses this to choose between ư and Ư.
bool upperKey(std::string_view key) { return platform::lowercased(key) != key; }

// For example, "toan" + s in Telex: no tone is present, and n closes the nucleus oa, so the tone
// goes on a, giving "toán". Pressing the tone already present strips it and types the key, so
// "toán" + s gives "toans" even if the word is not a syllable. Removing a tone when none is
// present gives no result.
std::optional<std::string> toneAction(Tone t, const Letters& letters, std::string_view key) {
    const Tone f = firstTone(letters);
    if (t == Tone::none) {
        if (f == Tone::none) return std::nullopt;
        return join(untoned(letters));
    }
    if (t == f) return join(untoned(letters)) + std::string(key);
    if (!isSyllable(letters)) return std::nullopt;
    const auto at = toned(letters);
    if (!at) return std::nullopt;
    Letters out = untoned(letters);
    out[*at].tone = t;
    return join(out);
}

// set lists the base letters the mark can land on. The last such letter in the word takes it.
std::optional<std::string> shapeAction(std::string_view set, Shape s, Letters letters, std::string_view key,
                                       bool telex) {
    // In Telex, w after an ư that is the word's only vowel takes the horn back and types w, so
    // "tư" + w gives "tw".
    if (telex && s == Shape::horn && !letters.empty() && isUHorn(letters.back())) {
        std::size_t vowels = 0;
        for (const auto& l : letters) vowels += vowel(l.base) ? 1 : 0;
        if (vowels == 1) {
            letters.pop_back();
            return join(letters) + std::string(key);
        }
    }
    std::optional<std::size_t> found;
    for (std::size_t i = letters.size(); i-- > 0;) {
        if (set.find(letters[i].base) != std::string_view::npos) {
            found = i;
            break;
        }
    }
    if (!found) return std::nullopt;
    const std::size_t p = *found;
    // The mark is already there, so it is removed, together with the horn on a u just before a
    // horned o, and then the key is typed. For example, "ngươi" + w gives "nguoiw".
    if (letters[p].shape == s) {
        letters[p].shape = Shape::none;
        if (s == Shape::horn && p > 0 && isUHorn(letters[p - 1])) letters[p - 1].shape = Shape::none;
        return join(settled(std::move(letters))) + std::string(key);
    }
    letters[p].shape = s;
    // Horning an o after u also horns the u, so "nguoi" + w gives "ngươi". The u stays plain after
    // q, and also when the o ends a word that begins with h, th or kh, as in "huơ".
    if (s == Shape::horn && letters[p].base == 'o' && p > 0 && letters[p - 1].base == 'u' &&
        !(p >= 2 && letters[p - 2].base == 'q')) {
        const std::string head = bases(letters, 0, p - 1);
        const bool open = p + 1 == letters.size() && (head == "h" || head == "th" || head == "kh");
        if (!open) letters[p - 1].shape = Shape::horn;
    }
    if (!isSyllable(letters)) return std::nullopt;
    return join(settled(std::move(letters)));
}

// Appends the key as a plain letter. It returns text only when the append changes more than the
// key itself: a u before ơ takes its horn ("thuơ" + n gives "thươn"), or a tone moves ("hó" + a
// gives "hoá"). Otherwise plain typing is enough and the result is nothing.
std::optional<std::string> grown(std::string_view key, Letters letters) {
    const auto& table = parts();
    const auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    letters.push_back(found->second);
    bool changed = false;
    const std::size_t n = letters.size();
    if (n > 2 && letters[n - 2].base == 'o' && letters[n - 2].shape == Shape::horn && letters[n - 3].base == 'u' &&
        letters[n - 3].shape == Shape::none && (n < 4 || letters[n - 4].base != 'q')) {
        letters[n - 3].shape = Shape::horn;
        changed = true;
    }
    if (firstTone(letters) == Tone::none && !changed) return std::nullopt;
    if (!isSyllable(letters)) return std::nullopt;
    return join(settled(std::move(letters)));
}

// Telex w types ư when the word has no vowel yet, so "t" + w gives "tư". After a final "ua" not
// led by q it horns the u, so "mua" + w gives "mưa". Otherwise it marks the last a, o or u: a
// breve on a, a horn on o or u.
std::optional<std::string> wRule(const Letters& letters, std::string_view key) {
    bool anyVowel = false;
    for (const auto& l : letters) anyVowel = anyVowel || vowel(l.base);
    if (!anyVowel) return join(letters) + (upperKey(key) ? "Ư" : "ư");
    const std::size_t n = letters.size();
    if (n >= 2 && letters[n - 1].base == 'a' && letters[n - 2].base == 'u' && (n == 2 || letters[n - 3].base != 'q')) {
        if (auto made = shapeAction("u", Shape::horn, letters, key, true)) return made;
        return grown(key, letters);
    }
    // Only the last a, o or u is tried. If it cannot take the mark, the search stops rather than
    // trying an earlier letter.
    for (std::size_t i = n; i-- > 0;) {
        const char b = letters[i].base;
        if (b != 'a' && b != 'o' && b != 'u') continue;
        auto made = b == 'a' ? shapeAction("a", Shape::breve, letters, key, true)
                             : shapeAction("ou", Shape::horn, letters, key, true);
        if (made) return made;
        break;
    }
    return grown(key, letters);
}

// Telex keys are matched in lowercase, so S or W work too. The key as pressed is what gets typed
// back when a mark is undone. A key that makes no mark falls through to grown.
std::optional<std::string> apply(std::string_view key, const Letters& letters, LanguageInfo::Composing by) {
    using C = LanguageInfo::Composing;
    if (by == C::telex) {
        const std::string k = platform::lowercased(key);
        std::optional<std::string> made;
        if (k == "s") made = toneAction(Tone::acute, letters, key);
        else if (k == "f") made = toneAction(Tone::grave, letters, key);
        else if (k == "r") made = toneAction(Tone::hook, letters, key);
        else if (k == "x") made = toneAction(Tone::tilde, letters, key);
        else if (k == "j") made = toneAction(Tone::dot, letters, key);
        else if (k == "z") made = toneAction(Tone::none, letters, key);
        else if (k == "a" || k == "e" || k == "o") made = shapeAction(k, Shape::circumflex, letters, key, true);
        else if (k == "d") made = shapeAction("d", Shape::stroke, letters, key, true);
        else if (k == "w") return wRule(letters, key);
        if (made) return made;
        return grown(key, letters);
    }
    // VNI digits: 1 to 5 set a tone and 0 removes it; 6 to 9 set circumflex, horn, breve and
    // stroke.
    if (by == C::vni) {
        if (key == "1") return toneAction(Tone::acute, letters, key);
        if (key == "2") return toneAction(Tone::grave, letters, key);
        if (key == "3") return toneAction(Tone::hook, letters, key);
        if (key == "4") return toneAction(Tone::tilde, letters, key);
        if (key == "5") return toneAction(Tone::dot, letters, key);
        if (key == "0") return toneAction(Tone::none, letters, key);
        if (key == "6") return shapeAction("aeo", Shape::circumflex, letters, key, false);
        if (key == "7") return shapeAction("ou", Shape::horn, letters, key, false);
        if (key == "8") return shapeAction("a", Shape::breve, letters, key, false);
        if (key == "9") return shapeAction("d", Shape::stroke, letters, key, false);
        return grown(key, letters);
    }
    // VIQR marks follow the letter: ' or an acute sign for acute, ` for grave, ? for hook, ~ for
    // tilde, . for dot, ^ for circumflex, + or * for horn, ( for breve, and a second d for stroke.
    if (key == "'" || key == "\u0301" || key == "\u00B4") return toneAction(Tone::acute, letters, key);
    if (key == "`") return toneAction(Tone::grave, letters, key);
    if (key == "?") return toneAction(Tone::hook, letters, key);
    if (key == "~") return toneAction(Tone::tilde, letters, key);
    if (key == ".") return toneAction(Tone::dot, letters, key);
    if (key == "^") return shapeAction("aeo", Shape::circumflex, letters, key, false);
    if (key == "+" || key == "*") return shapeAction("ou", Shape::horn, letters, key, false);
    if (key == "(") return shapeAction("a", Shape::breve, letters, key, false);
    if ((key == "d" || key == "D") && !letters.empty() && letters.back().base == 'd') {
        if (auto made = shapeAction("d", Shape::stroke, letters, key, false)) return made;
    }
    return grown(key, letters);
}

}  // namespace

// Maps the text join makes to a Letter for every base a to z: each base alone, in each of its
// shapes, and with all six tones when the bare form heads a row of tones, in both lower and upper
// case. Consonants therefore appear only untoned. The table is built once, on first use.
const Parts& parts() {
    static const Parts built = [] {
        Parts table;
        for (char base = 'a'; base <= 'z'; ++base) {
            std::vector<Shape> forms{Shape::none};
            for (const auto& s : shapes)
                if (s.base == base) forms.push_back(s.shape);
            for (Shape shape : forms) {
                const Letter plainLetter{base, shape, Tone::none, false};
                const std::string bare = join(plainLetter);
                bool hasRow = false;
                for (const auto& row : tones) hasRow = hasRow || row[0] == bare;
                // Tone values double as column indexes 0 to 5 of tones, here and in join, so the
                // enumerators' numbering has to follow the column order.
                for (int t = 0; t <= (hasRow ? 5 : 0); ++t) {
                    for (bool upper : {false, true}) {
                        const Letter letter{base, shape, static_cast<Tone>(t), upper};
                        table.emplace(join(letter), letter);
                    }
                }
            }
        }
        return table;
    }();
    return built;
}

// Applies shape, then tone, then case. Base o with horn and acute becomes "ơ", then the ơ row's
// acute "ớ", uppercased when upper is set. A tone on a letter with no row is dropped.
std::string join(const Letter& letter) {
    std::string out(1, letter.base);
    if (letter.shape != Shape::none) {
        for (const auto& s : shapes)
            if (s.base == letter.base && s.shape == letter.shape) out = std::string(s.letter);
    }
    if (letter.tone != Tone::none) {
        for (const auto& row : tones) {
            if (row[0] == out) {
                out = std::string(row[static_cast<std::size_t>(letter.tone)]);
                break;
            }
        }
    }
    return letter.upper ? platform::uppercased(out) : out;
}

std::string join(const Letters& letters) {
    std::string out;
    for (const auto& l : letters) out += join(l);
    return out;
}

// The nucleus is the first run of vowels. In a run of two or more, a u after q or an i after g
// belongs to the initial, so "quân" gives the nucleus â. "gì" keeps i, because its run has only
// one vowel.
std::optional<std::pair<std::size_t, std::size_t>> nucleus(const Letters& letters) {
    std::size_t start = 0;
    while (start < letters.size() && !vowel(letters[start].base)) ++start;
    if (start == letters.size()) return std::nullopt;
    std::size_t end = start;
    while (end + 1 < letters.size() && vowel(letters[end + 1].base)) ++end;
    if (end > start && start != 0) {
        if (letters[start].base == 'u' && letters[start - 1].base == 'q') ++start;
        if (letters[start].base == 'i' && letters[start - 1].base == 'g') ++start;
    }
    return std::make_pair(start, end);
}

// The last shaped vowel in the nucleus takes the tone. Otherwise a single vowel takes it. Two
// vowels put it on the second when a final follows or the pair is oa, oe or uy, and on the first
// otherwise. Three vowels put it on the middle one when the syllable is open and on the last when
// it is closed. So "mua" tones u, "hoa" tones a and "khuyên" tones ê.
std::optional<std::size_t> toned(const Letters& letters) {
    const auto range = nucleus(letters);
    if (!range) return std::nullopt;
    const auto [start, end] = *range;
    for (std::size_t i = end + 1; i-- > start;)
        if (letters[i].shape != Shape::none) return i;
    const std::size_t length = end - start + 1;
    const bool open = end + 1 == letters.size();
    if (length == 1) return start;
    if (length == 2) {
        if (!open) return end;
        const std::string pair = bases(letters, start, end + 1);
        return pair == "oa" || pair == "oe" || pair == "uy" ? end : start;
    }
    return open ? start + 1 : end;
}

// Moves the first tone found onto the position toned picks and clears any others. With no tone, or
// no vowel, the letters come back unchanged.
Letters settled(Letters letters) {
    const Tone tone = firstTone(letters);
    if (tone == Tone::none) return letters;
    const auto at = toned(letters);
    if (!at) return letters;
    for (auto& l : letters) l.tone = Tone::none;
    letters[*at].tone = tone;
    return letters;
}

bool isSyllable(const Letters& letters) {
    const auto range = nucleus(letters);
    // A word with no vowel passes only if all of it is an allowed initial, so "ng" passes and "bc"
    // does not.
    if (!range) return initials().contains(bases(letters, 0, letters.size()));
    const auto [start, end] = *range;
    const std::string middle = bases(letters, start, end + 1);
    if (!initials().contains(bases(letters, 0, start)) || !plain().contains(middle) ||
        !finals().contains(bases(letters, end + 1, letters.size()))) {
        return false;
    }
    for (std::size_t i = start; i <= end; ++i)
        if (isUHorn(letters[i]) && !horned().contains(middle)) return false;
    if (middle == "uya" && letters[end].shape != Shape::none) return false;
    return true;
}

std::optional<LetterEdit> edit(std::string_view before, std::string_view key, LanguageInfo::Composing by) {
    using C = LanguageInfo::Composing;
    if (by != C::telex && by != C::vni && by != C::viqr) return std::nullopt;
    // A key must be a single character of at most 64 bytes. The word read ends at the first
    // character that is not in parts, such as a space or a digit.
    if (key.empty() || key.size() > 64 || platform::characterCount(key) != 1) return std::nullopt;
    // Words longer than ten letters are left alone, so eleven characters
    // from the end are all that is read.
    const auto tail = platform::characters(platform::suffixCharacters(before, 11));
    const auto& table = parts();
    Letters letters;
    for (std::size_t i = tail.size(); i-- > 0;) {
        const auto found = table.find(tail[i]);
        if (found == table.end()) break;
        letters.insert(letters.begin(), found->second);
        if (letters.size() >= 11) return std::nullopt;
    }
    // With no letters before the key, only Telex goes on, so a lone w can still become ư.
    if (letters.empty() && by != C::telex) return std::nullopt;
    const std::string word = join(letters);
    const auto made = apply(key, letters, by);
    // A result equal to the word plus the key is what plain typing gives anyway, so no edit is
    // reported.
    if (!made || *made == word + std::string(key)) return std::nullopt;
    return LetterEdit(word, *made);
}

}  // namespace velmoran::Vietnamese
