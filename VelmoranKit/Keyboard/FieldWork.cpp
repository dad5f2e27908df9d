/*
 * Works a host text field through a TextTarget that may answer caret moves late, reading
 * FieldSight snapshots of the text before the caret, after it and selected. Each caret move is
 * followed by waitFor, which watches the target's answer count read just before the move and
 * accepts a sight by a caller's test or gives up. calm waits for the sight to stop changing, and
 * goBack restores a caret place by finding the old sight inside the new one. textBefore steps the
 * caret back piece by piece to gather more before-text than the field shows, then returns the
 * caret; selection uses it to recover a selection whose shown text may be cut. takeBackWatching
 * deletes in rounds and, through standingIn and truth, finds after each round where in the
 * expected text the caret stands, keeping what is gone in a shared Taking so that a stop can write
 * it back.
 */
#include "VelmoranKit/Keyboard/FieldWork.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {


bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool startsWith(std::string_view text, std::string_view head) {
    return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

std::int64_t characters(std::string_view text) { return static_cast<std::int64_t>(platform::characterCount(text)); }

// True when c is in none of the listed ranges; a carriage return is never counted as outside them,
// so a text holding one is never plain.
bool outsidePlainRanges(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x0300, 0x036F}, {0x0590, 0x17FF}, {0x1980, 0x1DFF}, {0x200B, 0x200F}, {0x2060, 0x206F},
        {0x20D0, 0x20FF}, {0xA800, 0xABFF}, {0xD7B0, 0xD7FF}, {0xFE00, 0xFE2F}, {0xE0000, 0xE0FFF},
    };
    if (c == 0x0D) return false;
    return std::none_of(std::begin(ranges), std::end(ranges),
                        [c](const auto& r) { return c >= r.first && c <= r.second; });
}

// The one scalar of a character, or nothing when it has more.
std::optional<char32_t> single(std::string_view character) {
    // A character of two or more scalars, such as a letter with a combining mark, gives nothing,
    // so plain, simple and qualifies all reject it.
    const auto scalars = platform::toUtf32(character);
    if (scalars.size() != 1) return std::nullopt;
    return scalars[0];
}

// The characters that reach may let a step stop just after: one scalar, not 0xFFFD, and outside
// the listed ranges.
bool qualifies(std::string_view character) {
    const auto c = single(character);
    return c && *c != 0xFFFD && outsidePlainRanges(*c);
}

// CRLF counts as one line-break character; any other character must be a single scalar from the
// checked set.
bool lineBreak(std::string_view character) {
    if (character == "\r\n") return true;
    const auto c = single(character);
    return c && ((*c >= 0x0A && *c <= 0x0D) || *c == 0x85 || *c == 0x2028 || *c == 0x2029);
}

// A text's letters and numbers, in order, as they stand.
std::string letters(std::string_view text) {
    std::string kept;
    for (auto character : platform::characters(text)) {
        const auto scalars = platform::toUtf32(character);
        if (scalars.empty()) continue;
        // Only the first scalar's general category is checked, so a letter followed by a combining
        // mark is kept whole, mark included; spaces and punctuation are dropped, e.g. "don't!"
        // gives "dont".
        const auto category = U_GET_GC_MASK(static_cast<UChar32>(scalars[0]));
        if (category & (U_GC_L_MASK | U_GC_N_MASK)) kept += character;
    }
    return kept;
}

std::size_t scalarCount(std::string_view text) { return platform::toUtf32(text).size(); }

// Empty when the target offers no context before the caret.
std::string beforeOf(const TextTarget& target) { return target.documentContextBeforeInput().value_or(std::string()); }

// One look of a wait: the sight (when read), the steady counter, and
// whether it is the look at once.
struct Look {
    const FieldSight& sight;
    // Looks in a row at which the answer count stood unchanged after it had left a0.
    int steady;
    bool first;
};

// The outcome of a wait: the accepted sight, or for a plain wait without
// one the calm field; nothing when a counted wait gave up.
struct Waited {
    std::optional<FieldSight> sight;
    bool counted = false;
};

// Waits after a caret move. `a0` is the answer count read just before the
// move; present means a counted wait.
platform::MainJob<Waited> waitFor(FieldWork work, std::optional<std::int64_t> a0,
                                  std::function<bool(const Look&)> accept) {
    TextTarget& target = *work.target;
    // Counted wait: at most 4 × patience looks (patience 25 with a 10 ms pause gives up to 100
    // looks, about one second), and a sight is read only once the answer count has moved off a0.
    if (a0) {
        std::int64_t value = *a0;
        std::int64_t noted = 0;
        int steady = 0;
        const int looks = 4 * work.patience;
        // The `i == 0` term gives one look even when patience is zero or negative.
        for (int i = 0; i < looks || i == 0; ++i) {
            if (i > 0) co_await platform::MainJob<>::pause(work.pause);
            // A target that gives no count keeps the last value, so such a look counts as not yet
            // answered.
            value = target.answers().value_or(value);
            if (i == 0) {
                noted = value;
            } else if (value != *a0) {
                // Example: counts 7, 7, 7 after a0 = 6 give steady 0, 1, 2; looks still at a0
                // leave steady and noted as they are.
                steady = value == noted ? steady + 1 : 0;
                noted = value;
            }
            if (value == *a0) continue;
            const FieldSight sight = FieldSight::of(target);
            if (accept(Look{sight, steady, i == 0})) co_return Waited{sight, true};
        }
        co_await platform::MainJob<>::pause(work.pause);
        // A counted wait that gives up returns no sight, after one more pause.
        co_return Waited{std::nullopt, true};
    }
    // Plain wait, used when no answer count was read: patience + 1 looks, then the calm sight, so
    // it always returns a sight.
    for (int i = 0; i <= work.patience; ++i) {
        if (i > 0) co_await platform::MainJob<>::pause(work.pause);
        const FieldSight sight = FieldSight::of(target);
        if (accept(Look{sight, 0, i == 0})) co_return Waited{sight, false};
    }
    // (co_await kept out of larger expressions: the compiler mishandles them)
    FieldSight calmed = co_await work.calm();
    co_return Waited{std::move(calmed), false};
}

// Empty when to is not past from.
std::u32string slice(const std::u32string& all, std::size_t from, std::size_t to) {
    return all.substr(from, to > from ? to - from : 0);
}

// Whether the field's scalars F can show the prefix all[0..<p].
bool matches(const std::u32string& all, const std::u32string& F, std::size_t p, bool whole) {
    // F is what the field shows before the caret; p is a caret place in all. With whole, all holds
    // everything before the caret, so F may not be longer than the prefix; otherwise only the last
    // min(p, m) scalars are compared. Example: all "hello world", F "lo", p 5 compares all[3..5) =
    // "lo" and matches.
    const std::size_t m = F.size();
    // An empty reading fits place 0, any place when not whole, and otherwise only a place just
    // after whitespace.
    if (m == 0) return p == 0 || !whole || platform::isWhitespace(all[p - 1]);
    if (p == 0) return false;
    if (whole && p < m) return false;
    const std::size_t k = std::min(p, m);
    return std::equal(all.begin() + static_cast<std::ptrdiff_t>(p - k), all.begin() + static_cast<std::ptrdiff_t>(p),
                      F.end() - static_cast<std::ptrdiff_t>(k));
}

struct Stood {
    // Lowest and highest places that match; absent when none did.
    std::optional<FieldWork::Range> range;
    std::optional<std::u32string> last;  // the field's last reading
};

// Up to three readings through truth. The first reading that fits some place in within gives the
// span of all places it fits, so an ambiguous reading keeps every candidate. A failed reading ends
// the search at once.
platform::MainJob<Stood> standingIn(FieldWork work, std::u32string all, FieldWork::Range within, bool whole) {
    Stood stood;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto seen = co_await work.truth(all);
        if (!seen) co_return stood;
        const std::u32string F = platform::toUtf32(*seen);
        stood.last = F;
        std::optional<std::size_t> low, high;
        // Places past the end of all are never tried, even if within reaches there.
        for (std::size_t p = within.first; p <= within.second && p <= all.size(); ++p) {
            if (!matches(all, F, p, whole)) continue;
            if (!low) low = p;
            high = p;
        }
        if (low) {
            stood.range = FieldWork::Range{*low, *high};
            co_return stood;
        }
    }
    co_return stood;
}

}  // namespace

// Writes the deleted text back at most once, however often stop is called.
void FieldWork::Taking::stop(TextTarget& in) {
    if (stopped_) return;
    stopped_ = true;
    if (!gone_.empty()) in.insertText(gone_);
}

// ---- reading ---------------------------------------------------------------

bool FieldWork::plain(std::string_view text) {
    // An empty text counts as plain.
    for (auto character : platform::characters(text)) {
        const auto c = single(character);
        if (!c || !outsidePlainRanges(*c)) return false;
    }
    return true;
}

bool FieldWork::simple(std::string_view text) {
    for (auto character : platform::characters(text)) {
        const auto c = single(character);
        if (!c) return false;
        // Scalars in these two spans pass even where they fall in a listed range; a multi-scalar
        // character or a carriage return still fails.
        const bool script = (*c >= 0x0590 && *c <= 0x08FF) || (*c >= 0x10A0 && *c <= 0x10FF);
        if (!script && !outsidePlainRanges(*c)) return false;
    }
    return true;
}

std::string FieldWork::reach(std::string_view shown) {
    // Short text that starts with a qualifying character is moved over whole, e.g. "abc" gives
    // "abc". Otherwise the step ends just after the first qualifying character among the first 80,
    // so "x" followed by 300 more units gives everything after the "x".
    if (platform::utf16Length(shown) <= 249) {
        if (shown.empty() || qualifies(platform::prefixCharacters(shown, 1))) return std::string(shown);
    }
    std::size_t offset = 0;
    int seen = 0;
    for (auto character : platform::characters(shown)) {
        offset += character.size();
        if (qualifies(character)) return std::string(shown.substr(offset));
        if (++seen == 80) break;
    }
    // When none of those 80 qualify, everything but the first character is moved over.
    return std::string(shown.substr(platform::prefixCharacters(shown, 1).size()));
}

bool FieldWork::same(const FieldSight& a, const FieldSight& b) {
    // Each side must be empty in both sights or in neither; then the shorter before must end the
    // longer and the shorter after must begin the longer, as for "abc|de" and "bc|d".
    if (a.before.empty() != b.before.empty() || a.after.empty() != b.after.empty()) return false;
    const std::size_t m = std::min(a.before.size(), b.before.size());
    if (a.before.substr(a.before.size() - m) != b.before.substr(b.before.size() - m)) return false;
    const std::size_t m2 = std::min(a.after.size(), b.after.size());
    return a.after.substr(0, m2) == b.after.substr(0, m2);
}

std::optional<std::int64_t> FieldWork::distance(const FieldSight& now, const FieldSight& sight) {
    const std::u16string nowBefore = platform::toUtf16(now.before);
    const std::u16string hay = nowBefore + platform::toUtf16(now.after);
    const std::u16string before = platform::toUtf16(sight.before);
    const std::u16string after = platform::toUtf16(sight.after);
    // The needle takes up to 40 UTF-16 units on each side of the old caret; b marks the old caret
    // inside it.
    const std::size_t b = std::min<std::size_t>(40, before.size());
    const std::u16string needle = before.substr(before.size() - b) + after.substr(0, 40);
    if (needle.empty() || needle.size() > hay.size()) return std::nullopt;
    const auto first = hay.find(needle);
    if (first == std::u16string::npos) return std::nullopt;
    // A second hit, overlaps included, makes the place ambiguous, so no distance is given.
    if (hay.find(needle, first + 1) != std::u16string::npos) return std::nullopt;
    // Example: now "hello |world", old sight "he|llo": the needle "hello" is at 0 and b is 2, so 2
    // − 6 = −4 moves the caret back four units.
    return static_cast<std::int64_t>(first + b) - static_cast<std::int64_t>(nowBefore.size());
}

FieldWork::Job<FieldSight> FieldWork::calm() const {
    const FieldWork work = *this;
    FieldSight s = FieldSight::of(*work.target);
    const int rounds = 4 * work.patience;
    if (rounds <= 0) co_return s;
    // Settled means needed unchanged looks in a row: patience 25 needs 8 of at most 100 looks, and
    // patience up to 8 needs 2. When it never settles, the last sight is returned.
    const int needed = work.patience > 8 ? work.patience / 3 : 2;
    int still = 0;
    for (int i = 0; i < rounds && still < needed; ++i) {
        co_await platform::MainJob<>::pause(work.pause);
        FieldSight n = FieldSight::of(*work.target);
        still = n == s ? still + 1 : 0;
        s = std::move(n);
    }
    co_return s;
}

FieldWork::Job<> FieldWork::goBack(FieldSight sight, std::int64_t count) const {
    const FieldWork work = *this;
    // A count below 1 means no step was taken, so nothing is moved.
    if (count < 1) co_return;
    TextTarget& target = *work.target;
    int tries = 0;
    std::optional<std::int64_t> a0 = target.answers();
    target.moveCursor(count);
    while (true) {
        // Accepts the sight being sought, or an answer count that stood still for more than four
        // looks after the first.
        Waited waited = co_await waitFor(work, a0, [&sight](const Look& look) {
            return same(look.sight, sight) || (!look.first && look.steady > 4);
        });
        // A counted wait that gave up leaves the caret where it is.
        if (!waited.sight) co_return;
        FieldSight now = std::move(*waited.sight);
        if (same(now, sight)) {
            // A matching sight is checked again once calm, since the field may still be changing.
            now = co_await work.calm();
            if (same(now, sight)) co_return;
        }
        const auto d = distance(now, sight);
        // Stops when the old place isn't found exactly once, is already reached, or after three
        // corrections.
        if (!d || *d == 0 || tries == 3) co_return;
        ++tries;
        a0 = target.answers();
        target.moveCursor(*d);
    }
}

namespace {

// One step back over what the field shows: the piece R, its length k in the
// measure in use, and the bytes E the before-text keeps.
struct Step {
    std::string R;
    std::int64_t k = 0;
    // E is the byte length of the text before R, which the field must go on showing after the
    // step.
    std::size_t E = 0;
    std::size_t kept = 0;  // characters of the shown text before R

    void take(const std::string& P, bool byCharacters) {
        R = FieldWork::reach(P);
        // k is counted in characters once the reading has switched measure, otherwise in UTF-16
        // units, and it is what moveCursor is given.
        k = byCharacters ? characters(R) : static_cast<std::int64_t>(platform::utf16Length(R));
        E = P.size() - R.size();
        kept = static_cast<std::size_t>(characters(P) - characters(R));
    }
    bool lands(const FieldSight& S) const {
        // The step has landed when the field's after-text and R begin alike, one a prefix of the
        // other; with nothing after the caret, only an R that starts with a line break counts as
        // landed.
        if (!S.after.empty()) return startsWith(R, S.after) || startsWith(S.after, R);
        return lineBreak(platform::prefixCharacters(R, 1));
    }
    // More bytes than E before the caret means the field now shows text that was out of sight.
    bool showsMore(const FieldSight& S) const { return S.before.size() > E; }
    std::function<bool(const Look&)> acceptor() const {
        return [self = *this](const Look& look) {
            return (self.lands(look.sight) && self.showsMore(look.sight)) || (!look.first && look.steady > 4);
        };
    }
};

}  // namespace

FieldWork::Job<FieldWork::Reading> FieldWork::textBefore(std::int64_t limit) const {
    const FieldWork work = *this;
    TextTarget& target = *work.target;
    const FieldSight s0 = FieldSight::of(target);
    // A field that isn't remote shows its whole before-text, so no stepping is done.
    if (!target.isRemote()) co_return Reading{s0.before, true};
    if (s0.before.empty()) co_return Reading{"", true};
    // With a selection, or enough text already, the shown before-text is returned unstepped and
    // marked not whole.
    if (!s0.selected.empty() || characters(s0.before) >= limit) co_return Reading{s0.before, false};

    std::string G = s0.before;
    FieldSight c = s0;
    // M totals the moves made, so they can all be undone at the end; G is the gathered text and c
    // the sight the next step starts from.
    std::int64_t M = 0;
    bool switched = false;
    bool whole = false;
    // Kept outside the loop: the steps end it with break and continue.
    Step step;
    Waited waited;
    FieldSight S;
    bool going = true;
    while (going) {
        going = false;
        step.take(c.before, switched);
        // A piece that moves over nothing cannot reach the field's start.
        if (step.R.empty()) break;
        const auto a0 = target.answers();
        target.moveCursor(-step.k);
        waited = co_await waitFor(work, a0, step.acceptor());
        // Gave up: the move is undone and reading ends with what is gathered.
        if (!waited.sight) {
            target.moveCursor(step.k);
            break;
        }
        S = *waited.sight;
        if (step.lands(S)) {
            M += step.k;
            if (step.showsMore(S)) {
                // The new sight replaces the first kept characters of G, which it shows again.
                // Example: c.before "abc" is stepped over whole (kept 0), and S.before "def "
                // gives G "def abc".
                G = S.before + G.substr(platform::characterOffset(G, step.kept));
                c = S;
                going = characters(G) < limit;
            } else {
                // No new text: the reading is whole only when the before-text is exactly what
                // stayed; going is false here, so the loop ends.
                whole = S.before.size() == step.E;
            }
            continue;
        }
        // Missed landing: the caret is returned to sight c before any retry.
        if (!same(S, c)) co_await work.goBack(c, step.k);
        // When R's UTF-16 length differs from its character count, the step is tried once more,
        // counted in characters.
        if (!switched && step.k != characters(step.R)) {
            if (characters(G) >= limit) break;
            switched = true;
            going = true;
        }
    }
    // Returns the caret by the total moved.
    co_await work.goBack(s0, M);
    co_return Reading{G, whole};
}

// ---- what an insert made, and taking back ---------------------------------

bool FieldWork::stands(std::string_view text) const {
    // An empty text, or a field with a selection, never stands.
    if (text.empty() || target->hasSelection()) return false;
    const std::string B = beforeOf(*target);
    // With B shorter than text, a remote field may show just the tail, so a text that ends with B
    // is enough; otherwise B must end with text.
    if (B.size() < text.size()) return target->isRemote() && !B.empty() && endsWith(text, B);
    return endsWith(B, text) || std::string_view(B).substr(B.size() - text.size()) == text;
}

FieldWork::Job<std::optional<std::string>> FieldWork::made(std::string of, std::string after) const {
    const FieldWork work = *this;
    const FieldSight calmed = co_await work.calm();
    const std::string B = calmed.before;
    // The text still stands as inserted, so there is no changed form to report.
    if (work.stands(of)) co_return std::nullopt;
    std::string candidate;
    if (!after.empty()) {
        // The last 30 characters of after mark where the insert began; their last hit in the calm
        // before-text is used.
        const std::string_view key = platform::suffixCharacters(after, 30);
        const auto hit = B.rfind(key);
        if (hit == std::string::npos) co_return std::nullopt;
        candidate = B.substr(hit + key.size());
    } else {
        // Without after, the whole before-text is the candidate, and only when it is at most 289
        // UTF-16 units.
        if (platform::utf16Length(B) > 289) co_return std::nullopt;
        candidate = B;
    }
    // Accepted only when the letters and numbers are unchanged: of "dont" with the field showing
    // "don't" gives "don't".
    if (candidate.empty() || letters(candidate) != letters(of)) co_return std::nullopt;
    co_return candidate;
}

bool FieldWork::takeBack(std::string_view text) const {
    TextTarget& field = *target;
    if (plain(text)) {
        // Plain text: one delete per character, with no check of what the field did.
        for (auto n = platform::characterCount(text); n > 0; --n) field.deleteBackward();
        return true;
    }
    if (field.isRemote()) return false;
    // Otherwise deletes one at a time and measures the scalars gone; a delete that takes more than
    // remains is followed by writing the surplus back.
    std::int64_t remaining = static_cast<std::int64_t>(scalarCount(text));
    if (remaining < 1) return true;
    bool removedAny = false;
    while (remaining > 0) {
        const std::u32string earlier = platform::toUtf32(beforeOf(field));
        field.deleteBackward();
        const auto h = static_cast<std::int64_t>(earlier.size());
        const auto g = static_cast<std::int64_t>(scalarCount(beforeOf(field)));
        const std::int64_t removed = h - g;
        // A field that removed nothing at all has taken nothing back.
        if (removed < 1) return removedAny;
        removedAny = true;
        if (removed > remaining) {
            // Example: text is one combining mark, and the field shows "ae" plus that mark (3
            // scalars) before the caret; a delete leaves "a" (1), removed 2 > 1, so earlier[1..2)
            // = "e" is written back.
            field.insertText(platform::fromUtf32(slice(earlier, static_cast<std::size_t>(g),
                                                       static_cast<std::size_t>(h - remaining))));
        }
        remaining -= removed;
    }
    return true;
}

FieldWork::Job<std::optional<std::string>> FieldWork::truth(std::u32string all) const {
    const FieldWork work = *this;
    TextTarget& target = *work.target;
    const FieldSight sight0 = co_await work.calm();
    const auto a0 = target.answers();
    // Without an answer count, or when all holds a scalar above 0xFFFF, the calm before-text is
    // returned with no caret move.
    if (!a0 || std::any_of(all.begin(), all.end(), [](char32_t c) { return c > 0xFFFF; })) co_return sight0.before;
    // Otherwise the caret goes back one and then forward one, and the reading taken after the
    // return is the answer.
    target.moveCursor(-1);
    auto settled = [](const Look& look) { return look.steady > 4; };
    Waited back = co_await waitFor(work, a0, settled);
    if (!back.sight) {
        // No answer to the back move: with nothing before the caret the answer is empty text;
        // otherwise the move is undone and no reading is given.
        if (sight0.before.empty()) co_return std::string();
        target.moveCursor(1);
        co_return std::nullopt;
    }
    // An unchanged after-text means the back move did nothing, so that reading is already at the
    // caret's place.
    if (back.sight->after == sight0.after) co_return back.sight->before;
    const auto a1 = target.answers();
    target.moveCursor(1);
    if (a1) {
        Waited forth = co_await waitFor(work, a1, settled);
        if (!forth.sight) co_return std::nullopt;
        co_return forth.sight->before;
    }
    // Without a count for the forward move, a plain wait that accepts nothing runs out and gives
    // the calm sight.
    Waited forth = co_await waitFor(work, std::nullopt, [](const Look&) { return false; });
    co_return forth.sight->before;
}

FieldWork::Job<std::optional<FieldWork::Range>> FieldWork::standing(std::u32string all, Range within,
                                                                   bool whole) const {
    const Stood stood = co_await standingIn(*this, std::move(all), within, whole);
    co_return stood.range;
}

FieldWork::Job<bool> FieldWork::takeBackWatching(std::string text, std::string after, bool whole,
                                                 std::shared_ptr<Taking> taking) const {
    const FieldWork work = *this;
    TextTarget& target = *work.target;
    // all is after followed by text; n marks where text starts in it, and N its end, where the
    // caret should stand at first.
    const std::u32string all = platform::toUtf32(after + text);
    const std::size_t n = scalarCount(after);
    const std::size_t N = all.size();
    // seamJoins when the last scalar of after and the first of text make one character, so a
    // delete at the seam may take part of after too.
    const bool seamJoins = n >= 1 && n < N && platform::characterCount(platform::fromUtf32(all.substr(n - 1, 2))) == 1;
    Stood stood = co_await standingIn(work, all, Range{N, N}, whole);
    if (!stood.range) co_return false;
    Range r = *stood.range;
    // Each round deletes back toward n, at most as many scalars as the field shows before the
    // caret (at least one), then finds the caret again.
    while (n < r.first && !taking->stopped()) {
        const std::size_t c = std::max<std::size_t>(1, scalarCount(beforeOf(target)));
        // Example: r.first 20, n 5, field showing 6 scalars: t = 20 − min(15, 6) = 14.
        const std::size_t t = r.first - std::min(r.first - n, c);
        const std::size_t d = platform::characterCount(platform::fromUtf32(slice(all, t, r.first)));
        for (std::size_t i = 0; i < d; ++i) target.deleteBackward();
        // gone holds all from t on, so a stop writes back everything past the caret's new place.
        taking->setGone(platform::fromUtf32(all.substr(t)));
        // At a joined seam the search reaches up to 8 scalars further back, since the delete may
        // have taken part of after.
        const std::size_t lower = seamJoins && t == n ? (t >= 8 ? t - 8 : 0) : t;
        const std::size_t upper = std::max(r.second >= d ? r.second - d : 0, lower);
        const std::size_t upperBefore = r.second;
        stood = co_await standingIn(work, all, Range{lower, upper}, whole);
        if (!stood.range) {
            if (!taking->stopped()) {
                // Put back only what the field shows gone: a host that
                // ignored the deletions still holds the text.
                std::optional<std::size_t> standsAt;
                if (stood.last) {
                    // From upperBefore down to 0, the highest place the last reading fits is where
                    // the field still stands.
                    for (std::size_t p = upperBefore + 1; p-- > 0;) {
                        if (matches(all, *stood.last, p, whole)) {
                            standsAt = p;
                            break;
                        }
                    }
                }
                const std::string back = standsAt ? platform::fromUtf32(all.substr(*standsAt)) : taking->gone();
                if (!back.empty()) target.insertText(back);
            }
            co_return false;
        }
        r = *stood.range;
        taking->setGone(platform::fromUtf32(all.substr(r.second)));
    }
    if (taking->stopped()) co_return false;
    // A caret found inside after, as can happen at a joined seam, gets the lost part of after
    // written back: with after "e" and text one combining mark, a caret found at 0 writes "e"
    // back.
    if (r.second < n) target.insertText(platform::fromUtf32(slice(all, r.second, n)));
    co_return true;
}

std::optional<std::size_t> FieldWork::start(std::string_view of, std::string_view after, const Reading& in) {
    std::string_view head = of;
    std::string_view tail;
    // A double space splits the shown selection into a head and a tail, and the reading must end
    // with the trimmed tail.
    if (const auto pair = of.find("  "); pair != std::string_view::npos) {
        head = of.substr(0, pair);
        tail = platform::trimWhitespaceAndNewlines(of.substr(pair + 2));
    }
    if (!endsWith(platform::trimWhitespaceAndNewlines(in.text), tail)) return std::nullopt;
    if (!after.empty()) {
        // after plus head must occur exactly once in the reading, and the selection begins right
        // after after. Example: of "Hello  end", after "x ", reading "x Hello big end" gives 2.
        const std::string sought = std::string(after) + std::string(head);
        const auto hit = in.text.find(sought);
        if (hit == std::string::npos) return std::nullopt;
        const std::size_t next = hit + platform::prefixCharacters(std::string_view(in.text).substr(hit), 1).size();
        // The repeat search starts one character past the hit, so overlapping repeats count too.
        if (in.text.find(sought, next) != std::string::npos) return std::nullopt;
        return hit + after.size();
    }
    // Without after, only a whole reading that begins with head places the selection at 0.
    if (in.whole && startsWith(in.text, head)) return 0;
    return std::nullopt;
}

// ---- selections ------------------------------------------------------------

bool FieldWork::showsAll(std::string_view selected) {
    // A double space, or more than 1000 UTF-16 units, marks a shown selection as possibly
    // incomplete.
    return selected.find("  ") == std::string_view::npos && platform::utf16Length(selected) <= 1000;
}

FieldWork::Job<bool> FieldWork::letGoOfSelection() const {
    const FieldWork work = *this;
    TextTarget& target = *work.target;
    if (!target.hasSelection()) co_return true;
    const FieldSight s = FieldSight::of(target);
    // expected is the selection's end with its last character dropped; the before-text accepted
    // after the back move must end it.
    const std::string whole = s.before + s.selected;
    const std::string expected = whole.substr(0, whole.size() - platform::suffixCharacters(whole, 1).size());

    auto a0 = target.answers();
    target.moveCursor(-1);
    Waited back = co_await waitFor(work, a0, [&expected](const Look& look) {
        if (look.steady > 4 && !look.first) return true;
        return look.sight.selected.empty() && !look.sight.before.empty() && endsWith(expected, look.sight.before);
    });
    // Still a selection, or no answer: letting go failed.
    if (!back.sight || !back.sight->selected.empty()) co_return false;

    a0 = target.answers();
    target.moveCursor(1);
    Waited forth = co_await waitFor(work, a0, [](const Look& look) { return !look.first && look.steady > 4; });
    if (!forth.sight || !forth.sight->selected.empty()) co_return false;
    const std::string& now = forth.sight->after;
    // The forward move must bring back the original after-text, one a prefix of the other, or both
    // must be empty.
    if (now.empty() || s.after.empty()) co_return now.empty() && s.after.empty();
    co_return startsWith(now, s.after) || startsWith(s.after, now);
}

FieldWork::Job<std::optional<FieldWork::Selection>> FieldWork::selection(std::int64_t limit) const {
    const FieldWork work = *this;
    const FieldSight s = FieldSight::of(*work.target);
    // A complete shown selection is returned as it stands, still selected.
    if (showsAll(s.selected)) co_return Selection{s.selected, s.before, true};
    const bool letGo = co_await work.letGoOfSelection();
    if (!letGo) co_return std::nullopt;
    // start must find the text before the selection too, so the read goes 600 characters past
    // limit.
    const Reading r = co_await work.textBefore(limit + 600);
    const auto i = start(s.selected, s.before, r);
    if (!i) co_return std::nullopt;
    std::string t = r.text.substr(*i);
    // A selection longer than limit characters gives nothing.
    if (characters(t) > limit) co_return std::nullopt;
    // still is false here, because the selection was let go of.
    co_return Selection{std::move(t), r.text.substr(0, *i), false};
}

}  // namespace velmoran
