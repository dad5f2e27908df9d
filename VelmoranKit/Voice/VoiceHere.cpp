#include "VelmoranKit/Voice/VoiceHere.hpp"

#include "VelmoranKit/Voice/VoiceText.hpp"

namespace velmoran {

std::string VoiceHere::join(const std::vector<std::string>& pieces) {
    std::string joined;
    for (const auto& piece : pieces) {
        if (joined.empty()) {
            joined = piece;
        } else if (!piece.empty()) {
            joined += VoiceText::joining(piece, joined);
        }
    }
    return joined;
}

}  // namespace velmoran
