#pragma once
// Short requests about the user's Calendly scheduling, in English, Korean and
// Japanese: the booking page, the event types, who booked next, one event
// type's link, or the bookings of a span of days.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmoran::CalendlyWords {

struct Page {
    friend bool operator==(const Page&, const Page&) = default;
};
struct Kinds {
    friend bool operator==(const Kinds&, const Kinds&) = default;
};
struct Next {
    friend bool operator==(const Next&, const Next&) = default;
};
// One event type's link: a length as written ("30 min", "30분") or its name words.
struct Kind {
    std::string text;
    friend bool operator==(const Kind&, const Kind&) = default;
};
// The bookings of a span of days ("today", "이번 주"); empty for the upcoming ones.
struct Booked {
    std::string span;
    friend bool operator==(const Booked&, const Booked&) = default;
};
using Ask = std::variant<Page, Kinds, Next, Kind, Booked>;

struct Read {
    Ask ask;
    bool named = false;  // the request itself names the service
    friend bool operator==(const Read&, const Read&) = default;
};

std::optional<Read> read(std::string_view text);

}  // namespace velmoran::CalendlyWords
