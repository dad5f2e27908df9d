#include "VelmoranKit/Text/Find.hpp"
#include "VelmoranKit/Text/Find+Needs.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace velmoran::Find {

namespace {

constexpr std::string_view latinBoundary = latinWordBoundary;
static_assert(latinBoundary.size() == 279);

// Beyond the 900th pattern the cache is emptied rather than aged: a hit then
// costs one map lookup and nothing more.
constexpr std::size_t emptyAbove = 900;

// ICU counts match-engine work in ticks of about ten thousand steps (some
// 0.15 ms each). The budget is counted afresh at every position where the
// engine starts a match attempt: a pattern whose attempts each do bounded work
// (word tables, bounded repetitions) is never cut off however long the text,
// while one attempt that backtracks without end is stopped within a fraction
// of a second and the search ends as "no match". The kit's largest word
// tables spend a small fraction of the budget at any one position.
constexpr int32_t ticksPerAttempt = 500;

// The cache key is the caller's pattern and its mode. The mode is a flag
// rather than a "=" written before the pattern, so that a case-insensitive
// pattern that itself begins with "=" never shares an entry with an exact one.
struct KeyView {
    std::string_view pattern;
    bool exactly;
};

struct Key {
    std::string pattern;
    bool exactly;
};

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(const KeyView& k) const noexcept {
        const std::size_t h = std::hash<std::string_view>{}(k.pattern);
        return k.exactly ? ~h : h;
    }
    std::size_t operator()(const Key& k) const noexcept { return (*this)(KeyView{k.pattern, k.exactly}); }
};

struct KeyEqual {
    using is_transparent = void;
    static KeyView view(const Key& k) noexcept { return {k.pattern, k.exactly}; }
    static KeyView view(const KeyView& k) noexcept { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const noexcept {
        const KeyView x = view(a);
        const KeyView y = view(b);
        return x.exactly == y.exactly && x.pattern == y.pattern;
    }
};

using Compiled = std::shared_ptr<const icu::RegexPattern>;

// A compiled pattern with the texts one of which its every match holds
// (case-folded unless the pattern is exact); none when that is not known.
struct Prepared {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::vector<std::string> needs;
    bool exactly = false;
};
using PreparedPtr = std::shared_ptr<const Prepared>;
using Cache = std::unordered_map<Key, PreparedPtr, KeyHash, KeyEqual>;

std::mutex& lock() {
    static std::mutex* const m = new std::mutex;  // never destroyed: safe from threads outliving main
    return *m;
}

Cache& cache() {
    static Cache* const c = new Cache;
    return *c;
}

// Replaces every "\b" with the Latin boundary. A backslash that is itself
// escaped ("\\b" is a backslash and a "b") and text quoted by \Q...\E are
// left alone: rewriting them would turn a literal into a broken pattern.
std::string rewritten(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 64);
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '\\' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const char next = pattern[i + 1];
        if (quoted) {
            if (next != 'E') {
                out += c;
                continue;
            }
            quoted = false;
            out += "\\E";
            ++i;
            continue;
        }
        if (next == 'b') {
            out += latinBoundary;
        } else {
            if (next == 'Q') quoted = true;
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

icu::UnicodeString convert(std::string_view text) {
    // Ill-formed UTF-8 comes through as U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string folded(const icu::UnicodeString& text) {
    icu::UnicodeString fold(text);
    fold.foldCase();
    std::string out;
    fold.toUTF8String(out);
    return out;
}

PreparedPtr compile(std::string_view pattern, bool exactly) {
    const std::string source = rewritten(pattern);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString text = convert(source);
    if (text.isBogus()) return nullptr;
    auto prepared = std::make_shared<Prepared>();
    prepared->pattern.reset(
        icu::RegexPattern::compile(text, exactly ? 0 : UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status) || !prepared->pattern) return nullptr;
    prepared->exactly = exactly;
    prepared->needs = needs(pattern, exactly);
    if (!exactly) {
        for (std::string& need : prepared->needs) need = folded(convert(need));
    }
    return prepared;
}

// The checks of a run ask dozens of patterns about the same few texts in a
// row: each thread keeps the UTF-16 form of the last longer texts it read.
// A kept form is handed out as a copy that shares its buffer.
constexpr std::size_t shortestKept = 64;

struct KeptText {
    std::string text;
    icu::UnicodeString form;
    std::optional<std::string> folded;  // made when a pattern first asks
};

KeptText& kept(std::string_view text) {
    constexpr std::size_t most = 4;
    struct Recent {
        KeptText texts[most];
        std::size_t next = 0;
    };
    thread_local Recent recent;
    for (KeptText& k : recent.texts)
        if (k.text == text) return k;
    KeptText& slot = recent.texts[recent.next];
    recent.next = (recent.next + 1) % most;
    slot.text.assign(text);
    slot.form = convert(text);
    slot.folded.reset();
    return slot;
}

icu::UnicodeString utf16(std::string_view text) {
    if (text.size() < shortestKept) return convert(text);
    return kept(text).form;
}

// False only when the text holds none of the texts the pattern needs, so no
// search could match. Short texts are searched at once: proving it would
// cost about as much.
bool mayMatch(const Prepared& prepared, std::string_view text) {
    if (prepared.needs.empty() || text.size() < shortestKept) return true;
    std::string_view within = text;
    if (!prepared.exactly) {
        KeptText& k = kept(text);
        if (!k.folded) k.folded = folded(k.form);
        within = *k.folded;
    }
    return std::any_of(prepared.needs.begin(), prepared.needs.end(),
                       [&](const std::string& need) { return within.find(need) != std::string_view::npos; });
}

// The ticks spent since the engine last moved to a new start position.
struct AttemptBudget {
    int32_t seen = 0;   // the engine's latest tick count
    int32_t since = 0;  // its count when the current attempt began

    static UBool tick(const void* context, int32_t ticks) {
        auto* self = const_cast<AttemptBudget*>(static_cast<const AttemptBudget*>(context));
        if (ticks < self->since) self->since = 0;  // the engine restarted its count
        self->seen = ticks;
        return ticks - self->since < ticksPerAttempt;
    }
    static UBool advanced(const void* context, int64_t) {
        auto* self = const_cast<AttemptBudget*>(static_cast<const AttemptBudget*>(context));
        self->since = self->seen;
        return true;
    }
};

// Bumped by dropCache, so that every thread lets go of the patterns it keeps
// matchers for the next time it matches.
std::atomic<std::uint64_t>& dropCount() {
    static std::atomic<std::uint64_t>* const count = new std::atomic<std::uint64_t>(0);
    return *count;
}

// What a kept matcher reads between searches.
const icu::UnicodeString& noInput() {
    static const icu::UnicodeString* const empty = new icu::UnicodeString;
    return *empty;
}

// A matcher per pattern, kept by each thread for the patterns it used last:
// making one costs more than a search of a short text. The pattern is held
// so that its address names it for as long as its matcher is kept.
struct KeptMatcher {
    Compiled pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
    std::unique_ptr<AttemptBudget> budget = std::make_unique<AttemptBudget>();
    bool busy = false;
};

struct KeptMatchers {
    static constexpr std::size_t most = 256;
    std::uint64_t drops = 0;
    std::unordered_map<const icu::RegexPattern*, KeptMatcher> byPattern;

    void forgetIdle() {
        std::erase_if(byPattern, [](const auto& entry) { return !entry.second.busy; });
    }
};

// A matcher over an input that must outlive it, with its budget: the
// thread's kept one for the pattern, or one of its own when that one is
// already searching.
class Matching {
public:
    Matching(const Compiled& pattern, const icu::UnicodeString& input) {
        if (input.isBogus()) return;
        thread_local KeptMatchers kept;
        const std::uint64_t drops = dropCount().load(std::memory_order_relaxed);
        if (kept.drops != drops) {
            kept.forgetIdle();
            kept.drops = drops;
        }
        auto found = kept.byPattern.find(pattern.get());
        if (found == kept.byPattern.end()) {
            if (kept.byPattern.size() >= KeptMatchers::most) kept.forgetIdle();
            found = kept.byPattern.try_emplace(pattern.get()).first;
            found->second.pattern = pattern;
        }
        KeptMatcher& k = found->second;
        if (k.busy) {
            own_ = made(*pattern, input, *ownBudget());
            matcher_ = own_.get();
            budget_ = ownBudget_.get();
            return;
        }
        if (k.matcher) {
            k.matcher->reset(input);
        } else {
            k.matcher = made(*pattern, input, *k.budget);
        }
        if (!k.matcher) return;
        *k.budget = AttemptBudget{};
        matcher_ = k.matcher.get();
        budget_ = k.budget.get();
        busy_ = &k.busy;
        k.busy = true;
    }
    ~Matching() {
        if (busy_ == nullptr) return;
        matcher_->reset(noInput());
        *busy_ = false;
    }
    Matching(const Matching&) = delete;
    Matching& operator=(const Matching&) = delete;

    explicit operator bool() const { return matcher_ != nullptr; }
    icu::RegexMatcher& matcher() const { return *matcher_; }

    // The next match; running out of budget or of backtrack stack ends the search.
    bool next() {
        budget_->since = budget_->seen;
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher_->find(status);
        return found && U_SUCCESS(status);
    }

private:
    static std::unique_ptr<icu::RegexMatcher> made(const icu::RegexPattern& pattern, const icu::UnicodeString& input,
                                                   AttemptBudget& budget) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(input, status));
        if (U_FAILURE(status) || !m) return nullptr;
        m->setMatchCallback(&AttemptBudget::tick, &budget, status);
        m->setFindProgressCallback(&AttemptBudget::advanced, &budget, status);
        if (U_FAILURE(status)) return nullptr;
        return m;
    }
    AttemptBudget* ownBudget() {
        ownBudget_ = std::make_unique<AttemptBudget>();
        return ownBudget_.get();
    }

    icu::RegexMatcher* matcher_ = nullptr;
    AttemptBudget* budget_ = nullptr;
    bool* busy_ = nullptr;
    std::unique_ptr<icu::RegexMatcher> own_;
    std::unique_ptr<AttemptBudget> ownBudget_;
};

std::string utf8(const icu::UnicodeString& s, int32_t start, int32_t end) {
    std::string out;
    s.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

Groups groupsOf(const icu::RegexMatcher& m, const icu::UnicodeString& input) {
    const int32_t count = m.groupCount();
    Groups groups;
    groups.reserve(static_cast<std::size_t>(count) + 1);
    for (int32_t i = 0; i <= count; ++i) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = m.start(i, status);
        const int32_t end = m.end(i, status);
        if (U_FAILURE(status) || start < 0 || end < start) {
            groups.emplace_back(std::nullopt);
        } else {
            groups.emplace_back(utf8(input, start, end));
        }
    }
    return groups;
}

PreparedPtr prepared(std::string_view pattern, bool exactly);

// The engine's pattern, sharing ownership of what was prepared with it.
Compiled engineOf(PreparedPtr prepared) {
    if (!prepared) return nullptr;
    const icu::RegexPattern* compiled = prepared->pattern.get();
    return Compiled(std::move(prepared), compiled);
}

// The compiled pattern when a match is possible at all, else nullptr.
Compiled searchable(std::string_view pattern, bool exactly, std::string_view text) {
    PreparedPtr found = prepared(pattern, exactly);
    if (!found || !mayMatch(*found, text)) return nullptr;
    return engineOf(std::move(found));
}

template <class Each>
void eachMatch(std::string_view pattern, bool exactly, std::string_view text, Each&& each) {
    const Compiled compiled = searchable(pattern, exactly, text);
    if (!compiled) return;
    const icu::UnicodeString input = utf16(text);
    Matching m(compiled, input);
    if (!m) return;
    while (m.next()) {
        if (!each(m.matcher(), input)) return;
    }
}

std::optional<Groups> firstOf(std::string_view pattern, bool exactly, std::string_view text) {
    std::optional<Groups> found;
    eachMatch(pattern, exactly, text, [&](const icu::RegexMatcher& m, const icu::UnicodeString& input) {
        found = groupsOf(m, input);
        return false;
    });
    return found;
}

std::vector<Groups> allOf(std::string_view pattern, bool exactly, std::string_view text) {
    std::vector<Groups> found;
    eachMatch(pattern, exactly, text, [&](const icu::RegexMatcher& m, const icu::UnicodeString& input) {
        found.push_back(groupsOf(m, input));
        return true;
    });
    return found;
}

std::vector<Match> rangesOf(std::string_view pattern, bool exactly, std::string_view text) {
    std::vector<Match> found;
    eachMatch(pattern, exactly, text, [&](const icu::RegexMatcher& m, const icu::UnicodeString& input) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = m.start(status);
        const int32_t end = m.end(status);
        if (U_FAILURE(status)) return false;
        found.push_back(Match{Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)},
                              groupsOf(m, input)});
        return true;
    });
    return found;
}

}  // namespace

namespace {

PreparedPtr prepared(std::string_view pattern, bool exactly) {
    Cache emptied;  // an emptied cache's patterns are released after the lock is let go
    std::lock_guard guard(lock());
    Cache& entries = cache();
    if (const auto hit = entries.find(KeyView{pattern, exactly}); hit != entries.end()) return hit->second;
    PreparedPtr compiled = compile(pattern, exactly);
    if (!compiled) return nullptr;
    if (entries.size() > emptyAbove) std::swap(entries, emptied);
    entries.emplace(Key{std::string(pattern), exactly}, compiled);
    return compiled;
}

}  // namespace

std::shared_ptr<const icu::RegexPattern> cached(std::string_view pattern, bool exactly) {
    return engineOf(prepared(pattern, exactly));
}

bool has(std::string_view pattern, std::string_view text, bool exactly) {
    const Compiled compiled = searchable(pattern, exactly, text);
    if (!compiled) return false;
    const icu::UnicodeString input = utf16(text);
    Matching m(compiled, input);
    return m && m.next();
}

std::string replace(std::string_view pattern, std::string_view text, std::string_view templ, bool exactly) {
    const Compiled compiled = searchable(pattern, exactly, text);
    if (!compiled) return std::string(text);
    const icu::UnicodeString input = utf16(text);
    Matching m(compiled, input);
    if (!m || !m.next()) return std::string(text);
    const icu::UnicodeString replacement = utf16(templ);
    icu::UnicodeString out;
    do {
        UErrorCode status = U_ZERO_ERROR;
        m.matcher().appendReplacement(out, replacement, status);
        // A broken template ("$9" with no ninth group, a trailing "$") changes nothing.
        if (U_FAILURE(status)) return std::string(text);
    } while (m.next());
    m.matcher().appendTail(out);
    std::string result;
    out.toUTF8String(result);
    return result;
}

std::optional<Groups> first(std::string_view pattern, std::string_view text) { return firstOf(pattern, false, text); }

std::vector<Groups> all(std::string_view pattern, std::string_view text) { return allOf(pattern, false, text); }

std::vector<Match> ranges(std::string_view pattern, std::string_view text) { return rangesOf(pattern, false, text); }

std::string escapedPattern(std::string_view text) {
    // Every ASCII punctuation mark is quoted with a backslash; the backslash
    // itself is written as \x{5C}, so an escaped text never holds the "\b"
    // that the cache would read as a word boundary.
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\x{5C}";
        } else if ((u > 0x20 && u < 0x30) || (u > 0x39 && u < 0x41) || (u > 0x5A && u < 0x61) ||
                   (u > 0x7A && u < 0x7F)) {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

std::string escapedTemplate(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\\' || c == '$') out += '\\';
        out += c;
    }
    return out;
}

namespace {

std::mutex& registryLock() {
    static std::mutex* const m = new std::mutex;
    return *m;
}

std::vector<Registered>& registry() {
    static auto* const r = new std::vector<Registered>;
    return *r;
}

}  // namespace

Pattern::Pattern(std::string text, bool exactly, std::source_location where)
    : text_(std::move(text)), exactly_(exactly) {
    std::lock_guard guard(registryLock());
    registry().push_back(Registered{text_, exactly_, where.file_name(), static_cast<unsigned>(where.line())});
}

PatternTable::PatternTable(std::initializer_list<Row> rows, bool exactly) {
    for (const Row& row : rows) add(row.key, row.pattern, exactly, row.where);
}

void PatternTable::add(std::string_view key, std::string_view pattern, bool exactly, std::source_location where) {
    rows_.try_emplace(std::string(key), std::string(pattern), exactly, where);
}

const Pattern* PatternTable::find(std::string_view key) const {
    const auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : &it->second;
}

std::vector<Registered> registered() {
    std::lock_guard guard(registryLock());
    return registry();
}

std::shared_ptr<const icu::RegexPattern> cached(const Pattern& pattern) {
    return cached(pattern.text(), pattern.exactly());
}

bool has(const Pattern& pattern, std::string_view text) { return has(pattern.text(), text, pattern.exactly()); }

std::optional<Groups> first(const Pattern& pattern, std::string_view text) {
    return firstOf(pattern.text(), pattern.exactly(), text);
}

std::vector<Groups> all(const Pattern& pattern, std::string_view text) {
    return allOf(pattern.text(), pattern.exactly(), text);
}

std::vector<Match> ranges(const Pattern& pattern, std::string_view text) {
    return rangesOf(pattern.text(), pattern.exactly(), text);
}

std::string replace(const Pattern& pattern, std::string_view text, std::string_view templ) {
    return replace(pattern.text(), text, templ, pattern.exactly());
}

std::size_t cacheCount() {
    std::lock_guard guard(lock());
    return cache().size();
}

void dropCache() {
    std::lock_guard guard(lock());
    cache().clear();
    dropCount().fetch_add(1, std::memory_order_relaxed);
}

}  // namespace velmoran::Find
