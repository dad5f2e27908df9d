/*
 * Learns how far taps land from the keys they were meant for, per key and per area of the letter
 * rows, and turns that into a correction. add() fades every tally in the tap's area, then adds the
 * tap's offset to the area and the key. offset() blends the area's mean with the key's difference
 * from it; each part is pulled toward zero by its standard error and weighted by its count.
 * Calibrations round-trip through JSON, and TouchCalibrationStore keeps the encoded bytes in the
 * defaults. It discards a stored value it cannot read, one of another version, or one older than a
 * reset date.
 */
#include "VelmoranKit/Keyboard/TouchCalibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Defaults.hpp"

namespace velmoran {

namespace {

// Each tap first scales its area's tallies by 1 − 1/150. A tap's weight therefore halves after
// about 104 later taps in that area, and the area's n tends toward 150.
constexpr double fading = 1 - 1.0 / 150;
// Readout labels, in the same order as letters().
constexpr std::array<std::string_view, TouchCalibration::areaCount> areaNames{"q–t", "y–p", "a–g", "h–l", "z–v", "b–m"};

// Linear search with exact matching, so an upper-case letter, or any slot not listed, has no area.
std::optional<std::size_t> areaOf(std::string_view slot) {
    const auto& all = TouchCalibration::letters();
    for (std::size_t a = 0; a < all.size(); ++a)
        if (std::find(all[a].begin(), all[a].end(), slot) != all[a].end()) return a;
    return std::nullopt;
}

// Moves v toward zero by e and stops at zero: shrink(3, 1) = 2, shrink(-3, 1) = -2, shrink(0.5, 1)
// = 0. A finite v with infinite e gives 0.
double shrink(double v, double e) {
    const double m = std::max(std::abs(v) - e, 0.0);
    return v < 0 ? -m : m;
}

// An empty tally has mean zero rather than a division by zero.
double mean(double sum, double n) { return n == 0 ? 0 : sum / n; }

}  // namespace

const std::array<std::vector<std::string>, TouchCalibration::areaCount>& TouchCalibration::letters() {
    static const std::array<std::vector<std::string>, areaCount> table{{{"q", "w", "e", "r", "t"},
                                                                         {"y", "u", "i", "o", "p"},
                                                                         {"a", "s", "d", "f", "g"},
                                                                         {"h", "j", "k", "l"},
                                                                         {"z", "x", "c", "v"},
                                                                         {"b", "n", "m"}}};
    return table;
}

// Sums are kept rather than means, so fade() can scale every field alike and error() can rebuild
// the mean and variance.
void TouchCalibration::Tally::add(platform::Size offset) {
    n += 1;
    x += offset.width;
    y += offset.height;
    xx += offset.width * offset.width;
    yy += offset.height * offset.height;
}

void TouchCalibration::Tally::fade(double factor) {
    n *= factor;
    x *= factor;
    y *= factor;
    xx *= factor;
    yy *= factor;
}

platform::Size TouchCalibration::Tally::error() const {
    // Below two faded taps there is no spread to measure. The infinite error makes shrink() return
    // zero, so such a tally moves nothing. The negated test also catches a NaN count.
    if (!(n >= 2)) return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    auto axis = [this](double sum, double squares) {
        const double m = sum / n;
        // Standard error of the mean: variance as squares/n − mean², clamped at zero against
        // rounding, then divided by n and square-rooted. Example: offsets 1, 1, 3, 3 give n 4,
        // mean 2, variance 1, error 0.5.
        return std::sqrt(std::max(squares / n - m * m, 0.0) / n);
    };
    return {axis(x, xx), axis(y, yy)};
}

TouchCalibration TouchCalibration::fresh() { return TouchCalibration(platform::Date::now()); }

// Each part scales by n/(n+10), so 10 taps keep half the shrunk value. Example on x: an area with
// n 10, mean 2 and error 0.5 gives 10 × 1.5 / 20 = 0.75. A key with no tally adds nothing, so x
// comes out as 0.75.
platform::Size TouchCalibration::offset(std::string_view key) const {
    const auto area = areaOf(key);
    if (!area || *area >= areas.size()) return {};
    const Tally& A = areas[*area];
    const auto found = keys.find(std::string(key));
    // A key never tapped uses an empty Tally, whose n of 0 makes its part zero.
    const Tally K = found == keys.end() ? Tally{} : found->second;
    const platform::Size eA = A.error(), eK = K.error();
    auto axis = [&](double aSum, double kSum, double aError, double kError) {
        const double mA = mean(aSum, A.n);
        const double mK = mean(kSum, K.n);
        const double areaPart = A.n * shrink(mA, aError) / (A.n + 10);
        const double slotPart = K.n * shrink(mK - mA, kError) / (K.n + 10);
        return areaPart + slotPart;
    };
    const double dx = axis(A.x, K.x, eA.width, eK.width);
    const double dy = axis(A.y, K.y, eA.height, eK.height);
    // A tally that is not a number teaches nothing.
    return {std::isfinite(dx) ? std::clamp(dx, -8.0, 8.0) : 0, std::isfinite(dy) ? std::clamp(dy, -12.0, 12.0) : 0};
}

void TouchCalibration::add(const std::string& key, platform::Size offset) {
    const auto area = areaOf(key);
    if (!area || *area >= areas.size()) return;
    // Non-finite offsets are dropped before they reach any sum. Finite ones are clamped to ±24
    // across and ±32 down, so one stray tap cannot drag a mean far.
    if (!std::isfinite(offset.width) || !std::isfinite(offset.height)) return;
    const platform::Size clamped{std::clamp(offset.width, -24.0, 24.0), std::clamp(offset.height, -32.0, 32.0)};
    // The area and every tallied key in it fade together, not only the tapped key. Because every
    // tap is added to both, the area's tally stays equal to the sum of its keys' tallies.
    areas[*area].fade(fading);
    for (const auto& slot : letters()[*area])
        if (auto found = keys.find(slot); found != keys.end()) found->second.fade(fading);
    areas[*area].add(clamped);
    // keys[key] creates an empty tally on a key's first tap.
    keys[key].add(clamped);
}

// The total faded tap count over all areas.
double TouchCalibration::weight() const {
    double sum = 0;
    for (const auto& a : areas) sum += a.n;
    return sum;
}

// Pools scatter within keys: each key with at least two taps adds its squared deviations from its
// own mean, xx − x²/n, and the total is divided by the pooled count. Zero when no key qualifies.
platform::Size TouchCalibration::spread() const {
    double n = 0, sx = 0, sy = 0;
    for (const auto& [slot, t] : keys) {
        if (!(t.n >= 2)) continue;
        n += t.n;
        sx += t.xx - t.x * t.x / t.n;
        sy += t.yy - t.y * t.y / t.n;
    }
    if (n == 0) return {};
    return {std::sqrt(std::max(sx, 0.0) / n), std::sqrt(std::max(sy, 0.0) / n)};
}

std::string TouchCalibration::readout() const {
    std::string out;
    char line[160];
    // The areas.size() bound keeps a shorter areas list from being indexed past its end.
    for (std::size_t a = 0; a < areaCount && a < areas.size(); ++a) {
        const Tally& t = areas[a];
        const double mx = t.n > 0 ? t.x / t.n : 0;
        const double my = t.n > 0 ? t.y / t.n : 0;
        // snprintf truncates at the 160-byte buffer instead of overrunning it.
        std::snprintf(line, sizeof line, "%s  %3.0f taps  x %+.1f  y %+.1f", std::string(areaNames[a]).c_str(), t.n, mx, my);
        out += line;
        out += "\n";
    }
    const platform::Size s = spread();
    std::snprintf(line, sizeof line, "spread  x %.1f  y %.1f", s.width, s.height);
    out += line;
    return out;
}

void to_json(nlohmann::json& j, const TouchCalibration::Tally& t) {
    j = nlohmann::json{{"n", t.n}, {"x", t.x}, {"y", t.y}, {"xx", t.xx}, {"yy", t.yy}};
}

// Each field must be a finite number, and n, xx and yy must not be negative. Anything else throws
// a json exception, which load() turns into a fresh calibration.
void from_json(const nlohmann::json& j, TouchCalibration::Tally& t) {
    auto number = [&](const char* key) {
        const auto& v = j.at(key);
        if (!v.is_number()) throw nlohmann::json::type_error::create(302, std::string(key) + " is not a number", &j);
        const double d = v.get<double>();
        if (!std::isfinite(d)) throw nlohmann::json::other_error::create(501, std::string(key) + " is not finite", &j);
        return d;
    };
    t.n = number("n");
    t.x = number("x");
    t.y = number("y");
    t.xx = number("xx");
    t.yy = number("yy");
    if (t.n < 0 || t.xx < 0 || t.yy < 0) throw nlohmann::json::other_error::create(501, "a negative tally", &j);
}

void to_json(nlohmann::json& j, const TouchCalibration& c) {
    j = nlohmann::json{{"version", c.version}, {"since", c.since.secondsSince2001}, {"keys", c.keys}, {"areas", c.areas}};
}

// Keys are cleared and refilled. The count check on areas runs after every tally is read, so a
// list of any length other than six throws even when each entry is valid.
void from_json(const nlohmann::json& j, TouchCalibration& c) {
    c.version = j.at("version").get<int>();
    const auto& since = j.at("since");
    if (!since.is_number() || !std::isfinite(since.get<double>()))
        throw nlohmann::json::type_error::create(302, "since is not a date", &j);
    c.since = platform::Date{since.get<double>()};
    // Each tally read in place, not with get<>() of the map or the list: clang
    // takes a class nested in one still being defined, with member
    // initialisers, as not default-constructible, and keeps that answer.
    const auto& keys = j.at("keys");
    if (!keys.is_object()) throw nlohmann::json::type_error::create(302, "keys is not an object", &j);
    c.keys.clear();
    for (const auto& [key, tally] : keys.items()) from_json(tally, c.keys[key]);
    const auto& areas = j.at("areas");
    if (!areas.is_array()) throw nlohmann::json::type_error::create(302, "areas is not an array", &j);
    c.areas.assign(areas.size(), TouchCalibration::Tally{});
    for (std::size_t i = 0; i < areas.size(); ++i) from_json(areas[i], c.areas[i]);
    if (c.areas.size() != TouchCalibration::areaCount)
        throw nlohmann::json::other_error::create(501, "areas do not number six", &j);
}

// A missing, unreadable or other-version value returns a fresh calibration and leaves the stored
// bytes in place. Only a calibration whose since date is before resetAfter is removed. The stored
// value may be data or a string.
TouchCalibration TouchCalibrationStore::load(std::optional<platform::Date> resetAfter) const {
    if (!defaults_) return TouchCalibration::fresh();
    const auto stored = defaults_->object(key);
    if (!stored) return TouchCalibration::fresh();
    std::string_view bytes;
    if (const auto* data = stored->data()) bytes = data->bytes;
    else if (const auto* text = stored->string()) bytes = *text;
    TouchCalibration calibration;
    try {
        calibration = nlohmann::json::parse(bytes).get<TouchCalibration>();
    } catch (const nlohmann::json::exception&) {
        // Kept as it is: a later build may read it.
        return TouchCalibration::fresh();
    }
    if (calibration.version != TouchCalibration::currentVersion) return TouchCalibration::fresh();
    if (resetAfter && *resetAfter > calibration.since) {
        defaults_->remove(key);
        return TouchCalibration::fresh();
    }
    return calibration;
}

// Without defaults, or if encoding throws, nothing is written and the stored value stays as it
// was.
void TouchCalibrationStore::save(const TouchCalibration& calibration) const {
    if (!defaults_) return;
    std::string encoded;
    try {
        encoded = nlohmann::json(calibration).dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    defaults_->set(key, platform::DefaultsValue::Data{std::move(encoded)});
}

void TouchCalibrationStore::reset() const {
    if (defaults_) defaults_->remove(key);
}

}  // namespace velmoran
