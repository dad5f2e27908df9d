// HTML mail bodies as the text their reader sees.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/HTMLText.hpp"

namespace velmoran {
namespace {

// Label names the case on failure; out is the full expected text.
struct Case {
    const char* label;
    std::string in;
    std::string out;
};

TEST(HTMLTextText, TagsDroppedAndHiddenElements) {
    // Block elements such as p add line breaks around their text and td adds spaces. An element
    // hidden by hidden or display:none is dropped together with everything inside it. Entities are
    // decoded after the tags are gone, so "&amp;amp;" becomes "&amp;".
    const std::vector<Case> cases{
        {"plain text", "Hello", "Hello"},
        {"empty", "", ""},
        {"paragraphs", "<p>Hello</p><p>World</p>", "\nHello\n\nWorld\n"},
        {"cells", "<td>a</td><td>b</td>", " a  b "},
        {"display none", "<div style='display: none'>secret</div>shown", "shown"},
        {"hidden with nested same name", "<div hidden><div>x</div>y</div>shown", "shown"},
        {"script with a spaced <", "<script>if (a < b) x()</script>ok", "ok"},
        {"script whose <b swallows the close", "<script>if (a<b) x()</script>ok", ""},
        {"void never dropped", "<img hidden>a<br style='display:none'>b", "a\nb"},
        {"first style decides", "<div style='color: red' hidden>seen</div>", "\nseen\n"},
        {"lone < kept", "1 < 2 and 1<2", "1 < 2 and 1<2"},
        {"< before a letter opens a tag", "x<y", "x"},
        {"empty comments", "a<!---->b<!-->c", "abc"},
        {"unclosed comment", "a<!-- b", "a"},
        {"unterminated dropped element", "a<style>b", "a"},
        {"self-closing dropped name", "<svg/>a", "a"},
        {"quoted > in attribute", "<a title=\"x>y\">link</a>", "link"},
        {"quote not after = is no quote", "<a b\"c>d", "d"},
        {"doctype", "<!DOCTYPE html><html><body>x</body></html>", "x"},
        {"nested dropped depth", "<object><object></object>in</object>out", "out"},
        {"other names inside dropped", "<head><title>t</title><meta charset=x></head>body", "body"},
        {"hidden attribute upper case", "<span HIDDEN>x</span>y", "y"},
        {"hidden after style is not seen", "<span style='color:red' hidden>x</span>", "x"},
        {"style too short to read", "<p a=b>x", "\nx"},
        {"invalid UTF-8 repaired", "a\xff<b>c</b>", "a\uFFFDc"},
        {"entities decoded after", "&lt;b&gt; &amp;amp;", "<b> &amp;"},
    };
    for (const auto& c : cases) EXPECT_EQ(HTMLText::text(c.in), c.out) << c.label;
}

TEST(HTMLTextText, StyleRows) {
    struct Row {
        const char* style;
        bool hides;
    };
    // Font sizes of 1px, 0.1em and 10% hide, while 12px, 20% and a malformed number do not. A text
    // colour equal to its background, or transparent, hides, even when written through a CSS
    // escape (\72) or an HTML reference (&#114;). Comments and letter case are ignored. An
    // unreadable declaration such as "color:x(" makes the whole style count as not hiding.
    const std::vector<Row> rows{
        {"font-size:1px", true},
        {"font-size:0.1em", true},
        {"font-size:.1rem", true},
        {"font-size:10%", true},
        {"font-size:0", true},
        {"font-size: 0 px", true},
        {"font-size:12px", false},
        {"font-size:20%", false},
        {"font-size:1.2.3px", false},
        {"opacity:0", true},
        {"opacity:0.5", false},
        {"max-height:0px", true},
        {"line-height:0", true},
        {"text-indent:-9999px", true},
        {"left:-100px", true},
        {"margin-top:-99px", false},
        {"clip:rect(0 0 0 0)", true},
        {"clip:rect(1px 0 0 0)", false},
        {"visibility:hidden", true},
        {"visibility:collapse", true},
        {"mso-hide:all", true},
        {"DISPLAY:NONE", true},
        {"display:/* x */none", true},
        {"display/*x*/:none", true},
        {"display:block", false},
        {"color:#FFF;background:white", true},
        {"color:#fff;background:#000", false},
        {"color:black;background-color:#000", true},
        {"color:red !important;background:red", true},
        {"color:transparent", true},
        {"color:red;background:blue", false},
        {"color:red;background:red;color:x(", false},
        {"color:\\72 ed", true},
        {"color:&#114;ed;background:red", true},
        {"color: rgb(0,0,0); background: rgb(255,255,255)", false},
        {"color: rgb(0,0,0); background: rgb(0, 0, 0)", true},
        {"background:white", false},
        {"nonsense", false},
        {"/* only a comment", false},
    };
    for (const auto& row : rows) {
        // The style sits inside double quotes, so no row may contain one.
        const std::string html = "<span style=\"" + std::string(row.style) + "\">text</span>";
        EXPECT_EQ(HTMLText::text(html), row.hides ? "" : "text") << row.style;
    }
}

TEST(HTMLTextEntities, References) {
    // Numeric references that give a surrogate, a value above U+10FFFF, an overflow, or no digits
    // are removed. A reference whose semicolon lies too far away, such as 11 digits, is left as
    // written. "&abcdefghijkl;" is kept because its semicolon is 13 characters on. Decoding is
    // single-pass, so "&amp;lt;" yields "&lt;".
    const std::vector<Case> cases{
        {"upper-case name", "&AMP;", "&"},
        {"hex", "&#x1F600;", "\U0001F600"},
        {"decimal", "&#169;", "\u00A9"},
        {"plus sign", "&#+65;", "A"},
        {"surrogate removed", "a&#xD800;b", "ab"},
        {"no digits removed", "a&#;b", "ab"},
        {"above the last scalar removed", "a&#x110000;b", "ab"},
        {"overflow removed", "a&#4294967296;b", "ab"},
        {"beyond the semicolon's reach kept", "a&#99999999999;b", "a&#99999999999;b"},
        {"no semicolon kept", "&nbsp x", "&nbsp x"},
        {"unknown kept", "&unknown;", "&unknown;"},
        {"zwnj vanishes", "a&zwnj;b", "ab"},
        {"nbsp is a plain space", "a&nbsp;b", "a b"},
        {"decoded once", "&amp;lt;", "&lt;"},
        {"name of 11 characters read", "&abcdefghijk;", "&abcdefghijk;"},
        {"semicolon 13 characters on", "&abcdefghijkl;x", "&abcdefghijkl;x"},
        {"won", "&won;", "\u20A9"},
        {"lone ampersand", "a & b", "a & b"},
    };
    for (const auto& c : cases) EXPECT_EQ(HTMLText::entities(c.in), c.out) << c.label;
}

TEST(HTMLTextText, HostileInputStaysBounded) {
    // More than 60000 bytes of text come back as at most 60000.
    EXPECT_EQ(HTMLText::text(std::string(100'000, 'a')).size(), 60'000u);
    // A cut never leaves half a character.
    const std::string hangul = HTMLText::text("a" + [] {
        std::string s;
        for (int i = 0; i < 30'000; ++i) s += "한";
        return s;
    }());
    EXPECT_TRUE(platform::isValidUtf8(hangul));
    EXPECT_LE(hangul.size(), 60'000u);

    // The scan stops after 20000 tags.
    std::string tags;
    // Each tag is followed by one digit. The digits after the first 19999 tags survive, and the
    // scan ends at the 20000th tag, so the output is 19999 bytes.
    for (int i = 0; i < 25'000; ++i) tags += "<i>" + std::to_string(i % 10);
    const std::string read = HTMLText::text(tags);
    EXPECT_EQ(read.size(), 19'999u);

    // 401 distinct styles, long attributes, 1000 nested dropped elements.
    std::string hostile;
    // "color:#N" with no background does not hide, so each of the 401 spans yields "s". The
    // display:none div is dropped even with a 3000-byte title after its style. The 1000 nested
    // scripts close in full before "end". Likewise, a hidden element padded past 400000 bytes is
    // never closed, so it yields nothing.
    for (int i = 0; i < 401; ++i) hostile += "<span style=\"color:#" + std::to_string(i) + ";x\">s</span>";
    hostile += "<div style=\"display:none\" title=\"" + std::string(3000, 'x') + "\">long</div>";
    for (int i = 0; i < 1000; ++i) hostile += "<script>";
    for (int i = 0; i < 1000; ++i) hostile += "</script>";
    hostile += "end";
    const std::string out = HTMLText::text(hostile);
    EXPECT_EQ(out, std::string(401, 's') + "end");

    // Attribute text beyond 2000 bytes is not read: the style comes too late.
    EXPECT_EQ(HTMLText::text("<div title=\"" + std::string(2100, 'x') + "\" style=\"display:none\">late</div>"),
              "\nlate\n");
    // Input beyond 400000 bytes is not read.
    EXPECT_EQ(HTMLText::text("<p hidden>" + std::string(400'000, 'x') + "</p>tail"), "");
}

}  // namespace
}  // namespace velmoran
