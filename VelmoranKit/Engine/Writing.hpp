#pragma once
// What a job hands a text model to write: instructions, worked examples and
// the request to answer now, with the limits of the answer.
#include <optional>
#include <string>
#include <vector>

namespace velmoran {

class Problem;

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

    // The package for one more try: each problem's instruction line ("- "
    // first) is added under the instructions, the ask becomes `another` when
    // there is one, and `retry` is set. The rejected answer is not shown to
    // the model, only what was wrong with it.
    Writing again(const std::string& after, const std::vector<Problem>& problems, bool korean) const;
    // The letters and digits, lower-cased, of the text handed over: the last
    // framed example ask followed by the ask. Tells whether an answer merely
    // recites what it was given.
    std::string draftKey() const;

    friend bool operator==(const Writing&, const Writing&) = default;
};

}  // namespace velmoran
