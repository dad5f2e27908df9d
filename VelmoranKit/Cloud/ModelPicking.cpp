/*
 * Converts the stored model choice to and from its raw text, decides who writes a run, and reads
 * and writes the cloud models list. route applies an explicit choice and hands only auto to pick,
 * which weighs the task size against what can be reached. Decoding the list is strict: a missing
 * list, auto object or required field throws CloudDecodingError, while hidden and the auto model
 * ids may be absent.
 */
#include "VelmoranKit/Cloud/ModelPicking.hpp"

#include <utility>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Cloud/Assistant.hpp"
#include "VelmoranKit/Cloud/CloudRecords.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

using nlohmann::json;

namespace {

constexpr std::string_view cloudPrefix = "cloud:";
constexpr std::string_view assistantPrefix = "assistant:";

}  // namespace

// --- SkillModel ---------------------------------------------------------------------

SkillModel SkillModel::fromRaw(std::string_view raw) {
    if (raw == "device") return device();
    if (raw.starts_with(cloudPrefix)) {
        if (const auto tier = fromCloudTierRaw(raw.substr(cloudPrefix.size()))) return cloud(*tier);
    }
    if (raw.starts_with(assistantPrefix)) {
        const auto id = raw.substr(assistantPrefix.size());
        if (velmoran::Assistant::isAssistant(id)) return assistant(std::string(id));
    }
    // Anything else reads as auto, "auto" itself included; a cloud prefix with an unknown tier or
    // an id that isn't an assistant also ends here.
    return automatic();
}

std::string SkillModel::raw() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Cloud>) {
                return std::string(cloudPrefix) + std::string(rawValue(v.tier));
            } else if constexpr (std::is_same_v<T, Assistant>) {
                return std::string(assistantPrefix) + v.id;
            } else if constexpr (std::is_same_v<T, Auto>) {
                return "auto";
            } else {
                return "device";
            }
        },
        value_);
}

// --- ModelPick ------------------------------------------------------------------------

std::string detail(ModelPick::Reason reason) {
    switch (reason) {
        case ModelPick::Reason::longText: return Words::shown("Long text");
        case ModelPick::Reason::tool: return Words::shown("Looking it up");
        case ModelPick::Reason::deviceUnavailable: return Words::shown("Apple's model can't run now");
    }
    return {};
}

namespace AutoModel {

ModelPick pick(const ModelTask& task, const ModelReach& reach) {
    using Kind = ModelPick::Writer::Kind;
    using Reason = ModelPick::Reason;
    // A device-only task stays on the device whatever can be reached.
    if (task.deviceOnly) return ModelPick::device();
    // Tool tasks never go to an assistant: the cloud when it offers tools, else the device.
    if (task.size == ModelTask::Size::tool) {
        if (reach.cloudTools) return {{Kind::cloud, {}}, Reason::tool};
        return ModelPick::device();
    }
    const bool deviceAvailable = reach.device.isAvailable();
    // Only a short text on an available device stays local; a long text, or any text when the
    // device can't run, goes out with its reason recorded.
    if (deviceAvailable && task.size == ModelTask::Size::shortText) return ModelPick::device();
    const Reason reason = deviceAvailable ? Reason::longText : Reason::deviceUnavailable;
    // The cloud comes before assistants, and only the first assistant is considered: with no cloud
    // and assistants {"a", "b"}, "a" writes.
    if (reach.cloud) return {{Kind::cloud, {}}, reason};
    if (!reach.assistants.empty()) return {{Kind::assistant, reach.assistants.front()}, reason};
    // With nothing reachable the device writes, with no reason recorded even when it is
    // unavailable.
    return ModelPick::device();
}

ModelPick route(const SkillModel& model, const ModelTask& task, const ModelReach& reach, bool cloudAgreed) {
    using Kind = ModelPick::Writer::Kind;
    return std::visit(
        [&](const auto& v) -> ModelPick {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, SkillModel::Cloud>) {
                // An explicit cloud choice needs the user's agreement and a task that may leave
                // the device; the tier is not carried in the pick, and explicit choices record no
                // reason.
                if (cloudAgreed && !task.deviceOnly) return {{Kind::cloud, {}}, std::nullopt};
                return ModelPick::device();
            } else if constexpr (std::is_same_v<T, SkillModel::Assistant>) {
                if (task.deviceOnly) return ModelPick::device();
                // The id is used without checking it against reach.assistants.
                return {{Kind::assistant, v.id}, std::nullopt};
            } else if constexpr (std::is_same_v<T, SkillModel::Auto>) {
                return pick(task, reach);
            } else {
                return ModelPick::device();
            }
        },
        model.value());
}

}  // namespace AutoModel

// --- CloudModels ---------------------------------------------------------------------------

std::string CloudModels::Model::logo() const {
    // Any other provider, an empty one included, gets the third logo.
    if (provider == "anthropic") return "claude";
    if (provider == "openai") return "chatgpt";
    return "gemini";
}

std::optional<CloudTier> CloudModels::Model::cloudTier() const { return fromCloudTierRaw(tier); }

const CloudModels::Model* CloudModels::model(std::string_view id) const {
    for (const auto& m : models) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

std::vector<CloudModels::Model> CloudModels::modelsIn(CloudTier tier) const {
    std::vector<Model> out;
    for (const auto& m : models) {
        // Tier text is compared exactly, so a model whose tier text is unknown is in no tier's
        // list.
        if (m.tier == rawValue(tier)) out.push_back(m);
    }
    return out;
}

void to_json(json& j, const CloudModels& value) {
    json models = json::array();
    for (const auto& m : value.models) {
        models.push_back({{"id", m.id},
                          {"provider", m.provider},
                          {"name", m.name},
                          {"tier", m.tier},
                          {"credits", m.credits},
                          {"hidden", m.hidden},
                          {"available", m.available}});
    }
    json automatic = {{"longText", value.automatic.longText}};
    // Absent fast and standard ids are left out rather than written as null.
    if (value.automatic.fast) automatic["fast"] = *value.automatic.fast;
    if (value.automatic.standard) automatic["standard"] = *value.automatic.standard;
    j = {{"models", std::move(models)}, {"auto", std::move(automatic)}};
}

void from_json(const json& j, CloudModels& value) {
    const auto& object = CloudJson::object(j);
    const auto models = object.find("models");
    if (models == object.end() || !models->is_array()) throw CloudDecodingError("models");
    CloudModels out;
    for (const auto& entry : *models) {
        // Called only for its check: a non-object entry throws before any field is read.
        CloudJson::object(entry);
        CloudModels::Model m;
        m.id = CloudJson::text(entry, "id");
        m.provider = CloudJson::text(entry, "provider");
        m.name = CloudJson::text(entry, "name");
        m.tier = CloudJson::text(entry, "tier");
        m.credits = CloudJson::integer(entry, "credits");
        // Without a hidden flag, models of the "advanced" tier are hidden and all others shown.
        m.hidden = CloudJson::optionalBoolean(entry, "hidden").value_or(m.tier == "advanced");
        m.available = CloudJson::boolean(entry, "available");
        out.models.push_back(std::move(m));
    }
    const auto automatic = object.find("auto");
    if (automatic == object.end()) throw CloudDecodingError("auto");
    CloudJson::object(*automatic);
    out.automatic.fast = CloudJson::optionalText(*automatic, "fast");
    out.automatic.standard = CloudJson::optionalText(*automatic, "standard");
    out.automatic.longText = CloudJson::integer(*automatic, "longText");
    // Assigned only after every entry decodes, so a throw leaves value untouched.
    value = std::move(out);
}

// --- CloudWriter -------------------------------------------------------------------------------

std::string CloudWriter::written(const std::optional<std::string>& by, const CloudModels* models) const {
    // A fixed tier wins over the reported model.
    if (tier) return velmoran::written(*tier);
    if (by) {
        if (models) {
            // The stored list's display name for the reported id comes first, then the id read as
            // a tier name, and with neither the fast tier's line.
            if (const auto* found = models->model(*by)) return Words::filled("Written by %@", {found->name});
        }
        if (const auto named = fromCloudTierRaw(*by)) return velmoran::written(*named);
    }
    return velmoran::written(CloudTier::fast);
}

}  // namespace velmoran
