#pragma once
// When the keyboard looks at the pasteboard, what it takes from it and what
// goes into the clipboard history. New copies are noticed by the change
// count and reported once; text is read only for a reason that allows it and
// stored; a picture copy is handed back unread and kept only when asked;
// private copies (password managers' markers) are never read; a refused read
// is marked "withheld" for the keyboard to show and retry.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Records/ClipItem.hpp"
#include "VelmoranKit/Records/ClipReason.hpp"
#include "VelmoranKit/Records/ClipRetention.hpp"
#include "VelmoranKit/Records/ClipboardStore.hpp"
#include "VelmoranKit/Records/Pasteboard.hpp"

namespace velmoran::platform {
class Defaults;
}

namespace velmoran {

// The last text the watch read, so the current copy's text can be given
// again without another read. Shared by the process; guarded by its lock.
class CopyMemory {
public:
    static CopyMemory& shared();
    void remember(const std::string& text, std::int64_t change);
    std::optional<std::string> text(std::int64_t change) const;

private:
    mutable std::mutex mutex_;
    std::optional<std::pair<std::int64_t, std::string>> last_;
};

// A picture copy noticed on the pasteboard and not kept yet.
struct PictureCopy {
    std::string id;  // the history entry's id once kept
    std::vector<std::string> types;
    std::int64_t changeCount = 0;
    platform::Date copiedAt;
    std::optional<std::string> link;
    bool again = false;
    friend bool operator==(const PictureCopy&, const PictureCopy&) = default;
};

struct ClipboardLook {
    std::vector<ClipItem> items;
    std::optional<PictureCopy> picture;
    // A placeholder for a new picture copy first, then the history.
    std::vector<ClipItem> shown() const;
};

struct ClipboardWatch {
    enum class Withheld { picture, copy };
    using Note = std::function<void(const std::string&, const std::map<std::string, double>&,
                                    const std::map<std::string, std::string>&)>;

    static const std::vector<std::string> privateTypes;
    static constexpr const char* textWithheld = "textWithheld";
    static constexpr const char* pictureWithheld = "pictureWithheld";

    ClipboardStore store;
    ClipRetention retention = ClipRetention::off;
    std::shared_ptr<platform::Defaults> defaults;
    std::int64_t seen = 0;
    CopyMemory* memory = &CopyMemory::shared();
    bool allowed = false;
    std::function<void()> heldBack;
    Note note;
    std::function<void(std::int64_t)> see;

    ClipboardLook read(Pasteboard& pasteboard, platform::Date now, bool offer, ClipReason reason) const;
    std::vector<ClipItem> look(Pasteboard& pasteboard, platform::Date now) const;
    static std::vector<ClipItem> keep(const PictureCopy& picture, Pasteboard& pasteboard, const ClipboardStore& store,
                                      ClipRetention retention, platform::Defaults& defaults,
                                      const std::function<void()>& heldBack);
    std::vector<ClipItem> forget(Pasteboard& pasteboard) const;
    std::vector<ClipItem> pasted(const std::string& text, Pasteboard& pasteboard, std::int64_t change,
                                 platform::Date now) const;
    std::optional<platform::Date> offerable(Pasteboard& pasteboard, double within, platform::Date now) const;
    std::optional<platform::Date> copiedSince(Pasteboard& pasteboard, double within, platform::Date now) const;
    void notice(Pasteboard& pasteboard, platform::Date now) const;
    std::optional<std::string> copied(Pasteboard& pasteboard) const;
    bool putBack(const ClipItem& item, Pasteboard& pasteboard, platform::Date now) const;
    void noteChange(Pasteboard& pasteboard, ClipReason reason) const;

    static std::vector<std::string> packed(const std::vector<std::string>& types, std::size_t width);
    static bool isFilePath(std::string_view text);
    static std::optional<Withheld> withheld(const platform::Defaults& defaults);
    static bool isWithheld(const platform::Defaults& defaults) { return withheld(defaults).has_value(); }

private:
    std::vector<ClipItem> history() const;
    platform::Date copiedAt(Pasteboard& pasteboard, platform::Date now) const;
    std::vector<ClipItem> keep(const std::string& text, std::int64_t change, platform::Date at, bool remember) const;
};

}  // namespace velmoran
