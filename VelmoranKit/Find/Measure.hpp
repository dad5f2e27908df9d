#pragma once
// The units of measure the converter knows: their symbols, the arithmetic
// that turns one into another, the words by which English, Korean and
// Japanese requests name them, and how an answer writes an amount of one.
// The tables are built once and never change; every function is pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

// What a unit measures. Two units convert into each other only within one kind.
enum class MeasureKind { length, mass, temperature, volume, speed, area, pressure, energy, fuelEfficiency };

// The arithmetic of one unit against its kind's base unit (metre, kilogram,
// kelvin, litre, metre per second, square metre, pascal, joule, litre per
// 100 km): base = value × coefficient + constant; or, for a unit that counts
// the other way round (miles per gallon against litres per 100 km),
// base = coefficient ÷ value.
struct Unit {
    MeasureKind kind = MeasureKind::length;
    double coefficient = 1;
    double constant = 0;
    bool reciprocal = false;

    // A unit of our own: one of it is `coefficient` of its kind's base unit.
    static constexpr Unit own(MeasureKind kind, double coefficient) { return Unit{kind, coefficient, 0, false}; }

    double toBase(double value) const;
    double fromBase(double base) const;
    friend bool operator==(const Unit&, const Unit&) = default;
};

struct Measure {
    std::string symbol;
    Unit unit;
    // Lower-case words and phrases, English first, then Korean, then Japanese.
    std::vector<std::string> words;
    // Where a conversion goes when the request names no target.
    std::optional<std::string> other;

    friend bool operator==(const Measure&, const Measure&) = default;

    // Every measure, in the order look-ups prefer them.
    static const std::vector<Measure>& all();
    // Every word of the table and the words that name several measures at
    // once, longest first (words of one length in table order).
    static const std::vector<std::string>& allWords();
    // The measure whose symbol is exactly `symbol`, or nullptr.
    static const Measure* ofSymbol(std::string_view symbol);
    // The measures a word may mean, in table order ("킬로" is a kilometre
    // and a kilogram, "degrees" Celsius and Fahrenheit).
    static std::vector<const Measure*> named(std::string_view word);

    MeasureKind kind() const { return unit.kind; }
    // The amount in `to`, or nothing across kinds or for a result that is
    // not a finite number.
    std::optional<double> converted(double value, const Measure& to) const;
    // An amount of this measure as an answer writes it ("5 ft 6 in", "37.5°C",
    // "1 cup", "30평").
    std::string written(double value) const;
};

}  // namespace velmoran
