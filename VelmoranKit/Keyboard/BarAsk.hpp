#pragma once
// The suggestion bar's requests: plain values holding all a computation
// needs, so that `run()` can go on any thread while the keyboard model stays
// on the main queue.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

class PredictionWords;

// Completions of the word being typed.
struct BarAsk {
    // The host's own predictions for a word in a language; callable from any thread.
    using System = std::function<std::vector<std::string>(const std::string&, const KeyboardLanguage&)>;

    std::string word;
    KeyboardLanguage language;
    std::shared_ptr<const PredictionWords> list;  // none while it loads
    System system;
    std::size_t wanted = 2;

    // The list's and the host's words merged in the language's order, without
    // the typed word, phrases or a second form of one word in another case.
    // A host that fails is reported and leaves the list's words.
    std::vector<std::string> run() const;
};

// Words that follow the previous word, or that start a sentence.
struct NextAsk {
    std::optional<std::string> after;  // lower case; none where a sentence or line starts
    std::shared_ptr<const PredictionWords> list;
    LanguageInfo info;
    std::size_t wanted = 2;

    std::vector<std::string> run() const;
};

namespace BarWords {
// Candidates seen `known` times or more move to the front, most seen first
// (two at most); the rest follow in their order.
std::vector<std::string> byUse(const std::vector<std::string>& candidates,
                               const std::function<int(const std::string&)>& times);
}  // namespace BarWords

}  // namespace velmoran
