#include "VelmoranKit/Skills/SettingsWatch.hpp"

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

SettingsWatch::SettingsWatch(std::shared_ptr<platform::Defaults> defaults, std::vector<std::string> keys,
                             std::function<void()> changed)
    : defaults_(std::move(defaults)),
      keys_(std::move(keys)),
      changed_(std::make_shared<std::function<void()>>(std::move(changed))) {
    if (!defaults_) return;
    for (const auto& key : keys_) {
        observations_.push_back(defaults_->observe(key, [changed = changed_] {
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

// --- the store's watches: the caller's code always runs on the main queue ------

namespace {

std::function<void()> onMainQueue(std::function<void()> callback) {
    auto shared = std::make_shared<std::function<void()>>(std::move(callback));
    return [shared] {
        platform::MainQueue::shared().async([shared] {
            if (*shared) (*shared)();
        });
    };
}

}  // namespace

std::shared_ptr<void> KeyboardSettings::watchPermission(std::function<void()> changed) const {
    return std::make_shared<SettingsWatch>(defaults_, std::vector<std::string>{"keyboardLastSeen", "fullAccessOffSaidAt"},
                                           onMainQueue(std::move(changed)));
}

std::shared_ptr<void> KeyboardSettings::watchLanguages(std::function<void()> changed) const {
    return std::make_shared<SettingsWatch>(
        defaults_, std::vector<std::string>{"languages", "keyboardLayouts", "languagesChosen"},
        onMainQueue(std::move(changed)));
}

std::shared_ptr<void> KeyboardSettings::watchVoiceTyping(std::function<void(bool)> changed) const {
    // The value is read when the main queue runs the call, not when the change
    // was reported.
    KeyboardSettings settings(defaults_);
    return std::make_shared<SettingWatch>(
        defaults_, "voiceTyping", onMainQueue([settings, changed = std::move(changed)] {
            if (changed) changed(settings.voiceTyping());
        }));
}

}  // namespace velmoran
