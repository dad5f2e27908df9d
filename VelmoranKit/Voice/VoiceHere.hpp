#pragma once
// Listening inside the keyboard. For now only the one rule for joining
// transcript pieces, which the recogniser that moves from the cloud to the
// device uses too.
#include <string>
#include <vector>

namespace velmoran {

class VoiceHere {
public:
    // Empty pieces are skipped; the first non-empty one is taken unchanged,
    // each later one trimmed and spaced as VoiceText::joining says.
    static std::string join(const std::vector<std::string>& pieces);
};

}  // namespace velmoran
