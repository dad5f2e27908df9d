#pragma once
// A question about one of the user's contacts: which card field is wanted,
// the spellings to search under, and the kind of field when one was named.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmoran {

struct ContactCard;

struct ContactAsk {
    enum class Field { phone, email, address, birthday };

    Field field = Field::phone;
    // Best first; for the user's own card, the one self word used ("내", "my").
    std::vector<std::string> names;
    std::optional<std::string> kind;  // "work", "home" or "mobile"

    friend bool operator==(const ContactAsk&, const ContactAsk&) = default;

    // A question for one field of one person's card, in Korean, English or
    // Japanese ("지민이 전화번호 알려줘", "what's Anna's email").
    static std::optional<ContactAsk> parse(std::string_view text);
    // Whether a Hangul syllable ends in a consonant; the Hangul tables hold the body.
    static bool closed(std::optional<std::string_view> character);
    // The spellings to search a person phrase under, best first: without
    // "my", particles, honorifics and titles, a vocative 이 dropped, a
    // romanised Korean name in Hangul, a Hangul foreign name in Latin letters.
    static std::vector<std::string> variants(std::string_view phrase);
    // The words that mean the user.
    static const std::unordered_set<std::string_view>& me();

    // The asked field's value on the card, or none when the card lacks it.
    std::optional<std::string> values(const ContactCard& card, bool korean) const;
    // The sentence, in the interface language, for a card that lacks the field.
    std::string missing(const ContactCard& card) const;
};

// Contact texts for answers.
namespace Contact {
// Line breaks and tabs as ", ", trimmed of spaces.
std::string line(std::string_view text);
// The card's name, else its organisation, on one line, at most 40 characters.
std::string name(const ContactCard& card);
// The names of several cards, namesakes told apart by their organisation.
std::string names(const std::vector<ContactCard>& cards);
}  // namespace Contact

}  // namespace velmoran
