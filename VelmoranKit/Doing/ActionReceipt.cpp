#include "VelmoranKit/Doing/ActionReceipt.hpp"

#include <nlohmann/json.hpp>

#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

ActionReceipt::ActionReceipt(std::string id, std::string kind, std::string app, std::string token,
                             std::string_view title, std::optional<std::string> link, platform::Date doneAt)
    : id(std::move(id)),
      kind(std::move(kind)),
      app(std::move(app)),
      token(std::move(token)),
      title(FoundItem::line(title, 120)),
      link(std::move(link)),
      doneAt(doneAt) {}

void to_json(nlohmann::json& json, const ActionReceipt& receipt) {
    json = nlohmann::json::object();
    json["id"] = receipt.id;
    json["kind"] = receipt.kind;
    json["app"] = receipt.app;
    json["token"] = receipt.token;
    json["title"] = receipt.title;
    if (receipt.link) json["link"] = *receipt.link;
    json["doneAt"] = receipt.doneAt.secondsSince2001;
}

void from_json(const nlohmann::json& json, ActionReceipt& receipt) {
    ActionReceipt out;
    out.id = json.at("id").get<std::string>();
    out.kind = json.at("kind").get<std::string>();
    out.app = json.at("app").get<std::string>();
    out.token = json.at("token").get<std::string>();
    out.title = json.at("title").get<std::string>();
    if (auto link = json.find("link"); link != json.end() && !link->is_null()) out.link = link->get<std::string>();
    const auto& done = json.at("doneAt");
    if (!done.is_number()) throw nlohmann::json::type_error::create(302, "doneAt is not a number", &done);
    out.doneAt = platform::Date{done.get<double>()};
    receipt = std::move(out);
}

}  // namespace velmoran
