/*
 * Turns the text of a layout page into rows of keys, key caps and long-press alternates, and links
 * the keys of a letters page to the places of the English QWERTY letters. The LayoutPage
 * constructor hands each line to a Parser, which records caps as it builds keys. numberPage then
 * copies a parsed numbers or symbols page, fills its currency slots from a CurrencyKeys built by
 * region, and redirects its more-page key. LanguageLayout takes the finished pages and derives its
 * shift flag and skill letters from them. KeyAlternates::capital supplies the shifted text that
 * the parser uses when a token gives none.
 */
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/Foundation/Decimal.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

namespace velmoran {

// Each enumerator returns its own name; the return after the switch only covers values outside the
// enumeration.
std::string_view rawValue(KeyPage page) {
    switch (page) {
        case KeyPage::letters: return "letters";
        case KeyPage::numbers: return "numbers";
        case KeyPage::symbols: return "symbols";
    }
    return "letters";
}

// Character keys are told apart by their text and page keys by their target page, which matches
// what operator== compares and what the std::hash specialisation hashes.
std::string Key::id() const {
    switch (kind_) {
        case Kind::charKey: return "key-" + text_;
        case Kind::page: return "key-page-" + std::string(rawValue(page_));
        case Kind::morePage: return "key-more-" + std::string(rawValue(page_));
        case Kind::shift: return "key-shift";
        case Kind::deleteKey: return "key-delete";
        case Kind::space: return "key-space";
        case Kind::returnKey: return "key-return";
        case Kind::language: return "key-language";
        case Kind::globe: return "key-globe";
        case Kind::tab: return "key-tab";
        case Kind::capsLock: return "key-capslock";
        case Kind::dismiss: return "key-dismiss";
    }
    return "key";
}

// Text fields and digit pads add no keys of their own, so both return nullopt rather than an empty
// list.
std::optional<std::vector<std::string>> FieldKeys::bottomKeys() const {
    switch (kind) {
        case Kind::email: return std::vector<std::string>{"@", "."};
        case Kind::url: return std::vector<std::string>{".", "/", ".com"};
        case Kind::search: return std::vector<std::string>{"."};
        case Kind::social: return std::vector<std::string>{"@", "#"};
        case Kind::text:
        case Kind::pad: return std::nullopt;
    }
    return std::nullopt;
}

// Only the digits 2 to 9 have letters; "0", "1" and any other text return nullopt.
std::optional<std::string> FieldKeys::padLetters(std::string_view digit) {
    static const std::map<std::string_view, std::string_view> letters{
        {"2", "ABC"}, {"3", "DEF"}, {"4", "GHI"}, {"5", "JKL"}, {"6", "MNO"}, {"7", "PQRS"}, {"8", "TUV"}, {"9", "WXYZ"}};
    auto found = letters.find(digit);
    if (found == letters.end()) return std::nullopt;
    return std::string(found->second);
}

// Example: plain "1", shifted "1" and plain caption "one" give shifted caption "one", but shifted
// "!" gives shifted caption "!".
KeyCap KeyCap::make(std::string plain, std::string shifted, std::optional<std::string> plainLabel,
                    std::optional<std::string> shiftedLabel) {
    KeyCap cap;
    cap.plainLabel = plainLabel ? *plainLabel : plain;
    if (shiftedLabel) cap.shiftedLabel = *shiftedLabel;
    else cap.shiftedLabel = plainLabel && plain == shifted ? *plainLabel : shifted;
    cap.plain = std::move(plain);
    cap.shifted = std::move(shifted);
    return cap;
}

// ---- currency keys ------------------------------------------------------------

const CurrencyKeys& CurrencyKeys::dollar() {
    // Built once on first call and shared; region returns a copy of it for unknown codes.
    static const CurrencyKeys keys{"$", {"€", "£", "¥"}, {"₽", "¥", "€", "$", "¢", "£", "₩"}};
    return keys;
}

namespace {

// One line per region key, in key order: the key, the main sign and three others.
constexpr std::string_view regionTable =
    "01 € $ £ ¥\nAT € $ £ ¥\nAU $ £ € ¥\nAZ ₼ $ £ €\nBD ৳ ৲ ₹ $\nBE € $ £ ¥\nBG € $ £ ¥\nBI $ ¥ € £\n"
    "CH € $ £ ¥\nCN $ ¥ € £\nCZ € $ £ ¥\nDE € $ £ ¥\nDK kr € $ £\nDZ $ ¥ € £\nEE € $ £ ¥\nEG £ $ € \u20C1\n"
    "ES € $ £ ¥\nFI € $ £ ¥\nFR € $ £ ¥\nGB £ € $ ¥\nGE ₾ € $ £\nGH $ ¥ € £\nGL € $ £ ¥\nGN $ ₦ € £\n"
    "GP € $ £ ¥\nGR € $ £ ¥\nHR € $ £ ¥\nHT $ ¥ € £\nHU € $ £ ¥\nIE € £ $ ¥\nIL ₪ $ € £\nIN ₹ $ £ €\n"
    "IS kr € $ £\nIT € $ £ ¥\nJP ¥ $ € £\nKG С̲ $ € ₽\nKH ៛ $ £ €\nKR ₩ $ £ ¥\nKZ ₸ $ € ₽\nLA ₭ $ € ¥\n"
    "LK රු $ ₹ €\nLT € $ £ ¥\nLU € $ £ ¥\nLV € $ £ ¥\nMA $ ¥ € £\nMG $ ¥ € £\nMM $ € ¥ £\nMN ₮ $ ¥ ₽\n"
    "MQ € $ £ ¥\nMT € $ £ ¥\nMV $ € ₹ ¥\nNG $ ¥ € £\nNL € $ £ ¥\nNO kr € $ £\nNP रू $ ₹ €\nNZ $ £ € ¥\n"
    "PE $ ¥ € £\nPH ₱ $ ¥ €\nPL € $ £ ¥\nPT € $ £ ¥\nPY $ ¥ € £\nRO € $ £ ¥\nRS € $ £ ¥\nRU ₽ $ € £\n"
    "RW ₣\u200E $ £ €\nSA \u20C1 $ € ¥\nSE kr € $ £\nSG $ ¥ £ €\nSI € $ £ ¥\nSK € $ £ ¥\nTH ฿ $ € ¥\n"
    "TJ $ € £ ₽\nTM $ € £ ₽\nTR ₺ € $ £\nTZ € $ £ ¥\nUA ₴ € $ £\nUZ $ € £ ₽\nVN ₫ $ ¥ €";

// Empty pieces from repeated or edge separators are dropped, so "a  b " gives {"a", "b"}.
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(separator, at), text.size());
        if (end > at) pieces.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

}  // namespace

CurrencyKeys CurrencyKeys::region(std::optional<std::string_view> code) {
    if (!code) return dollar();
    std::string_view table = regionTable;
    // The trailing space keeps a code from matching a longer code that starts with it.
    const std::string prefix = std::string(*code) + " ";
    std::optional<std::string_view> line;
    while (!table.empty()) {
        // A last line without a newline is taken up to the end of the table, and remove_prefix is
        // clamped so the loop ends on it.
        const std::size_t end = std::min(table.find('\n'), table.size());
        const std::string_view candidate = table.substr(0, end);
        if (candidate.starts_with(prefix)) {
            line = candidate;
            break;
        }
        table.remove_prefix(std::min(end + 1, table.size()));
    }
    if (!line) return dollar();
    // The signs are the words after the code; the main sign comes first.
    auto signs = splitAt(line->substr(prefix.size()), ' ');
    if (signs.empty()) return dollar();
    // A region whose signs begin "$ €" gets exactly the dollar keys, the same as an unknown
    // region.
    if (signs[0] == "$" && signs.size() > 1 && signs[1] == "€") return dollar();
    CurrencyKeys keys;
    keys.main = signs[0];
    keys.others.assign(signs.begin() + 1, signs.end());
    std::vector<std::string> left, right;
    // Counts only the common signs that are not the main sign, so the main sign never shifts the
    // left/right alternation.
    int position = 0;
    for (const char* common : {"$", "€", "£", "¥", "₩", "₽"}) {
        if (keys.main == common) continue;
        // Even positions go right until it holds three, the rest are prepended on the left.
        // Example: main "€" leaves $ £ ¥ ₩ ₽, giving left ₩ £ and right $ ¥ ₽, so forms are ₩ £ €
        // $ ¥ ₽.
        if (position % 2 == 0 && right.size() <= 2) right.emplace_back(common);
        else left.insert(left.begin(), common);
        ++position;
    }
    keys.forms = left;
    keys.forms.push_back(keys.main);
    keys.forms.insert(keys.forms.end(), right.begin(), right.end());
    return keys;
}

// "¤" gives the main sign, and "¤1" to "¤3" give others[0] to others[2] when present; any other
// slot, or a numbered slot past the end of others, gives nullopt.
std::optional<std::string> CurrencyKeys::sign(std::string_view slot) const {
    if (slot == "¤") return main;
    for (std::size_t i = 0; i < 3; ++i) {
        if (slot == "¤" + std::to_string(i + 1)) {
            if (i < others.size()) return others[i];
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// ---- the page grammar ---------------------------------------------------------

namespace {

// Separates a key's identity from its texts: "id≔text".
constexpr std::string_view identityMark = "≔";
// Separates the plain part from the shifted part of a key token; as a row token's head with a
// width, it marks the shift key.
constexpr std::string_view shiftMark = "⇧";
// Separates a key's text from its caption within a plain or shifted part.
constexpr std::string_view captionMark = "│";
constexpr std::string_view deleteMark = "⌫";
// Starts a new row inside an alternates line.
constexpr std::string_view rowBreak = "⏎";

// Byte length of the first UTF-8 scalar, read from its lead byte; a stray continuation byte counts
// as one, and the result never exceeds the text's length.
std::size_t scalarLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, text.size());
}

// Splits on single spaces, skipping empty pieces, and returns views into the text, so the text
// must outlive the result.
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Holds references to the page being filled and to the capital function, so it must not outlive
// the LayoutPage constructor call that creates it.
struct Parser {
    LayoutPage& page;
    bool letters;
    const std::function<std::string(const std::string&)>& capital;

    // Token grammar: [identity≔]plain[│caption][⇧shifted[│caption]]. Example: "a" on a letters
    // page gives identity "a", plain "a" and shifted capital("a").
    Key keyToken(std::string_view token) {
        std::optional<std::string> identity;
        std::string_view rest = token;
        if (auto at = rest.find(identityMark); at != std::string_view::npos) {
            identity = std::string(rest.substr(0, at));
            rest.remove_prefix(at + identityMark.size());
        }
        std::string_view plainPart = rest, shiftedPart;
        bool hasShifted = false;
        // Only the first shift mark splits; later ones stay inside the shifted text.
        if (auto at = rest.find(shiftMark); at != std::string_view::npos) {
            plainPart = rest.substr(0, at);
            shiftedPart = rest.substr(at + shiftMark.size());
            hasShifted = true;
        }
        auto cut = [](std::string_view part, std::string& text, std::optional<std::string>& caption) {
            if (auto at = part.find(captionMark); at != std::string_view::npos) {
                text = std::string(part.substr(0, at));
                caption = std::string(part.substr(at + captionMark.size()));
            } else {
                text = std::string(part);
            }
        };
        std::string plain, shifted;
        std::optional<std::string> plainLabel, shiftedLabel;
        cut(plainPart, plain, plainLabel);
        if (hasShifted) cut(shiftedPart, shifted, shiftedLabel);
        else shifted = letters && capital ? capital(plain) : plain;
        const std::string id = identity ? *identity : plain;
        // A later token with the same identity replaces the earlier cap, while both keys stay in
        // their rows.
        page.caps.insert_or_assign(id, KeyCap::make(plain, shifted, plainLabel, shiftedLabel));
        return Key::charKey(id);
    }

    // The first piece names the key and the rest are its alternates, broken into rows at each
    // row-break mark.
    void alternatesLine(std::string_view rest, LayoutPage::Alternates& into) {
        const auto all = pieces(rest);
        if (all.empty()) return;
        std::vector<std::vector<std::string>> rows{{}};
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (all[i] == rowBreak) {
                // Leading or repeated breaks never open an empty row.
                if (!rows.back().empty()) rows.emplace_back();
                continue;
            }
            rows.back().emplace_back(all[i]);
        }
        // Drops the empty last row, so a key listed with no alternates maps to an empty list.
        if (rows.back().empty()) rows.pop_back();
        into.insert_or_assign(std::string(all[0]), std::move(rows));
    }

    void rowLine(std::string_view line) {
        LayoutPage::Row row;
        for (std::string_view token : pieces(line)) {
            const std::size_t first = scalarLength(token);
            // A control token is one scalar followed by a decimal; a lone "@" or a head whose
            // number fails to parse falls through to be a key.
            if (first < token.size()) {
                if (auto n = platform::readDecimal(token.substr(first))) {
                    const std::string_view head = token.substr(0, first);
                    if (head == "@") {
                        row.start = *n;
                        continue;
                    }
                    if (head == "~") {
                        row.pitch = *n;
                        continue;
                    }
                    if (head == deleteMark) {
                        row.keys.push_back(Key::deleteKey());
                        row.deleteWidth = *n;
                        continue;
                    }
                    if (head == shiftMark) {
                        // Off the letters page the shift position holds a more-page key to
                        // numbers, which numberPage later redirects.
                        row.keys.push_back(letters ? Key::shift() : Key::morePage(KeyPage::numbers));
                        row.shiftWidth = *n;
                        continue;
                    }
                }
            }
            row.keys.push_back(keyToken(token));
        }
        page.rows.push_back(std::move(row));
    }
};

}  // namespace

// Counts only character keys, so shift, delete and more-page keys do not widen a row.
int LayoutPage::Row::characters() const {
    return static_cast<int>(std::count_if(keys.begin(), keys.end(), [](const Key& k) { return k.is(Key::Kind::charKey); }));
}

// Each English letter is its own one-character string, in three rows of 10, 9 and 7.
const std::vector<std::vector<std::string>>& LayoutPage::english() {
    static const std::vector<std::vector<std::string>> rows = [] {
        std::vector<std::vector<std::string>> out;
        for (std::string_view row : {"qwertyuiop", "asdfghjkl", "zxcvbnm"}) {
            out.emplace_back();
            for (char c : row) out.back().emplace_back(1, c);
        }
        return out;
    }();
    return rows;
}

LayoutPage::LayoutPage(std::string_view text, bool letters, const std::function<std::string(const std::string&)>& capital) {
    Parser parser{*this, letters, capital};
    std::optional<double> explicitPitch;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        const std::size_t first = scalarLength(line);
        // A line is a directive when its first scalar is followed by a non-space; a lone "=" is
        // therefore a row holding the key "=".
        const bool directive = first < line.size() && line[first] != ' ';
        const char marker = line[0];
        // A pitch line contains no spaces; if its number does not parse, the pitch falls back to
        // the computed one.
        if (directive && marker == '%' && line.find(' ') == std::string_view::npos) {
            explicitPitch = platform::readDecimal(line.substr(1));
        } else if (directive && marker == '+') {
            // Each extra-keys line replaces the previous one.
            extra.clear();
            for (auto token : pieces(line.substr(1))) extra.push_back(parser.keyToken(token));
        } else if (directive && marker == '^') {
            parser.alternatesLine(line.substr(1), shiftedAlternates);
        } else if (directive && marker == '=') {
            parser.alternatesLine(line.substr(1), alternates);
        } else {
            parser.rowLine(line);
        }
    }
    int widest = 0;
    for (const Row& row : rows) widest = std::max(widest, row.characters());
    // Example: a widest row of 11 character keys gives 395/11 ≈ 35.9; rows of 10 or fewer keep
    // 39.5, the width of one of ten keys.
    pitch = explicitPitch ? *explicitPitch : 395.0 / std::max(10, widest);
    if (!letters) return;

    // Shifted alternates are derived only for keys without explicit ones whose cap changes when
    // shifted, by capitalising each plain alternate.
    for (const auto& [key, rowsOf] : alternates) {
        if (shiftedAlternates.contains(key)) continue;
        auto found = caps.find(key);
        if (found == caps.end() || found->second.shifted == found->second.plain) continue;
        auto capitalRows = rowsOf;
        for (auto& r : capitalRows)
            for (auto& t : r) t = capital ? capital(t) : t;
        shiftedAlternates.emplace(key, std::move(capitalRows));
    }

    // Slots and places: the last three rows against the English letter rows.
    const auto& englishRows = english();
    // Aligns the last three rows with the three English rows; a page with fewer rows pairs its
    // rows with the English rows from the top.
    const std::size_t firstRow = rows.size() > 3 ? rows.size() - 3 : 0;
    std::map<std::string, std::pair<std::string, double>> nearest;
    for (std::size_t r = firstRow, e = 0; r < rows.size() && e < englishRows.size(); ++r, ++e) {
        const Row& row = rows[r];
        const auto& letterRow = englishRows[e];
        const double m = static_cast<double>(letterRow.size());
        // Positions are measured in English key widths: ratio is this row's key pitch over 39.5.
        const double ratio = row.pitch.value_or(pitch) / 39.5;
        const double n = row.characters();
        // Without an explicit start, the row's character keys are centred on ten key widths;
        // englishLeft does the same for the English row.
        const double left = row.start ? *row.start / 39.5 : 0.5 * (10 - ratio * n);
        const double englishLeft = 0.5 * (10 - m);
        int j = 0;
        for (const Key& key : row.keys) {
            if (!key.is(Key::Kind::charKey)) continue;
            // Centre of the j-th character key relative to the English row's left edge. Example:
            // 11 keys at 395/11 give ratio ≈ 0.909 and left 0, so key 0 sits at 0.45 under "q" and
            // key 1 at 1.36 under "w".
            const double position = left + ratio * (j + 0.5) - englishLeft;
            ++j;
            // j still advances for a repeated identity, so the keys after it keep their positions,
            // but its first slot wins.
            if (slots.contains(key.text())) continue;
            if (!std::isfinite(position)) continue;
            const double i = std::floor(position);
            // Keys that fall outside the English row get no slot.
            if (i < 0 || i >= m) continue;
            const std::string& letter = letterRow[static_cast<std::size_t>(i)];
            slots[key.text()] = letter;
            const double distance = std::abs(position - i - 0.5);
            auto found = nearest.find(letter);
            // Keeps, for each English letter, the key whose centre is closest to that letter's
            // centre; on a tie the earlier key stays.
            if (found == nearest.end() || distance < found->second.second) nearest[letter] = {key.text(), distance};
        }
    }
    for (auto& [letter, entry] : nearest) places[letter] = entry.first;
}

// Returns a pointer into caps, valid while the page is alive and caps is unchanged.
const KeyCap* LayoutPage::cap(const std::string& key) const {
    auto found = caps.find(key);
    return found == caps.end() ? nullptr : &found->second;
}

// Copies only the pitch, caps and alternates; shifted alternates, slots and places are left empty
// on the result.
LayoutPage LayoutPage::numberPage(KeyPage more, const CurrencyKeys& currency) const {
    LayoutPage out;
    out.pitch = pitch;
    out.caps = caps;
    out.alternates = alternates;
    std::map<std::string, std::string> filled;
    for (const char* slot : {"¤", "¤1", "¤2", "¤3"}) {
        if (!out.caps.contains(slot)) continue;
        // The slot's cap is removed whatever happens; a sign replaces it only when the currency
        // has one for that slot.
        out.caps.erase(slot);
        auto sign = currency.sign(slot);
        if (!sign) continue;
        filled[slot] = *sign;
        out.caps.insert_or_assign(*sign, KeyCap{*sign, *sign, *sign, *sign});
        if (auto found = out.alternates.find(slot); found != out.alternates.end()) {
            auto moved = std::move(found->second);
            out.alternates.erase(found);
            out.alternates.insert_or_assign(*sign, std::move(moved));
        }
        // For the main slot the sign's long-press list becomes the currency forms as one row,
        // replacing any alternates moved from the slot.
        if (std::string_view(slot) == "¤") out.alternates.insert_or_assign(*sign, std::vector<std::vector<std::string>>{currency.forms});
    }
    auto rewrite = [&](const Key& key) {
        // Every more-page key goes to `more`, and character keys for filled slots now type their
        // sign; all other keys are copied unchanged.
        if (key.is(Key::Kind::morePage)) return Key::morePage(more);
        if (key.is(Key::Kind::charKey)) {
            if (auto found = filled.find(key.text()); found != filled.end()) return Key::charKey(found->second);
        }
        return key;
    };
    for (const Row& row : rows) {
        Row copy = row;
        copy.keys.clear();
        for (const Key& key : row.keys) copy.keys.push_back(rewrite(key));
        out.rows.push_back(std::move(copy));
    }
    for (const Key& key : extra) out.extra.push_back(rewrite(key));
    return out;
}

// ---- layouts ------------------------------------------------------------------

LanguageLayout::LanguageLayout(std::string id, LayoutPage letters, LayoutPage numbers, LayoutPage symbols,
                               CurrencyKeys currency)
    : id_(std::move(id)),
      letters_(std::move(letters)),
      numbers_(std::move(numbers)),
      symbols_(std::move(symbols)),
      currency_(std::move(currency)),
      leaves_{"'"},
      joinsVowels_(Indic::composes(id_)) {
    // hasShift_ is set only by a real shift key in a letters row, never by the more-page key that
    // takes its place elsewhere.
    for (const auto& row : letters_.rows)
        for (const Key& key : row.keys)
            if (key.is(Key::Kind::shift)) hasShift_ = true;
    // Latin means a single ASCII letter, either case.
    auto latin = [](const std::string& s) {
        return s.size() == 1 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
    };
    std::vector<std::string> letterIds;
    for (const auto& [identity, cap] : letters_.caps)
        if (latin(identity)) letterIds.push_back(identity);
    // With at least 20 Latin identities the layout is treated as Latin and each letter carries its
    // own skill; otherwise skills come from the slots found when the letters page was parsed.
    if (letterIds.size() >= 20) {
        for (const auto& identity : letterIds) skillLetters_[identity] = identity;
    } else {
        // Not a Latin layout: a key carries the skill of the English letter at its place.
        for (const auto& [identity, letter] : letters_.slots)
            if (latin(letter)) skillLetters_[identity] = letter;
    }
}

// A function-local static, so the first call builds it once even with concurrent callers.
std::shared_ptr<const LanguageLayout> LanguageLayout::english() {
    static const std::shared_ptr<const LanguageLayout> english =
        LanguageCatalog::layout("en_US.QWERTY", CurrencyKeys::dollar());
    return english;
}

const LayoutPage& LanguageLayout::page(KeyPage page) const {
    switch (page) {
        case KeyPage::letters: return letters_;
        case KeyPage::numbers: return numbers_;
        case KeyPage::symbols: return symbols_;
    }
    return letters_;
}

// Letters pages choose the plain or shifted table; numbers and symbols pages ignore shifted and
// fall back to the other page's table.
std::vector<std::vector<std::string>> LanguageLayout::alternates(const std::string& key, KeyPage page,
                                                                 bool shifted) const {
    if (page == KeyPage::letters) {
        const auto& table = shifted ? letters_.shiftedAlternates : letters_.alternates;
        auto found = table.find(key);
        return found == table.end() ? std::vector<std::vector<std::string>>{} : found->second;
    }
    const LayoutPage& own = page == KeyPage::numbers ? numbers_ : symbols_;
    const LayoutPage& other = page == KeyPage::numbers ? symbols_ : numbers_;
    if (auto found = own.alternates.find(key); found != own.alternates.end()) return found->second;
    if (auto found = other.alternates.find(key); found != other.alternates.end()) return found->second;
    return {};
}

bool LanguageLayout::offers(const std::string& key, KeyPage page, bool shifted) const {
    // Off the letters page, a key counts as offered when either page lists it, the same pages
    // alternates searches.
    if (page == KeyPage::letters) return !alternates(key, page, shifted).empty();
    return numbers_.alternates.contains(key) || symbols_.alternates.contains(key);
}

namespace KeyAlternates {

const std::map<std::string, std::string>& capitalOf() {
    // Two lower-case letters whose capital upper-casing without a locale would not give.
    static const std::map<std::string, std::string> table{{"ß", "ẞ"}, {"ı", "İ"}};
    return table;
}

std::string capital(const std::string& text, const std::optional<std::string>& locale) {
    if (locale) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
        u.toUpper(icu::Locale(locale->c_str()));
        std::string upper;
        u.toUTF8String(upper);
        // The locale's upper case is used only when it keeps the character count; "ß" upper-cased
        // to "SS" in most locales, so it stays "ß".
        return platform::characterCount(upper) == platform::characterCount(text) ? upper : text;
    }
    // Without a locale only a single character is capitalised; the table is checked before the
    // platform's upper-casing, whose result must also be one character.
    if (platform::characterCount(text) != 1) return text;
    if (auto found = capitalOf().find(text); found != capitalOf().end()) return found->second;
    std::string upper = platform::uppercased(text);
    return platform::characterCount(upper) == 1 ? upper : text;
}

}  // namespace KeyAlternates

}  // namespace velmoran
