#pragma once
// Typing by pasting, for applications that will not take text through
// Accessibility: the text goes on the pasteboard, Command+V is pressed, and
// the user's pasteboard comes back shortly after. Main thread only (checked in
// test builds).
#include <chrono>
#include <cstdint>
#include <string_view>

namespace velmoran::helper::Paste {

// How long the pasted text stays on the pasteboard before the user's items
// return: long enough for the application to read it.
inline constexpr std::chrono::milliseconds restoreDelay{500};

// Pastes `text` (over everything when `selectAll`) and schedules the
// restore. Always true: whether the application took the paste is unknown.
//
// The restore happens only while the pasteboard still holds what the paste
// put there: anything copied in between is the user's and stays. A second
// paste before the restore keeps the first paste's snapshot of the user's
// items, so the user's clipboard, not the first pasted text, comes back.
bool text(std::string_view text, bool selectAll);

// Posts one key press (down, then up) with exactly these flags.
void press(std::uint16_t code, std::uint64_t flags);

}  // namespace velmoran::helper::Paste
