// Pictures of laid-out trees: the fonts a text is measured and drawn with,
// colour schemes set inside a tree, and where lines break and are cut.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/UI/Host.hpp"
#include "Platform/UI/Picture.hpp"
#include "Platform/UI/TextMeasurer.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::platform::ui {
namespace {

namespace fs = std::filesystem;

// Pixels per point in the drawn PNG; at() scales points by it and ink() steps by its reciprocal,
// one pixel at a time.
constexpr double pictureScale = 2;

// A tree laid out with the drawing fonts and drawn to a PNG, read back.
class DrawnPicture {
public:
    // Lays the tree out with the drawing fonts, set before tree() so layout and drawing agree,
    // writes it at pictureScale, and reads the PNG back only when writing reported no error;
    // otherwise surface_ stays null and ok() is false.
    DrawnPicture(const fs::path& dir, std::function<Node()> root, Size size = {402, 300}) {
        Host host([root = std::move(root)](const Env&) { return root(); }, size);
        host.setMeasurer(fontMeasurer());
        tree_ = host.tree();
        const fs::path png = dir / "picture.png";
        PictureOptions options;
        options.scale = pictureScale;
        error_ = writePNG(tree_, size, options, png);
        if (!error_) surface_ = cairo_image_surface_create_from_png(png.c_str());
    }
    ~DrawnPicture() {
        if (surface_) cairo_surface_destroy(surface_);
    }
    DrawnPicture(const DrawnPicture&) = delete;
    DrawnPicture& operator=(const DrawnPicture&) = delete;

    bool ok() const {
        // Reading a PNG can fail without a null result, as a surface in an error state, so the
        // status is checked as well.
        return !error_ && surface_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    }
    const Node* find(std::string_view id) const { return findIn(tree_, id); }

    // The pixel at a point, as 0xRRGGBB.
    std::uint32_t at(Point p) const {
        // Points become pixels by scale and truncation: (10.3, 5) reads pixel (20, 10); the point
        // must lie inside the picture.
        const int x = static_cast<int>(p.x * pictureScale), y = static_cast<int>(p.y * pictureScale);
        const unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        // Each pixel is a 32-bit word with red, green and blue in its low 24 bits; the mask drops
        // the top byte.
        return row[x] & 0xFFFFFF;
    }
    // Which pixels of the frame differ from its top-left pixel, row by row.
    std::vector<bool> ink(Rect r) const {
        std::vector<bool> out;
        // The frame's top-left pixel is taken as its background, so the frame must start on
        // ground, not on ink.
        const std::uint32_t ground = at(r.origin);
        // Row by row at one pixel a step, so two frames of equal size give vectors that line up
        // pixel for pixel.
        for (double y = r.minY(); y < r.maxY(); y += 1 / pictureScale)
            for (double x = r.minX(); x < r.maxX(); x += 1 / pictureScale) out.push_back(at({x, y}) != ground);
        return out;
    }

private:
    static const Node* findIn(const Node& node, std::string_view id) {
        if (node.a11y->identifier == id) return &node;
        for (const Node& child : node.children)
            if (const Node* found = findIn(child, id)) return found;
        return nullptr;
    }

    Node tree_;
    std::optional<std::string> error_;
    cairo_surface_t* surface_ = nullptr;
};

std::size_t inkCount(const std::vector<bool>& pixels) { return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), true)); }

TextContent textOf(std::string text, double size = 15) {
    TextContent content;
    content.text = std::move(text);
    content.font = Font{size, FontWeight::regular, FontDesign::standard};
    return content;
}

TEST(UIPicture, KoreanIsMeasuredAndDrawnWithAFontThatHasIt) {
    testing::TempHome home;
    auto measurer = fontMeasurer();
    // Latin stays DejaVu's, to the last digit; a Hangul syllable is as wide
    // as in Noto Sans CJK KR (0.92 em), where DejaVu's missing-glyph box is not.
    const double hangul = 0.92 * 20;
    EXPECT_EQ(measurer->measure(textOf("Day"), std::nullopt).width, 29.619140625);
    EXPECT_NEAR(measurer->measure(textOf("\uC548\uB155", 20), std::nullopt).width, 2 * hangul, 1e-6);
    // A code point no font covers draws the missing-glyph box, whose width is not the Hangul
    // width.
    EXPECT_NE(measurer->measure(textOf("\U0010FFFD", 20), std::nullopt).width, hangul) << "no font has it: the box";
    const double latin = measurer->measure(textOf("Hi ", 20), std::nullopt).width;
    // Mixing scripts in one text adds the widths of its runs: the Latin part measures as it does
    // alone.
    EXPECT_NEAR(measurer->measure(textOf("Hi \uC548\uB155", 20), std::nullopt).width, latin + 2 * hangul, 1e-6);
    measurer.reset();

    // Two syllables draw as two different shapes with ink, not as the same empty box.
    DrawnPicture picture(home.path(), [] {
        return HStack({Text("\uAC00", Font{40}).identifier("ga"), Text("\uB098", Font{40}).identifier("na")}, 20);
    });
    ASSERT_TRUE(picture.ok());
    const Node* ga = picture.find("ga");
    const Node* na = picture.find("na");
    ASSERT_TRUE(ga && na);
    // Width 0.92 × 40 = 36.8 shows layout measured with the same font that draws.
    EXPECT_NEAR(ga->frame.width(), 0.92 * 40, 1e-6);
    const auto first = picture.ink(ga->frame), second = picture.ink(na->frame);
    EXPECT_GT(inkCount(first), 200u);
    EXPECT_GT(inkCount(second), 200u);
    ASSERT_EQ(first.size(), second.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i) differing += first[i] != second[i] ? 1 : 0;
    // More than 200 of the compared pixels differ, so the two syllables are different shapes, not
    // one repeated box.
    EXPECT_GT(differing, 200u);
    finishPictures();
}

TEST(UIPicture, AColourSchemeSetOnASubtreeHoldsForItsDrawing) {
    testing::TempHome home;
    // Red in light, blue in dark; the grey background lets both black and white ink stand out.
    const Color pair(Color(1, 0, 0), Color(0, 0, 1));
    DrawnPicture picture(home.path(), [pair] {
        const auto swatch = [&](std::string id) {
            return VStack({Rectangle().fill(Paint(pair)).framed(40, 40).identifier(id + "-fill"),
                           // The default ink: black, white in the dark.
                           Text("\u2588", Font{40}).identifier(id + "-ink")},
                          0)
                .background(Rectangle().fill(Paint(Color(0.5, 0.5, 0.5))));
        };
        // Only the second swatch is set dark, so one tree must draw both schemes side by side.
        return HStack({swatch("light"), swatch("dark").environment(colorScheme, ColorScheme::dark)}, 20);
    });
    ASSERT_TRUE(picture.ok());
    // Expected centre colours per swatch: the fill follows the pair, the text's ink follows the
    // scheme, black in light and white in dark.
    for (const auto& [id, fill, ink] : {std::tuple{"light", 0xFF0000u, 0x000000u}, std::tuple{"dark", 0x0000FFu, 0xFFFFFFu}}) {
        const Node* square = picture.find(std::string(id) + "-fill");
        const Node* text = picture.find(std::string(id) + "-ink");
        ASSERT_TRUE(square && text) << id;
        EXPECT_EQ(picture.at({square->frame.midX(), square->frame.midY()}), fill) << id;
        EXPECT_EQ(picture.at({text->frame.midX(), text->frame.midY()}), ink) << id;
    }
    finishPictures();
}

TEST(UIText, LinesBreakBetweenWordsAndAreCutWhereTheLimitSays) {
    struct Case {
        const char* name;
        std::string text;
        double width;
        std::optional<int> limit;
        Truncation truncation;
        std::vector<TextLine> lines;
    };
    // Trailing spaces at a break are not counted; a word longer than a line is cut between
    // characters; Han text breaks between characters; a cut line keeps the ellipsis inside the
    // width, as "How l…" is 6; the last line a limit allows takes the rest and is cut, and a hard
    // line break past the limit also marks the last shown line cut.
    const std::vector<Case> cases{
        {"between words", "Then come back here", 11, {}, Truncation::tail, {{"Then come", 9}, {"back here", 9}}},
        {"spaces hang at the break", "ab   cd", 3, {}, Truncation::tail, {{"ab", 2}, {"cd", 2}}},
        {"a word longer than a line", "abcdefghij", 4, {}, Truncation::tail, {{"abcd", 4}, {"efgh", 4}, {"ij", 2}}},
        {"a long word after a short one", "a bcdefgh", 4, {}, Truncation::tail, {{"a", 1}, {"bcde", 4}, {"fgh", 3}}},
        {"the text's own line ends", "ab cd\nef ", 100, {}, Truncation::tail, {{"ab cd", 5}, {"ef ", 3}}},
        {"between Han characters", "\u65E5\u672C\u8A9E\u306E\u672C", 3, {}, Truncation::tail,
         {{"\u65E5\u672C\u8A9E", 3}, {"\u306E\u672C", 2}}},
        {"fits: not cut", "How long", 8, 1, Truncation::tail, {{"How long", 8}}},
        {"cut at the tail", "How long", 6, 1, Truncation::tail, {{"How l\u2026", 6, true}}},
        {"cut at the head", "How long", 6, 1, Truncation::head, {{"\u2026long", 5, true}}},
        {"cut in the middle", "abcdefgh", 5, 1, Truncation::middle, {{"ab\u2026gh", 5, true}}},
        {"the last of two lines", "one two three four", 9, 2, Truncation::tail,
         {{"one two", 7}, {"three fo\u2026", 9, true}}},
        {"a line end past the limit", "first\nsecond", 100, 1, Truncation::tail, {{"first\u2026", 6, true}}},
        {"empty", "", 10, 1, Truncation::tail, {{"", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextContent text = textOf(c.text);
        text.lineLimit = c.limit;
        text.truncation = c.truncation;
        // Every character measures one unit, so widths in the table are character counts: "Then
        // come" is 9.
        EXPECT_EQ(textLines(text, c.width, [](std::string_view) { return 1.0; }), c.lines);
    }
}

TEST(UIText, TheMeasurersBreakBetweenWords) {
    // "Then come b / ack here": the panel's note at its width.
    TextContent note = textOf("One tap and iOS asks you. Then come back here, and the skill goes on.");
    // The default measurer and the font measurer must agree on where lines break.
    for (const auto& measurer : {TextMeasurer::standard(), fontMeasurer()}) {
        const double upToCome = measurer->measure(textOf("One tap and iOS asks you. Then come"), std::nullopt).width;
        const double upToB = measurer->measure(textOf("One tap and iOS asks you. Then come b"), std::nullopt).width;
        // Room for "…Then come b" but not its "a": the line ends after "come".
        const Size wrapped = measurer->measure(note, upToB + 0.5);
        EXPECT_NEAR(wrapped.width, upToCome, 1e-9);
        EXPECT_NEAR(wrapped.height, 2 * 15 * lineHeightFactor, 1e-9);
    }
    finishPictures();
}

TEST(UIPicture, TheSpanEditorsLabelsShowWhole) {
    testing::TempHome home;
    // Runs the keyboard-preview helper beside the helper binary and captures its layout tree as
    // JSON; stderr is discarded.
    const fs::path tool = fs::path(VELMORAN_HELPER_PATH).parent_path() / "keyboard-preview";
    const fs::path out = home.path() / "tree.json";
    const std::string command = tool.string() + " span-editor --tree >" + out.string() + " 2>/dev/null";
    // std::system returns a wait status, so the exit code is read through WIFEXITED and
    // WEXITSTATUS.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    // An explicit stack walks the whole tree; the last node whose text is the label wins.
    std::vector<nlohmann::json> pending{nlohmann::json::parse(text.str())};
    std::optional<double> shown;
    while (!pending.empty()) {
        const nlohmann::json node = pending.back();
        pending.pop_back();
        // The third frame entry is compared below with a measured width.
        if (node.value("text", "") == "How long") shown = node["frame"][2].get<double>();
        for (const auto& child : node.value("children", nlohmann::json::array())) pending.push_back(child);
    }
    ASSERT_TRUE(shown);
    // Exact equality: the label's frame has the full measured width, so it is shown whole rather
    // than cut.
    EXPECT_EQ(*shown, fontMeasurer()->measure(textOf("How long"), std::nullopt).width);
    finishPictures();
}

}  // namespace
}  // namespace velmoran::platform::ui
