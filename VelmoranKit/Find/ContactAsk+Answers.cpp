// The words of a contact answer: the asked field's value, the sentence for a
// card without it, and the names of several cards.
#include <algorithm>
#include <array>
#include <map>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/ContactCard.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/AskText.hpp"
#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Say.hpp"

namespace velmoran {
namespace {

using std::string;

// Runs of line breaks and tabs are turned into ", " when a field becomes one line.
const Find::Pattern breaks("[\\n\\r\\t]+");
// A requested kind is looked up here and its pattern is tested against entry labels. A kind with
// no entry skips that step.
const Find::PatternTable labels{
    {"work", "work|office|직장|회사|사무실"},
    {"home", "home|집|자택"},
    {"mobile", "mobile|cell|iphone|휴대|핸드폰|모바일"},
};

string cut(std::string_view text, std::size_t characters) { return AskText::first(text, characters); }

// Three steps are tried in order. First, the first entry whose label matches the asked kind. Next,
// the single value when every entry is the same, which covers one number saved under several
// labels. Otherwise, up to four lines, each "label value".
std::optional<string> one(const std::vector<Labelled>& list, const std::optional<string>& kind) {
    if (list.empty()) return std::nullopt;
    if (kind) {
        if (const Find::Pattern* wanted = labels.find(*kind)) {
            for (const Labelled& entry : list) {
                if (Find::has(*wanted, entry.label)) return cut(Contact::line(entry.value), 160);
            }
        }
    }
    const bool same = std::all_of(list.begin(), list.end(), [&](const Labelled& e) { return e.value == list.front().value; });
    if (same) return cut(Contact::line(list.front().value), 160);
    string out;
    for (std::size_t i = 0; i < list.size() && i < 4; ++i) {
        if (i > 0) out += "\n";
        const string label = cut(Contact::line(list[i].label), 160);
        if (!label.empty()) out += label + " ";
        out += cut(Contact::line(list[i].value), 160);
    }
    return out;
}

// Cards without a name fall back to the organization; the result is cut to 40 characters.
string label(const ContactCard& card) {
    return cut(Contact::line(card.name.empty() ? card.organization : card.name), 40);
}

}  // namespace

// "1 Main St\n\nSpringfield" becomes "1 Main St, Springfield", trimmed of spaces.
string Contact::line(std::string_view text) { return AskText::trimmedOf(Find::replace(breaks, text, ", "), U" "); }

string Contact::name(const ContactCard& card) { return label(card); }

// The organization is added only to names that occur more than once and differ from it, so two
// cards labelled "Kim", one with organization "Library", read "Kim (Library), Kim".
string Contact::names(const std::vector<ContactCard>& cards) {
    std::vector<string> labelled;
    std::map<string, int> counts;
    for (const ContactCard& card : cards) ++counts[labelled.emplace_back(label(card))];
    string out;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (i > 0) out += ", ";
        out += labelled[i];
        const string& organization = cards[i].organization;
        if (counts[labelled[i]] > 1 && !organization.empty() && organization != labelled[i])
            out += " (" + cut(line(organization), 30) + ")";
    }
    return out;
}

std::optional<string> ContactAsk::values(const ContactCard& card, bool korean) const {
    switch (field) {
        // A phone request with no kind prefers a mobile label.
        case Field::phone: return one(card.phones, kind ? kind : std::optional<string>("mobile"));
        case Field::email: return one(card.emails, kind);
        case Field::address: return one(card.addresses, kind);
        case Field::birthday: break;
    }
    // Month and day must both be present. A month outside 1 to 12 gives nothing, which keeps the
    // month-name index in range; the day is not checked.
    if (!card.birthday || !card.birthday->month || !card.birthday->day) return std::nullopt;
    const int month = *card.birthday->month;
    const int day = *card.birthday->day;
    if (month < 1 || month > 12) return std::nullopt;
    // Month 3 and day 14 read "3월 14일" in Korean, or otherwise the English month name from
    // Say::monthsEn followed by 14.
    if (korean) return std::to_string(month) + "월 " + std::to_string(day) + "일";
    return string(Say::monthsEn[static_cast<std::size_t>(month - 1)]) + " " + std::to_string(day);
}

string ContactAsk::missing(const ContactCard& card) const {
    const string who = Contact::name(card);
    switch (field) {
        // %@ is filled with the card's name, or its organization when it has no name.
        case Field::phone: return Words::filled("%@ has no phone number in your contacts.", {who});
        case Field::email: return Words::filled("%@ has no email in your contacts.", {who});
        case Field::address: return Words::filled("%@ has no address in your contacts.", {who});
        case Field::birthday: break;
    }
    return Words::filled("%@ has no birthday in your contacts.", {who});
}

}  // namespace velmoran
