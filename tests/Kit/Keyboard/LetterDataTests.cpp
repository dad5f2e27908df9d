// The shipped letter tables and Korean jamo table, read through the kit's
// own decoder of packed texts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/LetterTables.hpp"
#include "VelmoranKit/Keyboard/Packed.hpp"

namespace velmoran {
namespace {

// Each row of n coded probabilities sums to 1 within the coding's rounding.
void expectRowsSumToOne(std::string_view table, std::size_t n, std::string_view what) {
    // A table must be whole rows of n bytes. A leftover would mean the alphabet size and the table
    // disagree.
    ASSERT_EQ(table.size() % n, 0u) << what;
    for (std::size_t at = 0; at < table.size(); at += n) {
        double sum = 0;
        int clamped = 0;
        for (std::size_t c = 0; c < n; ++c) {
            const auto byte = static_cast<std::uint8_t>(table[at + c]);
            // Each byte b codes a probability as exp(−b/32). So b = 0 is 1, b = 32 is e^−1, and b
            // = 255 is the smallest value the code can hold.
            sum += std::exp(-byte / 32.0);
            // A byte of 255 is the ceiling of the code, so its coded value can be larger than the
            // true one. The upper bound below allows each such byte its full exp(−255/32).
            clamped += byte == 255;
        }
        // Rounding each log to the nearest 1/32 moves each term, and so the sum, by a factor
        // within exp(±1/64). This is the lower end of that range.
        ASSERT_GE(sum, std::exp(-1 / 64.0)) << what << " row " << at / n;
        ASSERT_LE(sum, std::exp(1 / 64.0) + clamped * std::exp(-255 / 32.0)) << what << " row " << at / n;
    }
}

TEST(LetterData, TablesHaveTheirAlphabetOrderAndSize) {
    struct Table {
        std::string_view code;
        int order;
        std::string_view alphabet;
    };
    const std::vector<Table> tables{
        {"ar", 3, "ءابةتثجحخدذرزسشصضطظعغفقكلمنهوىي"}, {"bg", 3, "абвгдежзийклмнопрстуфхцчшщъя"},
        {"cs", 3, "abcdefghijklmnoprstuvyz"}, {"da", 3, "abcdefghijklmnoprstuvyåæø"},
        {"de", 3, "abcdefghijklmnoprstuvwyzßäöü"}, {"el", 3, "αβγδεζηθικλμνξοπρςστυφχψω"},
        {"es", 3, "abcdefghijlmnopqrstuvxyzñ"}, {"fa", 3, "ابتجحخدذرزسشصضطظعغفقلمنهويپچژکگی"},
        {"fi", 3, "abdeghijklmnoprstuvyäö"}, {"fr", 3, "abcdefghijlmnopqrstuvxyzœ"},
        {"he", 3, "אבגדהוזחטיךכלםמןנסעףפץצקרשת"},
        {"hi", 2, "ँंअआइईउऊएऑओऔकखगघचछजझटठडढतथदधनपफबभमयरलवशसह़ािीुूृेैॉोौ्"},
        {"hr", 3, "abcdefghijklmnoprstuvzđ"}, {"hu", 3, "abcdefghijklmnoprstuvyz"},
        {"id", 3, "abcdefghijklmnoprstuvwy"}, {"ms", 3, "abcdefghijklmnoprstuvwy"},
        {"it", 3, "abcdefghilmnopqrstuvz"}, {"nb", 3, "abdefghijklmnoprstuvyåæø"},
        {"nl", 3, "abcdefghijklmnoprstuvwyz"}, {"pl", 3, "abcdefghijklmnoprstuwyzł"},
        {"pt", 3, "abcdefghijlmnopqrstuvxz"}, {"ro", 3, "abcdefghijlmnoprstuvxz"},
        {"ru", 3, "абвгдежзийклмнопрстуфхцчшщыьэюя"}, {"sv", 3, "abcdefghijklmnoprstuvyäåö"},
        {"th", 2, "กขคงจฉชซญณดตถทธนบปผพฟภมยรฤลวศษสหอะัาำิีึืุูเแโใไๆ็่้์"},
        {"tr", 3, "abcdefghijklmnoprstuvyzçöüğış"}, {"uk", 3, "абвгдежзийклмнопрстуфхцчшщьюяєії"},
        {"vi", 3, "abcdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& t : tables) {
        const auto packed = LetterTables::packed(t.code);
        ASSERT_TRUE(packed) << t.code;
        // A packed table is three parts split by newlines: the alphabet, the order, then the
        // packed text of the table.
        const auto first = packed->find('\n');
        const auto second = packed->find('\n', first + 1);
        ASSERT_NE(second, std::string_view::npos) << t.code;
        EXPECT_EQ(packed->substr(0, first), t.alphabet) << t.code;
        EXPECT_EQ(packed->substr(first + 1, second - first - 1), std::to_string(t.order)) << t.code;
        const auto table = Packed::text(packed->substr(second + 1));
        ASSERT_TRUE(table) << t.code;
        // n counts scalars, not UTF-8 bytes. Each two-byte Arabic or Cyrillic letter counts once,
        // and so does each Hindi or Thai mark.
        const std::size_t n = platform::toUtf32(t.alphabet).size();
        // Each context slot holds one of n letters or no letter. So order 3 has (n+1)² rows of n
        // and order 2 has n+1 rows. With n = 2, a bigram table is 2 × 3 = 6 bytes.
        EXPECT_EQ(table->size(), t.order == 3 ? n * (n + 1) * (n + 1) : n * (n + 1)) << t.code;
        expectRowsSumToOne(*table, n, t.code);
    }
    EXPECT_EQ(LetterTables::packed("id"), LetterTables::packed("ms"));
    // These codes have no table. At this level pt-PT is not mapped to pt.
    for (const char* none : {"en", "ko", "pt-PT", "xx"}) EXPECT_FALSE(LetterTables::packed(none)) << none;
}

TEST(LetterData, KoreanJamoTable) {
    const auto table = Packed::bytes(KeyboardData::koreanJamoTable());
    ASSERT_TRUE(table);
    // 38148 = 33 × 34 × 34: 33 jamo per row, and 34 choices (33 jamo or none) for each of the two
    // context slots.
    ASSERT_EQ(table->size(), 38148u);
    expectRowsSumToOne(*table, 33, "jamo");
    // With no context, the commonest first keys are common initials.
    const std::u32string jamo = U"ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔㅁㄴㅇㄹㅎㅗㅓㅏㅣㅋㅌㅊㅍㅠㅜㅡㅃㅉㄸㄲㅆㅒㅖ";
    // The row whose two context slots both hold 33, the "none" value, is row 33 + 34 × 33 = 1155,
    // the last of the 1156 rows.
    const std::size_t start = (33 + 34 * 33) * 33;
    std::vector<std::size_t> order(33);
    for (std::size_t i = 0; i < 33; ++i) order[i] = i;
    // Ascending bytes means descending probability, so order[0] is the jamo most likely to come
    // first.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return static_cast<std::uint8_t>((*table)[start + a]) < static_cast<std::uint8_t>((*table)[start + b]);
    });
    const std::u32string common = U"ㅇㄱㅅㄴㄷㅈㅎ";
    // Only the top three must fall among these seven initials, so their exact order is left free.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(common.find(jamo[order[i]]), std::u32string::npos) << i;
}

}  // namespace
}  // namespace velmoran
