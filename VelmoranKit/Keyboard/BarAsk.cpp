/*
 * Builds the suggestion bar's word lists from plain request values. BarAsk::run merges the host's
 * predictions with the word list's accented form and completions, and stops at `wanted`. The
 * host's words go first for English and the list's words go first otherwise. NextAsk::run asks the
 * list for words after the previous one, tops them up from its commonest words, and capitalises
 * them at a sentence start. BarWords::byUse lifts up to two often-used candidates ahead of the
 * rest.
 */
#include "VelmoranKit/Keyboard/BarAsk.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <source_location>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Failure.hpp"
#include "VelmoranKit/Keyboard/PredictionWords.hpp"

namespace velmoran {

std::vector<std::string> BarAsk::run() const {
    // The typed word is seen from the start: it never comes back in any case.
    std::set<std::string> seen{platform::lowercased(word)};
    std::vector<std::string> systemWords;
    if (system) {
        try {
            systemWords = system(word, language);
        } catch (...) {
            // The host's words failing takes nothing from the keyboard's own.
            platform::reportFailure(platform::Failure{platform::Failure::Kind::threw, std::current_exception(),
                                                      std::source_location::current()});
        }
    }
    std::vector<std::string> own;
    if (list) {
        // The accented form is queued before the completions, so for a non-English language it is
        // offered ahead of them.
        if (auto accented = list->accented(word)) own.push_back(std::move(*accented));
        for (auto& completion : list->completions(word, wanted)) own.push_back(std::move(completion));
    }
    const bool english = language.base() == "en";
    const auto& first = english ? systemWords : own;
    const auto& then = english ? own : systemWords;
    std::vector<std::string> result;
    for (const auto* source : {&first, &then}) {
        for (const auto& candidate : *source) {
            // This is checked before each push, so the result holds at most `wanted` words, and a
            // `wanted` of zero returns an empty list.
            if (result.size() >= wanted) return result;
            if (candidate.find(' ') != std::string::npos) continue;
            // Duplicates are keyed by lower case, and the set starts with the typed word. Example:
            // typed "teh" in English, with host words {"the", "The", "then"} and wanted 2, gives
            // "the", "then"; "The" is skipped as a second form.
            if (!seen.insert(platform::lowercased(candidate)).second) continue;
            result.push_back(candidate);
        }
    }
    return result;
}

std::vector<std::string> NextAsk::run() const {
    if (!list) return {};
    auto words = list->next(after ? std::optional<std::string_view>(*after) : std::nullopt, wanted);
    if (words.size() < wanted) {
        // It asks for three more than wanted so that duplicates and the previous word, once
        // skipped, still leave enough to fill the bar.
        for (auto& common : list->commonest(wanted + 3)) {
            if (words.size() >= wanted) break;
            if (std::find(words.begin(), words.end(), common) != words.end()) continue;
            if (after && platform::lowercased(common) == *after) continue;
            words.push_back(std::move(common));
        }
    }
    if (after) return words;
    // A sentence or a line starts.
    for (auto& word : words) word = info.capitalised(word);
    return words;
}

namespace BarWords {

std::vector<std::string> byUse(const std::vector<std::string>& candidates,
                               const std::function<int(const std::string&)>& times) {
    constexpr int known = 3;
    std::vector<std::pair<std::string, int>> counted;
    std::vector<std::string> rest;
    std::map<std::string, int> counts;  // a repeated candidate keeps its first count
    for (const auto& candidate : candidates) {
        // try_emplace calls `times` once per distinct candidate; a repeat reuses that count and is
        // placed again.
        auto [at, fresh] = counts.try_emplace(candidate, 0);
        if (fresh) at->second = times(candidate);
        if (at->second >= known) counted.emplace_back(candidate, at->second);
        else rest.push_back(candidate);
    }
    // The sort is stable, so equal counts keep their input order. Counts a=5, b=1, c=4 give a, c,
    // then b.
    std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> ranked;
    for (auto& [word, count] : counted) ranked.push_back(std::move(word));
    if (ranked.size() > 2) ranked.resize(2);
    for (auto& word : rest) ranked.push_back(std::move(word));
    return ranked;
}

}  // namespace BarWords

}  // namespace velmoran
