#include "tests/support/LetterPackWriter.hpp"

#include <algorithm>
#include <cstring>

namespace velmoran::testing {

std::string LetterPackWriter::u32(std::uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string LetterPackWriter::f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

std::string LetterPackWriter::bytes() const {
    std::string out = "VLLM";
    out += static_cast<char>(1);
    out += static_cast<char>(order);
    out += static_cast<char>(alphabet.size() + 1);
    out += '\0';
    for (const auto& letter : alphabet) {
        out += static_cast<char>(letter.size());
        out += letter;
    }
    for (const float v : lpBook) out += f32(v);
    for (const float v : backBook) out += f32(v);
    for (const float v : unigram) out += f32(v);
    for (auto level : levels) {
        std::sort(level.grams.begin(), level.grams.end());
        std::sort(level.contexts.begin(), level.contexts.end());
        out += u32(static_cast<std::uint32_t>(level.grams.size()));
        out += u32(static_cast<std::uint32_t>(level.contexts.size()));
        for (const auto& [key, code] : level.grams) out += u32(key);
        for (const auto& [key, code] : level.grams) out += static_cast<char>(code);
        for (const auto& [key, code] : level.contexts) out += u32(key);
        for (const auto& [key, code] : level.contexts) out += static_cast<char>(code);
    }
    return out;
}

}  // namespace velmoran::testing
