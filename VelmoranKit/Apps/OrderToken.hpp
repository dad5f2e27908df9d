#pragma once
// What a connector's action keeps in its receipt to find the changed item
// again and take the change back: the account that made it, the outside
// item's id and, where undo puts a value back, the value it had before.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmoran {

struct OrderToken {
    std::string account;  // the account's key: provider ":" subject
    std::string id;
    std::optional<std::string> was;

    OrderToken(std::string account, std::string id, std::optional<std::string> was = std::nullopt)
        : account(std::move(account)), id(std::move(id)), was(std::move(was)) {}
    // Reads a receipt's token; nothing unless it is a JSON object whose
    // "account" and "id" are strings and whose "was", when given, is one too.
    static std::optional<OrderToken> read(std::string_view text);

    // Compact JSON; the empty text when it cannot be written.
    std::string text() const;

    friend bool operator==(const OrderToken&, const OrderToken&) = default;
};

}  // namespace velmoran
