/*
 * Maps the three model choices to their stored names, shown titles, cloud tiers and credit costs,
 * and reads and writes each cloud setting in the settings store's defaults. Every accessor fetches
 * `settings.defaults()` afresh. When there are no defaults, a getter returns its default and a
 * setter does nothing. Plain settings are stored as texts, booleans, integers and dates, the
 * per-skill table as a dictionary of texts, and credits and the model catalogue as JSON data
 * through `storedJson` and `storeJson`. `effectiveModel` and `usesCloudTools` combine the stored
 * choice or tools switch with the terms agreement that `cloudAgreedAt` reads.
 */
#include "VelmoranKit/Cloud/CloudSettings.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// The one table behind both `rawValue` and `fromModelChoiceRaw`, so a choice's stored text under
// "modelChoice" and its parsed value always round-trip.
constexpr std::array<std::pair<ModelChoice, std::string_view>, 3> choiceNames{{
    {ModelChoice::onDevice, "onDevice"},
    {ModelChoice::standard, "standard"},
    {ModelChoice::advanced, "advanced"},
}};

constexpr std::string_view modelChoiceKey = "modelChoice";
constexpr std::string_view autoCloudKey = "autoCloud";
constexpr std::string_view agreedAtKey = "cloudAgreedAt";
constexpr std::string_view termsVersionKey = "cloudTermsVersion";
constexpr std::string_view cloudToolsOnKey = "cloudToolsOn";
constexpr std::string_view autoCloudModelKey = "autoCloudModel";
constexpr std::string_view autoAssistantsKey = "autoAssistants";
constexpr std::string_view skillModelsKey = "skillModels";
constexpr std::string_view lastCreditsKey = "lastCredits";
constexpr std::string_view cloudModelsKey = "cloudModels";

// The stored dictionary when every value is a text.
std::optional<std::map<std::string, std::string>> skillModelTable(const platform::Defaults& defaults) {
    // A single non-text value makes the whole table unreadable. `skillModel` then reads every
    // skill as automatic, and `setSkillModel` starts again from an empty map, so the other stored
    // entries are dropped on the next write.
    const auto stored = defaults.object(skillModelsKey);
    if (!stored || !stored->dictionary()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : *stored->dictionary()) {
        if (!value.string()) return std::nullopt;
        out.emplace(key, *value.string());
    }
    return out;
}

// Reads a data value and parses its bytes as JSON without exceptions. A missing key, a value that
// is not data, unparseable bytes or a failed decode all come back as none, never as an error.
template <class T>
std::optional<T> storedJson(const KeyboardSettings& settings, std::string_view key) {
    const auto& defaults = settings.defaults();
    if (!defaults) return std::nullopt;
    const auto stored = defaults->object(key);
    if (!stored || !stored->data()) return std::nullopt;
    const auto j = nlohmann::json::parse(stored->data()->bytes, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    try {
        return j.get<T>();
    } catch (const CloudDecodingError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Writes the JSON text as data. When the value is none, or encoding throws, the key is removed, so
// an older value never stays behind.
template <class T>
void storeJson(const KeyboardSettings& settings, std::string_view key, const std::optional<T>& value) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    if (value) {
        try {
            defaults->set(key, platform::DefaultsValue::Data{nlohmann::json(*value).dump()});
            return;
        } catch (const nlohmann::json::exception&) {
            // A value that cannot be written is removed instead.
        }
    }
    defaults->remove(key);
}

}  // namespace

// Falls back to "onDevice" for a value outside the table.
std::string_view rawValue(ModelChoice choice) {
    for (const auto& [value, name] : choiceNames) {
        if (value == choice) return name;
    }
    return "onDevice";
}

// Matches exactly: "Standard" or "ondevice" gives none.
std::optional<ModelChoice> fromModelChoiceRaw(std::string_view raw) {
    for (const auto& [value, name] : choiceNames) {
        if (name == raw) return value;
    }
    return std::nullopt;
}

// Passes the English title through `Words::shown`. A value outside the enum gets an empty text.
std::string title(ModelChoice choice) {
    switch (choice) {
        case ModelChoice::onDevice: return Words::shown("On-device");
        case ModelChoice::standard: return Words::shown("Standard");
        case ModelChoice::advanced: return Words::shown("Advanced");
    }
    return {};
}

bool isCloud(ModelChoice choice) { return choice != ModelChoice::onDevice; }

// Each cloud choice maps one tier lower: standard writes with `fast` and advanced with `standard`.
// No choice ever maps to `CloudTier::advanced`.
std::optional<CloudTier> cloudTier(ModelChoice choice) {
    switch (choice) {
        case ModelChoice::onDevice: return std::nullopt;
        case ModelChoice::standard: return CloudTier::fast;
        case ModelChoice::advanced: return CloudTier::standard;
    }
    return std::nullopt;
}

// The tier's stored text. For example, advanced gives "standard" through the `CloudTier` table,
// and on-device gives none.
std::optional<std::string> tier(ModelChoice choice) {
    if (const auto t = cloudTier(choice)) return std::string(rawValue(*t));
    return std::nullopt;
}

// With figures, the cost comes from their `costs` for the matching tier. Without them, the fixed
// fallbacks apply: for example, advanced without figures costs 18. On-device always costs 0.
std::int64_t credits(ModelChoice choice, const CloudCredits* figures) {
    switch (choice) {
        case ModelChoice::onDevice: return 0;
        case ModelChoice::standard: return figures ? figures->costs.fast : 1;
        case ModelChoice::advanced: return figures ? figures->costs.standard : 18;
    }
    return 0;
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

// A stored boolean wins. Otherwise the value follows the raw `modelChoice`, not `effectiveModel`:
// choosing standard with nothing stored reads true even before the terms are agreed.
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
    // A stored date counts only while the stored terms version is at least `CloudTerms::version`.
    // An agreement recorded under a lower version hides the date until the user agrees again.
    if (!defaults || defaults->integer(termsVersionKey) < CloudTerms::version) return std::nullopt;
    return defaults->date(agreedAtKey);
}

void setCloudAgreedAt(const KeyboardSettings& settings, std::optional<platform::Date> date) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    // The date and version are written together. Clearing writes version 0 rather than removing
    // that key, which keeps `cloudAgreedAt` returning none.
    if (date) {
        defaults->set(agreedAtKey, *date);
        defaults->set(termsVersionKey, CloudTerms::version);
    } else {
        defaults->remove(agreedAtKey);
        defaults->set(termsVersionKey, 0);
    }
}

// Both an absent value and a non-boolean value read as true.
bool cloudToolsOn(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    if (!defaults) return true;
    const auto stored = defaults->object(cloudToolsOnKey);
    return stored && stored->boolean() ? *stored->boolean() : true;
}

void setCloudToolsOn(const KeyboardSettings& settings, bool on) {
    if (const auto& defaults = settings.defaults()) defaults->set(cloudToolsOnKey, on);
}

bool usesCloudTools(const KeyboardSettings& settings) {
    return cloudAgreedAt(settings).has_value() && cloudToolsOn(settings);
}

// For example, advanced chosen before agreeing to the terms reads as onDevice, and it reads as
// advanced once an agreement under the current version is stored.
ModelChoice effectiveModel(const KeyboardSettings& settings) {
    const auto choice = modelChoice(settings);
    if (choice == ModelChoice::onDevice || !cloudAgreedAt(settings)) return ModelChoice::onDevice;
    return choice;
}

std::optional<std::string> autoCloudModel(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    if (!defaults) return std::nullopt;
    const auto stored = defaults->object(autoCloudModelKey);
    // A non-text value reads as none, the same as absent.
    if (!stored || !stored->string()) return std::nullopt;
    return *stored->string();
}

void setAutoCloudModel(const KeyboardSettings& settings, const std::optional<std::string>& id) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    // None removes the key instead of storing an empty text.
    if (id) {
        defaults->set(autoCloudModelKey, *id);
    } else {
        defaults->remove(autoCloudModelKey);
    }
}

std::vector<std::string> autoAssistants(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    if (!defaults) return {};
    const auto stored = defaults->stringArray(autoAssistantsKey);
    if (!stored) return {};
    // The set collapses repeats. The output follows `Assistant::all()` order and keeps only
    // catalogue ids. For example, stored ["b", "a", "b", "gone"] with a catalogue of a then b
    // reads ["a", "b"].
    const std::set<std::string> chosen(stored->begin(), stored->end());
    std::vector<std::string> out;
    for (const auto& assistant : Assistant::all()) {
        if (chosen.contains(assistant.id)) out.push_back(assistant.id);
    }
    return out;
}

void setAutoAssistant(const KeyboardSettings& settings, const std::string& id, bool on) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    const auto stored = defaults->stringArray(autoAssistantsKey);
    // The whole list is rebuilt from a sorted set and written back, even when nothing changed. Ids
    // unknown to the catalogue stay stored and are only dropped by `autoAssistants`.
    std::set<std::string> chosen;
    if (stored) chosen.insert(stored->begin(), stored->end());
    if (on) {
        chosen.insert(id);
    } else {
        chosen.erase(id);
    }
    defaults->set(autoAssistantsKey, platform::DefaultsValue::strings({chosen.begin(), chosen.end()}));
}

SkillModel skillModel(const KeyboardSettings& settings, const std::string& skillId) {
    const auto& defaults = settings.defaults();
    if (!defaults) return SkillModel::automatic();
    const auto table = skillModelTable(*defaults);
    if (!table) return SkillModel::automatic();
    const auto found = table->find(skillId);
    // A stored entry goes through `SkillModel::fromRaw`. A missing entry, or an unreadable table,
    // is automatic.
    return found == table->end() ? SkillModel::automatic() : SkillModel::fromRaw(found->second);
}

void setSkillModel(const KeyboardSettings& settings, const SkillModel& model, const std::string& skillId) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    // Automatic is stored as the absence of an entry, and any other model as its `id()`. The whole
    // dictionary is rewritten on every call.
    auto table = skillModelTable(*defaults).value_or(std::map<std::string, std::string>{});
    if (model.isAuto()) {
        table.erase(skillId);
    } else {
        table[skillId] = model.id();
    }
    platform::DefaultsValue::Dictionary stored;
    for (auto& [key, value] : table) stored.emplace(key, platform::DefaultsValue(std::move(value)));
    defaults->set(skillModelsKey, platform::DefaultsValue(std::move(stored)));
}

CloudWriter cloudWriter(const KeyboardSettings& settings, const SkillModel& model) {
    // Precedence runs as follows: a skill's own cloud tier first, then the stored "autoCloudModel"
    // id, then the tier of the raw `modelChoice`, which is none for on-device. Only one of tier
    // and model is ever set.
    if (const auto* cloud = std::get_if<SkillModel::Cloud>(&model.value())) return {cloud->tier, std::nullopt};
    if (auto id = autoCloudModel(settings)) return {std::nullopt, std::move(id)};
    return {cloudTier(modelChoice(settings)), std::nullopt};
}

std::optional<CloudCredits> lastCredits(const KeyboardSettings& settings) {
    return storedJson<CloudCredits>(settings, lastCreditsKey);
}

void setLastCredits(const KeyboardSettings& settings, const std::optional<CloudCredits>& credits) {
    storeJson(settings, lastCreditsKey, credits);
}

std::optional<CloudModels> cloudModels(const KeyboardSettings& settings) {
    return storedJson<CloudModels>(settings, cloudModelsKey);
}

void setCloudModels(const KeyboardSettings& settings, const std::optional<CloudModels>& models) {
    storeJson(settings, cloudModelsKey, models);
}

}  // namespace CloudSettings
}  // namespace velmoran
