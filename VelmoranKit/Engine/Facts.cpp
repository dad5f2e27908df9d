/*
 * Pulls the hard facts out of a text (links and other literals, codes, emoji, numbers) and
 * compares them between a draft or sources and a model's result. Number lists come from `numbers`,
 * and every pattern runs through Find. `invented` builds a set of numbers the sources support,
 * widens it with hour twins, number words and "half", then excuses any leftover candidate found
 * inside a supported number or amount of the result. That substring test uses the `Pieces`
 * automaton, which `inventedLinks` also uses to look for link literals in repaired sources. Each
 * function is independent; the only state they share is the constant patterns.
 */
#include "VelmoranKit/Engine/Facts.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Amounts.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran::Facts {

namespace {

namespace p = velmoran::platform;

// The alternatives are: an http(s) link that stops at whitespace, quotes, brackets, or CJK, Hangul
// and full-width text, and does not end on sentence punctuation; a one-line backtick span of up to
// 300 characters; an e-mail address that neither starts inside a longer run nor ends on a dot; an
// @mention of word characters, Hangul or hyphens; and a :code: of 2 to 30 lowercase characters.
const Find::Pattern literalPattern{
    R"re(https?://[^\s<>"')\]\u3000-\u9FFF\uAC00-\uD7A3\uFF00-\uFFEF]+(?<![.,!?;:])|`[^`\n]{1,300}`|(?<![A-Za-z0-9._%+-])[A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9-]{1,64}\.[A-Za-z0-9.]{1,24}(?<!\.)|(?<![\w@])@[\w가-힣-]{1,40}|:[a-z_+-]{2,30}:)re"};

// The look-arounds keep a code from being cut out of a word, path, link or e-mail. Matches include
// "#12B", a phone-menu run such as "1004#", and "ORD-2041".
const Find::Pattern codePattern{
    R"re((?<![\w/.#-])(?:#[0-9][0-9A-Za-z-]{1,15}[*#]?|[0-9]{3,10}[*#]|[A-Za-z]{1,6}-[0-9][0-9A-Za-z-]{1,15})(?![\w/.-]|@))re"};

// A comma between a digit and exactly three digits.
const Find::Pattern thousandsComma{R"re((?<=[0-9]),(?=[0-9]{3}(?![0-9])))re"};
// A whole comma-grouped run such as "1,234,567", with no digit after it.
const Find::Pattern groupedNumber{R"re([0-9]{1,3}(?:,[0-9]{3})+(?![0-9]))re"};

// Korean "X에서 Y로" / "X부터 Y으로" forms, with optional unit words and 반, fill groups 1 and 2. English
// "from X to Y", with up to ten non-digit, non-dot characters between, fills groups 3 and 4. For
// example, "3시에서 5시로" gives 3 and 5.
const Find::Pattern changePattern{
    R"re(([0-9]{1,4}) ?(?:시|일|월|개|명|원|층|번|호|분|%|am|pm|만)?(?: ?반)? ?(?:에서|부터) ?(?:오전 |오후 )?([0-9]{1,4}) ?(?:시|일|월|개|명|원|층|번|호|분|%|만)?(?: ?반)? ?(?:로|으로)|\bfrom ([0-9]{1,4})[^0-9.]{0,10}? to ([0-9]{1,4}))re"};

struct NumberWord {
    std::string_view digits;
    Find::Pattern pattern;
};

// Number words a source may use where the result writes digits.
const NumberWord numberWords[] = {
    {"1", Find::Pattern{R"re(\bone\b|\ban? |한 |하나|첫)re"}},
    {"2", Find::Pattern{R"re(\btwo\b|\bboth\b|두 |둘)re"}},
    {"3", Find::Pattern{R"re(\bthree\b|세 |셋)re"}},
    {"4", Find::Pattern{R"re(\bfour\b|네 |넷)re"}},
    {"5", Find::Pattern{R"re(\bfive\b|다섯)re"}},
    {"6", Find::Pattern{R"re(\bsix\b|여섯)re"}},
    {"7", Find::Pattern{R"re(\bseven\b|일곱)re"}},
    {"8", Find::Pattern{R"re(\beight\b|여덟)re"}},
    {"9", Find::Pattern{R"re(\bnine\b|아홉)re"}},
    {"10", Find::Pattern{R"re(\bten\b|열 )re"}},
};

// "시 반", a standalone 반, or "half". `invented` takes any of these as support for "30".
const Find::Pattern halfPattern{R"re(시 ?반|(?<![가-힣])반(?![가-힣])|\bhalf\b)re"};

// Keeps only group 0 of each match and skips matches without it.
std::vector<std::string> wholeMatches(const Find::Pattern& pattern, std::string_view text) {
    std::vector<std::string> out;
    for (auto& groups : Find::all(pattern, text)) {
        if (!groups.empty() && groups[0]) out.push_back(std::move(*groups[0]));
    }
    return out;
}

// Drops every comma, not only thousands separators, so "1,2" becomes "12".
std::string withoutCommas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ',') out += c;
    }
    return out;
}

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

using Set = std::unordered_set<std::string>;

void addNumbers(Set& set, std::string_view text) {
    for (auto& n : numbers(text)) set.insert(std::move(n));
}

// Decimal value of a digit run when it fits a signed 64-bit integer.
std::optional<std::int64_t> valueOf(std::string_view digits) {
    std::int64_t v = 0;
    // Fails on empty input, on overflow, and on trailing non-digits such as "12a".
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return v;
}

// Uses a relative tolerance of 1e-9 of the larger magnitude, so 1000 and 1000.0000001 count as
// equal, and so do two zeros.
bool sameValue(double a, double b) { return std::abs(a - b) <= std::max(std::abs(a), std::abs(b)) * 1e-9; }

// Trims scalars of the Unicode punctuation categories from both ends.
std::string trimmedPunctuation(std::string_view text) {
    std::u32string s = p::toUtf32(text);
    std::size_t start = 0;
    std::size_t end = s.size();
    while (start < end && u_ispunct(static_cast<UChar32>(s[start]))) ++start;
    while (end > start && u_ispunct(static_cast<UChar32>(s[end - 1]))) --end;
    return p::fromUtf32(std::u32string_view(s).substr(start, end - start));
}

// Finds which of many pieces occur anywhere in some texts in one walk of each
// text (Aho-Corasick), so that a result with thousands of links or numbers is
// checked against long sources in linear time rather than piece by piece.
class Pieces {
public:
    // Builds a trie whose nodes are numbered in creation order, with root 0. `next_` maps a (node,
    // byte) key to a child, and `ends_[i]` is the node where piece i ends. Duplicate pieces share
    // a node, and an empty piece ends at the root.
    explicit Pieces(const std::vector<std::string_view>& pieces) : ends_(pieces.size()) {
        next_.reserve(pieces.size() * 8);
        fail_.push_back(0);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::size_t node = 0;
            for (unsigned char c : pieces[i]) {
                const auto key = edge(node, c);
                auto found = next_.find(key);
                if (found == next_.end()) {
                    found = next_.emplace(key, fail_.size()).first;
                    fail_.push_back(0);
                }
                node = found->second;
            }
            ends_[i] = node;
        }
        // Breadth-first order for the failure links; the edges sorted by key
        // are grouped by their parent node.
        std::vector<std::pair<std::uint64_t, std::size_t>> edges(next_.begin(), next_.end());
        // Because a key is node<<8|byte, sorting puts each parent's edges together in byte order.
        std::sort(edges.begin(), edges.end());
        // Counts edges per parent, then takes prefix sums, so node n's edges are the range
        // [firstEdge[n], firstEdge[n+1]). For example, with root edges 2 and node-1 edges 1, the
        // sums are 0, 2, 3.
        std::vector<std::size_t> firstEdge(fail_.size() + 1, 0);
        for (const auto& e : edges) ++firstEdge[(e.first >> 8) + 1];
        for (std::size_t i = 1; i < firstEdge.size(); ++i) firstEdge[i] += firstEdge[i - 1];
        order_.reserve(fail_.size());
        order_.push_back(0);
        // `order_` grows while it is walked. This breadth-first order sets a parent's failure link
        // before its children need it.
        for (std::size_t at = 0; at < order_.size(); ++at) {
            const std::size_t node = order_[at];
            for (std::size_t e = firstEdge[node]; e < firstEdge[node + 1]; ++e) {
                const auto c = static_cast<unsigned char>(edges[e].first & 0xFF);
                const std::size_t child = edges[e].second;
                std::size_t f = 0;
                // Children of the root fail to the root. Deeper nodes follow the parent's failure
                // chain to the longest proper suffix that can take byte c.
                if (node != 0) {
                    f = fail_[node];
                    while (true) {
                        if (const auto it = next_.find(edge(f, c)); it != next_.end()) {
                            f = it->second;
                            break;
                        }
                        if (f == 0) break;
                        f = fail_[f];
                    }
                }
                fail_[child] = f;
                order_.push_back(child);
            }
        }
        seen_.assign(fail_.size(), false);
    }

    // Marks only the node reached at each byte; `found` fills in the suffixes later. Scans add up
    // across texts, and each scan clears `settled_` so the next `found` propagates again.
    void scan(std::string_view text) {
        std::size_t node = 0;
        seen_[0] = true;  // the empty piece stands in every text
        for (unsigned char c : text) {
            // Falls back along failure links until an edge for c exists or the root is reached.
            while (true) {
                if (const auto it = next_.find(edge(node, c)); it != next_.end()) {
                    node = it->second;
                    break;
                }
                if (node == 0) break;
                node = fail_[node];
            }
            seen_[node] = true;
        }
        settled_ = false;
    }

    // Whether piece number i occurred in any text scanned so far.
    bool found(std::size_t i) {
        if (!settled_) {
            // A node reached means every suffix of it occurred too.
            for (auto at = order_.rbegin(); at != order_.rend(); ++at) {
                if (seen_[*at]) seen_[fail_[*at]] = true;
            }
            settled_ = true;
        }
        return seen_[ends_[i]];
    }

private:
    // The byte sits in the low 8 bits, which is why the constructor recovers the parent with >>8.
    static std::uint64_t edge(std::size_t node, unsigned char c) { return (static_cast<std::uint64_t>(node) << 8) | c; }

    std::unordered_map<std::uint64_t, std::size_t> next_;
    std::vector<std::size_t> fail_;
    std::vector<std::size_t> order_;
    std::vector<std::size_t> ends_;
    std::vector<bool> seen_;
    bool settled_ = false;
};

// The first "X to Y" change of a text, or nothing when it has none.
std::optional<std::pair<std::string, std::string>> change(std::string_view text) {
    const auto groups = Find::first(changePattern, text);
    // Groups 0 to 4 are needed.
    if (!groups || groups->size() < 5) return std::nullopt;
    const auto& g = *groups;
    // Only one alternative of the pattern matches, so either the Korean pair or the English pair
    // is set. "from 3 to 5" gives ("3", "5").
    const std::optional<std::string>& x = g[1] ? g[1] : g[3];
    const std::optional<std::string>& y = g[2] ? g[2] : g[4];
    if (!x || !y) return std::nullopt;
    return std::make_pair(*x, *y);
}

}  // namespace

std::vector<std::string> literals(std::string_view in) { return wholeMatches(literalPattern, in); }

std::vector<std::string> codes(std::string_view in) { return wholeMatches(codePattern, in); }

std::vector<std::string> emoji(std::string_view in) {
    // Repairs bad UTF-8 first. A character counts once even when it holds several qualifying
    // scalars, because of the break. U+FE0F is the emoji presentation selector.
    const std::string text = p::repairUtf8(in);
    std::vector<std::string> out;
    for (std::string_view character : p::characters(text)) {
        for (char32_t c : p::toUtf32(character)) {
            if (c == 0xFE0F || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) {
                out.emplace_back(character);
                break;
            }
        }
    }
    return out;
}

std::vector<std::string> missing(std::string_view from, std::string_view in) {
    Set present;
    // Counts the result's numbers as written and, if it has commas, with thousands commas removed.
    // That way a result "1,200" keeps a draft "1200".
    addNumbers(present, in);
    if (contains(in, ",")) addNumbers(present, Find::replace(thousandsComma, in, ""));
    Set covered;
    // A draft "1,200" whose comma-free form "1200" is present marks every number `numbers` yields
    // for "1,200" as kept. The output follows draft order with repeats.
    for (const auto& grouped : wholeMatches(groupedNumber, from)) {
        if (present.contains(Find::replace(thousandsComma, grouped, ""))) addNumbers(covered, grouped);
    }
    std::vector<std::string> out;
    for (auto& n : numbers(from)) {
        if (!present.contains(n) && !covered.contains(n)) out.push_back(std::move(n));
    }
    return out;
}

std::vector<std::string> invented(std::string_view in, const std::vector<std::string>& from) {
    Set known;
    for (const auto& source : from) addNumbers(known, source);
    // Hour twins and canonical forms of what the sources say.
    std::vector<std::string> extra;
    // Extra forms go into a separate vector because inserting into `known` while iterating it
    // could rehash and invalidate the loop. A source "15" adds "3", "9" adds "21", and "07" adds
    // its canonical form "7". Neither 0 nor 12 gets a twin.
    for (const auto& n : known) {
        const auto v = valueOf(n);
        if (!v) continue;
        if (*v >= 13 && *v <= 23) extra.push_back(std::to_string(*v - 12));
        if (*v >= 1 && *v <= 11) extra.push_back(std::to_string(*v + 12));
        extra.push_back(std::to_string(*v));
    }
    for (auto& e : extra) known.insert(std::move(e));

    // Sources are joined with spaces so that words at a boundary do not merge, and lowercased for
    // the English word patterns.
    std::string joined;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (i > 0) joined += ' ';
        joined += from[i];
    }
    joined = p::lowercased(joined);
    for (const auto& word : numberWords) {
        if (Find::has(word.pattern, joined)) known.insert(std::string(word.digits));
    }
    if (Find::has(halfPattern, joined)) known.insert("30");

    Set commaFree;
    // Numbers of the sources with every comma dropped, so a source "1,200" supports a result
    // "1200".
    for (const auto& source : from) addNumbers(commaFree, withoutCommas(source));

    std::vector<std::string> candidates;
    for (auto& n : numbers(in)) {
        // "0" and "00" are never reported.
        if (known.contains(n) || commaFree.contains(n) || n == "0" || n == "00") continue;
        candidates.push_back(std::move(n));
    }
    if (candidates.empty()) return {};

    // A candidate is excused when it occurs inside a shield. For example, "15" is excused by a
    // supported "1500" in the comma-free result, or by an amount of the result whose value matches
    // a source amount.
    std::vector<std::string> shields;  // texts a candidate may stand inside
    for (auto& n : numbers(withoutCommas(in))) {
        if (commaFree.contains(n)) shields.push_back(std::move(n));
    }
    std::vector<Amounts::Amount> sourceAmounts;
    for (const auto& source : from) {
        auto found = Amounts::all(source);
        sourceAmounts.insert(sourceAmounts.end(), found.begin(), found.end());
    }
    for (auto& amount : Amounts::all(in)) {
        // An amount counts when any of its values equals, within `sameValue`, any value of any
        // source amount.
        const bool kept = std::any_of(amount.values.begin(), amount.values.end(), [&](double v) {
            return std::any_of(sourceAmounts.begin(), sourceAmounts.end(), [&](const Amounts::Amount& s) {
                return std::any_of(s.values.begin(), s.values.end(), [&](double w) { return sameValue(v, w); });
            });
        });
        if (kept) shields.push_back(std::move(amount.text));
    }
    std::vector<std::string_view> pieces(candidates.begin(), candidates.end());
    Pieces search(pieces);
    for (const auto& shield : shields) search.scan(shield);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Reports in result order, with repeats kept.
        if (!search.found(i)) out.push_back(std::move(candidates[i]));
    }
    return out;
}

std::vector<std::string> inventedLinks(std::string_view in, const std::vector<std::string>& from) {
    std::vector<std::string> tested;
    // Keeps links and e-mail addresses only. Skipping the first character means a leading "@" of a
    // mention does not qualify a literal.
    for (auto& literal : literals(in)) {
        if (contains(literal, "://") || std::string_view(literal).substr(1).find('@') != std::string_view::npos)
            tested.push_back(std::move(literal));
    }
    if (tested.empty()) return {};
    // Each literal as it stands and trimmed of punctuation: pieces 2i and 2i + 1.
    std::vector<std::string> trimmed;
    trimmed.reserve(tested.size());
    // A source that writes the link without surrounding punctuation still supports it.
    for (const auto& literal : tested) trimmed.push_back(trimmedPunctuation(literal));
    std::vector<std::string_view> pieces;
    pieces.reserve(tested.size() * 2);
    for (std::size_t i = 0; i < tested.size(); ++i) {
        pieces.push_back(tested[i]);
        pieces.push_back(trimmed[i]);
    }
    Pieces search(pieces);
    // The literals come from repaired text, so the sources are searched repaired too.
    for (const auto& source : from) search.scan(p::repairUtf8(source));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < tested.size(); ++i) {
        // A literal is reported only when neither its raw form nor its trimmed form occurs in any
        // source.
        if (!search.found(2 * i) && !search.found(2 * i + 1)) out.push_back(std::move(tested[i]));
    }
    return out;
}

bool swapped(std::string_view from, std::string_view in) {
    const auto first = numbers(from);
    const auto second = numbers(in);
    const Set inFirst(first.begin(), first.end());
    const Set inSecond(second.begin(), second.end());
    std::vector<std::string> s;
    std::vector<std::string> r;
    // `s` holds the shared numbers in draft order and `r` holds them in result order, occurrences
    // included. For example, a draft "3 then 5" and a result "5 then 3" give [3,5] and [5,3],
    // which match once `s` is reversed.
    for (const auto& n : first) {
        if (inSecond.contains(n)) s.push_back(n);
    }
    for (const auto& n : second) {
        if (inFirst.contains(n)) r.push_back(n);
    }
    if (s.size() < 2) return false;
    std::reverse(s.begin(), s.end());
    return r == s;
}

bool turned(std::string_view from, std::string_view in) {
    const auto before = change(from);
    // A change with X equal to Y cannot be told apart from its reversal. With a draft "from 3 to
    // 5", the result "5시에서 3시로" counts as turned.
    if (!before || before->first == before->second) return false;
    const auto after = change(in);
    if (!after) return false;
    return before->first == after->second && before->second == after->first;
}

bool keeps(std::string_view literal, std::string_view in) {
    if (contains(in, literal)) return true;
    // Only an @mention gets the looser tests: its name may appear as "at (the) name", so "@cafe"
    // is kept by "meet at the cafe", or as the name followed by Korean 에.
    if (literal.empty() || literal.front() != '@') return false;
    const std::string_view name = literal.substr(1);
    const std::string pattern = R"re(\bat (?:the )?)re" + Find::escapedPattern(name) + R"re(\b)re";
    if (Find::has(pattern, in)) return true;
    return contains(in, std::string(name) + "에");
}

}  // namespace velmoran::Facts
