#include <set>
#include <string>
#include <type_traits>
#include <variant>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Engine/Runner.hpp"

namespace velmoran {

Gathering::Found Runner::gather(const std::string& notes, const std::optional<std::string>& message,
                                const std::optional<std::string>& instructions, const std::string& language,
                                const Emit& emit, std::stop_token token) const {
    std::set<std::string, std::less<>> apps;
    for (const auto& finder : tools.finders)
        if (finder) apps.insert(finder->app());
    for (const auto& skipped : request.skippedApps) apps.erase(skipped);

    const auto asks = Gathering::asks(notes, message, instructions, apps);
    if (asks.empty()) return {};

    const bool korean = language == "ko";
    Gathering::Found found;
    for (const auto& ask : asks) {
        // A stopped run gathers nothing more, even from gatherers that read
        // no source.
        platform::checkCancelled(token);
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, Gathering::Ask::Issue>) {
                    issue(a.key, std::nullopt, a.wants, language, found, emit, token);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::IssueWords>) {
                    issue(std::nullopt, a.words, a.wants, language, found, emit, token);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::IssueNumber>) {
                    issue(a.number, a.wants, language, found, emit, token);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Page>) {
                    page(a.app, a.words, a.link, language, found, emit, token);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Event>) {
                    event(a.wants, notes, message, korean, found, emit, token);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Free>) {
                    free(a.count, notes, message, korean, found, emit, token);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Contact>) {
                    contactField(a.ask, korean, found, emit, token);
                } else if constexpr (std::is_same_v<A, Gathering::Ask::Place>) {
                    placeField(a.words, a.phone, notes, language, found, emit, token);
                } else {
                    static_assert(std::is_same_v<A, Gathering::Ask::Todo>);
                    todo(a.named, notes, message, korean, found, emit, token);
                }
            },
            ask.value);
    }
    return found;
}

}  // namespace velmoran
