#include "VelmoranKit/Apps/OrderToken.hpp"

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

std::optional<OrderToken> OrderToken::read(std::string_view text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto account = json.find("account");
    const auto id = json.find("id");
    if (account == json.end() || id == json.end() || !account->is_string() || !id->is_string()) return std::nullopt;
    std::optional<std::string> was;
    if (const auto it = json.find("was"); it != json.end() && !it->is_null()) {
        if (!it->is_string()) return std::nullopt;
        was = it->get<std::string>();
    }
    return OrderToken(account->get<std::string>(), id->get<std::string>(), std::move(was));
}

std::string OrderToken::text() const {
    nlohmann::json json{{"account", account}, {"id", id}};
    if (was) json["was"] = *was;
    try {
        return json.dump();
    } catch (const nlohmann::json::type_error&) {
        // A text that is not UTF-8 cannot be written as JSON.
        return {};
    }
}

}  // namespace velmoran
