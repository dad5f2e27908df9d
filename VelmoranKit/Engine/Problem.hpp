#pragma once
// What a rule check found wrong with a model's result: the kind of fault, the
// words the next attempt must keep, drop or use, and the one instruction line
// (English or Korean) that the next attempt's writing carries.
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran {

class Problem {
public:
    // Cases with a payload first, then those without. `registerOf` is the
    // wrong Korean speech level (`register` is a keyword in C++).
    enum class Kind {
        language,
        missing,
        lost,
        invented,
        registerOf,
        reworded,
        shape,
        wrong,
        empty,
        echo,
        blank,
        leak,
        tooLong,
        tooShort,
        added,
        notAQuestion,
        turned,
        cut,
        declined,
    };

    // The display name of the wanted language.
    static Problem language(std::string name) { return Problem(Kind::language, {}, std::move(name)); }
    static Problem missing(std::vector<std::string> values) { return Problem(Kind::missing, std::move(values)); }
    static Problem lost(std::vector<std::string> values) { return Problem(Kind::lost, std::move(values)); }
    static Problem invented(std::vector<std::string> values) { return Problem(Kind::invented, std::move(values)); }
    static Problem registerOf(Lang::Register wanted) { return Problem(wanted); }
    static Problem reworded(std::vector<std::string> words) { return Problem(Kind::reworded, std::move(words)); }
    // A complete instruction line, in the language the check chose.
    static Problem shape(std::string line) { return Problem(Kind::shape, {}, std::move(line)); }
    static Problem wrong(std::string line) { return Problem(Kind::wrong, {}, std::move(line)); }
    static Problem empty() { return Problem(Kind::empty); }
    static Problem echo() { return Problem(Kind::echo); }
    static Problem blank() { return Problem(Kind::blank); }
    static Problem leak() { return Problem(Kind::leak); }
    static Problem tooLong() { return Problem(Kind::tooLong); }
    static Problem tooShort() { return Problem(Kind::tooShort); }
    static Problem added() { return Problem(Kind::added); }
    static Problem notAQuestion() { return Problem(Kind::notAQuestion); }
    static Problem turned() { return Problem(Kind::turned); }
    static Problem cut() { return Problem(Kind::cut); }
    static Problem declined() { return Problem(Kind::declined); }

    Kind kind() const { return kind_; }
    // The list payload (missing, lost, invented, reworded); empty otherwise.
    const std::vector<std::string>& values() const { return values_; }
    // The text payload (language, shape, wrong); empty otherwise.
    const std::string& text() const { return text_; }
    // The wanted speech level of a registerOf problem.
    std::optional<Lang::Register> wanted() const { return register_; }

    // The instruction line for the next attempt: Korean when `korean`. The
    // speech-level lines are Korean either way; shape and wrong lines are
    // their payload.
    std::string said(bool korean) const;

    // Same case with equal payloads: lists element by element in order,
    // texts by canonical equality.
    friend bool operator==(const Problem& a, const Problem& b);

    // 10 for a grave fault, 1 for a light one.
    static int weight(Kind kind);

private:
    explicit Problem(Kind kind, std::vector<std::string> values = {}, std::string text = {})
        : kind_(kind), values_(std::move(values)), text_(std::move(text)) {}
    explicit Problem(Lang::Register wanted) : kind_(Kind::registerOf), register_(wanted) {}

    Kind kind_;
    std::vector<std::string> values_;
    std::string text_;
    std::optional<Lang::Register> register_;
};

}  // namespace velmoran
