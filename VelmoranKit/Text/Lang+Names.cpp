/*
 * Maps between language codes, the names people write for languages, and script samples, and picks
 * a translation target. The name table is searched row by row and name by name, so its order
 * decides which code a name resolves to. English display names come from the platform locale
 * instead of the table. `target` relies on `detect` and `base` from the same namespace, so it
 * compares codes in their base form.
 */
#include <array>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Lang.hpp"
#include "VelmoranKit/Text/TextScan.hpp"

namespace velmoran::Lang {

namespace {

struct Named {
    std::string_view code;
    std::vector<std::string_view> names;
};

// Every name lower case, rows and names in the order they are tried.
const std::array<Named, 20>& namesTable() {
    // Built once on first use. `code` returns on the first exact match, so if a name ever appeared
    // under two rows, the earlier row would win.
    static const std::array<Named, 20> table = {{
        {"ko", {"korean", "한국어", "한국말", "한글"}},
        {"en", {"english", "영어", "영문"}},
        {"ja", {"japanese", "일본어", "일어", "일본말"}},
        {"zh", {"chinese", "중국어", "중국말"}},
        {"es", {"spanish", "스페인어", "español"}},
        {"fr", {"french", "프랑스어", "불어", "français"}},
        {"de", {"german", "독일어", "deutsch"}},
        {"it", {"italian", "이탈리아어", "italiano"}},
        {"pt", {"portuguese", "포르투갈어", "português"}},
        {"vi", {"vietnamese", "베트남어"}},
        {"nl", {"dutch", "네덜란드어"}},
        {"tr", {"turkish", "터키어", "튀르키예어"}},
        {"sv", {"swedish", "스웨덴어"}},
        {"da", {"danish", "덴마크어"}},
        {"nb", {"norwegian", "노르웨이어"}},
        {"th", {"thai", "태국어"}},
        {"id", {"indonesian", "인도네시아어"}},
        {"ru", {"russian", "러시아어"}},
        {"hi", {"hindi", "힌디어"}},
        {"ar", {"arabic", "아랍어"}},
    }};
    return table;
}

struct Sample {
    std::string_view code;
    std::string_view letters;
};

constexpr std::array<Sample, 7> samples = {{
    {"ko", "가나다"},
    {"ja", "かな"},
    {"zh", "中文"},
    {"ru", "русский"},
    {"th", "ไทย"},
    {"ar", "عربي"},
    {"hi", "हिन्दी"},
}};

}  // namespace

std::string name(std::string_view code) {
    static const platform::Locale english{"en"};
    // The argument is cut to its base first, so "en-US" and "en" give the same name. When the
    // locale has no name, the untouched argument is returned, not its base.
    if (auto named = english.languageName(base(code))) return *named;
    return std::string(code);
}

std::optional<std::string> code(std::string_view named) {
    const TextScan::Valid valid(named);
    // Matching is exact on the whole lowercased string, so "French" matches "french", but " french
    // " with spaces or "french language" matches nothing.
    const std::string lower = platform::lowercased(valid.view());
    for (const Named& row : namesTable()) {
        for (const std::string_view candidate : row.names) {
            if (candidate == lower) return std::string(row.code);
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> names() {
    std::vector<std::string_view> all;
    for (const Named& row : namesTable()) all.insert(all.end(), row.names.begin(), row.names.end());
    return all;
}

// Returns the first preferred language whose base differs from the text's detected language. For
// example, Korean text with {"ko-KR", "en-US"} detects "ko", skips it, and returns "en".
std::string target(std::string_view text, const std::vector<std::string>& languages) {
    const std::string detected = detect(text, languages);
    for (const std::string& language : languages) {
        std::string code = base(language);
        // An empty identifier names no language to translate into.
        if (!code.empty() && code != detected) return code;
    }
    // Reached when no preference qualifies, such as an empty list or one naming only the detected
    // language: English text goes to Korean, and anything else goes to English.
    return detected == "en" ? "ko" : "en";
}

std::string sample(std::string_view code) {
    const std::string key = base(code);
    for (const Sample& row : samples) {
        if (row.code == key) return std::string(row.letters);
    }
    // Codes without a row, including every Latin-script language, fall back to this word.
    return "letters";
}

}  // namespace velmoran::Lang
