#pragma once
// A model that writes text, and the optional translator a run may use.
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "VelmoranKit/Engine/EngineAvailability.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Writing.hpp"

namespace velmoran {

class TextModel {
public:
    // Called with the whole answer so far each time it grows, from whatever
    // thread the model writes on: it must only hand the text on.
    using Partial = std::function<void(const std::string&)>;

    virtual ~TextModel() = default;

    // Answers at once.
    virtual EngineAvailability availability() const = 0;
    // Whether the model writes in the language with this code ("en", "ko").
    virtual bool writes(std::string_view language) const = 0;
    // The finished answer. Throws EngineError (a time limit, a refusal, a
    // model error), or platform::Cancelled once `token` is stopped.
    virtual std::string write(const Writing& writing, const Partial& partial, std::stop_token token) = 0;
    // Loads the model ahead of a run; returns at once.
    virtual void prewarm() = 0;
};

class TextTranslator {
public:
    virtual ~TextTranslator() = default;
    // The text translated between two language codes, or nothing when this
    // machine cannot translate it. Throws platform::Cancelled once `token` stops.
    virtual std::optional<std::string> translate(std::string_view text, std::string_view from,
                                                 std::string_view to, std::stop_token token) = 0;
};

}  // namespace velmoran
