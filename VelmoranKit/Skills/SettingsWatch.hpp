#pragma once
// Watchers of settings keys: while a watcher lives, every reported change of
// one of its keys calls `changed` once, on the thread that reported it (see
// platform::Defaults for when changes are reported). Destroying the watcher
// ends every registration it made.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Defaults.hpp"

namespace velmoran {

class SettingsWatch {
public:
    // Registers for each key in order; creating the watcher calls nothing.
    SettingsWatch(std::shared_ptr<platform::Defaults> defaults, std::vector<std::string> keys,
                  std::function<void()> changed);
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;
    ~SettingsWatch();

    const std::shared_ptr<platform::Defaults>& defaults() const { return defaults_; }
    const std::vector<std::string>& keys() const { return keys_; }

private:
    std::shared_ptr<platform::Defaults> defaults_;
    std::vector<std::string> keys_;
    std::shared_ptr<std::function<void()>> changed_;
    std::vector<std::unique_ptr<platform::DefaultsObservation>> observations_;
};

// The same for exactly one key.
class SettingWatch {
public:
    SettingWatch(std::shared_ptr<platform::Defaults> defaults, std::string key, std::function<void()> changed);
    const std::shared_ptr<platform::Defaults>& defaults() const { return watch_.defaults(); }
    const std::string& key() const { return watch_.keys().front(); }

private:
    SettingsWatch watch_;
};

}  // namespace velmoran
