#pragma once
// The vocabulary of the keyboard's keys: a key, the three key pages, the
// field's kind of bottom keys, a key's caps on a layout page, the currency
// keys a layout shows, and the built layout shared by everything that types.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

enum class KeyPage { letters, numbers, symbols };

std::string_view rawValue(KeyPage page);

// One key of the on-screen keyboard. `char` and `delete` are C++ keywords:
// their cases are `charKey` and `deleteKey`.
class Key {
public:
    enum class Kind { charKey, page, morePage, shift, deleteKey, space, returnKey, language, globe, tab, capsLock, dismiss };

    static Key charKey(std::string text) { return Key(Kind::charKey, std::move(text), KeyPage::letters); }
    static Key page(KeyPage to) { return Key(Kind::page, {}, to); }
    static Key morePage(KeyPage to) { return Key(Kind::morePage, {}, to); }
    static Key shift() { return Key(Kind::shift); }
    static Key deleteKey() { return Key(Kind::deleteKey); }
    static Key space() { return Key(Kind::space); }
    static Key returnKey() { return Key(Kind::returnKey); }
    static Key language() { return Key(Kind::language); }
    static Key globe() { return Key(Kind::globe); }
    static Key tab() { return Key(Kind::tab); }
    static Key capsLock() { return Key(Kind::capsLock); }
    static Key dismiss() { return Key(Kind::dismiss); }

    Kind kind() const { return kind_; }
    bool is(Kind kind) const { return kind_ == kind; }
    // The text a character key types; empty for the other keys.
    const std::string& text() const { return text_; }
    // The page a page or more-page key switches to.
    KeyPage target() const { return page_; }
    // The key's identity in views and for accessibility: "key-a", "key-page-symbols", "key-delete".
    std::string id() const;

    friend bool operator==(const Key& a, const Key& b) {
        if (a.kind_ != b.kind_) return false;
        if (a.kind_ == Kind::charKey) return a.text_ == b.text_;
        if (a.kind_ == Kind::page || a.kind_ == Kind::morePage) return a.page_ == b.page_;
        return true;
    }

private:
    explicit Key(Kind kind, std::string text = {}, KeyPage page = KeyPage::letters)
        : kind_(kind), text_(std::move(text)), page_(page) {}
    Kind kind_;
    std::string text_;
    KeyPage page_;
};

// The host field's kind of extra bottom keys, or a digit pad.
struct FieldKeys {
    // The texts of the field's own bottom-row keys; none for text fields and pads.
    std::optional<std::vector<std::string>> bottomKeys() const;
    // The letters printed under a pad digit ("2" "ABC" ... "9" "WXYZ").
    static std::optional<std::string> padLetters(std::string_view digit);

    enum class Kind { pad, text, email, url, search, social };
    Kind kind = Kind::text;
    std::optional<std::string> corner;  // the pad's bottom-left key, for a pad only

    static FieldKeys pad(std::optional<std::string> corner) { return {Kind::pad, std::move(corner)}; }
    static FieldKeys text() { return {Kind::text, std::nullopt}; }
    static FieldKeys email() { return {Kind::email, std::nullopt}; }
    static FieldKeys url() { return {Kind::url, std::nullopt}; }
    static FieldKeys search() { return {Kind::search, std::nullopt}; }
    static FieldKeys social() { return {Kind::social, std::nullopt}; }

    bool isPad() const { return kind == Kind::pad; }

    friend bool operator==(const FieldKeys&, const FieldKeys&) = default;
};

// The options of the bottom row.
struct BottomRow {
    bool language = false;  // show the language key
    bool globe = false;     // show the globe key
    FieldKeys field;
    bool tablet = false;

    friend bool operator==(const BottomRow&, const BottomRow&) = default;
};

// What one key types and shows on a layout page.
struct KeyCap {
    std::string plain;
    std::string shifted;
    std::string plainLabel;
    std::string shiftedLabel;

    // Missing captions: the plain caption is the plain text; the shifted
    // caption is the plain caption when one was given and shifting does not
    // change the text, else the shifted text.
    static KeyCap make(std::string plain, std::string shifted, std::optional<std::string> plainLabel,
                       std::optional<std::string> shiftedLabel);

    friend bool operator==(const KeyCap&, const KeyCap&) = default;
};

// The currency signs a layout shows: the main "¤" key, the "¤1" to "¤3" keys
// of the symbols page, and the main key's long-press forms.
struct CurrencyKeys {
    std::string main;
    std::vector<std::string> others;
    std::vector<std::string> forms;

    static const CurrencyKeys& dollar();
    // The keys of a region code ("AT", "DK"); the dollar keys for none or an unknown one.
    static CurrencyKeys region(std::optional<std::string_view> code);
    // The sign of a slot: "¤" the main sign, "¤1" to "¤3" the others.
    std::optional<std::string> sign(std::string_view slot) const;

    friend bool operator==(const CurrencyKeys&, const CurrencyKeys&) = default;
};

// One parsed page of a layout: rows of keys with their widths, offsets and
// pitches, the caps and long-press alternates of its keys and, on letters
// pages, the mapping between its keys and the places of the English letters.
// Lengths are layout units, 395 to a row.
struct LayoutPage {
    using Alternates = std::map<std::string, std::vector<std::vector<std::string>>>;
    struct Row {
        std::vector<Key> keys;
        double shiftWidth = 0;
        double deleteWidth = 0;
        std::optional<double> start;
        std::optional<double> pitch;
        int characters() const;
    };

    std::vector<Row> rows;
    std::vector<Key> extra;
    double pitch = 39.5;
    std::map<std::string, KeyCap> caps;
    Alternates alternates;
    Alternates shiftedAlternates;
    std::map<std::string, std::string> slots;   // key identity to the English letter at its place
    std::map<std::string, std::string> places;  // English letter to the nearest key

    LayoutPage() = default;
    // Parses a page text. Never fails: what fits nothing else is a key.
    LayoutPage(std::string_view text, bool letters, const std::function<std::string(const std::string&)>& capital);

    const KeyCap* cap(const std::string& key) const;
    // The final numbers or symbols page: currency slots filled, the
    // more-page key going to `more`.
    LayoutPage numberPage(KeyPage more, const CurrencyKeys& currency) const;

    // The English QWERTY letter rows.
    static const std::vector<std::vector<std::string>>& english();
};

// A built keyboard layout: one immutable object shared by everything that
// types on it (compared by identity).
class LanguageLayout {
public:
    LanguageLayout(std::string id, LayoutPage letters, LayoutPage numbers, LayoutPage symbols, CurrencyKeys currency);

    const std::string& id() const { return id_; }
    const LayoutPage& page(KeyPage page) const;
    const LayoutPage& letters() const { return letters_; }
    const LayoutPage& numbers() const { return numbers_; }
    const LayoutPage& symbols() const { return symbols_; }
    const CurrencyKeys& currency() const { return currency_; }
    // Letter key identity to the skill letter it carries.
    const std::map<std::string, std::string>& skillLetters() const { return skillLetters_; }
    // Key texts that, typed on the numbers or symbols page, bring the letters back.
    const std::set<std::string>& leaves() const { return leaves_; }
    bool hasShift() const { return hasShift_; }
    bool joinsVowels() const { return joinsVowels_; }

    std::vector<std::vector<std::string>> alternates(const std::string& key, KeyPage page, bool shifted) const;
    bool offers(const std::string& key, KeyPage page, bool shifted) const;

    // The built-in English layout (en_US.QWERTY with the dollar keys), made
    // once through the catalogue and kept for the life of the process.
    static std::shared_ptr<const LanguageLayout> english();

private:
    std::string id_;
    LayoutPage letters_, numbers_, symbols_;
    CurrencyKeys currency_;
    std::map<std::string, std::string> skillLetters_;
    std::set<std::string> leaves_;
    bool hasShift_ = false;
    bool joinsVowels_ = false;
};

namespace KeyAlternates {
// Capitals that upper-casing without a locale misses: "ß" to "ẞ", "ı" to "İ".
const std::map<std::string, std::string>& capitalOf();
// The shifted form of a key text: upper-cased in the locale when that keeps
// its length; without a locale, a single character's capital (from
// capitalOf, else its one-character upper case), any other text unchanged.
std::string capital(const std::string& text, const std::optional<std::string>& locale);
}  // namespace KeyAlternates

}  // namespace velmoran

template <>
struct std::hash<velmoran::Key> {
    std::size_t operator()(const velmoran::Key& key) const noexcept { return std::hash<std::string>{}(key.id()); }
};
