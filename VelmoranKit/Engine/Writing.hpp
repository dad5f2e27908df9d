#pragma once
// What a job hands a text model to write: instructions, worked examples and
// the request to answer now, with the limits of the answer.
#include <optional>
#include <string>
#include <vector>

namespace velmoran {

struct Writing {
    struct Turn {
        std::string ask;
        std::string answer;
        friend bool operator==(const Turn&, const Turn&) = default;
    };

    std::string instructions;
    std::vector<Turn> examples;
    std::string ask;
    bool ownWords = false;  // the text worked on is the user's own words
    int limit = 0;          // how long the answer may be
    bool retry = false;     // a second attempt after failed checks
    bool freer = false;     // a looser attempt
    std::optional<std::string> another;
    bool startsOver = false;

    friend bool operator==(const Writing&, const Writing&) = default;
};

}  // namespace velmoran
