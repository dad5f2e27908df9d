#pragma once
// Which language a text is in, and the per-language facts that go with it:
// names and codes, translation targets, script samples, and the register of
// Korean text. Languages are lower-case ISO 639-1 base codes ("en", "ko").
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::Lang {

// The Latin-script languages the recognizer may answer.
inline constexpr std::array<std::string_view, 13> latinScript = {
    "en", "es", "fr", "de", "it", "pt", "vi", "nl", "tr", "sv", "da", "nb", "id"};
// Further Latin-script languages, told apart only when the text or the user
// gives them away; in ascending order, the order they are tried in.
inline constexpr std::array<std::string_view, 9> otherLatin = {
    "ca", "cs", "fi", "hr", "hu", "ms", "pl", "ro", "sk"};

// The register of a Korean text.
enum class Register { polite, casual };

// The base code of the text's language. `languages` are the user's language
// identifiers in order of preference ("ko-KR", "en_US", "zh-Hant-TW").
// Never empty unless the user's first language is itself empty.
std::string detect(std::string_view text, const std::vector<std::string>& languages = {});

// The part of a text that tells its language: a long text cut to its first
// 800 and last 300 characters; code, links, mail addresses, handles, tags,
// emoji short names and digits blanked out.
std::string letters(std::string_view text);

// "zh-Hant-TW" -> "zh", "EN_us" -> "en".
std::string base(std::string_view identifier);

// The English name of a language ("Korean"), or the argument itself when
// there is none.
std::string name(std::string_view code);
// The code of a language name the user wrote ("스페인어", "French").
std::optional<std::string> code(std::string_view named);
// Every name `code` knows (English, Korean and native), lower case, in the
// order they are tried.
std::vector<std::string_view> names();
// The language to translate a text into when the request names none.
std::string target(std::string_view text, const std::vector<std::string>& languages);
// A few letters of the language's script, or "letters".
std::string sample(std::string_view code);

// Polite (-요, -니다) or casual; nothing when the text is not Korean or shows
// no register. (`register` is a keyword in C++.)
std::optional<Register> registerOf(std::string_view text);
// Whether the text uses the formal -니다 style and no soft -요 ending.
bool formal(std::string_view text);
// Whether the text's last word has a polite ending, trailing marks aside.
bool endsPolitely(std::string_view text);
// Whether one Korean word has a polite ending.
bool polite(std::string_view word);

}  // namespace velmoran::Lang
