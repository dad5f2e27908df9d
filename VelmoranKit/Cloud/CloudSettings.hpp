#pragma once
// The cloud's settings in a settings store: which model writes, whether the
// automatic skill may use the cloud, and when the user agreed to the cloud
// terms. Read afresh on every call, like every setting.
#include <optional>
#include <string_view>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

enum class ModelChoice { onDevice, standard, advanced };

std::string_view rawValue(ModelChoice choice);
// Exactly the three names, same case.
std::optional<ModelChoice> fromModelChoiceRaw(std::string_view raw);

namespace CloudSettings {

// "modelChoice"; absent or unknown reads as onDevice.
ModelChoice modelChoice(const KeyboardSettings& settings);
void setModelChoice(const KeyboardSettings& settings, ModelChoice choice);

// "autoCloud"; absent (or not a boolean) reads as whether a cloud model is chosen.
bool autoCloud(const KeyboardSettings& settings);
void setAutoCloud(const KeyboardSettings& settings, bool on);

// "cloudAgreedAt", read only while "cloudTermsVersion" is above 0. Setting a
// date writes the terms version 1; clearing it writes 0 and removes the date.
std::optional<platform::Date> cloudAgreedAt(const KeyboardSettings& settings);
void setCloudAgreedAt(const KeyboardSettings& settings, std::optional<platform::Date> date);

}  // namespace CloudSettings
}  // namespace velmoran
