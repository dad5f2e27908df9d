#pragma once
// The cloud's settings in a settings store: which model writes, whether the
// automatic skill may use the cloud, and when the user agreed to the cloud
// terms. Read afresh on every call, like every setting.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Cloud/CloudRecords.hpp"
#include "VelmoranKit/Cloud/ModelPicking.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

enum class ModelChoice { onDevice, standard, advanced };

std::string_view rawValue(ModelChoice choice);
// Exactly the three names, same case.
std::optional<ModelChoice> fromModelChoiceRaw(std::string_view raw);
// "On-device", "Standard", "Advanced" in the interface language.
std::string title(ModelChoice choice);
bool isCloud(ModelChoice choice);
// The cloud tier a choice writes with, one step below its name.
std::optional<CloudTier> cloudTier(ModelChoice choice);
std::optional<std::string> tier(ModelChoice choice);
// What one run with this choice costs, from the credits figures when given.
std::int64_t credits(ModelChoice choice, const CloudCredits* figures);

namespace CloudTerms {
// The version of the cloud terms the user agrees to.
inline constexpr std::int64_t version = 1;
}  // namespace CloudTerms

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

// "cloudToolsOn"; absent reads as true. Cloud look-ups are used only once
// the terms are agreed too.
bool cloudToolsOn(const KeyboardSettings& settings);
void setCloudToolsOn(const KeyboardSettings& settings, bool on);
bool usesCloudTools(const KeyboardSettings& settings);
// The choice, or onDevice until the terms are agreed.
ModelChoice effectiveModel(const KeyboardSettings& settings);

// "autoCloudModel": one cloud model the automatic choice writes with.
std::optional<std::string> autoCloudModel(const KeyboardSettings& settings);
void setAutoCloudModel(const KeyboardSettings& settings, const std::optional<std::string>& id);

// "autoAssistants": catalogue ids, in catalogue order; unknown ids dropped.
std::vector<std::string> autoAssistants(const KeyboardSettings& settings);
// Stored as a sorted list without repeats.
void setAutoAssistant(const KeyboardSettings& settings, const std::string& id, bool on);

// "skillModels": skill id to a stored model form; auto when absent, and for
// every skill while the stored dictionary is not all texts.
SkillModel skillModel(const KeyboardSettings& settings, const std::string& skillId);
void setSkillModel(const KeyboardSettings& settings, const SkillModel& model, const std::string& skillId);

// Who writes a cloud run of a skill with this model.
CloudWriter cloudWriter(const KeyboardSettings& settings, const SkillModel& model);

// "lastCredits" and "cloudModels", as JSON data; undecodable reads as none,
// and writing none removes the key.
std::optional<CloudCredits> lastCredits(const KeyboardSettings& settings);
void setLastCredits(const KeyboardSettings& settings, const std::optional<CloudCredits>& credits);
std::optional<CloudModels> cloudModels(const KeyboardSettings& settings);
void setCloudModels(const KeyboardSettings& settings, const std::optional<CloudModels>& models);

// The assistants' settings (AssistantSettings.cpp). "claudeThroughCloud";
// absent reads as false.
bool claudeThroughCloud(const KeyboardSettings& settings);
void setClaudeThroughCloud(const KeyboardSettings& settings, bool on);
// "assistantAgreed" and "assistantTerms": the agreement counts only while the
// terms version recorded with it is the current one.
std::optional<platform::Date> assistantAgreedAt(const KeyboardSettings& settings, const std::string& id);
void setAssistantAgreed(const KeyboardSettings& settings, const std::string& id, std::optional<platform::Date> at);
// "assistantModels": the model chosen for each assistant.
std::optional<std::string> assistantModel(const KeyboardSettings& settings, const std::string& id);
void setAssistantModel(const KeyboardSettings& settings, const std::string& id, std::optional<std::string> model);

}  // namespace CloudSettings

namespace AssistantTerms {
// The version of the assistant terms an agreement must be recorded for.
inline constexpr std::int64_t version = 1;
}  // namespace AssistantTerms
}  // namespace velmoran
