#include "VelmoranKit/Doing/ActionReceipt.hpp"

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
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
    const auto id = platform::uuidFromString(json.at("id").get<std::string>());
    if (!id) throw nlohmann::json::other_error::create(501, "id is not a UUID", &json);
    out.id = *id;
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

std::string ActionError::line(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ActionError& e) {
        return e.message;
    } catch (const AccessNeeded& e) {
        return AppCatalog::needs(e.app).first;
    } catch (...) {
        // Any other failure is told with the plain line; whoever caught it
        // reports it.
        return std::string(fallbackLine);
    }
    return std::string(fallbackLine);
}

}  // namespace velmoran
