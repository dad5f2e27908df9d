#pragma once
// What a short message is for: asking, apologising, thanking, telling a
// fact... read by rules, in Korean, English or a few cues of other languages.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace velmoran {

enum class MessageAim {
    question,
    request,
    sorry,
    notice,
    thanks,
    sent,
    review,
    joy,
    hard,
    meet,
    way,
    wish,
    grief,
    ok,
    view,
};

// The case names.
std::string_view rawValue(MessageAim aim);
std::optional<MessageAim> fromMessageAimRaw(std::string_view raw);

namespace MessageAims {

inline constexpr std::array<MessageAim, 15> allCases{
    MessageAim::question, MessageAim::request, MessageAim::sorry, MessageAim::notice, MessageAim::thanks,
    MessageAim::sent,     MessageAim::review,  MessageAim::joy,   MessageAim::hard,   MessageAim::meet,
    MessageAim::way,      MessageAim::wish,    MessageAim::grief, MessageAim::ok,     MessageAim::view};

// The aims of a message, in the order they are tested; never empty. Korean
// ("ko") and English ("en") have tables of their own, every other language
// shares a few cues.
std::vector<MessageAim> of(std::string_view text, std::string_view language);

}  // namespace MessageAims

}  // namespace velmoran
