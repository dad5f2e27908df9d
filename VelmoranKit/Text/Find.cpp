#include "VelmoranKit/Text/Find.hpp"

#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace velmoran::Find {

namespace {

constexpr std::string_view latinBoundary = latinWordBoundary;
static_assert(latinBoundary.size() == 279);

// Beyond the 900th pattern the cache is emptied rather than aged: a hit then
// costs one map lookup and nothing more.
constexpr std::size_t emptyAbove = 900;

// ICU counts match-engine steps in ticks of about ten thousand operations
// (some 0.15 ms each). A word-table alternation scans a megabyte in well
// under a thousand ticks; the budget grows with the text so that long texts
// keep a wide margin, while runaway backtracking ends as "no match" within a
// fraction of a second on short texts and about a second and a half on 1 MB.
constexpr int32_t baseTimeLimit = 1000;
constexpr int32_t unitsPerExtraTick = 128;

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
using Cache = std::unordered_map<Key, Compiled, KeyHash, KeyEqual>;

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

Compiled compile(std::string_view pattern, bool exactly) {
    const std::string source = rewritten(pattern);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(source.data(), static_cast<int32_t>(source.size())));
    if (text.isBogus()) return nullptr;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(text, exactly ? 0 : UREGEX_CASE_INSENSITIVE, parseError, status));
    if (U_FAILURE(status) || !compiled) return nullptr;
    return Compiled(compiled.release());
}

icu::UnicodeString utf16(std::string_view text) {
    // Ill-formed UTF-8 comes through as U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// A matcher over `input`, which must outlive it; nullptr when ICU refuses.
std::unique_ptr<icu::RegexMatcher> matcherFor(const icu::RegexPattern& pattern, const icu::UnicodeString& input) {
    if (input.isBogus()) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(input, status));
    if (U_FAILURE(status) || !m) return nullptr;
    m->setTimeLimit(baseTimeLimit + input.length() / unitsPerExtraTick, status);
    if (U_FAILURE(status)) return nullptr;
    return m;
}

// The next match; a time-out or stack overflow of the engine ends the search.
bool findNext(icu::RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    const bool found = m.find(status);
    return found && U_SUCCESS(status);
}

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

template <class Each>
void eachMatch(std::string_view pattern, std::string_view text, Each&& each) {
    const Compiled compiled = cached(pattern, false);
    if (!compiled) return;
    const icu::UnicodeString input = utf16(text);
    const auto m = matcherFor(*compiled, input);
    if (!m) return;
    while (findNext(*m)) {
        if (!each(*m, input)) return;
    }
}

}  // namespace

std::shared_ptr<const icu::RegexPattern> cached(std::string_view pattern, bool exactly) {
    Cache emptied;  // an emptied cache's patterns are released after the lock is let go
    std::lock_guard guard(lock());
    Cache& entries = cache();
    if (const auto hit = entries.find(KeyView{pattern, exactly}); hit != entries.end()) return hit->second;
    Compiled compiled = compile(pattern, exactly);
    if (!compiled) return nullptr;
    if (entries.size() > emptyAbove) std::swap(entries, emptied);
    entries.emplace(Key{std::string(pattern), exactly}, compiled);
    return compiled;
}

bool has(std::string_view pattern, std::string_view text, bool exactly) {
    const Compiled compiled = cached(pattern, exactly);
    if (!compiled) return false;
    const icu::UnicodeString input = utf16(text);
    const auto m = matcherFor(*compiled, input);
    return m && findNext(*m);
}

std::string replace(std::string_view pattern, std::string_view text, std::string_view templ, bool exactly) {
    const Compiled compiled = cached(pattern, exactly);
    if (!compiled) return std::string(text);
    const icu::UnicodeString input = utf16(text);
    const auto m = matcherFor(*compiled, input);
    if (!m || !findNext(*m)) return std::string(text);
    const icu::UnicodeString replacement = utf16(templ);
    icu::UnicodeString out;
    do {
        UErrorCode status = U_ZERO_ERROR;
        m->appendReplacement(out, replacement, status);
        // A broken template ("$9" with no ninth group, a trailing "$") changes nothing.
        if (U_FAILURE(status)) return std::string(text);
    } while (findNext(*m));
    m->appendTail(out);
    std::string result;
    out.toUTF8String(result);
    return result;
}

std::optional<Groups> first(std::string_view pattern, std::string_view text) {
    std::optional<Groups> found;
    eachMatch(pattern, text, [&](const icu::RegexMatcher& m, const icu::UnicodeString& input) {
        found = groupsOf(m, input);
        return false;
    });
    return found;
}

std::vector<Groups> all(std::string_view pattern, std::string_view text) {
    std::vector<Groups> found;
    eachMatch(pattern, text, [&](const icu::RegexMatcher& m, const icu::UnicodeString& input) {
        found.push_back(groupsOf(m, input));
        return true;
    });
    return found;
}

std::vector<Match> ranges(std::string_view pattern, std::string_view text) {
    std::vector<Match> found;
    eachMatch(pattern, text, [&](const icu::RegexMatcher& m, const icu::UnicodeString& input) {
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

std::vector<Registered> registered() {
    std::lock_guard guard(registryLock());
    return registry();
}

bool has(const Pattern& pattern, std::string_view text) { return has(pattern.text(), text, pattern.exactly()); }

std::string replace(const Pattern& pattern, std::string_view text, std::string_view templ) {
    return replace(pattern.text(), text, templ, pattern.exactly());
}

std::size_t cacheCount() {
    std::lock_guard guard(lock());
    return cache().size();
}

}  // namespace velmoran::Find
