#pragma once
// A phone host's text field as the keyboard reaches it through the host's
// text proxy: a text with a caret and a selection, shown through whatever
// the host allows. Each of a real host's habits can be switched on: a window
// of context around the caret, late answers, a notice counter that is absent
// or churns, caret moves by characters, shortened long selections, ignored
// deletions, rewritten inserts and marked text.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::platform {

class HostTextField {
public:
    enum class Answers { absent, counts, churns };
    enum class LongSelections { whole, shortened, cut };

    struct Habits {
        // Characters shown on each side of the caret; everything when absent.
        std::optional<std::size_t> window;
        // Reports arrive late: the state the field had `lagSeconds` earlier
        // on the main queue's clock, or the state before the last change for
        // the next `lagReads` reads of the text before the caret.
        bool remote = false;
        double lagSeconds = 0;
        int lagReads = 0;
        Answers answers = Answers::absent;
        // Caret moves count characters instead of UTF-16 units.
        bool movesByCharacters = false;
        // Selections longer than this many UTF-16 units are reported so.
        LongSelections longSelections = LongSelections::whole;
        std::size_t longSelectionUnits = 1000;
        bool ignoresDeletions = false;
        // What the host makes of an inserted text (quotes, spacing, case).
        std::function<std::string(std::string_view)> rewrite;
        bool marks = false;
    };

    HostTextField() = default;
    explicit HostTextField(Habits habits) : habits_(std::move(habits)) {}

    Habits& habits() { return habits_; }

    // Puts the field in a state at once (no lag): the text is
    // before + selected + after with `selected` selected.
    void set(std::string_view before, std::string_view selected = {}, std::string_view after = {});

    // The true state.
    const std::string& text() const { return now_.text; }
    std::string beforeCaret() const { return now_.text.substr(0, now_.start); }
    std::string selection() const { return now_.text.substr(now_.start, now_.end - now_.start); }
    std::string afterCaret() const { return now_.text.substr(now_.end); }
    // Edits and caret moves the host has made.
    int changes() const { return static_cast<int>(history_.size()) - 1; }
    int moves() const { return moves_; }
    int deletions() const { return deletions_; }

    // The text proxy.
    void insertText(std::string_view text);
    void deleteBackward();
    std::optional<std::string> before();
    std::optional<std::string> after() const;
    std::optional<std::string> selected() const;
    void moveCursor(std::int64_t by);
    bool isRemote() const { return habits_.remote; }
    std::optional<std::int64_t> answers();
    bool canMark() const { return habits_.marks; }
    void setMarkedText(std::string_view text);
    void unmarkText();
    std::optional<std::string> marked() const;

private:
    struct State {
        std::string text;
        std::size_t start = 0;  // selection, in bytes; the caret when empty
        std::size_t end = 0;
    };
    struct Entry {
        double at;
        State state;
    };
    void change(State next);
    // The state the host reports now, and its index in the history.
    std::size_t shownIndex() const;
    const State& shown() const { return history_[shownIndex()].state; }

    Habits habits_;
    State now_;
    std::vector<Entry> history_{Entry{0, State{}}};
    int staleReads_ = 0;
    bool servingStale_ = false;
    std::int64_t churn_ = 0;
    std::optional<std::pair<std::size_t, std::size_t>> marked_;
    int moves_ = 0;
    int deletions_ = 0;
};

}  // namespace velmoran::platform
