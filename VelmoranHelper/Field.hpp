#pragma once
// The text field that has the keyboard focus in the frontmost application,
// read and written through Accessibility: a snapshot taken when a hold
// begins, the target of "insert", and the caret that dictation types at.
// Main thread only (checked in test builds).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Desktop/Accessibility.hpp"

namespace velmoran::helper {

class Field {
public:
    platform::AxElement element;
    std::string app;  // the frontmost application's name; empty when it has none
    std::int32_t pid = 0;
    std::string value;
    platform::AxRange target;  // UTF-16 units of `value`: the selection, or all of it
    bool selected = false;
    std::optional<platform::AxRect> caret;
    std::string kind;  // "search", "form" or "text"

    // The focused field, or nothing (no frontmost application, no focused
    // element, a password field, no text value).
    static std::optional<Field> focused();
    // The screen rectangle of a range of the element's text, else the
    // element's own frame, else nothing.
    static std::optional<platform::AxRect> bounds(const platform::AxElement& element, platform::AxRange range);

    // Reads an attribute; nothing on any error, on no value, or when the
    // value is of another kind.
    template <class T>
    static std::optional<T> copy(const platform::AxElement& element, std::string_view attribute);

    // The text a run works on: `value` cut to `target`.
    std::string heldText() const;
    // The "field" object of the "hold" message.
    nlohmann::json json() const;

    // Replaces the held text with `text`; true when the field took it.
    bool replaceThroughAccessibility(const std::string& text) const;
    // Types `text` into whatever field has the focus now, at its caret or
    // over its selection, pasting when the field will not take it; false
    // (and nothing typed) for a password field.
    static bool insertAtCaret(const std::string& text);

    // The command "insert": puts "text" into the held field (consuming it)
    // and sends "inserted". `held` is the helper's field from the last hold.
    static void insertCommand(std::optional<Field>& held, const nlohmann::json& command);
    // The same without the message; answers "ok".
    static bool insert(std::optional<Field>& held, const std::optional<std::string>& text);
};

}  // namespace velmoran::helper
