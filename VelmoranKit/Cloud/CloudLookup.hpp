#pragma once
// The live-data look-ups a tool box may offer (its `cloud` slot): which tool
// call a typed question asks for, and that call's answer.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "VelmoranKit/Cloud/CloudGrammar.hpp"
#include "VelmoranKit/Cloud/CloudRecords.hpp"

namespace velmoran {

class CloudLookup {
public:
    virtual ~CloudLookup() = default;

    // The tool call a typed question asks for, or nothing; by default the
    // question grammar's reading.
    virtual std::optional<CloudAsk> ask(std::string_view text) const { return CloudGrammar::read(text); }
    // The tool's answer. Throws what the look-up's service throws, and
    // platform::Cancelled once `stop` fires.
    virtual CloudAnswer look(const CloudAsk& ask, std::stop_token stop = {}) const = 0;

    // The answer as one line, or nothing when it makes none; errors of
    // `look` pass through.
    std::optional<std::string> line(const CloudAsk& ask, std::stop_token stop = {}) const;
};

}  // namespace velmoran
