#pragma once
// A question asking the user to pick one of several found items. It is also
// thrown to end a run with that question; the pick comes back in the next
// run's request, keyed by the question.
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "VelmoranKit/Find/FoundItem.hpp"

namespace velmoran {

struct Choosing : std::exception {
    // More than this many items is a list nobody reads on a keyboard.
    static constexpr std::size_t limit = 8;

    std::string question;
    std::string title;
    std::vector<FoundItem> items;
    std::optional<std::string> elsewhere;  // a URL: where else to look

    Choosing() = default;
    Choosing(std::string question, std::string title, std::vector<FoundItem> items,
             std::optional<std::string> elsewhere = std::nullopt)
        : question(std::move(question)),
          title(std::move(title)),
          items(std::move(items)),
          elsewhere(std::move(elsewhere)) {
        if (this->items.size() > limit) this->items.resize(limit);
    }

    const char* what() const noexcept override { return "the user must choose"; }

    friend bool operator==(const Choosing& a, const Choosing& b) {
        return a.question == b.question && a.title == b.title && a.items == b.items &&
               a.elsewhere == b.elsewhere;
    }
};

// "elsewhere" is left out when absent. Decoding keeps every item it reads,
// past the limit too, and throws nlohmann::json::exception on a missing key
// or a wrong type.
void to_json(nlohmann::json& json, const Choosing& choosing);
void from_json(const nlohmann::json& json, Choosing& choosing);

}  // namespace velmoran
