#pragma once
// Whether an engine or a model can run now, and the user's sentence when not.
#include <optional>
#include <string>
#include <utility>

namespace velmoran {

class EngineAvailability {
public:
    enum class Case { unavailable, available, deviceNotEligible, appleIntelligenceOff, modelNotReady };

    EngineAvailability() = default;  // available
    // Cannot run, for a reason with no case of its own: `sentence` is the user's.
    static EngineAvailability unavailable(std::string sentence) {
        return EngineAvailability(Case::unavailable, std::move(sentence));
    }
    static EngineAvailability available() { return EngineAvailability(Case::available, {}); }
    static EngineAvailability deviceNotEligible() { return EngineAvailability(Case::deviceNotEligible, {}); }
    static EngineAvailability appleIntelligenceOff() {
        return EngineAvailability(Case::appleIntelligenceOff, {});
    }
    static EngineAvailability modelNotReady() { return EngineAvailability(Case::modelNotReady, {}); }

    Case kind() const { return case_; }
    bool isAvailable() const { return case_ == Case::available; }
    // The payload of `unavailable`; empty for every other case.
    const std::string& reason() const { return reason_; }

    // The user's sentence: nothing when available; fixed English for the
    // named reasons (never looked up); the payload of `unavailable`, even empty.
    std::optional<std::string> message() const;

    // Same case, and for `unavailable` equal texts.
    friend bool operator==(const EngineAvailability&, const EngineAvailability&) = default;

private:
    EngineAvailability(Case c, std::string reason) : case_(c), reason_(std::move(reason)) {}

    Case case_ = Case::available;
    std::string reason_;
};

}  // namespace velmoran
