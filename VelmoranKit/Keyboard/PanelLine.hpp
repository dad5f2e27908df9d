#pragma once
// A one-line text that the keyboard's keys type into while the user edits a
// field of a proposal in a panel: the keyboard model treats it as it treats a
// host field. A line feed ends the typing; otherwise the line holds at most
// 120 characters, though a longer text it came with is never shortened.
// Also the small tiles that mark what a panel row holds. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Runtime/Observers.hpp"
#include "Platform/UI/Node.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"
#include "VelmoranKit/Records/Snippet.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

class PanelLine final : public TextTarget {
public:
    static constexpr std::size_t most = 120;

    // The caret at the end of the text.
    PanelLine(std::string field, std::string text);
    PanelLine(const PanelLine&) = delete;
    PanelLine& operator=(const PanelLine&) = delete;

    const std::string& field() const { return field_; }
    const std::string& before() const { return before_; }
    const std::string& after() const { return after_; }
    std::string text() const { return before_ + after_; }
    // Called when a line feed is typed; set by whoever takes the line.
    std::function<void()> onDone;

    void insertText(std::string_view text) override;
    void deleteBackward() override;
    std::optional<std::string> documentContextBeforeInput() const override { return before_; }
    std::optional<std::string> documentContextAfterInput() const override { return after_; }
    void moveCursor(std::int64_t by) override;

    // Told "before" and "after" as they change.
    platform::Observers& observers() { return observers_; }

private:
    void set(std::string before, std::string after);

    std::string field_;
    std::string before_;
    std::string after_;
    platform::Observers observers_;
};

enum class PanelTileKind { text, link, picture, withheld, copyWithheld, reply, template_, prompt, voice, access };
inline constexpr std::array<PanelTileKind, 10> panelTileKinds{
    PanelTileKind::text,  PanelTileKind::link,      PanelTileKind::picture, PanelTileKind::withheld,
    PanelTileKind::copyWithheld, PanelTileKind::reply, PanelTileKind::template_, PanelTileKind::prompt,
    PanelTileKind::voice, PanelTileKind::access};

std::string_view symbol(PanelTileKind kind);
SkillColor color(PanelTileKind kind);
PanelTileKind tileKind(Snippet::Kind kind);

// A 28 pt skill tile of the kind's colour and symbol.
struct PanelTile {
    PanelTileKind kind = PanelTileKind::text;
    platform::ui::Node body(const platform::ui::Env& env) const;
};

}  // namespace velmoran
