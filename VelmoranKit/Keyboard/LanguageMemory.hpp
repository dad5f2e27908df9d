#pragma once
// Which keyboard language was last in use and which were used recently, in
// a defaults suite the host gives; and the languages to offer.
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Defaults.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

class KeyboardSettings;

class LanguageMemory {
public:
    static constexpr std::size_t recentLimit = 6;

    explicit LanguageMemory(std::shared_ptr<platform::Defaults> defaults) : defaults_(std::move(defaults)) {}

    // The stored language ("korean" and "english" read as "ko" and "en"), or none.
    std::optional<KeyboardLanguage> language() const;
    // The stored recent languages in stored order; empty when none or not a list of texts.
    std::vector<KeyboardLanguage> recent() const;
    // Stores the language and the first six recent languages.
    void save(const KeyboardLanguage& language, const std::vector<KeyboardLanguage>& recent);
    // The languages to offer: the typed languages, with Korean added when the
    // stored language is the word "korean" and the user chose no languages.
    std::vector<KeyboardLanguage> languages(const KeyboardSettings& settings) const;

private:
    std::shared_ptr<platform::Defaults> defaults_;
};

}  // namespace velmoran
