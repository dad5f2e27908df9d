#pragma once
// Turns a model's thinking text, which grows token by token, into a moderate
// number of thinking events. Each event carries the whole current text (cut
// to its last `limit` characters), so the consumer never joins pieces; one is
// sent when a line ends, when 48 characters have gathered since the last one,
// or when the text changed other than by growing at its end.
//
// Every call is atomic and the downstream emit runs under the stream's lock,
// so events leave in the order of the calls that caused them. The emit must
// not call back into the same stream.
//
// A text fed as it grows costs about the size of what was added (plus a copy
// of the kept window), never a recount of the whole text.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "VelmoranKit/Engine/RunEvent.hpp"

namespace velmoran {

class ThinkingStream {
public:
    using Emit = std::function<void(const RunEvent&)>;

    // The most characters an event carries: the end of the text is kept.
    static constexpr std::size_t limit = 6000;

    explicit ThinkingStream(Emit emit);
    ~ThinkingStream();
    ThinkingStream(const ThinkingStream&) = delete;
    ThinkingStream& operator=(const ThinkingStream&) = delete;

    // The whole thinking text so far replaces the current one.
    void set(std::string_view text);
    // A piece of thinking text is appended to the current one.
    void add(std::string_view piece);
    // Sends the current text when it is not what was sent last.
    void finish();

private:
    struct Characters;

    void keepEnd(std::string_view whole);
    void grow(std::string_view added);
    void markTail();
    bool beginsWithSent() const;
    void sendIfDue(bool lineEnded);
    void send();

    std::mutex lock_;
    Emit emit_;
    std::string text_;
    std::string sent_;
    // Counts and places kept alongside the texts so that growing never
    // recounts them: characters in text_ and sent_, the byte offset where
    // text_'s last two characters start (and how many there are), and the
    // byte length of the whole text that text_ is the end of (the last set(),
    // or text_ itself after add()).
    std::size_t count_ = 0;
    std::size_t sentCount_ = 0;
    std::size_t tailStart_ = 0;
    std::size_t tailCount_ = 0;
    std::size_t given_ = 0;
    std::unique_ptr<Characters> characters_;
};

}  // namespace velmoran
