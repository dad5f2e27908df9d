// Reading the phone's keyboard settings from screenshots the tests draw:
// switches judged in the pixels, pages and rows found in recognised text,
// readings merged, and hostile pictures and text answering none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Keyboard/IPhoneKeyboardReader.hpp"
#include "VelmoranKit/Records/ClipPictures.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

using RGB = PicturePixels::RGB;
using platform::Rect;
using State = SwitchFinder::State;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Screenshot colours: page is the background the Screenshot rows sit on, ink fills the bars that
// stand for letters, offTrack is the grey of an off switch's track, and green and blue are on
// tracks, blue being the one judged State::colored.
constexpr RGB white{255, 255, 255};
constexpr RGB page{242, 242, 247};
constexpr RGB ink{20, 20, 20};
constexpr RGB offTrack{225, 225, 230};
constexpr RGB green{52, 199, 89};
constexpr RGB blue{0, 122, 255};

// A screenshot drawn by hand, three pixels to the point.
struct Canvas {
    // Four bytes per pixel, red, green and blue first; the fourth stays at 255 from construction,
    // since put writes only the first three.
    PicturePixels pixels;
    Canvas(int width, int height, RGB ground = white) {
        pixels.width = width;
        pixels.height = height;
        // Every byte starts at 255 so the fourth byte of each pixel is 255; the ground fill then
        // sets the colour channels.
        pixels.bytes.assign(static_cast<std::size_t>(width) * height * 4, 255);
        fill({{0, 0}, {double(width), double(height)}}, ground);
    }
    void put(int x, int y, RGB c) {
        // Points outside the picture are dropped, so fill and disc may run past an edge; the
        // switch cut by the top edge below relies on this to draw only its lower part.
        if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) return;
        // Rows are laid end to end: in a 20-wide canvas pixel (2, 1) starts at byte (1 × 20 + 2) ×
        // 4 = 88.
        const std::size_t i = (static_cast<std::size_t>(y) * pixels.width + x) * 4;
        pixels.bytes[i] = std::uint8_t(c.r), pixels.bytes[i + 1] = std::uint8_t(c.g), pixels.bytes[i + 2] = std::uint8_t(c.b);
    }
    void fill(Rect r, RGB c) {
        // Edges are truncated to whole pixels and the far edges are exclusive, so a rect from 0 to
        // 20 paints columns 0 through 19.
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x) put(x, y, c);
    }
    void disc(double cx, double cy, double radius, RGB c) {
        // The scan covers the disc's bounding square plus one pixel each way and keeps pixels
        // whose centres lie within the radius.
        for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
            for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius) put(x, y, c);
    }
    // A capsule track with a round knob at one end.
    void toggle(double x, double midY, RGB track, bool knobRight, double w = 153, double h = 93) {
        // The track is a rect between the two end discs' centres plus those discs; with the
        // defaults r = 46.5, the rect starts at x + 46.5 with width 60, the discs sit at x + 46.5
        // and x + 106.5, and the capsule spans x to x + 153.
        const double r = h / 2;
        const double top = midY - r;
        fill({{x + r, top}, {w - h, h}}, track);
        disc(x + r, midY, r, track);
        disc(x + w - r, midY, r, track);
        // The knob's radius is 6 less than the track's, 40.5 with the defaults, leaving a ring of
        // track colour around it.
        disc(knobRight ? x + w - r : x + r, midY, r - 6, white);
    }
    // A line of text: a dark bar where the letters stand; its box.
    Rect text(double x, double midY, double width, double f = 51) {
        // The returned box is the full height f centred on midY, while only its middle 60% is
        // inked: with f = 51 the bar is inset 10.2 top and bottom and is 30.6 tall.
        const Rect box{{x, midY - f / 2}, {width, f}};
        fill(box.insetBy(0, f * 0.2), ink);
        return box;
    }
};

TEST(SwitchFinder, ColourMeasures) {
    // Per channel, middle picks the median: red 10, 20, 30 gives 20, green 200, 100, 150 gives
    // 150, blue 30, 40, 50 gives 40; with no colours there is none.
    EXPECT_EQ(RGB::middle({{10, 200, 30}, {20, 100, 40}, {30, 150, 50}}), (RGB{20, 150, 40}));
    EXPECT_EQ(RGB::middle({}), std::nullopt);
    EXPECT_EQ((RGB{60, 120, 90}.under({200, 240, 0})), (RGB{76, 127, 255}));
    EXPECT_NEAR((RGB{52, 199, 89}.hue()), 135.1, 0.1);
    EXPECT_EQ((RGB{0, 0, 0}.saturation()), 0);
    Canvas c(20, 20);
    // A patch entirely beyond the 20 × 20 picture answers none, while one only 0.3 wide still
    // covers a column.
    EXPECT_EQ(c.pixels.patch({{30, 30}, {5, 5}}), std::nullopt) << "wholly outside";
    EXPECT_TRUE(c.pixels.patch({{3, 3}, {0.3, 4}})) << "a sliver still covers one column";
    // These calls only have to return without a fatal failure; their results are not checked.
    for (double bad : {nan, inf, -inf, 1e300, -1e300})
        EXPECT_NO_FATAL_FAILURE((void)c.pixels.patch({{bad, 0}, {bad, 1}}));
    // A NaN origin answers none even with a sensible size.
    EXPECT_EQ(c.pixels.patch({{NAN, 0}, {4, 4}}), std::nullopt);
}

// Each case draws one title bar at midY 200 and a switch beside it, right of the title at x 900 or
// mirrored to x 100 with the title at 700; the expected state is none when the drawing must not be
// taken for a switch.
TEST(SwitchFinder, JudgesSwitchesOnEitherSide) {
    struct Case {
        const char* name;
        RGB ground, track;
        bool switchRight, knobRight;
        std::optional<State> state;
        double w = 153, h = 93;
    } cases[] = {
        {"off, right of the title", white, offTrack, true, false, State::off},
        {"off, mirrored left of the title", white, offTrack, false, true, State::off},
        {"on", white, green, true, true, State::on},
        {"blue", white, blue, true, true, State::colored},
        {"grey with the knob far", white, offTrack, true, true, std::nullopt},
        {"dark off", RGB{28, 28, 30}, RGB{70, 70, 75}, true, false, State::off},
        {"dark on", RGB{28, 28, 30}, RGB{48, 209, 88}, true, true, State::on},
        {"too narrow", white, green, true, true, std::nullopt, 130, 93},
        {"too wide", white, green, true, true, std::nullopt, 252, 93},
        {"seven pixels tall", white, green, true, true, std::nullopt, 14, 7},
    };
    for (const auto& c : cases) {
        Canvas canvas(1170, 400, c.ground);
        const Rect box = c.switchRight ? canvas.text(60, 200, 400) : canvas.text(700, 200, 400);
        canvas.toggle(c.switchRight ? 900 : 100, 200, c.track, c.knobRight, c.w, c.h);
        // The second argument is the line's text height, here the box height Canvas::text returns,
        // 51.
        const auto found = SwitchFinder::find(box, box.height(), canvas.pixels);
        // An absent result and an absent expectation compare equal, so a rejected case passes only
        // when nothing is found.
        EXPECT_EQ(found ? std::optional<State>(found->state) : std::nullopt, c.state) << c.name;
        if (found && c.state) {
            // The found box must match the drawn capsule width to within 2 pixels, 153 for the
            // default cases.
            EXPECT_NEAR(found->box.width(), c.w, 2) << c.name;
        }
    }
}

TEST(SwitchFinder, RefusesWhatCannotBeTold) {
    {  // switches on both sides
        // With a switch on each side of the title there is no telling which belongs to it, so
        // nothing is found.
        Canvas canvas(1170, 400);
        const Rect box = canvas.text(400, 200, 300);
        canvas.toggle(800, 200, green, true);
        canvas.toggle(100, 200, green, false);
        EXPECT_EQ(SwitchFinder::find(box, box.height(), canvas.pixels), std::nullopt);
    }
    {  // text running to within 9 pixels of both edges
        Canvas canvas(300, 200);
        // The 288-wide bar at x 5 ends at 293, leaving 5 pixels on the left and 7 on the right.
        const Rect box = canvas.text(5, 100, 288);
        EXPECT_EQ(SwitchFinder::find(box, box.height(), canvas.pixels), std::nullopt);
    }
    {  // a noisy ground: the first threshold is skipped, the switch still found
        Canvas canvas(1170, 400);
        // Every pixel where 7x + 13y is divisible by 5 turns light grey, one in five along each
        // row, so the background is not uniform.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 1170; ++x)
                if ((x * 7 + y * 13) % 5 == 0) canvas.put(x, y, {226, 226, 226});
        const Rect box = canvas.text(60, 200, 400);
        canvas.toggle(900, 200, green, true);
        const auto found = SwitchFinder::find(box, box.height(), canvas.pixels);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->state, State::on);
    }
    {  // a switch cut by the picture's top edge is unclean
        Canvas canvas(1170, 100);
        // With midY 30 and height 93 the capsule would span y −16.5 to 76.5, so its top is lost
        // off the 100-pixel picture.
        const Rect box = canvas.text(60, 30, 400);
        canvas.toggle(900, 30, green, true);
        EXPECT_EQ(SwitchFinder::find(box, box.height(), canvas.pixels), std::nullopt);
    }
    Canvas canvas(1170, 400);
    canvas.toggle(900, 200, green, true);
    // Each bad value is tried as a whole box with size and as the size alone beside a good box;
    // -1.0 is a negative height and 1e300 an overflowing one.
    for (double bad : {nan, inf, -1.0, 1e300}) {
        EXPECT_EQ(SwitchFinder::find({{bad, bad}, {bad, bad}}, bad, canvas.pixels), std::nullopt);
        EXPECT_EQ(SwitchFinder::find({{60, 175}, {400, 51}}, bad, canvas.pixels), std::nullopt);
    }
    // An empty picture has no pixels to judge.
    EXPECT_EQ(SwitchFinder::find({{60, 175}, {400, 51}}, 51, PicturePixels{}), std::nullopt) << "0 × 0";
}

// A line boxed far outside the picture is searched as the picture allows:
// the walk starts at the picture's edge, with the same answer it would reach
// stepping all the way from the line.
TEST(SwitchFinder, LinesFarOutsideThePicture) {
    // blank has no switch; onRight and onLeft each hold one green on switch at midY 200, on
    // opposite sides.
    Canvas blank(40, 30);
    Canvas onRight(1170, 400);
    onRight.toggle(900, 200, green, true);
    Canvas onLeft(1170, 400);
    onLeft.toggle(100, 200, green, false);
    struct Case {
        const char* name;
        const Canvas& canvas;
        Rect box;
        double f;
        std::optional<State> state;
    } cases[] = {
        {"far left of a blank picture", blank, {{-1e9, 10}, {20, 10}}, 10, std::nullopt},
        {"far left, the switch found walking right", onRight, {{-1e9, 175}, {400, 51}}, 51, State::on},
        {"far right, so tall its ground covers the picture", onLeft, {{1e9, 175}, {400, 51}}, 2.5e9, State::on},
    };
    for (const auto& c : cases) {
        // Each box lies about a billion pixels from the picture, yet the answer must equal what a
        // walk from the box itself would reach.
        const auto found = SwitchFinder::find(c.box, c.f, c.canvas.pixels);
        EXPECT_EQ(found ? std::optional<State>(found->state) : std::nullopt, c.state) << c.name;
    }
}

TEST(PicturePixels, DecodesPngAndJpegAndRefusesTheRest) {
    Canvas canvas(64, 32);
    // The left half is green and the right half white, giving the codecs two flat regions to keep.
    canvas.fill({{0, 0}, {32, 32}}, green);
    PictureImage image{64, 32, false, canvas.pixels.bytes};
    const auto png = ClipPictures::encode(image, ClipPictures::png, 1, 1);
    const auto jpeg = ClipPictures::encode(image, ClipPictures::jpeg, 0.9, 1);
    ASSERT_TRUE(png && jpeg);
    const auto fromPng = PicturePixels::from(*png);
    ASSERT_TRUE(fromPng);
    EXPECT_EQ(fromPng->width, 64);
    // PNG is lossless, so every byte, the 255 fourth bytes included, must come back unchanged.
    EXPECT_EQ(fromPng->bytes, canvas.pixels.bytes);
    const auto fromJpeg = PicturePixels::from(*jpeg);
    ASSERT_TRUE(fromJpeg);
    // JPEG is lossy, so only a pixel well inside the green half is compared, within a difference
    // of 8.
    EXPECT_LT(colorDifference(fromJpeg->at(5, 5), green), 8);

    // A header claiming 100,000 × 100,000 pixels over a few bytes.
    std::string huge = png->substr(0, 33);
    // Writes v big-endian, highest byte first, as PNG stores its sizes; offsets 16 and 20 hold the
    // IHDR width and height after the 8-byte signature and chunk header.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) huge[at + i] = char(v >> (24 - 8 * i));
    };
    put(16, 100000);
    put(20, 100000);
    // Each must be refused: the oversized header, each format cut in half, a GIF header, nothing
    // at all, and a bare PNG signature start.
    for (const std::string& bad : {huge, png->substr(0, png->size() / 2), jpeg->substr(0, jpeg->size() / 2),
                                   std::string("GIF89a") + std::string(40, '\0'), std::string(), std::string("\x89PNG")}) {
        EXPECT_EQ(PicturePixels::from(bad), std::nullopt) << bad.size();
    }
    std::string corrupt = *png;
    // Every seventh byte from 40 on is flipped with a fixed mask, spoiling the compressed data;
    // decoding must fail rather than yield an image.
    for (std::size_t i = 40; i < corrupt.size(); i += 7) corrupt[i] = char(corrupt[i] ^ 0x5A);
    EXPECT_EQ(PicturePixels::from(corrupt), std::nullopt);
}

TEST(IPhoneKeyboardReading, RowsAndMerging) {
    testing::TempHome home;
    const KeyboardSettings settings(platform::Defaults::suite("reading-test"));
    // A fresh settings suite reads haptics on and character preview off before anything is
    // written.
    EXPECT_TRUE(isOn(IPhoneKeyboardRow::haptics, settings));
    EXPECT_FALSE(isOn(IPhoneKeyboardRow::characterPreview, settings));
    set(IPhoneKeyboardRow::sound, true, settings);
    // Setting the sound row writes a bool under the defaults key "keySounds", and isOn reads it
    // back.
    EXPECT_TRUE(settings.defaults()->boolean("keySounds"));
    EXPECT_TRUE(isOn(IPhoneKeyboardRow::sound, settings));
    // The raw form of a row is its case name, as the JSON of autoCorrection shows; neither the
    // defaults key nor the on-screen title parses.
    EXPECT_EQ(fromIPhoneKeyboardRowRaw("keySounds"), std::nullopt);
    EXPECT_EQ(fromIPhoneKeyboardRowRaw("Sound"), std::nullopt);
    EXPECT_EQ(nlohmann::json(IPhoneKeyboardRow::autoCorrection), "autoCorrection");
    EXPECT_THROW(nlohmann::json("other").get<IPhoneKeyboardRow>(), nlohmann::json::exception);
    EXPECT_EQ(std::size(allIPhoneKeyboardRows), 7u);

    using R = IPhoneKeyboardRow;
    // A reading pairs on, rows read with their values, with unsure, rows seen but left undecided.
    IPhoneKeyboardReading a({{R::haptics, true}, {R::sound, false}}, {R::predictiveText});
    IPhoneKeyboardReading copy;
    // Adding into an empty reading copies it, and adding an empty reading changes nothing.
    copy.add(a);
    EXPECT_EQ(copy, a);
    a.add(IPhoneKeyboardReading());
    EXPECT_EQ(copy, a);
    // Haptics was true and is now false, so the conflict moves it to unsure; predictiveText was
    // unsure and is now true, so it takes that value; sound was false and is now unsure, so it
    // keeps false.
    a.add(IPhoneKeyboardReading({{R::haptics, false}, {R::predictiveText, true}}, {R::sound}));
    EXPECT_FALSE(a.on.contains(R::haptics));
    EXPECT_TRUE(a.unsure.contains(R::haptics));
    EXPECT_EQ(a.on.at(R::predictiveText), true) << "undecided, then read";
    EXPECT_FALSE(a.unsure.contains(R::sound)) << "read, then undecided: the value stays";
    EXPECT_EQ(a.on.at(R::sound), false);
    a.add(IPhoneKeyboardReading({{R::haptics, true}}, {}));
    EXPECT_FALSE(a.on.contains(R::haptics)) << "a conflict never takes a value again";
}

// Per language: rows maps a row's raw name to the titles it may show, others lists keyboard-page
// titles that give no row, and feedback holds the feedback page's title and its two rows; notARow
// names no row.
const char* titles = R"({
  "en": {
    "rows": {"autoCapitalization": ["Auto-Capitalization"], "autoCorrection": ["Auto-Correction"],
             "predictiveText": ["Predictive"], "characterPreview": ["Character Preview"],
             "periodShortcut": ["Shortcut “.”"], "notARow": ["Ignored"]},
    "others": ["Keyboards", "Text Replacement", "Smart Punctuation", "Check Spelling"],
    "feedback": {"page": ["Keyboard Feedback"], "sound": ["Sound"], "haptics": ["Haptic"]}
  },
  "ko": {
    "rows": {"predictiveText": ["예측"]}, "others": ["키보드"], "feedback": {}
  }
})";

struct Screenshot {
    Canvas canvas{1170, 2532, page};
    std::vector<PictureText> texts;
    // Centre line of the next row: 300 at first, then 132 further per row.
    double y = 300;
    // A settings row: its title, and a switch when one is given.
    void row(const std::string& title, std::optional<RGB> track = std::nullopt, bool on = false) {
        // Each row is a white band 132 tall from x 48 to 1122, so a switch at 921, ending at 1074,
        // lies inside it.
        canvas.fill({{48, y - 66}, {1074, 132}}, white);
        // The bar is 25 pixels per byte of the title, so "Predictive" gets a bar 250 wide.
        const Rect box = canvas.text(96, y, 25.0 * double(title.size()));
        // The title and its box become the recognised text the reader receives.
        texts.push_back({{title}, box});
        if (track) canvas.toggle(921, y, *track, on);
        y += 132;
    }
};

// Parsed anew on each call.
std::map<std::string, IPhoneKeyboardWords> table() { return IPhoneKeyboardWords::all(titles); }

TEST(IPhoneKeyboardReader, ReadsTheKeyboardAndFeedbackPages) {
    // A screenshot showing "Allow Full Access" yields no reading.
    const IPhoneKeyboardReader reader(table(), {"Allow Full Access"});
    using R = IPhoneKeyboardRow;
    {
        Screenshot shot;
        shot.row("Keyboards");
        shot.row("Text Replacement");
        shot.row("Auto-Capitalization", green, true);
        shot.row("Auto-Correction", offTrack, false);
        shot.row("Check Spelling", green, true);
        shot.row("Predictive", green, true);
        shot.row("Character Preview", offTrack, false);
        // Reduced by plain, this title differs from "Shortcut “.”" only by the stray letter, and
        // it still counts as periodShortcut.
        shot.row("Shortcut \"o\"", green, true);  // the quoted sign misread
        const auto reading = reader.read(shot.texts, shot.canvas.pixels);
        ASSERT_TRUE(reading);
        // Check Spelling carries a green switch yet gives no row, being listed under others.
        EXPECT_EQ(reading->on, (std::map<R, bool>{{R::autoCapitalization, true}, {R::autoCorrection, false},
                                                  {R::predictiveText, true}, {R::characterPreview, false},
                                                  {R::periodShortcut, true}}));
        EXPECT_TRUE(reading->unsure.empty());

        // The same page with a second screenshot of the feedback page.
        Screenshot feedback;
        // "Keyboard Feedback" marks this screenshot as the feedback page, where Sound and Haptic
        // are read.
        feedback.row("Keyboard Feedback");
        feedback.row("Sound", offTrack, false);
        feedback.row("Haptic", green, true);
        auto merged = *reading;
        const auto second = reader.read(feedback.texts, feedback.canvas.pixels);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->on, (std::map<R, bool>{{R::sound, false}, {R::haptics, true}}));
        merged.add(*second);
        // Five rows from the keyboard page plus sound and haptics from the feedback page.
        EXPECT_EQ(merged.on.size(), 7u) << "all seven rows, from two screenshots";
    }
    {  // a title wrapped over two lines is joined
        Screenshot shot;
        shot.row("Keyboards");
        shot.row("Text Replacement");
        // The row's band is drawn by hand, since Screenshot::row draws a single line of text.
        shot.canvas.fill({{48, shot.y - 66}, {1074, 132}}, white);
        // The halves sit 28 above and below the row's centre and are joined into
        // "Auto-Capitalization" before matching.
        const Rect top = shot.canvas.text(96, shot.y - 28, 150);
        const Rect bottom = shot.canvas.text(96, shot.y + 28, 275);
        shot.texts.push_back({{"Auto-"}, top});
        shot.texts.push_back({{"Capitalization"}, bottom});
        shot.canvas.toggle(921, shot.y, offTrack, false);
        const auto reading = reader.read(shot.texts, shot.canvas.pixels);
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->on, (std::map<R, bool>{{R::autoCapitalization, false}}));
    }
    // Each must give no reading: "Alow Full Access", one letter off the refusal phrase, still
    // refuses; a blue switch anywhere refuses all; and rows without switches leave only unsure
    // rows.
    struct Refused {
        const char* why;
        std::vector<std::pair<std::string, std::optional<RGB>>> rows;
    } refused[] = {
        {"a refusal phrase", {{"Keyboards", {}}, {"Text Replacement", {}}, {"Predictive", green}, {"Alow Full Access", {}}}},
        {"only two names", {{"Keyboards", {}}, {"Predictive", green}}},
        {"three rows and no other text", {{"Predictive", green}, {"Auto-Correction", green}, {"Character Preview", green}}},
        {"a colored switch", {{"Keyboards", {}}, {"Text Replacement", {}}, {"Predictive", green}, {"Check Spelling", blue}}},
        {"no text", {}},
        {"only unsure rows", {{"Keyboards", {}}, {"Text Replacement", {}}, {"Predictive", {}}}},
    };
    for (const auto& r : refused) {
        Screenshot shot;
        // A row given a track is drawn on unless that track is the off grey, so green and blue
        // switches show the knob at the right.
        for (const auto& [title, track] : r.rows) shot.row(title, track, track && *track != offTrack);
        EXPECT_EQ(reader.read(shot.texts, shot.canvas.pixels), std::nullopt) << r.why;
    }
}

TEST(IPhoneKeyboardReader, DistancesAndHostileText) {
    // distance answers the edit distance when it is at most most, and none otherwise.
    const auto d = [](const char32_t* a, const char32_t* b, int most) { return IPhoneKeyboardReader::distance(a, b, most); };
    EXPECT_EQ(d(U"abc", U"abc", 0), 0);
    EXPECT_EQ(d(U"abc", U"abd", 0), std::nullopt);
    EXPECT_EQ(d(U"abc", U"abd", 1), 1);
    // kitten to sitting takes three edits (k to s, e to i, add g), so a bound of 1 answers none
    // and 3 answers 3.
    EXPECT_EQ(d(U"kitten", U"sitting", 1), std::nullopt);
    EXPECT_EQ(d(U"kitten", U"sitting", 3), 3);
    // "a" and "abcdef" differ in length by 5, more than the bound of 3.
    EXPECT_EQ(d(U"a", U"abcdef", 3), std::nullopt);
    // plain folds the full-width S, lower-cases, drops spaces, quotes and the period, and strips
    // the accent.
    EXPECT_EQ(IPhoneKeyboardReader::plain("Ｓhortcut “.”  Café"), U"shortcutcafe");

    // Titles tables that are not what they should be.
    for (const char* bad : {"[]", "{\"en\": {\"rows\": {}, \"others\": []}}",
                            "{\"en\": {\"rows\": [], \"others\": [], \"feedback\": {}}}", "not json"}) {
        // Refused with a JSON exception: a top-level array, a language without feedback, rows
        // given as an array, and text that is not JSON.
        EXPECT_THROW(IPhoneKeyboardWords::all(bad), nlohmann::json::exception) << bad;
    }
    EXPECT_EQ(table().at("en").all().front(), "Auto-Capitalization");

    // Refusal phrases shorter than four scalars are dropped; hostile boxes,
    // thousands of lines and very long readings answer none.
    const IPhoneKeyboardReader reader(table(), {"ok", "Allow Full Access"});
    // A blank picture: none of the lines below has a switch beside it.
    Canvas canvas(300, 300);
    std::vector<PictureText> texts;
    // Boxes built from NaN, infinities, an overflowing value and a negative one.
    for (double bad : {nan, inf, -inf, 1e300, -5.0})
        texts.push_back({{"Predictive"}, {{bad, bad}, {bad, -bad}}});
    // Five thousand overlapping Keyboards lines, one per pixel row.
    for (int i = 0; i < 5000; ++i) texts.push_back({{"Keyboards"}, {{10, double(i)}, {50, 10}}});
    // Twenty lines of 10,000 letters each.
    for (int i = 0; i < 20; ++i) texts.push_back({{std::string(10000, 'k')}, {{10, 10.0 * i}, {50, 10}}});
    EXPECT_EQ(reader.read(texts, canvas.pixels), std::nullopt);
    // The same lines over an empty picture also answer none.
    EXPECT_EQ(reader.read(texts, PicturePixels{}), std::nullopt);
}

}  // namespace
}  // namespace velmoran
