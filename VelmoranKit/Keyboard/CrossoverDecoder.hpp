#pragma once
// Key presses of the word in progress, as the crossover engine keeps them,
// and the decoder that re-reads them on another language's layout.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"

namespace velmoran {

struct CrossoverPress {
    enum class Kind { letter, shift, deleteKey, mark };
    enum class Shift { off, automatic, byHand, locked, held };

    Kind kind = Kind::letter;
    platform::Point point;  // keyboard coordinates
    std::string key;        // the key hit on the typed layout; empty for shift and delete
    std::string text;       // what it typed, shift applied
    Shift shift = Shift::off;
    std::optional<std::string> alternate;
    bool repeated = false;  // an automatic repeat of a held key
    double time = 0;

    friend bool operator==(const CrossoverPress&, const CrossoverPress&) = default;
};

class CrossoverTongue;

// One reading of the presses on one tongue.
struct CrossoverReading {
    struct Step {
        int place = -1;  // index into the tongue's places; -1 for a mark carried as typed
        bool shifted = false;
        std::optional<std::string> alternate;  // typed instead of the key's own letter
        friend bool operator==(const Step&, const Step&) = default;
    };

    std::vector<Step> steps;  // empty for the reading of the typed text
    float distance = 0;       // touch-distance costs
    float letters = 0;        // letter-model costs
    float ending = 0;         // the cost of the word ending here
    std::string text;
    int shifts = 0;  // presses read as the tongue's shift key

    friend bool operator==(const CrossoverReading&, const CrossoverReading&) = default;
};

// Pure and total: every call works on its own data and never throws.
namespace CrossoverDecoder {

inline constexpr std::size_t most = 40;  // presses a word may have to be read

// At most four readings of the presses on the tongue, best first. With
// `capital`, a language with capitals types the first letter with the
// opposite shift.
std::vector<CrossoverReading> read(const std::vector<CrossoverPress>& presses, const CrossoverTongue& tongue,
                                   bool capital);
// The reading of the typed text itself on the tongue.
CrossoverReading typed(const std::vector<CrossoverPress>& presses, const std::string& text,
                       const CrossoverTongue& tongue);
// What the steps type on the tongue, under its script rules.
std::string type(const std::vector<CrossoverReading::Step>& steps, const CrossoverTongue& tongue);
// The presses as typed on the tongue: the nearest letter key of each.
std::vector<CrossoverReading::Step> plainSteps(const std::vector<CrossoverPress>& presses,
                                               const CrossoverTongue& tongue);
// The whole word when the presses from `start` on are read again on the
// tongue, `meant` naming the place of some presses by their index.
std::vector<CrossoverReading::Step> retypedSteps(const std::vector<CrossoverPress>& presses, std::size_t start,
                                                 const CrossoverTongue& tongue, const std::map<std::size_t, int>& meant);

}  // namespace CrossoverDecoder

}  // namespace velmoran
