#pragma once
// One JSON document as the connectors walk it: every look-up answers nothing
// rather than failing, so a caller chains look-ups into an answer of unknown
// shape and tests the outcome once. Values are immutable and share their
// payloads, so copying an answer or a part of it copies one reference.
//
// Reading accepts a bare scalar at the top and refuses documents that nest 40
// levels or more. Writing goes through `any` (the plain nlohmann form) or
// `write`, which sorts keys and escapes "/".
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

class JSON {
public:
    using List = std::vector<JSON>;
    using Object = std::map<std::string, JSON, std::less<>>;
    enum class Kind { boolean, number, string, list, object, null };

    // The deepest level a value may sit at: the top is level 0.
    static constexpr int deepest = 39;

    JSON() = default;  // null
    static JSON boolean(bool value);
    static JSON number(double value);
    static JSON string(std::string value);
    static JSON list(List values);
    static JSON object(Object members);
    static JSON null() { return JSON(); }

    // Nothing when the bytes are not JSON or nest too deep.
    static std::optional<JSON> read(std::string_view bytes);

    Kind kind() const;
    // The member's value; nothing when this is no object, the key is absent
    // or the member is null.
    std::optional<JSON> operator[](std::string_view key) const;
    // The first of the keys whose member is there.
    std::optional<JSON> first(std::initializer_list<std::string_view> keys) const;
    // The list this is, else the first of the named members that is there,
    // when that is a list; nothing otherwise.
    std::optional<List> listed(std::initializer_list<std::string_view> keys) const;
    // A string as it is; a number as its digits (whole numbers below 10^15
    // without fraction); nothing for anything else.
    std::optional<std::string> text() const;
    bool isTrue() const;

    const bool* asBool() const;
    const double* asNumber() const;
    const std::string* asString() const;
    const List* asList() const;
    const Object* asObject() const;

    // The plain form for a writer.
    nlohmann::json any() const;
    // Compact text with sorted keys and "/" written as "\/"; nothing when a
    // number is not finite or a string is not UTF-8.
    std::optional<std::string> write() const;

    friend bool operator==(const JSON& a, const JSON& b);

private:
    using Payload = std::variant<bool, double, std::string, List, Object>;
    explicit JSON(Payload payload) : box_(std::make_shared<const Payload>(std::move(payload))) {}
    std::shared_ptr<const Payload> box_;  // none for null

    friend struct JSONBuilder;
};

}  // namespace velmoran
