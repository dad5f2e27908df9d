#include "VelmoranKit/Records/ClipboardStore.hpp"

#include <algorithm>
#include <set>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"
#include "Platform/Foundation/JsonNesting.hpp"
#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Records/KeptHere.hpp"

namespace velmoran {

namespace {

namespace fs = std::filesystem;
using platform::FileCoordination;
using ReadStatus = platform::AtomicFile::ReadResult::Status;

bool hasKeptPicture(const ClipItem& item) { return item.picture && !item.picture->isComing(); }

}  // namespace

ClipboardStore::ClipboardStore(const fs::path& directory)
    : url_(directory / "clipboard.json"), pictures_(directory / "clipboard-pictures") {}

std::optional<ClipboardStore> ClipboardStore::shared() {
    auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return ClipboardStore(*container);
}

std::string ClipboardStore::fileExtension(std::string_view type) {
    if (type == ClipPictures::png) return "png";
    if (type == ClipPictures::gif) return "gif";
    return "jpg";
}

ClipboardStore::Contents ClipboardStore::itemsHere() const {
    Contents contents;
    auto file = platform::AtomicFile::read(url_);
    if (file.status == ReadStatus::missing) return contents;
    if (file.status != ReadStatus::ok) {
        contents.kind = Contents::Kind::unreadable;
        return contents;
    }
    contents.kind = Contents::Kind::notAList;
    // An entry nests three levels deep; anything deeper is no history.
    if (platform::nestsDeeperThan(file.bytes, 6)) return contents;
    nlohmann::json list;
    try {
        list = nlohmann::json::parse(file.bytes);
    } catch (const std::exception&) {
        return contents;
    }
    if (!list.is_array()) return contents;
    contents.kind = Contents::Kind::list;
    for (const auto& element : list) {
        try {
            contents.items.push_back(element.get<ClipItem>());
        } catch (const std::exception&) {
            // One bad element is passed over; the next change drops it.
        }
    }
    return contents;
}

std::optional<std::vector<ClipItem>> ClipboardStore::read() const {
    std::optional<std::vector<ClipItem>> items;
    FileCoordination::coordinate(url_, FileCoordination::Access::reading, [&] {
        auto contents = itemsHere();
        if (contents.kind != Contents::Kind::unreadable) items = std::move(contents.items);
    });
    return items;
}

bool ClipboardStore::isOpen() const { return read().has_value(); }

std::vector<ClipItem> ClipboardStore::prune(std::vector<ClipItem> items, platform::Date now, ClipRetention retention) {
    const platform::Date cutoff = now.adding(-rawValue(retention) * 86400.0);
    std::erase_if(items, [&](const ClipItem& item) {
        return !(item.pinned || (retention != ClipRetention::off && item.copiedAt >= cutoff));
    });
    std::stable_sort(items.begin(), items.end(), [](const ClipItem& a, const ClipItem& b) {
        if (a.pinned != b.pinned) return a.pinned;
        return a.copiedAt > b.copiedAt;
    });
    std::set<std::string> overCap;
    std::size_t pictures = 0;
    for (const auto& item : items) {
        if (!item.pinned && item.picture && ++pictures > maxPictures) overCap.insert(item.id);
    }
    if (!overCap.empty()) std::erase_if(items, [&](const ClipItem& item) { return overCap.contains(item.id); });
    if (items.size() > maxItems) {
        const auto pinned = static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [](const ClipItem& i) { return i.pinned; }));
        const std::size_t unpinnedKept = pinned >= maxItems ? 0 : maxItems - pinned;
        std::vector<ClipItem> capped;
        std::size_t unpinned = 0;
        for (auto& item : items) {
            if (item.pinned || unpinned++ < unpinnedKept) capped.push_back(std::move(item));
        }
        items = std::move(capped);
    }
    return items;
}

std::vector<ClipItem> ClipboardStore::mutate(platform::Date now, ClipRetention retention,
                                             const std::function<void(std::vector<ClipItem>&)>& change) const {
    std::vector<ClipItem> result;
    platform::makePrivateDirectory(url_.parent_path());
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        auto contents = itemsHere();
        if (contents.kind == Contents::Kind::unreadable) return;
        change(contents.items);
        result = prune(std::move(contents.items), now, retention);
        std::string bytes;
        try {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const auto& item : result) list.push_back(item);
            bytes = list.dump();
        } catch (const std::exception&) {
            return;
        }
        // What could not be read as a history is kept aside, never overwritten.
        if (contents.kind == Contents::Kind::notAList &&
            !platform::AtomicFile::moveAside(url_, platform::AtomicFile::asideName(url_)))
            return;
        try {
            platform::AtomicFile::write(url_, bytes);
        } catch (const std::exception&) {
            return;
        }
        KeptHere::leaveOutOfBackups(url_);
        sweep(result);
    });
    return result;
}

std::vector<ClipItem> ClipboardStore::load(platform::Date now, ClipRetention retention) const {
    auto items = read();
    if (!items) return {};
    auto pruned = prune(*items, now, retention);
    if (pruned.size() < items->size()) return mutate(now, retention, [](std::vector<ClipItem>&) {});
    if (!pruned.empty()) KeptHere::leaveOutOfBackups(url_);
    return pruned;
}

bool ClipboardStore::wouldDelete(platform::Date now, ClipRetention retention) const {
    auto items = read();
    return items && prune(*items, now, retention).size() < items->size();
}

std::optional<fs::path> ClipboardStore::pictureURL(const ClipItem& item) const {
    if (!hasKeptPicture(item)) return std::nullopt;
    return pictures_ / (item.id + "." + fileExtension(item.picture->type));
}

std::optional<fs::path> ClipboardStore::thumbnailURL(const ClipItem& item) const {
    if (!hasKeptPicture(item)) return std::nullopt;
    return pictures_ / (item.id + ".thumb");
}

std::optional<std::string> ClipboardStore::pictureData(const ClipItem& item) const {
    auto file = pictureURL(item);
    if (!file) return std::nullopt;
    auto contents = platform::AtomicFile::read(*file);
    if (contents.status != ReadStatus::ok) return std::nullopt;
    return std::move(contents.bytes);
}

std::optional<PictureImage> ClipboardStore::thumbnail(const ClipItem& item) const {
    auto file = thumbnailURL(item);
    if (!file) return std::nullopt;
    return ClipPictures::thumbnail(*file);
}

std::vector<ClipItem> ClipboardStore::add(std::string_view text, platform::Date now, ClipRetention retention) const {
    if (retention == ClipRetention::off) return {};
    const std::string cut(platform::prefixCharacters(text, maxCharacters));
    if (platform::isBlank(cut)) return load(now, retention);
    const std::string canonical = platform::nfc(cut);
    return mutate(now, retention, [&](std::vector<ClipItem>& items) {
        bool pinned = false;
        bool found = false;
        std::erase_if(items, [&](const ClipItem& item) {
            if (item.picture || platform::nfc(item.text) != canonical) return false;
            if (!found) pinned = item.pinned;
            found = true;
            return true;
        });
        items.insert(items.begin(), ClipItem{platform::uuidString(), cut, now, pinned, std::nullopt});
    });
}

std::vector<ClipItem> ClipboardStore::add(const PreparedPicture& picture, const std::string& id, platform::Date now,
                                          ClipRetention retention) const {
    if (retention == ClipRetention::off) return {};
    return mutate(now, retention, [&](std::vector<ClipItem>& items) {
        auto same = std::find_if(items.begin(), items.end(), [&](const ClipItem& item) {
            return hasKeptPicture(item) &&
                   (item.picture->digest == picture.picture.digest || item.picture->keptDigest == picture.picture.digest);
        });
        if (same != items.end()) {
            ClipItem moved = std::move(*same);
            items.erase(same);
            moved.copiedAt = now;
            items.insert(items.begin(), std::move(moved));
            return;
        }
        if (writePicture(picture, id)) items.insert(items.begin(), ClipItem{id, "", now, false, picture.picture});
    });
}

void ClipboardStore::touch(const std::string& id, platform::Date now, ClipRetention retention) const {
    mutate(now, retention, [&](std::vector<ClipItem>& items) {
        auto it = std::find_if(items.begin(), items.end(), [&](const ClipItem& item) { return item.id == id; });
        if (it == items.end()) return;
        ClipItem moved = std::move(*it);
        items.erase(it);
        moved.copiedAt = now;
        items.insert(items.begin(), std::move(moved));
    });
}

void ClipboardStore::setPinned(const std::string& id, bool pinned, ClipRetention retention) const {
    mutate(platform::Date::now(), retention, [&](std::vector<ClipItem>& items) {
        auto it = std::find_if(items.begin(), items.end(), [&](const ClipItem& item) { return item.id == id; });
        if (it != items.end()) it->pinned = pinned;
    });
}

void ClipboardStore::remove(const std::string& id, ClipRetention retention) const {
    mutate(platform::Date::now(), retention, [&](std::vector<ClipItem>& items) {
        std::erase_if(items, [&](const ClipItem& item) { return item.id == id; });
    });
}

void ClipboardStore::removeAll() const {
    FileCoordination::coordinate(url_, FileCoordination::Access::writing, [&] {
        std::error_code ignored;
        fs::remove(url_, ignored);
        fs::remove_all(pictures_, ignored);
    });
}

bool ClipboardStore::writePicture(const PreparedPicture& picture, const std::string& id) const {
    const ClipItem entry{id, "", {}, false, picture.picture};
    auto kept = pictureURL(entry);
    auto thumb = thumbnailURL(entry);
    if (!kept || !thumb) return false;
    std::error_code ignored;
    if (!platform::makePrivateDirectory(pictures_)) {
        fs::remove(*kept, ignored);
        return false;
    }
    KeptHere::leaveOutOfBackups(pictures_);
    try {
        platform::AtomicFile::write(*kept, picture.kept);
        platform::AtomicFile::write(*thumb, picture.thumbnail);
    } catch (const std::exception&) {
        fs::remove(*kept, ignored);
        return false;
    }
    return true;
}

void ClipboardStore::sweep(const std::vector<ClipItem>& keeping) const {
    std::set<std::string> ids;
    for (const auto& item : keeping) {
        if (item.picture) ids.insert(item.id);
    }
    std::error_code error;
    fs::directory_iterator it(pictures_, error);
    if (error) return;
    std::vector<fs::path> stray;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) return;
        const std::string name = it->path().filename().string();
        if (!ids.contains(name.substr(0, 36))) stray.push_back(it->path());
    }
    for (const auto& path : stray) fs::remove_all(path, error);
}

}  // namespace velmoran
