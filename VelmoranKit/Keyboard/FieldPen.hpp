#pragma once
// The keyboard's view of the host field: a text target over the host's own,
// held weakly, with what the keyboard last saw of the field. Every edit goes
// through the pen, so a remote host that still shows an older state (or a
// differently windowed one) right after an edit is not taken for someone
// else's change.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

// What a field showed at one read; absent texts read as empty.
struct FieldSight {
    std::string before;
    std::string after;
    std::string selected;

    // Reads before, after and selected, in that order.
    static FieldSight of(const TextTarget& target);

    friend bool operator==(const FieldSight&, const FieldSight&) = default;
};

class FieldPen : public TextTarget {
public:
    struct Earlier {
        FieldSight sight;
        double until = 0;
    };
    // How long a remote host may still show the state before an edit, and a
    // longer before-text after a deletion.
    static constexpr double lag = 0.6;
    static constexpr std::size_t earlierLimit = 72;

    explicit FieldPen(const std::shared_ptr<TextTarget>& base);

    // The host's field; gone once the host drops it.
    std::shared_ptr<TextTarget> base() const { return base_.lock(); }
    const FieldSight& known() const { return known_; }
    const std::vector<Earlier>& earlier() const { return earlier_; }
    double widens() const { return widens_; }
    // Changes of the field put down to others, as counted at the looks.
    int others() const { return others_; }
    // Seconds; the main queue's uptime unless replaced.
    std::function<double()> clock;

    // Re-reads the field and counts a change nobody here explains.
    void look() const;
    // Forgets the recent edits; the next look adopts the field uncounted.
    void restart();
    // A remote field that now shows a state ending with `text` but other than
    // the known one: adopted as a change by others.
    bool saysOtherwise(std::string_view endingWith);

    // Whether `sight`, read from a remote field, can be a late or differently
    // windowed showing of `view`.
    bool fits(const FieldSight& sight, const FieldSight& view, double now) const;

    void insertText(std::string_view text) override;
    void deleteBackward() override;
    std::optional<std::string> documentContextBeforeInput() const override;
    std::optional<std::string> documentContextAfterInput() const override;
    std::optional<std::string> selectedText() const override;
    void moveCursor(std::int64_t by) override;
    bool isRemote() const override;
    std::optional<std::int64_t> answers() const override;
    void compose(const HangulComposer::Edit& edit) override;

private:
    void changed(const FieldSight& sight) const;
    void edit(const std::function<void(TextTarget&)>& operation, const std::function<void(FieldSight&)>& effect);

    std::weak_ptr<TextTarget> base_;
    // Reads are const for the target's readers but update the view.
    mutable FieldSight known_;
    mutable std::vector<Earlier> earlier_;
    double widens_;
    mutable int others_ = 0;
    mutable bool fresh_ = false;
};

}  // namespace velmoran
