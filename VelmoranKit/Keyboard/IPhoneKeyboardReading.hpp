#pragma once
// What a screenshot of the phone's own keyboard settings says about seven of
// its switches. Each row stands for one of the keyboard's own settings, so a
// reading can be compared with them and applied. ("IPhone" names the phone.)
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace velmoran {

class KeyboardSettings;

enum class IPhoneKeyboardRow {
    autoCapitalization,
    periodShortcut,
    autoCorrection,
    predictiveText,
    characterPreview,
    haptics,
    sound,
};
inline constexpr IPhoneKeyboardRow allIPhoneKeyboardRows[] = {
    IPhoneKeyboardRow::autoCapitalization, IPhoneKeyboardRow::periodShortcut, IPhoneKeyboardRow::autoCorrection,
    IPhoneKeyboardRow::predictiveText,     IPhoneKeyboardRow::characterPreview, IPhoneKeyboardRow::haptics,
    IPhoneKeyboardRow::sound};
std::string_view rawValue(IPhoneKeyboardRow row);
std::optional<IPhoneKeyboardRow> fromIPhoneKeyboardRowRaw(std::string_view raw);
// The row's setting now, with the settings' own defaults.
bool isOn(IPhoneKeyboardRow row, const KeyboardSettings& settings);
// Stores the value under the row's settings key ("keySounds" for sound).
void set(IPhoneKeyboardRow row, bool value, const KeyboardSettings& settings);
void to_json(nlohmann::json& j, IPhoneKeyboardRow row);
void from_json(const nlohmann::json& j, IPhoneKeyboardRow& row);

class IPhoneKeyboardReading {
public:
    std::map<IPhoneKeyboardRow, bool> on;
    std::set<IPhoneKeyboardRow> unsure;

    IPhoneKeyboardReading() = default;
    IPhoneKeyboardReading(std::map<IPhoneKeyboardRow, bool> on, std::set<IPhoneKeyboardRow> unsure)
        : on(std::move(on)), unsure(std::move(unsure)) {}

    // Merges another screenshot's reading: a row two readings disagree on
    // stays undecided for good.
    void add(const IPhoneKeyboardReading& other);

    friend bool operator==(const IPhoneKeyboardReading&, const IPhoneKeyboardReading&) = default;

private:
    std::set<IPhoneKeyboardRow> conflicts_;
};

}  // namespace velmoran
