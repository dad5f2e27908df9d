/*
 * Runs one two-way exchange. It reads this account's record of what the server holds, pulls a page
 * of skills (only the changes since the stored server time when that record can be trusted), and
 * folds the page into the skills file in one store update. It then pushes each local skill whose
 * current stamp the server is not recorded as holding. The record (Synced: id to updatedAt) is
 * trimmed to ids still in the file, grown by mark() when the file holds a pulled copy unchanged,
 * and stored after each push. refused_ keeps this engine from resending a copy the server
 * rejected.
 */
#include "VelmoranKit/Skills/SyncEngine.hpp"

#include <algorithm>
#include <set>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Skills/BuiltInSkills.hpp"
#include "VelmoranKit/Skills/SkillRules.hpp"

namespace velmoran {

namespace {

// One key for all accounts, unlike key(): it names the account whose bookkeeping was written last.
constexpr std::string_view accountKey = "sync.account";

// A built-in skill still carrying the shipped seed stamp has no local edit, so a server copy may
// replace it outright and it is never pushed.
bool unedited(const Skill& skill) { return skill.builtIn && skill.updatedAt == BuiltInSkills::seededStamp; }

// Only the first entry with the id is ever considered.
std::vector<Skill>::iterator firstOf(std::vector<Skill>& list, const std::string& id) {
    return std::find_if(list.begin(), list.end(), [&](const Skill& s) { return s.id == id; });
}

// Null when the id has no entry; the pointer is valid only until the map changes.
const std::string* entry(const SyncEngine::Synced& synced, const std::string& id) {
    auto found = synced.find(id);
    return found == synced.end() ? nullptr : &found->second;
}

}  // namespace

SyncEngine::SyncEngine(SkillStore store, std::shared_ptr<const SkillsRemote> remote,
                       std::shared_ptr<platform::Defaults> defaults, std::string account)
    : store_(std::move(store)), remote_(std::move(remote)), defaults_(std::move(defaults)), account_(std::move(account)) {}

// For account "a1" and name "synced" this gives "sync.a1.synced", so each account's bookkeeping
// stays apart.
std::string SyncEngine::key(std::string_view name) const { return "sync." + account_ + "." + std::string(name); }

// No stored text means no lower bound, and the pull asks for everything.
std::optional<std::string> SyncEngine::serverTime() const {
    if (!defaults_) return std::nullopt;
    auto value = defaults_->object(key("serverTime"));
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

// Takes the account as a parameter so apply() can read the previous account's record as well as
// this one's.
SyncEngine::Synced SyncEngine::synced(const std::string& account) const {
    Synced out;
    if (!defaults_) return out;
    auto value = defaults_->object("sync." + account + ".synced");
    if (!value || !value->dictionary()) return out;
    for (const auto& [id, stamp] : *value->dictionary()) {
        // One entry that is not text makes the whole record unreadable.
        if (!stamp.string()) return {};
        out[id] = *stamp.string();
    }
    return out;
}

std::optional<std::string> SyncEngine::lastAccount() const {
    if (!defaults_) return std::nullopt;
    auto value = defaults_->object(accountKey);
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

namespace {

platform::DefaultsValue asValue(const SyncEngine::Synced& synced) {
    platform::DefaultsValue::Dictionary dictionary;
    for (const auto& [id, stamp] : synced) dictionary.emplace(id, platform::DefaultsValue(stamp));
    return platform::DefaultsValue(std::move(dictionary));
}

}  // namespace

void SyncEngine::writeSynced(const Synced& synced) {
    if (defaults_) defaults_->set(key("synced"), asValue(synced));
}

std::vector<Skill> SyncEngine::stored() const {
    auto list = store_.stored();
    if (!list) throw SkillsUnavailable();
    return std::move(*list);
}

// Records a pulled copy as held by the server only when the file now holds exactly that skill. A
// local copy that won or was merged stays unrecorded, so the push sends it. This reads the file
// again outside apply()'s write, so a change by another process in between only leaves the skill
// unrecorded.
void SyncEngine::mark(const std::vector<Skill>& pulled, Synced& synced) const {
    auto list = store_.stored();
    if (!list) return;
    for (const auto& theirs : pulled) {
        auto mine = firstOf(*list, theirs.id);
        if (mine != list->end() && *mine == theirs) synced[theirs.id] = theirs.updatedAt;
    }
}

std::pair<int, int> SyncEngine::apply(const std::vector<Skill>& pulled, const Synced& seen) {
    Synced previous;
    // The previous account's record is read only when the last bookkeeping belongs to a different
    // account.
    if (const auto last = lastAccount(); last && *last != account_) previous = synced(*last);
    int changed = 0, conflicts = 0;
    const bool written = store_.update([&](std::vector<Skill>& list) {
        // Counted afresh should the store run the change again.
        changed = 0;
        conflicts = 0;
        for (const auto& theirs : pulled) {
            auto mine = firstOf(list, theirs.id);
            // A skill unknown locally is appended.
            if (mine == list.end()) {
                list.push_back(theirs);
                ++changed;
                continue;
            }
            if (*mine == theirs) continue;
            if (unedited(*mine)) {
                *mine = theirs;
                ++changed;
                continue;
            }
            // The local stamp is the one the server was known to hold, so nothing changed here
            // since then; the server copy is taken without counting a conflict.
            if (const auto* was = entry(seen, theirs.id); was && *was == mine->updatedAt) {
                *mine = theirs;
                ++changed;
                continue;
            }
            // The local copy came from the previous account's server. The pulled copy replaces it
            // unless it is older; equal dates go to the server, and no conflict is counted.
            if (const auto* was = entry(previous, theirs.id); was && *was == mine->updatedAt) {
                if (theirs.updatedDate() >= mine->updatedDate()) {
                    *mine = theirs;
                    ++changed;
                }
                continue;
            }
            // An edited built-in skill gets a three-way merge with the shipped seed as the base.
            // The stamp is first set to theirs, so a merge equal to theirs in every field is taken
            // as theirs and later marked. Otherwise it is stamped with justAfter of the newer
            // stamp; for mine 10:00 and theirs 11:00, that is justAfter(11:00). It then differs
            // from theirs, stays unmarked, and is pushed.
            if (mine->builtIn && !entry(previous, theirs.id)) {
                if (const auto shipped = BuiltInSkills::seed(theirs.id)) {
                    const bool mineWins = mine->updatedDate() >= theirs.updatedDate();
                    auto merged = Skill::merge(*shipped, *mine, theirs, mineWins);
                    merged.updatedAt = theirs.updatedAt;
                    if (merged == theirs) {
                        *mine = theirs;
                    } else {
                        const auto& newer =
                            mine->updatedDate() < theirs.updatedDate() ? theirs.updatedAt : mine->updatedAt;
                        merged.updatedAt = Skill::justAfter(newer);
                        *mine = std::move(merged);
                    }
                    ++changed;
                    continue;
                }
            }
            // A real conflict: a newer server copy wins and counts as both a change and a
            // conflict. A local copy that is not older is kept, and the push sends it.
            if (theirs.updatedDate() > mine->updatedDate()) {
                *mine = theirs;
                ++changed;
                ++conflicts;
            }
        }
        SkillRules::settle(list, std::nullopt);
    });
    // The store could not read or write the file.
    if (!written) throw SkillsUnavailable();
    return {changed, conflicts};
}

SyncEngine::Report SyncEngine::sync(std::stop_token stop) {
    Report report;
    auto known = synced(account_);
    const auto before = stored();
    std::set<std::string> ids;
    for (const auto& skill : before) ids.insert(skill.id);
    // A recorded id missing from the file means the file lost skills the server holds. For known
    // {a, b} and file {a}, dropped is 1, so no lower bound is sent and the whole list is pulled.
    const auto dropped = std::erase_if(known, [&](const auto& item) { return !ids.contains(item.first); });

    std::optional<std::string> since;
    if (dropped == 0 && lastAccount() == account_) since = serverTime();
    const auto page = remote_->skills(since, stop);

    // A failure here stores no bookkeeping, so the next sync pulls the same range again.
    const auto [changed, conflicts] = apply(page.skills, known);
    report.pulled = changed;
    report.conflicts = conflicts;
    mark(page.skills, known);
    // Stored together and only after the fold, so the server time advances only once the page is
    // in the file.
    if (defaults_) {
        defaults_->change({{key("synced"), asValue(known)},
                           {key("serverTime"), platform::DefaultsValue(page.serverTime)},
                           {std::string(accountKey), platform::DefaultsValue(account_)}});
    }

    // Read again so the push sees the folded file.
    for (const auto& skill : stored()) {
        if (const auto* held = entry(known, skill.id); held && *held == skill.updatedAt) continue;
        if (unedited(skill)) continue;
        // A refused copy is reported without resending it; an edit changes its stamp and it is
        // tried again.
        if (auto refused = refused_.find(skill.id); refused != refused_.end() && refused->second == skill.updatedAt) {
            report.refused.push_back(skill.id);
            continue;
        }
        Skill sent = skill;
        // Only the sent copy of a tombstone passes through SkillLimit::fit; the file keeps its
        // text as stored.
        if (sent.deleted) {
            sent.name = SkillLimit::fit(sent.name, "", SkillLimit::name);
            sent.instructions = SkillLimit::fit(sent.instructions, "", SkillLimit::instructions);
        }
        try {
            remote_->put(sent, stop);
            // Recorded only after put() returns, with the local stamp that was sent.
            known[skill.id] = skill.updatedAt;
            ++report.pushed;
        } catch (const APIError& error) {
            // Refusals with status 400 or 413 are remembered for the engine's life. limitReached
            // is reported but not remembered, so the next sync tries again. A conflict folds the
            // server's returned copy in, adding only its conflict count. Any other error ends the
            // sync, and the pushes recorded so far are kept.
            switch (error.kind()) {
                case APIError::Case::http:
                    if (error.status() != 400 && error.status() != 413) throw;
                    refused_[skill.id] = skill.updatedAt;
                    report.refused.push_back(skill.id);
                    break;
                case APIError::Case::limitReached: report.refused.push_back(skill.id); break;
                case APIError::Case::conflict: {
                    const std::vector<Skill> theirs{*error.skill()};
                    report.conflicts += apply(theirs, known).second;
                    mark(theirs, known);
                    break;
                }
                default: throw;
            }
        }
        // Stored after each skill, including after a refusal or a folded conflict.
        writeSynced(known);
    }
    return report;
}

}  // namespace velmoran
