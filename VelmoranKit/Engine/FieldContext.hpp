#pragma once
// The kind of field a run writes into and the text around its caret, with
// the questions the prompt builders and the planner ask about it.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

struct FieldContext {
    enum class Kind { chat, email, search, form, text };
    static constexpr std::array<Kind, 5> allKinds{Kind::chat, Kind::email, Kind::search, Kind::form,
                                                  Kind::text};

    Kind kind = Kind::text;
    std::string before;  // text before the caret
    std::string after;   // text after the caret

    // Before and after the caret `read` keeps at most this many characters.
    static constexpr std::size_t beforeLimit = 600;
    static constexpr std::size_t afterLimit = 300;

    // Classifies a host field from the names its system gives the return key,
    // keyboard type and content type, and the text around the caret. The
    // rules see the whole texts; the context keeps the cut ones.
    static FieldContext read(const std::optional<std::string>& returnKey,
                             const std::optional<std::string>& keyboard,
                             const std::optional<std::string>& content, std::string_view before,
                             std::string_view after);

    // The text's greeting line ("Hi team,"), as it stands in the text.
    static std::optional<std::string> greeting(std::string_view text);
    // The name the greeting line of `before` addresses.
    std::optional<std::string> greeted() const;
    // Whether `before` opens with a greeting line.
    bool greets() const;
    // Whether `after` or `before` already holds a sign-off line.
    bool signs() const;
    // The plain query a search field's text comes down to; nothing when
    // cleaning leaves it empty or unchanged.
    static std::optional<std::string> query(std::string_view text);

    friend bool operator==(const FieldContext&, const FieldContext&) = default;
};

std::string_view rawValue(FieldContext::Kind kind);
// Exactly the five names, same case.
std::optional<FieldContext::Kind> fromFieldKindRaw(std::string_view raw);

}  // namespace velmoran
