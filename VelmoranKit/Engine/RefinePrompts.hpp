#pragma once
// The writing packages that rework an answer the assistant already gave:
// longer, more formal, friendlier, simpler, as a list, or worded again. One
// frame for Korean (which follows the answer's speech level), one for eight
// further languages driven by their word tables, and the English frame for
// every other language, which names the language it must keep.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmoranKit/Engine/KoreanTone.hpp"
#include "VelmoranKit/Engine/MessageAim.hpp"
#include "VelmoranKit/Engine/Refinement.hpp"
#include "VelmoranKit/Engine/Writing.hpp"

namespace velmoran {

// One language's texts for the refine prompts.
struct RefineWords {
    struct Job {
        std::string cue;   // the label that ends every ask of the kind
        std::string rule;  // the kind's rule line, without its leading "- "
        std::vector<std::pair<std::string, std::string>> examples;  // (draft, answer)
    };
    std::string who;     // the opening sentence: the model's role
    std::string common;  // three rule lines every kind shares
    std::map<Refinement::Kind, Job> jobs;
    std::string orderText;  // the draft of the injected-order example
    std::map<Refinement::Kind, std::string> orderAs;  // its answer per kind; none: the draft unchanged
};

namespace RefinePrompts {

// A worked example of the short "longer" prompt, picked by what its draft is for.
struct BankRow {
    MessageAim aim;
    std::string draft;
    std::string answer;
};

Writing make(Refinement::Kind kind, std::string_view text, std::string_view language, KoreanTone tone,
             const std::optional<std::string>& draft, bool fuller);

// The languages with a frame of their own words: "ja", "zh", "es", "fr", "de", "it", "pt", "vi".
const std::map<std::string, RefineWords, std::less<>>& others();
// The Korean bank of the short "longer" prompt, by speech level.
const std::map<KoreanTone, std::vector<BankRow>>& longerKo();
// The English bank of the short "longer" prompt.
const std::vector<BankRow>& longerEn();

// --- shared by the frames ----------------------------------------------------

// The ask: an optional draft part under `heading`, the framed text, the label.
std::string framedAsk(std::string_view text, const std::optional<std::string>& draft, std::string_view label,
                      std::string_view heading);
// Four bank rows: those of the text's aims first (in aim order), then the rest, in bank order.
std::vector<BankRow> chosen(const std::vector<BankRow>& bank, std::string_view text, std::string_view language);

// The frames themselves.
Writing english(Refinement::Kind kind, std::string_view text, std::string_view language,
                const std::optional<std::string>& draft, bool fuller);
Writing korean(Refinement::Kind kind, std::string_view text, KoreanTone tone, const std::optional<std::string>& draft,
               bool fuller);
Writing other(Refinement::Kind kind, std::string_view text, const RefineWords& words);

}  // namespace RefinePrompts
}  // namespace velmoran
