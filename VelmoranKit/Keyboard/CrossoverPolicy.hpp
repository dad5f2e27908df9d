#pragma once
// Turning a crossover verdict into leave, offer or change, under the user's
// setting, the language pair's threshold and a row of shape tests; and the
// yes-or-no questions about the text around a word. Pure and total.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "VelmoranKit/Keyboard/CrossoverScorer.hpp"
#include "VelmoranKit/Keyboard/LanguageSwitching.hpp"

namespace velmoran {

class CrossoverTongue;

namespace CrossoverPolicy {

struct Decision {
    enum class Kind { offer, change, leave };
    Kind kind = Kind::leave;
    std::optional<CrossoverVerdict::Meant> meant;  // for offer and change
    // Set by the engine: an offer made in place of a change because the typed
    // word is also a slip of a word of its own language.
    bool slip = false;

    static Decision offer(CrossoverVerdict::Meant m) { return {Kind::offer, std::move(m)}; }
    static Decision change(CrossoverVerdict::Meant m) { return {Kind::change, std::move(m)}; }
    static Decision leave() { return {}; }
    bool is(Kind k) const { return kind == k; }
};

using Tongues = std::function<const CrossoverTongue*(const KeyboardLanguage&)>;
using Presses = std::vector<CrossoverPress>;

Decision decide(const CrossoverVerdict& verdict, bool whole, LanguageSwitching mode, float surer,
                const CrossoverTongue& current, const Presses& presses, const std::string& standing,
                const Tongues& tongues);
// The ln share of a text as a word of the tongue (short forms floored).
std::optional<float> chance(const std::string& text, const CrossoverTongue& tongue);
bool meantElsewhere(const CrossoverVerdict& verdict, const CrossoverVerdict::Meant& meant, const std::string& standing,
                    const CrossoverTongue& current, const Presses& presses, bool whole, const CrossoverTongue& there);
bool noWordHere(const CrossoverVerdict& verdict, const CrossoverVerdict::Meant& meant, const Presses& presses);
bool takes(const std::string& standing, const Presses& presses, const CrossoverReading& reading,
           const CrossoverTongue& tongue);
bool runsOver(const Presses& presses, const CrossoverTongue& tongue);
bool isFace(const Presses& presses, const CrossoverTongue& tongue);
bool laughs(const Presses& presses);
bool spellsTheSame(const std::string& a, const std::string& b);

// ---- the text around a word ---------------------------------------------------
bool endsWithNumber(std::string_view before);
bool glued(const std::optional<std::string>& to, std::string_view letter);
bool isTag(std::string_view before);
bool standsAlone(const std::optional<std::string>& after);
bool asksForAsTyped(std::string_view before);
bool joinsOn(std::string_view text);
bool gluedWord(const CrossoverVerdict::Meant& meant, const std::string& typed, const CrossoverWeight& here,
               const Presses& presses, const CrossoverTongue& current);
bool goesBack(const CrossoverVerdict::Meant& meant, const CrossoverVerdict::Meant& other, float words);
bool isCertain(const CrossoverVerdict& verdict);

}  // namespace CrossoverPolicy

}  // namespace velmoran
