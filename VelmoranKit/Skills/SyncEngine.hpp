#pragma once
// The two-way sync of the user's skills file with the backend's copy of the
// same account's skills: one sync pulls what changed on the server since the
// last pull and folds it in skill by skill, then pushes every local skill
// whose current form the server is not known to hold. Its bookkeeping is
// kept per account under "sync." keys in the defaults suite it is given, and
// the record of what the server holds is written after every push, so a sync
// that stops half-way never sends an accepted skill again.
//
// One sync of an engine at a time; other processes may edit the skills file
// meanwhile (every fold is one coordinated read-modify-write).
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Skills/APIClient.hpp"
#include "VelmoranKit/Skills/SkillStore.hpp"

namespace velmoran {

namespace platform {
class Defaults;
}

// The skills file could not be read or written.
struct SkillsUnavailable : std::exception {
    const char* what() const noexcept override { return "the skills file is unavailable"; }
};

class SyncEngine {
public:
    struct Report {
        int pushed = 0;
        // Local entries the pull added, replaced or merged.
        int pulled = 0;
        // Local edits that gave way to a newer server copy.
        int conflicts = 0;
        // Skills the server did not take in this sync, in the list's order.
        std::vector<std::string> refused;
        friend bool operator==(const Report&, const Report&) = default;
    };
    // Skill id to the update stamp of the copy the server holds.
    using Synced = std::map<std::string, std::string>;

    SyncEngine(SkillStore store, std::shared_ptr<const SkillsRemote> remote,
               std::shared_ptr<platform::Defaults> defaults, std::string account);

    const std::string& account() const { return account_; }

    // One whole exchange. Throws SkillsUnavailable, the pull's errors, and
    // the push failures it does not handle.
    Report sync(std::stop_token stop = {});
    // Folds pulled skills into the file in one coordinated write: how many
    // entries changed, and how many of those were conflicts.
    std::pair<int, int> apply(const std::vector<Skill>& pulled, const Synced& seen);

private:
    std::string key(std::string_view name) const;
    std::optional<std::string> serverTime() const;
    Synced synced(const std::string& account) const;
    std::optional<std::string> lastAccount() const;
    void writeSynced(const Synced& synced);
    std::vector<Skill> stored() const;
    void mark(const std::vector<Skill>& pulled, Synced& synced) const;

    SkillStore store_;
    std::shared_ptr<const SkillsRemote> remote_;
    std::shared_ptr<platform::Defaults> defaults_;
    std::string account_;
    // Copies the server refused as bad, for this engine's life.
    std::map<std::string, std::string> refused_;
};

}  // namespace velmoran
