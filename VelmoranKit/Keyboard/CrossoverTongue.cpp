/*
 * Builds everything the crossover needs to know about typing one language on one layout: its word
 * list, letter model, key places, alphabet and script. Word tables are read by name from the
 * packed keyboard data, through an alias table and a fallback to the base code. The nested `Made`
 * does all the work in its constructor, and the private constructor then moves its results into
 * the tongue's members; a null layout becomes English before either step. `sameKeys`, `writes` and
 * `script` then answer questions about the finished tongue without changing it.
 */
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"

#include <array>
#include <cmath>
#include <utility>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/EnglishLetterModel.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/KeyboardGeometry.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"
#include "VelmoranKit/Keyboard/Data/KeyboardData.hpp"
#include "VelmoranKit/Keyboard/Packed.hpp"

namespace velmoran {

namespace CrossoverWordTables {

// Returns the packed word table with this name from the keyboard data, or nullopt if there is
// none.
std::optional<std::string_view> packed(std::string_view name) { return KeyboardData::crossoverTable(name); }

}  // namespace CrossoverWordTables

namespace {

// Keyboard codes whose table has another name; an empty name means the
// language has no table (and does not fall back to its base code either).
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> aliases{{
    {"nn", "nb"}, {"sr-Latn", "sr-Latn"}, {"sma", ""}, {"ars", "ar"}, {"eu-FR", "eu"},
    {"mai", "hi"}, {"doi", "hi"}, {"brx", ""}, {"sa", ""}, {"kok", "mr"}, {"ks", "ur"},
    {"ks-Deva", ""}, {"sd-Deva", ""}, {"sat-Deva", ""}, {"ms-Arab", ""},
}};

// A listed code returns its target, which may be empty; an unlisted code returns nullopt.
std::optional<std::string_view> alias(std::string_view code) {
    for (const auto& [from, to] : aliases)
        if (from == code) return to;
    return std::nullopt;
}

}  // namespace

// Returns nullopt if unpacking fails or the text is not valid UTF-8. Otherwise words are split on
// single spaces, and empty pieces from repeated spaces are skipped.
std::optional<std::vector<std::string>> CrossoverTongue::unpack(std::string_view packed) {
    const auto text = Packed::text(packed);
    if (!text || !platform::isValidUtf8(*text)) return std::nullopt;
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text->size()) {
        std::size_t end = text->find(' ', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) words.emplace_back(text->substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::vector<std::string> CrossoverTongue::list(std::string_view language) {
    return list(language, CrossoverWordTables::packed);
}

// An aliased code tries only its alias, so "sr-Latn" never falls back to "sr", and an alias of ""
// tries nothing. Any other code tries itself and then the part before its first dash, e.g. "pt-BR"
// and then "pt". The first table that unpacks wins. A table that fails to unpack moves the search
// on, and if no candidate works the result is an empty list.
std::vector<std::string> CrossoverTongue::list(std::string_view language, const Tables& tables) {
    const auto mapped = alias(language);
    std::array<std::string_view, 2> candidates{mapped.value_or(language), {}};
    if (!mapped) {
        const auto dash = language.find('-');
        if (dash != std::string_view::npos) candidates[1] = language.substr(0, dash);
    }
    for (const auto name : candidates) {
        if (name.empty()) continue;
        const auto text = tables(name);
        if (!text) continue;
        if (auto words = unpack(*text)) return std::move(*words);
    }
    return {};
}

// ---- the tongue ----------------------------------------------------------------

namespace {

bool isMarkScalar(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

char32_t firstScalar(std::string_view text) {
    const auto scalars = platform::toUtf32(platform::prefixCharacters(text, 1));
    return scalars.empty() ? 0 : scalars.front();
}

bool startsWithLetter(std::string_view text) {
    return !text.empty() && u_isalpha(static_cast<UChar32>(firstScalar(text)));
}

// A null layout is replaced by the English layout.
std::shared_ptr<const LanguageLayout> orEnglish(std::shared_ptr<const LanguageLayout> layout) {
    return layout ? std::move(layout) : LanguageLayout::english();
}

// Shares by list position: common words fall off gently, endings faster.
double wordShare(std::size_t i) { return 1 / std::pow(static_cast<double>(i) + 2.7, 0.85); }
// Example: the first word's share is 1/2.7^0.85 ≈ 0.43, while the first ending's is 1/4^0.8 ≈
// 0.33.
double endingShare(std::size_t i) { return 1 / std::pow(static_cast<double>(i) + 4, 0.8); }

}  // namespace

// Holds every result the constructor computes. The private `CrossoverTongue` constructor moves
// each of these fields into the member of the same name.
struct CrossoverTongue::Made {
    LanguageInfo info;
    LanguageInfo::Composing composing = LanguageInfo::Composing::none;
    bool hasSigns = false;
    std::vector<Place> places;
    std::optional<CrossoverLetters> letters;
    std::optional<CrossoverWords> words;
    std::optional<CrossoverWords> endings;
    // `covers` stays 0 when no usable word survives the filter. `any` is the log of the number of
    // letter places.
    float covers = 0;
    float any = 0;
    std::set<std::string, std::less<>> alphabet;
    bool shiftMatters = false;

    Made(const KeyboardLanguage& language, const std::shared_ptr<const LanguageLayout>& shared, double width,
         bool compact, bool globe, const std::optional<TouchCalibration>& learned);
    std::vector<std::int16_t> indexes(const std::string& text, const Context& context) const;
};

CrossoverTongue::Made::Made(const KeyboardLanguage& language, const std::shared_ptr<const LanguageLayout>& shared,
                            double width, bool compact, bool globe, const std::optional<TouchCalibration>& learned)
    : info(language.info()), composing(info.composing(shared->id())) {
    const LanguageLayout& layout = *shared;
    const auto& page = layout.letters();
    const bool korean = language.code == "ko";
    // `hasSigns` becomes true if any key's plain text contains a mark scalar.
    for (const auto& [key, cap] : page.caps)
        for (const char32_t c : platform::toUtf32(cap.plain)) hasSigns = hasSigns || isMarkScalar(c);

    // Only words whose first scalar falls in a script class found among the keys' lowered first
    // scalars are kept. Korean keeps every non-empty word.
    std::set<std::uint32_t> scripts;
    for (const auto& [key, cap] : page.caps) {
        const std::string lower = lowered(cap.plain, language);
        if (!lower.empty()) scripts.insert(CrossoverScript::of(firstScalar(lower)));
    }
    const auto usable = [&](const std::string& word) {
        if (word.empty()) return false;
        return korean || scripts.contains(CrossoverScript::of(platform::toUtf32(word).front()));
    };
    std::vector<std::string> kept;
    for (auto& word : list(language.code))
        if (usable(word)) kept.push_back(std::move(word));

    // English uses a fixed index of a–z mapped to 0–25 and the built-in letter table. Each word is
    // counted as those numbers; a stroke that is not a single a–z byte is dropped.
    if (language.base() == "en") {
        CrossoverLetters::Index index;
        for (int i = 0; i < 26; ++i) index.emplace(std::string(1, static_cast<char>('a' + i)), i);
        const auto fixed = EnglishLetterModel::table();
        std::vector<std::vector<int>> counted;
        counted.reserve(kept.size());
        for (const auto& word : kept) {
            auto& numbers = counted.emplace_back();
            for (const auto& stroke : strokes(word, language, hasSigns))
                if (stroke.size() == 1 && stroke[0] >= 'a' && stroke[0] <= 'z') numbers.push_back(stroke[0] - 'a');
        }
        letters.emplace(std::move(index), 3, std::vector<std::uint8_t>(fixed.begin(), fixed.end()), counted);
    } else {
        std::vector<std::vector<std::string>> counted, names;
        counted.reserve(kept.size());
        for (const auto& word : kept) counted.push_back(strokes(word, language, hasSigns));
        // A non-Korean language with fewer than 200 usable words also counts the gathered names as
        // extra material for its letter model.
        if (kept.size() < 200 && !korean)
            for (const auto& name : CrossoverNames::words(language))
                if (usable(name)) names.push_back(strokes(name, language, hasSigns));
        letters = CrossoverLetters::counting(counted, names);
    }

    if (!kept.empty()) {
        std::vector<std::string> forms;
        forms.reserve(kept.size());
        for (const auto& word : kept) forms.push_back(canonical(word, language, hasSigns));
        words.emplace(forms, wordShare);
        // Example: 150 kept words give 0.45, 400 give 0.6, and 1000 give 0.7.
        covers = kept.size() <= 200 ? 0.45f : kept.size() <= 600 ? 0.6f : 0.7f;
    }
    if (korean) {
        // Korean endings are unpacked from the keyboard data and put into canonical form before
        // being stored with `endingShare`.
        if (auto list = unpack(KeyboardData::koreanEndings())) {
            for (auto& ending : *list) ending = canonical(ending, language, hasSigns);
            endings.emplace(*list, endingShare);
        }
    }

    BottomRow bottom;
    bottom.language = true;
    bottom.globe = globe;
    bottom.field = FieldKeys::text();
    const Context context{language, shared, hasSigns};
    // Shift and delete become places with no letters. Other non-character keys, and character keys
    // the page has no cap for, are skipped.
    for (const auto& frame : KeyboardGeometry::frames(KeyPage::letters, width, layout, bottom, compact)) {
        const platform::Point centre{frame.rect.midX(), frame.rect.midY()};
        if (frame.key.is(Key::Kind::shift) || frame.key.is(Key::Kind::deleteKey)) {
            Place place;
            place.kind = frame.key.is(Key::Kind::shift) ? Place::Kind::shift : Place::Kind::deleteKey;
            place.id = frame.key.is(Key::Kind::shift) ? "key-shift" : "key-delete";
            place.rect = frame.rect;
            place.middle = centre;
            places.push_back(std::move(place));
            continue;
        }
        if (!frame.key.is(Key::Kind::charKey)) continue;
        const KeyCap* cap = page.cap(frame.key.text());
        if (!cap) continue;
        Place place;
        place.id = frame.key.text();
        place.rect = frame.rect;
        place.middle = centre;
        // A learned touch offset moves only the key's middle; its rect stays as drawn.
        if (learned && frame.slot) {
            const auto offset = learned->offset(*frame.slot);
            place.middle.x += offset.width;
            place.middle.y += offset.height;
        }
        std::string plain = cap->plain, shifted = cap->shifted;
        // On Korean keys, the plain and shifted text are the jamo for the key's first character.
        // The shifted text falls back to the plain one, and no jamo gives empty plain text.
        if (korean) {
            const auto first = platform::prefixCharacters(frame.key.text(), 1);
            const auto down = first.empty() ? std::nullopt : Hangul::jamo(first, false);
            const auto up = first.empty() ? std::nullopt : Hangul::jamo(first, true);
            plain = down ? platform::fromScalar(*down) : std::string();
            shifted = up ? platform::fromScalar(*up) : plain;
        }
        if (startsWithLetter(plain)) place.isMark = false;
        else if (plain.empty()) place.isMark = true;
        else place.isMark = !isMarkScalar(firstScalar(plain));
        // When shift changes nothing after lowering, the shifted indexes reuse the plain ones.
        place.shiftMatters = lowered(shifted, language) != lowered(plain, language);
        place.plain = indexes(plain, context);
        place.shifted = place.shiftMatters ? indexes(shifted, context) : place.plain;
        shiftMatters = shiftMatters || place.shiftMatters;
        places.push_back(std::move(place));
    }
    std::size_t letterPlaces = 0;
    for (const auto& place : places) letterPlaces += place.kind == Place::Kind::letter;
    // The count is at least 2, so `any` is at least ln 2. Example: 26 letter places give ln 26 ≈
    // 3.26.
    any = static_cast<float>(std::log(static_cast<double>(std::max<std::size_t>(letterPlaces, 2))));

    // Only lowered characters that start with a letter enter the alphabet. Cap letters also add
    // their folded form, e.g. "é" adds "e". Alternates are added without folding.
    const auto addLetters = [&](const std::string& text, bool fold) {
        const std::string lower = lowered(text, language);
        for (const auto character : platform::characters(lower)) {
            if (!startsWithLetter(character)) continue;
            alphabet.emplace(character);
            if (fold)
                if (auto plainForm = folded(character)) alphabet.insert(std::move(*plainForm));
        }
    };
    for (const auto& [key, cap] : page.caps) {
        addLetters(cap.plain, true);
        addLetters(cap.shifted, true);
    }
    std::string alternates;
    for (const auto& [key, rows] : page.alternates)
        for (const auto& row : rows)
            for (const auto& text : row) alternates += text;
    addLetters(alternates, false);
}

std::vector<std::int16_t> CrossoverTongue::Made::indexes(const std::string& text, const Context& context) const {
    // Without a letter model, non-empty text gives the single unknown index -1, and empty text
    // gives no indexes.
    if (!letters) return text.empty() ? std::vector<std::int16_t>{} : std::vector<std::int16_t>{-1};
    std::vector<std::int16_t> out;
    for (const auto& stroke : pressed(text, context)) {
        auto number = letters->number(stroke);
        if (!number)
            if (const auto plainForm = folded(stroke)) number = letters->number(*plainForm);
        out.push_back(static_cast<std::int16_t>(number.value_or(-1)));
    }
    return out;
}

CrossoverTongue::CrossoverTongue(KeyboardLanguage language, std::shared_ptr<const LanguageLayout> layout,
                                 double width, bool compact, bool globe,
                                 const std::optional<TouchCalibration>& learned)
    : CrossoverTongue(language, orEnglish(layout), Made(language, orEnglish(layout), width, compact, globe, learned)) {}

CrossoverTongue::CrossoverTongue(KeyboardLanguage language, std::shared_ptr<const LanguageLayout> layout, Made made)
    : language(std::move(language)),
      info(std::move(made.info)),
      layout(std::move(layout)),
      composing(made.composing),
      hasSigns(made.hasSigns),
      places(std::move(made.places)),
      letters(std::move(made.letters)),
      words(std::move(made.words)),
      endings(std::move(made.endings)),
      covers(made.covers),
      any(made.any),
      alphabet(std::move(made.alphabet)),
      shiftMatters(made.shiftMatters) {}

// Composing mode and vowel joining must match first. The same layout object is then enough.
// Otherwise the row count, `extra`, every row's keys and every place's rect, compared in order,
// must all match.
bool CrossoverTongue::sameKeys(const CrossoverTongue& other) const {
    if (composing != other.composing || layout->joinsVowels() != other.layout->joinsVowels()) return false;
    if (layout == other.layout) return true;
    const auto& mine = layout->letters();
    const auto& theirs = other.layout->letters();
    if (mine.rows.size() != theirs.rows.size() || mine.extra != theirs.extra) return false;
    for (std::size_t r = 0; r < mine.rows.size(); ++r)
        if (mine.rows[r].keys != theirs.rows[r].keys) return false;
    if (places.size() != other.places.size()) return false;
    for (std::size_t i = 0; i < places.size(); ++i)
        if (!(places[i].rect == other.places[i].rect)) return false;
    return true;
}

// Characters found in the alphabet pass, non-letters are ignored, and any other letter fails.
// Empty text gives true.
bool CrossoverTongue::writes(std::string_view text) const {
    const std::string lower = lowered(text, language);
    for (const auto character : platform::characters(lower)) {
        if (alphabet.contains(character)) continue;
        if (startsWithLetter(character)) return false;
    }
    return true;
}

// The short label's script is tried first, then the first plain cap text with a nonzero script
// class, in the order the caps are stored.
std::optional<std::uint32_t> CrossoverTongue::script() const {
    if (auto own = CrossoverScript::of(info.shortLabel)) return own;
    for (const auto& [key, cap] : layout->letters().caps)
        if (auto found = CrossoverScript::of(cap.plain)) return found;
    return std::nullopt;
}

}  // namespace velmoran
