#pragma once
// The space-bar trackpad: a slide on the space bar moves the caret by
// characters and lines. The pad keeps its own model of the text around the
// caret, sends moves to the field, and squares its model with the field's
// answers, which a field of another process gives late, windowed, and
// perhaps counting characters instead of UTF-16 units.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Foundation/Geometry.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

// The text around the caret as characters: `left` in reading order (its last
// touches the caret), `right` reversed (its last touches the caret too).
struct CursorText {
    std::vector<std::string> left;
    std::vector<std::string> right;

    // The field's view: the selection counts as before the caret.
    static CursorText of(const FieldSight& sight);
    std::string before() const;
    std::string after() const;

    struct Line {
        int by = 0;       // characters, negative upward
        double goal = 0;  // width from the line's start
    };
    // The caret move for one line up (dir −1) or down (+1), keeping `goal`.
    std::optional<Line> line(int dir, std::optional<double> goal, bool starts, bool ends) const;
    // The text split at the caret moved by `by` UTF-16 units (clamped).
    std::pair<std::string, std::string> split(std::int64_t by) const;
    // Each side replaced by the field's where the field shows more of it.
    CursorText widened(const FieldSight& sight) const;
    // After a blind step one unit past the known text.
    CursorText past(int way, const FieldSight& sight) const;
    bool runsRightToLeft() const;

    friend bool operator==(const CursorText&, const CursorText&) = default;
};

// Finger travel to caret travel: the acceleration and the characters' widths.
namespace TrackpadTravel {

// Acceleration for a speed in points per frame at 60 frames per second.
double gain(double speed);
// Display width of a character at the trackpad's font (at least 3 pt; a
// line break measures as a space), and of a run of characters. Main thread.
double width(std::string_view character);
double width(const std::vector<std::string>& characters);
// Replaces the measurer (tests give fixed widths); none restores the font.
void setMeasurer(std::function<double(std::string_view)> measurer);

inline constexpr std::size_t cacheLimit = 600;

}  // namespace TrackpadTravel

class CursorPad {
public:
    struct Flight {
        double at = 0;
        std::optional<std::int64_t> answers;
        std::vector<std::string> steps;  // nearest first; empty for a blind step
        int way = 1;
        CursorText back;
        platform::Point travel;
        bool still = false;
    };

    static constexpr double lineTravel = 20.3;
    static constexpr double flightLimit = 0.12;
    static constexpr std::size_t sentLimit = 60;

    CursorPad() = default;
    CursorPad(const CursorPad&) = delete;
    CursorPad& operator=(const CursorPad&) = delete;

    bool isOn() const { return isOn_; }
    void start(platform::Point at, double time, std::shared_ptr<TextTarget> field);
    void move(platform::Point to, double time);
    // Flushes the travel left (no blind steps) and switches off; true when
    // no move is left in flight.
    bool end(double time);
    // Switches off at once; true when nothing was in flight.
    bool stop();
    // The field reports that its text or selection changed.
    void answered();

    // State, for the keyboard and for tests.
    const CursorText& text() const { return text_; }
    platform::Point owed() const { return owed_; }
    const std::optional<Flight>& flight() const { return flight_; }
    std::optional<bool> countsCharacters() const { return countsCharacters_; }
    const std::set<int>& ends() const { return ends_; }
    std::optional<double> goal() const { return goal_; }
    int moves() const { return moves_; }

private:
    bool remote() const { return field_ && field_->isRemote(); }
    void go();
    bool lines();
    void letters(bool ending);
    void endOf(int way, int dir, bool look);
    void send(int n, int way, platform::Point travel);
    void overdue();
    void settle(const FieldSight& sight);
    bool shows(const FieldSight& sight, std::string_view before, std::string_view after) const;
    bool agrees(const FieldSight& sight) const { return shows(sight, text_.before(), text_.after()); }
    bool late(const FieldSight& sight);
    void confirmed();
    void adopt(const FieldSight& sight);
    void learnHowItCounts();

    bool isOn_ = false;
    std::shared_ptr<TextTarget> field_;
    platform::Point finger_;
    double at_ = 0;
    platform::Point owed_;
    int lastSide_ = 0;
    CursorText text_;
    std::optional<double> goal_;
    std::set<int> ends_;
    std::optional<Flight> flight_;
    std::vector<CursorText> sent_;
    FieldSight last_;
    int heard_ = 0;
    int moves_ = 0;
    double lastSend_ = 0;
    double heardAt_ = 0;
    std::optional<bool> countsCharacters_;
    int lost_ = 0;
    bool unsure_ = false;
};

// Whether two runs of UTF-16 units, read from the caret outward, can be the
// same text shown through different windows.
bool cursorFits(std::u16string_view field, std::u16string_view pad);

}  // namespace velmoran
