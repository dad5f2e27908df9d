#include "VelmoranKit/Apps/Grants.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/Defaults.hpp"

namespace velmoran {

namespace {

struct Memory {
    std::mutex mutex;
    std::set<std::string, std::less<>> apps;
};

Memory& memory() {
    static Memory shared;
    return shared;
}

std::shared_ptr<platform::Defaults> suite() { return platform::Defaults::suite(AppGroup::id); }

// The stored ids; a missing key, or a value that is not a list of texts,
// reads as none.
std::vector<std::string> listOf(const std::optional<platform::DefaultsValue>& value) {
    if (!value) return {};
    return value->stringArray().value_or(std::vector<std::string>{});
}

// Keeps, in stored order, the ids `keep` accepts, and gives them. `keep` is
// asked outside every lock, about the list as read first; the write then
// drops exactly the refused ids under the file lock, so an id another process
// noted meanwhile stays.
std::vector<std::string> filterStored(const std::function<bool(const std::string&)>& keep) {
    std::vector<std::string> kept;
    auto defaults = suite();
    if (!defaults) return kept;
    std::set<std::string> refused;
    for (const auto& app : defaults->stringArray(Grants::key).value_or(std::vector<std::string>{}))
        if (!keep(app)) refused.insert(app);
    defaults->update(Grants::key, [&](std::optional<platform::DefaultsValue> stored) {
        kept.clear();
        for (auto& app : listOf(stored))
            if (!refused.count(app)) kept.push_back(std::move(app));
        return std::optional<platform::DefaultsValue>(platform::DefaultsValue::strings(kept));
    });
    return kept;
}

}  // namespace

namespace Grants {

bool contains(std::string_view app) {
    {
        std::lock_guard lock(memory().mutex);
        if (memory().apps.count(app)) return true;
    }
    auto defaults = suite();
    if (!defaults) return false;
    const auto stored = defaults->stringArray(key).value_or(std::vector<std::string>{});
    return std::find(stored.begin(), stored.end(), app) != stored.end();
}

void note(std::string_view app) {
    {
        std::lock_guard lock(memory().mutex);
        memory().apps.emplace(app);
    }
    auto defaults = suite();
    if (!defaults) return;
    defaults->update(key, [&](std::optional<platform::DefaultsValue> stored) {
        const auto list = listOf(stored);
        std::set<std::string> apps(list.begin(), list.end());
        apps.emplace(app);
        return std::optional<platform::DefaultsValue>(
            platform::DefaultsValue::strings(std::vector<std::string>(apps.begin(), apps.end())));
    });
}

void forgetDenied(const std::function<bool(const std::string&)>& denied) {
    filterStored([&](const std::string& app) { return !denied(app); });
    std::set<std::string, std::less<>> apps;
    {
        std::lock_guard lock(memory().mutex);
        apps = memory().apps;
    }
    std::vector<std::string> gone;
    for (const auto& app : apps)
        if (denied(app)) gone.push_back(app);
    std::lock_guard lock(memory().mutex);
    for (const auto& app : gone) memory().apps.erase(app);
}

void reconcile(const std::function<bool(const std::string&)>& systemAllows) {
    auto kept = filterStored(systemAllows);
    std::lock_guard lock(memory().mutex);
    memory().apps = std::set<std::string, std::less<>>(kept.begin(), kept.end());
}

}  // namespace Grants

bool Used::first() {
    std::lock_guard lock(mutex_);
    return !std::exchange(done_, true);
}

}  // namespace velmoran
