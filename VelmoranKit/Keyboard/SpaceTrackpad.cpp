/*
 * Turns finger drags on the space bar into caret moves in a text field. The field may answer late
 * and may count moves in characters or in UTF-16 units. CursorText models the text as two stacks
 * around the caret, and TrackpadTravel turns characters into point widths and finger speed into
 * gain. CursorPad spends the travel owed on line moves first and letter moves second. Each move
 * goes out as one moveCursor call and stays in flight until the field's view agrees with it,
 * stands still, proves stale or times out; start comes first, move and answered feed it, and end
 * spends the rest.
 */
#include "VelmoranKit/Keyboard/SpaceTrackpad.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include <unicode/uchar.h>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/TextWidth.hpp"

namespace velmoran {

namespace {

char32_t firstScalar(std::string_view character) {
    const auto scalars = platform::toUtf32(platform::prefixCharacters(character, 1).substr(0, 16));
    return scalars.empty() ? 0 : scalars[0];
}

// A "\r\n" pair is one character and counts as a break because it starts with "\r".
bool isBreak(std::string_view character) {
    const char32_t c = firstScalar(character);
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::size_t units(std::string_view character) { return platform::utf16Length(character); }

std::vector<std::string> charactersOf(std::string_view text) {
    std::vector<std::string> out;
    for (auto c : platform::characters(text)) out.emplace_back(c);
    return out;
}

std::string joined(const std::vector<std::string>& characters, bool reversed) {
    std::string out;
    if (reversed) {
        for (auto it = characters.rbegin(); it != characters.rend(); ++it) out += *it;
    } else {
        for (const auto& c : characters) out += c;
    }
    return out;
}

// The characters' position of the first one whose middle lies beyond the goal.
std::size_t beyond(const std::vector<std::string>& line, double goal) {
    // With widths 10, 10, 10 and goal 12, the second middle (15) is the first past 12, giving 1,
    // so the caret takes the nearest boundary, at 10. A goal past every middle gives the line's
    // length.
    double x = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const double w = TrackpadTravel::width(line[i]);
        if (x + w / 2 > goal) return i;
        x += w;
    }
    return line.size();
}

bool rightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

bool separator(char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == u' ' || unit == 0x2029; }

std::u16string reversedUnits(std::string_view text) {
    std::u16string u = platform::toUtf16(text);
    std::reverse(u.begin(), u.end());
    return u;
}

}  // namespace

// ---- CursorText -------------------------------------------------------------

CursorText CursorText::of(const FieldSight& sight) {
    // left is the text up to the selection's end in reading order, and right is the text after it
    // reversed. Both stacks keep the caret's neighbour at their back, so one caret step is one pop
    // and one push.
    CursorText text;
    text.left = charactersOf(sight.before + sight.selected);
    text.right = charactersOf(sight.after);
    std::reverse(text.right.begin(), text.right.end());
    return text;
}

std::string CursorText::before() const { return joined(left, false); }
std::string CursorText::after() const { return joined(right, true); }

std::optional<CursorText::Line> CursorText::line(int dir, std::optional<double> goal, bool starts, bool ends) const {
    // The caret's line in `left`.
    std::optional<std::size_t> lineBreak;
    // Lines end only at hard breaks. Any stretch wider than 200 points gives no answer. starts and
    // ends tell whether left and right reach the text's true start and end, which a line without a
    // break on that side needs.
    for (std::size_t i = left.size(); i-- > 0;) {
        if (isBreak(left[i])) {
            lineBreak = i;
            break;
        }
    }
    if (!lineBreak && (dir < 0 || !starts)) return std::nullopt;
    const std::size_t lineStart = lineBreak ? *lineBreak + 1 : 0;
    double x = 0;
    for (std::size_t i = lineStart; i < left.size() && x <= 200; ++i) x += TrackpadTravel::width(left[i]);
    if (x > 200) return std::nullopt;
    // The goal keeps the column of the first move in a run, so a short line on the way does not
    // pull the caret in.
    const double g = goal.value_or(x);
    const auto caret = static_cast<std::int64_t>(left.size());

    if (dir < 0) {
        std::optional<std::size_t> previousBreak;
        for (std::size_t i = *lineBreak; i-- > 0;) {
            if (isBreak(left[i])) {
                previousBreak = i;
                break;
            }
        }
        if (!previousBreak && !starts) return std::nullopt;
        const std::size_t from = previousBreak ? *previousBreak + 1 : 0;
        const std::vector<std::string> previous(left.begin() + static_cast<std::ptrdiff_t>(from),
                                                left.begin() + static_cast<std::ptrdiff_t>(*lineBreak));
        if (TrackpadTravel::width(previous) > 200) return std::nullopt;
        // With 10-point letters and left "ab\ncd", the caret is 5 and x is 20. The line above is
        // "ab" and beyond gives 2, so by is 2 - 5 = -3: over "d", "c" and the break.
        const auto to = static_cast<std::int64_t>(from + beyond(previous, g));
        return Line{static_cast<int>(to - caret), g};
    }

    // Down: the rest of the caret's line and the next line, in reading order.
    std::optional<std::size_t> endOfLine;  // characters from the caret to the break
    std::vector<std::string> rest;
    for (std::size_t k = 0; k < right.size(); ++k) {
        const std::string& c = right[right.size() - 1 - k];
        if (isBreak(c)) {
            endOfLine = k;
            break;
        }
        rest.push_back(c);
        if (x + TrackpadTravel::width(rest) > 200) return std::nullopt;
    }
    if (!endOfLine) return std::nullopt;
    std::vector<std::string> next;
    bool brokenAfter = false;
    for (std::size_t k = *endOfLine + 1; k < right.size(); ++k) {
        const std::string& c = right[right.size() - 1 - k];
        if (isBreak(c)) {
            brokenAfter = true;
            break;
        }
        next.push_back(c);
        if (TrackpadTravel::width(next) > 200 + g) break;  // far past the goal: enough is known
    }
    // A next line cut off by width rather than a break, at an end not known to be the text's, only
    // works when the goal falls inside what was read.
    if (!ends && !brokenAfter && !(g < TrackpadTravel::width(next))) return std::nullopt;
    const std::size_t at = beyond(next, g);
    // The rest of the line, the break, then the next line up to the goal: before "x\nyz" with goal
    // 20, that is 1 + 1 + 2 = 4.
    return Line{static_cast<int>(*endOfLine + 1 + at), g};
}

// Cuts the whole known text by UTF-16 units, clamped to its ends. From "ab|cd", 5 gives ("abcd",
// "") and -1 gives ("a", "bcd"). settle uses this to see where a unit-counting field would put the
// caret.
std::pair<std::string, std::string> CursorText::split(std::int64_t by) const {
    const std::string b = before();
    const std::string all = b + after();
    const auto total = static_cast<std::int64_t>(platform::utf16Length(all));
    const auto caret = static_cast<std::int64_t>(platform::utf16Length(b));
    const std::int64_t goal = by > 0 ? (by > total - caret ? total : caret + by) : (-by > caret ? 0 : caret + by);
    const std::size_t cut = platform::utf8Offset(all, static_cast<std::size_t>(goal));
    return {all.substr(0, cut), all.substr(cut)};
}

// On each side the longer stack wins, so text the model knew beyond the field's view is kept.
CursorText CursorText::widened(const FieldSight& sight) const {
    const CursorText field = of(sight);
    CursorText out = *this;
    if (field.left.size() > left.size()) out.left = field.left;
    if (field.right.size() > right.size()) out.right = field.right;
    return out;
}

// Used after a probe that moved. The field's view is taken on the side moved toward, and the other
// side gains the one character the field now shows just past the caret.
CursorText CursorText::past(int way, const FieldSight& sight) const {
    const CursorText field = of(sight);
    CursorText out;
    if (way <= 0) {
        out.left = field.left;
        out.right = right;
        if (!field.right.empty()) out.right.push_back(field.right.back());
    } else {
        out.left = left;
        if (!field.left.empty()) out.left.push_back(field.left.back());
        out.right = field.right;
    }
    return out;
}

// Decided by the first letter on the caret's line, looking before the caret first and then after
// it up to a break; a line with no letter reads left to right.
bool CursorText::runsRightToLeft() const {
    std::size_t from = 0;
    for (std::size_t i = left.size(); i-- > 0;) {
        if (isBreak(left[i])) {
            from = i + 1;
            break;
        }
    }
    for (std::size_t i = from; i < left.size(); ++i) {
        const char32_t c = firstScalar(left[i]);
        if (u_isalpha(static_cast<UChar32>(c))) return rightToLeft(c);
    }
    for (std::size_t k = right.size(); k-- > 0;) {
        if (isBreak(right[k])) break;
        const char32_t c = firstScalar(right[k]);
        if (u_isalpha(static_cast<UChar32>(c))) return rightToLeft(c);
    }
    return false;
}

// ---- TrackpadTravel ------------------------------------------------------------

namespace TrackpadTravel {

namespace {

struct Widths {
    std::function<double(std::string_view)> measurer;
    std::map<std::string, double, std::less<>> cache;
};

Widths& widths() {
    static Widths shared;
    return shared;
}

// Without the font, half an em a character.
double measured(std::string_view character) { return platform::TextWidth::of(character, 17).value_or(8.5); }

}  // namespace

// The pieces meet without jumps: 1 + 0.04s² gives 1.16 at speed 2, and 0.84 + 0.16s gives 1.64 at
// 5. A logarithm then rises to the 2.6 ceiling. Speed 3 gives 1.32; zero, negative or non-finite
// speed gives 1.
double gain(double speed) {
    if (!std::isfinite(speed) || speed <= 0) return 1;
    if (speed <= 2) return 1 + 0.04 * speed * speed;
    if (speed <= 5) return 0.84 + 0.16 * speed;
    return std::min(1.64 + 0.81 * std::log(speed / 5), 2.6);
}

double width(std::string_view character) {
    Widths& w = widths();
    if (auto found = w.cache.find(character); found != w.cache.end()) return found->second;
    // A break is measured as a space but cached under itself. Widths under 3 or not finite become
    // 3, so every character takes some travel.
    const std::string_view shown = isBreak(character) ? std::string_view(" ") : character;
    double value = w.measurer ? w.measurer(shown) : measured(shown);
    if (!std::isfinite(value) || value < 3) value = 3;
    // The whole cache is dropped once it outgrows cacheLimit, not one entry at a time.
    if (w.cache.size() > cacheLimit) w.cache.clear();
    w.cache.emplace(std::string(character), value);
    return value;
}

double width(const std::vector<std::string>& characters) {
    double sum = 0;
    for (const auto& c : characters) sum += width(c);
    return sum;
}

void setMeasurer(std::function<double(std::string_view)> measurer) {
    widths().measurer = std::move(measurer);
    widths().cache.clear();
}

}  // namespace TrackpadTravel

// ---- fitting views ------------------------------------------------------------

bool cursorFits(std::u16string_view a, std::u16string_view b) {
    // Tells whether two UTF-16 views of one side of the caret, each read outward from it, can be
    // the same text. They must match over their shared length. They then fit when equal in length,
    // when over 99 units match, when b is empty, or when the cut falls at a separator on either
    // side. "ab cd" fits "ab"; "abcd" does not.
    const std::size_t common = std::min(a.size(), b.size());
    if (a.substr(0, common) != b.substr(0, common)) return false;
    if (a.size() == b.size() || common > 99 || b.empty()) return true;
    const std::u16string_view longer = a.size() > b.size() ? a : b;
    if (separator(longer[common])) return true;
    if (a.empty()) return false;
    return separator(a[common - 1]);
}

// ---- CursorPad ----------------------------------------------------------------

void CursorPad::start(platform::Point at, double time, std::shared_ptr<TextTarget> field) {
    // A selection makes the model unsure, since left then ends at the selection's end. The first
    // agreeing answer then replaces the model outright rather than widening it.
    if (!field) return;
    const FieldSight sight = FieldSight::of(*field);
    field_ = std::move(field);
    isOn_ = true;
    finger_ = at;
    at_ = time;
    owed_ = {};
    lastSide_ = 0;
    goal_.reset();
    flight_.reset();
    sent_.clear();
    countsCharacters_.reset();
    lost_ = heard_ = moves_ = 0;
    last_ = sight;
    ends_.clear();
    text_ = CursorText::of(sight);
    unsure_ = !sight.selected.empty();
}

void CursorPad::move(platform::Point to, double time) {
    if (!isOn_) return;
    // A broken event moves nothing; a clock going back counts as no time.
    if (!std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(time)) return;
    const double dx = to.x - finger_.x;
    const double dy = to.y - finger_.y;
    const double dt = std::max(time - at_, 1.0 / 240);
    // Speed is points per sixtieth of a second. 6 points in 1/60 s is speed 6, which gives a gain
    // of about 1.79, so about 10.7 points are owed.
    const double speed = std::hypot(dx, dy) / dt / 60;
    const double g = TrackpadTravel::gain(speed);
    owed_.x += dx * g;
    double y = owed_.y + dy * g;
    // A mostly sideways move scales the vertical travel owed down, to nothing once the move goes
    // 40 points across, so wobble does not jump lines.
    if (2 * std::abs(dy) < std::abs(dx)) y *= std::max(1 - std::abs(dx) / 40, 0.0);
    owed_.y = y;
    finger_ = to;
    at_ = time;
    go();
}

void CursorPad::go() {
    if (flight_) {
        // While a move awaits its answer, nothing more goes out; past flightLimit, overdue judges
        // it.
        if (at_ - flight_->at < flightLimit) return;
        overdue();
    }
    if (!lines()) letters(false);
}

bool CursorPad::lines() {
    const int dir = owed_.y > 0 ? 1 : -1;
    // Positive y is downward. The first line move of a run needs three quarters of lineTravel;
    // later ones need all of it.
    const double need = goal_ ? lineTravel : lineTravel * 0.75;
    if (!(std::abs(owed_.y) >= need)) return false;
    // A remote field's ends count only after the pad has run into them.
    const bool starts = (field_ && !field_->isRemote()) || ends_.contains(-1);
    const bool ends = (field_ && !field_->isRemote()) || ends_.contains(1);
    const auto line = text_.line(dir, goal_, starts, ends);
    if (!line) {
        owed_.y = 0;
        return false;
    }
    owed_.y -= dir * lineTravel;
    goal_ = line->goal;
    send(std::abs(line->by), line->by >= 1 ? 1 : -1, {0, dir * lineTravel});
    return true;
}

void CursorPad::letters(bool ending) {
    const int dir = owed_.x > 0 ? 1 : -1;
    const int way = text_.runsRightToLeft() ? -dir : dir;
    const std::vector<std::string>& side = way > 0 ? text_.right : text_.left;
    const double owed = std::abs(owed_.x);
    double remaining = owed;
    int n = 0;
    const bool unknownRemote = remote() && !countsCharacters_;
    while (static_cast<std::size_t>(n) < side.size()) {
        const std::string& c = side[side.size() - 1 - static_cast<std::size_t>(n)];
        const double w = TrackpadTravel::width(c);
        // A character is passed once the travel exceeds half its width. Turning back adds 1.5
        // points to the first one, so jitter at a boundary does not step back and forth.
        const double need = w / 2 + (n == 0 && dir == -lastSide_ ? 1.5 : 0);
        if (!(remaining > need)) break;
        if (unknownRemote && units(c) >= 2) {
            // Sent alone, so that the field's answer tells how it counts.
            if (n > 0) break;
            if (moves_ > 0 && at_ - std::max(lastSend_, heardAt_) < 0.15) break;
            remaining -= w;
            n = 1;
            break;
        }
        remaining -= w;
        ++n;
    }
    if (n >= 1) {
        // Whole widths are spent: with 10-point letters, 25 points passes two letters and leaves 5
        // owed.
        const double used = (owed - remaining) * dir;
        owed_.x -= used;
        goal_.reset();
        lastSide_ = dir;
        send(n, way, {used, 0});
        return;
    }
    // Running out of characters leads to endOf only at the model's end; otherwise travel short of
    // a threshold stays owed.
    if (side.empty()) endOf(way, dir, !ending);
}

void CursorPad::endOf(int way, int dir, bool look) {
    const double w = TrackpadTravel::width("n");
    // At an unproven end of a remote field, a one-unit move with no steps probes past the model.
    // If nothing has changed by the time it is overdue, that end goes into ends_.
    if (look && remote() && !ends_.contains(way) && std::abs(owed_.x) > w / 2) {
        const double step = std::min(std::abs(owed_.x), w) * dir;
        owed_.x -= step;
        flight_ = Flight{at_, field_->answers(), {}, way, text_, {step, 0}, false};
        ++moves_;
        lastSend_ = at_;
        field_->moveCursor(way);
        return;
    }
    owed_.x = 0;
}

void CursorPad::send(int n, int way, platform::Point travel) {
    if (!field_ || n <= 0) return;
    const CursorText back = text_;
    std::vector<std::string> steps;
    std::int64_t offset = 0;
    for (int i = 0; i < n; ++i) {
        auto& from = way > 0 ? text_.right : text_.left;
        auto& to = way > 0 ? text_.left : text_.right;
        if (from.empty()) break;
        to.push_back(std::move(from.back()));
        from.pop_back();
        steps.push_back(to.back());
        // A character of two UTF-16 units asks for 2, or for 1 once the field is known to count
        // characters.
        offset += countsCharacters_.value_or(false) ? 1 : static_cast<std::int64_t>(units(to.back()));
    }
    if (steps.empty()) return;
    // The flight keeps the model from before the move, the answer counter and the travel spent, so
    // the move can be undone and the travel refunded.
    flight_ = Flight{at_, field_->answers(), std::move(steps), way, back, travel, false};
    sent_.push_back(back);
    if (sent_.size() > sentLimit) sent_.erase(sent_.begin());
    ++moves_;
    lastSend_ = at_;
    const auto field = field_;  // the field may be let go while it answers
    field->moveCursor(offset * way);
    // For a field that is not remote, the new view is read and settled at once, and any flight
    // settle leaves open is judged without waiting.
    if (!field->isRemote() && isOn_) {
        settle(FieldSight::of(*field));
        if (flight_) overdue();
    }
}

void CursorPad::overdue() {
    if (!flight_) return;
    const Flight f = std::move(*flight_);
    flight_.reset();
    if (f.steps.empty()) {
        ends_.insert(f.way);
        owed_.x = 0;
        return;
    }
    const bool multi = std::any_of(f.steps.begin(), f.steps.end(), [](const auto& s) { return units(s) >= 2; });
    // lost_ allows this rollback three times before an agreeing answer resets it.
    if (f.still && countsCharacters_ != true && multi && lost_ <= 2) {
        // The field would not move over a character of two units by that
        // count: it counts characters.
        text_ = f.back;
        ++lost_;
        countsCharacters_ = true;
        owed_.x += f.travel.x;
        owed_.y += f.travel.y;
    }
}

void CursorPad::answered() {
    if (!isOn_ || !field_) return;
    if (flight_ && flight_->answers) {
        if (const auto now = field_->answers(); now && *now == *flight_->answers) return;
    }
    const FieldSight sight = FieldSight::of(*field_);
    if (!flight_ && sent_.empty()) {
        last_ = sight;
        heardAt_ = at_;
        if (moves_ > 0) ++heard_;
        learnHowItCounts();
        return;
    }
    settle(sight);
    if (!flight_) go();
}

void CursorPad::settle(const FieldSight& sight) {
    heardAt_ = at_;
    if (moves_ > 0) ++heard_;
    const bool same = sight == last_;
    last_ = sight;
    if (flight_ && !flight_->steps.empty()) {
        Flight& f = *flight_;
        const bool multi = std::any_of(f.steps.begin(), f.steps.end(), [](const auto& s) { return units(s) > 1; });
        if (agrees(sight)) {
            flight_.reset();
            // A multi-unit move that landed as predicted with unit offsets shows that the field
            // counts units.
            if (!countsCharacters_ && multi) countsCharacters_ = false;
            confirmed();
            text_ = unsure_ ? CursorText::of(sight) : text_.widened(sight);
            unsure_ = false;
            return;
        }
        if (same) {
            f.still = true;
            return;
        }
        const auto w = static_cast<std::int64_t>(f.steps.size());
        std::int64_t u = 0;
        for (const auto& s : f.steps) u += static_cast<std::int64_t>(units(s));
        if (u > w) {
            if (remote() && countsCharacters_ == true) {
                // Believed to count characters, the pad sent w. A caret w units from the old spot
                // means the field counts units, so the other u - w units follow.
                const auto [b, a] = f.back.split(w * f.way);
                if (shows(sight, b, a)) {
                    // The host moved by UTF-16 units after all: the rest follows.
                    countsCharacters_ = false;
                    f.at = at_;
                    f.answers = field_->answers();
                    field_->moveCursor((u - w) * f.way);
                    return;
                }
            } else if (!countsCharacters_) {
                // With counting unknown, the pad sent u units. A caret u characters on means the
                // field counts characters, so the model takes that spot and u - w characters go
                // back.
                CursorText moved = f.back;
                for (std::int64_t i = 0; i < u; ++i) {
                    auto& from = f.way > 0 ? moved.right : moved.left;
                    auto& to = f.way > 0 ? moved.left : moved.right;
                    if (from.empty()) break;
                    to.push_back(std::move(from.back()));
                    from.pop_back();
                }
                if (shows(sight, moved.before(), moved.after())) {
                    // The host counted our units as characters: step back.
                    countsCharacters_ = true;
                    const int way = f.way;
                    flight_.reset();
                    text_ = std::move(moved);
                    send(static_cast<int>(u - w), -way, {0, 0});
                    return;
                }
            }
        }
        // An answer matching a state from before an earlier move is waited out; any other is
        // adopted.
        if (late(sight)) return;
        flight_.reset();
        adopt(sight);
        return;
    }
    if (flight_) {
        if (!same) {
            const int way = flight_->way;
            flight_.reset();
            // A probe that moved extends the model by the character it passed.
            text_ = text_.past(way, sight);
        } else {
            flight_->still = true;
        }
        return;
    }
    if (agrees(sight)) confirmed();
    else if (!late(sight)) adopt(sight);
}

bool CursorPad::shows(const FieldSight& sight, std::string_view before, std::string_view after) const {
    if (!sight.selected.empty()) return false;
    return cursorFits(reversedUnits(sight.before), reversedUnits(before)) &&
           cursorFits(platform::toUtf16(sight.after), platform::toUtf16(after));
}

bool CursorPad::late(const FieldSight& sight) {
    for (std::size_t i = sent_.size(); i-- > 0;) {
        if (shows(sight, sent_[i].before(), sent_[i].after())) {
            sent_.erase(sent_.begin(), sent_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void CursorPad::confirmed() {
    lost_ = 0;
    sent_.clear();
    learnHowItCounts();
}

void CursorPad::adopt(const FieldSight& sight) {
    text_ = CursorText::of(sight);
    sent_.clear();
    ends_.clear();
}

void CursorPad::learnHowItCounts() {
    // Only while unknown: more than three answers for every two moves, such as 4 answers to 2
    // moves, marks the field as counting characters.
    if (!countsCharacters_ && moves_ >= 1 && 3 * moves_ < 2 * heard_) countsCharacters_ = true;
}

bool CursorPad::end(double time) {
    if (!isOn_) return true;
    if (std::isfinite(time)) at_ = time;
    // Spends the rest in up to eight passes with ending set, so no probe starts. The pending
    // flight is set aside so its wait does not block, and it is put back only if nothing new went
    // out. A pass that changes nothing owed ends the loop.
    for (int pass = 0; pass < 8 && isOn_; ++pass) {
        const platform::Point before = owed_;
        auto aside = std::move(flight_);
        flight_.reset();
        const int movesBefore = moves_;
        if (!lines()) letters(true);
        if (moves_ == movesBefore && !flight_) flight_ = std::move(aside);
        if (owed_ == before) break;
    }
    return stop();
}

bool CursorPad::stop() {
    // True when no move is left awaiting an answer; the field is let go either way.
    const bool none = !flight_;
    isOn_ = false;
    field_.reset();
    flight_.reset();
    return none;
}

}  // namespace velmoran
