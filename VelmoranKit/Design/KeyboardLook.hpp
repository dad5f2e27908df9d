#pragma once
// How key captions look and what a pressed key and the bar offer, as the
// host sets them from the user's settings and hands them down the view tree.
// Assigning the value a property already holds tells nobody.
#include <memory>
#include <string_view>

#include "Platform/Runtime/Observers.hpp"
#include "Platform/UI/Env.hpp"
#include "VelmoranKit/Skills/SettingEnums.hpp"

namespace velmoran {

class KeyboardLook {
public:
    KeyboardLook() = default;
    KeyboardLook(const KeyboardLook&) = delete;
    KeyboardLook& operator=(const KeyboardLook&) = delete;

    KeyLabelWeight labelWeight() const { return labelWeight_; }
    bool alwaysUppercase() const { return alwaysUppercase_; }
    bool characterPreview() const { return characterPreview_; }
    bool predictiveText() const { return predictiveText_; }
    void setLabelWeight(KeyLabelWeight value) { put(labelWeight_, value, "labelWeight"); }
    void setAlwaysUppercase(bool value) { put(alwaysUppercase_, value, "alwaysUppercase"); }
    void setCharacterPreview(bool value) { put(characterPreview_, value, "characterPreview"); }
    void setPredictiveText(bool value) { put(predictiveText_, value, "predictiveText"); }

    platform::Observers& observers() { return observers_; }

private:
    template <class T>
    void put(T& field, T value, std::string_view name) {
        if (field == value) return;
        field = value;
        observers_.tell(name);
    }

    KeyLabelWeight labelWeight_ = KeyLabelWeight::regular;
    bool alwaysUppercase_ = false;
    bool characterPreview_ = false;
    bool predictiveText_ = true;
    platform::Observers observers_;
};

inline const platform::ui::EnvKey<std::shared_ptr<KeyboardLook>> keyboardLook{"keyboardLook",
                                                                              std::make_shared<KeyboardLook>()};

}  // namespace velmoran
