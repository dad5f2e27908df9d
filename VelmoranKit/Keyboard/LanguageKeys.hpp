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

    friend bool operator==(const KeyCap&, const KeyCap&) = default;
};

// The currency signs a layout shows: the main "¤" key, the "¤1" to "¤3" keys
// of the symbols page, and the main key's long-press forms.
struct CurrencyKeys {
    std::string main;
    std::vector<std::string> others;
    std::vector<std::string> forms;

    static const CurrencyKeys& dollar();

    friend bool operator==(const CurrencyKeys&, const CurrencyKeys&) = default;
};

// A built keyboard layout: one immutable object shared by everything that
// types on it (compared by identity).
class LanguageLayout {
public:
    explicit LanguageLayout(std::string id) : id_(std::move(id)) {}

    const std::string& id() const { return id_; }
    // Letter key text to the skill letter it carries.
    const std::map<std::string, std::string>& skillLetters() const { return skillLetters_; }
    // Key texts that, typed on the numbers or symbols page, bring the letters back.
    const std::set<std::string>& leaves() const { return leaves_; }

    // The built-in English layout, made once.
    static std::shared_ptr<const LanguageLayout> english();

private:
    std::string id_;
    std::map<std::string, std::string> skillLetters_;
    std::set<std::string> leaves_;
};

namespace KeyAlternates {
// Capitals that upper-casing without a locale misses: "ß" to "ẞ", "ı" to "İ".
const std::map<std::string, std::string>& capitalOf();
}  // namespace KeyAlternates

}  // namespace velmoran

template <>
struct std::hash<velmoran::Key> {
    std::size_t operator()(const velmoran::Key& key) const noexcept { return std::hash<std::string>{}(key.id()); }
};
