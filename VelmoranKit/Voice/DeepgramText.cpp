/*
 * Turns the relay's JSON result messages into a running transcript. readResult decodes one message
 * strictly into its first alternative's trimmed text, its finality and its timing, and take folds
 * that into the finals, the joined settled text and the interim part under the lock. The readers
 * copy state under the same lock, and withInterim expects its caller to hold it already.
 */
#include "VelmoranKit/Voice/DeepgramText.hpp"

#include <algorithm>
#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Strings.hpp"

namespace velmoran {

namespace {

using nlohmann::json;

// A member as a strict decoder reads it: missing or null is none, any
// other type than the wanted one spoils the whole message.
struct Member {
    const json* value = nullptr;
    bool spoilt = false;
};

// is names a json type predicate such as is_string; an absent or null member gives an empty
// Member, and a present value that fails the predicate gives a spoilt one.
Member member(const json& object, const char* name, bool (json::*is)() const noexcept) {
    auto found = object.find(name);
    if (found == object.end() || found->is_null()) return {};
    if (!((*found).*is)()) return {nullptr, true};
    return {&*found, false};
}

struct Result {
    std::string words;
    bool final = false;
    std::optional<double> start, duration;
};

// The message's first transcript; none for a message that does not decode,
// is not a result, or has no alternatives.
std::optional<Result> readResult(std::string_view message) {
    // Parsing without exceptions turns malformed input into a discarded value, so a bad message
    // yields none instead of throwing.
    json root = json::parse(message, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    auto type = member(root, "type", &json::is_string);
    auto channel = member(root, "channel", &json::is_object);
    auto final = member(root, "is_final", &json::is_boolean);
    auto start = member(root, "start", &json::is_number);
    auto duration = member(root, "duration", &json::is_number);
    if (type.spoilt || channel.spoilt || final.spoilt || start.spoilt || duration.spoilt) return std::nullopt;
    std::optional<std::string> first;
    if (channel.value) {
        auto alternatives = member(*channel.value, "alternatives", &json::is_array);
        if (!alternatives.value) return std::nullopt;  // required inside a channel
        for (const auto& alternative : *alternatives.value) {
            // Every alternative must be an object with a string transcript, even past the first,
            // or the whole message is rejected; only the first one's text is kept.
            if (!alternative.is_object()) return std::nullopt;
            auto transcript = member(alternative, "transcript", &json::is_string);
            if (!transcript.value) return std::nullopt;
            if (!first) first = transcript.value->get<std::string>();
        }
    }
    // A result without a channel has no first transcript and is dropped below.
    if (!type.value || type.value->get_ref<const std::string&>() != "Results") return std::nullopt;
    if (!first) return std::nullopt;
    Result result;
    result.words = std::string(platform::trimWhitespace(*first));
    // A missing is_final counts as interim.
    result.final = final.value && final.value->get<bool>();
    if (start.value) result.start = start.value->get<double>();
    if (duration.value) result.duration = duration.value->get<double>();
    return result;
}

}  // namespace

std::optional<VoiceTranscript> DeepgramText::take(std::string_view message) {
    auto result = readResult(message);
    if (!result) return std::nullopt;
    std::lock_guard guard(lock_);
    if (result->final) {
        if (!result->words.empty()) {
            // Empty final words add nothing, so the joiner stands only between non-empty finals
            // and finals never holds an empty string.
            if (!settled_.empty()) settled_ += joiner_;
            settled_ += result->words;
            parts_.finals.push_back(std::move(result->words));
        }
        // Any final, even an empty one, replaces the interim part.
        parts_.interim.clear();
        if (result->start && result->duration) {
            // A final at start 2.5 with duration 1.25 reaches 3.75; max keeps a later message with
            // a smaller end from lowering it.
            parts_.settledUntil = std::max(parts_.settledUntil, *result->start + *result->duration);
        }
    } else {
        parts_.interim = std::move(result->words);
    }
    return VoiceTranscript(withInterim(), false, settled_);
}

std::string DeepgramText::withInterim() const {
    // The joiner goes in only when both the settled text and the interim part are non-empty.
    if (parts_.interim.empty()) return settled_;
    if (settled_.empty()) return parts_.interim;
    std::string out;
    out.reserve(settled_.size() + joiner_.size() + parts_.interim.size());
    out += settled_;
    out += joiner_;
    out += parts_.interim;
    return out;
}

std::string DeepgramText::settled() const {
    std::lock_guard guard(lock_);
    return settled_;
}

double DeepgramText::settledUntil() const {
    std::lock_guard guard(lock_);
    return parts_.settledUntil;
}

DeepgramText::Parts DeepgramText::parts() const {
    std::lock_guard guard(lock_);
    // Copying under the lock gives finals, interim and settledUntil taken at the same moment.
    return parts_;
}

std::string DeepgramText::whole() const {
    std::lock_guard guard(lock_);
    return withInterim();
}

}  // namespace velmoran
