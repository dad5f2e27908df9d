#pragma once
// Patient work on a host field that shows only the text around the caret and
// may answer late: reading further back than it shows, finding what an
// insert became, taking text back, and getting a long selection whole. The
// waiting operations are main-queue jobs: other keyboard events run between
// their looks at the field.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Runtime/MainJob.hpp"
#include "VelmoranKit/Keyboard/FieldPen.hpp"
#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

struct FieldWork {
    template <class T = void>
    using Job = platform::MainJob<T>;

    std::shared_ptr<TextTarget> target;
    platform::Clock::Duration pause = std::chrono::milliseconds(10);
    int patience = 25;

    struct Reading {
        std::string text;
        bool whole = false;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    struct Selection {
        std::string text;
        std::string before;
        bool still = false;
        friend bool operator==(const Selection&, const Selection&) = default;
    };

    // Positions in a scalar array, both ends included.
    using Range = std::pair<std::size_t, std::size_t>;

    // A stoppable take-back of field text: what it has deleted so far, put
    // back when it is stopped.
    class Taking {
    public:
        const std::string& gone() const { return gone_; }
        bool stopped() const { return stopped_; }
        void setGone(std::string gone) { gone_ = std::move(gone); }
        // Stops without putting anything back.
        void markStopped() { stopped_ = true; }
        // Does nothing when already stopped; otherwise marks it stopped and
        // writes what it had deleted back into the field.
        void stop(TextTarget& in);

    private:
        std::string gone_;
        bool stopped_ = false;
    };

    // ---- reading --------------------------------------------------------
    // The text before the caret, gathered by stepping the caret back over
    // what the field shows, until `limit` characters, the field's start, or
    // the field stops following; the caret is put back.
    Job<Reading> textBefore(std::int64_t limit) const;
    // The field's sight once it has stopped changing.
    Job<FieldSight> calm() const;
    // Moves the caret forward by `count` and makes sure the field shows
    // `sight` again, correcting up to three times.
    Job<> goBack(FieldSight sight, std::int64_t count) const;

    // The part of a shown before-text that one step back moves over.
    static std::string reach(std::string_view shown);
    // Two sights that agree around the caret.
    static bool same(const FieldSight& a, const FieldSight& b);
    // UTF-16 units the caret must move from where `now` was read to where
    // `sight` was read; absent when that place is not found exactly once.
    static std::optional<std::int64_t> distance(const FieldSight& now, const FieldSight& sight);
    // Made only of characters that are one simple scalar each.
    static bool plain(std::string_view text);
    // Plain, or right-to-left and Georgian letters, one scalar each.
    static bool simple(std::string_view text);

    // ---- what an insert made, and taking back ---------------------------
    bool stands(std::string_view text) const;
    Job<std::optional<std::string>> made(std::string of, std::string after) const;
    // Deletes a text that stands before the caret without waiting; false
    // when it refuses (remote field, text that is not plain) or when the
    // field removed nothing at all.
    bool takeBack(std::string_view text) const;
    Job<bool> takeBackWatching(std::string text, std::string after, bool whole, std::shared_ptr<Taking> taking) const;
    Job<std::optional<Range>> standing(std::u32string all, Range within, bool whole) const;
    Job<std::optional<std::string>> truth(std::u32string all) const;
    // Byte offset into the reading's text where the selected text begins.
    static std::optional<std::size_t> start(std::string_view of, std::string_view after, const Reading& in);

    // ---- selections -----------------------------------------------------
    Job<std::optional<Selection>> selection(std::int64_t limit) const;
    Job<bool> letGoOfSelection() const;
    static bool showsAll(std::string_view selected);
};

}  // namespace velmoran
