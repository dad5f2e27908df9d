#pragma once
// The device apps the user allowed inside the product, so that an app whose
// system authorization still reads "not determined" in this process can count
// as allowed here; and a one-shot flag.
//
// Grants live in this process's memory and in the app group's defaults suite
// "group.app.velmoran" under "grantedApps" (an array of app ids), which every
// process of the group shares. A suite that cannot be opened reads as empty
// and takes no writes.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace velmoran {

namespace Grants {

inline constexpr std::string_view key = "grantedApps";

// In this process's memory, else in the stored list.
bool contains(std::string_view app);
// Into memory, and into the stored list, written back sorted without
// duplicates. The stored list is read and written under the suite's file
// lock, so two processes noting at once both keep their grant.
void note(std::string_view app);
// Drops the apps `denied` says the system denies, from the stored list
// (keeping the others in their order) and from memory.
void forgetDenied(const std::function<bool(const std::string&)>& denied);
// Keeps only the stored apps the system allows, in their order; memory
// becomes exactly those.
void reconcile(const std::function<bool(const std::string&)>& systemAllows);

}  // namespace Grants

// True for the first caller of first(), false for every later one, on any thread.
class Used {
public:
    bool first();

private:
    std::mutex mutex_;
    bool done_ = false;
};

}  // namespace velmoran
