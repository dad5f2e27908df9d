/*
 * Maps each of the seven keyboard rows to its raw name, from that name back to the row, and to the
 * matching getter and setter of KeyboardSettings; JSON reads and writes a row as its raw name. add
 * folds several screenshots' readings into one and keeps, in the private conflicts_ set, every row
 * two of them disagreed on, so that no later reading can decide it; conflicts_ also takes part in
 * the defaulted equality.
 */
#include "VelmoranKit/Keyboard/IPhoneKeyboardReading.hpp"

#include "Platform/Foundation/Json.hpp"

#include "VelmoranKit/Skills/KeyboardSettings.hpp"

namespace velmoran {

std::string_view rawValue(IPhoneKeyboardRow row) {
    switch (row) {
        case IPhoneKeyboardRow::autoCapitalization: return "autoCapitalization";
        case IPhoneKeyboardRow::periodShortcut: return "periodShortcut";
        case IPhoneKeyboardRow::autoCorrection: return "autoCorrection";
        case IPhoneKeyboardRow::predictiveText: return "predictiveText";
        case IPhoneKeyboardRow::characterPreview: return "characterPreview";
        case IPhoneKeyboardRow::haptics: return "haptics";
        case IPhoneKeyboardRow::sound: return "sound";
    }
    // Reached only for a value outside the enumerators, which then reads as "sound".
    return "sound";
}

// A linear search through all seven rows; an unknown or empty name gives none.
std::optional<IPhoneKeyboardRow> fromIPhoneKeyboardRowRaw(std::string_view raw) {
    for (auto row : allIPhoneKeyboardRows)
        if (rawValue(row) == raw) return row;
    return std::nullopt;
}

bool isOn(IPhoneKeyboardRow row, const KeyboardSettings& settings) {
    switch (row) {
        case IPhoneKeyboardRow::autoCapitalization: return settings.autoCapitalize();
        case IPhoneKeyboardRow::periodShortcut: return settings.periodShortcut();
        case IPhoneKeyboardRow::autoCorrection: return settings.autocorrect();
        case IPhoneKeyboardRow::predictiveText: return settings.predictiveText();
        case IPhoneKeyboardRow::characterPreview: return settings.characterPreview();
        case IPhoneKeyboardRow::haptics: return settings.haptics();
        case IPhoneKeyboardRow::sound: return settings.keySounds();
    }
    // A value outside the enumerators reads as off.
    return false;
}

void set(IPhoneKeyboardRow row, bool value, const KeyboardSettings& settings) {
    switch (row) {
        case IPhoneKeyboardRow::autoCapitalization: settings.setAutoCapitalize(value); return;
        case IPhoneKeyboardRow::periodShortcut: settings.setPeriodShortcut(value); return;
        case IPhoneKeyboardRow::autoCorrection: settings.setAutocorrect(value); return;
        case IPhoneKeyboardRow::predictiveText: settings.setPredictiveText(value); return;
        case IPhoneKeyboardRow::characterPreview: settings.setCharacterPreview(value); return;
        case IPhoneKeyboardRow::haptics: settings.setHaptics(value); return;
        case IPhoneKeyboardRow::sound: settings.setKeySounds(value); return;
    }
}

void to_json(nlohmann::json& j, IPhoneKeyboardRow row) { j = std::string(rawValue(row)); }

// A non-string value throws from get; an unknown name throws other_error 501 with the dumped
// value.
void from_json(const nlohmann::json& j, IPhoneKeyboardRow& row) {
    const auto found = fromIPhoneKeyboardRowRaw(j.get<std::string>());
    if (!found) throw nlohmann::json::other_error::create(501, "no keyboard settings row: " + j.dump(), &j);
    row = *found;
}

void IPhoneKeyboardReading::add(const IPhoneKeyboardReading& other) {
    // Rows the other reading is unsure of add doubt only where this reading has no value of its
    // own.
    for (auto row : other.unsure)
        if (!on.contains(row)) unsure.insert(row);
    // Example: this reading has sound on and the other has it off, so sound leaves on, becomes
    // unsure and enters conflicts_; a third reading with sound on is then skipped by the
    // conflicts_ check, and sound stays unsure.
    for (const auto& [row, value] : other.on) {
        if (auto mine = on.find(row); mine != on.end() && mine->second != value) {
            on.erase(mine);
            unsure.insert(row);
        } else if (!conflicts_.contains(row)) {
            on[row] = value;
            unsure.erase(row);
        }
        // Covers both a fresh disagreement and a row already in conflict that the branch above
        // skipped.
        if (!on.contains(row)) conflicts_.insert(row);
    }
}

}  // namespace velmoran
