#pragma once
// Assembles two-set Korean keystrokes into precomposed syllables. The composer
// is a small value held by the keyboard model; every key gives an Edit that
// tells the field what to delete and insert so that it shows the text typed so
// far with the syllable under construction at its end.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace velmoran {

class TextTarget;

class HangulComposer {
public:
    struct Syllable {
        std::optional<char32_t> initial;
        std::optional<char32_t> medial;
        std::optional<char32_t> final;

        // The composed syllable when initial and medial compose (with the
        // final), else the present jamo in order; empty for an empty syllable.
        std::string text() const;
        friend bool operator==(const Syllable&, const Syllable&) = default;
    };

    struct Edit {
        std::size_t deleteCount = 0;  // characters before the caret
        std::string insert;
        std::string was;                       // the composition before this edit
        std::optional<std::string> composing;  // the composition after it

        Edit() = default;
        Edit(std::size_t deleteCount, std::string insert)
            : deleteCount(deleteCount), insert(std::move(insert)) {}

        // The edit that turns old text into new text, keeping their common
        // leading characters.
        static Edit replacing(std::string_view oldText, std::string_view newText);
        bool isEmpty() const { return deleteCount == 0 && insert.empty(); }
        // What stands where the previous composition stood once this edit is
        // made; nothing when the edit does not know the composition.
        std::optional<std::string> replacing() const;
        // Hands the edit to the target, which may show the composition marked.
        void apply(TextTarget& target) const;
        // Deletes and inserts directly.
        void write(TextTarget& target) const;

        friend bool operator==(const Edit&, const Edit&) = default;
    };

    struct ShapeInitial { char32_t jamo; friend bool operator==(const ShapeInitial&, const ShapeInitial&) = default; };
    struct ShapeVowel { char32_t jamo; friend bool operator==(const ShapeVowel&, const ShapeVowel&) = default; };
    struct ShapeOpen { char32_t medial; friend bool operator==(const ShapeOpen&, const ShapeOpen&) = default; };
    struct ShapeClosed { char32_t final; friend bool operator==(const ShapeClosed&, const ShapeClosed&) = default; };
    struct ShapeEmpty { friend bool operator==(const ShapeEmpty&, const ShapeEmpty&) = default; };
    // initial(C), vowel(V), open(medial:), closed(final:), empty.
    using Shape = std::variant<ShapeEmpty, ShapeInitial, ShapeVowel, ShapeOpen, ShapeClosed>;

    // A syllable passes through at most five states (C, CV, CW, CWF, CWD), so
    // the steps live inline: copying or feeding the composer never allocates.
    static constexpr std::size_t maxSteps = 5;

    HangulComposer() = default;

    // One character typed: a jamo joins the composition, anything else ends it
    // and passes through.
    Edit input(std::string_view character);
    Edit input(char32_t jamo);
    // Takes back the last jamo; nothing when not composing.
    std::optional<Edit> backspace();
    // Forgets the composition; the field keeps what it shows.
    void commit() { count_ = 0; }

    std::span<const Syllable> steps() const { return {steps_.data(), count_}; }
    std::string composing() const;
    bool isComposing() const { return count_ > 0; }
    bool wantsVowel() const;
    Shape shape() const;

    friend bool operator==(const HangulComposer& a, const HangulComposer& b);

private:
    const Syllable& current() const { return steps_[count_ - 1]; }
    void start(const Syllable& s);
    void append(const Syllable& s);
    void addVowel(char32_t v, std::string& out);
    void addConsonant(char32_t c, std::string& out);
    Edit marked(std::string_view was, std::string_view text);

    std::array<Syllable, maxSteps> steps_{};
    std::size_t count_ = 0;
};

}  // namespace velmoran
