#pragma once
// How likely each letter of a language comes next after up to two letters:
// the packed n-gram tables of the keyboard languages and the Korean jamo
// trigram table.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

class LetterModel {
public:
    // From a packed text (alphabet, "\n", order, "\n", Base64 of raw DEFLATE);
    // nothing for any malformed part or a table of the wrong size.
    static std::shared_ptr<const LetterModel> make(std::string_view packed);
    // The cached model of a language code (up to its first "-").
    static std::shared_ptr<const LetterModel> of(std::string_view code);

    // Letters are grapheme texts; a context letter outside the alphabet is
    // read folded (é as e), else as no letter.
    double probability(std::string_view letter, std::optional<std::string_view> after,
                       std::optional<std::string_view> before) const;

    int count() const { return count_; }
    int order() const { return order_; }
    const std::vector<std::uint8_t>& table() const { return table_; }
    std::optional<int> position(std::string_view letter) const;

private:
    LetterModel() = default;
    std::optional<int> place(std::string_view letter) const;

    std::map<std::string, int, std::less<>> index_;
    int count_ = 0;
    int order_ = 0;
    std::vector<std::uint8_t> table_;
};

namespace KoreanJamoModel {

inline constexpr std::u32string_view jamo = U"ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔㅁㄴㅇㄹㅎㅗㅓㅏㅣㅋㅌㅊㅍㅠㅜㅡㅃㅉㄸㄲㅆㅒㅖ";
inline constexpr std::size_t tableSize = 34 * 34 * 33;

// 0 for a jamo outside the 33.
double probability(char32_t of, std::optional<char32_t> after, std::optional<char32_t> before);
// The decoded table; zeros when the shipped text does not decode.
const std::vector<std::uint8_t>& table();
std::vector<std::uint8_t> decode(std::string_view base64);

}  // namespace KoreanJamoModel

}  // namespace velmoran
