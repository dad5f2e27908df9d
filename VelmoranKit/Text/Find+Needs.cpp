// What a pattern's every match must contain, read from the pattern's text.
// The engine tries a match at every position of a text when a pattern opens
// with a look-around (every "\b" is one), so a pattern that is absent from a
// long text costs a full scan; a plain substring search for a text that every
// match must hold proves most of those scans pointless for a fraction of
// their cost. The reader only ever answers what it can prove: anything it
// does not know (inline flags, quoted runs, an odd class) leaves the pattern
// without needs, and then every search runs as before.
#include <algorithm>
#include <cstddef>
#include <optional>

#include "VelmoranKit/Text/Find+Needs.hpp"

namespace velmoran::Find {

namespace {

// More texts to look for than this costs more than the scan they would spare.
constexpr std::size_t mostNeeds = 24;

using Needs = std::vector<std::string>;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The fewer texts the better (each is one search), then the longer its
// shortest text (the rarer it is).
bool better(const Needs& a, const Needs& b) {
    if (a.empty()) return false;
    if (b.empty()) return true;
    if (a.size() != b.size()) return a.size() < b.size();
    const auto shortest = [](const Needs& n) {
        std::size_t s = n.front().size();
        for (const auto& t : n) s = std::min(s, t.size());
        return s;
    };
    return shortest(a) > shortest(b);
}

class Reader {
public:
    Reader(std::string_view pattern, bool exactly) : p_(pattern), exactly_(exactly) {}

    std::optional<Needs> whole() {
        Needs needs = alternation();
        if (failed_ || at_ != p_.size()) return std::nullopt;
        return needs;
    }

private:
    // One atom of a sequence: a literal character, a group with what it
    // needs, or anything else (a class, an escape, an anchor, a look-around).
    struct Atom {
        enum Kind { literal, group, other } kind = other;
        std::string text;  // the literal character
        Needs needs;       // what the group needs
    };

    bool more() const { return !failed_ && at_ < p_.size(); }
    char peek(std::size_t ahead = 0) const { return at_ + ahead < p_.size() ? p_[at_ + ahead] : '\0'; }
    void fail() { failed_ = true; }

    Needs alternation() {
        std::optional<Needs> all;
        bool someBranchNeedsNothing = false;
        while (true) {
            Needs branch = sequence();
            if (failed_) return {};
            if (branch.empty()) someBranchNeedsNothing = true;
            if (!all) all.emplace();
            for (auto& text : branch)
                if (std::find(all->begin(), all->end(), text) == all->end()) all->push_back(std::move(text));
            if (peek() != '|') break;
            ++at_;
        }
        if (someBranchNeedsNothing || all->size() > mostNeeds) return {};
        return *all;
    }

    Needs sequence() {
        Needs best;
        std::string run;
        const auto endRun = [&] {
            if (!run.empty() && better(Needs{run}, best)) best = Needs{run};
            run.clear();
        };
        while (more() && peek() != '|' && peek() != ')') {
            Atom atom = readAtom();
            if (failed_) return {};
            const auto repeat = readQuantifier();
            if (failed_) return {};
            const bool optional = repeat && repeat->first == 0;
            const bool repeated = repeat && !(repeat->first == 1 && repeat->second == 1);
            if (atom.kind == Atom::literal && !optional) {
                run += atom.text;
                // A repeated character ends what is known to follow it.
                if (repeated) endRun();
                continue;
            }
            endRun();
            if (atom.kind == Atom::group && !optional && better(atom.needs, best)) best = std::move(atom.needs);
        }
        endRun();
        return best;
    }

    // {min, max}; max 0 stands for no bound. nullopt when the atom stands once.
    std::optional<std::pair<std::size_t, std::size_t>> readQuantifier() {
        std::optional<std::pair<std::size_t, std::size_t>> q;
        const char c = peek();
        if (c == '?') q = {0, 1};
        else if (c == '*') q = {0, 0};
        else if (c == '+') q = {1, 0};
        else if (c == '{') {
            std::size_t i = at_ + 1;
            const auto number = [&](std::size_t& value) {
                const std::size_t from = i;
                value = 0;
                while (i < p_.size() && isDigit(p_[i]) && i - from < 6) value = value * 10 + static_cast<std::size_t>(p_[i++] - '0');
                return i > from;
            };
            std::size_t low = 0;
            std::size_t high = 0;
            if (!number(low)) return fail(), std::nullopt;
            high = low;
            if (i < p_.size() && p_[i] == ',') {
                ++i;
                if (!number(high)) high = 0;
            }
            if (i >= p_.size() || p_[i] != '}') return fail(), std::nullopt;
            at_ = i + 1;
            q = {low, high};
        } else {
            return std::nullopt;
        }
        if (c != '{') ++at_;
        if (peek() == '?' || peek() == '+') ++at_;  // lazy or possessive: the same needs
        if (peek() == '?' || peek() == '*' || peek() == '+' || peek() == '{') fail();
        return q;
    }

    Atom readAtom() {
        const char c = peek();
        switch (c) {
            case '(': return readGroup();
            case '[': skipClass(); return {};
            case '\\': return readEscape();
            case '.':
            case '^':
            case '$': ++at_; return {};
            case '*':
            case '+':
            case '?':
            case '{':
            case '}':
            case ']': fail(); return {};
            default: break;
        }
        // One whole UTF-8 character.
        const auto lead = static_cast<unsigned char>(c);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || at_ + length > p_.size()) return fail(), Atom{};
        Atom atom{Atom::literal, std::string(p_.substr(at_, length)), {}};
        // U+FFFD is what ill-formed text reads as; the text's bytes would not show it.
        if (atom.text == "\xEF\xBF\xBD") atom.kind = Atom::other;
        at_ += length;
        return atom;
    }

    Atom readGroup() {
        ++at_;  // (
        bool lookAround = false;
        if (peek() == '?') {
            const char kind = peek(1);
            if (kind == ':' || kind == '>') {
                at_ += 2;
            } else if (kind == '=' || kind == '!') {
                at_ += 2;
                lookAround = true;
            } else if (kind == '<' && (peek(2) == '=' || peek(2) == '!')) {
                at_ += 3;
                lookAround = true;
            } else if (kind == 'i' && !exactly_ && (peek(2) == ')' || peek(2) == ':')) {
                // Case-insensitive already: the flag changes nothing.
                const bool alone = peek(2) == ')';
                at_ += 3;
                if (alone) return {};
            } else if (kind == '<' && isAsciiLetter(peek(2))) {
                at_ += 2;
                while (more() && peek() != '>') ++at_;
                if (!more()) return fail(), Atom{};
                ++at_;
            } else {
                // Inline flags and anything else this reader does not know.
                return fail(), Atom{};
            }
        }
        Needs inner = alternation();
        if (failed_ || peek() != ')') return fail(), Atom{};
        ++at_;
        if (lookAround) return {};
        return Atom{Atom::group, {}, std::move(inner)};
    }

    Atom readEscape() {
        ++at_;  // backslash
        if (!more()) return fail(), Atom{};
        const char e = peek();
        ++at_;
        if (isDigit(e)) {
            if (e == '0') return fail(), Atom{};  // an octal character
            while (isDigit(peek())) ++at_;        // a back reference
            return {};
        }
        if (!isAsciiLetter(e)) {
            const auto lead = static_cast<unsigned char>(e);
            if (lead >= 0x80) return fail(), Atom{};
            return Atom{Atom::literal, std::string(1, e), {}};
        }
        switch (e) {
            case 'b': case 'B': case 'A': case 'z': case 'Z': case 'G':
            case 'd': case 'D': case 'w': case 'W': case 's': case 'S':
            case 'h': case 'H': case 'v': case 'V': case 'R': case 'X':
            case 'n': case 't': case 'r': case 'f': case 'e': case 'a':
                return {};
            case 'p':
            case 'P':
                if (peek() == '{') return skipBraces(), Atom{};
                if (!isAsciiLetter(peek())) return fail(), Atom{};
                ++at_;
                return {};
            case 'x':
                if (peek() == '{') return skipBraces(), Atom{};
                return skipHex(2), Atom{};
            case 'u': return skipHex(4), Atom{};
            case 'U': return skipHex(8), Atom{};
            case 'N': return skipBraces(), Atom{};
            case 'c':
                if (!more()) return fail(), Atom{};
                ++at_;
                return {};
            default:
                // \Q…\E, \k<name> and whatever else: not worth reading.
                return fail(), Atom{};
        }
    }

    void skipBraces() {
        if (peek() != '{') return fail();
        const std::size_t close = p_.find('}', at_);
        if (close == std::string_view::npos) return fail();
        at_ = close + 1;
    }

    void skipHex(std::size_t digits) {
        for (std::size_t i = 0; i < digits; ++i) {
            if (!isHex(peek())) return fail();
            ++at_;
        }
    }

    // A set, nested sets and escapes within it included. A "]" that opens a
    // set is taken as a literal by some readings and not by others: give up.
    void skipClass() {
        std::size_t depth = 0;
        while (more()) {
            const char c = peek();
            if (c == '\\') {
                at_ += 2;
                continue;
            }
            if (c == '[') {
                ++depth;
                ++at_;
                if (peek() == '^') ++at_;
                if (peek() == ']') return fail();
                continue;
            }
            ++at_;
            if (c == ']' && --depth == 0) return;
        }
        fail();
    }

    std::string_view p_;
    bool exactly_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

}  // namespace

std::vector<std::string> needs(std::string_view pattern, bool exactly) {
    return Reader(pattern, exactly).whole().value_or(Needs{});
}

}  // namespace velmoran::Find
