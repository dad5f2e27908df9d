// Header words, content types, charsets and transfer encodings of mail, and
// a property run of every mail decoder over random and mutated input.
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/HTMLText.hpp"
#include "VelmoranKit/Apps/MIME.hpp"
#include "VelmoranKit/Apps/MailSender.hpp"
#include "VelmoranKit/Apps/MailText.hpp"

namespace velmoran {
namespace {

using std::nullopt;
using Charset = std::optional<std::string>;

struct Case {
    const char* label;
    std::string in;
    std::string out;
};

TEST(MIMEHeader, EncodedWordsJoinedAndKeptApart) {
    const std::string longPlain(1'000'000, 'h');
    const std::vector<Case> cases{
        {"plain", "Hello", "Hello"},
        {"two words apart by a space join", "=?utf-8?B?7ZWc?= =?utf-8?B?6rWt?=", "한국"},
        {"two words apart by a folded line join", "=?utf-8?B?7ZWc?=\r\n =?utf-8?B?6rWt?=", "한국"},
        {"text around stays", "Re: =?utf-8?Q?caf=C3=A9?= x", "Re: café x"},
        {"Q underscores and hex", "=?utf-8?Q?a_b=21?=", "a b!"},
        {"lower-case letter, upper-case charset", "=?UTF-8?b?7ZWc?=", "한"},
        {"language suffix ignored", "=?utf-8*en?Q?x?=", "x"},
        {"only a star: no charset", "=?*?Q?caf=C3=A9?=", "café"},
        {"unknown charset but UTF-8 bytes", "=?x-unknown?B?7ZWc?=", "한"},
        {"lying charset", "=?iso-8859-1?B?7ZWc?=", "한"},
        {"EUC-KR", "=?euc-kr?B?x9GxuQ==?=", "한국"},
        {"ks_c_5601-1987", "=?ks_c_5601-1987?B?x9GxuQ==?=", "한국"},
        {"charset with a path is no charset", "=?../../x?Q?=C7=D1?=", "한"},
        {"charset of 61 is left as it stands", "=?" + std::string(61, 'a') + "?Q?x?=",
         "=?" + std::string(61, 'a') + "?Q?x?="},
        {"charset of 60 decodes", "=?" + std::string(60, 'a') + "?Q?x?=", "x"},
        {"encoded text of 2001 left as it stands", "=?utf-8?Q?" + std::string(2001, 'x') + "?=",
         "=?utf-8?Q?" + std::string(2001, 'x') + "?="},
        {"encoded text of 2000 decodes", "=?utf-8?Q?" + std::string(2000, 'x') + "?=", std::string(2000, 'x')},
        {"another letter", "=?utf-8?X?abc?=", "=?utf-8?X?abc?="},
        {"encoded CR LF decodes", "=?utf-8?Q?a=0D=0Ab?=", "a\r\nb"},
        {"a million characters without =?", longPlain, longPlain},
    };
    for (const auto& c : cases) EXPECT_EQ(MIME::header(c.in), c.out) << c.label;

    // Encoded words are looked for in the first 8000 characters only.
    const std::string word = "=?utf-8?Q?x?=";
    const std::string at8000 = std::string(8000 - word.size(), ' ') + word;
    EXPECT_EQ(MIME::header(at8000), std::string(8000 - word.size(), ' ') + "x");
    EXPECT_EQ(MIME::header(" " + at8000), " " + std::string(8000 - word.size(), ' ') + "=?utf-8?Q?x?");
}

TEST(MIMEContentType, MediaTypeAndParameters) {
    using Params = std::map<std::string, std::string>;
    struct Row {
        const char* label;
        std::optional<std::string> in;
        MIME::ContentType out;
    };
    const std::vector<Row> rows{
        {"absent", nullopt, {"text/plain", {}}},
        {"empty", std::string(), {"", {}}},
        {"mixed case, quoted value", "Text/HTML; CharSet=\"UTF-8\"", {"text/html", Params{{"charset", "UTF-8"}}}},
        {"quoted semicolon kept", "multipart/mixed; boundary=\"a;b\"", {"multipart/mixed", Params{{"boundary", "a;b"}}}},
        {"later parameter wins", "text/plain; a=1; A=2", {"text/plain", Params{{"a", "2"}}}},
        {"pieces without = ignored", "text/plain; flowed; ;", {"text/plain", {}}},
    };
    for (const auto& row : rows) EXPECT_EQ(MIME::contentType(row.in), row.out) << row.label;
}

TEST(MIMEString, CharsetChain) {
    const std::vector<Case> cases{
        {"utf-8", "caf\xC3\xA9", "café"},
        // Microsoft's code page 949, not IBM's: these bytes are one Hangul syllable.
        {"cp949 extension", "\x81\x41", "\uAC02"},
        {"euc-kr undeclared", "\xC7\xD1\xB1\xB9\xBE\xEE", "한국어"},
        {"iso-2022-jp by its escapes", "\x1B$BF|K\\8l\x1B(B", "日本語"},
        {"windows-1252 last", "d\xE9j\xE0 vu", "d\u00E9j\u00E0 vu"},
        {"cut last UTF-8 character", "한\xED\x95", "한"},
        {"cut last EUC-KR character", "\xC7\xD1\xB1", "한"},
        {"windows-1252 takes any single byte", "\x81", "\u0081"},
    };
    for (const auto& c : cases) EXPECT_EQ(MIME::string(c.in, nullopt), c.out) << c.label;

    EXPECT_EQ(MIME::string("\x81\x41", std::string("cp949")), "\uAC02");
    EXPECT_EQ(MIME::string("\xC7\xD1", std::string(" 'EUC-KR' ")), "한");
    EXPECT_EQ(MIME::string("\xE9t\xE9", std::string("iso-8859-1")), "été");
    EXPECT_EQ(MIME::string("\x93\xFA\x96{", std::string("shift_jis")), "日本");
    EXPECT_EQ(MIME::string("\x1B$BF|K\\8l\x1B(B", std::string("iso-2022-jp")), "日本語");
    // An ESC under a charset that has none: read as ISO-2022-JP first, then down the chain.
    EXPECT_EQ(MIME::string("\x1B$BF|K\\8l\x1B(B", std::string("euc-kr")), "日本語");
    // An escape cut at the end: the bytes before it.
    EXPECT_EQ(MIME::string("a\x1B", std::string("euc-kr")), "a");
    // A declared charset that lies about UTF-8 bytes loses to UTF-8.
    EXPECT_EQ(MIME::string("한", std::string("windows-1252")), "한");
    // Only 400000 bytes are read.
    EXPECT_EQ(MIME::string(std::string(400'010, 'a'), nullopt).size(), 400'000u);
}

TEST(MIMEDecode, QuotedPrintableAndBase64Tails) {
    const std::vector<Case> quoted{
        {"soft breaks and hex", "=41=\r\nB=4", "AB=4"},
        {"bad hex stays", "=g1", "=g1"},
        {"underscore stays in a body", "a_b", "a_b"},
        {"ends in =", "a=", "a="},
        {"ends in = CR", "a=\r", "a=\r"},
        {"soft LF break", "a=\nb", "ab"},
        {"lower-case hex", "=c3=a9", "é"},
    };
    for (const auto& c : quoted) EXPECT_EQ(MIME::decode(c.in, std::string("Quoted-Printable ")), c.out) << c.label;
    EXPECT_EQ(MIME::quotedPrintable("a_b", true), "a b");

    const std::vector<Case> base64{
        {"no padding across a line", "QUJD\r\nRA", "ABCD"},
        {"three-character tail", "QUJDRE0", "ABCDM"},
        {"lone final character dropped", "QUJDR", "ABC"},
        {"stray bytes and padding", "QU*J\x01" "D\n=R A==", "ABCD"},
        {"empty", "", ""},
    };
    for (const auto& c : base64) EXPECT_EQ(MIME::decode(c.in, std::string("base64")), c.out) << c.label;

    EXPECT_EQ(MIME::decode("x=41", std::string("7bit")), "x=41");
    EXPECT_EQ(MIME::decode("x=41", nullopt), "x=41");
    EXPECT_EQ(MIME::decode(std::string(400'001, 'a'), nullopt).size(), 400'000u);
    EXPECT_EQ(MIME::decode(std::string(800'004, 'A'), std::string("base64")).size(), 600'000u);
}

TEST(MIMEBest, MultipartChoice) {
    const auto letters = [](std::size_t n) { return std::string(n, 'a'); };
    using Parts = std::vector<MIME::Part>;
    EXPECT_EQ(MIME::best({}, false), nullopt);
    EXPECT_EQ(MIME::best({}, true), nullopt);
    EXPECT_EQ(MIME::best(Parts{{"text/plain", "one"}}, false), "one");
    EXPECT_EQ(MIME::best(Parts{{"text/plain", "a"}, {"text/html", "b"}}, false), "a\nb");
    EXPECT_EQ(MIME::best(Parts{{"text/html", "h"}}, true), "h");
    EXPECT_EQ(MIME::best(Parts{{"text/plain", "p"}}, true), "p");
    EXPECT_EQ(MIME::best(Parts{{"text/plain", letters(39)}, {"text/html", "h"}}, true), "h");
    EXPECT_EQ(MIME::best(Parts{{"text/plain", letters(40)}, {"text/html", letters(160)}}, true), letters(40));
    EXPECT_EQ(MIME::best(Parts{{"text/plain", letters(40)}, {"text/html", letters(161)}}, true), letters(161));
    // Letters, marks and digits of every script count; spaces and punctuation do not.
    std::string hangul;
    for (int i = 0; i < 40; ++i) hangul += "한";
    EXPECT_EQ(MIME::best(Parts{{"text/plain", hangul + " !!"}, {"text/html", letters(160)}}, true), hangul + " !!");
    EXPECT_EQ(MIME::best(Parts{{"text/plain", std::string(100, '!')}, {"text/html", "h"}}, true), "h");
}

// Mail-shaped input: fragments of HTML, headers and bodies, joined at random
// and then mutated byte by byte.
std::string shaped(std::mt19937& random) {
    static const std::vector<std::string> pieces{
        "<p>", "</p>", "<div style=\"display:none\">", "</div>", "<script>", "</script>", "<!--", "-->", "<b",
        ">", "&amp;", "&#x110000;", "&#xD800;", "&#;", "&lt", "=?utf-8?B?7ZWc?=", "=?euc-kr?Q?=C7=D1?=", "=?",
        "?=", "=\r\n", "=4", "\r\n", "\n", "\u200B", "\u202E", "한국어", "e\u0301", "\U0001F44D\U0001F3FD",
        "\xff", "\xed\x95", "\x1b$B", "<", "@", "\"", "-----Original Message-----", "On Mon wrote:", "> q",
        "MAIL-", "style='color:red;background:red'", "\\", "/*", "*/", " ", "\t", "word"};
    std::string out;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) out += pieces[random() % pieces.size()];
    const int mutations = static_cast<int>(random() % 4);
    for (int i = 0; i < mutations && !out.empty(); ++i) out[random() % out.size()] = static_cast<char>(random() % 256);
    return out;
}

TEST(MailDecodingProperty, BoundedValidAndNeverThrows) {
    std::mt19937 random(20261215);
    const platform::Date day = platform::Date::fromUnix(1778544000.0);
    for (int round = 0; round < 1500; ++round) {
        const std::string input = shaped(random);
        const std::string validInput = platform::repairUtf8(input);
        std::string html;
        std::string line;
        std::string body;
        std::string quoted;
        std::string header;
        std::string text;
        ASSERT_NO_THROW({
            html = HTMLText::text(input);
            line = MailText::oneLine(input, 20);
            body = MailText::body(input, 30);
            quoted = MailText::withoutQuoted(input);
            header = MIME::header(validInput);
            text = MIME::string(MIME::decode(input, std::string(round % 2 ? "base64" : "quoted-printable")),
                                std::string(round % 3 ? "euc-kr" : "iso-2022-jp"));
        }) << input;
        for (const std::string* out : {&html, &line, &body, &quoted, &header, &text})
            ASSERT_TRUE(platform::isValidUtf8(*out)) << input;
        EXPECT_LE(platform::characterCount(line), 21u) << input;
        EXPECT_LE(platform::characterCount(body), 30u) << input;
        EXPECT_LE(html.size(), 3 * 60'000u);

        const MailSender sender = MailSender::read(input, {input}, nullopt);
        EXPECT_TRUE(platform::isValidUtf8(sender.name) && platform::isValidUtf8(sender.address)) << input;
        EXPECT_LE(platform::characterCount(sender.name), 321u) << input;

        const auto fenced = MailText::fenced(input, input, day);
        const std::size_t open = fenced.block.find(fenced.fence + "\n");
        ASSERT_NE(open, std::string::npos);
        const std::size_t start = open + fenced.fence.size() + 1;
        const std::size_t close = fenced.block.rfind("\n" + fenced.fence);
        ASSERT_GE(close + 1, start);
        const std::string inside = fenced.block.substr(start, close + 1 - start);
        EXPECT_EQ(inside.find(fenced.fence), std::string::npos) << input;
        EXPECT_EQ(inside.find_first_of("<>"), std::string::npos) << input;
    }
}

}  // namespace
}  // namespace velmoran
