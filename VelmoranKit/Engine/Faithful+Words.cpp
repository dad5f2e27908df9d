// Word-level mending for languages written with spaces: a change of words is
// kept when it is a real correction (a misspelling, a dropped article, chat
// shorthand written out) and undone when it is a rewording.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <tuple>
#include <unordered_set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/Faithful+Units.hpp"
#include "VelmoranKit/Engine/Faithful.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Shorthand.hpp"

namespace velmoran::Faithful {
namespace {

using units::characters;
using WordSet = std::unordered_set<std::string>;

// Runs over lowercase keys, anchored at both ends; it matches "hahaha" and "lmaooo" but not
// "haha!".
const Find::Pattern laughter{R"(^(?:l+o+l+|l+m+a+o+|(?:h+a+){2,}h?|(?:h+e+){2,}|o+m+g+|u+g+h+|h+m+)$)"};
const Find::Pattern sentenceBreak{R"([.!?\n])"};

// Lower case, without diacritics and without apostrophes: the form every
// word is compared in, and the form the tables are kept in.
std::string keyOf(std::string_view text) {
    // Lower-cases, strips non-spacing marks after NFD, then recomposes and drops straight and
    // curly apostrophes, so "Café's" becomes "cafes". Letters with no decomposition, such as đ,
    // stay as they are.
    std::u32string scalars = platform::toUtf32(platform::nfd(platform::lowercased(text)));
    std::erase_if(scalars, [](char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK; });
    std::u32string composed = platform::toUtf32(platform::nfc(platform::fromUtf32(scalars)));
    std::erase_if(composed, [](char32_t c) { return c == U'\'' || c == U'’'; });
    return platform::fromUtf32(composed);
}

WordSet keyed(std::initializer_list<std::string_view> words) {
    WordSet out;
    // Table words go through keyOf too, so "xké" is kept as "xke" and lookups match word keys.
    for (const std::string_view w : words) out.insert(keyOf(w));
    return out;
}

const std::map<std::string, WordSet, std::less<>>& shortTable() {
    // Maps a language code to its shorthand keys and is built on first use. A draft run holding
    // one of these words is allowed a larger rewrite.
    static const std::map<std::string, WordSet, std::less<>> table{
        {"en",
         keyed({"u",      "ur",    "r",     "y",     "k",     "n",      "b",     "c",     "im",    "ill",   "ive",
                "thx",    "ty",    "tysm",  "pls",   "plz",   "tmrw",   "tmr",   "2moro", "yday",  "tn",    "tonite",
                "rn",     "lmk",   "idk",   "btw",   "omw",   "fyi",    "asap",  "imo",   "ik",    "ofc",   "nvm",
                "cuz",    "cos",   "bc",    "b4",    "w",     "wo",     "msg",   "abt",   "info",  "ppl",   "bday",
                "wknd",   "wk",    "hrs",   "hr",    "mins",  "min",    "sec",   "yr",    "yrs",   "sry",   "srsly",
                "thru",   "til",   "till",  "em",    "whats", "thats",  "its",   "theyre", "youre", "your", "their",
                "there",  "dont",  "cant",  "wont",  "didnt", "doesnt", "isnt",  "were",  "was",   "is",    "are",
                "be",     "has",   "have",  "had",   "do",    "does",   "a",     "an",    "the",   "to",    "of",
                "in",     "on",    "at",    "for",   "with",  "2",      "4",     "8",     "ok",    "okay",  "eod",
                "eta",    "mon",   "tue",   "tues",  "wed",   "thu",    "thurs", "fri",   "sat",   "sun",   "jan",
                "feb",    "mar",   "apr",   "jun",   "jul",   "aug",    "sep",   "sept",  "oct",   "nov",   "dec",
                "dr",     "st",    "rd",    "ave",   "appt",  "mtg",    "pic",   "pics",  "fav",   "def",   "prob",
                "probs",  "tbh",   "ngl",   "hmu",   "wyd",   "wya",    "hbu",   "gtg",   "brb",   "g2g",   "bf",
                "gf",     "thanx", "tk",    "bout",  "yall",  "aint",   "should", "then", "than",  "too"})},
        {"es", keyed({"q",   "k",   "xq",  "pq",  "x",     "tb",  "tmb", "tbn", "d",   "dl", "t",
                      "m",   "mñn", "xfa", "xfavor", "porfa", "cn", "dnd", "dd",  "qe",  "ke", "bn",
                      "grax", "salu2", "finde", "ntp", "msj", "tqm", "vdd", "toy", "ta",  "pa", "na"})},
        {"fr", keyed({"t",   "c",    "g",     "j",   "ya",  "pk", "pq", "stp", "svp", "dsl", "mtn", "rdv", "bjr", "bsr",
                      "slt", "cc",   "tt",    "tjs", "tjrs", "bcp", "ds", "ss", "qd",  "qq",  "pr",  "ms",  "jarrive",
                      "jsuis", "chui", "tkt", "ok",  "d",   "ke", "ki", "kan", "a",   "o",   "ou",  "la",  "st"})},
        {"de", keyed({"vllt", "iwie", "iwann", "lg", "mfg", "wg", "zb", "u",   "ned", "nich", "grad", "hab", "ne", "nem",
                      "n",    "is",   "sry",   "bzw", "evtl", "ca", "mo", "di", "mi",  "do",   "fr",   "sa",  "so", "min"})},
        {"pt", keyed({"vc", "vcs", "tb", "tbm", "pq", "q",  "blz", "obg", "obgd", "td", "hj",  "amh", "qnd", "oq", "cmg", "ctg",
                      "msm", "mt", "mto", "n",  "nao", "to", "ta",  "tao", "pra",  "pro", "fds", "vdd", "dps", "kd", "sdds", "bj"})},
        {"it", keyed({"cmq", "nn", "x", "xche", "xke", "xké", "tvb", "qnd", "dv", "cm", "c", "k", "ke", "msg", "sn", "qst",
                      "qlc"})},
        {"vi", keyed({"ko", "k", "kg", "hok", "dc", "đc", "j", "e",  "a",  "c",  "m", "t",  "b",  "ad", "nt", "ck",
                      "vk", "bik", "bit", "wa", "wá", "r", "ui", "oki", "mn", "mng", "p", "h", "trc", "sn", "ib"})},
    };
    return table;
}

const std::map<std::string, WordSet, std::less<>>& littleTable() {
    // Small words whose insertion alone, at most three of them, is accepted for that language.
    static const std::map<std::string, WordSet, std::less<>> table{
        {"en", keyed({"a",  "an", "the", "to",   "is", "are", "was", "were", "i",   "im",  "ill", "you", "it",
                      "its", "of", "on", "in",   "at", "for", "and", "that", "my",  "me",  "have", "has", "do",
                      "did", "be", "will", "am", "by", "with", "but", "so",  "or",  "let", "know"})},
        {"es", keyed({"el", "la", "los", "las", "a", "de", "en", "y", "que", "un", "una", "se", "es", "te", "me", "lo",
                      "con"})},
        {"fr", keyed({"le", "la", "les", "a", "de", "en", "et", "que", "un", "une", "est", "je", "j", "tu", "ne", "l",
                      "du", "y"})},
        {"de", keyed({"der", "die", "das", "den", "dem", "ein", "eine", "ich", "es", "zu", "und", "ist", "noch", "um"})},
        {"pt", keyed({"o", "a", "os", "as", "de", "em", "e", "que", "um", "uma", "eu", "me", "com"})},
        {"it", keyed({"il", "la", "i", "le", "a", "di", "e", "che", "un", "una", "mi", "ti"})},
        {"vi", keyed({"ạ", "nhé", "là", "có", "thì"})},
    };
    return table;
}

const WordSet& before() {
    // Titles and greetings. A single word after one of these is treated as a name, and a word put
    // back after one is capitalized.
    static const WordSet set = keyed({"herr",   "herrn",  "frau",     "mr",      "mrs",   "ms",     "miss",  "dr",
                                      "senor",  "senora", "sr",       "sra",     "monsieur", "madame", "mme", "senhor",
                                      "senhora", "signor", "signora", "dear",    "hi",    "hey",    "hello", "hallo",
                                      "hola",   "salut",  "bonjour",  "oi",      "ola",   "ciao",   "liebe", "lieber",
                                      "querida", "querido", "chere",  "cher",    "cara",  "caro"});
    return set;
}

const WordSet& known() {
    // A capitalized word may replace a capitalized draft word only when the new word is in this
    // set.
    static const WordSet set = keyed(
        {"monday",   "tuesday",  "wednesday", "thursday", "friday",   "saturday",  "sunday",   "january", "february",
         "march",    "april",    "june",      "july",     "august",   "september", "october",  "november", "december",
         "christmas", "thanksgiving", "easter", "halloween", "english", "spanish",  "french",   "german",  "korean",
         "japanese", "chinese",  "italian",   "american", "british",  "europe",    "america",  "google",  "youtube",
         "instagram", "facebook", "netflix",  "spotify",  "uber",     "starbucks", "amazon",   "iphone",  "wifi"});
    return set;
}

const WordSet& filler() {
    // Deleting words is accepted only when every one is a filler or, in English, one of a few
    // function words.
    static const WordSet set = keyed({"uh", "um", "uhh", "umm", "er", "like", "eh", "ehm", "este", "euh", "ähm", "äh", "né"});
    return set;
}

const WordSet& no() {
    // Negation keys have no apostrophes, so "don't" is listed as "dont".
    static const WordSet set =
        keyed({"not",   "no",    "never",  "dont",   "cant",   "wont",     "didnt",    "doesnt", "isnt",  "nothing",
               "none",  "without", "cannot", "arent", "wasnt", "werent",   "hasnt",    "havent", "hadnt", "couldnt",
               "shouldnt", "wouldnt", "aint", "mustnt", "sin",  "pas",      "jamais",   "kein",   "keine", "keinen",
               "nicht", "nie",   "nunca",  "nao",    "sem",    "non",      "mai",      "khong",  "chua",  "dung"});
    return set;
}

const WordSet& tableFor(const std::map<std::string, WordSet, std::less<>>& table, std::string_view language) {
    // A language missing from the table gets an empty set, so its checks fall through to the
    // generic rules.
    static const WordSet none;
    const auto found = table.find(language);
    return found == table.end() ? none : found->second;
}

bool nos(const std::vector<std::string>& words) {
    return std::any_of(words.begin(), words.end(), [](const std::string& w) { return no().contains(w); });
}

bool contains(const std::vector<std::string>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

std::vector<std::string_view> sortedCharacters(std::string_view text) {
    // Equal sorted characters mean an anagram, so "teh" and "the" compare equal.
    std::vector<std::string_view> all = characters(text);
    std::sort(all.begin(), all.end());
    return all;
}

// A word of Latin consonants only ("wrld", "thx"): no name is written so,
// so a greeting before it does not make it one.
bool consonantsOnly(std::string_view key) {
    // Works byte by byte, so any non-ASCII letter fails. y counts as a vowel.
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return c >= 'a' && c <= 'z' && std::string_view("aeiouy").find(c) == std::string_view::npos;
    });
}

// The text with its first character lower-cased, the rest as it is.
std::string lowercasedFirst(std::string_view text) {
    const std::string_view first = platform::prefixCharacters(text, 1);
    return platform::lowercased(first) + std::string(text.substr(first.size()));
}

}  // namespace

Words::Words(std::string_view draft, std::string_view result, std::string language)
    : language(std::move(language)), result(result) {
    // The draft's tail is dropped, and the mended text always ends with the result's tail.
    std::tie(d, std::ignore) = words(draft);
    std::tie(r, rTail) = words(result);
}

std::pair<std::vector<Words::Word>, std::string> Words::words(std::string_view text) {
    std::vector<Word> out;
    std::string word, gap;
    const auto close = [&] {
        if (word.empty()) return;
        std::string key = keyOf(word);
        out.push_back({std::move(word), std::move(gap), std::move(key)});
        word.clear();
        gap.clear();
    };
    for (const std::string_view c : characters(text)) {
        if (units::isLetter(c) || units::isNumber(c) || (!word.empty() && (c == "'" || c == "’" || c == "-"))) {
            word += c;
        } else {
            close();
            gap += c;
        }
    }
    close();
    return {std::move(out), std::move(gap)};
}

std::string Words::plain(std::string_view text) {
    std::string out, part;
    const auto flush = [&] {
        if (part.empty()) return;
        if (!out.empty()) out += ' ';
        out += part;
        part.clear();
    };
    // Keeps letters, marks and digits of Shorthand::key(text) and joins the runs between them with
    // single spaces. This makes an expansion comparable to the space-joined result keys.
    for (const char32_t c : platform::toUtf32(Shorthand::key(text))) {
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) {
            part += platform::fromScalar(c);
        } else {
            flush();
        }
    }
    flush();
    return out;
}

bool Words::accepted(Span a, Span b) const {
    std::vector<std::string> v, u;
    for (std::size_t k = a.lower; k < a.upper; ++k) v.push_back(d[k].key);
    for (std::size_t k = b.lower; k < b.upper; ++k) u.push_back(r[k].key);
    const WordSet& s = tableFor(shortTable(), language);
    const WordSet& l = tableFor(littleTable(), language);
    const bool english = language == "en";

    if (u.empty()) {
        return std::all_of(v.begin(), v.end(), [&](const std::string& w) {
            return filler().contains(w) ||
                   (english && (w == "the" || w == "a" || w == "an" || w == "to" || w == "of"));
        });
    }
    if (v.empty()) {
        if (u.size() > 3 || nos(u)) return false;
        return std::all_of(u.begin(), u.end(), [&](const std::string& w) { return l.contains(w); });
    }
    // A change in negation is refused unless the draft run holds "ko" or "k", or an English
    // shorthand word there expands to text containing a negation word.
    if (nos(v) != nos(u) && !contains(v, "ko") && !contains(v, "k")) {
        // Shorthand that stands for a negation ("idk") may be written out.
        bool standsForNo = false;
        if (english) {
            for (const std::string& w : v) {
                const auto entry = Shorthand::en().find(Shorthand::key(w));
                if (entry == Shorthand::en().end()) continue;
                for (const std::string& expansion : entry->second) {
                    // Padding both sides with spaces makes the search match whole words only.
                    const std::string words = " " + plain(expansion) + " ";
                    for (const std::string& n : no()) {
                        if (words.find(" " + n + " ") != std::string::npos) standsForNo = true;
                    }
                }
            }
        }
        if (!standsForNo) return false;
    }
    for (const std::string& w : v) {
        // Voice words and laughter in the draft must survive as some result word that
        // Shorthand::same matches.
        if (!Shorthand::voice().contains(w) && !Find::has(laughter, w)) continue;
        if (std::none_of(u.begin(), u.end(), [&](const std::string& x) { return Shorthand::same(x, w, true); })) {
            return false;
        }
    }
    const auto& en = Shorthand::en();
    // With English shorthand in the run, every draft word must pass. A shorthand word passes if
    // kept or if one of its expansions appears as whole words in the result. Any other word passes
    // if it is in a table, is laughter, or is close to some result word.
    if (english && std::any_of(v.begin(), v.end(), [&](const std::string& w) { return en.contains(w); })) {
        std::string joinedU = " ";
        for (const std::string& x : u) joinedU += x + " ";
        for (const std::string& w : v) {
            bool passes = false;
            if (const auto entry = en.find(w); entry != en.end()) {
                passes = contains(u, w);
                for (const std::string& e : entry->second) {
                    if (!passes) passes = joinedU.find(" " + plain(e) + " ") != std::string::npos;
                }
            } else {
                passes = s.contains(w) || l.contains(w) || Shorthand::voice().contains(w) || Find::has(laughter, w);
                const std::vector<std::string_view> wc = characters(w);
                for (std::size_t k = 0; k < u.size() && !passes; ++k) {
                    const std::size_t changes = distance(characters(u[k]), wc);
                    // Words under 3 characters allow 1 edit, longer ones one edit per three
                    // characters, so 6 characters allow 2.
                    passes = wc.size() < 3 ? changes < 2 : changes <= wc.size() / 3;
                }
            }
            if (!passes) return false;
        }
        // The result may grow to 4v+2 words, so a single shorthand word may expand to six words.
        return u.size() <= 4 * v.size() + 2;
    }
    // A single word of more than two characters after a title or greeting is treated as a name and
    // refused unless it passes one of the next two checks.
    if (a.lower > 0 && v.size() == 1 && u.size() == 1 && before().contains(d[a.lower - 1].key) &&
        units::count(v.front()) > 2) {
        const auto german = [&](const std::string& w) {
            if (language != "de") return w;
            // In German, ae, oe and ue fold to a, o and u. With keyOf already dropping the
            // diaeresis, "Müller" and "Mueller" both become "muller".
            return platform::replacedAll(platform::replacedAll(platform::replacedAll(w, "ae", "a"), "oe", "o"), "ue", "u");
        };
        if (german(v.front()) == german(u.front())) return true;
        // One letter typed into a word of consonants only is a typo fixed
        // ("hello wrld" -> "hello world"), not a name changed.
        const std::vector<std::string_view> typed = characters(v.front());
        const std::vector<std::string_view> fixed = characters(u.front());
        // "wrld" to "world": four consonants, the fix is one character longer, and the distance is
        // 1.
        return consonantsOnly(v.front()) && fixed.size() == typed.size() + 1 && distance(typed, fixed) == 1;
    }
    if (v.size() == 1 && u.size() == 1 && v.front() != u.front() && language != "de") {
        const Word& drafted = d[a.lower];
        const std::vector<std::string_view> letters = characters(drafted.text);
        if (!letters.empty() && units::isUppercase(letters.front())) {
            const bool restLower = std::all_of(letters.begin() + 1, letters.end(), units::isLowercase);
            // A capitalized, otherwise lowercase draft word that does not begin a sentence,
            // replaced by a capitalized word, is refused unless the new word is in known() or uses
            // the same letters.
            if (restLower && drafted.gap.find_first_of(".!?\n") == std::string::npos &&
                units::isUppercase(platform::prefixCharacters(r[b.lower].text, 1))) {
                if (!known().contains(u.front()) && sortedCharacters(v.front()) != sortedCharacters(u.front())) {
                    return false;
                }
            }
            // A capitalized first word followed by a comma may not be replaced unless it is
            // shorthand.
            if (a.lower == 0 && d.size() >= 2 && d[1].gap.starts_with(",") && !s.contains(v.front())) return false;
        }
    }
    if (std::any_of(v.begin(), v.end(), [&](const std::string& w) { return s.contains(w); })) {
        // Shorthand in the draft run lets the result grow to 3v+2 words.
        return u.size() <= 3 * v.size() + 2;
    }
    std::string x, y;
    for (const std::string& w : v) x += w;
    for (const std::string& w : u) y += w;
    if (sortedCharacters(x) == sortedCharacters(y)) return true;
    const std::vector<std::string_view> xc = characters(x);
    const std::vector<std::string_view> yc = characters(y);
    const std::size_t changes = distance(xc, yc);
    // Short runs starting with the same character pass with up to 2 edits: "gud" to "good" has
    // distance 2.
    if (xc.size() <= 4 && !xc.empty() && !yc.empty() && xc.front() == yc.front() && changes < 3) return true;
    // Otherwise at most half the characters of the longer side may change.
    return static_cast<double>(changes) / static_cast<double>(std::max<std::size_t>({xc.size(), yc.size(), 1})) <= 0.5;
}

std::string Words::mended() const {
    std::vector<std::string> dk, rk;
    for (const Word& w : d) dk.push_back(w.key);
    for (const Word& w : r) rk.push_back(w.key);
    const auto [dn, rn] = units::numbered(dk, rk);
    const std::vector<Difference> all = differences(dn, rn);
    const auto [keep, sizes] = units::judged(
        all, [&](const Difference& diff) { return accepted(diff.a, diff.b); },
        [](const Difference& diff) { return std::max(diff.a.size(), diff.b.size()); });
    if (!few(sizes, d.size())) return result;

    const auto shown = [&](std::size_t i) { return r[i].gap + r[i].text; };
    const auto putBack = [&](std::size_t k, std::string& out) {
        const Difference& diff = all[k];
        const bool startsText = out.empty();
        for (std::size_t i = diff.a.lower; i < diff.a.upper; ++i) {
            const bool first = i == diff.a.lower;
            // The first put-back word takes the result's gap when replacing. An empty gap becomes
            // a space once text precedes it.
            std::string gap = first && !diff.b.empty() ? r[diff.b.lower].gap : d[i].gap;
            if (gap.empty() && !out.empty()) gap = " ";
            // The first restored word is capitalized at the text start or after a title or
            // greeting.
            const bool capital = first && (diff.a.lower == 0 || before().contains(d[diff.a.lower - 1].key));
            out += gap + (capital ? units::capitalizedFirst(d[i].text) : d[i].text);
        }
        const std::size_t after = diff.b.upper;
        const bool nextDiffersThere = k + 1 < all.size() && all[k + 1].b.lower == after;
        // The result's word after the put-back words had nothing before it
        // (it began the text): it gets the draft's own separator, and the
        // draft's small first letter when the put-back took the start.
        if (!diff.a.empty() && after < r.size() && !nextDiffersThere && r[after].gap.empty() &&
            diff.a.upper < d.size() && !d[diff.a.upper].gap.empty()) {
            const Word& drafted = d[diff.a.upper];
            // When the put-back took the start and the next word is the same word, lowercase in
            // the draft, it gets its small first letter back.
            const bool handsOverTheStart = startsText && drafted.key == r[after].key &&
                                           units::isLowercase(platform::prefixCharacters(drafted.text, 1));
            out += drafted.gap + (handsOverTheStart ? lowercasedFirst(r[after].text) : r[after].text);
            return after + 1;
        }
        // A dropped insertion that began a sentence hands the start to the
        // word after it.
        if (diff.a.empty() && !diff.b.empty() && after < r.size() && !nextDiffersThere &&
            Find::has(sentenceBreak, r[diff.b.lower].gap) && !Find::has(sentenceBreak, r[after].gap)) {
            out += r[diff.b.lower].gap + units::capitalizedFirst(r[after].text);
            return after + 1;
        }
        return diff.b.upper;
    };
    return units::rewoven(r.size(), all, keep, shown, putBack) + rTail;
}

}  // namespace velmoran::Faithful
