#include "VelmoranHelper/Paste.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Runtime/MainQueue.hpp"

namespace velmoran::helper::Paste {

namespace {

using platform::Pasteboard;
using platform::PasteboardItem;

// The restore still to come after the latest paste.
struct Pending {
    std::shared_ptr<Pasteboard> pasteboard;
    std::vector<PasteboardItem> items;  // the user's items before the first paste
    std::int64_t ours = 0;              // the change count right after our write
    std::shared_ptr<platform::WorkItem> restore;
};

struct State {
    std::mutex mutex;
    std::optional<Pending> pending;
};

State& state() {
    static State s;
    return s;
}

void restore(const std::shared_ptr<platform::WorkItem>& self) {
    std::optional<Pending> done;
    {
        auto& s = state();
        std::lock_guard lock(s.mutex);
        // A later paste took over this restore.
        if (!s.pending || s.pending->restore != self) return;
        done = std::move(s.pending);
        s.pending.reset();
    }
    auto& pb = *done->pasteboard;
    // Anything else on the pasteboard now was put there by the user (or
    // another application) after the paste: theirs wins.
    if (pb.changeCount() != done->ours) return;
    pb.clearContents();
    if (!done->items.empty()) pb.writeItems(done->items);
}

}  // namespace

bool text(std::string_view text, bool selectAll) {
    VELMORAN_MAIN_THREAD_ONLY();
    auto pb = platform::Desktop::pasteboard();
    auto& s = state();
    std::vector<PasteboardItem> userItems;
    {
        std::lock_guard lock(s.mutex);
        if (s.pending && s.pending->pasteboard == pb && pb->changeCount() == s.pending->ours) {
            // Our earlier paste is still on the pasteboard: the user's items
            // are in that paste's snapshot, not on the pasteboard.
            userItems = std::move(s.pending->items);
        } else {
            userItems = pb->items();
        }
        if (s.pending) s.pending->restore->cancel();
        s.pending.reset();
    }

    pb->clearContents();
    pb->setData(platform::PasteboardType::plainText, text);
    pb->setData(platform::PasteboardType::transient, "");
    const std::int64_t ours = pb->changeCount();

    if (selectAll) press(platform::KeyCode::a, platform::EventFlags::command);
    press(platform::KeyCode::v, platform::EventFlags::command);

    // The work learns its own identity through a weak slot (a strong one
    // would keep a cancelled item alive through its own closure).
    auto slot = std::make_shared<std::weak_ptr<platform::WorkItem>>();
    auto item = platform::MainQueue::shared().after(restoreDelay, [slot] { restore(slot->lock()); });
    *slot = item;
    {
        std::lock_guard lock(s.mutex);
        s.pending = Pending{std::move(pb), std::move(userItems), ours, std::move(item)};
    }
    return true;
}

void press(std::uint16_t code, std::uint64_t flags) {
    auto keys = platform::Desktop::keyPresses();
    keys->post(code, flags, true);
    keys->post(code, flags, false);
}

}  // namespace velmoran::helper::Paste
