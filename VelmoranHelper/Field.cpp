/*
 * Reads the focused text element of the frontmost application through the Accessibility API and
 * writes text back into it. focused() captures the element, its value, its selection and a caret
 * rectangle as a Field the caller holds. insert() later replaces that Field's target range,
 * falling back to paste, and then drops the Field. insertAtCaret works on whatever is focused at
 * the time of the call. Ranges are UTF-16 offsets, mapped to byte offsets of the UTF-8 value
 * before any substring is taken.
 */
#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranHelper/Field.hpp"

#include <algorithm>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Desktop/Desktop.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Paste.hpp"
#include "VelmoranHelper/Pipe.hpp"

namespace velmoran::helper {

using platform::AxElement;
using platform::AxRange;
using platform::AxRect;
namespace Ax = platform::Ax;

template <class T>
std::optional<T> Field::copy(const AxElement& element, std::string_view attribute) {
    // Gives nullopt for any Accessibility error, a missing value, or a value holding a different
    // variant alternative.
    auto result = platform::Desktop::accessibility()->copyAttribute(element, attribute);
    if (result.error != platform::AxError::success || !result.value) return std::nullopt;
    if (const T* v = std::get_if<T>(&*result.value)) return *v;
    return std::nullopt;
}

// These explicit instantiations are needed because the template is defined only in this file.
template std::optional<std::string> Field::copy<std::string>(const AxElement&, std::string_view);
template std::optional<AxElement> Field::copy<AxElement>(const AxElement&, std::string_view);
template std::optional<AxRange> Field::copy<AxRange>(const AxElement&, std::string_view);
template std::optional<platform::AxPoint> Field::copy<platform::AxPoint>(const AxElement&, std::string_view);
template std::optional<platform::AxSize> Field::copy<platform::AxSize>(const AxElement&, std::string_view);

namespace {

// The text of `value` inside a UTF-16 range (already within the value).
std::string cut(const std::string& value, AxRange range) {
    // Both ends are mapped through utf8Offset before substr, which works in bytes.
    auto begin = platform::utf8Offset(value, static_cast<std::size_t>(range.location));
    auto end = platform::utf8Offset(value, static_cast<std::size_t>(range.location + range.length));
    return value.substr(begin, end - begin);
}

// A negative location or length is never passed on to an Accessibility call.
bool wrappable(AxRange range) { return range.location >= 0 && range.length >= 0; }

}  // namespace

std::optional<Field> Field::focused() {
    VELMORAN_MAIN_THREAD_ONLY();
    auto front = platform::Desktop::workspace()->frontmostApplication();
    if (!front) return std::nullopt;
    auto ax = platform::Desktop::accessibility();
    const AxElement appElement = AxElement::application(front->pid);

    // Some applications (Electron, Chrome) build their Accessibility tree
    // only when asked; refusals are normal and mean nothing here.
    ax->setAttribute(appElement, Ax::manualAccessibility, true);
    ax->setAttribute(appElement, Ax::enhancedUserInterface, true);

    // The system-wide focus is tried first, then the frontmost application's own focus.
    auto element = copy<AxElement>(AxElement::systemWide(), Ax::focusedUIElement);
    if (!element) element = copy<AxElement>(appElement, Ax::focusedUIElement);
    if (!element) return std::nullopt;

    const std::string role = copy<std::string>(*element, Ax::role).value_or("");
    const std::string subrole = copy<std::string>(*element, Ax::subrole).value_or("");
    // Password fields are never read.
    if (role == Ax::secureTextField || subrole == Ax::secureTextField) return std::nullopt;

    auto value = copy<std::string>(*element, Ax::value);
    if (!value) return std::nullopt;
    const auto n = static_cast<std::int64_t>(platform::utf16Length(*value));

    // With no readable selection, the caret is at the end of the value and nothing is selected.
    std::int64_t start = n;
    std::int64_t length = 0;
    if (auto range = copy<AxRange>(*element, Ax::selectedTextRange)) {
        // For a value 5 long, {3, 10} clamps to {3, 2} and {-1, 2} clamps to {0, 2}.
        start = std::clamp<std::int64_t>(range->location, 0, n);
        length = std::clamp<std::int64_t>(range->length, 0, n - start);
    }

    Field field;
    field.element = *element;
    field.value = std::move(*value);
    field.selected = length > 0;
    // With nothing selected, the target is the whole value {0, n}.
    field.target = field.selected ? AxRange{start, length} : AxRange{0, n};
    // The caret is where the selection or insertion point is, even when the
    // run works on the whole value.
    field.caret = bounds(*element, AxRange{start, length});
    if (subrole == Ax::searchField) {
        field.kind = "search";
    } else if (role == Ax::textField || role == Ax::comboBox) {
        field.kind = "form";
    } else {
        field.kind = "text";
    }
    field.app = front->name;
    field.pid = front->pid;
    return field;
}

std::optional<AxRect> Field::bounds(const AxElement& element, AxRange range) {
    if (!wrappable(range)) return std::nullopt;
    auto ax = platform::Desktop::accessibility();
    auto result = ax->copyParameterizedAttribute(element, Ax::boundsForRange, range);
    if (result.error == platform::AxError::success && result.value) {
        // A zero-width rectangle is accepted as a caret, but one with zero height is not.
        if (const auto* r = std::get_if<AxRect>(&*result.value); r && r->width >= 0 && r->height > 0) return *r;
    }
    // Many fields answer an empty rectangle for an empty range; their frame
    // is the next best place to show something.
    auto position = copy<platform::AxPoint>(element, Ax::position);
    auto size = copy<platform::AxSize>(element, Ax::size);
    if (position && size) return AxRect{position->x, position->y, size->width, size->height};
    return std::nullopt;
}

std::string Field::heldText() const { return cut(value, target); }

// Only the length of the held text goes out, never the text itself.
nlohmann::json Field::json() const {
    nlohmann::json j = {
        {"app", app},
        {"selected", selected},
        {"length", platform::characterCount(heldText())},
        {"kind", kind},
    };
    if (caret) {
        j["caret"] = {{"x", caret->x}, {"y", caret->y}, {"width", caret->width}, {"height", caret->height}};
    }
    return j;
}

bool Field::replaceThroughAccessibility(const std::string& text) const {
    if (!wrappable(target)) return false;
    auto ax = platform::Desktop::accessibility();
    // The target range is selected first so that setting selectedText replaces exactly that range.
    if (ax->setAttribute(element, Ax::selectedTextRange, target) != platform::AxError::success) return false;
    if (ax->setAttribute(element, Ax::selectedText, text) != platform::AxError::success) return false;
    auto now = copy<std::string>(element, Ax::value);
    if (!now) return false;

    const auto begin = platform::utf8Offset(value, static_cast<std::size_t>(target.location));
    const auto end = platform::utf8Offset(value, static_cast<std::size_t>(target.location + target.length));
    // The expected value is the old text before the target, the new text, then the old text after
    // it. Offsets come from the value captured by focused().
    std::string expected = value.substr(0, begin) + text + value.substr(end);
    if (*now == expected) return true;
    // A field that took the write and changed nothing would otherwise pass
    // the check below whenever its text already held `text`.
    if (*now == value) return false;
    // Fields that reformat what they are given (trimming, auto-correction)
    // still count when the text landed.
    return now->find(text) != std::string::npos;
}

// Replaces the current selection or inserts at the current caret. Every failure except a password
// field falls back to pasting.
bool Field::insertAtCaret(const std::string& text) {
    VELMORAN_MAIN_THREAD_ONLY();
    auto ax = platform::Desktop::accessibility();
    auto paste = [&] { return Paste::text(text, false); };

    auto element = copy<AxElement>(AxElement::systemWide(), Ax::focusedUIElement);
    if (!element) return paste();
    // Password fields get nothing, not even a paste.
    if (copy<std::string>(*element, Ax::role) == std::optional<std::string>(Ax::secureTextField)) return false;
    if (copy<std::string>(*element, Ax::subrole) == std::optional<std::string>(Ax::secureTextField)) return false;

    auto before = copy<std::string>(*element, Ax::value);
    if (ax->setAttribute(*element, Ax::selectedText, text) != platform::AxError::success) return paste();
    auto after = copy<std::string>(*element, Ax::value);
    if (!after) return paste();
    if (before && *before == *after) return paste();  // took the write, changed nothing
    // The element changed and now contains the text, so the write counts as successful.
    if (after->find(text) != std::string::npos) return true;
    return paste();
}

// Returns false without touching anything when the text or the held field is missing.
bool Field::insert(std::optional<Field>& held, const std::optional<std::string>& text) {
    VELMORAN_MAIN_THREAD_ONLY();
    if (!text || !held) return false;
    bool ok = false;
    auto front = platform::Desktop::workspace()->frontmostApplication();
    // Also goes ahead when the frontmost application cannot be determined.
    if (!front || front->pid == held->pid) {
        ok = held->replaceThroughAccessibility(*text);
        // The paste's second argument is true exactly when the held field had no selection.
        if (!ok) ok = Paste::text(*text, !held->selected);
    }
    // The user moved on to another application: typing there would put the
    // text somewhere they never chose.
    held.reset();
    return ok;
}

void Field::insertCommand(std::optional<Field>& held, const nlohmann::json& command) {
    bool ok = insert(held, Commands::text(command, "text"));
    // "inserted" is always sent, with ok false when the command had no usable "text".
    Pipe::say("inserted", {{"ok", ok}});
}

}  // namespace velmoran::helper
