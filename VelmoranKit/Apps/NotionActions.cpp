#include "VelmoranKit/Apps/NotionActions.hpp"

#include <chrono>

#include <unicode/uchar.h>

#include "Platform/Foundation/Random.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/AppFinder.hpp"
#include "VelmoranKit/Apps/MailText.hpp"
#include "VelmoranKit/Apps/OrderToken.hpp"
#include "VelmoranKit/Engine/AppAsks.hpp"
#include "VelmoranKit/Engine/AppOrders.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunRequest.hpp"
#include "VelmoranKit/Engine/AccessNeeded.hpp"
#include "VelmoranKit/Find/Choosing.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

constexpr std::size_t mostTyped = 120;
constexpr std::size_t mostTitle = 200;
constexpr std::size_t mostReceipt = 120;
constexpr std::size_t mostWords = 10;
constexpr std::size_t shortText = 120;
constexpr int mostChecked = 10;
constexpr int mostCandidates = 8;
constexpr double editWindow = 90;
constexpr auto checkPatience = std::chrono::seconds(6);
constexpr auto searchPatience = std::chrono::seconds(5);
constexpr auto writePatience = std::chrono::seconds(8);

std::size_t wordCount(std::string_view text) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char c : text) {
        if (c == ' ') inWord = false;
        else if (!inWord) inWord = true, ++count;
    }
    return count;
}

AppQuery searching(const std::string& words, int most) {
    AppQuery query;
    query.what = AppQuery::Words{words};
    query.most = most;
    query.state = AppQuery::State::open;
    query.role = AppQuery::Role::mine;
    return query;
}

// The letters and digits of a text, case kept.
std::u32string kept(std::string_view text) {
    std::u32string out;
    for (const char32_t c : platform::toUtf32(text))
        if (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) out += c;
    return out;
}

// Words to add as the order quoted them, without the quotes around them.
std::string unquoted(const std::string& text) {
    static const std::pair<std::string_view, std::string_view> pairs[] = {
        {"'", "'"}, {"\"", "\""}, {"\u201C", "\u201D"}, {"\u2018", "\u2019"}};
    for (const auto& [open, close] : pairs)
        if (text.size() > open.size() + close.size() && text.starts_with(open) && text.ends_with(close))
            return text.substr(open.size(), text.size() - open.size() - close.size());
    return text;
}

}  // namespace

// ---- a new page

NotionPageAction::NotionPageAction(Orders orders, NotionApp notion)
    : orders_(std::move(orders)), notion_(std::move(notion)) {
    kind_.id = "notion.page";
    kind_.app = "notion";
    kind_.words = ActionWords{Words::shown("Create page"), Words::shown("Creating the page"),
                              Words::shown("Page created"), "", std::string(unknownLine)};
}

std::optional<ActionAsk> NotionPageAction::reads(const AskedDraft& draft) const {
    const auto* names = AppAsks::names("notion");
    if (!names) return std::nullopt;
    // An order to add to a page belongs to the append action.
    if (!draft.isSure && AppOrders::append(draft.text, *names)) return std::nullopt;
    std::string title;
    if (const auto made = AppOrders::newItem(draft.text, *names)) {
        title = made->text;
    } else {
        if (!draft.isSure) return std::nullopt;
        const auto left = AppOrders::ordered(draft.text, *names);
        if (!left) return std::nullopt;
        title = *left;
    }
    ActionAsk ask;
    ask.kind = kind_.id;
    ask.draft = draft.text;
    ask.language = draft.language;
    if (Orders::pointsAtCopied(title)) {
        if (!draft.copied) return std::nullopt;
        ask.facts = draft.copied;
        return ask;
    }
    ask.about = title;
    ask.recent = draft.recent;
    return ask;
}

Proposal NotionPageAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    const auto accounts = orders_.reading([&] { return orders_.accounts(&context); }, token);
    std::string title;
    std::string text;
    const bool fromCopied = ask.facts && ask.about.empty();
    if (fromCopied) {
        std::tie(title, text) = Orders::copied(*ask.facts);
    } else {
        title = FoundItem::line(ask.about, mostTyped);
        // A long order is the page's text: a short title stands for it.
        if (wordCount(title) > mostWords) {
            text = ask.about;
            title = context.title(title, ask.language, token);
        }
    }

    const bool several = accounts.size() > 1;
    std::vector<Proposal::Choice::Option> options;
    for (const auto& account : accounts) {
        if (const auto kept = account.chosen.find("page"); kept != account.chosen.end())
            options.push_back(Orders::option(account, kept->second, several));
        options.emplace_back(account.id() + std::string(Orders::separator) + std::string(draft),
                             Words::shown("Private draft"), several ? account.place : std::string());
    }
    if (options.empty()) throw AccessNeeded("notion");
    Proposal::Choice choice;
    choice.selected = options.front().id;
    choice.options = std::move(options);

    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = "notion";
    proposal.fields.push_back(Proposal::Field::of(Proposal::Field::title, Proposal::Text{title}, true));
    proposal.fields.push_back(
        Proposal::Field::of(Proposal::Field::container, std::move(choice), true, false, Words::shown("Page")));
    if (!text.empty()) proposal.fields.push_back(Proposal::Field::of(Proposal::Field::notes, Proposal::Long{text}, false));
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.fromCopied = fromCopied;
    proposal.madeAt = context.now;
    return proposal;
}

std::optional<NotionPageAction::Where> NotionPageAction::where(const Proposal& proposal) const {
    const auto choice = proposal.choice(Proposal::Field::container);
    const auto* option = choice ? choice->option() : nullptr;
    const auto parts = option ? Orders::parts(option->id) : std::nullopt;
    if (!parts || parts->first.empty() || parts->second.empty()) return std::nullopt;
    return Where{orders_.account(parts->first), parts->second, option->title};
}

ActionReceipt NotionPageAction::receipt(const Proposal& proposal, const Account& account, const AppItem& page,
                                        const std::string& title) const {
    return ActionReceipt(proposal.id, kind_.id, "notion", OrderToken(account.id(), page.id).text(),
                         FoundItem::line(title, mostReceipt), page.link, platform::Date::now());
}

ActionReceipt NotionPageAction::perform(const Proposal& proposal, std::stop_token token) {
    const std::string title = FoundItem::line(proposal.text(Proposal::Field::title), mostTitle);
    if (title.empty()) throw ActionError::invalid("title", "Give it a title.");
    const auto place = where(proposal);
    if (!place) throw ActionError::invalid("container", "Choose where it goes.");
    const std::string text = proposal.text(Proposal::Field::notes);
    std::optional<AccountChoice> parent;
    bool isDatabase = false;
    if (place->page != draft) {
        parent = AccountChoice{place->page, place->title, std::nullopt};
        if (const auto kept = place->account.chosen.find("page"); kept != place->account.chosen.end())
            isDatabase = kept->second.id == place->page && kept->second.kind == "database";
    }
    const auto page = orders_.once(
        kind_.words,
        [&] {
            return notion_.make(title, text, parent, isDatabase, place->account, orders_.patience(writePatience), token);
        },
        token);
    if (!page) throw ActionError::unknown(std::string(unknownLine));
    return receipt(proposal, place->account, *page, title);
}

std::optional<ActionReceipt> NotionPageAction::alreadyDone(const Proposal& proposal, platform::Date since,
                                                           std::stop_token token) {
    const auto place = where(proposal);
    if (!place) return std::nullopt;
    const std::string title = FoundItem::line(proposal.text(Proposal::Field::title), mostTitle);
    std::vector<AppItem> found;
    try {
        found = notion_.find(searching(title, mostChecked), place->account, RunRequest::newCalendar(),
                             orders_.patience(checkPatience), token);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (...) {
        if (token.stop_requested()) throw platform::Cancelled{};
        throw ActionError::unknown(std::string(unknownLine));
    }
    const std::string wanted = MailText::oneLine(title, mostTitle);
    for (const auto& page : found)
        if (page.title == wanted && page.updated && *page.updated >= since.adding(-editWindow))
            return receipt(proposal, place->account, page, title);
    throw ActionError::unknown(std::string(unknownLine));
}

void NotionPageAction::undo(const ActionReceipt&, std::stop_token) {
    throw ActionError::refused(std::string(ActionError::notTakenBack));
}

// ---- text added to a page

NotionAppendAction::NotionAppendAction(Orders orders, NotionApp notion)
    : orders_(std::move(orders)), notion_(std::move(notion)) {
    kind_.id = "notion.append";
    kind_.app = "notion";
    kind_.words = ActionWords{Words::shown("Add to page"), Words::shown("Adding to the page"),
                              Words::shown("Added to the page"), "", std::string(unknownLine)};
}

std::optional<ActionAsk> NotionAppendAction::reads(const AskedDraft& draft) const {
    const auto* names = AppAsks::names("notion");
    if (!names) return std::nullopt;
    const auto order = AppOrders::append(draft.text, *names);
    if (!order) return std::nullopt;
    ActionAsk ask;
    ask.kind = kind_.id;
    ask.draft = draft.text;
    ask.language = draft.language;
    ask.parts = {{"page", order->page}};
    const std::string words = unquoted(order->text);
    if (Orders::pointsAtCopied(words)) {
        if (!draft.copied) return std::nullopt;
        ask.facts = draft.copied;
        return ask;
    }
    ask.about = words;
    ask.recent = draft.recent;
    return ask;
}

Proposal NotionAppendAction::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token token) {
    const auto named = ask.parts.find("page");
    const std::string name = named == ask.parts.end() ? std::string() : named->second;
    auto candidates = orders_.reading(
        [&] {
            std::vector<AppItem> found;
            for (const auto& account : orders_.accounts(&context)) {
                auto items = notion_.find(searching(name, mostCandidates), account, context.calendar,
                                          orders_.patience(searchPatience), token);
                for (auto& item : items)
                    if (item.state.empty()) found.push_back(std::move(item));
            }
            return found;
        },
        token);
    if (candidates.empty()) throw EngineError::refused(std::string(noPageLine));

    const AppItem* page = nullptr;
    if (const auto picked = context.picked.find(kind_.id); picked != context.picked.end())
        for (const auto& candidate : candidates)
            if (candidate.account + "/" + candidate.id == picked->second.id) {
                page = &candidate;
                break;
            }
    if (!page) {
        const std::string wanted = Orders::reduced(name);
        std::size_t equal = 0;
        for (const auto& candidate : candidates)
            if (Orders::reduced(candidate.title) == wanted) {
                if (!page) page = &candidate;
                ++equal;
            }
        if (equal != 1) page = nullptr;
    }
    if (!page) {
        FindAsk finding;
        finding.app = "notion";
        finding.words = name;
        finding.want = FindAsk::Want::item;
        finding.draft = ask.draft;
        finding.language = ask.language;
        std::vector<FoundItem> items;
        for (const auto& candidate : candidates) {
            if (items.size() == Choosing::limit) break;
            items.push_back(AppFinder::found(candidate, finding, context.calendar, context.now, true));
        }
        throw Choosing(kind_.id, candidates.size() == 1 ? "Is it one of these?" : "Which one?", std::move(items));
    }

    const std::string text = !ask.about.empty() ? ask.about : Orders::copied(ask.facts.value_or("")).second;
    Proposal::Choice choice;
    choice.selected = page->account + std::string(Orders::separator) + page->id;
    choice.options = {Proposal::Choice::Option(choice.selected, page->title, page->place)};
    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = "notion";
    proposal.fields.push_back(Proposal::Field::of("page", std::move(choice), true, true, Words::shown("Page")));
    const bool isLong = text.find('\n') != std::string::npos || platform::characterCount(text) > shortText;
    proposal.fields.push_back(Proposal::Field::of(Proposal::Field::notes,
                                                  isLong ? Proposal::Value{Proposal::Long{text}}
                                                         : Proposal::Value{Proposal::Text{text}},
                                                  true, false, Words::shown("Text")));
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.fromCopied = ask.about.empty();
    proposal.madeAt = context.now;
    return proposal;
}

std::optional<std::tuple<std::string, std::string, std::string>> NotionAppendAction::page(
    const Proposal& proposal) const {
    const auto choice = proposal.choice("page");
    const auto* option = choice ? choice->option() : nullptr;
    const auto parts = option ? Orders::parts(option->id) : std::nullopt;
    if (!parts || parts->first.empty() || parts->second.empty()) return std::nullopt;
    return std::tuple{parts->first, parts->second, option->title};
}

ActionReceipt NotionAppendAction::receipt(const Proposal& proposal, const std::string& accountKey,
                                          const std::string& id, const std::string& title) const {
    return ActionReceipt(proposal.id, kind_.id, "notion", OrderToken(accountKey, id).text(),
                         FoundItem::line(title, mostReceipt), std::nullopt, platform::Date::now());
}

ActionReceipt NotionAppendAction::perform(const Proposal& proposal, std::stop_token token) {
    const auto confirmed = page(proposal);
    if (!confirmed) throw ActionError::refused(std::string(goneLine));
    const auto& [key, id, title] = *confirmed;
    const std::string text(platform::trimWhitespaceAndNewlines(proposal.text(Proposal::Field::notes)));
    if (text.empty()) throw ActionError::invalid("notes", "Fill this in first.");
    const auto account = orders_.account(key);
    // clang before 16 captures no structured binding: by name.
    orders_.once(
        kind_.words, [&, &id = id] { notion_.append(text, id, account, orders_.patience(writePatience), token); },
        token);
    return receipt(proposal, key, id, title);
}

std::optional<ActionReceipt> NotionAppendAction::alreadyDone(const Proposal& proposal, platform::Date,
                                                             std::stop_token token) {
    const auto confirmed = page(proposal);
    if (!confirmed) return std::nullopt;
    const auto& [key, id, title] = *confirmed;
    const auto account = orders_.account(key);
    const auto wanted = kept(proposal.text(Proposal::Field::notes));
    // So short a text is found in almost any page: its tail cannot tell.
    if (wanted.size() < leastTold) throw ActionError::unknown(std::string(unknownLine));
    std::string fetched;
    try {
        fetched = notion_.text(id, account, orders_.patience(checkPatience), token);
    } catch (const platform::Cancelled&) {
        throw;
    } catch (...) {
        if (token.stop_requested()) throw platform::Cancelled{};
        throw ActionError::unknown(std::string(unknownLine));
    }
    const std::u32string page = platform::toUtf32(fetched);
    const std::size_t tailLength = 3 * platform::characterCount(proposal.text(Proposal::Field::notes)) + 400;
    const std::u32string tail = page.size() > tailLength ? page.substr(page.size() - tailLength) : page;
    if (kept(platform::fromUtf32(tail)).find(wanted) == std::u32string::npos) return std::nullopt;
    return receipt(proposal, key, id, title);
}

void NotionAppendAction::undo(const ActionReceipt&, std::stop_token) {
    throw ActionError::refused(std::string(ActionError::notTakenBack));
}

}  // namespace velmoran
