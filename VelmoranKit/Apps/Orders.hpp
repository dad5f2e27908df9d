#pragma once
// The steps every action on a connected app shares: which accounts may be
// written to, an account's containers as choice options and back, the option
// a request names, a title, notes or a due date read from the request, and
// the one step that changes the outside service, with each failure worded
// for the user.
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

struct Orders {
    using Option = Proposal::Choice::Option;

    std::shared_ptr<Connections> connections;
    std::string app;

    // The unit separator between an account's key and a container's id.
    static constexpr std::string_view separator = "\x1F";

    // --- steps that need no hub --------------------------------------------

    // (account key, container id) of a container option's id, or nothing
    // unless the id holds exactly one separator.
    static std::optional<std::pair<std::string, std::string>> parts(std::string_view id);
    // One container of an account as an option; `several` adds the account's
    // place (else its e-mail) as the subtitle.
    static Option option(const Account& account, const AccountChoice& choice, bool several);
    // The id of the option whose title the text names; the longest title wins.
    static std::optional<std::string> named(std::string_view text, const std::vector<Option>& options);
    // The choice among container options: the one the request names (among
    // all of them), else the first, offered with the first `most`.
    static Proposal::Choice choice(std::vector<Option> options, std::string_view request, std::size_t most);
    // A task or issue title: the request without its dates, clock times and
    // dangling date words, in the request's own letter case, at most 120
    // characters.
    static std::string title(std::string_view request, const ActionContext& context);
    // The title without the container an order put it in ("in acme/app: Fix
    // login" is "Fix login"): where an item goes is no part of its title.
    // Behind the title only words that name it as a place leave ("to my
    // Groceries", "in the Work project", "in acme/app"); "bike to work"
    // stays whole when a list is called Work.
    static std::string unplaced(std::string_view title, std::string_view container);
    // (title, notes) of a copied message; throws EngineError when nothing in
    // it can be used.
    static std::pair<std::string, std::string> copied(std::string_view message);
    // Whether the words an order names its item by point at a copied message
    // ("this", "이거", "what i copied") rather than give the item's text.
    static bool pointsAtCopied(std::string_view words);
    // The text lower-cased with only its letters and digits kept, the form
    // names are compared in.
    static std::string reduced(std::string_view text);
    // The due date a request names, or nothing; throws EngineError when a
    // date word cannot be read.
    static std::optional<Proposal::Due> due(std::string_view request, const ActionContext& context);

    // --- steps over the hub ------------------------------------------------

    // The app's accounts that may be written to, in order. Refuses when the
    // run skipped the app; AccessNeeded when every account must connect
    // again; ConnectionError.permissionMissing when none may write.
    std::vector<Account> accounts(const ActionContext* context = nullptr) const;
    // The app's readable account with this key that need not connect again.
    Account account(std::string_view key) const;
    // The options of every writable account's containers of one kind, the
    // remembered ones first; fails only as the hub's reading does.
    std::vector<Option> containers(const std::string& kind, const ActionContext& context,
                                   std::stop_token stop = {}) const;
    // The same with the given reader of the app's containers in place of
    // the hub's (none: only the remembered ones).
    std::vector<Option> containers(const std::string& kind, const ActionContext& context,
                                   const std::shared_ptr<AppSource>& source, std::stop_token stop = {}) const;

    // Runs the one step that changes the outside service. Its failures come
    // back worded: a line ending "Nothing was changed.", the kind's `unknown`
    // sentence when the change may have happened, or the app's AccessNeeded
    // with the cause kept as the app's trouble.
    template <class Step>
    std::invoke_result_t<Step&> once(const ActionWords& words, Step&& step, std::stop_token stop = {}) const {
        try {
            return step();
        } catch (const MCPProblem& problem) {
            worded(words, problem, stop);
        } catch (const ConnectionError& error) {
            worded(error, stop);
        }
    }

    // A deadline that many seconds from now on the hub's clock.
    Patience patience(std::chrono::seconds seconds) const;

    // Takes a done change back through `once`; an item that is no longer
    // there needs no taking back, so that ends well too.
    template <class Step>
    void takeBack(const ActionWords& words, Step&& step, std::stop_token stop = {}) const {
        try {
            once(words, std::forward<Step>(step), stop);
        } catch (const ActionError& error) {
            if (error.kind != ActionError::Case::invalid) throw;
        }
    }

    // Runs a read of the outside service through the hub's reading.
    template <class Step>
    std::invoke_result_t<Step&> reading(Step&& step, std::stop_token stop = {}) const {
        return hub().reading(app, std::forward<Step>(step), stop);
    }

    // The lines these steps refuse with.
    static constexpr std::string_view skippedLine = "Velmoran can't do this without that app.";
    static constexpr std::string_view emptyLine = "There's nothing in that message to use.";
    static constexpr std::string_view unsureLine = "Velmoran can't tell which day that is. Write the date instead.";

private:
    Connections& hub() const;
    [[noreturn]] void worded(const ActionWords& words, const MCPProblem& problem, const std::stop_token& stop) const;
    [[noreturn]] void worded(const ConnectionError& error, const std::stop_token& stop) const;
    // Hands a failure to the hub's reading, which keeps it as the app's trouble.
    [[noreturn]] void handed(const ConnectionError& error, const std::stop_token& stop) const;
};

}  // namespace velmoran
