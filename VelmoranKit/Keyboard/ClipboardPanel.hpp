#pragma once
// The clipboard shelf that stands in for the keys: the kept history as one
// tappable row per item (pinned first), a picture's thumbnail read off the
// main thread, the line that tells of a copy held back, and the closures
// through which the host hands the keyboard the history's pictures.
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UI/Bitmap.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/ClipboardStore.hpp"
#include "VelmoranKit/Records/ClipboardWatch.hpp"

namespace velmoran {

// An item's thumbnail, or none. Called off the main thread and may take long;
// the token fires once the row no longer wants the answer.
using ClipThumbnail =
    std::function<std::shared_ptr<const platform::ui::Bitmap>(const ClipItem& item, std::stop_token token)>;

// What the host gives the keyboard of the clipboard's pictures. A closure
// left empty counts as doing nothing (no picture, no list, not copied, nothing held).
struct ClipboardPictures {
    ClipThumbnail thumbnail;
    // On the main queue: a fresh list to show instead of the current one, or none to keep it.
    std::function<std::optional<std::vector<ClipItem>>()> kept;
    // On the main queue: puts the item's picture on the pasteboard; true when it did.
    std::function<bool(const ClipItem&)> copy;
    // On the main queue: the kind of copy the clipboard watch holds back now.
    std::function<std::optional<ClipboardWatch::Withheld>()> withheld;

    static ClipboardPictures none();
    // The thumbnails of the store's kept pictures; none for every item without a store.
    static ClipThumbnail thumbnails(std::optional<ClipboardStore> store);
    // The decoded thumbnail as views draw it (alpha laid over white).
    static std::shared_ptr<const platform::ui::Bitmap> bitmap(const PictureImage& picture);
};

struct ClipRow {
    ClipItem item;
    ClipThumbnail thumbnail;
    // The item's link, found once when the row is made.
    std::optional<std::string> linkFound;

    explicit ClipRow(ClipItem item, ClipThumbnail thumbnail = {});

    // A link's short form: the host without a leading "www." and the path
    // unless it is only "/"; scheme, port, query and fragment left out.
    static std::string shown(std::string_view url);
    // "clip-" and the first six characters of the id in upper case.
    static std::string identifier(const ClipItem& item);

    platform::ui::Node body(const platform::ui::Env& env) const;
};

// The shelf's rows, clips and snippets alike, share one pressed look.
using ClipRowStyle = SnippetRowStyle;

struct WithheldLine {
    ClipboardWatch::Withheld what = ClipboardWatch::Withheld::copy;
    std::function<void()> allow;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

struct ClipboardPanel {
    std::vector<ClipItem> items;
    ClipThumbnail thumbnail;
    std::optional<ClipboardWatch::Withheld> withheld;
    std::function<void()> allow;
    std::function<void(const ClipItem&)> pick;

    // The pinned items, then the others, each group in the order given.
    static std::vector<ClipItem> sorted(const std::vector<ClipItem>& items);

    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
