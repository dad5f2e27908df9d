#pragma once
// The device's contact store, as the address book reads it: authorization
// (the user may share only some contacts), the access request, a pass over
// every contact with only the four name keys, one contact in full by its
// identifier, and the platform's words for a contact: a full name, a mailing
// address and the words of built-in labels.
//
// No contact store on this machine grants this program access: the machine's
// store (the default) reports "restricted", refuses every request and holds
// nothing. The scripted store (Platform/Simulation) holds contacts in memory.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Device/EventStore.hpp"

namespace velmoran::platform {

namespace Contacts {

enum class AuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3, limited = 4 };

// Built-in labels as the store keeps them; any other label is the user's own
// and is shown as typed.
inline constexpr std::string_view labelHome = "$home";
inline constexpr std::string_view labelWork = "$work";
inline constexpr std::string_view labelMobile = "$mobile";
inline constexpr std::string_view labelMain = "$main";
inline constexpr std::string_view labelHomeFax = "$homeFax";
inline constexpr std::string_view labelWorkFax = "$workFax";
inline constexpr std::string_view labelPager = "$pager";
inline constexpr std::string_view labelOther = "$other";
inline constexpr std::string_view labelSchool = "$school";

struct PostalAddress {
    std::string street;  // may hold several lines
    std::string city;
    std::string state;
    std::string postalCode;
    std::string country;
};

template <class T>
struct Labeled {
    std::optional<std::string> label;
    T value;
};

struct Contact {
    std::string identifier;
    std::string givenName;
    std::string familyName;
    std::string nickname;
    std::string organizationName;
    // Filled only when the contact was fetched in full.
    std::vector<Labeled<std::string>> phoneNumbers;
    std::vector<Labeled<std::string>> emailAddresses;
    std::vector<Labeled<PostalAddress>> postalAddresses;
    std::optional<DateComponents> birthday;
};

// A failure of the store (a broken database, a contact that cannot be read).
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Given name then family name, joined by a space; family name first and with
// no space between when both are Hangul or Han. Empty when both are empty.
std::string fullName(const Contact& contact);
// The address as it goes on an envelope: the street lines, then city, state
// and postal code on one line, then the country; empty parts left out.
std::string mailingAddress(const PostalAddress& address);
// A built-in label's word ("mobile", "home fax"); any other label as it is.
std::string localizedLabel(std::string_view label);

}  // namespace Contacts

class ContactStore {
public:
    virtual ~ContactStore() = default;

    virtual Contacts::AuthorizationStatus authorizationStatus() const = 0;
    // Asks the user for access; answers whether it was granted. Throws the
    // store's failure.
    virtual bool requestAccess() = 0;
    // Hands every contact, with the four name keys only, to `each` in the
    // store's order until `each` answers false. Throws Contacts::StoreError
    // when the pass fails.
    virtual void enumerateNames(const std::function<bool(const Contacts::Contact&)>& each) = 0;
    // One contact with every key. Throws Contacts::StoreError when it cannot
    // be read (an unknown identifier included).
    virtual Contacts::Contact contact(const std::string& identifier) = 0;

    // A store as the process opens one now: this machine's unless a test or
    // test mode put another in place.
    static std::shared_ptr<ContactStore> open();
    static void setCurrent(std::shared_ptr<ContactStore> store);
};

// This machine: status "restricted", every request refused, nothing stored.
class MachineContactStore : public ContactStore {
public:
    Contacts::AuthorizationStatus authorizationStatus() const override;
    bool requestAccess() override;
    void enumerateNames(const std::function<bool(const Contacts::Contact&)>& each) override;
    Contacts::Contact contact(const std::string& identifier) override;
};

}  // namespace velmoran::platform
