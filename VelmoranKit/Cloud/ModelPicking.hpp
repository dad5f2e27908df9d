#pragma once
// Who writes a run: the device's model, the product's cloud (at a tier or
// with one named model), or one of the user's assistants. The value types of
// that choice and the pure decisions over them; nothing here reads settings
// or talks to the network.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Cloud/CloudTier.hpp"
#include "VelmoranKit/Engine/EngineAvailability.hpp"

namespace velmoran {

class SkillModel {
public:
    struct Cloud {
        CloudTier tier;
        friend bool operator==(const Cloud&, const Cloud&) = default;
    };
    struct Assistant {
        std::string id;
        friend bool operator==(const Assistant&, const Assistant&) = default;
    };
    struct Auto {
        friend bool operator==(const Auto&, const Auto&) = default;
    };
    struct Device {
        friend bool operator==(const Device&, const Device&) = default;
    };

    SkillModel() : value_(Auto{}) {}
    static SkillModel cloud(CloudTier tier) { return SkillModel(Cloud{tier}); }
    static SkillModel assistant(std::string id) { return SkillModel(Assistant{std::move(id)}); }
    static SkillModel automatic() { return SkillModel(Auto{}); }
    static SkillModel device() { return SkillModel(Device{}); }

    // The stored form; anything unknown reads as auto.
    static SkillModel fromRaw(std::string_view raw);
    std::string raw() const;
    std::string id() const { return raw(); }

    bool isCloud() const { return std::holds_alternative<Cloud>(value_); }
    bool isAuto() const { return std::holds_alternative<Auto>(value_); }
    bool isDevice() const { return std::holds_alternative<Device>(value_); }
    const std::variant<Cloud, Assistant, Auto, Device>& value() const { return value_; }

    friend bool operator==(const SkillModel&, const SkillModel&) = default;

private:
    template <class T>
    explicit SkillModel(T value) : value_(std::move(value)) {}
    std::variant<Cloud, Assistant, Auto, Device> value_;
};

struct ModelTask {
    enum class Size { shortText, longText, tool };
    // Characters beyond which a text is long, unless a stored models list says otherwise.
    static constexpr std::int64_t longText = 2000;

    Size size = Size::shortText;
    bool deviceOnly = false;
    friend bool operator==(const ModelTask&, const ModelTask&) = default;
};

struct ModelReach {
    EngineAvailability device;
    bool cloud = false;
    bool cloudTools = false;
    std::vector<std::string> assistants;
    friend bool operator==(const ModelReach&, const ModelReach&) = default;
};

struct ModelPick {
    struct Writer {
        enum class Kind { assistant, device, cloud };
        Kind kind = Kind::device;
        std::string assistant;  // the assistant id, for `assistant`
        friend bool operator==(const Writer&, const Writer&) = default;
    };
    enum class Reason { longText, tool, deviceUnavailable };

    Writer writer;
    std::optional<Reason> because;

    static ModelPick device() { return {}; }
    friend bool operator==(const ModelPick&, const ModelPick&) = default;
};

// The user-facing explanation of a reason.
std::string detail(ModelPick::Reason reason);

struct CloudModels {
    struct Model {
        std::string id;
        std::string provider;
        std::string name;
        std::string tier;
        std::int64_t credits = 0;
        bool hidden = false;
        bool available = false;

        std::string logo() const;
        std::optional<CloudTier> cloudTier() const;
        friend bool operator==(const Model&, const Model&) = default;
    };
    struct Auto {
        std::optional<std::string> fast;
        std::optional<std::string> standard;
        std::int64_t longText = ModelTask::longText;
        friend bool operator==(const Auto&, const Auto&) = default;
    };

    std::vector<Model> models;
    Auto automatic;

    const Model* model(std::string_view id) const;
    // The models whose tier text is the tier's raw value, in list order.
    std::vector<Model> modelsIn(CloudTier tier) const;
    friend bool operator==(const CloudModels&, const CloudModels&) = default;
};

void to_json(nlohmann::json& j, const CloudModels& value);
// Throws CloudDecodingError.
void from_json(const nlohmann::json& j, CloudModels& value);

struct CloudWriter {
    std::optional<CloudTier> tier;
    std::optional<std::string> model;

    // The writer's line for the run trace: `by` is the model the gateway
    // reported, `models` the stored models list.
    std::string written(const std::optional<std::string>& by, const CloudModels* models) const;
    friend bool operator==(const CloudWriter&, const CloudWriter&) = default;
};

namespace AutoModel {
ModelPick pick(const ModelTask& task, const ModelReach& reach);
ModelPick route(const SkillModel& model, const ModelTask& task, const ModelReach& reach, bool cloudAgreed);
}  // namespace AutoModel

}  // namespace velmoran
