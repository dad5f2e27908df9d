#pragma once
// The system's on-device translator behind the kit's translator interface.
// It translates only between languages already installed on the device,
// never downloads one, and answers nothing (rather than failing) whenever it
// cannot translate within its time limit. `spoken` prepares a Korean chat
// line for translation: shorthand, laughter and crying jamo and an opening
// address by job title become plain words for the target language.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Intelligence/Translator.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"

namespace velmoran {

class AppleTranslator : public TextTranslator {
public:
    // What one translation may take.
    static constexpr platform::Clock::Duration limit = std::chrono::seconds(6);

    // The process's translator (platform::Translator::current(), read at each
    // use) unless `system` is given; the time limit runs on `clock`.
    explicit AppleTranslator(std::shared_ptr<platform::Translator> system = nullptr,
                             std::shared_ptr<platform::Clock> clock = platform::Clock::system());

    // The translation, or nothing: the pair not installed (or only to be had
    // by a download), the session failing, or the time limit passing. Throws
    // platform::Cancelled only when `token` has stopped.
    std::optional<std::string> translate(std::string_view text, std::string_view from, std::string_view to,
                                         std::stop_token token = {}) override;

    // A Korean chat line readied for translation into `to`; any other text,
    // or a target of "ko", comes back as it is.
    static std::string spoken(std::string_view text, std::string_view to);
    // The laughter word of a target language ("haha", "jaja", "笑").
    static std::string_view laughter(std::string_view to);

private:
    std::shared_ptr<platform::Translator> system_;
    std::shared_ptr<platform::Clock> clock_;
};

}  // namespace velmoran
