#pragma once
// How the keys of the language in use become letters, chosen once from the
// language's facts and its layout when either changes, so that no key asks
// which language it is in: Hangul syllables, Vietnamese tone and shape keys,
// a script's own letter rule, or plain typing (where only a layout's dead
// keys or vowel joining edit what was typed).
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

namespace velmoran {

class LanguageLayout;

class LetterComposer {
public:
    enum class Kind { plain, hangul, vietnamese, script };

    // Plain typing without dead keys, for English words: what a model has
    // before its language is applied.
    LetterComposer() = default;
    // The composer of a language typed with `composing` on `layout`.
    static LetterComposer of(const LanguageInfo& info, LanguageInfo::Composing composing,
                             const LanguageLayout& layout);
    // The same, for the catalogue's code of a language.
    static LetterComposer of(std::string_view code, LanguageInfo::Composing composing, const LanguageLayout& layout);

    Kind kind() const { return kind_; }
    // Jamo keys build syllables with a `HangulComposer`; the word in progress
    // is no word the bar or the letter model reads.
    bool hangul() const { return kind_ == Kind::hangul; }
    // Words read as English reads them: letters and apostrophes make a word,
    // only ".,?!;:" end one, and the built-in English letter model weighs keys.
    bool englishWords() const { return englishWords_; }

    // The edit a typed key makes of the text before the caret, none when the
    // key goes in as it is. `composed` is the text right after a rule
    // swallowed a key; the rules that swallow keys read and replace it.
    std::optional<LetterEdit> edit(std::string_view before, std::string_view key,
                                   std::optional<std::string>& composed) const;
    // The edit the delete key makes where the script owns deletion, else none.
    std::optional<LetterEdit> deleteEdit(std::string_view before) const;
    // The edit that settles a pending letter form at a word end, else none.
    std::optional<LetterEdit> settled(std::string_view before) const;
    // The word being typed at the end of `text`, read the language's way.
    std::string currentWord(std::string_view text, const LanguageInfo& info) const;

private:
    using Rule = std::optional<LetterEdit> (*)(std::string_view before, std::string_view key);
    enum class Swallows { never, tibetan, cherokee };

    Kind kind_ = Kind::plain;
    LanguageInfo::Composing composing_ = LanguageInfo::Composing::none;
    Rule rule_ = nullptr;             // a script's own rule; none for the layout's dead keys
    Swallows swallows_ = Swallows::never;
    bool joinsVowels_ = false;        // the layout joins vowel signs (Indic scripts)
    bool ownsDelete_ = false;         // the script settles forms and owns deletion (Burmese)
    bool englishWords_ = true;
    std::string layout_;              // the layout id, for its dead keys
};

}  // namespace velmoran
