#pragma once
// A request to open a link in the app it belongs to. One is made only for a
// link the link rules accept for its app, with its title already one clean
// line, so it is safe to hand to another process; every consumer checks the
// link again before acting on it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

struct FoundItem;
struct ActionReceipt;

struct OpenRequest {
    std::string id;  // a UUID in its 36-character form
    std::string app;  // the app id; every map service is "maps"
    std::string title;
    std::string url;

    // None when the link is absent or not allowed for the app. The title is
    // made one line of at most 200 characters.
    static std::optional<OpenRequest> make(std::string app, std::string_view title,
                                           const std::optional<std::string>& url, std::string id);
    // A found item's link, under "maps" when it is a map link, else under the
    // item's app; a new id.
    static std::optional<OpenRequest> of(const FoundItem& item);
    // A done action's link under its app; a new id.
    static std::optional<OpenRequest> of(const ActionReceipt& receipt);

    // Whether the link rules allow the link now (a decoded request may no
    // longer pass).
    bool isAllowed() const;
    // The link's host, lower-cased; empty when it has none.
    std::string host() const;
    // The destination's name and the id of its tile.
    std::string opensIn() const;
    std::string tile() const;
    // The open button's text: "Open in Gmail".
    std::string label() const;
    // "Open in Gmail to send".
    std::string sendLabel() const;

    friend bool operator==(const OpenRequest&, const OpenRequest&) = default;
};

// The keys "id", "app", "title" and "url", all required when reading (and a
// malformed id refused); reading applies neither the title rules nor the link
// check.
void to_json(nlohmann::json& json, const OpenRequest& request);
void from_json(const nlohmann::json& json, OpenRequest& request);

}  // namespace velmoran

template <>
struct std::hash<velmoran::OpenRequest> {
    std::size_t operator()(const velmoran::OpenRequest& request) const noexcept;
};
