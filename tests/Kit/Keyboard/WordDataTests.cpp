// The shipped word data, read through the kit's own decoders.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/Packed.hpp"

namespace velmoran {
namespace {

using Words = std::vector<std::string>;

// Every crossover table name with the number of words it holds.
const std::vector<std::pair<std::string_view, std::size_t>> crossoverSizes{
    {"af", 137}, {"am", 111}, {"ar", 527}, {"as", 104}, {"az", 131}, {"be", 137}, {"bg", 242},
    {"bn", 137}, {"ca", 165}, {"ckb", 119}, {"cs", 543}, {"cy", 129}, {"da", 288}, {"de", 567},
    {"el", 501}, {"en", 847}, {"eo", 129}, {"es", 571}, {"et", 152}, {"eu", 134}, {"fa", 420},
    {"fi", 277}, {"fil", 147}, {"fo", 137}, {"fr", 550}, {"ga", 126}, {"gl", 155}, {"gu", 124},
    {"ha", 113}, {"he", 507}, {"hi", 543}, {"hi-Latn", 166}, {"hr", 247}, {"ht", 117}, {"hu", 270},
    {"hy", 131}, {"id", 261}, {"is", 149}, {"it", 529}, {"ka", 129}, {"kk", 131}, {"km", 108},
    {"kn", 124}, {"ko", 2204}, {"ku", 121}, {"ky", 120}, {"lb", 117}, {"lo", 102}, {"lt", 142},
    {"lv", 147}, {"mg", 103}, {"mk", 133}, {"ml", 124}, {"mn", 126}, {"mr", 131}, {"ms", 261},
    {"mt", 127}, {"my", 103}, {"nb", 290}, {"ne", 121}, {"nl", 324}, {"or", 105}, {"pa", 122},
    {"pl", 550}, {"ps", 106}, {"pt", 527}, {"ro", 296}, {"ru", 650}, {"sd", 104}, {"si", 115},
    {"sk", 149}, {"sl", 154}, {"sq", 141}, {"sr", 247}, {"sr-Latn", 247}, {"sv", 304}, {"sw", 132},
    {"ta", 126}, {"te", 121}, {"tg", 117}, {"th", 390}, {"tk", 113}, {"tr", 513}, {"ug", 102},
    {"uk", 593}, {"ur", 141}, {"uz", 124}, {"vi", 444}, {"yi", 113}, {"yo", 95}, {"zu", 109},
};

// The languages the pinned sources and the authored lists have (SOURCES.md
// lists the rest as shipping no table).
const std::set<std::string_view> withSource{
    "af", "ar", "bg", "bn", "ca", "cs", "da", "de", "el", "en", "eo", "es", "et", "fa", "fi",
    "fr", "he", "hi", "hi-Latn", "hr", "hu", "id", "it", "kk", "ko", "lt", "lv", "mk", "ms", "nb", "nl",
    "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sr-Latn", "sv", "th", "tr", "uk", "vi",
};

Words decoded(std::optional<std::string_view> packed, std::string_view name) {
    if (!packed) {
        ADD_FAILURE() << name << " has no text";
        return {};
    }
    auto words = CrossoverTongue::unpack(*packed);
    EXPECT_TRUE(words.has_value()) << name << " does not decode";
    return words.value_or(Words{});
}

bool startsWith(const Words& words, const Words& head) {
    return words.size() >= head.size() && std::equal(head.begin(), head.end(), words.begin());
}

bool isHangulSyllables(std::string_view word) {
    const auto scalars = platform::toUtf32(word);
    return !scalars.empty() &&
           std::all_of(scalars.begin(), scalars.end(), [](char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; });
}

TEST(WordData, CrossoverTablesAreLowerCaseNfcUniqueShortAndOfTheirSize) {
    std::size_t shipped = 0;
    for (const auto& [name, size] : crossoverSizes) {
        const auto packed = CrossoverWordTables::packed(name);
        EXPECT_EQ(packed.has_value(), withSource.contains(name)) << name;
        if (!packed) continue;
        ++shipped;
        const auto words = decoded(packed, name);
        EXPECT_EQ(words.size(), size) << name;
        std::set<std::string> seen;
        for (const auto& word : words) {
            EXPECT_TRUE(seen.insert(word).second) << name << " repeats " << word;
            EXPECT_EQ(platform::nfc(word), word) << name;
            EXPECT_LE(platform::toUtf32(word).size(), 19u) << name << " " << word;
            if (name != "tr") {
                EXPECT_EQ(platform::lowercased(word), word) << name;
            }
        }
    }
    EXPECT_EQ(shipped, withSource.size());
    EXPECT_FALSE(CrossoverWordTables::packed("xx"));
    EXPECT_EQ(CrossoverWordTables::packed("hr"), CrossoverWordTables::packed("sr-Latn"));
    EXPECT_EQ(CrossoverWordTables::packed("id"), CrossoverWordTables::packed("ms"));

    EXPECT_TRUE(startsWith(CrossoverTongue::list("en"), {"the", "be", "to", "of", "and", "a", "in", "that"}));
    EXPECT_TRUE(startsWith(CrossoverTongue::list("de"), {"ich", "ist", "nicht", "die", "das", "du"}));
    EXPECT_TRUE(startsWith(CrossoverTongue::list("ko"), {"이", "그", "저", "나", "너", "우리"}));
    EXPECT_TRUE(startsWith(CrossoverTongue::list("vi"), {"tôi", "không", "là", "anh", "em", "có"}));
    for (const auto& word : CrossoverTongue::list("sr"))
        EXPECT_TRUE(platform::toUtf32(word)[0] >= 0x0400 && platform::toUtf32(word)[0] <= 0x04FF) << word;
    for (const auto& word : CrossoverTongue::list("ko")) EXPECT_TRUE(isHangulSyllables(word)) << word;

    // Aliases read the tables they name.
    const std::vector<std::pair<std::string_view, std::string_view>> aliases{
        {"nn", "nb"}, {"ks", "ur"}, {"kok", "mr"}, {"pt-PT", "pt"}, {"de-CH", "de"}};
    for (const auto& [code, table] : aliases) {
        const auto words = CrossoverWordTables::packed(table)
                               ? decoded(CrossoverWordTables::packed(table), table)
                               : Words{};
        EXPECT_EQ(CrossoverTongue::list(code), words) << code;
    }
    EXPECT_FALSE(CrossoverTongue::list("pt-PT").empty());
}

TEST(WordData, PredictionListsKeepCaseAndLeaveOutBlockedWords) {
    for (const auto& [name, size] : crossoverSizes) {
        const auto packed = KeyboardData::predictionList(name);
        EXPECT_EQ(packed.has_value(), withSource.contains(name) && name != "ko") << name;
        if (!packed) continue;
        const auto words = decoded(packed, name);
        EXPECT_FALSE(words.empty()) << name;
        EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size()) << name;
    }
    const auto en = decoded(KeyboardData::predictionList("en"), "en");
    EXPECT_TRUE(startsWith(en, {"the", "be", "to", "of", "and", "a", "in", "that"}));
    EXPECT_EQ(en.size(), 847u);
    const std::set<std::string> english(en.begin(), en.end());
    for (const char* kept : {"I", "Mr", "what", "okay", "hello"}) EXPECT_TRUE(english.contains(kept)) << kept;
    for (const char* gone : {"What", "i", "s", "t", "don", "ll", "fuck", "shit", "bitch"})
        EXPECT_FALSE(english.contains(gone)) << gone;

    const auto fr = decoded(KeyboardData::predictionList("fr"), "fr");
    EXPECT_NE(std::find(fr.begin(), fr.end(), "ça"), fr.end());
    const auto de = decoded(KeyboardData::predictionList("de"), "de");
    EXPECT_TRUE(std::any_of(de.begin(), de.end(), [](const auto& w) { return w.find("ß") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(de.begin(), de.end(), [](const auto& w) { return w[0] >= 'A' && w[0] <= 'Z'; }))
        << "German nouns keep their capitals";
    EXPECT_EQ(KeyboardData::predictionList("hr"), KeyboardData::predictionList("sr-Latn"));
}

TEST(WordData, ListsOfOtherScriptsHoldOnlyTheirScript) {
    struct Case {
        const char* name;
        char32_t from, to;  // the script's block
    };
    const std::vector<Case> cases{
        {"hi", 0x0900, 0x097F}, {"ar", 0x0600, 0x06FF}, {"he", 0x0590, 0x05FF},
        {"th", 0x0E00, 0x0E7F}, {"ru", 0x0400, 0x04FF}, {"bn", 0x0980, 0x09FF},
    };
    for (const auto& c : cases)
        for (const auto& list : {KeyboardData::predictionList(c.name), CrossoverWordTables::packed(c.name)})
            for (const auto& word : decoded(list, c.name)) {
                const char32_t first = platform::toUtf32(word).front();
                EXPECT_TRUE(first >= c.from && first <= c.to) << c.name << " holds " << word;
            }
}

TEST(WordData, PhraseListsHaveTheirCountsAndLengths) {
    struct Size {
        std::size_t phrases, longest;
    };
    const std::map<std::string_view, Size> sizes{
        {"ar", {27, 4}}, {"de", {41, 4}}, {"el", {23, 4}}, {"en", {56, 7}}, {"es", {47, 5}},
        {"fr", {44, 5}}, {"he", {24, 5}}, {"hi", {21, 5}}, {"id", {22, 4}}, {"it", {36, 4}},
        {"nl", {25, 6}}, {"pl", {28, 4}}, {"pt", {40, 5}}, {"ru", {36, 4}}, {"sv", {21, 6}},
        {"th", {33, 4}}, {"tr", {28, 4}}, {"uk", {27, 4}}, {"vi", {25, 5}},
    };
    for (const auto& [name, crossover] : crossoverSizes) {
        const auto packed = KeyboardData::phraseList(name);
        const auto size = sizes.find(name);
        EXPECT_EQ(packed.has_value(), size != sizes.end()) << name;
        if (!packed || size == sizes.end()) continue;
        // Unpacked into words, with "|" standing alone between phrases.
        const auto pieces = decoded(packed, name);
        std::vector<Words> phrases{{}};
        for (const auto& piece : pieces) {
            if (piece == "|") phrases.emplace_back();
            else phrases.back().push_back(piece);
        }
        std::size_t longest = 0;
        std::set<Words> distinct;
        for (const auto& phrase : phrases) {
            EXPECT_FALSE(phrase.empty()) << name << ": an empty phrase";
            longest = std::max(longest, phrase.size());
            distinct.insert(phrase);
        }
        EXPECT_EQ(phrases.size(), size->second.phrases) << name;
        EXPECT_EQ(longest, size->second.longest) << name;
        EXPECT_EQ(distinct.size(), phrases.size()) << name << ": a repeated phrase";
    }
    const auto en = decoded(KeyboardData::phraseList("en"), "en");
    EXPECT_TRUE(startsWith(en, {"Thank", "you", "|"}));
}

TEST(WordData, KoreanListAndEndings) {
    const auto korean = decoded(KeyboardData::koreanList(), "korean");
    EXPECT_EQ(korean.size(), 8935u);  // as SOURCES.md records
    EXPECT_TRUE(startsWith(korean, {"이", "그", "저", "해", "나", "너"}));
    EXPECT_TRUE(std::all_of(korean.begin(), korean.end(), isHangulSyllables));
    EXPECT_EQ(std::set<std::string>(korean.begin(), korean.end()).size(), korean.size());
    for (std::size_t at = 0; at < KeyboardData::koreanList().size(); at += 121)
        EXPECT_TRUE(at + 120 >= KeyboardData::koreanList().size() || KeyboardData::koreanList()[at + 120] == '\n');

    EXPECT_EQ(KeyboardData::koreanEndings().find('\n'), std::string_view::npos);
    const auto endings = decoded(KeyboardData::koreanEndings(), "endings");
    EXPECT_LE(endings.size(), 198u);
    EXPECT_TRUE(startsWith(endings, {"이", "가", "은", "는", "을", "를", "에", "에서", "도", "로", "으로", "의"}));
    const Words last{"있어", "있는", "없는", "없이", "같은", "같이"};
    ASSERT_GE(endings.size(), last.size());
    EXPECT_TRUE(std::equal(last.begin(), last.end(), endings.end() - static_cast<std::ptrdiff_t>(last.size())));
}

std::string deflated(std::string_view text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TEST(WordData, PackedIsStrict) {
    EXPECT_EQ(Packed::bytes("aGVs\nbG8="), "hello");
    EXPECT_EQ(Packed::inflated(deflated("이 그 저")), "이 그 저");
    const std::string data = deflated("the be to of");
    struct Case {
        const char* name;
        std::optional<std::string> got;
    };
    const std::vector<Case> refused{
        {"a stray character", Packed::bytes("aGVs bG8=")},
        {"URL alphabet", Packed::bytes("aGV-bG8_")},
        {"no padding", Packed::bytes("aGVsbG8")},
        {"padding inside", Packed::bytes("aG==bG8=")},
        {"truncated DEFLATE", Packed::inflated(data.substr(0, data.size() - 2))},
        {"trailing bytes", Packed::inflated(data + "x")},
        {"not DEFLATE", Packed::inflated("hello")},
    };
    for (const auto& c : refused) EXPECT_FALSE(c.got.has_value()) << c.name;
}

}  // namespace
}  // namespace velmoran
