#pragma once
// Letter-pack files for tests: the VLLM layout written from plain tables, so
// a test states costs in natural logs and gets the bytes a download brings.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmoran::testing {

struct LetterPackWriter {
    struct Level {
        std::vector<std::pair<std::uint32_t, std::uint8_t>> grams;     // key, code into lpBook
        std::vector<std::pair<std::uint32_t, std::uint8_t>> contexts;  // key, code into backBook
    };

    int order = 1;
    std::vector<std::string> alphabet;  // symbols 1, 2, ...
    std::vector<float> lpBook = std::vector<float>(256, 0);
    std::vector<float> backBook = std::vector<float>(256, 0);
    std::vector<float> unigram;  // one per symbol, the boundary first
    std::vector<Level> levels;   // n = 2 ... order

    // Keys sorted as the format asks; the counts are those of the lists
    // unless overridden.
    std::string bytes() const;
    // Raw pieces for crafted files.
    static std::string u32(std::uint32_t value);
    static std::string f32(float value);
};

}  // namespace velmoran::testing
