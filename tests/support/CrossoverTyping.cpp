/*
 * Builds and caches crossover tongues for shipped layouts, and turns words into presses at the
 * middle of each key's place. shippedTongue makes one tongue per language code behind a static
 * mutex, so the references it hands out stay valid for the whole process. placeIndex finds a key
 * by id with a linear scan and throws when there is none; placeOf, pressAt and typing all go
 * through it.
 */
#include "tests/support/CrossoverTyping.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"

namespace velmoran::testing {

const CrossoverTongue& shippedTongue(const std::string& code) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CrossoverTongue>> made;
    std::lock_guard lock(mutex);
    // operator[] inserts an empty slot the first time a code is used. The unique_ptr keeps each
    // tongue's address fixed as the map grows. If building throws, the slot stays empty and a
    // later call tries again.
    auto& slot = made[code];
    if (!slot) {
        const auto layout =
            LanguageCatalog::layout(LanguageCatalog::info(code)->layouts.front(), CurrencyKeys::dollar());
        slot = std::make_unique<CrossoverTongue>(KeyboardLanguage{code}, layout, 393, false, false, std::nullopt);
    }
    return *slot;
}

const CrossoverTongue::Place& placeOf(const CrossoverTongue& on, std::string_view id) {
    return on.places[static_cast<std::size_t>(placeIndex(on, id))];
}

int placeIndex(const CrossoverTongue& on, std::string_view id) {
    for (std::size_t i = 0; i < on.places.size(); ++i)
        if (on.places[i].id == id) return static_cast<int>(i);
    throw std::runtime_error("no key " + std::string(id));
}

CrossoverPress pressAt(const CrossoverTongue& on, std::string_view id, CrossoverPress::Shift shift) {
    using Kind = CrossoverTongue::Place::Kind;
    const auto& place = placeOf(on, id);
    CrossoverPress press;
    // Places of kind shift and deleteKey map to their own press kinds; every other place kind is
    // pressed as a letter.
    press.kind = place.kind == Kind::shift       ? CrossoverPress::Kind::shift
                 : place.kind == Kind::deleteKey ? CrossoverPress::Kind::deleteKey
                                                 : CrossoverPress::Kind::letter;
    press.point = place.middle;
    // Only letter presses carry key and text, both set to the id, so pressAt(on, "a") gives key
    // "a" and text "a".
    if (press.kind == CrossoverPress::Kind::letter) press.key = press.text = std::string(id);
    press.shift = shift;
    return press;
}

std::vector<CrossoverPress> typing(const std::string& word, const std::string& on) {
    std::vector<CrossoverPress> presses;
    // Each character of the word is used as a key id, so each one needs a place on the tongue or
    // placeIndex throws.
    for (const auto c : platform::characters(word)) presses.push_back(pressAt(shippedTongue(on), c));
    return presses;
}

CrossoverPress markPress(const std::string& text) {
    CrossoverPress press;
    // A mark press leaves point and shift at their defaults and carries only the text, as both key
    // and text.
    press.kind = CrossoverPress::Kind::mark;
    press.key = press.text = text;
    return press;
}

}  // namespace velmoran::testing
