#pragma once
// The letter taps of the word being typed, learnt as calibration samples
// once the word stands as it was typed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

namespace velmoran {

struct TouchLearner {
    struct Tap {
        std::string key;    // the slot of the tapped key
        std::string typed;  // the character the tap typed
        platform::Point point;
        platform::Point middle;
        bool plain = false;
        bool counts = false;
        std::optional<platform::Size> credit;
    };

    static constexpr std::size_t mostTaps = 40;

    std::vector<Tap> word;
    std::optional<Tap> retracted;
    bool lastWasDelete = false;

    // A letter typed by a tap on `rect`: whether it counts, and the credit of
    // a tap that was just deleted, follow from the rectangles.
    void tapped(std::string key, std::string typed, platform::Point point, const platform::Rect& rect, bool plain);
    // A letter typed by a hold; it only keeps the word in step.
    void held(std::string key, std::string typed);
    void deleted();
    void discard();
    // Learns the word's taps when the text before the caret still ends with
    // what they typed; the number of samples added.
    int wordEnded(std::string_view textBefore, TouchCalibration& calibration);
    // The keystrokes of the last `count` characters of a text: a Korean
    // syllable as the jamo keys that type it; trailing punctuation skipped.
    static std::vector<std::string> strokes(std::string_view endOf, std::size_t count);

private:
    void append(Tap tap);
};

}  // namespace velmoran
