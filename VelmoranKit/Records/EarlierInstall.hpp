#pragma once
// Once per install: when the app runs for the first time with no trace of an
// earlier run in its own settings or the app group's, the caller's clean-up
// runs, so what an earlier install left elsewhere is forgotten.
#include <functional>
#include <memory>

namespace velmoran::platform {
class Defaults;
}

namespace velmoran::EarlierInstall {

// `group` is none when the app group is unavailable; `readable` false only
// postpones the decision.
void forget(platform::Defaults& standard, const std::shared_ptr<platform::Defaults>& group,
            const std::function<bool()>& readable, const std::function<void()>& forget);

}  // namespace velmoran::EarlierInstall
