#include "tools/keyboard-data/Layouts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <unicode/coll.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ulocdata.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>
#include <unicode/uscript.h>
#include <xkbcommon/xkbcommon.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace kbdata {

namespace platform = velmoran::platform;

namespace {

constexpr double rowWidth = 395;
constexpr std::string_view xkbRoot = "/usr/share/X11/xkb";

struct KeyDef {
    std::string plain;
    std::string shifted;  // empty: the capital of the plain text
};
using KeyRows = std::vector<std::vector<KeyDef>>;
using AltLines = std::vector<std::pair<std::string, std::vector<std::string>>>;  // key, texts (with "⏎")

struct Recipe {
    std::string id, letters, alternates, family;
    std::map<std::string, std::string> options;
};

std::string upper(const std::string& text, const std::string& language) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale(language.c_str())).toUTF8String(out);
    return out;
}

bool isLetterOrMark(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c)) || (U_MASK(u_charType(static_cast<UChar32>(c))) & U_GC_M_MASK);
}

UScriptCode scriptOf(char32_t c) {
    UErrorCode error = U_ZERO_ERROR;
    const auto script = uscript_getScript(static_cast<UChar32>(c), &error);
    return U_FAILURE(error) ? USCRIPT_INVALID_CODE : script;
}

// The language of a layout id: "fr_FR.AZERTY" → "fr", "vi_VN-Telex.QWERTY" → "vi".
std::string languageOf(const std::string& id) {
    const auto end = id.find_first_of("_.-");
    return id.substr(0, end);
}

// --- xkb ----------------------------------------------------------------------

class Xkb {
public:
    explicit Xkb(Inputs& inputs) : inputs_(inputs), context_(xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES)) {
        xkb_context_include_path_append(context_, std::string(xkbRoot).c_str());
    }
    ~Xkb() {
        for (auto& [name, keymap] : keymaps_) xkb_keymap_unref(keymap);
        xkb_context_unref(context_);
    }
    Xkb(const Xkb&) = delete;
    Xkb& operator=(const Xkb&) = delete;

    // The letter keys of a layout and variant, row by row: the digit row
    // (when `top`), the three letter rows. Keys whose plain level is no
    // letter or mark are left out.
    KeyRows rows(const std::string& spec, bool top, const std::string& row) {
        std::string layout = spec, variant;
        if (const auto open = spec.find('('); open != std::string::npos) {
            layout = spec.substr(0, open);
            variant = spec.substr(open + 1, spec.size() - open - 2);
        }
        inputs_.read(fs::path(xkbRoot) / "symbols" / layout, "xkb-data: symbols/" + layout, row);
        xkb_keymap*& keymap = keymaps_[spec];
        if (!keymap) {
            const xkb_rule_names names{"evdev", "pc105", layout.c_str(), variant.c_str(), nullptr};
            keymap = xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
            if (!keymap) throw Failure(row + ": xkb has no layout " + spec);
        }
        static const std::vector<std::vector<const char*>> names{
            {"AE01", "AE02", "AE03", "AE04", "AE05", "AE06", "AE07", "AE08", "AE09", "AE10", "AE11", "AE12"},
            {"AD01", "AD02", "AD03", "AD04", "AD05", "AD06", "AD07", "AD08", "AD09", "AD10", "AD11", "AD12"},
            {"AC01", "AC02", "AC03", "AC04", "AC05", "AC06", "AC07", "AC08", "AC09", "AC10", "AC11", "BKSL"},
            {"LSGT", "AB01", "AB02", "AB03", "AB04", "AB05", "AB06", "AB07", "AB08", "AB09", "AB10"},
        };
        KeyRows out;
        for (std::size_t r = top ? 0 : 1; r < names.size(); ++r) {
            std::vector<KeyDef> keys;
            for (const char* name : names[r]) {
                const auto code = xkb_keymap_key_by_name(keymap, name);
                if (code == XKB_KEYCODE_INVALID) continue;
                const auto plain = level(keymap, code, 0);
                if (!plain || plain->empty() || !isLetterOrMark(platform::toUtf32(*plain)[0])) continue;
                const auto shifted = level(keymap, code, 1);
                if (!shifted) throw Failure(row + ": " + spec + " " + name + " has a shift level without a Unicode keysym");
                // A phone page's shift types letters: a shifted digit or
                // mark of punctuation stays on the numbers pages, and a letter
                // with case shifts to its capital, not to another letter.
                const bool letter = !shifted->empty() && isLetterOrMark(platform::toUtf32(*shifted)[0]);
                const bool cased = u_hasBinaryProperty(static_cast<UChar32>(platform::toUtf32(*plain)[0]), UCHAR_CASED);
                keys.push_back({*plain, *shifted == *plain || !letter || cased ? std::string() : *shifted});
            }
            out.push_back(std::move(keys));
        }
        return out;
    }

private:
    // The text of a level: empty when the level has no keysym, nothing when
    // its keysym has no Unicode text (a dead key, a function key).
    static std::optional<std::string> level(xkb_keymap* keymap, xkb_keycode_t code, xkb_level_index_t level) {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
        if (count <= 0 || syms[0] == XKB_KEY_VoidSymbol || syms[0] == XKB_KEY_NoSymbol) return std::string();
        const auto scalar = xkb_keysym_to_utf32(syms[0]);
        if (scalar == 0) return std::nullopt;
        return platform::fromScalar(scalar);
    }

    Inputs& inputs_;
    xkb_context* context_;
    std::map<std::string, xkb_keymap*> keymaps_;
};

// --- ICU exemplars ---------------------------------------------------------------

std::vector<std::string> collated(std::vector<std::string> texts, const std::string& locale) {
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale.c_str()), error));
    if (U_FAILURE(error)) throw Failure("ICU has no collator for " + locale);
    std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
        UErrorCode e = U_ZERO_ERROR;
        return collator->compareUTF8(a, b, e) == UCOL_LESS;
    });
    return texts;
}

// The single-scalar entries of a locale's exemplar set (NFC); multi-character
// entries are no key and are left out.
std::vector<std::string> exemplars(const std::string& locale, ULocaleDataExemplarSetType type, const std::string& row) {
    UErrorCode error = U_ZERO_ERROR;
    ULocaleData* data = ulocdata_open(locale.c_str(), &error);
    if (U_FAILURE(error)) throw Failure(row + ": ICU has no locale data for " + locale);
    USet* set = ulocdata_getExemplarSet(data, nullptr, 0, type, &error);
    ulocdata_close(data);
    std::vector<std::string> out;
    if (U_FAILURE(error) || !set) return out;
    const icu::UnicodeSet* unicode = icu::UnicodeSet::fromUSet(set);
    for (icu::UnicodeSetIterator it(*unicode); it.next();) {
        if (it.isString()) continue;
        out.push_back(platform::fromScalar(static_cast<char32_t>(it.getCodepoint())));
    }
    uset_close(set);
    return out;
}

// Letters that carry no decomposable base but belong on a plain letter's key.
const std::map<char32_t, char32_t>& foldedBases() {
    static const std::map<char32_t, char32_t> map{{U'đ', U'd'}, {U'ł', U'l'}, {U'ø', U'o'}, {U'æ', U'a'},
                                                  {U'œ', U'o'}, {U'ß', U's'}, {U'þ', U't'}, {U'ð', U'd'},
                                                  {U'ı', U'i'}, {U'ħ', U'h'}, {U'ŀ', U'l'}, {U'ŧ', U't'}};
    return map;
}

std::string baseOf(const std::string& letter) {
    const auto scalars = platform::toUtf32(platform::nfd(letter));
    if (scalars.empty()) return letter;
    if (const auto found = foldedBases().find(scalars[0]); found != foldedBases().end())
        return platform::fromScalar(found->second);
    return platform::fromScalar(scalars[0]);
}

// Long-press alternates from a locale's exemplar and auxiliary letters: each
// key gets the letters built on it that are not keys of their own.
AltLines cldrAlternates(const KeyRows& rows, const std::string& locale, const std::string& row) {
    std::set<std::string> keys;
    for (const auto& keysOfRow : rows)
        for (const auto& key : keysOfRow) keys.insert(key.plain);
    auto letters = exemplars(locale, ULOCDATA_ES_STANDARD, row);
    const auto auxiliary = exemplars(locale, ULOCDATA_ES_AUXILIARY, row);
    letters.insert(letters.end(), auxiliary.begin(), auxiliary.end());
    std::map<std::string, std::vector<std::string>> byBase;
    std::set<std::string> seen;
    for (auto& letter : letters) {
        letter = platform::nfc(platform::lowercased(letter));
        if (!u_isalpha(static_cast<UChar32>(platform::toUtf32(letter)[0])) || keys.contains(letter)) continue;
        if (!seen.insert(letter).second) continue;
        const auto base = baseOf(letter);
        if (base != letter && keys.contains(base)) byBase[base].push_back(letter);
    }
    AltLines out;
    for (const auto& keysOfRow : rows)
        for (const auto& key : keysOfRow) {
            const auto found = byBase.find(key.plain);
            if (found == byBase.end()) continue;
            std::vector<std::string> texts{key.plain};
            for (const auto& letter : collated(found->second, locale)) texts.push_back(letter);
            out.emplace_back(key.plain, texts);
        }
    return out;
}

// --- page texts -------------------------------------------------------------------

std::vector<std::string> textLines(std::string_view text) { return split(text, '\n'); }

// The alternates lines of a page text by key ("=" and "^" lines, in order).
AltLines alternatesOf(std::string_view text, char marker) {
    AltLines out;
    for (const auto& line : textLines(text)) {
        if (line.size() < 2 || line[0] != marker || line[1] == ' ') continue;
        auto pieces = split(line.substr(1), ' ');
        pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
        if (pieces.empty()) continue;
        out.emplace_back(pieces[0], std::vector<std::string>(pieces.begin() + 1, pieces.end()));
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts) { return platform::joined(parts, " "); }

// Alternates rows: more than eight texts are split into two rows.
std::vector<std::string> splitAlternates(const std::vector<std::string>& texts) {
    if (std::find(texts.begin(), texts.end(), "⏎") != texts.end() || texts.size() <= 8) return texts;
    std::vector<std::string> out(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>((texts.size() + 1) / 2));
    out.push_back("⏎");
    out.insert(out.end(), texts.begin() + static_cast<std::ptrdiff_t>((texts.size() + 1) / 2), texts.end());
    return out;
}

// The shift and delete widths of a bottom letter row, chosen by the keys
// per row: the widest pair of that row length that leaves the row inside the
// page.
std::pair<double, double> bottomWidths(std::size_t perRow, std::size_t bottom, const std::string& row) {
    const std::vector<std::pair<double, double>> pairs{{51.3, 51.7}, {50, 50.3}, {46.7, 47},
                                                       {42.7, 43},   {35.7, 36}, {32.7, 33}};
    std::vector<std::pair<double, double>> tried;
    if (perRow <= 10) tried.push_back(pairs[0]);
    if (perRow == 11) tried.insert(tried.end(), {pairs[1], pairs[2], pairs[4]});
    if (perRow >= 12) tried.insert(tried.end(), {pairs[3], pairs[5]});
    tried.insert(tried.end(), pairs.begin(), pairs.end());
    const double pitch = rowWidth / static_cast<double>(std::max<std::size_t>(10, perRow));
    for (const auto& pair : tried)
        if (static_cast<double>(bottom) * pitch + pair.first + pair.second <= rowWidth + 0.5) return pair;
    throw Failure(row + ": the bottom letter row has too many keys for a shift and a delete key");
}

std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string token(const KeyDef& key, const std::string& language, bool shift) {
    std::string out = key.plain;
    if (shift && !key.shifted.empty() && key.shifted != upper(key.plain, language)) out += "⇧" + key.shifted;
    return out;
}

std::string lettersPage(const KeyRows& rows, const AltLines& alternates, const std::string& language, bool shift,
                        const std::string& extra, const std::string& row) {
    std::size_t perRow = 0;
    for (const auto& keys : rows) perRow = std::max(perRow, keys.size());
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> tokens;
        for (const auto& key : rows[r]) tokens.push_back(token(key, language, shift));
        if (r + 1 == rows.size()) {
            if (shift) {
                const auto [shiftWidth, deleteWidth] = bottomWidths(perRow, rows[r].size(), row);
                tokens.insert(tokens.begin(), "⇧" + number(shiftWidth));
                tokens.push_back("⌫" + number(deleteWidth));
            } else {
                const double pitch = rowWidth / static_cast<double>(std::max<std::size_t>(10, perRow));
                const double room = rowWidth - pitch * static_cast<double>(rows[r].size());
                tokens.push_back("⌫" + number(std::min(51.7, std::floor(room * 10) / 10)));
            }
        }
        lines.push_back(joined(tokens));
    }
    if (!extra.empty()) lines.push_back("+" + extra);
    for (const auto& [key, texts] : alternates) lines.push_back("=" + key + " " + joined(splitAlternates(texts)));
    return platform::joined(lines, "\n");
}

// An alphabetic page of letters (and marks): in collation order for a
// locale, else in code-point order, in five rows (fewer for a small script),
// the last starting at the left edge with the delete key; vowel signs go on
// their vowels' keys.
std::string alphabeticPage(const std::set<char32_t>& scalars, const std::string& locale, const std::string& row) {
    std::vector<std::string> keys;
    std::map<std::string, std::string> signOf;
    for (char32_t c : scalars) {
        if (!isLetterOrMark(c)) continue;
        const bool mark = U_MASK(u_charType(static_cast<UChar32>(c))) & U_GC_M_MASK;
        // A vowel sign sits 0x38 above its independent vowel in the Indic blocks.
        if (mark && c >= 0x38 && scalars.contains(c - 0x38) && u_isalpha(static_cast<UChar32>(c - 0x38))) {
            signOf[platform::fromScalar(c - 0x38)] = platform::fromScalar(c);
            continue;
        }
        keys.push_back(platform::fromScalar(c));
    }
    if (keys.size() < 5) throw Failure(row + ": too few letters for an alphabetic page");
    if (!locale.empty()) keys = collated(keys, locale);
    const std::size_t perRow = std::max<std::size_t>(10, (keys.size() + 1 + 4) / 5);
    const double pitch = rowWidth / static_cast<double>(perRow);
    std::vector<std::string> lines;
    std::size_t at = 0;
    bool closed = false;
    while (at < keys.size()) {
        const bool last = keys.size() - at <= perRow - 1;
        const std::size_t take = last ? keys.size() - at : perRow;
        std::vector<std::string> tokens(keys.begin() + static_cast<std::ptrdiff_t>(at),
                                        keys.begin() + static_cast<std::ptrdiff_t>(at + take));
        if (last) {
            const double room = rowWidth - pitch * static_cast<double>(take);
            tokens.insert(tokens.begin(), "@-0");
            tokens.push_back("⌫" + number(std::floor(std::min(room, std::max(39.0, 1.5 * pitch)) * 10) / 10));
            closed = true;
        }
        lines.push_back(joined(tokens));
        at += take;
    }
    if (!closed) lines.push_back("@-0 ⌫39");
    for (const auto& key : keys)
        if (const auto sign = signOf.find(key); sign != signOf.end())
            lines.push_back("=" + key + " " + key + " " + sign->second);
    return platform::joined(lines, "\n");
}

std::string alphabeticPage(const std::string& locale, const std::string& row) {
    std::set<char32_t> scalars;
    for (const auto& text : exemplars(locale, ULOCDATA_ES_STANDARD, row)) scalars.insert(platform::toUtf32(text)[0]);
    return alphabeticPage(scalars, locale, row);
}

// The letters of a script from Unicode's properties: its alphabetic scalars
// (small letters only where the script has case) and its combining marks.
std::string scriptPage(const std::string& name, const std::string& row) {
    UErrorCode error = U_ZERO_ERROR;
    UScriptCode codes[4];
    const int count = uscript_getCode(name.c_str(), codes, 4, &error);
    if (U_FAILURE(error) || count < 1) throw Failure(row + ": no script " + name);
    std::set<char32_t> scalars;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        UErrorCode e = U_ZERO_ERROR;
        if (uscript_getScript(c, &e) != codes[0] || U_FAILURE(e)) continue;
        const bool mark = U_MASK(u_charType(c)) & U_GC_M_MASK;
        if ((!u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && !mark) || u_isupper(c) || u_istitle(c)) continue;
        scalars.insert(static_cast<char32_t>(c));
    }
    if (scalars.empty()) throw Failure(row + ": the script " + name + " has no letters");
    return alphabeticPage(scalars, "", row);
}

// A family page: a base page with lines replaced, removed and added.
std::string familyPage(const std::string& base, const std::string& edits, const std::string& what) {
    auto lines = textLines(base);
    if (edits.empty() || edits == "-") return base;
    std::vector<std::string> added;
    for (const auto& edit : split(edits, '\x01')) {
        if (edit.empty()) continue;
        if (edit[0] == '+') {
            added.push_back(edit.substr(1));
        } else if (edit[0] == '-') {
            const auto prefix = edit.substr(1) + " ";
            const auto before = lines.size();
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }),
                        lines.end());
            if (lines.size() == before) throw Failure(what + ": no line " + edit.substr(1) + " to remove");
        } else {
            const auto colon = edit.find(':');
            if (colon == std::string::npos) throw Failure(what + ": an edit is not N:line, +line or -line");
            const auto index = std::stoul(edit.substr(0, colon));
            if (index == 0 || index > lines.size()) throw Failure(what + ": no line " + edit.substr(0, colon));
            lines[index - 1] = edit.substr(colon + 1);
        }
    }
    lines.insert(lines.end(), added.begin(), added.end());
    return platform::joined(lines, "\n");
}

// A numbers page for a locale's own writing of numbers and quotations (ICU):
// a decimal comma comes before the full stop on the bottom row, and the
// quotation key types the locale's opening quotation mark.
std::string localeNumbers(const std::string& base, const std::string& locale, const std::string& row) {
    UErrorCode error = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale(locale.c_str()), error);
    if (U_FAILURE(error)) throw Failure(row + ": ICU has no number symbols for " + locale);
    std::string decimal;
    symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(decimal);
    ULocaleData* data = ulocdata_open(locale.c_str(), &error);
    UChar start[8] = {}, end[8] = {};
    ulocdata_getDelimiter(data, ULOCDATA_QUOTATION_START, start, 8, &error);
    ulocdata_getDelimiter(data, ULOCDATA_QUOTATION_END, end, 8, &error);
    ulocdata_close(data);
    if (U_FAILURE(error)) throw Failure(row + ": ICU has no quotation marks for " + locale);
    std::string open, close;
    icu::UnicodeString(start).toUTF8String(open);
    icu::UnicodeString(end).toUTF8String(close);
    auto lines = textLines(base);
    if (decimal == ",") lines[2] = "⇧51.3 , . ? ! '│’ ⌫51.7";
    if (open != "“" && open != "\"") {
        std::string quoted = lines[1];
        quoted.replace(quoted.find("\"│”"), std::string("\"│”").size(), open);
        lines[1] = quoted;
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("=\" ", 0) == 0; }),
                    lines.end());
        std::vector<std::string> marks{open, open};
        for (const std::string& mark : {close, std::string("\""), std::string("“"), std::string("”")})
            if (std::find(marks.begin(), marks.end(), mark) == marks.end()) marks.push_back(mark);
        lines.push_back("=" + joined(marks));
    }
    return platform::joined(lines, "\n");
}

// --- checks -------------------------------------------------------------------------

// What a page must be: parsed as its kind, its alternates naming its own keys
// and listing their plain text, its bottom rows inside the page.
void checkPage(const std::string& text, bool letters, const std::string& what) {
    const velmoran::LayoutPage page(text, letters, [](const std::string& s) { return platform::uppercased(s); });
    if (page.caps.empty()) throw Failure(what + ": the page has no keys");
    std::set<std::string> identities;
    for (const auto& row : page.rows)
        for (const auto& key : row.keys)
            if (key.kind() == velmoran::Key::Kind::charKey && !identities.insert(key.text()).second)
                throw Failure(what + ": two keys are \"" + key.text() + "\"");
    for (const auto& key : page.extra)
        if (!identities.insert(key.text()).second) throw Failure(what + ": two keys are \"" + key.text() + "\"");
    for (const auto* table : {&page.alternates, &page.shiftedAlternates}) {
        for (const auto& [key, rows] : *table) {
            const auto* cap = page.cap(key);
            if (!cap) throw Failure(what + ": an alternates line names \"" + key + "\", no key of its page");
            if (table == &page.shiftedAlternates) continue;
            bool listed = false;
            for (const auto& row : rows) listed = listed || std::find(row.begin(), row.end(), cap->plain) != row.end();
            if (!listed) throw Failure(what + ": the alternates of \"" + key + "\" do not list its text");
        }
    }
    for (const auto& row : page.rows) {
        const double pitch = row.pitch.value_or(page.pitch);
        // A start offset already leaves room for a shift key before the keys.
        const double before = row.start ? *row.start : row.shiftWidth;
        const double used = before + pitch * row.characters() + row.deleteWidth;
        if (used > rowWidth + 1) throw Failure(what + ": a row is wider than the page");
    }
}

std::string escapedRaw(const std::string& text, std::string_view delimiter, const std::string& what) {
    if (text.find(")" + std::string(delimiter) + "\"") != std::string::npos)
        throw Failure(what + ": the text holds its own raw-string end");
    return text;
}

}  // namespace

void layouts(Inputs& inputs, const std::string& xkbVersion, Outputs& outputs, Report& report) {
    Xkb xkb(inputs);

    // --- authored inputs ---
    std::map<std::string, std::string> pageFiles;  // name → text
    auto pageFile = [&](const std::string& name) -> const std::string& {
        auto& text = pageFiles[name];
        if (text.empty()) {
            text = inputs.readAuthored("pages/" + name + ".txt");
            while (!text.empty() && text.back() == '\n') text.pop_back();
        }
        return text;
    };
    struct Family {
        std::string numbers, symbols;
        bool both = false;
    };
    std::map<std::string, Family> families;
    for (const auto& line : lines(inputs.readAuthored("families.tsv"))) {
        const auto fields = split(line, '\t');
        if (fields.size() != 4) throw Failure("families.tsv: a row does not have four fields: " + line);
        std::string edits = fields[3];
        for (std::size_t at; (at = edits.find(" ¦ ")) != std::string::npos;) edits.replace(at, 4, "\x01");
        const auto text = familyPage(pageFile(fields[2]), edits, "families.tsv " + fields[0]);
        auto& family = families[fields[0]];
        if (fields[1] == "numbers") family.numbers = text;
        else if (fields[1] == "symbols") family.symbols = text;
        else if (fields[1] == "both") family.numbers = family.symbols = text, family.both = true;
        else throw Failure("families.tsv: " + fields[0] + " has an unknown kind " + fields[1]);
    }
    // A family that gives one of its pages only takes the other from "std".
    for (auto& [name, family] : families) {
        if (family.numbers.empty()) family.numbers = pageFile("p1");
        if (family.symbols.empty()) family.symbols = pageFile("p2");
    }
    std::vector<Recipe> recipes;
    for (const auto& line : lines(inputs.readAuthored("layouts.tsv"))) {
        const auto fields = split(line, '\t');
        if (fields.size() != 5) throw Failure("layouts.tsv: a row does not have five fields: " + line);
        Recipe recipe{fields[0], fields[1], fields[2], fields[3], {}};
        if (fields[4] != "-")
            for (const auto& option : split(fields[4], ';')) {
                const auto colon = option.find(':');
                recipe.options[option.substr(0, colon)] = colon == std::string::npos ? "" : option.substr(colon + 1);
            }
        recipes.push_back(std::move(recipe));
    }
    std::vector<std::vector<std::string>> anchors;
    for (const auto& line : lines(inputs.readAuthored("anchors.tsv"))) anchors.push_back(split(line, '\t'));

    // The recipe's ids are the language table's layouts, in its order.
    std::vector<std::string> ids;
    for (const auto& line : split(velmoran::KeyboardData::languageTable(), '\n')) {
        const auto fields = split(line, '\t');
        if (fields.size() < 3) continue;
        for (const auto& id : split(fields[2], ','))
            if (!id.empty()) ids.push_back(id);
    }
    if (ids.size() != recipes.size()) throw Failure("layouts.tsv: the recipe does not have one row per layout");
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != recipes[i].id)
            throw Failure("layouts.tsv row " + std::to_string(i + 1) + ": " + recipes[i].id + " where the language table has " + ids[i]);

    const AltLines english = alternatesOf(pageFile("p0"), '=');
    const AltLines englishShifted = alternatesOf(pageFile("p0"), '^');

    // --- pages ---
    // Pages are numbered by first use in the index. Which layouts share a page
    // is the index's own: a layout written on its own keys has a letters page
    // of its own even where its text comes out as another's, a "same:" row
    // shares the named row's page, and numbers and symbols pages are shared by
    // text unless the row keeps its language's own ("own:" option).
    std::map<std::string, std::string> lettersOf;     // layout id → letters text
    std::map<std::string, std::string> lettersKeyOf;  // layout id → its letters page's key
    std::map<std::string, std::string> sourceOf;
    std::vector<std::string> pageTexts;
    std::map<std::string, std::size_t> pageIds;  // key → page number
    std::map<std::size_t, bool> pageIsLetters;
    std::ostringstream index;
    std::vector<std::array<std::string, 3>> indexRows;
    std::string anchorFailures;
    auto idOf = [&](const std::string& key, const std::string& text, bool letters, const std::string& what) {
        if (const auto found = pageIds.find(key); found != pageIds.end()) {
            if (pageIsLetters[found->second] != letters)
                throw Failure(what + ": one text serves as a letters page and as another page");
            return "p" + std::to_string(found->second);
        }
        checkPage(text, letters, what);
        pageIds[key] = pageTexts.size();
        pageIsLetters[pageTexts.size()] = letters;
        pageTexts.push_back(text);
        return "p" + std::to_string(pageTexts.size() - 1);
    };
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        const auto& recipe = recipes[i];
        const std::string row = "layouts.tsv row " + std::to_string(i + 1) + " (" + recipe.id + ")";
        const std::string language = languageOf(recipe.id);
        const auto& source = recipe.letters;
        const auto colon = source.find(':');
        const std::string kind = source.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : source.substr(colon + 1);
        std::string letters;
        // The row's own pages ("own:letters,numbers,symbols").
        std::set<std::string> own;
        if (const auto found = recipe.options.find("own"); found != recipe.options.end())
            for (const auto& what : split(found->second, ',')) {
                if (what != "letters" && what != "numbers" && what != "symbols")
                    throw Failure(row + ": own names no page kind " + what);
                own.insert(what);
            }
        std::string lettersKey = "row:" + recipe.id;
        if (kind == "page") {
            letters = pageFile(argument);
            sourceOf[recipe.id] = "verbatim";
        } else if (kind == "same") {
            const auto found = lettersOf.find(argument);
            if (found == lettersOf.end()) throw Failure(row + ": names no earlier row " + argument);
            letters = found->second;
            if (!own.contains("letters")) lettersKey = lettersKeyOf[argument];
            sourceOf[recipe.id] = sourceOf[argument];
        } else if (kind == "script") {
            letters = scriptPage(argument, row);
            sourceOf[recipe.id] = "generated (Unicode letters of " + argument + ")";
        } else if (kind == "alpha") {
            letters = alphabeticPage(argument, row);
            sourceOf[recipe.id] = "ICU (" + argument + " letters in collation order)";
        } else if (kind == "xkb" || kind == "keys") {
            KeyRows rows;
            if (kind == "xkb") {
                rows = xkb.rows(argument, recipe.options.contains("top"), row);
                if (!recipe.options.contains("top") && rows.size() == 4) rows.erase(rows.begin());
                sourceOf[recipe.id] = "xkb " + argument;
            } else {
                for (const auto& text : split(argument, '/')) {
                    std::vector<KeyDef> keys;
                    for (const auto& key : split(text, ' '))
                        if (!key.empty()) keys.push_back({key, {}});
                    rows.push_back(std::move(keys));
                }
                sourceOf[recipe.id] = "authored";
            }
            // Keep the page's own script: a stray Latin key on a Bengali
            // layout is no key of it.
            std::map<int, std::size_t> scripts;
            for (const auto& keys : rows)
                for (const auto& key : keys) ++scripts[scriptOf(platform::toUtf32(key.plain)[0])];
            int main = USCRIPT_INVALID_CODE;
            std::size_t most = 0;
            for (const auto& [script, count] : scripts)
                if (script != USCRIPT_COMMON && script != USCRIPT_INHERITED && count > most) most = count, main = script;
            std::set<std::string> placed;
            for (auto& keys : rows)
                keys.erase(std::remove_if(keys.begin(), keys.end(),
                                          [&](const KeyDef& key) {
                                              const int script = scriptOf(platform::toUtf32(key.plain)[0]);
                                              return (script != main && script != USCRIPT_INHERITED &&
                                                      script != USCRIPT_COMMON) ||
                                                     !placed.insert(key.plain).second;
                                          }),
                           keys.end());
            rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& keys) { return keys.empty(); }), rows.end());
            // Keys the script rules read (accent keys, marks) go at the end of
            // the top row.
            if (const auto add = recipe.options.find("add"); add != recipe.options.end()) {
                for (const auto& key : split(add->second, ' '))
                    if (!key.empty()) {
                        rows.front().push_back({key, {}});
                        placed.insert(key.substr(0, key.find("│")));
                    }
            }
            AltLines alternates;
            if (recipe.alternates == "en") {
                for (const auto& [key, texts] : english)
                    if (placed.contains(key)) alternates.emplace_back(key, texts);
            } else if (recipe.alternates.rfind("cldr:", 0) == 0) {
                alternates = cldrAlternates(rows, recipe.alternates.substr(5), row);
                sourceOf[recipe.id] += ", alternates ICU " + recipe.alternates.substr(5);
            } else if (recipe.alternates.rfind("alts:", 0) == 0) {
                for (const auto& line : split(recipe.alternates.substr(5), ',')) {
                    auto pieces = split(line, ' ');
                    pieces.erase(std::remove(pieces.begin(), pieces.end(), std::string()), pieces.end());
                    if (pieces.size() < 2 || !placed.contains(pieces[0]))
                        throw Failure(row + ": authored alternates name no key of the page: " + line);
                    alternates.emplace_back(pieces[0], std::vector<std::string>(pieces.begin() + 1, pieces.end()));
                }
                sourceOf[recipe.id] += ", alternates authored";
            } else if (recipe.alternates != "none") {
                throw Failure(row + ": unknown alternates " + recipe.alternates);
            }
            // Keys moved to the long press of another key ("ъ>ь").
            if (const auto moves = recipe.options.find("long"); moves != recipe.options.end()) {
                for (const auto& move : split(moves->second, ',')) {
                    const auto arrow = move.find('>');
                    if (arrow == std::string::npos) throw Failure(row + ": a long-press move is not X>Y");
                    const auto from = move.substr(0, arrow), to = move.substr(arrow + 1);
                    bool removed = false;
                    for (auto& keys : rows) {
                        const auto before = keys.size();
                        keys.erase(std::remove_if(keys.begin(), keys.end(), [&](const KeyDef& k) { return k.plain == from; }),
                                   keys.end());
                        removed = removed || keys.size() != before;
                    }
                    if (!removed || !placed.contains(to)) throw Failure(row + ": cannot move " + move);
                    auto line = std::find_if(alternates.begin(), alternates.end(), [&](const auto& l) { return l.first == to; });
                    if (line == alternates.end()) {
                        alternates.emplace_back(to, std::vector<std::string>{to});
                        line = alternates.end() - 1;
                    }
                    if (std::find(line->second.begin(), line->second.end(), from) == line->second.end())
                        line->second.push_back(from);
                }
            }
            // Alternates lines follow the keys' order on the page.
            AltLines ordered;
            for (const auto& keys : rows)
                for (const auto& key : keys)
                    for (const auto& line : alternates)
                        if (line.first == key.plain) ordered.push_back(line);
            letters = lettersPage(rows, ordered, language, !recipe.options.contains("noshift"),
                                  recipe.options.contains("extra") ? recipe.options.at("extra") : "", row);
            if (recipe.alternates == "en")
                for (const auto& [key, texts] : englishShifted)
                    if (placed.contains(key)) letters += "\n^" + key + " " + joined(texts);
        } else {
            throw Failure(row + ": unknown letters source " + source);
        }
        lettersOf[recipe.id] = letters;
        lettersKeyOf[recipe.id] = lettersKey;
        if (recipe.family.rfind("loc:", 0) == 0 && !families.contains(recipe.family))
            families[recipe.family] = Family{localeNumbers(pageFile("p1"), recipe.family.substr(4), row), pageFile("p2"), false};
        const auto family = families.find(recipe.family);
        if (family == families.end()) throw Failure(row + ": names no family " + recipe.family);
        // A language that keeps its own numbers or symbols page shares it
        // among its own layouts only (the language: the id before the ".").
        const std::string owner = recipe.id.substr(0, recipe.id.find('.'));
        auto keyOf = [&](const std::string& text, const char* what) {
            return own.contains(what) ? "own:" + owner + "\x1f" + text : "text:" + text;
        };
        if (own.contains("symbols") && family->second.both)
            throw Failure(row + ": a page that serves as both is owned as numbers");
        const auto l = idOf(lettersKey, letters, true, row);
        const auto n = idOf(keyOf(family->second.numbers, "numbers"), family->second.numbers, false, row);
        const auto s = family->second.both ? n : idOf(keyOf(family->second.symbols, "symbols"), family->second.symbols, false, row);
        if (!own.empty())
            sourceOf[recipe.id] += ", own " + platform::joined(std::vector<std::string>(own.begin(), own.end()), " and ") +
                                   (own.size() > 1 ? " pages" : " page");
        index << (i ? "\n" : "") << recipe.id << "\t" << l << "\t" << n << "\t" << s;
        indexRows.push_back({l, n, s});
        for (const auto& anchor : anchors)
            if (anchor.size() == 4 && anchor[0] == recipe.id && (anchor[1] != l || anchor[2] != n || anchor[3] != s))
                anchorFailures += (anchorFailures.empty() ? "" : "; ") + row + ": gives " + l + " " + n + " " + s +
                                  " where the index must give " + anchor[1] + " " + anchor[2] + " " + anchor[3];
    }
    if (!anchorFailures.empty()) throw Failure(anchorFailures);
    // The given pages, byte for byte.
    for (const auto* given : {"p0", "p1", "p2", "p5", "p35", "p76", "p77", "p121", "p122"}) {
        const auto number = std::stoul(std::string(given).substr(1));
        if (number >= pageTexts.size() || pageTexts[number] != pageFile(given))
            throw Failure(std::string("layouts.tsv: page ") + given + " is not the given text");
    }

    // --- files ---
    std::ostringstream indexFile;
    indexFile << "// Generated data: do not edit by hand (see README in this folder).\n"
              << "#include \"VelmoranKit/Keyboard/Data/KeyboardData.hpp\"\n\n"
              << "namespace velmoran::KeyboardData {\n\n"
              << "// The layout index: layout id, letters, numbers and symbols page ids, tab-separated.\n"
              << "std::string_view layoutIndex() {\n"
              << "    static constexpr std::string_view text = R\"index(" << escapedRaw(index.str(), "index", "index")
              << ")index\";\n    return text;\n}\n\n}  // namespace velmoran::KeyboardData\n";
    outputs.add("LayoutIndex.cpp", indexFile.str());
    std::ostringstream pagesFile;
    pagesFile << "// Generated data: do not edit by hand (see README in this folder).\n"
              << "#include \"VelmoranKit/Keyboard/Data/KeyboardData.hpp\"\n\n"
              << "namespace velmoran::KeyboardData {\n\n"
              << "namespace {\nstruct Page {\n    std::string_view id;\n    std::string_view text;\n};\n"
              << "constexpr Page pages[] = {\n";
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
        pagesFile << "        {\"p" << i << "\", R\"page(" << escapedRaw(pageTexts[i], "page", "p" + std::to_string(i))
                  << ")page\"},\n";
        bytes += pageTexts[i].size();
    }
    pagesFile << "};\n}  // namespace\n\n"
              << "std::optional<std::string_view> pageText(std::string_view id) {\n"
              << "    for (const Page& page : pages)\n"
              << "        if (page.id == id) return page.text;\n"
              << "    return std::nullopt;\n}\n\n}  // namespace velmoran::KeyboardData\n";
    outputs.add("LayoutPages.cpp", pagesFile.str());

    // What was written, beside the figures of the layout tables' description.
    std::set<std::string> lettersPages, numbersPages, symbolsPages, bothPages;
    std::map<std::string, std::size_t> layoutsOf;
    std::size_t usingP1 = 0, usingP2 = 0;
    for (const auto& [l, n, s] : indexRows) {
        lettersPages.insert(l);
        numbersPages.insert(n);
        symbolsPages.insert(s);
        if (n == s) bothPages.insert(n);
        ++layoutsOf[l];
        usingP1 += n == "p1";
        usingP2 += s == "p2";
    }
    std::map<std::size_t, std::size_t> byRows;
    std::size_t shiftedLines = 0, emptyShifted = 0, extrasLines = 0, pitchLines = 0;
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
        std::size_t rowsOfPage = 0;
        for (const auto& line : textLines(pageTexts[i])) {
            const auto scalars = platform::toUtf32(line);
            if (scalars.empty()) continue;
            const bool directive = scalars.size() >= 2 && scalars[1] != U' ';
            if (directive && scalars[0] == U'^') {
                ++shiftedLines;
                emptyShifted += line.find(' ') == std::string::npos;
            } else if (directive && scalars[0] == U'+') {
                ++extrasLines;
            } else if (directive && scalars[0] == U'%' && line.find(' ') == std::string::npos) {
                ++pitchLines;
            } else if (!(directive && scalars[0] == U'=')) {
                ++rowsOfPage;
            }
        }
        if (pageIsLetters[i]) ++byRows[rowsOfPage];
    }
    std::ostringstream counts;
    counts << "| figure | written | described |\n|---|---|---|\n"
           << "| pages | " << pageTexts.size() << " | 474 |\n"
           << "| letters pages | " << lettersPages.size() << " | 340 |\n"
           << "| numbers pages | " << numbersPages.size() << " | 84 |\n"
           << "| symbols pages | " << symbolsPages.size() << " | 62 |\n"
           << "| double-duty pages | " << bothPages.size() << " | 12 |\n"
           << "| layouts using p1 | " << usingP1 << " | 240 |\n"
           << "| layouts using p2 | " << usingP2 << " | 284 |\n"
           << "| layouts on p0, p3, p4, p5 | " << layoutsOf["p0"] << ", " << layoutsOf["p3"] << ", "
           << layoutsOf["p4"] << ", " << layoutsOf["p5"] << " | 7, 7, 7, 7 |\n"
           << "| letters pages of 3, 4, 5 rows | " << byRows[3] << ", " << byRows[4] << ", " << byRows[5]
           << " | 320, 10, 10 |\n"
           << "| shifted alternates lines (empty) | " << shiftedLines << " (" << emptyShifted << ") | 994 (434) |\n"
           << "| extras lines, pitch lines | " << extrasLines << ", " << pitchLines << " | 27, 10 |\n"
           << "| index bytes | " << index.str().size() << " | 11496 |\n"
           << "| page bytes | " << bytes << " | 149350 |\n";

    std::vector<std::string> repeats;
    {
        std::map<std::string, std::size_t> firstOf;
        for (std::size_t i = 0; i < pageTexts.size(); ++i) {
            const auto [at, fresh] = firstOf.emplace(pageTexts[i], i);
            if (!fresh) repeats.push_back("p" + std::to_string(i) + " = p" + std::to_string(at->second));
        }
    }
    std::ostringstream md;
    md << "## Layouts\n\n"
       << "Expanded from tools/keyboard-data/layouts.tsv (one row per layout id, in the index's order),\n"
       << "tools/keyboard-data/families.tsv (numbers and symbols pages) and tools/keyboard-data/pages/\n"
       << "(verbatim page texts). Letter positions come from xkb-data " << xkbVersion
       << " through libxkbcommon " << "(levels 1 and 2 of the\n"
       << "letter rows, keysyms converted to text by libxkbcommon); alternates from ICU's exemplar and\n"
       << "auxiliary sets; alphabetic pages from ICU's exemplar letters in collation order. Pages: "
       << pageTexts.size() << ", " << bytes << " bytes; index " << index.str().size() << " bytes.\n\n"
       << counts.str() << "\n"
       << "Pages are numbered by first use in the index, and which layouts share a page is the index's\n"
       << "own: a layout written on its own keys has a letters page of its own, a row that names an\n"
       << "earlier one (\"same:\") shares that row's page, and numbers and symbols pages are shared\n"
       << "wherever their texts agree, except that a language marked \"own:\" in layouts.tsv (authored)\n"
       << "keeps pages of its own. The rows of tools/keyboard-data/anchors.tsv (authored) are checked to\n"
       << "come out exactly. Where the generator has nothing yet that sets a page apart, its text\n"
       << "repeats an earlier page's: " << repeats.size() << " pages"
       << (repeats.empty() ? "." : " (page = earlier page):") << "\n";
    for (std::size_t i = 0; i < repeats.size(); ++i)
        md << (i ? (i % 8 ? ", " : ",\n") : "") << repeats[i];
    md << (repeats.empty() ? "" : ".\n") << "\n"
       << "| layout | source |\n|---|---|\n";
    for (const auto& recipe : recipes) md << "| " << recipe.id << " | " << sourceOf[recipe.id] << " |\n";
    report.sections.push_back(md.str());
}

}  // namespace kbdata
