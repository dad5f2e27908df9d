#include "VelmoranKit/Keyboard/CrossoverEngine.hpp"

namespace velmoran {

std::string_view rawValue(CrossoverField field) {
    switch (field) {
        case CrossoverField::text: return "text";
        case CrossoverField::chat: return "chat";
        case CrossoverField::search: return "search";
        case CrossoverField::social: return "social";
        case CrossoverField::form: return "form";
        case CrossoverField::closed: return "closed";
    }
    return "text";
}

std::optional<CrossoverField> fromCrossoverFieldRaw(std::string_view raw) {
    for (auto field : allCrossoverFields)
        if (rawValue(field) == raw) return field;
    return std::nullopt;
}

void CrossoverEngine::end() { run_ = 0; }

void CrossoverEngine::reset() { end(); }

void CrossoverEngine::forgetBack() {}

void CrossoverEngine::forget(std::optional<platform::Date> date) {
    memory = CrossoverMemory(platform::Date::now());
    forgotten = date;
}

void CrossoverEngine::corrected(const std::string&, const KeyboardLanguage&) {}

}  // namespace velmoran
