#pragma once
// A request text with its amounts, currencies, quantities, units, clock
// times, zones and "here" words replaced by numbered placeholders ("⟦m①⟧"),
// and what each placeholder stands for. The readers match small sentence
// patterns over the marked text and look the marks up again by number.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "VelmoranKit/Find/Measure.hpp"
#include "VelmoranKit/Find/Zone.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

struct Marked {
    // An amount with its candidate currencies ("5 pounds": GBP or lb).
    struct Money {
        double amount = 0;
        std::vector<std::string> codes;
        std::string said;
    };
    // A currency named without an amount.
    struct Currency {
        std::string code;
    };
    // A quantity with its candidate measures.
    struct Quantity {
        double amount = 0;
        std::vector<const Measure*> measures;
        std::string said;
    };
    // A unit named without an amount.
    struct Unit {
        std::vector<const Measure*> measures;
    };
    // A clock time, minutes after midnight (0 to 1439).
    struct Time {
        int minutes = 0;
    };
    struct Place {
        Zone zone;
    };
    // The user's own place and time.
    struct Here {};
    using Mark = std::variant<Money, Currency, Quantity, Unit, Time, Place, Here>;
    using Maker = std::function<std::optional<Mark>(const Find::Groups&)>;

    std::string text;
    std::vector<Mark> marks;

    // Replaces every match of `pattern` that `make` reads by a placeholder
    // of `kind`: never a match inside or right after "⟦", never past 20 marks.
    void mark(std::string_view pattern, char kind, const Maker& make);
    // The mark a placeholder's captured number stands for, or nullptr.
    const Mark* mark(std::string_view index) const;
    template <class Case>
    const Case* markOf(const std::optional<std::string>& index) const {
        if (!index) return nullptr;
        const Mark* m = mark(*index);
        return m == nullptr ? nullptr : std::get_if<Case>(m);
    }
};

// The number inside every amount and quantity pattern: digits with ","
// groups of three or plain, an optional fraction or a bare one (".5"), and
// Korean or Japanese scales ("3억 5천만", "2万5千").
inline constexpr std::string_view markedNumber =
    R"((?:(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\.[0-9]+)?|\.[0-9]+)(?:(?:억|천만|백만|만|천|万|億|千))?(?: ?(?<=[억만천万億千] ?)(?:[0-9]+(?:\.[0-9]+)?)(?:천만|백만|만|천|백|万|千|百)?)*)";

// The patterns the markers assemble from the currency and unit tables. The
// alternations are the same at every call, so they are assembled once;
// `assemble` builds them afresh (the benchmark compares the two).
struct MarkPatterns {
    std::string signFirst;      // sign, then amount
    std::string amountFirst;    // amount, then sign or word
    std::string codeFirst;      // code, then amount
    std::string currencyAlone;  // sign or word without an amount
    std::string quantity;       // amount and unit word
    std::string unitAlone;      // a unit word of two or more characters
    std::string here;           // a word for the user's own place and time
    std::string zones;          // a zone word or short code
    static MarkPatterns assemble();
    static const MarkPatterns& shared();
};

}  // namespace velmoran
