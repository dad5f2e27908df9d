/*
 * Decides whether a typed text opens by addressing an assistant from the names table, and splits
 * off what it asks. A Reader cuts the text into characters and keeps their byte offsets. read
 * skips leading space and notes an '@' or an 'ask ' lead. It then tries each name at the cursor,
 * longest first, takes an optional particle and asking word, then skips colons, commas and spaces
 * and returns the trimmed rest. Whether the address is unmistakable depends on which of those
 * marks were found and on the row's distinct flag.
 */
#include "VelmoranKit/Cloud/AssistantAddress.hpp"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Strings.hpp"

namespace velmoran::AssistantAddress {

namespace {

// Korean particles right after a name ("to", "to", and the two vocative
// endings), then the words for 'ask (me)' and 'question' that may follow.
constexpr std::array<std::string_view, 4> calling{"한테", "에게", "야", "아"};
// Asking words are tried in this order and the first match wins, so the longer form listed before
// its own prefix is consumed whole.
constexpr std::array<std::string_view, 4> asking{"물어봐줘", "물어봐", "물어 봐", "질문"};

// Both the ASCII and the full-width colon count, so text typed with an East Asian keyboard splits
// the same way; the commas likewise include the ideographic one.
constexpr std::array<std::string_view, 2> colons{":", "："};
constexpr std::array<std::string_view, 3> commas{",", "，", "、"};

template <std::size_t N>
bool isIn(std::string_view character, const std::array<std::string_view, N>& set) {
    // Matching is by whole-string equality, so a character is in the set only if it is exactly one
    // of the listed strings.
    return std::find(set.begin(), set.end(), character) != set.end();
}

bool isSpace(std::string_view character) {
    const auto scalars = platform::toUtf32(character);
    // An empty character is not space; a character made of several scalars counts only if every
    // scalar is whitespace.
    return !scalars.empty() && std::all_of(scalars.begin(), scalars.end(), platform::isWhitespaceOrNewline);
}

bool isSkipped(std::string_view character) {
    return isIn(character, colons) || isIn(character, commas) || isSpace(character);
}

// One name flattened out of the table, carrying its row's id and distinct flag so read needs no
// second lookup.
struct Candidate {
    std::string_view id;
    bool distinct;
    std::string_view name;
    std::size_t length;  // in characters; each is one code point
};

// Built once on first call. The stable sort puts longer names first, so a name that is a prefix of
// a longer one cannot claim the text before it; names of equal length keep table order.
const std::vector<Candidate>& candidates() {
    static const std::vector<Candidate> sorted = [] {
        std::vector<Candidate> out;
        for (const auto& row : names())
            for (auto name : row.names) out.push_back({row.id, row.distinct, name, platform::toUtf32(name).size()});
        std::stable_sort(out.begin(), out.end(),
                         [](const Candidate& a, const Candidate& b) { return a.length > b.length; });
        return out;
    }();
    return sorted;
}

// The text as characters, with a cursor that moves over them.
struct Reader {
    std::string_view text;
    std::vector<std::string_view> characters;
    std::vector<std::size_t> offsets;  // one past the last: text.size()

    // Offsets are byte positions found from each character's pointer into text; the extra final
    // entry lets span end exactly at the text's end.
    explicit Reader(std::string_view text) : text(text), characters(platform::characters(text)) {
        offsets.reserve(characters.size() + 1);
        for (auto character : characters) offsets.push_back(static_cast<std::size_t>(character.data() - text.data()));
        offsets.push_back(text.size());
    }
    std::size_t size() const { return characters.size(); }
    // The characters from..to as one text (to is clamped to the end).
    std::string_view span(std::size_t from, std::size_t to) const {
        to = std::min(to, size());
        from = std::min(from, to);
        return text.substr(offsets[from], offsets[to] - offsets[from]);
    }
    // The word's length in code points is used as a character count; the byte comparison of that
    // span then decides the match.
    bool startsWith(std::size_t at, std::string_view word) const {
        const auto length = platform::toUtf32(word).size();
        return at + length <= size() && span(at, at + length) == word;
    }
    // Returns at itself when nothing is skipped, and never goes past size().
    std::size_t skipping(std::size_t at, bool (*skip)(std::string_view)) const {
        while (at < size() && skip(characters[at])) ++at;
        return at;
    }
};

}  // namespace

const std::vector<Names>& names() {
    static const std::vector<Names> table{
        {"chatgpt", true, {"chatgpt", "chat gpt", "gpt", "openai", "챗지피티", "챗gpt", "지피티", "チャットgpt"}},
        {"claude", false, {"claude", "클로드", "クロード"}},
        {"gemini", false, {"gemini", "제미나이", "제미니", "ジェミニ"}},
        {"perplexity", true, {"perplexity", "퍼플렉시티", "パープレキシティ"}},
        {"grok", false, {"grok", "그록", "グロック"}},
        {"mistral", false, {"mistral", "le chat", "미스트랄", "ミストラル"}},
    };
    return table;
}

std::optional<Said> read(std::string_view text) {
    const Reader reader(text);
    // rest is a character index, not a byte offset.
    std::size_t rest = reader.skipping(0, isSpace);

    bool atSign = false, ask = false;
    // No space is skipped after '@', so the name must follow it directly; "@ name" matches no
    // candidate.
    if (rest < reader.size() && reader.characters[rest] == "@") {
        atSign = true;
        ++rest;
    } else if (reader.size() - rest >= 5 && platform::lowercased(reader.span(rest, rest + 4)) == "ask ") {
        ask = true;
        rest = reader.skipping(rest + 4, isSpace);
    }

    for (const auto& candidate : candidates()) {
        // Table names are lower case and the span is lowercased, so matching ignores case; if
        // fewer characters remain than the name has, the clamped span is shorter and cannot match.
        if (platform::lowercased(reader.span(rest, rest + candidate.length)) != candidate.name) continue;
        std::size_t after = std::min(rest + candidate.length, reader.size());

        bool particle = false, asked = false;
        // Only the first matching particle is taken, and an asking word is looked for only after a
        // particle.
        for (auto word : calling) {
            if (!reader.startsWith(after, word)) continue;
            particle = true;
            after = reader.skipping(after + platform::toUtf32(word).size(), isSpace);
            for (auto question : asking) {
                if (!reader.startsWith(after, question)) continue;
                after += platform::toUtf32(question).size();
                // Only a distinct row turns the asking word into certainty; for other rows asked
                // stays false.
                asked = candidate.distinct;
                break;
            }
            break;
        }

        bool colon = false;
        // When the name ends the text nothing follows, the question comes out empty and 138
        // returns no result.
        if (after < reader.size()) {
            const auto first = reader.characters[after];
            colon = isIn(first, colons);
            // After a particle anything may follow; otherwise the next character must be a colon,
            // comma or space, else the name is only the start of a longer word and the next
            // candidate is tried.
            if (particle || colon || isSpace(first) || isIn(first, commas))
                after = reader.skipping(after, isSkipped);
            else
                continue;  // the name runs on into other letters
        }

        const auto question = platform::trimWhitespaceAndNewlines(reader.span(after, reader.size()));
        // A question under two characters ends the whole search with no result rather than trying
        // the remaining names.
        if (platform::characterCount(question) < 2) return std::nullopt;

        // '@' or a colon always settles it; 'ask ' settles it only for a distinct name; a particle
        // only when a distinct name's asking word followed. A bare non-distinct name such as
        // "name, question" gives no result at all.
        bool unmistakable = false;
        if (atSign || colon)
            unmistakable = true;
        else if (ask)
            unmistakable = candidate.distinct;
        else if (particle)
            unmistakable = asked;
        else if (!candidate.distinct)
            return std::nullopt;
        return Said{std::string(candidate.id), std::string(question), unmistakable};
    }
    // No name matched at the cursor.
    return std::nullopt;
}

}  // namespace velmoran::AssistantAddress
