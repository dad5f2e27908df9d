/*
 * A spell checker whose dictionaries are scripted per id. open() records the id, waits while held,
 * finds the entry, and throws if it is missing or scripted to fail. Otherwise it builds a
 * dictionary that copies the words into a set for isWord() and into a WordIndex for near-miss
 * guesses and completions.
 */
#include "Platform/Simulation/ScriptedSpellChecker.hpp"

#include <set>
#include <utility>

#include "Platform/Intelligence/WordIndex.hpp"
#include "Platform/Runtime/Cancelled.hpp"

namespace velmoran::platform {

namespace {

class ScriptedDictionary final : public SpellDictionary {
public:
    ScriptedDictionary(std::string id, const std::vector<std::string>& words,
                       std::map<std::string, std::vector<std::string>> guesses, const SpellChecker::Rank& rank,
                       std::stop_token stop)
        : id_(std::move(id)), words_(words.begin(), words.end()), guesses_(std::move(guesses)), index_(words, rank, stop) {}

    const std::string& id() const override { return id_; }
    bool isWord(std::string_view word) override {
        // Known either as written or under the index's key form of the word.
        return words_.contains(std::string(word)) || words_.contains(WordIndex::key(word));
    }
    std::vector<std::string> guesses(std::string_view word) override {
        // Guesses scripted for the exact word take precedence over the index's near words.
        if (const auto found = guesses_.find(std::string(word)); found != guesses_.end()) return found->second;
        return index_.near(word, 12);
    }
    std::vector<std::string> completions(std::string_view prefix, std::size_t limit) override {
        return index_.completions(prefix, limit);
    }
    std::size_t wordCount() const override { return index_.size(); }

private:
    std::string id_;
    std::set<std::string> words_;
    std::map<std::string, std::vector<std::string>> guesses_;
    WordIndex index_;
};

}  // namespace

void ScriptedSpellChecker::install(std::string id, std::vector<std::string> words,
                                   std::map<std::string, std::vector<std::string>> guesses) {
    std::lock_guard guard(lock_);
    // Replaces the whole entry, clearing any failure set before; call fail() after install() for
    // both to hold.
    entries_[std::move(id)] = Entry{std::move(words), std::move(guesses), std::nullopt};
}

void ScriptedSpellChecker::fail(std::string id, SpellCheckerError::Kind kind) {
    std::lock_guard guard(lock_);
    // On an id not installed this creates an empty entry, so the id shows in dictionaries() and
    // open() throws the scripted kind rather than missing.
    entries_[std::move(id)].failure = kind;
}

void ScriptedSpellChecker::hold() {
    std::lock_guard guard(lock_);
    held_ = true;
}

void ScriptedSpellChecker::release() {
    {
        std::lock_guard guard(lock_);
        held_ = false;
    }
    // Notified after the lock is dropped; it wakes every waiting open().
    released_.notify_all();
}

std::vector<std::string> ScriptedSpellChecker::dictionaries() {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    // Ids come out in the map's sorted order, not in install order.
    for (const auto& [id, entry] : entries_) out.push_back(id);
    return out;
}

std::shared_ptr<SpellDictionary> ScriptedSpellChecker::open(const std::string& id, const Rank& rank,
                                                            std::stop_token stop) {
    Entry entry;
    {
        std::unique_lock guard(lock_);
        // Recorded before the wait, so opened() already lists an open() that is still held.
        opened_.push_back(id);
        // The wait ends when released or when stop is requested; checkCancelled(stop) is consulted
        // before any lookup.
        released_.wait(guard, stop, [this] { return !held_; });
        checkCancelled(stop);
        const auto found = entries_.find(id);
        if (found == entries_.end()) throw SpellCheckerError(SpellCheckerError::Kind::missing, id, "not installed");
        // The entry is copied, so the index is built after the lock is released and does not block
        // other calls.
        entry = found->second;
    }
    // A scripted failure is thrown only after the id is recorded in opened().
    if (entry.failure) throw SpellCheckerError(*entry.failure, id, "scripted to fail");
    return std::make_shared<ScriptedDictionary>(id, entry.words, std::move(entry.guesses), rank, stop);
}

std::vector<std::string> ScriptedSpellChecker::opened() const {
    std::lock_guard guard(lock_);
    return opened_;
}

}  // namespace velmoran::platform
