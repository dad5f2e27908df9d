/*
 * Makes the copy of a trace that goes into history and converts traces to and from JSON. kept caps
 * the step count and text lengths through HistoryGuard. For a mail run it also gives mail steps a
 * fixed title and drops every detail and the thinking. The JSON form needs steps and thinking, and
 * it writes the two times only when they are set.
 */
#include "VelmoranKit/Records/RunTrace.hpp"

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Records/HistoryGuard.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

constexpr std::size_t stepsKept = 24;
constexpr std::size_t titleKept = 160;
constexpr std::size_t detailKept = 60;
constexpr std::size_t thinkingKept = 1200;

bool isMail(std::string_view id) { return id == "gmail" || id == "mail"; }

}  // namespace

RunTrace RunTrace::kept(bool mail) const {
    RunTrace copy;
    copy.began = began;
    copy.ended = ended;
    // Only the first 24 steps are kept, in order.
    for (std::size_t i = 0; i < steps.size() && i < stepsKept; ++i) {
        RunStep step = steps[i];
        // A mail app step or a direct part of one gets a fixed title before the length cap.
        if (mail && (isMail(step.id) || (step.parent && isMail(*step.parent)))) step.title = Words::shown("Looking in your mail");
        step.title = HistoryGuard::kept(step.title, titleKept);
        if (mail) {
            // With mail set, every step loses its detail, not only the mail steps.
            step.detail.reset();
        } else if (step.detail) {
            step.detail = HistoryGuard::kept(*step.detail, detailKept);
        }
        copy.steps.push_back(std::move(step));
    }
    copy.thinking = mail ? std::string() : HistoryGuard::kept(thinking, thinkingKept);
    return copy;
}

void to_json(nlohmann::json& json, const RunTrace& trace) {
    json = nlohmann::json::object();
    json["steps"] = trace.steps;
    json["thinking"] = trace.thinking;
    if (trace.began) json["began"] = trace.began->secondsSince2001;
    if (trace.ended) json["ended"] = trace.ended->secondsSince2001;
}

void from_json(const nlohmann::json& json, RunTrace& trace) {
    // at throws nlohmann's out_of_range when steps or thinking is missing; a wrong type gets the
    // type error below.
    const auto& steps = json.at("steps");
    const auto& thinking = json.at("thinking");
    if (!steps.is_array() || !thinking.is_string()) throw nlohmann::json::type_error::create(302, "a run trace needs steps and thinking", &json);
    trace.steps = steps.get<std::vector<RunStep>>();
    trace.thinking = thinking.get<std::string>();
    const auto date = [&json](const char* key) -> std::optional<platform::Date> {
        auto it = json.find(key);
        // began and ended are optional: absent or null both read as unset.
        if (it == json.end() || it->is_null()) return std::nullopt;
        if (!it->is_number()) throw nlohmann::json::type_error::create(302, std::string(key) + " is not a date", &json);
        return platform::Date{it->get<double>()};
    };
    trace.began = date("began");
    trace.ended = date("ended");
}

}  // namespace velmoran
