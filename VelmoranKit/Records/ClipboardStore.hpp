#pragma once
// The clipboard history on disk, shared by the keyboard and its app: the
// list in "clipboard.json" (a bare JSON array of entries, pinned first, then
// newest first) and the kept pictures with their thumbnails in
// "clipboard-pictures". Every change is one writing access around reading
// the list, changing it, applying the retention and the caps, writing it
// atomically and then deleting picture files no entry uses any more.
//
// A file that cannot be read is never written over: its changes do nothing.
// A file that reads but is not a JSON array counts as empty, and the next
// change sets it aside whole ("clipboard-unread-…json") before writing.
// Pictures are swept only after the list was written, so a failed write
// never loses the pictures of the entries the old file still lists.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/ClipPictures.hpp"
#include "VelmoranKit/Records/ClipRetention.hpp"

namespace velmoran {

class ClipboardStore {
public:
    static constexpr std::size_t maxCharacters = 4000;
    static constexpr std::size_t maxItems = 500;
    static constexpr std::size_t maxPictures = 50;

    explicit ClipboardStore(const std::filesystem::path& directory);
    // A new store over the app group's container; none without one.
    static std::optional<ClipboardStore> shared();

    const std::filesystem::path& url() const { return url_; }
    const std::filesystem::path& pictures() const { return pictures_; }
    static std::string fileExtension(std::string_view type);

    // The list can be read now (a missing file can).
    bool isOpen() const;
    std::vector<ClipItem> load(platform::Date now, ClipRetention retention) const;
    bool wouldDelete(platform::Date now, ClipRetention retention) const;
    std::optional<std::filesystem::path> pictureURL(const ClipItem& item) const;
    std::optional<std::filesystem::path> thumbnailURL(const ClipItem& item) const;
    std::optional<std::string> pictureData(const ClipItem& item) const;
    std::optional<PictureImage> thumbnail(const ClipItem& item) const;
    static std::vector<ClipItem> prune(std::vector<ClipItem> items, platform::Date now, ClipRetention retention);

    std::vector<ClipItem> add(std::string_view text, platform::Date now, ClipRetention retention) const;
    std::vector<ClipItem> add(const PreparedPicture& picture, const std::string& id, platform::Date now,
                              ClipRetention retention) const;
    void touch(const std::string& id, platform::Date now, ClipRetention retention) const;
    void setPinned(const std::string& id, bool pinned, ClipRetention retention) const;
    void remove(const std::string& id, ClipRetention retention) const;
    void removeAll() const;

private:
    struct Contents {
        enum class Kind { missing, unreadable, notAList, list } kind = Kind::missing;
        std::vector<ClipItem> items;
    };
    Contents itemsHere() const;
    std::optional<std::vector<ClipItem>> read() const;
    std::vector<ClipItem> mutate(platform::Date now, ClipRetention retention,
                                 const std::function<void(std::vector<ClipItem>&)>& change) const;
    bool writePicture(const PreparedPicture& picture, const std::string& id) const;
    void sweep(const std::vector<ClipItem>& keeping) const;

    std::filesystem::path url_;
    std::filesystem::path pictures_;
};

}  // namespace velmoran
