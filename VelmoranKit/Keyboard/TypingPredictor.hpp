#pragma once
// Letter weights for the next key: the letter models blended with the
// letters that continue the word being typed among the word list's
// completions. A weight function captures its context when it is made and
// only looks things up when a key is asked about.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "VelmoranKit/Keyboard/HangulComposer.hpp"
#include "VelmoranKit/Keyboard/LanguageCatalog.hpp"

namespace velmoran {

class KoreanWords;
class LanguageLayout;

class TypingPredictor {
public:
    using Weight = std::function<std::optional<double>(const std::string& key)>;
    using Weights = std::map<std::string, double>;  // next letter to weight
    struct Table {
        std::string word;
        Weights weights;
        double total = 0;
    };
    struct Looked {
        Weights weights;
        double total = 0;
    };

    explicit TypingPredictor(std::shared_ptr<Lexicon> lexicon = std::make_shared<NoLexicon>());
    virtual ~TypingPredictor() = default;

    std::shared_ptr<Lexicon> lexicon;
    const std::optional<Table>& table() const { return table_; }

    // Counts the letters that continue the word being typed.
    virtual void prepare(const std::string& before, const KeyboardLanguage& language);
    std::optional<Looked> looked(const std::string& word) const;

    Weight english(std::string_view before) const;
    Weight letters(std::string_view before, const std::shared_ptr<const LanguageLayout>& layout, const LanguageInfo& info,
                   LanguageInfo::Composing composing, bool shifted) const;
    // With a Korean word table, the keys that continue the Korean word being
    // typed among its words weigh in as well.
    static Weight korean(std::string_view before, const HangulComposer::Shape& shape, bool shifted,
                         const KoreanWords* words = nullptr);
    static double koreanWeight(char32_t jamo, const HangulComposer::Shape& shape);

    static const std::map<char32_t, double>& initialShare();
    static const std::map<char32_t, double>& finalShare();
    static const std::map<char32_t, double>& vowelShare();
    static const std::map<char32_t, std::map<char32_t, double>>& compoundShare();
    static double initialTotal();
    static double finalTotal();
    static double vowelTotal();

    // The English word at the end of a text: its trailing letters and apostrophes.
    static std::string currentWord(std::string_view text);

private:
    std::optional<Table> table_;
};

}  // namespace velmoran
