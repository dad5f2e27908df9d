// The assistants' settings in the shared settings suite. Each dictionary is
// read whole, changed in one entry and written back whole; a dictionary of
// the wrong shape reads as empty.
#include <map>
#include <string>

#include "VelmoranKit/Cloud/CloudSettings.hpp"

namespace velmoran::CloudSettings {

namespace {

using platform::DefaultsValue;

// The first key holds a boolean; the other three hold dictionaries keyed by assistant id.
constexpr std::string_view throughCloudKey = "claudeThroughCloud";
constexpr std::string_view agreedKey = "assistantAgreed";
constexpr std::string_view termsKey = "assistantTerms";
constexpr std::string_view modelsKey = "assistantModels";

// The stored dictionary when every value passes `fits`; empty otherwise.
template <class Fits>
DefaultsValue::Dictionary table(const KeyboardSettings& settings, std::string_view key, Fits fits) {
    // Because one misfit value empties the whole table, a setter that reads and writes back over a
    // mis-shaped dictionary stores only its own entry.
    const auto& defaults = settings.defaults();
    if (!defaults) return {};
    const auto stored = defaults->object(key);
    if (!stored || !stored->dictionary()) return {};
    for (const auto& [name, value] : *stored->dictionary())
        if (!fits(value)) return {};
    return *stored->dictionary();
}

bool isText(const DefaultsValue& value) { return value.string() != nullptr; }
// A number may be stored as a real or an integer; numberOf widens an integer to double.
bool isNumber(const DefaultsValue& value) { return value.real() || value.integer(); }
bool isWhole(const DefaultsValue& value) { return value.integer() != nullptr; }

double numberOf(const DefaultsValue& value) {
    return value.real() ? *value.real() : static_cast<double>(*value.integer());
}

}  // namespace

bool claudeThroughCloud(const KeyboardSettings& settings) {
    const auto& defaults = settings.defaults();
    if (!defaults) return false;
    const auto stored = defaults->object(throughCloudKey);
    // An absent or non-boolean value reads as off.
    return stored && stored->boolean() && *stored->boolean();
}

void setClaudeThroughCloud(const KeyboardSettings& settings, bool on) {
    if (const auto& defaults = settings.defaults()) defaults->set(throughCloudKey, on);
}

std::optional<platform::Date> assistantAgreedAt(const KeyboardSettings& settings, const std::string& id) {
    const auto terms = table(settings, termsKey, isWhole);
    const auto version = terms.find(id);
    // An agreement counts only if its recorded terms version is at least the current one, so a
    // stored 1 against version 2 gives nothing; the integer dereference holds because table kept
    // only whole values.
    if (version == terms.end() || *version->second.integer() < AssistantTerms::version) return std::nullopt;
    const auto agreed = table(settings, agreedKey, isNumber);
    const auto at = agreed.find(id);
    if (at == agreed.end()) return std::nullopt;
    // The agreement time is stored as Unix seconds.
    return platform::Date::fromUnix(numberOf(at->second));
}

void setAssistantAgreed(const KeyboardSettings& settings, const std::string& id, std::optional<platform::Date> at) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    auto agreed = table(settings, agreedKey, isNumber);
    auto terms = table(settings, termsKey, isWhole);
    // Both tables change together: agreeing stamps the time and the current terms version,
    // clearing removes both entries.
    if (at) {
        agreed.insert_or_assign(id, DefaultsValue(at->unixSeconds()));
        terms.insert_or_assign(id, DefaultsValue(static_cast<long long>(AssistantTerms::version)));
    } else {
        agreed.erase(id);
        terms.erase(id);
    }
    defaults->set(agreedKey, DefaultsValue(std::move(agreed)));
    defaults->set(termsKey, DefaultsValue(std::move(terms)));
}

std::optional<std::string> assistantModel(const KeyboardSettings& settings, const std::string& id) {
    const auto models = table(settings, modelsKey, isText);
    const auto chosen = models.find(id);
    if (chosen == models.end()) return std::nullopt;
    // The dereference holds because table kept only text values.
    return *chosen->second.string();
}

void setAssistantModel(const KeyboardSettings& settings, const std::string& id, std::optional<std::string> model) {
    const auto& defaults = settings.defaults();
    if (!defaults) return;
    auto models = table(settings, modelsKey, isText);
    // No model removes the entry, so assistantModel then gives nothing for that id.
    if (model)
        models.insert_or_assign(id, DefaultsValue(std::move(*model)));
    else
        models.erase(id);
    defaults->set(modelsKey, DefaultsValue(std::move(models)));
}

}  // namespace velmoran::CloudSettings
