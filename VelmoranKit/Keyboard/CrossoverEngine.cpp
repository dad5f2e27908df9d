#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"

namespace velmoran {

void CrossoverEngine::end() { run_ = 0; }

void CrossoverEngine::reset() { end(); }

void CrossoverEngine::forgetBack() {}

void CrossoverEngine::corrected(const std::string&, const KeyboardLanguage&) {}

}  // namespace velmoran
