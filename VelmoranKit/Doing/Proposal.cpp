#include "VelmoranKit/Doing/Proposal.hpp"

#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

Proposal::Choice::Option::Option(std::string id, std::string_view title, std::string_view subtitle,
                                 std::optional<std::string> app, std::optional<std::string> color)
    : id(std::move(id)),
      title(FoundItem::line(title, 60)),
      subtitle(FoundItem::line(subtitle, 60)),
      app(std::move(app)),
      color(std::move(color)) {}

std::optional<Proposal::Choice> Proposal::choice(std::string_view field) const {
    for (const auto& f : fields)
        if (f.id == field) {
            if (const auto* choice = std::get_if<Choice>(&f.value)) return *choice;
            return std::nullopt;
        }
    return std::nullopt;
}

std::string Proposal::text(std::string_view field) const {
    for (const auto& f : fields)
        if (f.id == field) {
            if (const auto* text = std::get_if<Text>(&f.value)) return text->text;
            if (const auto* text = std::get_if<Long>(&f.value)) return text->text;
            return {};
        }
    return {};
}

}  // namespace velmoran
