#include "VelmoranKit/Cloud/CloudSettings.hpp"

#include <array>
#include <string>
#include <utility>

namespace velmoran {

namespace {

constexpr std::array<std::pair<ModelChoice, std::string_view>, 3> choiceNames{{
    {ModelChoice::onDevice, "onDevice"},
    {ModelChoice::standard, "standard"},
    {ModelChoice::advanced, "advanced"},
}};

constexpr std::string_view modelChoiceKey = "modelChoice";
constexpr std::string_view autoCloudKey = "autoCloud";
constexpr std::string_view agreedAtKey = "cloudAgreedAt";
constexpr std::string_view termsVersionKey = "cloudTermsVersion";

}  // namespace

std::string_view rawValue(ModelChoice choice) {
    for (const auto& [value, name] : choiceNames) {
        if (value == choice) return name;
    }
    return "onDevice";
}

std::optional<ModelChoice> fromModelChoiceRaw(std::string_view raw) {
    for (const auto& [value, name] : choiceNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

namespace CloudSettings {

ModelChoice modelChoice(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    if (!defaults) return ModelChoice::onDevice;
    const auto stored = defaults->object(modelChoiceKey);
    if (!stored || !stored->string()) return ModelChoice::onDevice;
    return fromModelChoiceRaw(*stored->string()).value_or(ModelChoice::onDevice);
}

void setModelChoice(const KeyboardSettings& settings, ModelChoice choice) {
    if (const auto& defaults = settings.defaults()) defaults->set(modelChoiceKey, rawValue(choice));
}

bool autoCloud(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    if (!defaults) return false;
    const auto stored = defaults->object(autoCloudKey);
    if (stored && stored->boolean()) return *stored->boolean();
    return modelChoice(settings) != ModelChoice::onDevice;
}

void setAutoCloud(const KeyboardSettings& settings, bool on) {
    if (const auto& defaults = settings.defaults()) defaults->set(autoCloudKey, on);
}

std::optional<platform::Date> cloudAgreedAt(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    if (!defaults || defaults->integer(termsVersionKey) <= 0) return std::nullopt;
    return defaults->date(agreedAtKey);
}

void setCloudAgreedAt(const KeyboardSettings& settings, std::optional<platform::Date> date) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    if (date) {
        defaults->set(agreedAtKey, *date);
        defaults->set(termsVersionKey, 1);
    } else {
        defaults->remove(agreedAtKey);
        defaults->set(termsVersionKey, 0);
    }
}

}  // namespace CloudSettings
}  // namespace velmoran
