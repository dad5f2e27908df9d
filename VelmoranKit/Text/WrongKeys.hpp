#pragma once
// Words typed with the keyboard on the wrong layout: Korean typed on the Latin
// layout ("dkssudgktpdy") or English typed on the Korean two-set layout
// ("ㅗ디ㅣㅐ"). A conversion is kept only when the converted words are real
// words of the other language, judged against the crossover engine's
// common-word lists.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmoran::WrongKeys {

enum class Kind { hangul, latin };

// The word sets, each built once on first use and never changed after.
class Lists {
public:
    using Words = std::unordered_set<std::string>;
    using Syllables = std::unordered_set<char32_t>;

    // Reads the keyboard's "en" and "ko" common-word lists.
    Lists() = default;
    // From given lists, in weight order.
    Lists(std::vector<std::string> english, std::vector<std::string> korean);
    Lists(const Lists&) = delete;
    Lists& operator=(const Lists&) = delete;

    // The first 30000 English words, lower-cased.
    std::shared_ptr<const Words> english();
    // The first 40000 Korean words, as they are.
    std::shared_ptr<const Words> korean();
    // Every Hangul syllable of a Korean word.
    std::shared_ptr<const Syllables> syllables();

private:
    std::mutex lock_;
    std::optional<std::vector<std::string>> givenEnglish_;
    std::optional<std::vector<std::string>> givenKorean_;
    std::shared_ptr<const Words> en_;
    std::shared_ptr<const Words> ko_;
    std::shared_ptr<const Syllables> syl_;
};

// The process's shared sets, read from the keyboard's tables.
Lists& lists();

// The text with its wrong-layout words converted, or unchanged (apart from
// its spacing, which becomes single spaces between words).
std::string fixed(std::string_view text);
std::string fixed(std::string_view text, Lists& lists);

// The direction a word looks typed in, or nothing.
std::optional<Kind> candidate(std::string_view word);
// The Hangul that Latin keys type, or nothing when a lone jamo is left or no
// syllable is made.
std::optional<std::string> hangul(std::string_view word);
// The lower-case Latin keys that type a word with Hangul.
std::string latin(std::string_view word);

// The converted run, or nothing when the conversion is not trusted.
std::optional<std::vector<std::string>> decide(const std::vector<std::string>& run, Kind kind,
                                               bool strict, Lists& lists);
// Whether a Hangul word is a Korean word.
bool korean(std::string_view word, bool strict, Lists& lists);
// Letters and apostrophes only.
std::string plain(std::string_view text);
bool isNumber(std::string_view word);

}  // namespace velmoran::WrongKeys
