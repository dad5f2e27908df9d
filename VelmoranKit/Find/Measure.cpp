// The converter's table of units. The predefined units carry the platform
// measurement framework's documented coefficients against their kind's base
// unit, so that answers agree with what the user's other tools say; the units
// of our own (근, 작은술, 큰술, 컵, cups, 평) carry theirs.
#include "VelmoranKit/Find/Measure.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Text/Reckon.hpp"

namespace velmoran {

namespace {

using Kind = MeasureKind;

namespace units {
constexpr Unit millimeters{Kind::length, 0.001};
constexpr Unit centimeters{Kind::length, 0.01};
constexpr Unit meters{Kind::length, 1};
constexpr Unit kilometers{Kind::length, 1000};
constexpr Unit inches{Kind::length, 0.0254};
constexpr Unit feet{Kind::length, 0.3048};
constexpr Unit yards{Kind::length, 0.9144};
constexpr Unit miles{Kind::length, 1609.34};
constexpr Unit nauticalMiles{Kind::length, 1852};
constexpr Unit milligrams{Kind::mass, 0.000001};
constexpr Unit grams{Kind::mass, 0.001};
constexpr Unit kilograms{Kind::mass, 1};
constexpr Unit ounces{Kind::mass, 0.0283495};
constexpr Unit poundsMass{Kind::mass, 0.453592};
constexpr Unit stones{Kind::mass, 0.157473};
constexpr Unit metricTons{Kind::mass, 1000};
constexpr Unit shortTons{Kind::mass, 907.185};
constexpr Unit kelvin{Kind::temperature, 1};
constexpr Unit celsius{Kind::temperature, 1, 273.15};
constexpr Unit fahrenheit{Kind::temperature, 0.55555555555556, 255.37222222222427};
constexpr Unit milliliters{Kind::volume, 0.001};
constexpr Unit liters{Kind::volume, 1};
constexpr Unit teaspoons{Kind::volume, 0.00492892};
constexpr Unit tablespoons{Kind::volume, 0.0147868};
constexpr Unit fluidOunces{Kind::volume, 0.0295735};
constexpr Unit pints{Kind::volume, 0.473176};
constexpr Unit quarts{Kind::volume, 0.946353};
constexpr Unit gallons{Kind::volume, 3.78541};
constexpr Unit metersPerSecond{Kind::speed, 1};
constexpr Unit kilometersPerHour{Kind::speed, 0.277778};
constexpr Unit milesPerHour{Kind::speed, 0.44704};
constexpr Unit knots{Kind::speed, 0.514444};
constexpr Unit squareMeters{Kind::area, 1};
constexpr Unit squareKilometers{Kind::area, 1e6};
constexpr Unit squareFeet{Kind::area, 0.092903};
constexpr Unit squareMiles{Kind::area, 2.59e6};
constexpr Unit acres{Kind::area, 4046.86};
constexpr Unit hectares{Kind::area, 10000};
constexpr Unit kilopascals{Kind::pressure, 1000};
constexpr Unit bars{Kind::pressure, 100000};
constexpr Unit poundsForcePerSquareInch{Kind::pressure, 6894.76};
constexpr Unit kilojoules{Kind::energy, 1000};
constexpr Unit kilocalories{Kind::energy, 4184};
constexpr Unit litersPer100Kilometers{Kind::fuelEfficiency, 1};
// Fuel used over a distance is the reciprocal of distance gone on a volume.
constexpr Unit milesPerGallon{Kind::fuelEfficiency, 235.215, 0, true};
}  // namespace units

Measure row(std::string_view symbol, Unit unit, std::initializer_list<std::string_view> words, const char* other) {
    Measure m;
    m.symbol = symbol;
    m.unit = unit;
    for (const auto w : words) m.words.emplace_back(w);
    if (other != nullptr) m.other = other;
    return m;
}

// The words `named` takes to several measures at once.
constexpr std::string_view kiloWords[] = {"킬로", "키로", "キロ"};
constexpr std::string_view degreeWords[] = {"도", "度", "°", "º", "degrees", "degree", "deg"};
constexpr std::string_view ounceWords[] = {"oz", "ounces", "ounce", "온스", "オンス"};
// Those of them that join the word list (the rest are in it already, or
// are single characters that name nothing alone).
constexpr std::string_view sharedWords[] = {"킬로", "키로", "キロ", "degrees", "degree", "deg"};

template <std::size_t N>
bool among(std::string_view w, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), w) != std::end(list);
}

}  // namespace

double Unit::toBase(double value) const {
    return reciprocal ? coefficient / value : value * coefficient + constant;
}

double Unit::fromBase(double base) const {
    return reciprocal ? coefficient / base : (base - constant) / coefficient;
}

const std::vector<Measure>& Measure::all() {
    static const std::vector<Measure> table = {
        row("mm", units::millimeters, {"mm", "millimeters", "millimeter", "millimetres", "millimetre", "밀리미터", "밀리", "미리", "ミリメートル", "ミリ"}, "in"),
        row("cm", units::centimeters, {"cm", "centimeters", "centimeter", "centimetres", "centimetre", "센티미터", "센치미터", "센티", "센치", "センチメートル", "センチ"}, "in"),
        row("m", units::meters, {"m", "meters", "meter", "metres", "metre", "미터", "メートル"}, "ft"),
        row("km", units::kilometers, {"km", "kms", "kilometers", "kilometer", "kilometres", "kilometre", "klicks", "킬로미터", "키로미터", "キロメートル"}, "mi"),
        row("in", units::inches, {"inches", "inch", "in", "\"", "″", "인치", "インチ"}, "cm"),
        row("ft", units::feet, {"ft", "feet", "foot", "'", "′", "피트", "フィート"}, "m"),
        row("yd", units::yards, {"yd", "yds", "yards", "yard", "야드", "ヤード"}, "m"),
        row("mi", units::miles, {"mi", "miles", "mile", "마일", "マイル"}, "km"),
        row("nmi", units::nauticalMiles, {"nmi", "nautical miles", "nautical mile", "해리", "海里"}, "km"),
        row("mg", units::milligrams, {"mg", "milligrams", "milligram", "밀리그램", "ミリグラム"}, nullptr),
        row("g", units::grams, {"g", "grams", "gram", "grammes", "gramme", "gr", "그램", "グラム"}, "oz"),
        row("kg", units::kilograms, {"kg", "kgs", "kilograms", "kilogram", "kilos", "kilo", "킬로그램", "キログラム"}, "lb"),
        row("oz", units::ounces, {"oz", "ounces", "ounce", "온스", "オンス"}, "g"),
        row("lb", units::poundsMass, {"lbs", "lb", "pounds", "pound", "파운드", "ポンド"}, "kg"),
        row("st", units::stones, {"stone", "stones"}, "kg"),
        row("t", units::metricTons, {"t", "tonnes", "tonne", "metric tons", "metric ton", "톤", "トン"}, "ton"),
        row("ton", units::shortTons, {"tons", "ton", "short tons", "short ton"}, "t"),
        row("근", Unit::own(Kind::mass, 0.6), {"근"}, "lb"),
        row("°C", units::celsius, {"°c", "ºc", "c", "celsius", "centigrade", "섭씨", "摂氏", "℃"}, "°F"),
        row("°F", units::fahrenheit, {"°f", "ºf", "f", "fahrenheit", "화씨", "華氏", "℉"}, "°C"),
        row("K", units::kelvin, {"kelvin", "켈빈", "ケルビン"}, "°C"),
        row("ml", units::milliliters, {"ml", "milliliters", "milliliter", "millilitres", "millilitre", "cc", "밀리리터", "미리리터", "ミリリットル"}, "fl oz"),
        row("L", units::liters, {"l", "liters", "liter", "litres", "litre", "ltr", "리터", "リットル", "ℓ"}, "gal"),
        row("tsp", units::teaspoons, {"tsp", "teaspoons", "teaspoon", "티스푼"}, "ml"),
        row("tbsp", units::tablespoons, {"tbsp", "tbs", "tablespoons", "tablespoon", "테이블스푼"}, "ml"),
        row("작은술", Unit::own(Kind::volume, 0.005), {"작은술", "小さじ"}, "ml"),
        row("큰술", Unit::own(Kind::volume, 0.015), {"큰술", "大さじ"}, "ml"),
        row("컵", Unit::own(Kind::volume, 0.2), {"컵", "カップ"}, "ml"),
        row("cups", Unit::own(Kind::volume, 0.2365882365), {"cups", "cup"}, "ml"),
        row("fl oz", units::fluidOunces, {"fl oz", "floz", "fluid ounces", "fluid ounce"}, "ml"),
        row("pt", units::pints, {"pt", "pints", "pint", "파인트", "パイント"}, "ml"),
        row("qt", units::quarts, {"qt", "quarts", "quart", "쿼트", "クォート"}, "L"),
        row("gal", units::gallons, {"gal", "gallons", "gallon", "갤런", "ガロン"}, "L"),
        row("km/h", units::kilometersPerHour, {"km/h", "kmh", "kph", "kmph", "km/hr"}, "mph"),
        row("mph", units::milesPerHour, {"mph", "mi/h", "miles per hour"}, "km/h"),
        row("m/s", units::metersPerSecond, {"m/s", "mps"}, "km/h"),
        row("kn", units::knots, {"knots", "knot", "kn", "kt", "노트", "ノット"}, "km/h"),
        row("㎡", units::squareMeters, {"m2", "m²", "sqm", "sq m", "square meters", "square meter", "square metres", "square metre", "제곱미터", "평방미터", "平米", "平方メートル", "㎡"}, "sq ft"),
        row("sq ft", units::squareFeet, {"sq ft", "sqft", "ft2", "ft²", "square feet", "square foot", "제곱피트", "平方フィート"}, "㎡"),
        row("km²", units::squareKilometers, {"km2", "km²", "sq km", "square kilometers", "square kilometer", "제곱킬로미터", "平方キロメートル"}, "sq mi"),
        row("sq mi", units::squareMiles, {"sq mi", "square miles", "square mile", "제곱마일"}, "km²"),
        row("acres", units::acres, {"acres", "acre", "에이커", "エーカー"}, "ha"),
        row("ha", units::hectares, {"ha", "hectares", "hectare", "헥타르", "ヘクタール"}, "acres"),
        row("평", Unit::own(Kind::area, 3.3057851239669422), {"평", "pyeong", "坪", "tsubo"}, "㎡"),
        row("psi", units::poundsForcePerSquareInch, {"psi"}, "bar"),
        row("bar", units::bars, {"bar", "bars"}, "psi"),
        row("kPa", units::kilopascals, {"kpa"}, "psi"),
        row("kcal", units::kilocalories, {"kcal", "kilocalories", "kilocalorie", "calories", "calorie", "cal", "킬로칼로리", "칼로리", "キロカロリー", "カロリー"}, "kJ"),
        row("kJ", units::kilojoules, {"kj", "kilojoules", "kilojoule", "킬로줄", "キロジュール"}, "kcal"),
        row("mpg", units::milesPerGallon, {"mpg", "miles per gallon"}, "L/100km"),
        row("L/100km", units::litersPer100Kilometers, {"l/100km", "l/100 km", "liters per 100 km", "litres per 100 km"}, "mpg"),
    };
    return table;
}

const std::vector<std::string>& Measure::allWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> list;
        for (const Measure& m : all()) list.insert(list.end(), m.words.begin(), m.words.end());
        for (const auto w : sharedWords) list.emplace_back(w);
        std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
            return platform::characterCount(a) > platform::characterCount(b);
        });
        return list;
    }();
    return words;
}

const Measure* Measure::ofSymbol(std::string_view symbol) {
    for (const Measure& m : all()) {
        if (m.symbol == symbol) return &m;
    }
    return nullptr;
}

std::vector<const Measure*> Measure::named(std::string_view word) {
    const std::string w = platform::lowercased(word);
    std::vector<const Measure*> found;
    const auto symbols = [&](std::string_view a, std::string_view b) {
        for (const Measure& m : all()) {
            if (m.symbol == a || m.symbol == b) found.push_back(&m);
        }
    };
    if (among(w, kiloWords)) {
        symbols("km", "kg");
    } else if (among(w, degreeWords)) {
        symbols("°C", "°F");
    } else if (among(w, ounceWords)) {
        symbols("oz", "fl oz");
    } else {
        for (const Measure& m : all()) {
            if (std::find(m.words.begin(), m.words.end(), w) != m.words.end()) found.push_back(&m);
        }
    }
    return found;
}

std::optional<double> Measure::converted(double value, const Measure& to) const {
    if (kind() != to.kind()) return std::nullopt;
    const double result = to.unit.fromBase(unit.toBase(value));
    if (!std::isfinite(result)) return std::nullopt;
    return result;
}

std::string Measure::written(double value) const {
    if (symbol == "ft" && value > 0 && value < 10) {
        const double inches = std::round(value * 12 * 10) / 10;
        const double feet = std::trunc(inches / 12);
        const double rest = inches - feet * 12;
        std::string text = std::to_string(static_cast<long long>(feet)) + " ft";
        if (rest != 0) text += " " + Reckon::show(rest, 1) + " in";
        return text;
    }
    const bool degrees = symbol.starts_with("°");
    const int places = degrees || symbol == "K" ? 1 : 2;
    std::string unitText = symbol;
    if (value == 1 && (symbol == "cups" || symbol == "acres")) unitText.pop_back();
    const bool joined = degrees || symbol == "평" || symbol == "근" || symbol == "컵" || symbol == "큰술" ||
                        symbol == "작은술";
    return Reckon::show(value, places) + (joined ? "" : " ") + unitText;
}

}  // namespace velmoran
