/*
 * Keeps the list of skills in a skills.json file, read and rewritten under file coordination.
 * Every change goes through update, which reads the file, lets a callback edit the decoded list,
 * and writes back only when the list changed. Whatever cannot be decoded is carried over: elements
 * that are not skills stay as raw JSON appended after the skills, and top-level members other than
 * skills and version are written back as they were. A file that cannot be read as skills is moved
 * aside under a stamped name and replaced. A readable file that is not known to survive
 * re-encoding is copied aside before it is rewritten.
 */
#include "VelmoranKit/Skills/SkillStore.hpp"

#include <algorithm>
#include <cctype>
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Random.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/SkillRules.hpp"

namespace velmoran {

using nlohmann::json;
using platform::AtomicFile::ReadResult;
using platform::FileCoordination;

namespace {

// Whether writing back `reencoded` keeps everything `stored` said. Keys only in
// the re-encoded object do not matter; a stored null is kept by a missing value.
bool holds(const json* reencoded, const json& stored) {
    // For example, a stored {"a": null} holds against a re-encoded object that has no "a".
    if (stored.is_null()) return !reencoded || reencoded->is_null();
    if (!reencoded) return false;
    if (stored.is_object()) {
        if (!reencoded->is_object()) return false;
        for (const auto& [key, value] : stored.items()) {
            auto it = reencoded->find(key);
            if (!holds(it == reencoded->end() ? nullptr : &*it, value)) return false;
        }
        return true;
    }
    // Arrays and scalars must match outright. An app list holding one non-text element, which
    // from_json drops whole, therefore fails here.
    return *reencoded == stored;
}


// Returns the first match only, so later duplicates of an id are never touched by the edits below.
std::vector<Skill>::iterator firstWithID(std::vector<Skill>& skills, std::string_view id) {
    return std::find_if(skills.begin(), skills.end(), [&](const Skill& s) { return s.id == id; });
}

// Gives nullopt for an id not yet stored, so Skill::stamp uses the clock alone.
std::optional<std::string> stampOf(std::vector<Skill>::iterator found, const std::vector<Skill>& skills) {
    if (found == skills.end()) return std::nullopt;
    return found->updatedAt;
}

}  // namespace

SkillStore::SkillStore(const std::filesystem::path& directory) : url_(directory / "skills.json") {}

// With no app group container there is no store.
std::optional<SkillStore> SkillStore::shared() {
    auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return SkillStore(*container);
}

// --- reading -----------------------------------------------------------------------

SkillStore::Contents SkillStore::readUncoordinated(bool comparing) const {
    Contents contents;
    ReadResult bytes = platform::AtomicFile::read(url_);
    if (bytes.status == ReadResult::Status::missing) {
        contents.kind = Contents::Kind::fileMissing;
        return contents;
    }
    if (bytes.status == ReadResult::Status::unavailable) {
        // A directory where the file belongs can never be read as skills: it
        // is set aside like any other file that is not a skills file.
        contents.kind = bytes.code == EISDIR ? Contents::Kind::unreadable : Contents::Kind::fileUnavailable;
        return contents;
    }
    // Everything below recurses once per level of nesting.
    if (platform::nestsDeeperThan(bytes.bytes)) {
        contents.kind = Contents::Kind::unreadable;
        return contents;
    }
    // Parsing without exceptions turns a syntax error into a discarded value, which is not an
    // object and so falls through to unreadable.
    json file = json::parse(bytes.bytes, nullptr, false);
    auto list = file.is_object() ? file.find("skills") : file.end();
    if (!file.is_object() || list == file.end() || !list->is_array()) {
        contents.kind = Contents::Kind::unreadable;
        return contents;
    }
    contents.kind = Contents::Kind::skillsRead;
    for (const auto& [name, member] : file.items()) {
        // Other top-level members are kept as dumped text so that write can put them back.
        if (name != "skills" && name != "version") contents.others.emplace(name, member.dump());
    }
    auto version = file.find("version");
    // clean is computed only when comparing, and only for an integer version below 2. Any other
    // version, or a missing one, means the file is copied aside before a rewrite.
    contents.clean = comparing && version != file.end() && version->is_number_integer() &&
                     (version->is_number_unsigned() ? version->get<std::uint64_t>() < 2 : version->get<std::int64_t>() < 2);
    for (const json& element : *list) {
        if (!element.is_object()) {
            // Non-object elements are kept as raw text rather than dropped.
            contents.raw.push_back(element.dump());
            continue;
        }
        Skill skill;
        try {
            skill = element.get<Skill>();
        } catch (const std::exception&) {
            // An object that fails to decode as a skill is also kept raw.
            contents.raw.push_back(element.dump());
            continue;
        }
        if (contents.clean) {
            try {
                // Each decoded skill is re-encoded and checked against its element. Once one would
                // lose something, clean stays false and later elements are not checked.
                const json reencoded = json::parse(json(skill).dump());
                contents.clean = holds(&reencoded, element);
            } catch (const std::exception&) {
                // A failure to re-encode says nothing about the file.
            }
        }
        contents.skills.push_back(std::move(skill));
    }
    return contents;
}

SkillStore::Contents SkillStore::read(bool comparing) const {
    Contents contents;
    // Stays fileUnavailable if coordination never runs the reader.
    contents.kind = Contents::Kind::fileUnavailable;
    FileCoordination::coordinate(url_, FileCoordination::Access::reading,
                                 [&] { contents = readUncoordinated(comparing); });
    return contents;
}

std::optional<std::vector<Skill>> SkillStore::stored() const {
    Contents contents = read(false);
    switch (contents.kind) {
        // A missing file is an empty list, while an unreadable or unavailable file is nullopt, so
        // callers can tell nothing stored from nothing readable.
        case Contents::Kind::fileMissing: return std::vector<Skill>{};
        case Contents::Kind::skillsRead: return std::move(contents.skills);
        default: return std::nullopt;
    }
}

std::vector<Skill> SkillStore::loadAll() const { return stored().value_or(std::vector<Skill>{}); }

std::vector<Skill> SkillStore::load() const {
    auto skills = stored();
    // Nothing stored, an unreadable file and an empty list all yield the full built-in set.
    if (!skills || skills->empty()) return BuiltInSkills::all();
    std::vector<Skill> live;
    for (auto& skill : *skills) {
        if (!skill.deleted) live.push_back(std::move(skill));
    }
    return SkillRules::withAuto(std::move(live));
}

std::vector<Skill> SkillStore::hidden() const {
    std::vector<Skill> hidden;
    for (auto& skill : loadAll()) {
        // Only deleted built-ins other than the automatic skill count as hidden.
        if (skill.deleted && skill.builtIn && skill.id != Skill::autoID) hidden.push_back(std::move(skill));
    }
    return hidden;
}

// --- changing ------------------------------------------------------------------------

bool SkillStore::setAside(bool move) const {
    std::string stamp;
    // Only digits and T survive from the ISO text, so the file name carries no colons, dashes or
    // dots from the stamp.
    for (char c : Skill::now()) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == 'T') stamp += c;
    }
    const std::filesystem::path aside = url_.parent_path() / ("skills-unread-" + stamp + "-" + platform::randomHex(2, true) + ".json");
    return move ? platform::AtomicFile::moveAside(url_, aside) : platform::AtomicFile::copyAside(url_, aside);
}

bool SkillStore::write(const std::vector<Skill>& skills, const std::vector<std::string>& rest,
                       const std::map<std::string, std::string>& others) const {
    std::string bytes;
    try {
        json file = json::object();
        // Carried members are parsed again from their dumped text; a parse failure returns false
        // before anything is written.
        for (const auto& [name, member] : others) file[name] = json::parse(member);
        file["skills"] = json(skills);
        file["version"] = currentVersion;
        // Raw elements go after the decoded skills, so their place in the list can change but
        // their content does not.
        for (const std::string& element : rest) file["skills"].push_back(json::parse(element));
        // Object keys come out sorted, those of carried elements included.
        bytes = file.dump();
    } catch (const std::exception&) {
        return false;
    }
    if (!platform::makePrivateDirectory(url_.parent_path())) return false;
    try {
        platform::AtomicFile::write(url_, bytes);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool SkillStore::update(const std::function<void(std::vector<Skill>&)>& change) const {
    bool result = false;
    const bool coordinated = FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        try {
            Contents contents = readUncoordinated(true);
            switch (contents.kind) {
                case Contents::Kind::fileUnavailable: return;
                case Contents::Kind::unreadable:
                    // An unreadable file is moved aside, and the change then starts from an empty
                    // list as if no file existed. If the move fails, nothing is written and the
                    // result is false.
                    if (!setAside(true)) return;
                    [[fallthrough]];
                case Contents::Kind::fileMissing: {
                    std::vector<Skill> skills;
                    change(skills);
                    result = write(skills, {}, {});
                    return;
                }
                case Contents::Kind::skillsRead: {
                    std::vector<Skill> skills = contents.skills;
                    change(skills);
                    // An edit that changes nothing counts as success without a write, so the file
                    // and its stamps stay untouched.
                    if (skills == contents.skills) {
                        result = true;
                        return;
                    }
                    // A file that is not clean is copied aside before it is overwritten; if the
                    // copy fails, nothing is written.
                    if (!contents.clean && !setAside(false)) return;
                    result = write(skills, contents.raw, contents.others);
                    return;
                }
            }
        } catch (const std::exception&) {
            result = false;
        }
    });
    // The result is false when coordination failed, even if the block ran.
    return coordinated && result;
}

void SkillStore::upsert(Skill skill) const {
    update([&](std::vector<Skill>& skills) {
        auto found = firstWithID(skills, skill.id);
        // The new stamp is strictly later than the stored copy's readable stamp, even when the
        // clock is behind it.
        skill.updatedAt = Skill::stamp(stampOf(found, skills), platform::Date::now());
        if (found != skills.end()) *found = skill;
        else skills.push_back(skill);
    });
}

SkillStore::Saved SkillStore::save(Skill skill, const std::optional<Skill>& from, platform::Date now) const {
    const bool saved = update([&](std::vector<Skill>& skills) {
        auto found = firstWithID(skills, skill.id);
        Skill candidate = skill;
        // With from, the stored copy is merged with this edit, and the edit wins conflicts;
        // without from, the edit replaces the stored copy.
        if (found != skills.end() && from) candidate = Skill::merge(*from, skill, *found, true);
        if (found != skills.end()) {
            // The edit is compared with the stored stamp swapped in, so an edit that matches the
            // stored copy leaves the list, and so the file, untouched.
            Skill unchanged = candidate;
            unchanged.updatedAt = found->updatedAt;
            if (unchanged == *found) return;
        }
        candidate.updatedAt = Skill::stamp(stampOf(found, skills), now);
        const std::string id = candidate.id;
        if (found != skills.end()) *found = std::move(candidate);
        else skills.push_back(std::move(candidate));
        // settle gives this skill first claim on its key and rail stop, and moves the stamps of
        // any skills that lose them.
        SkillRules::settle(skills, id);
    });
    return saved ? Saved::saved : Saved::failed;
}

bool SkillStore::deleteSkill(std::string_view id) const {
    // The automatic skill can never be deleted through the store.
    if (id == Skill::autoID) return false;
    return update([&](std::vector<Skill>& skills) {
        auto found = firstWithID(skills, id);
        if (found == skills.end()) return;
        found->deleted = true;
        // A deleted skill gives up its key and rail stop, freeing them for others.
        found->runsFrom = RunsFrom{};
        found->updatedAt = Skill::stamp(found->updatedAt, platform::Date::now());
    });
}

bool SkillStore::restore(std::string_view id) const {
    return update([&](std::vector<Skill>& skills) {
        auto found = firstWithID(skills, id);
        if (found == skills.end() || !found->deleted || !found->builtIn) return;
        // The restored skill gets its shipped key and rail stop back only where no live skill
        // holds them; with no seed it comes back with neither.
        RunsFrom claims;
        if (auto shipped = BuiltInSkills::seed(id)) claims = shipped->runsFrom;
        for (const Skill& other : skills) {
            if (other.deleted) continue;
            if (claims.key && other.runsFrom.key &&
                platform::lowercased(*other.runsFrom.key) == *claims.key) {
                claims.key.reset();
            }
            if (claims.railStop && other.runsFrom.railStop == claims.railStop) claims.railStop.reset();
        }
        found->deleted = false;
        found->runsFrom = claims;
        found->updatedAt = Skill::stamp(found->updatedAt, platform::Date::now());
    });
}

void SkillStore::seedBuiltIns(const std::vector<Skill>& seeds) const {
    update([&](std::vector<Skill>& skills) {
        for (const Skill& seed : seeds) {
            auto found = firstWithID(skills, seed.id);
            if (found == skills.end()) {
                skills.push_back(seed);
            } else if (found->builtIn && found->updatedAt == BuiltInSkills::seededStamp) {
                found->color = seed.color;
                found->icon = seed.icon;
            }
        }
        // keepAuto runs after seeding, so an automatic skill that was added or stored deleted or
        // off stop 2 ends up live on stop 2.
        SkillRules::keepAuto(skills);
    });
}

}  // namespace velmoran
