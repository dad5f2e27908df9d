#include "VelmoranKit/Keyboard/PanelLine.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Design/Design.hpp"

namespace velmoran {

PanelLine::PanelLine(std::string field, std::string text) : field_(std::move(field)), before_(std::move(text)) {}

void PanelLine::set(std::string before, std::string after) {
    const bool beforeChanged = before != before_, afterChanged = after != after_;
    before_ = std::move(before);
    after_ = std::move(after);
    if (beforeChanged) observers_.tell("before");
    if (afterChanged) observers_.tell("after");
}

void PanelLine::insertText(std::string_view text) {
    if (text.find('\n') != std::string_view::npos) {
        std::string kept;
        kept.reserve(text.size());
        for (const char c : text) {
            if (c != '\n') kept += c;
        }
        set(before_ + kept, after_);
        if (onDone) onDone();
        return;
    }
    const std::size_t had = platform::characterCount(before_);
    const std::size_t afterLength = platform::characterCount(after_);
    const std::size_t room = afterLength >= most ? 0 : most - afterLength;
    const std::string joined = before_ + std::string(text);
    set(std::string(platform::prefixCharacters(joined, std::max(had, room))), after_);
}

void PanelLine::deleteBackward() {
    const std::size_t length = platform::characterCount(before_);
    if (length == 0) return;
    set(std::string(platform::prefixCharacters(before_, length - 1)), after_);
}

void PanelLine::moveCursor(std::int64_t by) {
    const std::string whole = text();
    const auto total = static_cast<std::int64_t>(platform::characterCount(whole));
    const auto here = static_cast<std::int64_t>(platform::characterCount(before_));
    const std::int64_t step = std::clamp<std::int64_t>(by, -total, total);
    const auto p = static_cast<std::size_t>(std::clamp<std::int64_t>(here + step, 0, total));
    const std::size_t cut = platform::characterOffset(whole, p);
    set(whole.substr(0, cut), whole.substr(cut));
}

std::string_view symbol(PanelTileKind kind) {
    switch (kind) {
        case PanelTileKind::text: return "text.alignleft";
        case PanelTileKind::link: return "link";
        case PanelTileKind::picture: return "photo.fill";
        case PanelTileKind::withheld: return "photo.badge.exclamationmark.fill";
        case PanelTileKind::copyWithheld: return "text.badge.xmark";
        case PanelTileKind::reply: return "arrowshape.turn.up.left";
        case PanelTileKind::template_: return "doc.text";
        case PanelTileKind::prompt: return "text.bubble.fill";
        case PanelTileKind::voice: return "mic.fill";
        case PanelTileKind::access: return "lock.fill";
    }
    return "text.alignleft";
}

SkillColor color(PanelTileKind kind) {
    switch (kind) {
        case PanelTileKind::link: return SkillColor::blue;
        case PanelTileKind::picture:
        case PanelTileKind::withheld: return SkillColor::pink;
        case PanelTileKind::reply: return SkillColor::indigo;
        case PanelTileKind::prompt: return SkillColor::purple;
        case PanelTileKind::voice: return SkillColor::red;
        default: return SkillColor::graphite;
    }
}

PanelTileKind tileKind(Snippet::Kind kind) {
    switch (kind) {
        case Snippet::Kind::reply: return PanelTileKind::reply;
        case Snippet::Kind::template_: return PanelTileKind::template_;
        case Snippet::Kind::prompt: return PanelTileKind::prompt;
    }
    return PanelTileKind::template_;
}

platform::ui::Node PanelTile::body(const platform::ui::Env&) const {
    return platform::ui::view(SkillTile(color(kind), std::string(symbol(kind)), 28));
}

}  // namespace velmoran
