/*
 * Runs the kit's registered regular expressions over one text many times through matchers kept per
 * thread, and gives a text cheap byte-level cues that tell when a pattern cannot match. A `Text`
 * converts its UTF-8 to UTF-16 on first use. Each search takes a `Lease` on the pattern's kept
 * matcher, which points the matcher at those units, caps its run time and lets go of the text when
 * the search ends. The `...At` searches try the engine only where a listed word starts. `Cues`
 * keeps the lower-cased bytes, byte pairs and scripts of a text so that gates can turn a pattern
 * away with plain searches.
 */
#include "VelmoranKit/Text/DateScan.hpp"

#include <memory>
#include <unordered_map>

#include <unicode/regex.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Utf8.hpp"

namespace velmoran::DateScan {

namespace {

// The same budget as every other search of the kit: runaway backtracking
// ends as "no match" within a fraction of a second on short texts.
constexpr int32_t baseTimeLimit = 1000;
// The budget grows by one tick per 128 UTF-16 units: a text of 1,280 units gets 1000 + 10 = 1010.
constexpr int32_t unitsPerExtraTick = 128;

icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// One pattern's compiled form and its reusable matcher on one thread; `busy` is true while a lease
// holds that matcher.
struct Kept {
    std::shared_ptr<const icu::RegexPattern> compiled;
    std::unique_ptr<icu::RegexMatcher> matcher;
    bool busy = false;
};

// A matcher set to `input` for the length of one search, then let go of the
// input again. A search never runs inside another search of the same
// pattern; if one ever did, it gets a matcher of its own.
class Lease {
public:
    Lease(const Find::Pattern& pattern, const icu::UnicodeString& input) {
        if (input.isBogus()) return;
        // Keyed by the pattern's address, so a pattern must stay at one place for as long as
        // searches use it; entries are never removed.
        thread_local std::unordered_map<const Find::Pattern*, Kept> kept;
        Kept& k = kept[&pattern];
        if (!k.compiled) {
            // If the pattern cannot be compiled, the lease has no matcher and every search through
            // it finds nothing.
            k.compiled = Find::cached(pattern.text(), pattern.exactly());
            if (!k.compiled) return;
        }
        UErrorCode status = U_ZERO_ERROR;
        // A nested search of the same pattern gets a fresh matcher owned by the lease, leaving the
        // kept one and its busy flag to the outer search.
        if (k.busy) {
            own_.reset(k.compiled->matcher(status));
            if (U_FAILURE(status)) own_.reset();
            matcher_ = own_.get();
        } else {
            if (!k.matcher) {
                k.matcher.reset(k.compiled->matcher(status));
                if (U_FAILURE(status)) k.matcher.reset();
            }
            matcher_ = k.matcher.get();
            if (matcher_ != nullptr) {
                busy_ = &k.busy;
                k.busy = true;
            }
        }
        if (matcher_ == nullptr) return;
        status = U_ZERO_ERROR;
        matcher_->reset(input);
        // A failed time limit leaves the lease without a matcher, so the search reports nothing
        // rather than running without a cap; when the kept matcher was taken, the destructor still
        // clears its busy flag.
        matcher_->setTimeLimit(baseTimeLimit + input.length() / unitsPerExtraTick, status);
        if (U_FAILURE(status)) matcher_ = nullptr;
    }
    ~Lease() {
        if (busy_ != nullptr) {
            static const icu::UnicodeString nothing;
            // Pointing the kept matcher at an empty string keeps it from referring to the caller's
            // text after the lease ends, since an ICU matcher reads its input in place rather than
            // copying it.
            if (matcher_ != nullptr) matcher_->reset(nothing);
            *busy_ = false;
        }
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    icu::RegexMatcher* get() const { return matcher_; }

    // The next match; a time-out or stack overflow of the engine ends the search.
    bool next() {
        UErrorCode status = U_ZERO_ERROR;
        // A time-out or stack overflow sets a failing status, and the search then ends as though
        // nothing more matched.
        const bool found = matcher_->find(status);
        return found && U_SUCCESS(status);
    }

private:
    icu::RegexMatcher* matcher_ = nullptr;
    std::unique_ptr<icu::RegexMatcher> own_;
    bool* busy_ = nullptr;
};

std::string utf8(const icu::UnicodeString& s, int32_t start, int32_t end) {
    std::string out;
    s.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

// Group 0 is the whole match; a group that took no part in the match has start -1 and becomes
// nullopt, so the list always has groupCount() + 1 entries.
Find::Groups groupsOf(const icu::RegexMatcher& m, const icu::UnicodeString& input) {
    const int32_t count = m.groupCount();
    Find::Groups groups;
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

// Code points whose Unicode full case folding yields ASCII letters, such as ß to "ss" and the
// Kelvin sign to "k"; a case-insensitive engine can match these where a plain lower-case byte
// search cannot.
bool foldsIntoAscii(char32_t c) {
    return c == 0xDF || c == 0x130 || c == 0x149 || c == 0x17F || c == 0x1F0 || (c >= 0x1E96 && c <= 0x1E9A) ||
           c == 0x1E9E || c == 0x212A || (c >= 0xFB00 && c <= 0xFB06);
}

}  // namespace

// Converted once and kept in the mutable members, so many searches of one text share one UTF-16
// copy; a text that is never searched is never converted.
const icu::UnicodeString& Text::units() const {
    if (!converted_) {
        units_ = utf16(utf8_);
        converted_ = true;
    }
    return units_;
}

std::string_view lastCharacters(std::string_view text, std::size_t n) {
    // Every character takes at least one byte.
    if (text.size() <= n) return text;
    return platform::suffixCharacters(text, n);
}

bool has(const Find::Pattern& pattern, const Text& text) {
    Lease m(pattern, text.units());
    return m.get() != nullptr && m.next();
}

// Only the groups of the leftmost match are returned; later matches are not searched for.
std::optional<Find::Groups> first(const Find::Pattern& pattern, const Text& text) {
    Lease m(pattern, text.units());
    if (m.get() == nullptr || !m.next()) return std::nullopt;
    return groupsOf(*m.get(), text.units());
}

std::vector<Find::Groups> all(const Find::Pattern& pattern, const Text& text) {
    std::vector<Find::Groups> found;
    Lease m(pattern, text.units());
    if (m.get() == nullptr) return found;
    while (m.next()) found.push_back(groupsOf(*m.get(), text.units()));
    return found;
}

// Offsets in each range are UTF-16 code units of `text.units()`, not UTF-8 bytes of `text.utf8()`.
std::vector<Find::Match> ranges(const Find::Pattern& pattern, const Text& text) {
    std::vector<Find::Match> found;
    Lease m(pattern, text.units());
    if (m.get() == nullptr) return found;
    while (m.next()) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t start = m.get()->start(status);
        const int32_t end = m.get()->end(status);
        if (U_FAILURE(status)) break;
        found.push_back(Find::Match{Find::Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)},
                                    groupsOf(*m.get(), text.units())});
    }
    return found;
}

namespace {

// The matches that begin at the places `words` names, left to right; only
// the first when `one`.
std::vector<Find::Match> matchesAt(const Find::Pattern& pattern, const Text& text, std::string_view words, bool one) {
    std::vector<Find::Match> found;
    const icu::UnicodeString& u = text.units();
    const int32_t n = u.length();
    std::vector<int32_t> starts;
    // A position not right after an ASCII letter, digit or underscore becomes a candidate if the
    // text there equals one of the words, with ASCII upper-case letters folded down; the words
    // must therefore be lower-case ASCII, and the first word that fits is enough.
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
            const char16_t p = u[i - 1];
            if ((p >= 'a' && p <= 'z') || (p >= 'A' && p <= 'Z') || (p >= '0' && p <= '9') || p == '_') continue;
        }
        std::string_view rest = words;
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            const std::string_view w = rest.substr(0, bar);
            bool same = static_cast<std::size_t>(n - i) >= w.size();
            for (std::size_t k = 0; same && k < w.size(); ++k) {
                char16_t c = u[i + static_cast<int32_t>(k)];
                if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
                same = c == static_cast<char16_t>(w[k]);
            }
            if (same) {
                starts.push_back(i);
                break;
            }
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
    }
    if (starts.empty()) return found;
    Lease m(pattern, u);
    icu::RegexMatcher* matcher = m.get();
    if (matcher == nullptr) return found;
    // The engine sees the whole text around each place it tries, as a
    // search from the start would.
    matcher->useTransparentBounds(true);
    // With anchoring bounds off, "^" and "$" do not match at the edges of the region, only at the
    // text's own edges.
    matcher->useAnchoringBounds(false);
    int32_t last = 0;
    for (const int32_t at : starts) {
        // Starts inside the previous match are skipped, so matches never overlap, as with a search
        // from the left; after an empty match the next start must lie at least one unit further
        // on.
        if (at < last) continue;
        UErrorCode status = U_ZERO_ERROR;
        // The region runs from the candidate to the end of the text, and lookingAt requires the
        // match to begin exactly at the candidate.
        matcher->region(at, n, status);
        if (U_FAILURE(status)) break;
        const bool hit = matcher->lookingAt(status);
        if (U_FAILURE(status)) break;  // a time-out ends the search as "no more matches"
        if (!hit) continue;
        const int32_t start = matcher->start(status);
        const int32_t end = matcher->end(status);
        if (U_FAILURE(status)) break;
        found.push_back(Find::Match{Find::Range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)},
                                    groupsOf(*matcher, u)});
        last = end > start ? end : end + 1;
        if (one) break;
    }
    // The matcher is kept for later searches of this pattern on this thread, which expect the
    // default bounds, so they are put back before returning; a break out of the loop also reaches
    // this.
    matcher->useTransparentBounds(false);
    matcher->useAnchoringBounds(true);
    return found;
}

}  // namespace

std::vector<Find::Match> rangesAt(const Find::Pattern& pattern, const Text& text, std::string_view words) {
    return matchesAt(pattern, text, words, false);
}

bool hasAt(const Find::Pattern& pattern, const Text& text, std::string_view words) {
    return !matchesAt(pattern, text, words, true).empty();
}

std::optional<Find::Groups> firstAt(const Find::Pattern& pattern, const Text& text, std::string_view words) {
    std::vector<Find::Match> found = matchesAt(pattern, text, words, true);
    if (found.empty()) return std::nullopt;
    return std::move(found.front().groups);
}

std::string replace(const Find::Pattern& pattern, const Text& text, std::string_view templ) {
    Lease m(pattern, text.units());
    if (m.get() == nullptr || !m.next()) return text.utf8();
    const icu::UnicodeString replacement = utf16(templ);
    icu::UnicodeString out;
    // Each appendReplacement adds the text since the previous match and then the expanded
    // template; appendTail afterwards adds what follows the last match.
    do {
        UErrorCode status = U_ZERO_ERROR;
        m.get()->appendReplacement(out, replacement, status);
        // A broken template ("$9" with no ninth group, a trailing "$") changes nothing.
        if (U_FAILURE(status)) return text.utf8();
    } while (m.next());
    m.get()->appendTail(out);
    std::string result;
    out.toUTF8String(result);
    return result;
}

// Each of these builds a `Text` that lives for one call, so its UTF-16 form is made and dropped
// per call.
bool has(const Find::Pattern& pattern, std::string_view text) { return has(pattern, Text(text)); }
std::optional<Find::Groups> first(const Find::Pattern& pattern, std::string_view text) {
    return first(pattern, Text(text));
}
std::vector<Find::Groups> all(const Find::Pattern& pattern, std::string_view text) { return all(pattern, Text(text)); }
std::string replace(const Find::Pattern& pattern, std::string_view text, std::string_view templ) {
    return replace(pattern, Text(text), templ);
}

namespace {

// Folds a pair of bytes into 12 bits; different pairs can share a bit, which only lets more words
// through, never fewer. For "ab": (97 << 5) ^ 98 = 3104 ^ 98 = 3138.
std::size_t pairIndex(unsigned char a, unsigned char b) { return ((static_cast<std::size_t>(a) << 5) ^ b) & 4095; }

}  // namespace

// Only ASCII upper-case letters are lowered; every other byte, Hangul and kana included, is kept
// as it is.
void Cues::reset(std::string_view text) {
    folded_.assign(text);
    bytes_.reset();
    pairs_.reset();
    hangul_ = latin_ = digit_ = japanese_ = foldsToAscii_ = false;
    unsigned char before = 0;
    for (std::size_t i = 0; i < folded_.size(); ++i) {
        auto b = static_cast<unsigned char>(folded_[i]);
        if (b >= 'A' && b <= 'Z') {
            b = static_cast<unsigned char>(b + 32);
            folded_[i] = static_cast<char>(b);
        }
        bytes_.set(b);
        // Pairs are taken across character boundaries too, so every adjacent byte pair of any word
        // the folded text holds is recorded.
        if (i > 0) pairs_.set(pairIndex(before, b));
        before = b;
    }
    for (std::size_t i = 0; i < folded_.size();) {
        const auto lead = static_cast<unsigned char>(folded_[i]);
        if (lead < 0x80) {
            if (lead >= 'a' && lead <= 'z') latin_ = true;
            if (lead >= '0' && lead <= '9') digit_ = true;
            ++i;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = platform::Utf8::next(folded_, i);
        // A replacement character that was not literally written as the three bytes of U+FFFD
        // means the decoder met ill-formed bytes.
        if (c == platform::Utf8::replacement && folded_.compare(start, i - start, "\xEF\xBF\xBD") != 0) {
            // Ill-formed bytes: whatever the engine makes of them, leave the gates open.
            foldsToAscii_ = true;
            continue;
        }
        if (c >= 0xAC00 && c <= 0xD7A3) hangul_ = true;
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF)) japanese_ = true;
        // The long s and the Kelvin sign match Latin letters case-insensitively, so they count as
        // Latin.
        if (c == 0x17F || c == 0x212A) latin_ = true;
        if (foldsIntoAscii(c)) foldsToAscii_ = true;
    }
}

// An empty word always may hold; otherwise its first byte and each adjacent byte pair must have
// been recorded by `reset`.
bool Cues::mayHold(std::string_view word) const {
    if (word.empty()) return true;
    if (!bytes_.test(static_cast<unsigned char>(word[0]))) return false;
    for (std::size_t k = 1; k < word.size(); ++k) {
        if (!pairs_.test(pairIndex(static_cast<unsigned char>(word[k - 1]), static_cast<unsigned char>(word[k])))) {
            return false;
        }
    }
    return true;
}

bool Cues::may(std::string_view need) const {
    // Once the text holds a character that folds into ASCII, a byte search can miss what the
    // engine finds, so every gate opens.
    if (foldsToAscii_) return true;
    while (!need.empty()) {
        const std::size_t bar = need.find('|');
        const std::string_view word = need.substr(0, bar);
        // The bit tests come first because they turn most words away without scanning the text;
        // the substring search then confirms. ASCII letters in `need` must be lower-case to be
        // found in the folded text.
        if (mayHold(word) && folded_.find(word) != std::string::npos) return true;
        if (bar == std::string_view::npos) break;
        need.remove_prefix(bar + 1);
    }
    return false;
}

}  // namespace velmoran::DateScan

namespace velmoran::DateScan {

bool Cues::mayWord(std::string_view need) const {
    if (foldsToAscii_) return true;
    const auto wordByte = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    while (!need.empty()) {
        const std::size_t bar = need.find('|');
        const std::string_view word = need.substr(0, bar);
        if (!mayHold(word)) {
            if (bar == std::string_view::npos) break;
            need.remove_prefix(bar + 1);
            continue;
        }
        // Every occurrence is checked, not only the first: in "xday day" the "day" after 'x' fails
        // and the one after the space passes. A byte outside ASCII before the word counts as a
        // boundary, so the gate stays open there.
        for (std::size_t at = folded_.find(word); at != std::string::npos; at = folded_.find(word, at + 1)) {
            if (at == 0 || !wordByte(folded_[at - 1])) return true;
        }
        if (bar == std::string_view::npos) break;
        need.remove_prefix(bar + 1);
    }
    return false;
}

}  // namespace velmoran::DateScan
