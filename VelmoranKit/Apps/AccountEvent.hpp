#pragma once
// One event read from a connected account's calendar, with what the merged
// calendar needs besides the event itself to merge it with the device's.
#include <optional>
#include <string>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/CalendarEvent.hpp"

namespace velmoran {

struct AccountEvent {
    // The user's own answer to an invitation.
    enum class Answer { accepted, tentative, declined, needsAction };

    CalendarEvent event;
    std::string uid;
    // The original start of one occurrence of a repeating event.
    std::optional<platform::Date> occurrence;
    std::string calendar;
    std::string id;
    // When the user is invited.
    std::optional<Answer> answer;
    bool isBusy = true;

    friend bool operator==(const AccountEvent&, const AccountEvent&) = default;
};

}  // namespace velmoran
