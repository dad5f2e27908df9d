// The keyboard model's side of the suggestion bar: the field read for the
// word being typed, the next-word key, a typed snippet shortcut and the
// draft flag; keeping the typed word, using a suggestion and pasting.
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/Autocorrector.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/KeyboardModel.hpp"
#include "VelmoranKit/Keyboard/TouchEngine.hpp"
#include "VelmoranKit/Records/SnippetFill.hpp"

namespace velmoran {
namespace {

bool isEnglishWordByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\''; }

// More than two words, split at white space.
bool threeWords(std::string_view text) {
    int pieces = 0;
    bool inWord = false;
    for (const char32_t c : platform::toUtf32(text)) {
        if (platform::isWhitespaceOrNewline(c)) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            if (++pieces > 2) return true;
        }
    }
    return false;
}

}  // namespace

void KeyboardModel::readForBar() {
    const std::string before = pen_ ? pen_->documentContextBeforeInput().value_or("") : std::string();
    const auto w = word(before);
    if (w != barWord_) setBarWord(w);
    std::optional<std::string> after;
    if (w) {
        // Typing a word retires the paste chip for that copy.
        if (pasteOffer_) dropPaste();
    } else {
        after = readAfter(before);
    }
    if (after != barAfter_) setBarAfter(after);
    std::shared_ptr<const SnippetHit> hit;
    if (snippets_ && !snippets_->isEmpty()) {
        if (auto snippet = snippets_->match(before)) {
            const auto n = platform::characterCount(snippet->shortcut);
            hit = std::make_shared<const SnippetHit>(
                SnippetHit{*snippet, std::string(platform::suffixCharacters(before, n))});
        }
    }
    const bool same = hit && snippetHit_ ? *hit == *snippetHit_ : hit == snippetHit_;
    if (!same) setSnippetHit(std::move(hit));
    const bool draft = threeWords(before);
    if (draft != hasDraft_) setHasDraft(draft);
}

std::optional<std::string> KeyboardModel::word(const std::string& before) {
    if (before.empty() || (pen_ && pen_->hasSelection())) return std::nullopt;
    const auto last = platform::toUtf32(platform::suffixCharacters(before, 1));
    if (!last.empty() && platform::isWhitespaceOrNewline(last.front())) return std::nullopt;
    const KeyboardLanguage in = wordLanguage();
    if (in.code == "ko") {
        if (!koreanWords_) prepareKoreanWords();
        auto korean = LanguageInfo::koreanWord(before);
        if (korean.empty()) return std::nullopt;
        return korean;
    }
    if (!info_.spaces && in == language_) {
        if (barPicked_ && before.ends_with(*barPicked_)) return std::nullopt;
        return typedEnd(before);
    }
    if (in.code != "en") {
        auto current = currentWord();
        if (current.empty()) return std::nullopt;
        return current;
    }
    std::size_t start = before.size();
    while (start > 0) {
        const char c = before[start - 1];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Any character beyond ASCII ends the match, white space or not.
            const auto scalars = platform::toUtf32(std::string_view(before).substr(0, start));
            const char32_t s = scalars.empty() ? U'\0' : scalars.back();
            if (platform::isWhitespaceOrNewline(s)) break;
            return std::nullopt;
        }
        if (!isEnglishWordByte(c)) {
            // Another white space of ASCII (vertical tab, form feed) ends the word.
            if (c == '\v' || c == '\f') break;
            return std::nullopt;
        }
        --start;
    }
    if (start == before.size()) return std::nullopt;
    return before.substr(start);
}

void KeyboardModel::keepTyped() {
    if (auto engine = touches()) engine->settle(*this);
    syncField();
    const bool pending = crossing_ && !crossing_->done;
    if (pending && (!crossing_->after.empty() || overSelection())) {
        crossoverKept();
        return;
    }
    if (!crossing_ && wordLanguage().code == "ko") {
        composer_.commit();
        return;
    }
    const std::string w = currentWord();
    if (w.empty() && !crossing_) return;
    if (overSelection()) return;
    endSyllable();
    wordEnded();
    if (!w.empty()) {
        if (auto fix = fixer()) fix->keep.insert(platform::lowercased(w));
    }
    crossoverKept();
    if (info_.spaces && pen_) pen_->insertText(" ");
    setSoftSpace(info_.spaces);
    setLastCorrection(std::nullopt);
    autoShift(false);
}

void KeyboardModel::useSuggestion(const std::string& word, bool space) {
    if (auto engine = touches()) engine->settle(*this);
    syncField();
    if (!pen_) return;
    endSyllable();
    if (pen_->hasSelection()) pen_->deleteBackward();
    settleCrossing(true);
    crossover_->end();
    const bool korean = wordLanguage().code == "ko";
    std::string typed;
    if (korean)
        typed = LanguageInfo::koreanWord(pen_->documentContextBeforeInput().value_or(""));
    else if (info_.spaces)
        typed = currentWord();
    else
        typed = barWord_.value_or("");
    pen_->takeBack(typed);
    setBarPicked(info_.spaces ? std::nullopt : std::optional<std::string>(word));
    const bool spaced = space && !korean && info_.spaces;
    pen_->insertText(spaced ? word + " " : word);
    wordEnded();
    setSoftSpace(spaced);
    setLastCorrection(std::nullopt);
    autoShift(false);
}

void KeyboardModel::paste(const std::string& text) {
    // Presses still pending are typed first, so the paste lands after them.
    if (auto engine = touches()) engine->settle(*this);
    if (pen_) pen_->insertText(text);
    fieldEdited();
}

}  // namespace velmoran
