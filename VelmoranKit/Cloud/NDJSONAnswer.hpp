#pragma once
// Reads a streamed completion one line at a time: the text written so far,
// the summary of the done line, and an error line as a CloudFailure.
// Malformed lines are skipped. Belongs to the one task reading the stream.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VelmoranKit/Cloud/CloudRecords.hpp"

namespace velmoran {

class NDJSONAnswer {
public:
    // The whole text so far when the line carried a piece of text (valid
    // until the next read), else nullptr: handing it over costs no copy, so
    // a long completion stays linear. Throws CloudFailure for an error line.
    const std::string* read(std::string_view line);
    // The text and the summary once the body has ended; failed("cut off")
    // without a done line or without text.
    std::pair<std::string, CloudDone> finished() const;

    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::optional<CloudDone> done_;
};

}  // namespace velmoran
