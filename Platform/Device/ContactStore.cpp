/*
 * Holds the process-wide contact store behind a mutex and turns contact data into display text.
 * The default is a machine store that reports restricted, refuses access and throws on every read.
 * open hands out the current store, and setCurrent swaps it, putting a fresh machine store in
 * place of nullptr. The text helpers trim each part, leave out empty parts, and put family names
 * first for names written in Hangul or Han.
 */
#include "Platform/Device/ContactStore.hpp"

#include <array>
#include <mutex>
#include <utility>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::platform {

namespace {

std::mutex& currentMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ContactStore>& currentStore() {
    // Created on first use and replaced only through setCurrent, which holds currentMutex while it
    // swaps.
    static std::shared_ptr<ContactStore> store = std::make_shared<MachineContactStore>();
    return store;
}

bool isHangul(char32_t c) {
    // Code points outside these ranges, kana or Latin letters for instance, make a name count as
    // not East Asian.
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

bool isHan(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Written in Hangul or Han (spaces aside), as Korean, Chinese and Japanese
// names are, whose family name comes first.
bool isEastAsian(std::string_view name) {
    bool any = false;
    // A name holding only spaces leaves any false and fails; "김 민" passes, while "Kim" fails at
    // its first letter.
    for (const char32_t c : toUtf32(name)) {
        if (c == U' ') continue;
        if (!isHangul(c) && !isHan(c)) return false;
        any = true;
    }
    return any;
}

void appendLine(std::string& out, const std::string& line) {
    // Empty parts are skipped and separators go only between present parts, so no blank line or
    // doubled space appears.
    if (line.empty()) return;
    if (!out.empty()) out += '\n';
    out += line;
}

void appendWord(std::string& line, const std::string& word) {
    if (word.empty()) return;
    if (!line.empty()) line += ' ';
    line += word;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> labelWords{{
    {Contacts::labelHome, "home"},
    {Contacts::labelWork, "work"},
    {Contacts::labelMobile, "mobile"},
    {Contacts::labelMain, "main"},
    {Contacts::labelHomeFax, "home fax"},
    {Contacts::labelWorkFax, "work fax"},
    {Contacts::labelPager, "pager"},
    {Contacts::labelOther, "other"},
    {Contacts::labelSchool, "school"},
}};

}  // namespace

namespace Contacts {

std::string fullName(const Contact& contact) {
    // Trimming first makes a name of only whitespace count as empty, so no stray space is joined
    // in.
    const std::string given = std::string(trimWhitespaceAndNewlines(contact.givenName));
    const std::string family = std::string(trimWhitespaceAndNewlines(contact.familyName));
    if (given.empty()) return family;
    if (family.empty()) return given;
    // Given "민준" with family "김" gives "김민준"; a mixed pair such as "Anna" with "김" falls through
    // to "Anna 김".
    if (isEastAsian(given) && isEastAsian(family)) return family + given;
    return given + " " + family;
}

std::string mailingAddress(const PostalAddress& address) {
    std::string out;
    appendLine(out, std::string(trimWhitespaceAndNewlines(address.street)));
    std::string line;
    appendWord(line, std::string(trimWhitespaceAndNewlines(address.city)));
    appendWord(line, std::string(trimWhitespaceAndNewlines(address.state)));
    appendWord(line, std::string(trimWhitespaceAndNewlines(address.postalCode)));
    // City, state and postal code share one space-joined line, so city "Paris", no state and code
    // "75001" give "Paris 75001"; if all three are empty the line is dropped.
    appendLine(out, line);
    appendLine(out, std::string(trimWhitespaceAndNewlines(address.country)));
    return out;
}

std::string localizedLabel(std::string_view label) {
    // The match is exact and case-sensitive, so "$Home" or a user label such as "gym" comes back
    // unchanged.
    for (const auto& [key, word] : labelWords)
        if (key == label) return std::string(word);
    return std::string(label);
}

}  // namespace Contacts

std::shared_ptr<ContactStore> ContactStore::open() {
    std::lock_guard lock(currentMutex());
    return currentStore();
}

void ContactStore::setCurrent(std::shared_ptr<ContactStore> store) {
    // Replacing nullptr with a machine store keeps open from ever handing out nullptr.
    if (!store) store = std::make_shared<MachineContactStore>();
    std::shared_ptr<ContactStore> previous;
    {
        std::lock_guard lock(currentMutex());
        // The old store goes into previous and is released when the function returns, after the
        // lock is dropped, so its destructor never runs under currentMutex.
        previous = std::exchange(currentStore(), std::move(store));
    }
}

Contacts::AuthorizationStatus MachineContactStore::authorizationStatus() const {
    return Contacts::AuthorizationStatus::restricted;
}

bool MachineContactStore::requestAccess() { return false; }

void MachineContactStore::enumerateNames(const std::function<bool(const Contacts::Contact&)>&) {
    // Reads throw StoreError instead of returning nothing.
    throw Contacts::StoreError("the contact store is not available on this machine");
}

Contacts::Contact MachineContactStore::contact(const std::string&) {
    throw Contacts::StoreError("the contact store is not available on this machine");
}

}  // namespace velmoran::platform
