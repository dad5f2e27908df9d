#pragma once
// The kit's one way into regular expressions: a process-wide cache of
// compiled ICU patterns under one lock. Case-insensitive unless `exactly`;
// "\b" means a boundary of Latin-script words only. A pattern that does not
// compile matches nothing and never throws. Runaway backtracking ends as "no
// match": the engine's work is bounded per position where a match is tried,
// so a pattern that does a bounded amount of work at each position is never
// cut off, however long the text.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

// Only the name of ICU's compiled pattern: the regex header is heavy and
// nearly every file of the kit includes this one.
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace velmoran::Find {

// A pattern of the kit. Every one is a constant that registers itself where
// it is defined, so that one test compiles them all: a pattern that does not
// compile matches nothing and never throws, and a typo would otherwise
// silently switch a rule off. Define them at namespace scope (assembled ones
// from tables in the same file, or constexpr tables), never inside functions,
// so that linking the file is enough to register them.
class Pattern {
public:
    explicit Pattern(std::string text, bool exactly = false,
            std::source_location where = std::source_location::current());
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    const std::string& text() const noexcept { return text_; }
    bool exactly() const noexcept { return exactly_; }
    operator std::string_view() const noexcept { return text_; }

private:
    std::string text_;
    bool exactly_;
};

// Registered patterns under keys (a language code, a day key), for the kit's
// tables of patterns. Define one at namespace scope, from rows of literals
// (registered at the table's definition) or from a table of the same file.
class PatternTable {
public:
    struct Row {
        Row(std::string_view key, std::string_view pattern,
            std::source_location where = std::source_location::current())
            : key(key), pattern(pattern), where(where) {}
        std::string_view key;
        std::string_view pattern;
        std::source_location where;
    };

    PatternTable(std::initializer_list<Row> rows, bool exactly = false);
    // From any range of (key, pattern text) pairs, all registered at `where`.
    template <class Pairs>
    PatternTable(const Pairs& pairs, std::source_location where, bool exactly = false) {
        for (const auto& [key, pattern] : pairs) add(key, pattern, exactly, where);
    }
    PatternTable(const PatternTable&) = delete;
    PatternTable& operator=(const PatternTable&) = delete;

    // The pattern under `key`, or nullptr.
    const Pattern* find(std::string_view key) const;
    std::size_t size() const noexcept { return rows_.size(); }
    // (key, pattern) pairs in key order.
    auto begin() const noexcept { return rows_.begin(); }
    auto end() const noexcept { return rows_.end(); }

private:
    void add(std::string_view key, std::string_view pattern, bool exactly, std::source_location where);
    std::map<std::string, Pattern, std::less<>> rows_;
};

// What the registry holds of each pattern, in the order they registered.
struct Registered {
    std::string text;
    bool exactly = false;
    std::string file;
    unsigned line = 0;
};
std::vector<Registered> registered();

// The whole match followed by each group; a group that took no part is nullopt.
using Groups = std::vector<std::optional<std::string>>;

// A range in UTF-16 code units of the searched text.
struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Match {
    Range range;
    Groups groups;
};

// What every "\b" of a pattern is rewritten to before it is compiled: a
// position with a Latin word character (ASCII letters, digits, underscore,
// Latin-1 letters, Latin Extended-A/B and Additional) on exactly one side.
inline constexpr std::string_view latinWordBoundary =
    R"((?:(?<![A-Za-z0-9_\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u1E00-\u1EFF])(?=[A-Za-z0-9_\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u1E00-\u1EFF])|(?<=[A-Za-z0-9_\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u1E00-\u1EFF])(?![A-Za-z0-9_\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u024F\u1E00-\u1EFF])))";

// The compiled pattern, from the cache; nullptr when it does not compile.
std::shared_ptr<const icu::RegexPattern> cached(std::string_view pattern, bool exactly = false);

bool has(std::string_view pattern, std::string_view text, bool exactly = false);
// Every match replaced by the ICU template ("$0", "$1", "\\" escapes).
std::string replace(std::string_view pattern, std::string_view text, std::string_view templ,
                    bool exactly = false);
// Case-insensitive, as is every pattern given as text.
std::optional<Groups> first(std::string_view pattern, std::string_view text);
std::vector<Groups> all(std::string_view pattern, std::string_view text);
std::vector<Match> ranges(std::string_view pattern, std::string_view text);

// The same through a registered pattern, which carries its own mode.
std::shared_ptr<const icu::RegexPattern> cached(const Pattern& pattern);
bool has(const Pattern& pattern, std::string_view text);
std::string replace(const Pattern& pattern, std::string_view text, std::string_view templ);
std::optional<Groups> first(const Pattern& pattern, std::string_view text);
std::vector<Groups> all(const Pattern& pattern, std::string_view text);
std::vector<Match> ranges(const Pattern& pattern, std::string_view text);

// A text as a pattern that matches it literally / as a literal template.
std::string escapedPattern(std::string_view text);
std::string escapedTemplate(std::string_view text);

// How many compiled patterns the cache holds (for tests and diagnostics).
std::size_t cacheCount();
// Empties the cache (under its lock); patterns compile again when next asked.
void dropCache();

}  // namespace velmoran::Find
