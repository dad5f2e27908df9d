#pragma once
// The steps every action on a connected app shares: which accounts may be
// written to, an account's containers as choice options and back, the option
// a request names, a title, notes or a due date read from the request, and
// the one step that changes the outside service, with each failure worded
// for the user.
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VelmoranKit/Apps/AccountRecord.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Doing/Proposal.hpp"

namespace velmoran {

class Connections;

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
    // A task or issue title: the request without its dates, clock times and
    // dangling date words, in the request's own letter case, at most 120
    // characters.
    static std::string title(std::string_view request, const ActionContext& context);
    // (title, notes) of a copied message; throws EngineError when nothing in
    // it can be used.
    static std::pair<std::string, std::string> copied(std::string_view message);
    // The due date a request names, or nothing; throws EngineError when a
    // date word cannot be read.
    static std::optional<Proposal::Due> due(std::string_view request, const ActionContext& context);

    // The lines these steps refuse with.
    static constexpr std::string_view skippedLine = "Velmoran can't do this without that app.";
    static constexpr std::string_view emptyLine = "There's nothing in that message to use.";
    static constexpr std::string_view unsureLine = "Velmoran can't tell which day that is. Write the date instead.";
};

}  // namespace velmoran
