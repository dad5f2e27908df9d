/*
 * Builds the clipboard shelf that replaces the keys, plus the host helpers that feed it pictures.
 * ClipboardPanel::body sorts the items pinned-first and wraps each ClipRow in a button. A picture
 * row's cell starts a task keyed by the picture's kept digest. That task runs readThumbnail, which
 * calls the host's ClipThumbnail off the main queue and stores the result, tagged with the digest,
 * in the cell's "image" state. The cell draws that bitmap only while the tag still matches the
 * picture. A withheld copy adds a line with an Allow button above the list; with no items and
 * nothing withheld, a centred note fills the panel instead.
 */
#include "VelmoranKit/Keyboard/ClipboardPanel.hpp"

#include <algorithm>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/UI/Frames.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Runtime/MainTask.hpp"
#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/SnippetsPanel.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;
using platform::MainTask;

namespace {

// A thumbnail with the kept picture it was read for: a read that began for
// an older copy of the picture never shows over a newer one.
struct Thumb {
    // The kept digest the read was started for; pictureCell compares it with the picture's current
    // digest before drawing.
    std::string digest;
    std::shared_ptr<const ui::Bitmap> image;
};

// Runs on the main queue; the read runs on a thread of the task's own group.
// A task the row called off (the cell went, the picture changed) ends at its
// wait and never stores.
MainTask readThumbnail(ClipItem item, ClipThumbnail thumbnail, ui::StateRef<Thumb> image) {
    // Taken before the item is moved into the off-main closure, so the stored result carries the
    // digest of the picture it was read for.
    const std::string digest = item.picture ? item.picture->keptDigest : std::string();
    auto reading = MainTask::offMain(
        [item = std::move(item), thumbnail = std::move(thumbnail)](std::stop_token token) { return thumbnail(item, token); });
    std::shared_ptr<const ui::Bitmap> got = co_await reading;
    // A bitmap that reports itself invalid is stored as no image, so the cell keeps its
    // placeholder tile.
    if (got && !got->valid()) got.reset();
    // Stored even when nothing was read, which records that the read for this digest finished
    // empty.
    image.set(Thumb{digest, std::move(got)});
}

ui::Node pictureCell(const ClipItem& item, const ClipThumbnail& thumbnail, const ui::Env& env) {
    const KeyboardColors& colors = env[keyboardColors];
    const ClipPicture& picture = *item.picture;
    // Per-cell state that starts with no image, so the placeholder tile shows until the first read
    // lands.
    const auto image = env.state<Thumb>("image", Thumb{});
    // Only a thumbnail read for the picture as it is now is drawn.
    const std::shared_ptr<const ui::Bitmap> shown =
        !picture.isComing() && image.get().digest == picture.keptDigest ? image.get().image : nullptr;
    ui::Node content;
    if (shown) {
        content = ui::ZStack({ui::RoundedRectangle(10).fill(ui::Paint(colors.soft)),
                              ui::Image(shown).transition("opacity", 0.15)});
    } else {
        content = ui::view(PanelTile{PanelTileKind::picture});
    }
    // A non-positive display scale falls back to 1 so the border width 1/scale stays finite; at
    // scale 3 the border is a third of a point, one pixel.
    const double scale = env[ui::displayScale] > 0 ? env[ui::displayScale] : 1;
    ui::Shape shape;
    shape.kind = ui::ShapeKind::rounded;
    shape.radius = 10;
    // The cell keeps one shape with or without its picture, so the task
    // tied to it stays the same task when the picture arrives.
    ui::Node border = shown ? ui::RoundedRectangle(10).strokeBorder(ui::Paint(colors.divider), 1 / scale) : ui::EmptyView();
    ui::Node cell = std::move(content)
                        .framed(44, 44)
                        .clipShape(shape)
                        .overlay(std::move(border))
                        .animate("easeOut", 0.15)
                        .identifier("picture-cell");
    // No read starts while the picture is still coming or when the host gave no thumbnail closure,
    // so the placeholder stays.
    if (picture.isComing() || !thumbnail) return cell;
    // The task id carries the kept digest, so a changed picture gets a new task. The closure
    // captures its own copies of the item, closure and state reference.
    return std::move(cell).task("thumbnail-" + picture.keptDigest,
                                [item, thumbnail, image] { return readThumbnail(item, thumbnail, image); });
}

// One line with a link symbol and the title, truncated in the middle so both ends of a long
// address stay visible.
ui::Node linkLine(const std::string& title, const KeyboardColors& colors) {
    return ui::HStack({ui::Symbol("link", 13).font(ui::Font{13, ui::FontWeight::semibold, ui::FontDesign::standard}),
                       ui::Text(title, ui::Font{15}).lineLimit(1).truncationMode(ui::Truncation::middle)},
                      4)
        .foregroundColor(colors.note)
        .identifier("link-caption");
}

}  // namespace

// ---- the host's pictures ------------------------------------------------------

ClipboardPictures ClipboardPictures::none() {
    // Every closure answers "nothing": no bitmap, no fresh list, not copied, nothing held back.
    return ClipboardPictures{
        [](const ClipItem&, std::stop_token) { return std::shared_ptr<const ui::Bitmap>(); },
        [] { return std::optional<std::vector<ClipItem>>(); },
        [](const ClipItem&) { return false; },
        [] { return std::optional<ClipboardWatch::Withheld>(); },
    };
}

// The store moves into the closure; each call reads the store's thumbnail and decodes it anew, and
// the stop token is not consulted.
ClipThumbnail ClipboardPictures::thumbnails(std::optional<ClipboardStore> store) {
    return [store = std::move(store)](const ClipItem& item, std::stop_token) -> std::shared_ptr<const ui::Bitmap> {
        if (!store) return nullptr;
        const auto picture = store->thumbnail(item);
        if (!picture) return nullptr;
        return bitmap(*picture);
    };
}

std::shared_ptr<const ui::Bitmap> ClipboardPictures::bitmap(const PictureImage& picture) {
    // Negative sides clamp to zero, so a width of -3 gives 0 pixels and returns null instead of a
    // huge unsigned product.
    const std::size_t pixels = static_cast<std::size_t>(std::max(picture.width, 0)) * std::max(picture.height, 0);
    // Exactly four bytes per pixel are required; a 2×3 picture needs 24 bytes or no bitmap is
    // made.
    if (pixels == 0 || picture.rgba.size() != pixels * 4) return nullptr;
    auto out = std::make_shared<ui::Bitmap>();
    out->width = picture.width;
    out->height = picture.height;
    out->rgbx = picture.rgba;
    // For each pixel, every colour byte gains 255 minus alpha, capped at 255; (40,0,0,128) becomes
    // (167,127,127,128), and the alpha byte itself is left as it was.
    if (picture.alpha) {
        // Premultiplied: a see-through pixel over white adds what it lets through.
        for (std::size_t at = 0; at < out->rgbx.size(); at += 4) {
            const int through = 255 - out->rgbx[at + 3];
            for (std::size_t c = 0; c < 3; ++c) {
                out->rgbx[at + c] = static_cast<std::uint8_t>(std::min(255, out->rgbx[at + c] + through));
            }
        }
    }
    return out;
}

// ---- rows -------------------------------------------------------------------------

ClipRow::ClipRow(ClipItem item_, ClipThumbnail thumbnail_)
    : item(std::move(item_)), thumbnail(std::move(thumbnail_)), linkFound(item.link()) {}

std::string ClipRow::shown(std::string_view url) {
    const auto parts = platform::parseUrl(url);
    if (!parts) return {};
    std::string out = parts->host;
    if (out.starts_with("www.")) out.erase(0, 4);
    if (parts->path != "/") out += parts->path;
    return out;
}

std::string ClipRow::identifier(const ClipItem& item) {
    // Upper-cases the id first, then takes up to six characters, so "ab12cd34" gives "clip-AB12CD"
    // and a shorter id is used whole.
    return "clip-" + std::string(platform::prefixCharacters(platform::uppercased(item.id), 6));
}

ui::Node ClipRow::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    std::vector<ui::Node> parts;
    // Picture items show the thumbnail cell and the word "Image" in place of their text.
    if (item.picture) {
        parts.push_back(pictureCell(item, thumbnail, env));
        parts.push_back(ui::Text(Words::shown("Image"), ui::Font{17})
                            .foregroundColor(colors.label)
                            .lineLimit(1)
                            .framed(ui::wide(ui::Alignment::leading())));
    } else {
        const bool isLink = item.isLink();
        std::string oneLine = item.text;
        // Newlines become spaces so a multi-line copy reads as one truncated line.
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        // A link truncates in the middle to keep its host and its end; other text truncates at the
        // tail.
        std::vector<ui::Node> lines{ui::Text(std::move(oneLine), ui::Font{17})
                                        .foregroundColor(colors.label)
                                        .lineLimit(1)
                                        .truncationMode(isLink ? ui::Truncation::middle : ui::Truncation::tail)};
        // The link caption appears only when the text contains a link but is not itself just a
        // link.
        if (linkFound && !isLink) lines.push_back(linkLine(shown(*linkFound), colors));
        parts.push_back(ui::view(PanelTile{isLink ? PanelTileKind::link : PanelTileKind::text}).framed(44, 44));
        parts.push_back(ui::VStack(std::move(lines), 2, ui::HAlign::leading).framed(ui::wide(ui::Alignment::leading())));
    }
    if (item.pinned) {
        parts.push_back(ui::Symbol("pin.fill", 15)
                            .font(ui::Font{15})
                            .foregroundColor(colors.note)
                            .label(Words::shown("Pinned"))
                            .identifier("pin-mark"));
    }
    return shelfRow(std::move(parts));
}

// ---- the withheld line ------------------------------------------------------------

ui::Node WithheldLine::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    // Any value other than picture gets the copy wording and the copy tile.
    const bool picture = what == ClipboardWatch::Withheld::picture;
    ui::Node tile =
        ui::view(PanelTile{picture ? PanelTileKind::withheld : PanelTileKind::copyWithheld}).framed(44, 28);
    ui::Node words = ui::Text(Words::shown(picture ? "A picture was held back." : "A copy was held back."), ui::Font{15})
                         .foregroundColor(colors.note)
                         .lineLimit(3)
                         .fixedSize(false, true)
                         .framed(ui::wide(ui::Alignment::leading()));
    ui::FrameSpec tall;
    tall.height = 32;
    ui::Node caption = ui::Text(Words::shown("Allow"), ui::Font{15, ui::FontWeight::semibold, ui::FontDesign::standard})
                           .foregroundColor(colors.onLabel)
                           .padding(ui::Insets::horizontal(14))
                           .framed(tall)
                           .background(ui::Capsule().fill(ui::Paint(colors.label)).glassEffect(ui::Glass::tinted));
    // The button has no style; the allow closure is its action, and fixedSize keeps the capsule
    // from being squeezed by the wrapping text beside it.
    ui::Node button =
        ui::view(ui::Button{std::move(caption), nullptr, allow, "clipboard-allow-paste", nullptr}).fixedSize();
    return ui::HStack({std::move(tile), std::move(words), std::move(button)}, 10)
        .padding(ui::Insets{10, 16, 10, 22})
        .element(ui::ElementMode::contain)
        .identifier("clipboard-withheld");
}

// ---- the panel ----------------------------------------------------------------------

std::vector<ClipItem> ClipboardPanel::sorted(const std::vector<ClipItem>& items) {
    std::vector<ClipItem> out = items;
    // stable_partition keeps the given order inside each group, so [a, B*, c, D*] with stars
    // pinned becomes [B*, D*, a, c].
    std::stable_partition(out.begin(), out.end(), [](const ClipItem& item) { return item.pinned; });
    return out;
}

ui::Node ClipboardPanel::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const auto list = [&] {
        std::vector<ui::Node> rows;
        // The list is sorted anew each time the body is built; items themselves stay in the order
        // given.
        for (const ClipItem& item : sorted(items)) {
            // Each button's closure holds its own copy of pick and of its item; an empty pick
            // makes the tap do nothing.
            const auto choose = pick;
            // A row whose picture is still coming is shown but disabled, so it cannot be picked
            // before it exists.
            const bool coming = item.picture && item.picture->isComing();
            rows.push_back(ui::view(ui::Button{ui::view(ClipRow{item, thumbnail}), ClipRowStyle{},
                                               [choose, item] { if (choose) choose(item); },
                                               ClipRow::identifier(item), nullptr})
                               .disabled(coming)
                               .id(item.id));
        }
        ui::Node scroll = ui::ScrollView(ui::LazyVStack(std::move(rows), 0).padding(ui::Insets::vertical(10)))
                              .identifier("clipboard-list");
        return fadedEdges(std::move(scroll), 16);
    };
    ui::Node content;
    // The withheld line sits above the list; with no items, a zero spacer stands in for the list,
    // and the empty-state note is not shown.
    if (withheld) {
        content = ui::VStack({ui::view(WithheldLine{*withheld, allow}), items.empty() ? ui::Spacer(0) : list()}, 0);
    } else if (items.empty()) {
        ui::FrameSpec fill;
        fill.maxWidth = ui::infinity;
        fill.maxHeight = ui::infinity;
        ui::Node note = ui::Text(Words::shown("What you copy shows up here.\nIt stays on this iPhone."), ui::Font{15})
                            .foregroundColor(colors.note)
                            .multilineTextAlignment(ui::TextAlignment::center)
                            .identifier("clipboard-empty");
        // The frame takes all the room it is offered, so the centred note sits in the middle of
        // the panel.
        content = balancedLines(std::move(note)).padding(ui::Insets::horizontal(16)).framed(fill);
    } else {
        content = list();
    }
    return ui::view(Panel{std::move(content), std::nullopt});
}

}  // namespace velmoran
