#include "tests/support/ToolDoubles.hpp"

#include <algorithm>

#include "Platform/Foundation/Random.hpp"
#include "VelmoranKit/Engine/NameMatch.hpp"

namespace velmoran::testing {

namespace {
std::vector<CalendarEvent> within(const std::vector<CalendarEvent>& events, platform::Date from, platform::Date to) {
    std::vector<CalendarEvent> out;
    for (const auto& event : events)
        if (event.end > from && event.start < to) out.push_back(event);
    return out;
}
}  // namespace

MemoryCalendar::MemoryCalendar(std::vector<CalendarEvent> events, std::vector<DateInterval> busy, bool linked)
    : events_(std::move(events)), busy_(std::move(busy)), linked_(linked) {}

void MemoryCalendar::fail(std::exception_ptr error) {
    std::lock_guard guard(lock_);
    error_ = std::move(error);
}

std::vector<DateInterval> MemoryCalendar::busy(platform::Date from, platform::Date to, std::stop_token) {
    std::lock_guard guard(lock_);
    if (error_) std::rethrow_exception(error_);
    std::vector<DateInterval> out;
    for (const auto& b : busy_)
        if (b.end > from && b.start < to) out.push_back(b);
    return out;
}

std::vector<CalendarEvent> MemoryCalendar::events(platform::Date from, platform::Date to, std::stop_token token) {
    return events(from, to, false, token);
}

std::vector<CalendarEvent> MemoryCalendar::events(platform::Date from, platform::Date to, bool links,
                                                  std::stop_token) {
    std::lock_guard guard(lock_);
    if (error_) std::rethrow_exception(error_);
    auto out = within(events_, from, to);
    if (!(links && linked_))
        for (auto& event : out) event.link.reset();
    return out;
}

std::vector<DateInterval> BusyCalendar::busy(platform::Date from, platform::Date to, std::stop_token) {
    std::vector<DateInterval> out;
    for (const auto& b : busy_)
        if (b.end > from && b.start < to) out.push_back(b);
    return out;
}

std::vector<ContactCard> MemoryContacts::find(const std::string& name, std::stop_token) {
    {
        std::lock_guard guard(lock_);
        asked_.push_back(name);
    }
    std::vector<std::pair<const MemoryContact*, int>> scored;
    int best = 0;
    for (const auto& contact : contacts_) {
        const int score = NameMatch::score(name, contact.given, contact.family, contact.nickname,
                                           contact.card.organization);
        if (score == 0) continue;
        scored.emplace_back(&contact, score);
        best = std::max(best, score);
    }
    std::vector<ContactCard> cards;
    for (const auto& [contact, score] : scored) {
        if (score != best || cards.size() == 12) continue;
        ContactCard card = contact->card;
        card.isExact = NameMatch::isExact(best);
        cards.push_back(std::move(card));
    }
    std::stable_sort(cards.begin(), cards.end(),
                     [](const ContactCard& a, const ContactCard& b) { return a.name < b.name; });
    return cards;
}

std::vector<std::string> MemoryContacts::asked() const {
    std::lock_guard guard(lock_);
    return asked_;
}

std::string MemoryPlace::currentPlace(std::stop_token) {
    if (error_) std::rethrow_exception(error_);
    return line_;
}

std::vector<FoundItem> ScriptedFindSource::find(const FindAsk& ask, platform::Date, std::stop_token) {
    std::lock_guard guard(lock_);
    asked_.push_back(ask);
    const auto found = answers_.find(ask.words);
    if (found == answers_.end()) return {};
    if (found->second.error) std::rethrow_exception(found->second.error);
    return found->second.items;
}

void ScriptedFindSource::answer(const std::string& words, std::vector<FoundItem> items) {
    std::lock_guard guard(lock_);
    answers_[words] = Answer{std::move(items), nullptr};
}

void ScriptedFindSource::fail(const std::string& words, std::exception_ptr error) {
    std::lock_guard guard(lock_);
    answers_[words] = Answer{{}, std::move(error)};
}

void ScriptedFindSource::certain(const std::string& words, FoundItem item) {
    item.isCertain = true;
    answer(words, {std::move(item)});
}

std::vector<FindAsk> ScriptedFindSource::asked() const {
    std::lock_guard guard(lock_);
    return asked_;
}

std::optional<ActionAsk> ScriptedPerformer::reads(const AskedDraft& draft) const {
    return reader ? reader(draft) : std::nullopt;
}

Proposal ScriptedPerformer::propose(const ActionAsk& ask, const ActionContext& context, std::stop_token) {
    Proposal proposal;
    proposal.id = platform::uuidString();
    proposal.kind = kind_.id;
    proposal.app = kind_.app;
    proposal.draft = ask.draft;
    proposal.language = ask.language;
    proposal.madeAt = context.now;
    return proposal;
}

ActionReceipt ScriptedPerformer::perform(const Proposal& proposal, std::stop_token token) {
    {
        std::lock_guard guard(lock_);
        ++performed_;
    }
    if (during) during(token);
    if (performError) std::rethrow_exception(performError);
    return ActionReceipt(proposal.id, kind_.id, proposal.app, "token-" + proposal.id, proposal.draft, std::nullopt,
                         doneAt.value_or(platform::Date::now()));
}

std::optional<ActionReceipt> ScriptedPerformer::alreadyDone(const Proposal&, platform::Date since,
                                                            std::stop_token token) {
    {
        std::lock_guard guard(lock_);
        askedSince_.push_back(since);
    }
    if (during) during(token);
    if (doneError) std::rethrow_exception(doneError);
    return done;
}

std::vector<platform::Date> ScriptedPerformer::askedSince() const {
    std::lock_guard guard(lock_);
    return askedSince_;
}

void ScriptedPerformer::undo(const ActionReceipt& receipt, std::stop_token) {
    std::lock_guard guard(lock_);
    undone_.push_back(receipt);
}

int ScriptedPerformer::performed() const {
    std::lock_guard guard(lock_);
    return performed_;
}

std::vector<ActionReceipt> ScriptedPerformer::undone() const {
    std::lock_guard guard(lock_);
    return undone_;
}

std::vector<Place> ScriptedMaps::search(const MapQuery& query, std::stop_token) {
    std::lock_guard guard(lock_);
    asked_.push_back({false, query});
    if (const auto e = errors_.find(query.words); e != errors_.end()) std::rethrow_exception(e->second);
    const auto it = answers_.find(query.words);
    return it == answers_.end() ? std::vector<Place>{} : it->second;
}

std::vector<Place> ScriptedMaps::complete(const MapQuery& query, std::stop_token) {
    std::lock_guard guard(lock_);
    asked_.push_back({true, query});
    if (const auto e = errors_.find("complete:" + query.words); e != errors_.end()) std::rethrow_exception(e->second);
    const auto it = completions_.find(query.words);
    return it == completions_.end() ? std::vector<Place>{} : it->second;
}

std::optional<std::string> ScriptedMaps::local(const Place& place, std::stop_token) {
    std::lock_guard guard(lock_);
    const auto it = local_.find(place.name);
    if (it == local_.end()) return std::nullopt;
    return it->second;
}

void ScriptedMaps::answer(const std::string& words, std::vector<Place> places) {
    std::lock_guard guard(lock_);
    answers_[words] = std::move(places);
}

void ScriptedMaps::completion(const std::string& words, std::vector<Place> places) {
    std::lock_guard guard(lock_);
    completions_[words] = std::move(places);
}

void ScriptedMaps::fail(const std::string& words, std::exception_ptr error) {
    std::lock_guard guard(lock_);
    errors_[words] = std::move(error);
}

void ScriptedMaps::localAddress(const std::string& name, std::string address) {
    std::lock_guard guard(lock_);
    local_[name] = std::move(address);
}

std::vector<ScriptedMaps::Asked> ScriptedMaps::asked() const {
    std::lock_guard guard(lock_);
    return asked_;
}

}  // namespace velmoran::testing
