#include "VelmoranKit/Text/Numbers.hpp"

#include <algorithm>
#include <unordered_set>

#include "Platform/Foundation/RecentResults.hpp"
#include "Platform/Foundation/Strings.hpp"

namespace velmoran::Facts {

namespace {

namespace p = velmoran::platform;

using Set = std::unordered_set<std::string>;

// The runs of ASCII digits of a text of ASCII only, where every character is
// one byte (a line end of "\r\n" is one character, but no digit).
std::vector<std::string> asciiNumbers(std::string_view text) {
    std::vector<std::string> out;
    Set seen;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        std::string run(text.substr(start, i - start));
        if (seen.insert(run).second) out.push_back(std::move(run));
    }
    return out;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::vector<std::string> numbersOf(std::string_view in) {
    if (isAscii(in)) return asciiNumbers(in);
    const std::string text = p::repairUtf8(in) + " ";
    std::vector<std::string> out;
    Set seen;
    std::string run;
    for (std::string_view character : p::characters(text)) {
        const std::u32string scalars = p::toUtf32(character);
        char digit = 0;
        if (!scalars.empty() && scalars[0] >= 0xFF10 && scalars[0] <= 0xFF19) {
            digit = static_cast<char>('0' + (scalars[0] - 0xFF10));
        } else if (character.size() == 1 && character[0] >= '0' && character[0] <= '9') {
            digit = character[0];
        }
        if (digit != 0) {
            run += digit;
            continue;
        }
        if (!run.empty() && seen.insert(run).second) out.push_back(run);
        run.clear();
    }
    return out;
}

}  // namespace

// A check asks for the numbers of the same draft and result again and again.
std::vector<std::string> numbers(std::string_view in) {
    thread_local p::RecentResults<std::vector<std::string>> recent;
    return recent.get(in, [&] { return numbersOf(in); });
}

}  // namespace velmoran::Facts
