#pragma once
// The one error type of engines and text models. The text of `refused` and
// `failed` is a sentence for the user, shown as it stands.
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "VelmoranKit/Engine/EngineAvailability.hpp"

namespace velmoran {

class EngineError : public std::exception {
public:
    enum class Case { unavailable, refused, failed, nothingToWorkOn };

    // No engine could run the request.
    static EngineError unavailable(EngineAvailability availability) {
        EngineError e(Case::unavailable, {});
        e.availability_ = std::move(availability);
        return e;
    }
    // The request cannot or will not be carried out as asked.
    static EngineError refused(std::string sentence) { return EngineError(Case::refused, std::move(sentence)); }
    // The run broke down on the way.
    static EngineError failed(std::string sentence) { return EngineError(Case::failed, std::move(sentence)); }
    // There was no text to work on; each consumer words it itself.
    static EngineError nothingToWorkOn() { return EngineError(Case::nothingToWorkOn, {}); }

    Case kind() const { return case_; }
    // The availability of `unavailable` (available for the other cases).
    const EngineAvailability& availability() const { return availability_; }
    // The sentence of `refused` and `failed`; empty for the other cases.
    const std::string& text() const { return text_; }

    // The user's sentence; nothing for `nothingToWorkOn` (and for an
    // `unavailable` that carries `available`).
    std::optional<std::string> message() const;

    const char* what() const noexcept override;

    friend bool operator==(const EngineError& a, const EngineError& b) {
        return a.case_ == b.case_ && a.availability_ == b.availability_ && a.text_ == b.text_;
    }

private:
    EngineError(Case c, std::string text) : case_(c), text_(std::move(text)) {}

    Case case_;
    EngineAvailability availability_;
    std::string text_;
};

}  // namespace velmoran
