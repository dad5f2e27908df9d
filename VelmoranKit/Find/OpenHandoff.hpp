#pragma once
// The open-in-app hand-off: the keyboard side leaves one request in
// "open.json" in the shared container and asks its app to show the page that
// names it; the app takes it back by id. A kept request is acted on only
// within a short window, so one that nobody collects is never opened later.
// Two processes share the file without a lock: it is only ever replaced
// whole by an atomic rename, so a reader sees the old file or the new one.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Find/OpenRequest.hpp"

namespace velmoran {

class OpenHandoff {
public:
    explicit OpenHandoff(std::filesystem::path directory) : directory_(std::move(directory)) {}

    // Over the app-group container; none when there is no container.
    static std::optional<OpenHandoff> shared();
    // The app page that names the request: "open/" and its id.
    static std::string page(const OpenRequest& request);

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path file() const { return directory_ / "open.json"; }

    // Replaces the hand-off with the request; false, leaving the earlier one,
    // when its link is not allowed or the file cannot be written.
    bool keep(const OpenRequest& request, platform::Date now) const;
    // The kept request when it has this id, is fresh and its link is still
    // allowed; the file is removed whatever the answer.
    std::optional<OpenRequest> take(std::string_view id, platform::Date now) const;
    // Removes a stale or unreadable hand-off; a fresh one stays.
    void tidy(platform::Date now) const;

private:
    std::filesystem::path directory_;
};

}  // namespace velmoran
