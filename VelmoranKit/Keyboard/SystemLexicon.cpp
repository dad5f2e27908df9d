/*
 * Builds each keyboard language's lexicon over a spell checker and loads its dictionary away from
 * the calling thread. The SystemLexicon constructor starts one task that opens the dictionary with
 * the language's prediction ranks. The task reports the outcome through Shared, which it and the
 * lexicon both hold. Queries read that state under its lock and answer as if there were no checker
 * until the state leaves loading. Lexicons turns a language code into a dictionary identifier,
 * filtering by script and then calling Dictionaries::pick, and keeps one SystemLexicon per
 * identifier in a locked map until trim drops it.
 */
#include "VelmoranKit/Keyboard/SystemLexicon.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <unicode/uloc.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Intelligence/HunspellChecker.hpp"
#include "Platform/Intelligence/WordIndex.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Uptime.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"
#include "VelmoranKit/Records/Diagnostics.hpp"

namespace velmoran {

// What the load task and the lexicon share: the task may outlive a lexicon
// that stopped waiting for it, so it never touches the lexicon itself.
struct SystemLexicon::Shared {
    // Guards state, dictionary and problem; ended is signalled once they leave loading.
    mutable std::mutex lock;
    mutable std::condition_variable ended;
    State state = State::loading;
    std::shared_ptr<platform::SpellDictionary> dictionary;
    std::optional<std::string> problem;

    // A null `loaded` gives noChecker whatever `why` holds. The notification goes out after the
    // lock is released, so a woken waiter can take the lock at once.
    void finish(std::shared_ptr<platform::SpellDictionary> loaded, std::optional<std::string> why) {
        {
            std::lock_guard guard(lock);
            dictionary = std::move(loaded);
            problem = std::move(why);
            state = dictionary ? State::ready : State::noChecker;
        }
        ended.notify_all();
    }
};

namespace {

// Hunspell reads most dictionaries in under a second but cannot be stopped
// while it reads (Basque takes seconds): a busy machine gets room before the
// wait at the end counts as a task that outlived its owner.
constexpr std::chrono::milliseconds loadLimit{10000};

// The ranks of a language's prediction list by lower-case word.
platform::SpellChecker::Rank ranksOf(std::string_view language) {
    // With no prediction list for the language, the result is an empty Rank.
    const auto list = PredictionWords::table(language);
    if (!list) return {};
    // The map sits behind a shared_ptr, so the returned function keeps it alive after this call
    // and in every copy.
    auto ranks = std::make_shared<std::unordered_map<std::string, std::uint32_t>>();
    const auto words = list->commonest(list->count());
    // A rank is the position in commonest order, 0 for the commonest. Keys pass through
    // WordIndex::key, as lookups do, and emplace keeps the first rank when two words share a key,
    // so the commoner one wins.
    for (std::uint32_t r = 0; r < words.size(); ++r) ranks->emplace(platform::WordIndex::key(words[r]), r);
    return [ranks](std::string_view word) -> std::optional<std::uint32_t> {
        const auto found = ranks->find(platform::WordIndex::key(word));
        if (found == ranks->end()) return std::nullopt;
        return found->second;
    };
}

// The script a locale or language code is written in, by its likely
// subtags ("sr" is Cyrillic, "sr_ME" Latin); empty when unknown.
std::string scriptOf(std::string_view code) {
    // ICU locale IDs use underscores, so "sr-ME" becomes "sr_ME" before likely subtags are added.
    std::string id(code);
    std::replace(id.begin(), id.end(), '-', '_');
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode error = U_ZERO_ERROR;
    // Any ICU failure yields an empty script, which dictionary() treats as fitting every script.
    uloc_addLikelySubtags(id.c_str(), full, ULOC_FULLNAME_CAPACITY, &error);
    if (U_FAILURE(error)) return {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    uloc_getScript(full, script, ULOC_SCRIPT_CAPACITY, &error);
    if (U_FAILURE(error)) return {};
    return script;
}

}  // namespace

// --- SystemLexicon --------------------------------------------------------------------------

SystemLexicon::SystemLexicon(std::shared_ptr<platform::SpellChecker> checker, std::string dictionary,
                             std::string language, Note note)
    : dictionary_(std::move(dictionary)), shared_(std::make_shared<Shared>()), loads_(loadLimit) {
    // The task captures shared_ and copies of what it needs, never `this`, so it can end after the
    // lexicon is gone. `id` copies dictionary_ because the `dictionary` argument was already moved
    // into it.
    loads_.start([shared = shared_, checker = std::move(checker), id = dictionary_, language = std::move(language),
                  note = std::move(note)](std::stop_token stop) {
        const double start = platform::Uptime::now();
        try {
            auto loaded = checker->open(id, ranksOf(language), stop);
            // Noted before the lexicon is ready, so whoever waits for it sees the note.
            if (note)
                note("lexicon.loaded",
                     {{"ms", (platform::Uptime::now() - start) * 1000},
                      {"words", static_cast<double>(loaded->wordCount())}},
                     {{"dictionary", id}});
            shared->finish(std::move(loaded), std::nullopt);
        } catch (const platform::SpellCheckerError& error) {
            // A checker error ends the task normally: it is noted and leaves noChecker with the
            // error's message as the problem.
            if (note) note("lexicon.failed", {}, {{"dictionary", id}, {"problem", std::string(rawValue(error.kind()))}});
            shared->finish(nullptr, error.what());
        } catch (const platform::Cancelled&) {
            shared->finish(nullptr, "the load was stopped");
            throw;
        } catch (const std::exception& error) {
            shared->finish(nullptr, error.what());
            throw;
        }
    });
}

// Members are destroyed in reverse order, so loads_, declared last, is stopped and waited for
// while shared_ and dictionary_ still exist.
SystemLexicon::~SystemLexicon() = default;

// Each query copies the pointer under the lock and then uses the dictionary without the lock; the
// copy keeps it alive for the call.
std::shared_ptr<platform::SpellDictionary> SystemLexicon::ready() const {
    std::lock_guard guard(shared_->lock);
    return shared_->dictionary;
}

SystemLexicon::State SystemLexicon::state() const {
    std::lock_guard guard(shared_->lock);
    return shared_->state;
}

std::optional<std::string> SystemLexicon::problem() const {
    std::lock_guard guard(shared_->lock);
    return shared_->problem;
}

// The predicate covers spurious wakeups and a finish that came before the wait. A timeout while
// still loading returns false, and so does noChecker.
bool SystemLexicon::wait(std::chrono::milliseconds limit) const {
    std::unique_lock guard(shared_->lock);
    shared_->ended.wait_for(guard, limit, [this] { return shared_->state != State::loading; });
    return shared_->state == State::ready;
}

std::vector<std::string> SystemLexicon::completions(const std::string& prefix) {
    const auto dictionary = ready();
    return dictionary ? dictionary->completions(prefix, completionCount) : std::vector<std::string>{};
}

bool SystemLexicon::isWord(const std::string& word) {
    const auto dictionary = ready();
    // While loading, or with no checker, every word counts as known, so nothing is marked as
    // misspelled.
    return !dictionary || dictionary->isWord(word);
}

std::vector<std::string> SystemLexicon::guesses(const std::string& word) {
    const auto dictionary = ready();
    return dictionary ? dictionary->guesses(word) : std::vector<std::string>{};
}

std::vector<std::string> SystemLexicon::guessesFor(const std::string& word, const Takes& takes) {
    const auto dictionary = ready();
    return dictionary ? dictionary->guessesFor(word, takes) : std::vector<std::string>{};
}

// --- Lexicons -------------------------------------------------------------------------------

Lexicons::Lexicons(std::shared_ptr<platform::SpellChecker> checker, Note note)
    : checker_(std::move(checker)), note_(std::move(note)) {
    // An empty note defaults to the shared diagnostics journal, so events are always recorded
    // somewhere.
    if (!note_)
        note_ = [](std::string_view event, const std::map<std::string, double>& measures,
                   const std::map<std::string, std::string>& tags) {
            Diagnostics::shared().note(event, measures, tags, false);
        };
}

Lexicons& Lexicons::shared() {
    // A function-local static, built once on first use; C++ makes that first initialisation
    // thread-safe.
    static Lexicons lexicons(std::make_shared<platform::HunspellChecker>());
    return lexicons;
}

std::shared_ptr<Lexicon> Lexicons::forLanguage(std::string_view code) { return shared().lexicon(code); }

// Example: "sr_ME" has script Latn, so identifiers whose script is Cyrl are dropped, while those
// whose script ICU cannot tell are kept. Candidates are tried in order: the code itself, each
// input mode in full, then each mode's part before '_'. The first successful pick wins.
std::optional<std::string> Lexicons::dictionary(std::string_view code, const std::vector<std::string>& available) {
    const auto script = scriptOf(code);
    std::vector<std::string> fitting;
    for (const auto& id : available) {
        const auto theirs = scriptOf(id);
        if (script.empty() || theirs.empty() || theirs == script) fitting.push_back(id);
    }
    std::vector<std::string> asked{std::string(code)};
    if (const auto info = LanguageCatalog::info(code)) {
        for (const auto& mode : info->modes) asked.push_back(mode);
        // A mode with no '_' is pushed again whole, since substr runs to npos.
        for (const auto& mode : info->modes) asked.push_back(mode.substr(0, mode.find('_')));
    }
    for (const auto& candidate : asked)
        if (auto id = Dictionaries::pick(candidate, fitting)) return id;
    return std::nullopt;
}

std::optional<std::string> Lexicons::dictionary(std::string_view code) {
    return dictionary(code, checker_->dictionaries());
}

// The map is keyed by dictionary rather than code, so two codes that resolve to one dictionary
// share a single lexicon and a single load. Resolving happens before the lock is taken. A code
// with no dictionary gets a new NoLexicon each time, which is never stored.
std::shared_ptr<Lexicon> Lexicons::lexicon(std::string_view code) {
    const auto id = dictionary(code);
    if (!id) return std::make_shared<NoLexicon>();
    std::lock_guard guard(lock_);
    auto& slot = lexicons_[*id];
    if (!slot) slot = std::make_shared<SystemLexicon>(checker_, *id, std::string(code), note_);
    return slot;
}

// Every kept code is resolved against one dictionaries() list fetched once; any map entry whose
// dictionary none of them uses is erased.
void Lexicons::trim(const std::set<std::string>& keeping) {
    const auto available = checker_->dictionaries();
    std::set<std::string> used;
    for (const auto& code : keeping)
        if (auto id = dictionary(code, available)) used.insert(std::move(*id));
    std::vector<std::shared_ptr<SystemLexicon>> dropped;  // let go of outside the lock
    {
        std::lock_guard guard(lock_);
        for (auto it = lexicons_.begin(); it != lexicons_.end();) {
            if (used.contains(it->first)) {
                ++it;
            } else {
                // Moving the pointer out keeps this reference alive past the lock. A lexicon whose
                // last holder is this map is then destroyed after the lock is released, so its
                // destructor's wait for the load never holds lock_.
                dropped.push_back(std::move(it->second));
                it = lexicons_.erase(it);
            }
        }
    }
}

}  // namespace velmoran
