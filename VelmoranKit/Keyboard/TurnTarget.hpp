#pragma once
// A field of another process, edited at the pace it can follow: edits that
// would race the host (an insert after a delete in one turn of the run loop,
// and the like) wait for a later turn or display frame, while every read
// already shows them. It also shows a Hangul syllable being composed as
// marked text or as conjoining jamo made whole later.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

class TurnTarget final : public TextTarget, public std::enable_shared_from_this<TurnTarget> {
public:
    using Schedule = std::function<void(std::function<void()>)>;
    using Later = std::function<void(double seconds, std::function<void()>)>;

    // The main queue as the three schedules: a later turn, the next frame
    // (the same here: no separate frame source), and after a delay.
    static void afterThis(std::function<void()> fn);
    static void atNextFrame(std::function<void()> fn);
    static void after(double seconds, std::function<void()> fn);

    static std::shared_ptr<TurnTarget> make(std::shared_ptr<TextTarget> base, Schedule nextTurn = afterThis,
                                            Schedule nextFrame = atNextFrame, Later later = after);

    // Conjoining jamo read back as whole syllables, a lone conjoining initial
    // as its compatibility consonant.
    static std::string whole(std::string_view text);
    static std::string conjoining(std::string_view text, bool composing);

    // Pacing switches of the owner.
    bool waitsForFrame = false;
    bool marksComposing = false;
    bool writesJamo = false;
    std::optional<double> unmarksAfter;
    // Seconds; the system uptime unless replaced.
    std::function<double()> clock;

    bool atOnce() const { return atOnce_; }
    // Setting it commits marked text.
    void setAtOnce(bool on);

    // The host reported a change of text or selection.
    void told();
    // The field goes: carry out, or forget, what waits.
    void flush();
    void drop();

    std::size_t waiting() const { return waiting_.size(); }
    const std::shared_ptr<TextTarget>& base() const { return base_; }

    void insertText(std::string_view text) override;
    void deleteBackward() override;
    std::optional<std::string> documentContextBeforeInput() const override;
    std::optional<std::string> documentContextAfterInput() const override;
    std::optional<std::string> selectedText() const override;
    void moveCursor(std::int64_t by) override;
    bool isRemote() const override { return base_->isRemote(); }
    std::optional<std::int64_t> answers() const override { return answered_; }
    void compose(const HangulComposer::Edit& edit) override;

private:
    struct Insert { std::string text; };
    struct Move { std::int64_t by; };
    struct Mark { std::string text; };
    struct Delete {};
    struct Unmark {};
    using Step = std::variant<Insert, Move, Mark, Delete, Unmark>;

    struct Said {
        std::optional<std::string> before, after, selected;
    };

    TurnTarget(std::shared_ptr<TextTarget> base, Schedule nextTurn, Schedule nextFrame, Later later);

    bool marks() const { return marksComposing && !atOnce_ && base_->canMark(); }
    bool waits(const Step& step) const;
    void write(Step step);
    void carryOut(const Step& step);
    void askForATurn();
    void askToGoOn();
    void turn(bool frame);
    void ask() const;
    Said sight() const;
    void settle();
    void unmarkWhenIdle();
    void writePlainly(const HangulComposer::Edit& edit);
    void writeJamo(const HangulComposer::Edit& edit, const std::string& replacing, const std::string& composing);
    void makeWhole();

    std::shared_ptr<TextTarget> base_;
    Schedule nextTurn_;
    Schedule nextFrame_;
    Later later_;
    std::deque<Step> waiting_;
    bool deleted_ = false, inserted_ = false, moved_ = false;
    bool turnAsked_ = false, frameAsked_ = false;
    bool atFrame_ = false;
    bool atOnce_ = false;
    std::string jamoSyllable_;
    bool jamoWritten_ = false;
    std::string marked_;
    std::string fieldMarked_;
    bool markedThisTurn_ = false;
    mutable std::optional<Said> said_;
    mutable double saidAt_ = -1e300;
    int idle_ = 0;
    std::int64_t answered_ = 0;
};

}  // namespace velmoran
