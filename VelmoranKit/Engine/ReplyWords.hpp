#pragma once
// One language's texts for the reply prompt: its instructions, the rule for
// empty notes, the headings of the message and the notes, the answer label,
// what stands for empty notes, and three worked examples.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

struct ReplyWords {
    struct Example {
        std::string message;
        std::string points;  // the notes; empty for the empty-notes example
        std::string reply;
    };

    std::string instructions;
    std::string none;
    std::string received;
    std::string points;
    std::string cue;
    std::string empty;
    std::vector<Example> examples;

    // ja, zh, es, fr, de, pt, vi.
    static const std::map<std::string, ReplyWords, std::less<>>& all();
    // The entry for an exact code, or nullptr. (`for` is a keyword in C++.)
    static const ReplyWords* forLanguage(std::string_view language);
};

}  // namespace velmoran
