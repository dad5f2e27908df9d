/*
 * Picks the key a touch meant. nearest finds the key under the point using rectangles grown by the
 * two shared tolerances, and falls back to the closest rectangle when none holds the point.
 * resolve then weighs nearby character keys by letter likelihood against distance from each key's
 * learnt centre, and sigma turns typing pace into the spread used in that score.
 */
#include "VelmoranKit/Keyboard/TouchModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmoran::TouchModel {

namespace {

constexpr double sideTolerance = 3;
constexpr double topTolerance = 5.5;

}  // namespace

double distance(platform::Point p, const platform::Rect& r) {
    // dx is how far the point lies outside sideways: p.x 5 against a rect from 10 to 20 gives 5,
    // and any x inside gives 0.
    const double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
    const double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
    return dx * dx + dy * dy;
}

const KeyFrame* nearest(platform::Point point, const std::vector<KeyFrame>& frames) {
    if (frames.empty()) return nullptr;
    // A point that is not a number is near nothing.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
    const KeyFrame* hit = nullptr;
    double hitDistance = std::numeric_limits<double>::infinity();
    for (const auto& frame : frames) {
        // Among keys whose grown rect holds the point, the closest true rect wins, and a tie keeps
        // the earlier frame.
        if (!frame.rect.insetBy(-sideTolerance, -topTolerance).contains(point)) continue;
        const double d = distance(point, frame.rect);
        if (!hit || d < hitDistance) hit = &frame, hitDistance = d;
    }
    if (hit) return hit;
    const KeyFrame* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& frame : frames) {
        const double d = distance(point, frame.rect);
        if (!best || d < bestDistance) best = &frame, bestDistance = d;
    }
    return best;
}

double sigma(std::optional<double> pace, double slow, double fast) {
    if (!pace || std::isnan(*pace)) return slow;
    // A pace of 0.4 or more gives the slow sigma and 0.1 or less the fast one; 0.25 gives t 0.5,
    // so 6.25 with the defaults.
    double t = (0.4 - *pace) / (0.4 - 0.1);
    if (t <= 0) t = 0;
    else if (t > 1) t = 1;
    return slow + (fast - slow) * t;
}

std::optional<Key> resolve(platform::Point point, const std::vector<KeyFrame>& frames, const Weight& weight,
                           const TouchCalibration* learned, std::optional<double> pace, Sigmas sigmas) {
    const KeyFrame* near = nearest(point, frames);
    if (!near) return std::nullopt;
    if (!near->key.is(Key::Kind::charKey) || !weight) return near->key;
    const platform::Rect grown = near->rect.insetBy(-sideTolerance, -topTolerance);
    // Vertical offsets are multiplied by the grown key's width over its height before the distance
    // is taken.
    const double aspect = grown.height() > 0 ? grown.width() / grown.height() : 1;
    auto centreDistance = [&](const KeyFrame& frame) {
        double cx = frame.rect.midX(), cy = frame.rect.midY();
        if (learned && frame.slot) {
            const platform::Size off = learned->offset(*frame.slot);
            cx += off.width;
            cy += off.height;
        }
        return std::hypot(point.x - cx, aspect * (point.y - cy));
    };
    const double d0 = centreDistance(*near);
    // Only keys whose centre distance is under twice the nearest key's distance compete; keys
    // sharing the nearest key's text reuse d0.
    const double limit = 2 * d0;
    struct Candidate {
        const KeyFrame* frame;
        double distance;
        double weight;
    };
    std::vector<Candidate> candidates;
    for (const auto& frame : frames) {
        if (!frame.key.is(Key::Kind::charKey)) continue;
        double d = d0;
        if (frame.key.text() != near->key.text()) {
            d = centreDistance(frame);
            if (!(d < limit)) continue;
        }
        const auto w = weight(frame.key.text());
        // When the weight function gives no value for any candidate, the plain nearest key is
        // returned.
        if (!w) return near->key;
        candidates.push_back({&frame, d, *w});
    }
    double wmax = 0;
    for (const auto& c : candidates)
        if (c.weight > wmax) wmax = c.weight;
    if (candidates.size() < 2 || !(wmax > 0) || !std::isfinite(wmax)) return near->key;
    const double s = sigma(pace, sigmas.slow, sigmas.fast);
    const KeyFrame* best = nullptr;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (const auto& c : candidates) {
        const double w = std::isfinite(c.weight) && c.weight > 0 ? c.weight : 0;
        // Weights are taken relative to the largest and floored at 0.02, which is about −3.9 in
        // log terms, before distance squared over 4σ² is subtracted.
        const double score = std::log(std::max(w / wmax, 0.02)) - c.distance * c.distance / (4 * s * s);
        // A score that is not a number never wins.
        if (score > bestScore) best = c.frame, bestScore = score;
    }
    return best ? best->key : near->key;
}

}  // namespace velmoran::TouchModel
