#pragma once
// Short requests about Google Meet links in English, Korean and Japanese:
// the link of the next meeting, of a day's meetings or of a named meeting,
// a meeting's transcripts and recordings, and a new Meet link to make.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmoran::MeetWords {

// The join link of the next meeting.
struct Next {
    bool meetOnly = false;  // asked for a Meet link in so many words
    friend bool operator==(const Next&, const Next&) = default;
};
// The join links of a day's meetings; `day` is the day phrase, empty when none was named.
struct Day {
    std::string day;
    bool meetOnly = false;
    friend bool operator==(const Day&, const Day&) = default;
};
// The join link of a meeting the request names, as captured.
struct Meeting {
    std::string name;
    friend bool operator==(const Meeting&, const Meeting&) = default;
};
// A named meeting's transcripts and recordings; the name already bare.
struct Records {
    std::string name;
    friend bool operator==(const Records&, const Records&) = default;
};
using Ask = std::variant<Next, Day, Meeting, Records>;

struct Read {
    Ask ask;
    bool named = false;  // the request itself names Google Meet
    friend bool operator==(const Read&, const Read&) = default;
};

// A request for an existing meeting's link, or nothing.
std::optional<Read> read(std::string_view text);
// The name of a new Meet link the request asks to make ("" for none), or nothing.
std::optional<std::string> made(std::string_view text);
// A meeting name without Meet words, link words and a leading article.
std::string bare(std::string_view text);

}  // namespace velmoran::MeetWords
