/*
 * Tests CrossoverTongue's word lists, stored as raw DEFLATE data in base64 text broken into lines.
 * deflated(), base64() and lines() build such packed text from known words, so unpack() can be
 * checked against them, including each layer broken on its own. list() is checked against the
 * shipped tables through CrossoverWordTables::packed(). It is also checked against a Tables
 * function over a vector, which shows a code matched first by alias and then by base code.
 * unpack() gives an empty list for empty text and no value for failure.
 */
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace velmoran {
namespace {

// Raw DEFLATE (no header, no checksum), as the packed tables hold it.
std::string deflated(std::string_view text) {
    // Zero-initialised so that zlib uses its default allocator.
    z_stream stream{};
    // Negative window bits ask for raw DEFLATE with no zlib header or trailer, matching the stored
    // format.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives an upper bound, so one Z_FINISH call fits the whole stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    // next_in is declared non-const, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Trims the bound down to the bytes actually written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Standard base64 with '+', '/' and '=' padding, written here so the test does not depend on the
// decoder under test.
std::string base64(std::string_view bytes) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[n & 63] : '=';
    }
    return out;
}

// Broken into lines of 116 characters, as the tables are stored.
std::string lines(std::string text) {
    // Each inserted newline shifts the rest by one, so later breaks fall every 117 positions. A
    // 300-character text gets breaks at 116 and 233.
    for (std::size_t at = 116; at < text.size(); at += 117) text.insert(at, "\n");
    return text;
}

using Words = std::vector<std::string>;

TEST(CrossoverTongue, UnpacksWordsInOrderWithOrWithoutLineBreaks) {
    std::string text;
    Words expected;
    for (int i = 0; i < 200; ++i) {
        expected.push_back("word" + std::to_string(i));
        expected.push_back("단어" + std::to_string(i));
    }
    for (const auto& word : expected) text += word + " ";
    const auto packed = base64(deflated(text));
    // Guarantees that lines() really inserts a break, so the second check differs from the first.
    ASSERT_GT(packed.size(), 116u);
    EXPECT_EQ(CrossoverTongue::unpack(packed), expected);
    EXPECT_EQ(CrossoverTongue::unpack(lines(packed)), expected);
}

TEST(CrossoverTongue, DropsEmptyPiecesAndKeepsAnEmptyListApartFromFailure) {
    // Leading, trailing and doubled spaces give no empty words.
    EXPECT_EQ(CrossoverTongue::unpack(base64(deflated("  이  그 저  "))), (Words{"이", "그", "저"}));
    // Empty text must give a present but empty list, not the no-value used for failure.
    const auto empty = CrossoverTongue::unpack(base64(deflated("")));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
}

TEST(CrossoverTongue, BrokenLayersGiveNothing) {
    const auto good = base64(deflated("the be to of"));
    const auto bytes = deflated("the be to of");
    struct Case {
        const char* name;
        std::string packed;
    };
    // Each case breaks exactly one layer of otherwise good data: the base64 text, the DEFLATE
    // stream or the UTF-8 inside.
    const std::vector<Case> cases{
        {"stray character", good.substr(0, 4) + "*" + good.substr(4)},
        {"space inside", good.substr(0, 4) + " " + good.substr(4)},
        {"missing padding", good.substr(0, good.size() - 1)},
        {"padding inside", "QQ==" + good},
        {"url alphabet", std::string(good).replace(0, 1, "-")},
        {"not deflate", base64("plain text, not compressed at all")},
        {"zlib header", base64(std::string("\x78\x9c", 2) + bytes)},
        {"cut short", base64(bytes.substr(0, bytes.size() - 2))},
        {"bytes after the end", base64(bytes + "xx")},
        {"not utf-8", base64(deflated("caf\xE9 \xFF\xFE"))},
        {"lone surrogate", base64(deflated("\xED\xA0\x80"))},
    };
    for (const auto& c : cases) EXPECT_FALSE(CrossoverTongue::unpack(c.packed).has_value()) << c.name;
}

TEST(CrossoverTongue, ShippedListsAndLanguagesWithout) {
    for (std::string_view code : {"en", "ko", "de-CH", "sr-Latn", "nn"})
        EXPECT_FALSE(CrossoverTongue::list(code).empty()) << code;
    // No table, an alias to none, or a language no source has.
    for (std::string_view code : {"sa", "ks-Deva", "xx", "", "am"}) {
        // These codes must have no shipped table and give an empty list rather than an error.
        EXPECT_FALSE(CrossoverWordTables::packed(code).has_value()) << code;
        EXPECT_TRUE(CrossoverTongue::list(code).empty()) << code;
    }
}

TEST(CrossoverTongue, ChoosesTheTableByAliasThenBaseCode) {
    // Each table holds its own name as its one word; "broken" cannot be read.
    const std::vector<std::string> names{"en", "de", "nb", "ur", "mr", "sr", "sr-Latn", "hi-Latn", "hi", "pt", "broken", "empty"};
    std::vector<std::pair<std::string, std::string>> packed;
    for (const auto& name : names) packed.emplace_back(name, base64(deflated(name)));
    // These later entries replace the earlier ones of the same name, because the lookup searches
    // from the back.
    packed.emplace_back("broken", "not base64!");
    packed.emplace_back("empty", base64(deflated("")));
    packed.emplace_back("de-AT", "%%%%");
    // Searching in reverse makes the last entry with a name win.
    const CrossoverTongue::Tables tables = [&](std::string_view name) -> std::optional<std::string_view> {
        for (auto it = packed.rbegin(); it != packed.rend(); ++it)
            if (it->first == name) return std::string_view(it->second);
        return std::nullopt;
    };
    struct Case {
        std::string_view code;
        Words words;
    };
    // de-AT has an unreadable table of its own and still gets de's words. broken-DE gets nothing
    // because its base table is unreadable too, and empty-XX gets nothing because its base list is
    // empty.
    const std::vector<Case> cases{
        {"en", {"en"}}, {"de-CH", {"de"}}, {"pt-PT", {"pt"}}, {"nn", {"nb"}}, {"ks", {"ur"}}, {"kok", {"mr"}},
        {"hi-Latn", {"hi-Latn"}}, {"mai", {"hi"}}, {"sr-Latn", {"sr-Latn"}},
        // An alias to no table stops the fall-back to the base code.
        {"ks-Deva", {}}, {"sa", {}}, {"brx", {}}, {"ms-Arab", {}},
        {"xx", {}}, {"broken", {}}, {"broken-DE", {}}, {"de-AT", {"de"}}, {"empty-XX", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CrossoverTongue::list(c.code, tables), c.words) << c.code;
}

}  // namespace
}  // namespace velmoran
