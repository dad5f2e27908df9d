/*
 * Keeps the shipped built-in skills as a catalogue built once per process, and answers whether a
 * name or an instructions text is one the product ships, or once shipped, for an id. all() builds
 * each skill through shipped(), and ours() finds one by exact id; seed, isEdited, isOurName,
 * isOurInstructions and shownName all start from that lookup. Texts are compared with same(),
 * which accepts equal bytes or platform::canonicallyEqual. isEdited also collapses white space
 * with plain() before comparing. formerNames and alsoOurs add earlier texts per id; an id missing
 * from them has an empty list.
 */
#include "VelmoranKit/Skills/BuiltInSkills.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {

namespace p = platform;

// Equal bytes settle it at once; platform::canonicallyEqual is only consulted when the bytes
// differ.
bool same(std::string_view a, std::string_view b) {
    return a == b || p::canonicallyEqual(a, b);
}

// An empty list gives false.
bool among(const std::vector<std::string>& list, std::string_view text) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& item) { return same(item, text); });
}

const std::vector<std::string>& entry(const std::map<std::string, std::vector<std::string>>& table,
                                      std::string_view id) {
    // A missing id yields a reference to this static empty vector, so callers can loop over the
    // result with no check and the reference never dangles.
    static const std::vector<std::string> none;
    // The map's key comparison takes std::string, so the id is copied into one before the lookup.
    auto it = table.find(std::string(id));
    return it == table.end() ? none : it->second;
}

// Every shipped skill is builtIn, not deleted, and carries seededStamp as updatedAt, so all
// built-ins share one stamp. railStop and key become its RunsFrom as given.
Skill shipped(std::string id, std::string name, SkillColor color, std::string icon, std::string instructions,
              std::vector<std::string> apps, std::optional<int> railStop, std::optional<std::string> key) {
    Skill skill;
    skill.id = std::move(id);
    skill.name = std::move(name);
    skill.color = color;
    skill.icon = std::move(icon);
    skill.instructions = std::move(instructions);
    skill.apps = std::move(apps);
    skill.runsFrom = RunsFrom{railStop, std::move(key)};
    skill.builtIn = true;
    skill.updatedAt = std::string(BuiltInSkills::seededStamp);
    skill.deleted = false;
    return skill;
}

// Words split at any white space or line break, joined by single spaces.
std::string plain(std::string_view text) {
    // Works on scalars from toUtf32, so white space encoded in several bytes is recognised too.
    // Example: "  Fix\n the\ttext " gives "Fix the text", and empty or all-blank input gives "".
    std::string out;
    std::string word;
    for (char32_t c : p::toUtf32(text)) {
        if (p::isWhitespaceOrNewline(c)) {
            if (!word.empty()) {
                if (!out.empty()) out.push_back(' ');
                out += word;
                word.clear();
            }
        } else {
            word += p::fromScalar(c);
        }
    }
    // The text may end without white space, so the last word is flushed here.
    if (!word.empty()) {
        if (!out.empty()) out.push_back(' ');
        out += word;
    }
    return out;
}

}  // namespace

// --- catalogue ----------------------------------------------------------------

const std::vector<Skill>& BuiltInSkills::all() {
    // Built on the first call and kept for the process; ours() returns pointers into this vector,
    // and they stay valid because it never changes.
    static const std::vector<Skill> skills{
        shipped("polish", "Polish", SkillColor::orange, "Pencil",
                "Same words, cleaner. Fix spelling, grammar and punctuation; keep the meaning, the tone and the "
                "language.",
                {}, 0, std::nullopt),
        shipped("translate", "Translate", SkillColor::purple, "Globe01",
                "Translate into the other language I type in (Korean and English). Keep names, numbers and links as "
                "they are.",
                {}, 1, "t"),
        shipped("auto", "Auto", SkillColor::brand, "Velmoran",
                "Read what I wrote and do what it asks: write the message, check what needs checking, and give me "
                "one result.",
                {}, 2, std::nullopt),
        shipped("reply", "Reply", SkillColor::red, "Reply",
                "Write my reply to the last message in this conversation, in my voice and language.", {}, 3,
                std::nullopt),
        shipped("shorter", "Shorter", SkillColor::graphite, "ShortParagraph", "Say the same thing in one short line.",
                {}, 4, std::nullopt),
        shipped("find-a-time", "Find a time", SkillColor::blue, "Calendar",
                "Find times that work for both of us this week and suggest two in one short line.", {"calendar"},
                std::nullopt, "c"),
        shipped("my-location", "Place", SkillColor::green, "Geopin",
                "Put in the address of a place I name: my own places, a contact's, an event's, or one on Apple Maps. "
                "With no place named, say where I am.",
                {"location"}, std::nullopt, "l"),
    };
    return skills;
}

const std::map<std::string, std::vector<std::string>>& BuiltInSkills::formerNames() {
    static const std::map<std::string, std::vector<std::string>> table{
        {"my-location", {"My location"}},
    };
    return table;
}

const std::map<std::string, std::vector<std::string>>& BuiltInSkills::alsoOurs() {
    static const std::map<std::string, std::vector<std::string>> table{
        {"translate",
         {"Translate into the other language I type in. With an empty field, translate what I just copied. Keep "
          "names, numbers and links as they are."}},
        {"auto",
         {"Read what I wrote and do what it asks: write the message, check my calendar or where I am, work out a "
          "sum or a date, or tidy it up."}},
        {"reply", {"Reply to the message I just copied, in its language and tone. What I type is what I want to say."}},
        {"my-location", {"Say where I am right now as a place name people know."}},
        {"find-a-time",
         {"Find times I'm free on the days I mention (or this week) and offer two in one short line."}},
    };
    return table;
}

// A copy of the catalogue entry, so the caller may change it freely.
std::optional<Skill> BuiltInSkills::seed(std::string_view id) {
    if (const Skill* skill = ours(id)) return *skill;
    return std::nullopt;
}

bool BuiltInSkills::isEdited(const Skill& skill) {
    // Skills that are not built-in and the Skill::autoID skill are never edited, whatever their
    // text.
    if (!skill.builtIn || skill.id == Skill::autoID) return false;
    const Skill* shipped = ours(skill.id);
    if (!shipped) return false;
    // Blank instructions collapse to "" and count as not edited.
    const std::string mine = plain(skill.instructions);
    if (mine.empty()) return false;
    // Both sides are collapsed, so a line break added inside the shipped text still matches: "Say
    // the same\nthing in one short line." equals the shipped text.
    if (same(mine, plain(shipped->instructions))) return false;
    // Matching any text the id once shipped also counts as unedited.
    for (const auto& earlier : entry(alsoOurs(), skill.id)) {
        if (same(mine, plain(earlier))) return false;
    }
    return true;
}

const Skill* BuiltInSkills::ours(std::string_view id) {
    const auto& skills = all();
    // Exact byte comparison of ids, not same(), over the catalogue in order.
    auto it = std::find_if(skills.begin(), skills.end(), [&](const Skill& skill) { return skill.id == id; });
    return it == skills.end() ? nullptr : &*it;
}

bool BuiltInSkills::isOurName(std::string_view id, std::string_view name) {
    const Skill* shipped = ours(id);
    // An unknown id gives false even for a name another skill uses.
    return shipped && (same(name, shipped->name) || among(entry(formerNames(), id), name));
}

bool BuiltInSkills::isOurInstructions(std::string_view id, std::string_view instructions) {
    const Skill* shipped = ours(id);
    // Unlike isEdited, no white-space collapsing happens here, so re-spaced instructions are not
    // ours.
    return shipped && (same(instructions, shipped->instructions) || among(entry(alsoOurs(), id), instructions));
}

std::string BuiltInSkills::shownName(std::string_view id) {
    if (const Skill* skill = ours(id)) return skill->shownName();
    // Unknown ids are shown as the id itself.
    return std::string(id);
}

}  // namespace velmoran
