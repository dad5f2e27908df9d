/*
 * Runs the caller's clean-up once per install, when the app's settings show no onboarding and the
 * group holds no languages.
 */
#include "VelmoranKit/Records/EarlierInstall.hpp"

#include "Platform/Foundation/Defaults.hpp"

namespace velmoran::EarlierInstall {

void forget(platform::Defaults& standard, const std::shared_ptr<platform::Defaults>& group,
            const std::function<bool()>& readable, const std::function<void()>& forget) {
    if (standard.boolean("installed")) return;
    if (!readable()) return;
    const bool onboarded = standard.object("onboarded").has_value() || standard.object("onboardingStep").has_value();
    if (!onboarded && (!group || !group->object("languages"))) forget();
    // Set even when nothing was forgotten; an unreadable check returns earlier and leaves the
    // decision to a later launch.
    standard.set("installed", true);
}

}  // namespace velmoran::EarlierInstall
