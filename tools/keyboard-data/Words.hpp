#pragma once
// The word step: crossover tables, prediction lists, the Korean word list and
// the Korean endings, from the pinned frequency lists.
#include <map>
#include <string>
#include <vector>

#include "tools/keyboard-data/Common.hpp"

namespace kbdata {

// What later steps read of the word step.
struct WordLists {
    // Prediction lists by table name (case kept), in weight order.
    std::map<std::string, std::vector<std::string>> prediction;
    // Crossover tables by name (lower case), in weight order.
    std::map<std::string, std::vector<std::string>> crossover;
    // Each table name's whole source list as that table reads it (lower
    // case, NFC, no repeats), in weight order: material for letter counts.
    std::map<std::string, std::vector<std::string>> material;
    // The Korean word list, in weight order.
    std::vector<std::string> korean;
    // The English source's words with their counts, as the package gives them.
    std::vector<std::pair<std::string, long long>> englishCounts;
    // Which source each table name reads ("-" for none).
    std::map<std::string, std::string> sourceOf;
};

WordLists words(Inputs& inputs, Outputs& outputs, Report& report);

}  // namespace kbdata
