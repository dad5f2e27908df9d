#include "VelmoranKit/Keyboard/CrossoverDecoder.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "tests/support/CrossoverTyping.hpp"

namespace velmoran {
namespace {

using Kind = CrossoverPress::Kind;
using Shift = CrossoverPress::Shift;
using Presses = std::vector<CrossoverPress>;

const CrossoverTongue& tongue(const std::string& code) { return testing::shippedTongue(code); }
const CrossoverTongue::Place& place(const CrossoverTongue& on, std::string_view id) { return testing::placeOf(on, id); }
CrossoverPress at(const CrossoverTongue& on, std::string_view id, Shift shift = Shift::off) {
    return testing::pressAt(on, id, shift);
}
using testing::typing;

[[maybe_unused]] std::vector<std::string> texts(const std::vector<CrossoverReading>& readings) {
    std::vector<std::string> out;
    for (const auto& r : readings) out.push_back(r.text);
    return out;
}

CrossoverPress mark(const std::string& text) { return testing::markPress(text); }

TEST(CrossoverDecoder, ReadsAWordTypedOnTheWrongLayout) {
    const auto readings = CrossoverDecoder::read(typing("dkssud"), tongue("ko"), false);
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings.front().text, "안녕");
    EXPECT_FLOAT_EQ(readings.front().distance, 0);
    EXPECT_LE(readings.size(), 4u);
    // Readings are distinct and in the beam's order.
    for (std::size_t i = 1; i < readings.size(); ++i) {
        EXPECT_NE(readings[i].text, readings[i - 1].text);
        EXPECT_LE(readings[i - 1].distance + readings[i - 1].letters, readings[i].distance + readings[i].letters);
    }
    // On its own layout the word reads as typed.
    EXPECT_EQ(CrossoverDecoder::read(typing("hello"), tongue("en"), false).front().text, "hello");
    EXPECT_EQ(CrossoverDecoder::read(typing("hello"), tongue("en"), true).front().text, "Hello");
    EXPECT_EQ(CrossoverDecoder::read(typing("ghbdtn"), tongue("ru"), false).front().text.empty(), false);
}

TEST(CrossoverDecoder, PressCountBounds) {
    const auto many = [](std::size_t n) {
        Presses presses;
        for (std::size_t i = 0; i < n; ++i) presses.push_back(at(tongue("en"), "a"));
        return presses;
    };
    EXPECT_TRUE(CrossoverDecoder::read({}, tongue("en"), false).empty());
    EXPECT_FALSE(CrossoverDecoder::read(many(40), tongue("en"), false).empty());
    EXPECT_TRUE(CrossoverDecoder::read(many(41), tongue("en"), false).empty());
}

TEST(CrossoverDecoder, TouchCosts) {
    const auto& en = tongue("en");
    const auto& g = place(en, "g");
    const struct {
        double dx, dy;
        float cost;
    } cases[] = {{0, 0, 0}, {10.5, 0, 0.5f}, {0, -12, 0.5f}, {500, 0, 9.0f}, {INFINITY, 0, 9.0f}};
    for (const auto& c : cases) {
        auto press = at(en, "g");
        press.point = {g.middle.x + c.dx, g.middle.y + c.dy};
        EXPECT_FLOAT_EQ(CrossoverDecoder::typed({press}, "g", en).distance, c.cost) << c.dx << "," << c.dy;
    }
    // A point that is no number reads nowhere.
    auto lost = at(en, "g");
    lost.point.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(CrossoverDecoder::read({lost}, en, false).empty());
    EXPECT_TRUE(CrossoverDecoder::plainSteps({lost}, en).empty());
}

TEST(CrossoverDecoder, ShiftAndDeletePresses) {
    const auto& en = tongue("en");
    // Shift first, then a letter: read as the shift key at 3.5.
    const auto first = CrossoverDecoder::read({at(en, "key-shift"), at(en, "a")}, en, false);
    bool sawShift = false;
    for (const auto& r : first)
        if (r.shifts == 1) {
            sawShift = true;
            EXPECT_EQ(r.text, "A");
            EXPECT_FLOAT_EQ(r.distance, 3.5f);
        }
    EXPECT_TRUE(sawShift);
    const auto later = CrossoverDecoder::read({at(en, "a"), at(en, "key-shift"), at(en, "b")}, en, false);
    for (const auto& r : later) {
        if (r.shifts == 1) {
            EXPECT_FLOAT_EQ(r.distance, 7.0f);
        }
    }
    const auto& ko = tongue("ko");
    for (const auto& r : CrossoverDecoder::read({at(ko, "a"), at(ko, "key-shift"), at(ko, "q")}, ko, false)) {
        if (r.shifts == 1) {
            EXPECT_FLOAT_EQ(r.distance, 3.3f);
        }
    }
    EXPECT_FLOAT_EQ(CrossoverDecoder::typed({at(en, "key-shift"), at(en, "a")}, "A", en).distance, 3.5f);

    // An alternate is never the shift key.
    auto chosen = at(en, "key-shift");
    chosen.alternate = "é";
    for (const auto& r : CrossoverDecoder::read({chosen, at(en, "a")}, en, false)) {
        EXPECT_EQ(r.shifts, 0);
    }

    // A held delete takes back the last letter at no cost; before any letter nothing reads.
    auto held = at(en, "key-delete");
    held.repeated = true;
    const auto back = CrossoverDecoder::read({at(en, "h"), at(en, "i"), at(en, "s"), held}, en, false);
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front().text, "hi");
    EXPECT_FLOAT_EQ(back.front().distance, 0);
    EXPECT_TRUE(CrossoverDecoder::read({held}, en, false).empty());
    Presses deletes{at(en, "a")};
    for (int i = 0; i < 50; ++i) deletes.push_back(held);
    EXPECT_TRUE(CrossoverDecoder::read(deletes, en, false).empty());
}

TEST(CrossoverDecoder, CapsLockHeldShiftAndCapitals) {
    const auto& en = tongue("en");
    Presses locked;
    for (const auto c : {"h", "i"}) locked.push_back(at(en, c, Shift::locked));
    EXPECT_EQ(CrossoverDecoder::read(locked, en, false).front().text, "HI");
    // Held shift shifts only on paths that read the shift press as shift.
    Presses held{at(en, "key-shift"), at(en, "h", Shift::held), at(en, "i", Shift::held)};
    for (const auto& r : CrossoverDecoder::read(held, en, false)) {
        if (r.shifts == 1) {
            EXPECT_EQ(r.text, platform::uppercased(r.text));
        } else {
            EXPECT_EQ(r.text, platform::lowercased(r.text));
        }
    }
    // Korean has no capitals: `capital` changes nothing.
    EXPECT_EQ(CrossoverDecoder::read(typing("dkssud"), tongue("ko"), true).front().text, "안녕");
}

// The shift state of the typed keyboard at each press: its automatic capital
// asks for nothing, a tap that turned it off asks for no capital, and only a
// shift the user set asks for the shifted letter (ㄲ rather than ㄱ).
TEST(CrossoverDecoder, ShiftTheTypedKeyboardSetOrTheUserTookAway) {
    const auto& en = tongue("en");
    const struct {
        const char* name;
        const char* word;  // typed at the keys of `on`'s layout or, for Korean, the English one
        std::vector<Shift> taps;  // the shift key's presses before the word, by the state each found
        Shift first;              // the state the first letter was typed in
        const char* on;
        bool capital;  // the run expects an automatic capital
        const char* reads;
    } cases[] = {
        {"automatic capital turned off", "rkatkgkqslek", {Shift::automatic}, Shift::off, "ko", true, "감사합니다"},
        {"automatic capital kept", "rkatkgkqslek", {}, Shift::automatic, "ko", true, "감사합니다"},
        {"shift by hand", "rkatkgkqslek", {Shift::off}, Shift::byHand, "ko", false, "깜사합니다"},
        {"turned off, then shifted by hand", "rkatkgkqslek", {Shift::automatic, Shift::off}, Shift::byHand, "ko", true,
         "깜사합니다"},
        {"capital language, turned off", "привет", {Shift::automatic}, Shift::off, "ru", true, "привет"},
        {"capital language, kept", "привет", {}, Shift::automatic, "ru", true, "Привет"},
        {"capital language, turned off where none was expected", "привет", {Shift::automatic}, Shift::off, "ru", false,
         "привет"},
        // Shift held (its touch turned the automatic capital off) or caps
        // lock: every letter is the user's capital, the first one too.
        {"capital language, shift held", "привет", {Shift::automatic}, Shift::held, "ru", true, "ПРИВЕТ"},
        {"capital language, caps lock", "привет", {}, Shift::locked, "ru", true, "ПРИВЕТ"},
        {"shift held", "rkatk", {Shift::automatic}, Shift::held, "ko", true, "깜싸"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Presses presses;
        for (const Shift tap : c.taps) presses.push_back(at(en, "key-shift", tap));
        for (auto press : typing(c.word, std::string(c.on) == "ko" ? "en" : c.on)) {
            // Held and locked shifts last the whole word; the others only its first letter.
            const bool lasts = c.first == Shift::held || c.first == Shift::locked;
            if (presses.size() == c.taps.size() || lasts) press.shift = c.first;
            presses.push_back(press);
        }
        const auto readings = CrossoverDecoder::read(presses, tongue(c.on), c.capital);
        ASSERT_FALSE(readings.empty());
        EXPECT_EQ(readings.front().text, c.reads);
        EXPECT_EQ(readings.front().shifts, static_cast<int>(c.taps.size()));
    }
}

TEST(CrossoverDecoder, MarksAreCarriedAsTyped) {
    const auto& en = tongue("en");
    Presses presses = typing("don");
    presses.push_back(mark("'"));
    presses.push_back(at(en, "t"));
    const auto readings = CrossoverDecoder::read(presses, en, false);
    ASSERT_FALSE(readings.empty());
    EXPECT_EQ(readings.front().text, "don't");
    EXPECT_EQ(readings.front().steps[3], (CrossoverReading::Step{-1, false, "'"}));
    // For Korean a mark starts a fresh syllable.
    Presses korean = typing("dk");
    korean.push_back(mark("."));
    korean.push_back(at(tongue("en"), "s"));
    EXPECT_EQ(CrossoverDecoder::read(korean, tongue("ko"), false).front().text, "아.ㄴ");
}

TEST(CrossoverDecoder, TypedPlainAndRetypedSteps) {
    const auto& en = tongue("en");
    const auto typed = CrossoverDecoder::typed(typing("the"), "the", en);
    EXPECT_FLOAT_EQ(typed.distance, 0);
    EXPECT_GT(typed.letters, 0);
    EXPECT_TRUE(typed.steps.empty());
    const auto odd = CrossoverDecoder::typed(typing("xqz"), "xqz", en);
    EXPECT_GT(odd.letters, typed.letters);

    Presses presses = typing("cat");
    presses.push_back(at(en, "key-delete"));
    presses.push_back(at(en, "r"));
    const auto steps = CrossoverDecoder::plainSteps(presses, en);
    EXPECT_EQ(CrossoverDecoder::type(steps, en), "car");
    // Read again on Korean from the second press on.
    const auto& ko = tongue("ko");
    EXPECT_EQ(CrossoverDecoder::type(CrossoverDecoder::retypedSteps(typing("dkssud"), 0, ko, {}), ko), "안녕");
    const auto mixed = CrossoverDecoder::retypedSteps(typing("dkssud"), 2, ko, {});
    EXPECT_EQ(mixed.size(), 6u);
    // A meant place wins over the touch.
    std::map<std::size_t, int> meant{{0, static_cast<int>(&place(en, "x") - en.places.data())}};
    EXPECT_EQ(CrossoverDecoder::type(CrossoverDecoder::retypedSteps(typing("cat"), 0, en, meant), en), "xat");
}

TEST(CrossoverDecoder, ScriptRulesOfOtherLanguages) {
    // Telex keys compose on the Vietnamese tongue.
    const auto& vi = tongue("vi");
    std::vector<CrossoverReading::Step> steps;
    for (const auto c : {"v", "i", "e", "e", "t", "j"})
        steps.push_back({static_cast<int>(&place(vi, c) - vi.places.data()), false, std::nullopt});
    EXPECT_EQ(CrossoverDecoder::type(steps, vi), "việt");
    EXPECT_EQ(CrossoverDecoder::type({{999, false, std::nullopt}, {-1, false, std::nullopt}}, vi), "");
}

}  // namespace
}  // namespace velmoran
