/*
 * Chooses, once per language and layout, how typed keys become letters, then routes every key
 * through that choice. A Hangul composing style wins first; after it, the code selects Vietnamese
 * or a script's own static rule, and any other code is plain typing. In plain typing, `edit` falls
 * to the layout's vowel joining or its dead keys. Burmese also owns deletion and word-end
 * settling, and Tibetan, Dzongkha and Cherokee track a swallowed key through the caller's
 * `composed` text.
 */
#include "VelmoranKit/Keyboard/LetterComposer.hpp"

#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/TypingPredictor.hpp"
#include "VelmoranKit/Keyboard/Vietnamese.hpp"

namespace velmoran {

LetterComposer LetterComposer::of(const LanguageInfo& info, LanguageInfo::Composing composing,
                                  const LanguageLayout& layout) {
    return of(info.code, composing, layout);
}

LetterComposer LetterComposer::of(std::string_view code, LanguageInfo::Composing composing,
                                  const LanguageLayout& layout) {
    LetterComposer made;
    made.composing_ = composing;
    made.joinsVowels_ = layout.joinsVowels();
    made.layout_ = layout.id();
    // The catalogue's codes name the scripts whose rules are their own; the
    // choice is made here once, not at every key.
    made.englishWords_ = code == "en";
    // Composing is tested before the code, so a Hangul style decides the kind whatever the code
    // is.
    if (composing == LanguageInfo::Composing::hangul) {
        made.kind_ = Kind::hangul;
    } else if (code == "vi") {
        made.kind_ = Kind::vietnamese;
    } else if (code == "my") {
        made.kind_ = Kind::script;
        made.rule_ = &Burmese::edit;
        made.ownsDelete_ = true;
    } else if (code == "am") {
        made.kind_ = Kind::script;
        made.rule_ = &Amharic::edit;
    } else if (code == "bo" || code == "dz") {
        made.kind_ = Kind::script;
        made.rule_ = &Tibetan::edit;
        made.swallows_ = Swallows::tibetan;
    } else if (code == "chr") {
        made.kind_ = Kind::script;
        made.rule_ = &Cherokee::edit;
        made.swallows_ = Swallows::cherokee;
    } else if (code == "ff-Adlm") {
        made.kind_ = Kind::script;
        made.rule_ = &Adlam::edit;
    } else if (code == "si") {
        made.kind_ = Kind::script;
        made.rule_ = &Sinhala::edit;
    } else if (code == "mni") {
        made.kind_ = Kind::script;
        made.rule_ = &Manipuri::edit;
    } else if (code == "ug") {
        made.kind_ = Kind::script;
        made.rule_ = &Uyghur::edit;
    }
    return made;
}

// Vietnamese goes first and never touches `composed`. Next come the scripts that swallow keys,
// then any other script rule, then vowel joining, and last the layout's dead keys.
std::optional<LetterEdit> LetterComposer::edit(std::string_view before, std::string_view key,
                                               std::optional<std::string>& composed) const {
    if (kind_ == Kind::vietnamese) return Vietnamese::edit(before, key, composing_);
    if (swallows_ != Swallows::never) {
        // After a key was swallowed into this very text, the next key is
        // not combined with it again.
        if (composed && *composed == before) return std::nullopt;
        // `rule_` is always set here, because every branch that sets `swallows_` also sets a rule.
        auto made = rule_(before, key);
        // A result with nothing replaced and nothing inserted is a swallowed key, so `composed`
        // remembers the text. For example, swallowing after "ab" stores "ab", and the next key
        // still after "ab" returns none and goes in as typed. Any other result clears it.
        composed = made && made->replacing.empty() && made->insert.empty() ? std::optional<std::string>(before)
                                                                          : std::nullopt;
        return made;
    }
    if (rule_) return rule_(before, key);
    if (joinsVowels_) return Indic::edit(before, key);
    return AccentKeys::edit(before, key, layout_);
}

std::optional<LetterEdit> LetterComposer::deleteEdit(std::string_view before) const {
    // Only Burmese sets `ownsDelete_`, so every other language gives none.
    if (!ownsDelete_) return std::nullopt;
    return Burmese::deleteEdit(before);
}

std::optional<LetterEdit> LetterComposer::settled(std::string_view before) const {
    if (!ownsDelete_) return std::nullopt;
    return Burmese::settled(before);
}

std::string LetterComposer::currentWord(std::string_view text, const LanguageInfo& info) const {
    // English uses the predictor's reading of the word; every other language uses its own
    // catalogue rule.
    return englishWords_ ? TypingPredictor::currentWord(text) : info.currentWord(text);
}

}  // namespace velmoran
