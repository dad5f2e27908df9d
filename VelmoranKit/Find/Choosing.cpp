/*
 * Encodes a Choosing to JSON and back for nlohmann::json, which finds these functions through
 * argument-dependent lookup.
 */
#include "VelmoranKit/Find/Choosing.hpp"

#include "Platform/Foundation/Json.hpp"

namespace velmoran {

void to_json(nlohmann::json& json, const Choosing& choosing) {
    json = nlohmann::json::object();
    json["question"] = choosing.question;
    json["title"] = choosing.title;
    json["items"] = choosing.items;
    if (choosing.elsewhere) json["elsewhere"] = *choosing.elsewhere;
}

void from_json(const nlohmann::json& json, Choosing& choosing) {
    // Decoding into a fresh value and assigning it at the end leaves the target unchanged if a
    // read throws.
    Choosing out;
    out.question = json.at("question").get<std::string>();
    out.title = json.at("title").get<std::string>();
    out.items = json.at("items").get<std::vector<FoundItem>>();
    // A null "elsewhere" reads as absent, the same as a missing key.
    if (auto elsewhere = json.find("elsewhere"); elsewhere != json.end() && !elsewhere->is_null())
        out.elsewhere = elsewhere->get<std::string>();
    choosing = std::move(out);
}

}  // namespace velmoran
