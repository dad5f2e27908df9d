/*
 * decode turns each streamed line into a Line record, and read folds that record into the running
 * text or the done summary, or throws for an error. A line that fails to parse, isn't an object,
 * or has a mistyped field decodes to nothing and is ignored.
 */
#include "VelmoranKit/Cloud/NDJSONAnswer.hpp"

#include <map>

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Cloud/CloudFailure.hpp"

namespace velmoran {

using nlohmann::json;

namespace {

struct Line {
    std::optional<std::string> t;
    std::optional<bool> done;
    std::optional<CloudAnswer::Spent> credits;
    std::optional<std::string> model;
    std::optional<std::map<std::string, std::string>> error;
};

std::optional<Line> decode(std::string_view text) {
    // Parses without exceptions; a discarded result marks malformed text.
    const json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    try {
        Line line;
        line.t = CloudJson::optionalText(j, "t");
        line.done = CloudJson::optionalBoolean(j, "done");
        if (const auto found = j.find("credits"); found != j.end() && !found->is_null()) {
            CloudJson::object(*found);
            line.credits = CloudAnswer::Spent{CloudJson::integer(*found, "used"), CloudJson::integer(*found, "left")};
        }
        line.model = CloudJson::optionalText(j, "model");
        if (const auto found = j.find("error"); found != j.end() && !found->is_null()) {
            CloudJson::object(*found);
            std::map<std::string, std::string> error;
            for (const auto& [key, value] : found->items()) {
                // A non-string error value rejects the whole line, so it is skipped rather than
                // thrown.
                if (!value.is_string()) return std::nullopt;
                error.emplace(key, value.get<std::string>());
            }
            line.error = std::move(error);
        }
        return line;
    } catch (const CloudDecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

const std::string* NDJSONAnswer::read(std::string_view text) {
    if (text.empty()) return nullptr;
    const auto line = decode(text);
    if (!line) return nullptr;
    // A line with text returns at once: any done or error fields on that same line are ignored.
    if (line->t) {
        text_ += *line->t;
        return &text_;
    }
    // A later done line replaces an earlier summary; without credits, left and used keep
    // CloudDone's defaults.
    if (line->done.value_or(false)) {
        CloudDone done;
        if (line->credits) {
            done.left = line->credits->left;
            done.used = line->credits->used;
        }
        done.model = line->model;
        done_ = std::move(done);
    }
    if (line->error) {
        const auto code = line->error->find("code");
        // An error object without a code still fails, with the code "error".
        throw CloudFailure::failed(code != line->error->end() ? code->second : "error");
    }
    return nullptr;
}

std::pair<std::string, CloudDone> NDJSONAnswer::finished() const {
    if (!done_ || text_.empty()) throw CloudFailure::failed("cut off");
    return {text_, *done_};
}

}  // namespace velmoran
