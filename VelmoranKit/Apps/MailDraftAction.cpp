/*
 * Offers saving a mail draft as an action for one mail app. reads turns a typed request into an
 * ActionAsk, and propose builds fields for the user to confirm. When the recipient has no "@",
 * propose finds the mail being answered and stores its identifiers as a JSON record in an
 * "answers" choice. read turns the confirmed proposal back into an account and a MailDraft, using
 * that record for the account and reply headers, and perform saves it through the app's MailBox.
 * alreadyDone looks among recent drafts for one that matches, and undo always refuses.
 */
#include "VelmoranKit/Apps/MailDraftAction.hpp"

#include <algorithm>
#include <chrono>

#include "Platform/Foundation/Json.hpp"

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Apps/Connections.hpp"
#include "VelmoranKit/Apps/MailAsk.hpp"
#include "VelmoranKit/Apps/MailDraftAsk.hpp"
#include "VelmoranKit/Apps/MailRoute.hpp"
#include "VelmoranKit/Apps/MailSearch.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/Orders.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Text/Find.hpp"

namespace velmoran {

namespace {

// Matches "draft" or "drafts" as whole words, ignoring case, or either of the other two words in
// the pattern.
const Find::Pattern draftWord(R"((?i)\bdrafts?\b|초안|下書き)");
// A subject that already starts with a reply mark and an ASCII or full-width colon, such as "RE:
// Lunch" or "Re : Lunch".
const Find::Pattern replied(R"((?i)^(?:re|답장|回复|返信)\s*[:：])");

constexpr std::size_t bodyMost = 20000;
constexpr std::size_t lineMost = 120;
// askPatience bounds the lookups, the thread read and the drafts listing; savePatience bounds the
// save.
constexpr auto askPatience = std::chrono::seconds(6);
constexpr auto savePatience = std::chrono::seconds(8);

// Uses the same 20000-character limit the MailDraft constructor checks, so the proposed body alone
// cannot fail it.
std::string bodyOf(std::string_view text) { return std::string(platform::prefixCharacters(text, bodyMost)); }

// Recipients as the user confirmed them: cut at commas and plain spaces.
std::vector<std::string> recipients(std::string_view text) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (c == ',' || c == ' ') {
            if (!piece.empty()) out.push_back(platform::lowercased(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) out.push_back(platform::lowercased(piece));
    return out;
}

}  // namespace

std::string MailDraftAction::Answered::text() const {
    // A dump error, such as a field that is not valid UTF-8, gives an empty record, which
    // Answered::read rejects, so such a draft is saved on the first account with no reply headers.
    try {
        return nlohmann::json{{"account", account}, {"id", id}, {"thread", thread}, {"messageID", messageID}}.dump();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

std::optional<MailDraftAction::Answered> MailDraftAction::Answered::read(std::string_view text) {
    // Parsed without exceptions: bad text becomes a discarded value, which is not an object.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    Answered out;
    for (auto [key, slot] : {std::pair{"account", &out.account}, std::pair{"id", &out.id},
                             std::pair{"thread", &out.thread}, std::pair{"messageID", &out.messageID}}) {
        const auto found = json.find(key);
        // All four keys must be present as strings; otherwise no partial record is returned.
        if (found == json.end() || !found->is_string()) return std::nullopt;
        *slot = found->get<std::string>();
    }
    return out;
}

MailDraftAction::MailDraftAction(std::shared_ptr<Connections> connections, std::string app)
    : connections_(std::move(connections)), app_(std::move(app)) {
    // With app "mail" the action id is "mail.draft"; the last of the words is the message
    // alreadyDone throws when the drafts cannot be listed.
    kind_.id = app_ + ".draft";
    kind_.app = app_;
    kind_.words = ActionWords{Words::shown("Save draft"), Words::shown("Saving the draft"),
                              Words::filled("In your %@ drafts", {AppCatalog::info(app_).name}), "",
                              "It may have been saved. Look in your drafts before you try again."};
}

std::string MailDraftAction::replySubject(std::string_view subject) {
    // "Lunch" becomes "Re: Lunch"; "RE: Lunch" stays as it is.
    if (Find::has(replied, subject)) return std::string(subject);
    return "Re: " + std::string(subject);
}

std::optional<ActionAsk> MailDraftAction::reads(const AskedDraft& draft) const {
    // Only a request that MailRoute sends to this app is read.
    if (!MailRoute::asks(draft.text, app_, *connections_, draft.isSure)) return std::nullopt;
    // The parsed body goes into the ask's about slot, and the recipient and subject go into parts,
    // which propose looks for first.
    if (const auto ask = MailDraftAsk::parse(MailRoute::unnamed(draft.text)))
        return ActionAsk{kind_.id, draft.text, ask->body, std::nullopt, std::nullopt,
                         {{"to", ask->to}, {"about", ask->about}}, draft.language};
    // A sure request that names a draft but does not parse goes on whole, with no parts, so
    // propose reads it loosely.
    if (draft.isSure && Find::has(draftWord, draft.text))
        return ActionAsk{kind_.id, draft.text, draft.text, std::nullopt, std::nullopt, {}, draft.language};
    return std::nullopt;
}

Proposal MailDraftAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    std::string to, about, body;
    // The recipient, subject and body come from the parts when reads set them, else from a loose
    // reading, and otherwise the request is refused.
    if (const auto found = ask.parts.find("to"); found != ask.parts.end()) {
        to = found->second;
        if (const auto hint = ask.parts.find("about"); hint != ask.parts.end()) about = hint->second;
        body = ask.about;
    } else if (const auto loose = MailDraftAsk::loose(ask.about)) {
        to = loose->to;
        about = loose->about;
        body = loose->body;
    } else {
        throw EngineError::refused(Words::shown("Say who it is to, then a colon and what it says."));
    }

    const Orders orders{connections_, app_};
    Account account = orders.reading([&] {
        const auto accounts = orders.accounts(&context);
        // With no account there is nothing to save into, so access is asked for before any lookup.
        if (accounts.empty()) throw AccessNeeded(app_);
        return accounts.front();
    }, token);

    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = app_;
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.madeAt = context.now;
    // A recipient with an "@" is taken as an address, and the proposal has no "answers" field, so
    // read later uses the first account and writes no reply headers.
    if (to.find('@') != std::string::npos) {
        proposal.fields = {Proposal::Field::of("to", Proposal::Text{to}, true, false, Words::shown("To")),
                           Proposal::Field::of("title", Proposal::Text{FoundItem::line(about, lineMost)}, false, false,
                                 Words::shown("Subject")),
                           Proposal::Field::of("notes", Proposal::Long{bodyOf(body)}, true, false, std::nullopt)};
        return proposal;
    }

    if (context.step) context.step(RunStep(app_, Words::shown("Looking in your mail"), RunStep::State::working));
    // With no subject words the last mail from the named sender is wanted; otherwise the mail from
    // them about those words.
    const MailAsk question{about.empty() ? MailAsk::Kind::last : MailAsk::Kind::about, MailAsk::plain(to), about};
    const auto found = orders.reading(
        [&] { return connections_->find(question, app_, Patience(askPatience, connections_->clock()), token); }, token);
    const std::string none = Words::shown("There's no mail from them to answer.");
    if (!found) throw EngineError::refused(none);
    // The account the question was put to stands in.
    if (auto own = platform::catching([&] { return orders.account(found->item.account); }, [](const std::exception&) {}))
        account = std::move(*own);
    // Without the conversation the found mail alone is answered.
    auto mails = platform::catching(
                     [&] { return connections_->thread(found->item, app_, Patience(askPatience, connections_->clock()), token); },
                     [](const std::exception&) {})
                     .value_or(std::vector<MailItem>{});
    // When the thread read fails or comes back empty, the found mail alone is answered.
    if (mails.empty()) mails.push_back(found->item);
    // A look-alike sender who joins the conversation, or a code mail, must
    // never decide where the reply goes.
    std::erase_if(mails, [](const MailItem& m) { return m.sender.looksLikeAnother || MailSearch::isCodeMail(m); });
    // The account's own address is passed along with the remaining mails, and the result supplies
    // both the answered mail and the To field.
    const auto answered = MailSearch::answered(mails, account.email);
    if (!answered) throw EngineError::refused(none);
    const MailItem& mail = answered->item;
    if (context.step)
        context.step(RunStep(app_, Words::filled("Answering “%@” from %@", {mail.subject, mail.sender.shown()}),
                             RunStep::State::done));
    // The record is both the selected value and the one option's id; read later takes it back from
    // choice->option()->id.
    const std::string record = Answered{account.id(), mail.id, mail.thread, mail.messageID}.text();
    Proposal::Choice choice;
    choice.selected = record;
    choice.options.emplace_back(record, mail.subject, mail.sender.shown());
    proposal.fields = {Proposal::Field::of("answers", choice, true, true, Words::shown("Answers")),
                       Proposal::Field::of("to", Proposal::Text{answered->to}, true, true, Words::shown("To")),
                       Proposal::Field::of("title", Proposal::Text{replySubject(mail.subject)}, false, true, Words::shown("Subject")),
                       Proposal::Field::of("notes", Proposal::Long{bodyOf(body)}, true, false, std::nullopt)};
    return proposal;
}

std::pair<Account, MailDraft> MailDraftAction::read(const Proposal& proposal) const {
    const Orders orders{connections_, app_};
    std::optional<Answered> answered;
    if (const auto choice = proposal.choice("answers"))
        if (const auto* option = choice->option()) answered = Answered::read(option->id);
    Account account;
    if (answered) {
        // The record's account is used as it stands; a failure here is not caught.
        account = orders.account(answered->account);
    } else {
        const auto accounts = orders.accounts();
        if (accounts.empty()) throw AccessNeeded(app_);
        account = accounts.front();
    }
    const auto to = recipients(proposal.text("to"));
    std::optional<MailItem> answering;
    if (answered) {
        MailItem item;
        item.id = answered->id;
        item.thread = answered->thread;
        item.messageID = answered->messageID;
        // The answered mail's sender is taken from the first confirmed recipient, and its date
        // from now.
        item.sender.address = to.empty() ? "" : to.front();
        item.date = platform::Date::now();
        answering = std::move(item);
    }
    // Each Wrong case becomes an error on the field the user can change; tooLong and any other
    // value end at the line after the switch.
    try {
        return {account, MailDraft(to, proposal.text("title"), proposal.text("notes"), answering)};
    } catch (const MailDraft::Wrong& wrong) {
        switch (wrong.kind) {
            case MailDraft::Wrong::Case::address:
                throw ActionError::invalid("to", Words::shown("That isn't an email address."));
            case MailDraft::Wrong::Case::empty:
                throw ActionError::invalid("notes", Words::shown("Say what it says."));
            case MailDraft::Wrong::Case::tooLong:
                break;
        }
        throw ActionError::invalid("notes", Words::shown("It is too long for a draft."));
    }
}

ActionReceipt MailDraftAction::receipt(const KeptDraft& kept, const Proposal& proposal, const Account& account,
                                       const MailDraft& draft) const {
    std::string title = draft.subject;
    // The constructor accepts an empty subject, and then the recipients, joined by ", ", title the
    // receipt.
    if (title.empty()) {
        for (const auto& address : draft.to) title += (title.empty() ? "" : ", ") + address;
    }
    return ActionReceipt(proposal.id, kind_.id, app_, OrderToken(account.id(), kept.id).text(),
                         FoundItem::line(title, lineMost), kept.link, platform::Date::now());
}

ActionReceipt MailDraftAction::perform(const Proposal& proposal, std::stop_token token) {
    // read runs first, so a wrong proposal throws before any mailbox is looked up or called.
    auto [account, draft] = read(proposal);
    const auto found = connections_->boxes().find(app_);
    if (found == connections_->boxes().end()) throw AccessNeeded(app_);
    const Orders orders{connections_, app_};
    // keep runs inside orders.once together with the action's words.
    const KeptDraft kept = orders.once(
        kind_.words,
        // clang before 16 captures no structured binding: by name.
        [&, &draft = draft, &account = account] {
            return found->second->keep(draft, account, Patience(savePatience, connections_->clock()), token);
        },
        token);
    return receipt(kept, proposal, account, draft);
}

std::optional<ActionReceipt> MailDraftAction::alreadyDone(const Proposal& proposal, platform::Date since,
                                                          std::stop_token token) {
    // The draft is rebuilt the same way perform builds it, so the subject and recipients compared
    // below are the ones a save would have written.
    auto [account, draft] = read(proposal);
    const auto found = connections_->boxes().find(app_);
    if (found == connections_->boxes().end()) return std::nullopt;
    std::vector<KeptDraft> kept;
    try {
        kept = found->second->drafts(since, account, Patience(askPatience, connections_->clock()), token);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // A failure after the run was stopped counts as a cancellation; any other becomes the "It
        // may have been saved" message.
        if (token.stop_requested()) throw platform::Cancelled();
        throw ActionError::unknown(kind_.words.unknown);
    }
    // A kept draft matches when its case-folded subject is equal and it lists no recipients or
    // shares one by exact string; the first match in the listed order gives the receipt.
    const std::string subject = platform::caseFolded(draft.subject);
    for (const KeptDraft& one : kept) {
        if (platform::caseFolded(one.subject) != subject) continue;
        const bool shared =
            one.to.empty() || std::any_of(one.to.begin(), one.to.end(), [&draft = draft](const std::string& a) {
                return std::find(draft.to.begin(), draft.to.end(), a) != draft.to.end();
            });
        if (shared) return receipt(one, proposal, account, draft);
    }
    return std::nullopt;
}

void MailDraftAction::undo(const ActionReceipt&, std::stop_token) {
    // A saved draft is never taken back.
    throw ActionError::refused(Words::shown(ActionError::notTakenBack));
}

}  // namespace velmoran
