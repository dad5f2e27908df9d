// The store's watches: the caller's code always runs on the main queue.
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "VelmoranKit/Skills/SettingsWatch.hpp"

namespace velmoran {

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
