#pragma once
// One kind of write action the assistant can carry out for the user: it reads
// an order of its kind, proposes it as a form, does it once confirmed, and can
// tell whether a lost attempt happened and take a done action back.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Doing/ActionReceipt.hpp"
#include "VelmoranKit/Doing/AskedDraft.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Find/Place.hpp"

namespace velmoran {

// The texts of an action's phases, in the kind's voice.
struct ActionWords {
    std::string confirm;  // the confirm button
    std::string doing;
    std::string done;
    std::string undone;
    std::string unknown;  // where to look before trying again

    friend bool operator==(const ActionWords&, const ActionWords&) = default;
};

struct ActionKind {
    std::string id;   // dotted lower case: "calendar.event"
    std::string app;  // the app written to
    ActionWords words;
    // Seconds after `doneAt` during which the action may be taken back;
    // nothing: it stays done.
    std::optional<double> undo;

    friend bool operator==(const ActionKind&, const ActionKind&) = default;
};

// What a performer read from a request.
struct ActionAsk {
    std::string kind;
    std::string draft;
    std::string about;
    std::optional<std::string> facts;
    std::optional<FoundItem> recent;
    std::map<std::string, std::string> parts;
    std::string language;

    friend bool operator==(const ActionAsk&, const ActionAsk&) = default;
};

// What a proposal is made in. The three callbacks may be called from any
// thread; `place` and `title` block and honour the token.
struct ActionContext {
    using Step = std::function<void(const RunStep&)>;
    // Place words to one place, or nothing; a choice or missing access is thrown.
    using PlaceLookup = std::function<std::optional<Place>(const std::string& words, std::stop_token)>;
    // A short title for a text in a language; the text itself when nothing shortens it.
    using Titling = std::function<std::string(const std::string& text, const std::string& language, std::stop_token)>;

    platform::Date now;
    platform::Calendar calendar;
    std::vector<std::string> languages;
    std::map<std::string, FoundItem> picked;
    std::set<std::string> skipped;
    Step step;
    PlaceLookup place;
    Titling title;
};

class ActionPerformer {
public:
    virtual ~ActionPerformer() = default;

    virtual const ActionKind& kind() const = 0;
    // The order of this kind in the draft, or nothing.
    virtual std::optional<ActionAsk> reads(const AskedDraft& draft) const = 0;
    // The form to confirm, with a fresh id and this performer's kind.
    virtual Proposal propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) = 0;
    // Carries a confirmed proposal out; called at most once per confirmation.
    // Throws ActionError (unknown when it may have happened).
    virtual ActionReceipt perform(const Proposal& proposal, std::stop_token token) = 0;
    // The receipt of what this proposal made at or after `since`, or nothing;
    // throws when it cannot tell.
    virtual std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, platform::Date since,
                                                     std::stop_token token) = 0;
    virtual void undo(const ActionReceipt& receipt, std::stop_token token) = 0;

    // A sentence about the proposed action for the user's text.
    virtual std::optional<std::string> sentence(const Proposal&) const { return std::nullopt; }
    // The same once done; by default what sentence(proposal) says.
    virtual std::optional<std::string> sentence(const Proposal& proposal, const std::optional<ActionReceipt>&) const {
        return sentence(proposal);
    }
};

}  // namespace velmoran
