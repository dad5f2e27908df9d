#pragma once
// Pure rules of searching connected apps: looser searches of fewer words when
// a search finds nothing, the items that best fit the words first asked for,
// and the one item whose title holds every search word.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VelmoranKit/Find/FindSource.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {
struct Known;
struct RunRequest;
struct Skill;
}  // namespace velmoran

namespace velmoran::Retrieval {

// The look-up a custom skill makes of the draft: which connected app to ask
// and what, or nothing when the skill is no look-up skill or no source fits.
std::optional<FindAsk> ask(const Skill& skill, std::string_view draft, const RunRequest& request,
                           const Known& known);
// The search words of a request: its verb, fillers and item nouns taken out.
std::string words(std::string_view text);
// The item number of bare search words ("#123" -> "123"), or nothing.
std::optional<std::string> number(std::string_view words);
// An item key in the text (a GitHub issue or pull request link, or a match
// of the grammar's key pattern), or nothing.
std::optional<std::string> key(std::string_view text, std::string_view app, const FindGrammar& grammar);
// The day span a text names, as the Korean day word app questions take.
std::optional<std::string> days(std::string_view text);

// Up to three looser asks, best first.
std::vector<FindAsk> looser(const FindAsk& ask);
// The items that fit the asked words best, in their order.
std::vector<FoundItem> kept(const std::vector<FoundItem>& items, std::string_view asked);
// The one item whose title holds every word, or nothing.
std::optional<FoundItem> best(const std::vector<FoundItem>& items, std::string_view words);
// Lower case, compatibility-composed, letters and digits only.
std::string plain(std::string_view text);

struct Fit {
    int title = 0;  // words the title holds
    int any = 0;    // words the title or the other lines hold
    friend bool operator==(const Fit&, const Fit&) = default;
};
// How many of the plain words an item holds (substring containment).
Fit fit(const FoundItem& item, const std::vector<std::string>& words);

// The draft with each word taken out where it stands as a whole word (no
// letter or digit touching it), case-insensitively, spaces tidied.
std::string removing(std::string_view draft, const std::vector<std::string>& words);

}  // namespace velmoran::Retrieval
