#pragma once
// The keyboard's view of the host field: a text target over the host's own,
// held weakly, with what the keyboard last saw of the field.
#include <memory>
#include <optional>
#include <string>

#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

// What the field showed at the last look.
struct FieldSight {
    std::string before;
    std::string after;
    std::string selected;

    friend bool operator==(const FieldSight&, const FieldSight&) = default;
};

class FieldPen : public TextTarget {
public:
    explicit FieldPen(const std::shared_ptr<TextTarget>& base) : base_(base) {}

    // The host's field; gone once the host drops it.
    std::shared_ptr<TextTarget> base() const { return base_.lock(); }
    const FieldSight& known() const { return known_; }
    // Edits of the field made by others, as counted at the looks.
    int others() const { return others_; }

    void insertText(std::string_view text) override;
    void deleteBackward() override;
    std::optional<std::string> documentContextBeforeInput() const override;
    std::optional<std::string> documentContextAfterInput() const override;
    std::optional<std::string> selectedText() const override;
    void moveCursor(std::int64_t by) override;
    bool isRemote() const override;
    std::optional<std::int64_t> answers() const override;
    void compose(const HangulComposer::Edit& edit) override;
    bool canMark() const override;
    void setMarkedText(std::string_view text) override;
    void unmarkText() override;

private:
    std::weak_ptr<TextTarget> base_;
    FieldSight known_;
    int others_ = 0;
};

}  // namespace velmoran
