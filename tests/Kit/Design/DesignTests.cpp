/*
 * Covers skill and app artwork and two keyboard settings. SkillSymbol maps stored icon ids to
 * symbol names and labels, VelmoranMark fits the brand path into a rect, and SkillGlyph and
 * SkillTile draw symbols with measures scaled from one edge length. AppTile glazes catalogue
 * icons, KeyFont caches faces built by a swappable provider, and KeyboardLook notifies observers
 * only on real changes. Several cases feed empty, negative, NaN or huge input to show that the
 * code degrades instead of throwing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "Platform/UI/Host.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyFont.hpp"
#include "VelmoranKit/Design/KeyboardLook.hpp"

namespace velmoran {
namespace {

namespace ui = platform::ui;
using platform::Rect;

TEST(SkillSymbol, TranslatesOldIdsExactly) {
    EXPECT_EQ(SkillSymbol::choices().size(), 29u);
    EXPECT_EQ(SkillSymbol::filled().size(), 19u);
    // The 19 filled names plus the 10 forward-pointing ones make up all 29 choices.
    EXPECT_EQ(SkillSymbol::forward().size(), 10u);
    EXPECT_EQ(SkillSymbol::legacy().size(), 12u);
    struct Case {
        const char* icon;
        const char* name;
        bool forward;
    };
    // Old ids match case-sensitively: "Reply" is translated but "reply" passes through. "Stars"
    // and "sparkles" both end at "pencil", and unknown or empty ids come back unchanged.
    for (const Case& c : {Case{"Reply", "arrowshape.turn.up.left", true}, Case{"reply", "reply", false},
                          Case{"Stars", "pencil", false}, Case{"sparkles", "pencil", false}, Case{"", "", false},
                          Case{"arrowshape.turn.up.left", "arrowshape.turn.up.left", true},
                          Case{"globe", "globe", false}, Case{"Velmoran", "velmoran", false}}) {
        EXPECT_EQ(SkillSymbol::name(c.icon), c.name) << c.icon;
        EXPECT_EQ(SkillSymbol::pointsForward(c.icon), c.forward) << c.icon;
    }
    // A 10000-character unknown id comes back whole, so pass-through imposes no length limit.
    const std::string huge(10000, 'x');
    EXPECT_EQ(SkillSymbol::name(huge), huge);
    EXPECT_EQ(SkillSymbol::label("fork.knife"), "Fork and knife");
    EXPECT_EQ(SkillSymbol::label("calendar.badge.plus"), "Calendar");
    EXPECT_EQ(SkillSymbol::label("translate"), "translate");
    EXPECT_EQ(SkillSymbol::label("Pencil"), "Pencil");  // an old id, not a name: unchanged
    // Every offered choice has a label different from its own name, so no choice falls back to
    // pass-through.
    for (const auto& name : SkillSymbol::choices()) EXPECT_NE(SkillSymbol::label(name), name) << name;
}

TEST(VelmoranMark, FitsAndCentres) {
    struct Case {
        Rect rect;
        double x0, y0, w, h;
    };
    const double a = VelmoranMark::aspect;
    // The expected boxes keep the mark's aspect and centre it on the spare axis. In the 100-by-100
    // rect the width limits, so the height is 100/a and the top sits at (100 - 100/a)/2; in the
    // 300-by-100 rect the height limits instead. A zero-width rect collapses to its centre point
    // (10, 45), and a negative size collapses to the origin.
    for (const Case& c : {Case{{{0, 0}, {100, 100}}, 0, (100 - 100 / a) / 2, 100, 100 / a},
                          Case{{{0, 0}, {300, 100}}, (300 - 100 * a) / 2, 0, 100 * a, 100},
                          Case{{{10, 20}, {0, 50}}, 10, 45, 0, 0},
                          Case{{{0, 0}, {-5, -5}}, 0, 0, 0, 0}}) {
        const auto path = VelmoranMark::path(c.rect);
        ASSERT_EQ(path.size(), 25u);
        EXPECT_EQ(path.front().op, ui::PathElement::Op::move);
        EXPECT_EQ(path.back().op, ui::PathElement::Op::close);
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const auto& e : path) {
            // A close element carries no point, so it is left out of the bounding box.
            if (e.op == ui::PathElement::Op::close) continue;
            minX = std::min(minX, e.to.x), maxX = std::max(maxX, e.to.x);
            minY = std::min(minY, e.to.y), maxY = std::max(maxY, e.to.y);
        }
        EXPECT_NEAR(minX, c.x0, 1e-9);
        EXPECT_NEAR(maxX - minX, c.w, 1e-9);
        EXPECT_NEAR(minY, c.y0, 1e-9);
        EXPECT_NEAR(maxY - minY, c.h, 1e-9);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN-sized rect still yields only numeric coordinates.
    for (const auto& e : VelmoranMark::path({{0, 0}, {nan, nan}})) EXPECT_FALSE(std::isnan(e.to.x));
}

TEST(SkillGlyph, FourBranchesAndMirroring) {
    const ui::Color ink = ui::Color::hex("#123456");
    const ui::Env ltr;
    const ui::Env rtl = ltr.with(ui::layoutDirection, ui::LayoutDirection::rightToLeft);
    const auto glyph = [&](const char* icon, const ui::Env& env) { return SkillGlyph{icon, 40, ink}.body(env); };

    // An empty icon still takes the full 40-point square, so the surrounding layout keeps its
    // size.
    const auto empty = glyph("", ltr);
    EXPECT_EQ(empty.frameSpec->width, 40);
    EXPECT_EQ(empty.frameSpec->height, 40);
    // The brand mark matches in either case and is drawn inset at 30 of 40 points, three quarters
    // of the glyph.
    for (const char* mark : {"velmoran", "Velmoran"}) {
        const auto node = glyph(mark, ltr);
        EXPECT_EQ(node.frameSpec->width, 40);
        ASSERT_EQ(node.children.size(), 1u);
        EXPECT_EQ(node.children[0].frameSpec->width, 30);
        EXPECT_EQ(node.children[0].children[0].tag, "VelmoranMark");
    }
    struct Case {
        const char* icon;
        const char* symbol;
        bool mirroredRTL;
    };
    // Symbols resolve through SkillSymbol: heart gains .fill, and the old "Reply" id becomes the
    // filled forward arrow. Only some symbols mirror, and only under right-to-left layout.
    for (const Case& c : {Case{"heart", "heart.fill", false}, Case{"globe", "globe", false},
                          Case{"Reply", "arrowshape.turn.up.left.fill", true}, Case{"translate", "translate", false},
                          Case{"text.alignleft", "text.alignleft", true}}) {
        const auto node = glyph(c.icon, rtl);
        EXPECT_EQ(node.symbol, c.symbol) << c.icon;
        EXPECT_EQ(node.mirrored, c.mirroredRTL) << c.icon;
        EXPECT_FALSE(glyph(c.icon, ltr).mirrored) << c.icon;
        EXPECT_EQ(node.text->font.weight, ui::FontWeight::semibold);
        // Secondary parts of the symbol use the ink at 72% opacity.
        EXPECT_EQ(*node.secondaryForeground, ink.opacity(0.72));
    }
    // Zero, negative, NaN and very large edges must still build a full host tree without throwing.
    for (const double size : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), 10000.0}) {
        auto host = ui::Host::of(SkillTile(SkillColor::teal, "velmoran", size));
        EXPECT_NO_THROW(host->tree());
    }
}

TEST(SkillTile, MeasuresAreFractionsOfTheEdge) {
    const ui::Env env;
    const auto tile = SkillTile(SkillColor::teal, "heart", 64).body(env);
    EXPECT_TRUE(tile.a11y->hidden);
    ASSERT_EQ(tile.kind, ui::Kind::background);
    const ui::Node& framed = tile.children[0];
    EXPECT_EQ(framed.frameSpec->width, 64);
    const ui::Node& glyph = framed.children[0];
    // At a 64-point edge each measure is a fixed fraction of the edge: shadow radius 1.6 = 0.025 ×
    // 64, offset 1.28 = 0.02 × 64, corner 16.64 = 0.26 × 64, gradient end radius 54.4 = 0.85 × 64,
    // and glyph size 29.44 = 0.46 × 64.
    ASSERT_TRUE(glyph.shadowSpec);
    EXPECT_DOUBLE_EQ(glyph.shadowSpec->radius, 1.6);
    EXPECT_DOUBLE_EQ(glyph.shadowSpec->y, 1.28);
    const ui::Node& ground = tile.children[1];
    EXPECT_DOUBLE_EQ(ground.children[0].shape->radius, 16.64);
    EXPECT_EQ(ground.children[0].innerShadows->size(), 2u);
    EXPECT_DOUBLE_EQ(ground.children[1].fillPaint->gradient->endRadius, 54.4);
    // The glyph inside is 29.44 points.
    auto host = ui::Host::of(SkillTile(SkillColor::teal, "heart", 64));
    EXPECT_DOUBLE_EQ(host->findTag("Image")->text->font.size, 29.44);

    // A tile built from a Skill takes the skill's colour and icon; only these two are checked.
    Skill skill;
    skill.color = SkillColor::pink;
    skill.icon = "star";
    skill.name = "Anything";
    const SkillTile fromSkill(skill, 20);
    EXPECT_EQ(fromSkill.color, SkillColor::pink);
    EXPECT_EQ(fromSkill.icon, "star");
}

TEST(AppTile, GlazedInTheCatalogueColour) {
    // The app corner is 26% of the edge: 0.26 × 50 = 13.
    EXPECT_EQ(AppTile::corner(50), 13);
    struct Case {
        double size, rim;
    };
    // The rim is a thirtieth of the edge but never under 1: sizes 10 and 30 give 1, 45 gives 1.5
    // and 60 gives 2.
    for (const Case& c : {Case{10, 1}, Case{30, 1}, Case{45, 1.5}, Case{60, 2}}) {
        EXPECT_DOUBLE_EQ(GlazeModifier::rim(c.size), c.rim) << c.size;
    }
    const auto glazed = glaze(ui::Rectangle(), 60);
    ASSERT_TRUE(glazed.clip);
    // The glaze clips at 0.36 of the edge, which is 21.6 for 60.
    EXPECT_DOUBLE_EQ(glazed.clip->radius, 21.6);

    // An id the catalogue doesn't know still draws, taking its label and symbol from whatever
    // AppCatalog::info returns for it. The rim stroke sits inside the edge with width 40/30.
    auto host = ui::Host::of(AppTile{"no-such-app", 40});
    const ui::Node& root = host->tree();
    EXPECT_EQ(root.a11y->label, AppCatalog::info("no-such-app").name);
    const ui::Node* rim = host->find("glaze-rim");
    ASSERT_TRUE(rim && rim->strokePaint);
    EXPECT_TRUE(rim->strokePaint->inside);
    EXPECT_DOUBLE_EQ(rim->strokePaint->width, 40 / 30.0);
    EXPECT_EQ(host->findTag("Image")->symbol, AppCatalog::info("no-such-app").symbol);
    EXPECT_EQ(standardColor(AppColor::blue).resolve(ui::Appearance::aqua), ui::Color::hex("#007AFF").resolve(ui::Appearance::aqua));
}

TEST(KeyFont, BuildsEachFaceOnceAndFallsBack) {
    std::atomic<int> builds{0};
    // The provider counts its calls so the test can observe the cache. It refuses sizes above 100
    // to force the fallback to the standard design.
    KeyFont::setProvider([&](double size, ui::FontWeight weight) -> std::optional<ui::Font> {
        ++builds;
        if (size > 100) return std::nullopt;  // no compact design that large
        return ui::Font{size, weight, ui::FontDesign::compact};
    });
    // The page face is the 19-point compact face, and the two requests build it only once.
    EXPECT_EQ(KeyFont::page(KeyLabelWeight::regular), KeyFont::compact(19, KeyLabelWeight::regular));
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(KeyFont::morePage(KeyLabelWeight::light), (ui::Font{17, ui::FontWeight::light, ui::FontDesign::compact}));
    KeyFont::compact(19, KeyLabelWeight::semibold);
    const int before = builds;
    std::vector<std::thread> threads;
    // Eight threads ask 1600 times in all for a face that is already built; the build count must
    // not move.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) KeyFont::compact(19, KeyLabelWeight::semibold);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(builds, before);
    EXPECT_EQ(KeyFont::compact(200, KeyLabelWeight::medium), (ui::Font{200, ui::FontWeight::medium, ui::FontDesign::standard}));
    EXPECT_NO_THROW(KeyFont::compact(std::numeric_limits<double>::quiet_NaN(), KeyLabelWeight::light));
    // Clearing the provider stops the static hook from keeping the lambda, which refers to this
    // test's local counter.
    KeyFont::setProvider(nullptr);
    EXPECT_EQ(KeyFont::compact(19, KeyLabelWeight::regular).design, ui::FontDesign::compact);
}

TEST(KeyboardLook, DefaultsAndQuietEqualAssignments) {
    KeyboardLook look;
    EXPECT_EQ(look.labelWeight(), KeyLabelWeight::regular);
    EXPECT_FALSE(look.alwaysUppercase());
    EXPECT_FALSE(look.characterPreview());
    EXPECT_TRUE(look.predictiveText());
    std::vector<std::string> told;
    auto subscription = look.observers().observe([&](std::string_view field) { told.emplace_back(field); });
    // Setting a value equal to the current one sends no notice; a real change reports the changed
    // field's name.
    look.setPredictiveText(true);
    look.setLabelWeight(KeyLabelWeight::regular);
    EXPECT_TRUE(told.empty());
    look.setAlwaysUppercase(true);
    EXPECT_EQ(told, std::vector<std::string>{"alwaysUppercase"});
    const ui::Env env;
    // A default environment supplies a look with predictive text on.
    EXPECT_TRUE(env[keyboardLook]->predictiveText());
}

}  // namespace
}  // namespace velmoran
