/*
 * Decodes a word's recorded presses into the likeliest texts on one tongue, and turns steps back
 * into text. read runs a beam search. Each press yields candidate places: letters within the
 * window of the nearest letter, and shift or delete when the touch lands in their grown rectangle.
 * Every state is extended by every candidate, with the path kept as parent-linked nodes in one
 * pool. Scores sum touch distance and letter-table cost; ten states survive each press, and up to
 * four distinct texts are returned. typed scores a known text. type builds text with Hangul
 * composition, per-language letter edits and a Burmese settle. plainSteps and retypedSteps rebuild
 * steps from the nearest places.
 */
#include "VelmoranKit/Keyboard/CrossoverDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Keyboard/CrossoverTongue.hpp"
#include "VelmoranKit/Keyboard/Hangul.hpp"
#include "VelmoranKit/Keyboard/HangulComposer.hpp"
#include "VelmoranKit/Keyboard/LanguageKeys.hpp"
#include "VelmoranKit/Keyboard/LetterKeys.hpp"
#include "VelmoranKit/Keyboard/ScriptRules.hpp"

namespace velmoran::CrossoverDecoder {

namespace {

using Place = CrossoverTongue::Place;
using Step = CrossoverReading::Step;

// Touch costs: a letter key is an ellipse of these half-axes at cost 0.5.
constexpr double across = 10.5;
constexpr double down = 12;
// Caps the cost of a touch far from a letter, so a stray touch costs at most 9.
constexpr float letterCap = 9.0f;
// Letters costing more than the press's best letter plus 5 are not tried.
constexpr float window = 5.0f;
// Shift and delete count only near their keys.
constexpr double sideMargin = 3;
constexpr double endMargin = 5.5;
constexpr float deleteCost = 4.5f;
constexpr float shiftWhenItMatters = 3.3f;
constexpr float shiftFirst = 3.5f;
constexpr float shiftLater = 7.0f;
// Letter costs of what the letter table cannot weigh.
constexpr float markCost = 1.0f;
constexpr float emptyKeyCost = 2.6f;
constexpr float unknownLetterCost = 7.6f;
constexpr float endingWithoutTable = 1.6f;
constexpr std::size_t beamWidth = 10;
constexpr std::size_t readingsGiven = 4;

// One step of a path: its parent in the pool (−1 at the start), its place (−1 for a mark), whether
// it was read shifted, and the press it came from.
struct Node {
    std::int32_t parent = -1;
    std::int16_t place = -1;
    bool shifted = false;
    std::int16_t press = 0;
};

// A beam entry: node ends its path, b and a are the last two letter codes, shift is a pending
// shift tap, shiftRead records that a shift tap was read, and count is the letters on the path.
struct State {
    std::int32_t node = -1;
    std::int32_t b = 0;
    std::int32_t a = 0;
    float distance = 0;
    float letters = 0;
    bool shift = false;
    bool shiftRead = false;
    std::int16_t shifts = 0;
    std::int16_t count = 0;
};

struct Candidate {
    std::size_t place;
    float cost;
};

float letterTouch(const platform::Point& point, const Place& place) {
    const double dx = (point.x - place.middle.x) / across;
    const double dy = (point.y - place.middle.y) / down;
    // Cost 0 at the key's middle; a touch 10.5 across and 12 down from it costs 0.5 × (1 + 1) = 1.
    const auto c = static_cast<float>(0.5 * (dx * dx + dy * dy));
    return c > letterCap ? letterCap : c;
}

// Grows a key 3 points on each side and 5.5 at top and bottom.
platform::Rect grown(const platform::Rect& rect) { return rect.insetBy(-sideMargin, -endMargin); }

bool inside(const platform::Point& p, const platform::Rect& r) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

float shiftCost(const CrossoverTongue& tongue, std::size_t press) {
    if (tongue.shiftMatters) return shiftWhenItMatters;
    // Without shift mattering to the tongue, a shift as the first press costs 3.5 and a later one
    // 7.
    return press == 0 ? shiftFirst : shiftLater;
}

void candidates(const CrossoverPress& press, std::size_t index, const CrossoverTongue& tongue,
                std::vector<Candidate>& out) {
    out.clear();
    const auto& places = tongue.places;
    // A repeated press maps only to the first delete key, at no cost; a tongue without one yields
    // no candidates, and read then returns nothing.
    if (press.repeated) {
        for (std::size_t i = 0; i < places.size(); ++i)
            if (places[i].kind == Place::Kind::deleteKey) {
                out.push_back({i, 0});
                break;
            }
        return;
    }
    float best = std::numeric_limits<float>::infinity();
    for (const auto& place : places)
        if (place.kind == Place::Kind::letter) best = std::min(best, letterTouch(press.point, place));
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto& place = places[i];
        if (place.kind == Place::Kind::letter) {
            const float cost = letterTouch(press.point, place);
            if (cost <= best + window) out.push_back({i, cost});
        } else if (!press.alternate && inside(press.point, grown(place.rect))) {
            out.push_back({i, place.kind == Place::Kind::deleteKey ? deleteCost : shiftCost(tongue, index)});
        }
    }
}

// The code one past the table's last letter marks a word boundary; without a table it is 0.
int boundary(const CrossoverTongue& tongue) { return tongue.letters ? tongue.letters->count : 0; }

// The letter cost of a place's letters after the state's last two letters;
// `b` and `a` move on to the letters read.
float letterCost(const CrossoverTongue& tongue, const Place& place, const std::vector<std::int16_t>& codes,
                 bool first, std::int32_t& b, std::int32_t& a) {
    // Without a letter table, every place costs the tongue's flat `any`.
    if (!tongue.letters) return tongue.any;
    const bool unknownMark =
        place.isMark && std::all_of(codes.begin(), codes.end(), [](std::int16_t c) { return c < 0; });
    if (codes.empty() || unknownMark) return emptyKeyCost;
    const auto& table = *tongue.letters;
    const int n = table.count;
    float cost = 0;
    int last = b, before = a;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        int x = codes[i];
        // The continuation cost goOn of the previous code is charged before every letter except
        // the word's very first.
        if (!(first && i == 0)) cost += table.goOn[static_cast<std::size_t>(last)];
        // An unknown code costs 7.6 and is carried on as the boundary code n, so the next letter
        // is weighed as if after a boundary.
        if (x < 0 || x >= n) {
            cost += unknownLetterCost;
            x = n;
        } else {
            // Table bytes are in 32nds, so a byte of 64 adds 2.0.
            cost += static_cast<float>(table.byte(before, last, x)) / 32;
        }
        before = last;
        last = x;
    }
    b = last;
    a = before;
    return cost;
}

const std::vector<std::int16_t>& codesOf(const Place& place, bool shifted) {
    // Shifted codes are used only where shift changes the place.
    return shifted && place.shiftMatters ? place.shifted : place.plain;
}

// The letter code a path ends in, marks passed over.
std::int32_t codeAt(std::int32_t node, const std::vector<Node>& pool, const CrossoverTongue& tongue) {
    const int none = boundary(tongue);
    while (node >= 0) {
        const Node& at = pool[static_cast<std::size_t>(node)];
        // Mark nodes carry no place and are passed over toward the parent.
        if (at.place < 0) {
            node = at.parent;
            continue;
        }
        const auto& codes = codesOf(tongue.places[static_cast<std::size_t>(at.place)], at.shifted);
        // A place ending in an unknown code counts as a boundary.
        if (codes.empty() || codes.back() < 0) return none;
        return codes.back();
    }
    return none;
}

bool offers(const std::string& alternate, const std::string& id, const CrossoverTongue& tongue) {
    const auto& page = tongue.layout->letters();
    for (const auto* table : {&page.alternates, &page.shiftedAlternates}) {
        const auto found = table->find(id);
        if (found == table->end()) continue;
        for (const auto& row : found->second)
            if (std::find(row.begin(), row.end(), alternate) != row.end()) return true;
    }
    return false;
}

void dropLastCharacters(std::string& text, std::size_t n) {
    const std::size_t count = platform::characterCount(text);
    // Keeps count − min(n, count) characters, so dropping more than there are leaves an empty
    // string.
    text.resize(platform::characterOffset(text, count - std::min(n, count)));
}

void dropLastScalars(std::string& text, std::size_t n) {
    while (n > 0 && !text.empty()) {
        std::size_t end = text.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
        --n;
    }
}

double squaredDistance(const platform::Point& p, const platform::Rect& r) {
    // A point with a NaN coordinate lies infinitely far, so it never becomes nearest.
    if (std::isnan(p.x) || std::isnan(p.y)) return std::numeric_limits<double>::infinity();
    const double dx = p.x < r.minX() ? r.minX() - p.x : p.x > r.maxX() ? p.x - r.maxX() : 0;
    const double dy = p.y < r.minY() ? r.minY() - p.y : p.y > r.maxY() ? p.y - r.maxY() : 0;
    return dx * dx + dy * dy;
}

// The place whose grown rectangle is nearest the point; ties keep the
// earlier place. Nothing without places or for a point that is not finite.
std::optional<std::size_t> nearest(const platform::Point& point, const CrossoverTongue& tongue, bool lettersOnly) {
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < tongue.places.size(); ++i) {
        const auto& place = tongue.places[i];
        if (lettersOnly && place.kind != Place::Kind::letter) continue;
        const double d = squaredDistance(point, grown(place.rect));
        // Strict less-than keeps the earlier place on a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

std::vector<CrossoverReading> read(const std::vector<CrossoverPress>& presses, const CrossoverTongue& tongue,
                                   bool capital) {
    // No readings for an empty word or for more presses than `most`.
    if (presses.empty() || presses.size() > most) return {};
    const int none = boundary(tongue);
    const bool capitals = tongue.info.hasCapitals;
    std::vector<Node> pool;
    pool.reserve(presses.size() * 20);
    // A single start state with no path, both letter codes at the boundary, and no cost.
    std::vector<State> beam{State{-1, none, none, 0, 0, false, false, 0, 0}};
    std::vector<State> next;
    std::vector<Candidate> found;
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const auto& press = presses[i];
        const auto pressIndex = static_cast<std::int16_t>(i);
        // A mark extends every state without branching: it adds markCost, counts as a letter, and
        // clears a pending shift.
        if (press.kind == CrossoverPress::Kind::mark) {
            for (auto& state : beam) {
                pool.push_back({state.node, -1, false, pressIndex});
                state.node = static_cast<std::int32_t>(pool.size() - 1);
                state.letters += markCost;
                state.count = static_cast<std::int16_t>(state.count + 1);
                state.shift = false;
            }
            continue;
        }
        candidates(press, i, tongue, found);
        next.clear();
        next.reserve(beam.size() * 4);
        for (const auto& state : beam) {
            for (const auto& candidate : found) {
                const auto& place = tongue.places[candidate.place];
                State made = state;
                made.distance += candidate.cost;
                switch (place.kind) {
                    case Place::Kind::letter: {
                        // The letter is shifted by a pending shift tap, by caps lock, or by a held
                        // shift once a shift tap has been read.
                        const bool shifted = state.shift || press.shift == CrossoverPress::Shift::locked ||
                                             (press.shift == CrossoverPress::Shift::held && state.shiftRead);
                        made.letters += letterCost(tongue, place, shifted ? place.shifted : place.plain,
                                                   state.count == 0, made.b, made.a);
                        pool.push_back({state.node, static_cast<std::int16_t>(candidate.place), shifted, pressIndex});
                        made.node = static_cast<std::int32_t>(pool.size() - 1);
                        made.shift = false;
                        made.count = static_cast<std::int16_t>(state.count + 1);
                        break;
                    }
                    case Place::Kind::shift:
                        // A tap that turned the typed keyboard's automatic
                        // capital off asks for no capital. Where the language
                        // has capitals, `capital` gives this tongue the same
                        // automatic capital and the tap undoes it there too;
                        // a language without them has none to undo, and the
                        // tap must not shift the letter after it.
                        made.shift = press.shift == CrossoverPress::Shift::automatic && !(capital && capitals)
                                         ? state.shift
                                         : !state.shift;
                        // Makes a later held-shift press read as shifted.
                        made.shiftRead = true;
                        made.shifts = static_cast<std::int16_t>(state.shifts + 1);
                        break;
                    case Place::Kind::deleteKey: {
                        // A delete with nothing typed on this path drops that candidate instead of
                        // making a state.
                        if (state.node < 0) continue;
                        const std::int32_t parent = pool[static_cast<std::size_t>(state.node)].parent;
                        made.node = parent;
                        // The letter context is rebuilt from the shortened path, marks skipped.
                        made.b = codeAt(parent, pool, tongue);
                        made.a = parent < 0 ? none
                                            : codeAt(pool[static_cast<std::size_t>(parent)].parent, pool, tongue);
                        made.count = static_cast<std::int16_t>(state.count - 1);
                        break;
                    }
                }
                next.push_back(made);
            }
        }
        // Ranks by touch plus letter cost; the stable sort keeps the earlier state on a tie.
        std::stable_sort(next.begin(), next.end(), [](const State& x, const State& y) {
            return x.distance + x.letters < y.distance + y.letters;
        });
        if (next.size() > beamWidth) next.resize(beamWidth);
        // When every candidate was dropped, no reading is given.
        if (next.empty()) return {};
        std::swap(beam, next);
    }

    std::vector<CrossoverReading> readings;
    std::unordered_set<std::string> given;
    for (const auto& state : beam) {
        // States whose path was deleted down to nothing give no reading.
        if (state.node < 0) continue;
        std::vector<Step> steps;
        CrossoverPress::Shift firstShift = CrossoverPress::Shift::off;
        for (std::int32_t at = state.node; at >= 0; at = pool[static_cast<std::size_t>(at)].parent) {
            const Node& node = pool[static_cast<std::size_t>(at)];
            const auto& press = presses[static_cast<std::size_t>(node.press)];
            // Walking back from the end, this ends up holding the shift of the path's first press.
            firstShift = press.shift;
            if (node.place < 0) {
                steps.push_back({-1, false, press.text});
                continue;
            }
            std::optional<std::string> alternate;
            if (press.alternate && offers(*press.alternate, tongue.places[static_cast<std::size_t>(node.place)].id, tongue))
                alternate = press.alternate;
            steps.push_back({node.place, node.shifted, std::move(alternate)});
        }
        std::reverse(steps.begin(), steps.end());
        // A capital of caps lock or of a held shift is the user's own, not
        // the automatic one `capital` stands for: it stays.
        const bool ownCapital = !steps.empty() && steps.front().shifted &&
                                (firstShift == CrossoverPress::Shift::locked || firstShift == CrossoverPress::Shift::held);
        // With an automatic capital on a tongue with capitals, the first letter's shift is
        // flipped, unless it came from an alternate or is the user's own capital.
        if (capital && capitals && !steps.empty() && !steps.front().alternate && !ownCapital)
            steps.front().shifted = !steps.front().shifted;
        auto text = type(steps, tongue);
        // Empty texts and texts already given are skipped, so the readings are distinct.
        if (text.empty() || !given.insert(text).second) continue;
        // The end-of-word cost is read at the last letter code, or a flat value without a table.
        const float ending = tongue.letters ? tongue.letters->stop[static_cast<std::size_t>(state.b)] : endingWithoutTable;
        readings.push_back({std::move(steps), state.distance, state.letters, ending, std::move(text), state.shifts});
        // Stops after four readings, taking states in rank order.
        if (readings.size() == readingsGiven) break;
    }
    return readings;
}

CrossoverReading typed(const std::vector<CrossoverPress>& presses, const std::string& text,
                       const CrossoverTongue& tongue) {
    CrossoverReading reading;
    reading.text = text;
    // Distance counts the first letter place whose id matches each letter press, each non-repeated
    // delete and each shift; marks cost nothing.
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const auto& press = presses[i];
        switch (press.kind) {
            case CrossoverPress::Kind::letter:
                for (const auto& place : tongue.places)
                    if (place.kind == Place::Kind::letter && place.id == press.key) {
                        reading.distance += letterTouch(press.point, place);
                        break;
                    }
                break;
            case CrossoverPress::Kind::deleteKey:
                if (!press.repeated) reading.distance += deleteCost;
                break;
            case CrossoverPress::Kind::shift: reading.distance += shiftCost(tongue, i); break;
            case CrossoverPress::Kind::mark: break;
        }
    }
    const auto strokes = CrossoverTongue::strokes(text, tongue.language, tongue.hasSigns);
    if (!tongue.letters) {
        reading.letters = tongue.any * static_cast<float>(strokes.size());
        reading.ending = endingWithoutTable;
        return reading;
    }
    const auto& table = *tongue.letters;
    std::vector<std::int16_t> codes;
    codes.reserve(strokes.size());
    for (const auto& stroke : strokes) {
        auto number = table.number(stroke);
        // A stroke missing from the table is tried again in its folded form, and −1 is stored when
        // both fail.
        if (!number)
            if (const auto plain = CrossoverTongue::folded(stroke)) number = table.number(*plain);
        codes.push_back(static_cast<std::int16_t>(number.value_or(-1)));
    }
    // Letter context starts at the boundary, so an empty text costs no letters and takes the
    // boundary's ending cost.
    std::int32_t b = table.count, a = table.count;
    if (!codes.empty()) reading.letters = letterCost(tongue, Place{}, codes, true, b, a);
    reading.ending = table.stop[static_cast<std::size_t>(b)];
    return reading;
}

std::string type(const std::vector<Step>& steps, const CrossoverTongue& tongue) {
    std::string text;
    const auto placeOf = [&](const Step& step) -> const Place* {
        if (step.place < 0 || static_cast<std::size_t>(step.place) >= tongue.places.size()) return nullptr;
        return &tongue.places[static_cast<std::size_t>(step.place)];
    };
    // Korean steps compose jamo through the Hangul composer, whose edits may replace characters
    // already written.
    if (tongue.language.code == "ko") {
        HangulComposer composer;
        for (const auto& step : steps) {
            const Place* place = placeOf(step);
            if (!place) {
                // A mark or unplaced step restarts composition, so jamo never join across it.
                composer = HangulComposer();
                if (step.alternate) text += *step.alternate;
                continue;
            }
            const auto first = platform::prefixCharacters(place->id, 1);
            if (first.empty()) continue;
            const auto jamo = Hangul::jamo(first, step.shifted);
            if (!jamo) continue;
            const auto edit = composer.input(*jamo);
            dropLastCharacters(text, edit.deleteCount);
            text += edit.insert;
        }
        return text;
    }
    const auto& page = tongue.layout->letters();
    // English appends key caps as they are; other languages go through per-language letter edits.
    const bool english = tongue.language.code == "en";
    std::optional<std::string> held;
    for (const auto& step : steps) {
        if (step.alternate) {
            text += *step.alternate;
            // An alternate breaks whatever the letter edits were holding.
            held.reset();
            continue;
        }
        const Place* place = placeOf(step);
        if (!place) continue;
        const KeyCap* cap = page.cap(place->id);
        if (!cap) continue;
        const std::string& key = step.shifted ? cap->shifted : cap->plain;
        if (english) {
            text += key;
            continue;
        }
        const auto edit = LetterKeys::edit(text, key, tongue.info.code, tongue.composing, *tongue.layout, held);
        if (!edit) {
            text += key;
            continue;
        }
        // The edit's replaced text is counted in scalars and removed from the end before its
        // insert is added.
        dropLastScalars(text, platform::toUtf32(edit->replacing).size());
        text += edit->insert;
    }
    // Burmese text gets one final settling edit over the whole word.
    if (tongue.info.code == "my")
        if (const auto edit = Burmese::settled(text)) {
            dropLastScalars(text, platform::toUtf32(edit->replacing).size());
            text += edit->insert;
        }
    return text;
}

// Rebuilds steps without scoring: shift presses add nothing, a delete drops the last step, and a
// letter press takes the nearest letter place.
std::vector<Step> plainSteps(const std::vector<CrossoverPress>& presses, const CrossoverTongue& tongue) {
    std::vector<Step> steps;
    for (const auto& press : presses) {
        switch (press.kind) {
            case CrossoverPress::Kind::shift: break;
            case CrossoverPress::Kind::deleteKey:
                if (!steps.empty()) steps.pop_back();
                break;
            case CrossoverPress::Kind::mark: steps.push_back({-1, false, press.text}); break;
            case CrossoverPress::Kind::letter:
                if (const auto place = nearest(press.point, tongue, true))
                    steps.push_back({static_cast<int>(*place), press.shift != CrossoverPress::Shift::off, press.alternate});
                break;
        }
    }
    return steps;
}

std::vector<Step> retypedSteps(const std::vector<CrossoverPress>& presses, std::size_t start,
                               const CrossoverTongue& tongue, const std::map<std::size_t, int>& meant) {
    start = std::min(start, presses.size());
    // Presses before start are rebuilt as plain steps; only the rest follow the given places.
    auto steps = plainSteps(std::vector<CrossoverPress>(presses.begin(), presses.begin() + static_cast<std::ptrdiff_t>(start)), tongue);
    bool pending = false;
    for (std::size_t i = start; i < presses.size(); ++i) {
        const auto& press = presses[i];
        if (press.kind == CrossoverPress::Kind::mark) {
            steps.push_back({-1, false, press.text});
            continue;
        }
        if (press.kind == CrossoverPress::Kind::deleteKey && press.repeated) {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        std::optional<std::size_t> at;
        // A given place overrides the nearest one; a given index outside the tongue's places skips
        // the press.
        if (const auto given = meant.find(i); given != meant.end()) {
            if (given->second >= 0 && static_cast<std::size_t>(given->second) < tongue.places.size())
                at = static_cast<std::size_t>(given->second);
        } else {
            at = nearest(press.point, tongue, false);
        }
        if (!at) continue;
        switch (tongue.places[*at].kind) {
            // Shift taps toggle a pending shift that the next letter uses and a delete clears.
            case Place::Kind::shift: pending = !pending; break;
            case Place::Kind::deleteKey:
                if (!steps.empty()) steps.pop_back();
                pending = false;
                break;
            case Place::Kind::letter:
                // The letter is shifted under caps lock or after an odd number of shift taps since
                // the last letter.
                steps.push_back({static_cast<int>(*at), press.shift == CrossoverPress::Shift::locked || pending,
                                 press.alternate});
                pending = false;
                break;
        }
    }
    return steps;
}

}  // namespace velmoran::CrossoverDecoder
