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

// Only ASCII letters and the apostrophe pass. Every byte of a multi-byte UTF-8 character is 0x80
// or above, so none of them passes here; `word` handles those bytes on its own before calling
// this.
bool isEnglishWordByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\''; }

// More than two words, split at white space.
bool threeWords(std::string_view text) {
    // Counts runs of non-white characters and returns as soon as a third run begins. "a b" gives
    // false, and "a b c" returns true at the c. Leading or trailing white space never adds a
    // piece.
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

// Reads the text before the cursor once and derives four bar values from it: the word, the text
// after, the snippet hit and the draft flag. Each setter is called only when the new value differs
// from the stored one.
void KeyboardModel::readForBar() {
    // With no pen the text is empty. That gives no word, a snippet miss and no draft.
    const std::string before = field_.pen ? field_.pen->documentContextBeforeInput().value_or("") : std::string();
    const auto w = word(before);
    if (w != bar_.barWord) setBarWord(w);
    std::optional<std::string> after;
    if (w) {
        // Typing a word retires the paste chip for that copy.
        if (paste_.pasteOffer) dropPaste();
    } else {
        // The text after is read only when no word is being typed. Otherwise it stays empty, which
        // clears any stored value.
        after = readAfter(before);
    }
    if (after != bar_.barAfter) setBarAfter(after);
    std::shared_ptr<const SnippetHit> hit;
    // With no snippet list, or an empty one, `hit` stays null, and that clears a stored hit.
    if (bar_.snippets && !bar_.snippets->isEmpty()) {
        if (auto snippet = bar_.snippets->match(before)) {
            // The hit carries the field's last n characters, n being the shortcut's character
            // count. It holds what the field shows rather than the shortcut's own text; a
            // three-character shortcut takes the last three characters of `before`.
            const auto n = platform::characterCount(snippet->shortcut);
            hit = std::make_shared<const SnippetHit>(
                SnippetHit{*snippet, std::string(platform::suffixCharacters(before, n))});
        }
    }
    // Compares the hits by value when both exist and by pointer otherwise, so two nulls are equal
    // and a null and a hit differ. A freshly built hit with the same content therefore does not
    // call `setSnippetHit`.
    const bool same = hit && bar_.snippetHit ? *hit == *bar_.snippetHit : hit == bar_.snippetHit;
    if (!same) setSnippetHit(std::move(hit));
    const bool draft = threeWords(before);
    if (draft != bar_.hasDraft) setHasDraft(draft);
}

// Finds the word that ends at the cursor, or nothing. The way it reads the word depends on the
// word language: Korean, the keyboard's own language when it has no spaces, any other non-English
// language, and English scanned byte by byte.
std::optional<std::string> KeyboardModel::word(const std::string& before) {
    // Empty text, or any selection, means no word is being typed.
    if (before.empty() || (field_.pen && field_.pen->hasSelection())) return std::nullopt;
    const auto last = platform::toUtf32(platform::suffixCharacters(before, 1));
    // A last character that is white space means the word is already finished.
    if (!last.empty() && platform::isWhitespaceOrNewline(last.front())) return std::nullopt;
    const KeyboardLanguage in = wordLanguage();
    if (in.code == "ko") {
        // The Korean word data is prepared on first need, before the Korean word is read.
        if (!words_.koreanWords) prepareKoreanWords();
        auto korean = LanguageInfo::koreanWord(before);
        if (korean.empty()) return std::nullopt;
        return korean;
    }
    // For the keyboard's own language without spaces, text that still ends with the word just
    // picked from the bar yields no word. That keeps the bar from reading the pick as a fresh
    // word.
    if (!lang_.info.spaces && in == lang_.language) {
        if (bar_.barPicked && before.ends_with(*bar_.barPicked)) return std::nullopt;
        return typedEnd(before);
    }
    // Other non-English languages take the model's tracked current word, not the field text.
    if (in.code != "en") {
        auto current = currentWord();
        if (current.empty()) return std::nullopt;
        return current;
    }
    // English: walks backwards from the end while the bytes are word bytes. "don't" gives "don't",
    // while "x1" and "(hi" give nothing, because a digit or a bracket returns nothing instead of
    // ending the word.
    std::size_t start = before.size();
    while (start > 0) {
        const char c = before[start - 1];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
        // A non-ASCII byte makes the code decode the text up to `start` and look at its last
        // scalar. Non-ASCII white space ends the word; any other character, such as an accented
        // letter, means there is no English word.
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
    // No byte was taken, so there is no word.
    if (start == before.size()) return std::nullopt;
    return before.substr(start);
}

// Keeps the typed word as typed. Pending presses are settled and the field synced first, so the
// checks below see the current text.
void KeyboardModel::keepTyped() {
    if (auto engine = touches()) engine->settle(*this);
    syncField();
    const bool pending = cross_.crossing && !cross_.crossing->done;
    // A pending offer with text after it, or a selection, ends through `crossoverKept` alone,
    // which reports the offer refused.
    if (pending && (!cross_.crossing->after.empty() || overSelection())) {
        crossoverKept();
        return;
    }
    // Korean with no crossing: committing the open syllable is all that happens, and no space is
    // added.
    if (!cross_.crossing && wordLanguage().code == "ko") {
        typing_.composer.commit();
        return;
    }
    const std::string w = currentWord();
    // An empty word with no crossing leaves nothing to keep.
    if (w.empty() && !cross_.crossing) return;
    if (overSelection()) return;
    endSyllable();
    wordEnded();
    if (!w.empty()) {
        // The lowercased word joins the keep set of the word language's autocorrector.
        if (auto fix = fixer()) fix->keep.insert(platform::lowercased(w));
    }
    crossoverKept();
    // A space is inserted only for languages written with spaces, and the soft-space flag follows
    // that same choice.
    if (lang_.info.spaces && field_.pen) field_.pen->insertText(" ");
    setSoftSpace(lang_.info.spaces);
    setLastCorrection(std::nullopt);
    autoShift(false);
}

// Replaces the typed word with `word`. Presses are settled and the field synced first, and a
// selection is deleted before the crossing is settled.
void KeyboardModel::useSuggestion(const std::string& word, bool space) {
    if (auto engine = touches()) engine->settle(*this);
    syncField();
    if (!field_.pen) return;
    endSyllable();
    if (field_.pen->hasSelection()) field_.pen->deleteBackward();
    settleCrossing(true);
    cross_.crossover->end();
    const bool korean = wordLanguage().code == "ko";
    std::string typed;
    // The text taken back depends on the language: Korean reads the syllables from the field,
    // spaced languages use the tracked current word, and others use the bar's word.
    if (korean)
        typed = LanguageInfo::koreanWord(field_.pen->documentContextBeforeInput().value_or(""));
    else if (lang_.info.spaces)
        typed = currentWord();
    else
        typed = bar_.barWord.value_or("");
    field_.pen->takeBack(typed);
    // The picked word is remembered only for languages without spaces; `word` uses it to stop
    // reading the pick again.
    setBarPicked(lang_.info.spaces ? std::nullopt : std::optional<std::string>(word));
    // A trailing space is added only when asked for, outside Korean, and in a spaced language. For
    // example, "hello" with `space` in English inserts "hello ".
    const bool spaced = space && !korean && lang_.info.spaces;
    field_.pen->insertText(spaced ? word + " " : word);
    wordEnded();
    setSoftSpace(spaced);
    setLastCorrection(std::nullopt);
    autoShift(false);
}

void KeyboardModel::paste(const std::string& text) {
    // Presses still pending are typed first, so the paste lands after them.
    if (auto engine = touches()) engine->settle(*this);
    if (field_.pen) field_.pen->insertText(text);
    // The edit is reported even when there was no pen to write to.
    fieldEdited();
}

// ---- the notice ------------------------------------------------------------------

void KeyboardModel::setNotice(std::optional<std::string> notice) {
    // Each new notice cancels the running timer, so the latest notice gets the full wait. A
    // cleared notice starts no timer.
    put(bar_.notice, std::move(notice), "notice");
    if (bar_.noticeGoes) bar_.noticeGoes->cancel();
    bar_.noticeGoes.reset();
    if (bar_.notice) bar_.noticeGoes = noticeTimer();
}

// The wait is on the queue's clock; a cancelled or ownerless task ends at it.
platform::MainTask KeyboardModel::noticeTimer() {
    // The handle is reset before `setNotice` runs, so that call finds no timer and does not cancel
    // the task that is running it.
    co_await platform::MainTask::sleep(bar_.noticeLasts);
    bar_.noticeGoes.reset();
    setNotice(std::nullopt);
}

void KeyboardModel::showNotice(std::string text) { setNotice(std::move(text)); }

}  // namespace velmoran
