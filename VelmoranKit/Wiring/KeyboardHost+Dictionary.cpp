// The host dictionary the wrong-layout reader asks: the installed spell
// checker of each keyboard language, the same dictionaries the keyboard's
// word tools read. A dictionary still loading, or none at all, cannot tell,
// so the reader trusts it only once it answers.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/SystemLexicon.hpp"
#include "VelmoranKit/Wiring/KeyboardHost.hpp"

namespace velmoran {

namespace {

// What a lexicon says of a word: nothing while it has no dictionary to
// answer from. A beginning is known when some word of it begins so; that a
// beginning begins no word the index holds says little, since an index may
// lack the inflected forms its checker accepts.
std::optional<bool> knows(Lexicon& words, const std::string& word, bool whole) {
    if (dynamic_cast<NoLexicon*>(&words)) return std::nullopt;
    if (auto* system = dynamic_cast<SystemLexicon*>(&words); system && system->state() != SystemLexicon::State::ready)
        return std::nullopt;
    if (words.isWord(word)) return true;
    if (whole) return false;
    if (!words.completions(word).empty()) return true;
    return std::nullopt;
}

}  // namespace

void KeyboardHost::followDictionaries() {
    auto& held = *dictionaries_;
    std::map<std::string, std::shared_ptr<Lexicon>> now;
    for (const auto& language : model_->languages()) {
        if (now.contains(language.code)) continue;
        const auto kept = held.find(language.code);
        // The host's word source: the installed dictionaries are waited for
        // there, so no word is weighed before its dictionary can answer and
        // no load outlives the settings that asked for it.
        now[language.code] = kept != held.end() ? kept->second : lexicon_(language);
    }
    held = std::move(now);
}

void KeyboardHost::askDictionaries() {
    std::weak_ptr<const std::map<std::string, std::shared_ptr<Lexicon>>> dictionaries = dictionaries_;
    model_->connect({.knowsWord = [dictionaries](const std::string& word, const KeyboardLanguage& language,
                                                 bool whole) -> std::optional<bool> {
        const auto all = dictionaries.lock();
        if (!all) return std::nullopt;
        const auto found = all->find(language.code);
        if (found == all->end() || !found->second) return std::nullopt;
        return knows(*found->second, word, whole);
    }});
}

bool KeyboardHost::dictionaryLoading() const {
    for (const auto& [code, words] : *dictionaries_) {
        const auto* system = dynamic_cast<const SystemLexicon*>(words.get());
        if (system && system->state() == SystemLexicon::State::loading) return true;
    }
    return false;
}

}  // namespace velmoran
