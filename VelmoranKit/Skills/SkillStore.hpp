#pragma once
// All of a user's skills, built-in and their own, in one JSON file
// ("skills.json") in the app group's container. Two processes may read and
// write it at any time, so every access is coordinated across processes and
// every change is a read-modify-write of the whole list inside one writing
// access. Nothing it cannot understand is lost: entries that do not decode are
// carried along, a file that is not a skills file is moved aside before a new
// one is started, and a file a rewrite would alter in ways the store cannot
// represent (a newer version, fields the skill model does not keep) is copied
// aside first. Top-level members other than the list and the version (another
// writer's data, a newer version's field) are written back as they were. A
// file nested deeper than any skills file could be is unreadable. Deleting leaves a tombstone so that sync can carry the deletion.
// No operation throws.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

class SkillStore {
public:
    static constexpr int currentVersion = 1;

    // The outcome of reading the file.
    struct Contents {
        enum class Kind { fileMissing, fileUnavailable, unreadable, skillsRead };
        Kind kind = Kind::fileMissing;
        std::vector<Skill> skills;     // skillsRead: decoded, in file order
        std::vector<std::string> raw;  // skillsRead: elements that did not decode, as compact JSON, in order
        // skillsRead: the file's other top-level members, as compact JSON by name
        std::map<std::string, std::string> others;
        bool clean = false;            // skillsRead: writing back would lose or change nothing
    };

    enum class Saved { saved, failed };

    // A store over "skills.json" in `directory`.
    explicit SkillStore(const std::filesystem::path& directory);
    // A new store over the app group's container, or nothing when there is none.
    static std::optional<SkillStore> shared();

    const std::filesystem::path& url() const { return url_; }

    // The file's contents, under a coordinated read. With `comparing`, the
    // clean flag is worked out.
    Contents read(bool comparing = false) const;

    // The decoded skills; empty when the file is missing; nothing when it is
    // unavailable or unreadable.
    std::optional<std::vector<Skill>> stored() const;
    // stored(), or empty. Tombstones included.
    std::vector<Skill> loadAll() const;
    // The list to show: the built-in skills when nothing is stored (or the file
    // cannot be read); else the live skills, with the automatic skill kept.
    std::vector<Skill> load() const;
    // The deleted built-in skills ("auto" excepted) that restore() brings back.
    std::vector<Skill> hidden() const;

    // Runs `change` once on the stored list inside one coordinated write and
    // writes the result. True when the file now holds the change (or nothing
    // needed writing).
    bool update(const std::function<void(std::vector<Skill>&)>& change) const;
    // Stores one skill, stamped now; replaces the first of its id or appends.
    void upsert(Skill skill) const;
    // Stores an edited skill, merged with what changed meanwhile when `from`
    // (the skill as editing began) is given, and settles contested claims.
    Saved save(Skill skill, const std::optional<Skill>& from, platform::Date now) const;
    // Makes the skill a tombstone; refuses "auto".
    bool deleteSkill(std::string_view id) const;
    // Brings a deleted built-in skill back, without claims others hold.
    bool restore(std::string_view id) const;
    // Adds missing shipped skills and refreshes untouched ones.
    void seedBuiltIns(const std::vector<Skill>& seeds) const;

private:
    Contents readUncoordinated(bool comparing) const;
    bool setAside(bool move) const;
    bool write(const std::vector<Skill>& skills, const std::vector<std::string>& rest,
               const std::map<std::string, std::string>& others) const;

    std::filesystem::path url_;
};

}  // namespace velmoran
