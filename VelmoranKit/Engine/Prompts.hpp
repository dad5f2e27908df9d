#pragma once
// The words that go into model prompts and come back out of them: opening
// chat shorthand, cutting orders out of outside text, framing texts in tag
// blocks that typed tags cannot close, cleaning what a model wraps around its
// answer (also while the answer streams), and the writing packages of every
// writing job.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/FieldContext.hpp"
#include "VelmoranKit/Engine/Writing.hpp"
#include "VelmoranKit/Text/Lang.hpp"

namespace velmoran::Prompts {

// The text with chat shorthand written out: English digit and "@"
// shorthand standing as words (2day, b4, gr8, l8r, any1; "me 2" at the end,
// "4 you", "want 2 go", "@ home"), 모/머 before a verb as 뭐, and Korean
// consonant initialisms standing alone (ㅈㅅ -> 죄송, ㅇㅋㅇㅋ -> 오케이).
// Never fails.
std::string open(std::string_view text);

// --- framing ------------------------------------------------------------------

// The text with every tag of the prompts' own vocabulary ("<draft>",
// "</notes >", ...) spaced apart ("< /draft >"), so that it cannot close or
// open the frame it is put in.
std::string guarded(std::string_view text);
// "<name>\n" + text + "\n</name>", the text taken as it is.
std::string block(std::string_view name, std::string_view text);
// The same with the text opened and guarded first: how builders frame texts.
std::string framed(std::string_view name, std::string_view text);

// --- cleaning -----------------------------------------------------------------

// Outside text (a copied message, a draft) without the passages that speak
// to a model: a cut at a system or admin marker that gives orders, tagged
// and bracketed notes, bracketed notes to an AI, sentences that are injected
// orders. The input unchanged when fewer than 4 letters would be left.
std::string withoutOrders(std::string_view text);

// A model's answer without what the model put around it: leftover prompt
// tags (unless `draft`, the text it was given, holds them itself), a lead-in
// line announcing the answer, wrapping quotes, spaces at line ends.
std::string clean(std::string_view text, std::string_view draft);

// clean() for an answer that streams as growing snapshots of the whole text.
// Each call gives exactly what clean() gives for that snapshot; the settled
// start of the answer is not cleaned again, so the work of a call follows
// what was added since the text last settled. A snapshot that does not
// extend the previous one starts over.
class Cleaner {
public:
    explicit Cleaner(std::string draft);

    const std::string& operator()(std::string_view snapshot);

private:
    void settle(std::string_view snapshot);
    void reset();

    struct Rules;
    struct Lead;
    std::string draft_;
    std::shared_ptr<const Rules> rules_;  // what the draft says about cleaning
    std::shared_ptr<Lead> lead_;          // the lead-in, once the opening is read

    std::string raw_;             // the snapshot as far as it was settled
    std::size_t start_ = 0;       // where the text begins after leading spaces
    std::size_t cut_ = 0;         // raw_ up to here is settled
    std::size_t headEnd_ = 0;     // raw end of the head (0 until settled)
    std::string head_;            // the head, tags removed, lead-in taken off
    std::string headTidied_;      // the head from headTidiedFrom_, line ends tidied
    std::size_t headTidiedFrom_ = static_cast<std::size_t>(-1);
    std::string middle_;          // settled text between head and cut, tags removed
    std::string middleTidied_;    // the same with spaces at line ends removed
    std::size_t middleMarks_[6] = {};  // the quote marks the middle holds
    std::string out_;
    std::size_t outPrefix_ = static_cast<std::size_t>(-1);  // out_ up to here is head and middle
    std::size_t outHeadFrom_ = 0;
    std::size_t outMiddle_ = 0;
};

// --- builders -----------------------------------------------------------------

// Proofreading a message in its own language.
Writing polish(std::string_view draft, std::string_view language);

// Translating a draft (`ready` is the same text made explicit for
// translation, framed in its place) into `to`, with the user's own wish.
Writing translate(std::string_view draft, const std::optional<std::string>& ready, std::string_view to,
                  const std::optional<std::string>& style);
// A shorter message in its own language.
Writing shorten(std::string_view draft, std::string_view language);
// The name of the language a text is translated into.
std::string translationTarget(std::string_view text, const std::vector<std::string>& languages);

// Reported-speech requests in reply notes turned into the direct words.
std::string direct(std::string_view text);
// What the user sends back to `message` from their notes; with no message,
// the notes go to compose() or polish().
Writing reply(const std::optional<std::string>& message, std::string_view points, std::string_view language,
              std::optional<Lang::Register> registerOf, const std::optional<std::string>& instructions,
              const std::optional<std::string>& data, bool looked);

// A Korean request without tone words and topics to leave out.
std::string brief(std::string_view text);
// The addressee at the start of a Korean request ("민수한테 ...").
std::optional<std::string> recipient(std::string_view text);
// A message the user asks for, as the user speaking to that person.
Writing compose(std::string_view request, std::string_view language, const std::optional<std::string>& data,
                std::optional<Lang::Register> registerOf);
// An e-mail body from the user's notes, fitted to the greeting and sign-off
// the field already holds.
Writing email(std::string_view notes, std::string_view language, const FieldContext& field);

// A user skill's instructions applied to the draft.
Writing custom(std::string_view instructions, std::string_view draft, std::string_view language, platform::Date now,
               const platform::Calendar& calendar, const std::optional<std::string>& data);
// A message that offers free times, as the person who typed the draft.
Writing offer(std::string_view draft, const std::vector<std::string>& times, bool korean, bool casual,
              const std::optional<std::string>& instructions);
// A calendar title of at most five of the draft's words.
Writing eventTitle(std::string_view draft, std::string_view language);

// One language's proofreader: its answer label, its rules and two examples.
struct Proofreader {
    std::string cue;
    std::string rules;
    std::vector<Writing::Turn> examples;  // draft and fixed form
};
// By exact language code: ja, zh, es, fr, de, it, pt, vi.
const Proofreader* proofreader(std::string_view code);

}  // namespace velmoran::Prompts
