/*
 * Registers one observation per key with the defaults store and holds those observations for the
 * watcher's lifetime. SettingWatch is a single-key SettingsWatch. Each closure copies one shared
 * pointer to the stored callback.
 */
#include "VelmoranKit/Skills/SettingsWatch.hpp"

namespace velmoran {

SettingsWatch::SettingsWatch(std::shared_ptr<platform::Defaults> defaults, std::vector<std::string> keys,
                             std::function<void()> changed)
    : defaults_(std::move(defaults)),
      keys_(std::move(keys)),
      changed_(std::make_shared<std::function<void()>>(std::move(changed))) {
    // Without a store, nothing is registered and `changed` never runs.
    if (!defaults_) return;
    for (const auto& key : keys_) {
        observations_.push_back(defaults_->observe(key, [changed = changed_] {
            // An empty function is skipped instead of being called.
            if (*changed) (*changed)();
        }));
    }
}

SettingsWatch::~SettingsWatch() {
    // In the order of the keys, as they were registered.
    for (auto& observation : observations_) observation.reset();
}

SettingWatch::SettingWatch(std::shared_ptr<platform::Defaults> defaults, std::string key,
                           std::function<void()> changed)
    : watch_(std::move(defaults), std::vector<std::string>{std::move(key)}, std::move(changed)) {}

}  // namespace velmoran
