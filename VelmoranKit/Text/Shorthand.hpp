#pragma once
// Chat shorthand in a draft the user asks to polish: which English shorthand
// words it holds and what they mean, the hint that tells the writing model
// what to write out and what to keep as typed, and the restoration of Korean
// initial-consonant shorthand (ㄹㅇ, ㅇㅋ) that a model spelled out.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace velmoran::Shorthand {

// A shorthand word as typed and the meaning it stands for.
struct Found {
    std::string word;
    std::string means;
    friend bool operator==(const Found&, const Found&) = default;
};

// Shorthand key -> its meanings, the first being the one `found` reports.
const std::unordered_map<std::string, std::vector<std::string>>& en();
// Words that carry the writer's voice and stay exactly as typed.
const std::unordered_set<std::string>& voice();
// Korean initial-consonant shorthand -> the spelled-out forms a model tends
// to write instead, in the order they are tried.
const std::vector<std::pair<std::string, std::vector<std::string>>>& initials();

// Lower-cased, without straight or curly apostrophes: "Don’t" -> "dont".
std::string key(std::string_view word);
// Whether two words are the same shorthand: equal keys, equal keys once
// repeated letters count once (unless `exactly`), or one sameness group
// ("ya"/"yeah", "yep"/"yup", "nah"/"naw").
bool same(std::string_view a, std::string_view b, bool exactly = false);
// The English shorthand of a draft, in order of first appearance; empty
// unless `language` is "en".
std::vector<Found> found(std::string_view draft, std::string_view language);
// The sentence for the writing model, or nothing when the draft has neither
// shorthand to write out nor voice words to keep.
std::optional<std::string> hint(std::string_view draft, std::string_view language);
// The result with the draft's stand-alone initial-consonant shorthand put
// back where the model spelled it out, and runs of spaces made single.
std::string keepInitials(std::string_view result, std::string_view draft);

}  // namespace velmoran::Shorthand
