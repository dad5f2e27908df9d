#pragma once
// What a refused call said: engine refusals carry the sentence the user sees,
// so tests compare that sentence.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "VelmoranKit/Engine/EngineError.hpp"

namespace velmoran::testing {

// The sentence of the refusal `run` ends with, or "(no refusal)".
inline std::string refusal(const std::function<void()>& run) {
    try {
        run();
    } catch (const EngineError& e) {
        return e.text();
    }
    return "(no refusal)";
}

// `body` is refused with exactly `sentence`.
template <class Body>
void expectRefused(Body&& body, const std::string& sentence) {
    try {
        body();
        ADD_FAILURE() << "not refused; expected: " << sentence;
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), EngineError::Case::refused);
        EXPECT_EQ(error.text(), sentence);
    }
}

}  // namespace velmoran::testing
