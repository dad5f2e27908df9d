#pragma once
// The executor of one run: everything a run of a skill is given (its tools,
// the model that writes, the optional translator, the request), and the run
// itself, which passes every event on in order and gives the text to insert.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/TextModel.hpp"
#include "VelmoranKit/Engine/Tools.hpp"
#include "VelmoranKit/Engine/Gathering.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {

class Problem;

struct Runner {
    using Emit = std::function<void(const RunEvent&)>;

    ToolBox tools;
    std::shared_ptr<TextModel> model;
    std::shared_ptr<TextTranslator> translator;  // may be absent
    RunRequest request;

    // Runs the request, passing `emit` every event of the run in order, and
    // returns the text to insert, or nothing when the run ends without one.
    // Throws a Choosing when the user must pick one of several found items, a
    // PlaceNeeded when the user must name a place, an AccessNeeded when a
    // needed app or permission is missing, an EngineError when the run cannot
    // be done, and platform::Cancelled once `token` is stopped.
    std::optional<std::string> run(const Emit& emit, std::stop_token token) const;

    // The sum of the problems' weights (10 for a grave fault, 1 for a light
    // one, repeats counted): attempts are compared by it.
    static int weight(const std::vector<Problem>& problems);

    // Searching connected apps and gathering the facts a text must state.
    // Every read announces itself as a working step and closes it with a
    // done step; a read that fails leaves its working step open. Each throws
    // what its sources throw, an AccessNeeded for a source the tool box
    // lacks, an EngineError (refused) when what the user named cannot be
    // served, a Choosing when the user must pick, and platform::Cancelled
    // once `token` is stopped, even where a source's other errors are dropped.

    // What one search of a connected app found, with the ask that found it.
    struct Looked {
        std::vector<FoundItem> items;
        FindAsk ask;
    };
    // Searches one source: an item number or key first, then the ask, then
    // up to three looser asks.
    Looked look(FindSource& source, const FindAsk& ask, std::stop_token token) const;
    // Data lines of up to three of the skill's connected apps for a custom
    // skill's prompt, joined with line breaks; nothing when none were found.
    std::optional<std::string> appData(const std::set<std::string>& apps, const std::string& instructions,
                                       const std::string& text, const Emit& emit, std::stop_token token) const;
    // Every fact the notes (and the message answered) call for, gathered ask
    // by ask; the first failing ask ends it and nothing gathered is returned.
    Gathering::Found gather(const std::string& notes, const std::optional<std::string>& message,
                            const std::optional<std::string>& instructions, const std::string& language,
                            const Emit& emit, std::stop_token token) const;
    // An issue of the user's trackers named by its key or by some of its words.
    void issue(const std::optional<std::string>& key, const std::optional<std::string>& words,
               const std::vector<Gathering::IssueWant>& wants, const std::string& language,
               Gathering::Found& into, const Emit& emit, std::stop_token token) const;
    // An issue named by a bare number, its project key found in the user's issues.
    void issue(const std::string& number, const std::vector<Gathering::IssueWant>& wants,
               const std::string& language, Gathering::Found& into, const Emit& emit, std::stop_token token) const;
    // A page or file of one connected app.
    void page(const std::string& app, const std::string& words, bool link, const std::string& language,
              Gathering::Found& into, const Emit& emit, std::stop_token token) const;
    // The calendar event the notes or message speak of.
    void event(const std::vector<Gathering::EventWant>& wants, const std::string& notes,
               const std::optional<std::string>& message, bool korean, Gathering::Found& into, const Emit& emit,
               std::stop_token token) const;
    // The user's free time: start times to offer, free windows or free days.
    void free(std::optional<int> count, const std::string& notes, const std::optional<std::string>& message,
              bool korean, Gathering::Found& into, const Emit& emit, std::stop_token token) const;
    // A field of the one contact the ask names.
    void contactField(const ContactAsk& ask, bool korean, Gathering::Found& into, const Emit& emit,
                      std::stop_token token) const;
    // A place's address, or its phone number.
    void placeField(const std::string& words, bool phone, const std::string& notes, const std::string& language,
                    Gathering::Found& into, const Emit& emit, std::stop_token token) const;
    // The open to-do the notes or message mean, with its due date.
    void todo(bool named, const std::string& notes, const std::optional<std::string>& message, bool korean,
              Gathering::Found& into, const Emit& emit, std::stop_token token) const;
    // The puts that write a due date where the notes speak of it.
    static void putDue(const std::string& due, Gathering::Found& into);
    // The wordings of an address a text may state it in.
    static std::vector<std::string> addressWays(const std::string& address);
};

}  // namespace velmoran
