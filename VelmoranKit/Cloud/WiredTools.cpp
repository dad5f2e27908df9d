// The wrappers of a wired tool box. None of them ever calls a real source:
// a trip costs one lock and one thrown error.
#include <utility>

#include "VelmoranKit/Cloud/Tripwire.hpp"
#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Engine/Sources.hpp"
#include "VelmoranKit/Find/FindSource.hpp"

namespace velmoran {
namespace {

class WiredSources final : public CalendarSource,
                           public LinkedEventsSource,
                           public PlaceSource,
                           public ContactsSource,
                           public RemindersSource,
                           public MapSearch {
public:
    explicit WiredSources(std::shared_ptr<Tripwire> wire) : wire_(std::move(wire)) {}

    std::vector<DateInterval> busy(platform::Date, platform::Date, std::stop_token) override { throw wire_->trip(); }
    std::vector<CalendarEvent> events(platform::Date, platform::Date, std::stop_token) override {
        throw wire_->trip();
    }
    std::vector<CalendarEvent> events(platform::Date, platform::Date, bool, std::stop_token) override {
        throw wire_->trip();
    }
    std::string currentPlace(std::stop_token) override { throw wire_->trip(); }
    Place here(std::stop_token) override { throw wire_->trip(); }
    // These two cannot throw: they trip and give nothing, and the run is
    // abandoned at its next event.
    std::optional<Coordinate> lastKnown() const override {
        wire_->trip();
        return std::nullopt;
    }
    std::vector<ContactCard> find(const std::string&, std::stop_token) override { throw wire_->trip(); }
    std::vector<ReminderItem> open(std::stop_token) override { throw wire_->trip(); }
    std::vector<Place> search(const MapQuery&, std::stop_token) override { throw wire_->trip(); }
    std::vector<Place> complete(const MapQuery&, std::stop_token) override { throw wire_->trip(); }
    std::optional<std::string> local(const Place&, std::stop_token) override {
        wire_->trip();
        return std::nullopt;
    }

private:
    std::shared_ptr<Tripwire> wire_;
};

class WiredFinder final : public FindSource {
public:
    WiredFinder(std::shared_ptr<FindSource> inner, std::shared_ptr<Tripwire> wire)
        : inner_(std::move(inner)), wire_(std::move(wire)) {}

    std::string app() const override { return inner_->app(); }
    FindGrammar grammar() const override { return inner_->grammar(); }
    std::optional<FindAsk> reads(const AskedDraft& draft) const override { return inner_->reads(draft); }
    std::vector<FoundItem> find(const FindAsk&, platform::Date, std::stop_token) override { throw wire_->trip(); }
    // isReady and body keep the interface's defaults whatever the inner
    // finder says: asking it would reach for its data.

private:
    std::shared_ptr<FindSource> inner_;
    std::shared_ptr<Tripwire> wire_;
};

class WiredAction final : public ActionPerformer {
public:
    WiredAction(std::shared_ptr<ActionPerformer> inner, std::shared_ptr<Tripwire> wire)
        : inner_(std::move(inner)), wire_(std::move(wire)) {}

    const ActionKind& kind() const override { return inner_->kind(); }
    std::optional<ActionAsk> reads(const AskedDraft& draft) const override { return inner_->reads(draft); }
    Proposal propose(const ActionAsk&, const ActionContext&, std::stop_token) override { throw wire_->trip(); }
    ActionReceipt perform(const Proposal&, std::stop_token) override { throw wire_->trip(); }
    std::optional<ActionReceipt> alreadyDone(const Proposal&, platform::Date, std::stop_token) override {
        throw wire_->trip();
    }
    void undo(const ActionReceipt&, std::stop_token) override { throw wire_->trip(); }
    using ActionPerformer::sentence;
    std::optional<std::string> sentence(const Proposal&) const override { return std::nullopt; }

private:
    std::shared_ptr<ActionPerformer> inner_;
    std::shared_ptr<Tripwire> wire_;
};

}  // namespace

ToolBox wired(const ToolBox& tools, const std::shared_ptr<Tripwire>& wire) {
    auto sources = std::make_shared<WiredSources>(wire);
    ToolBox box;
    // Wired even when the given slot is empty: a run that would ask an empty
    // slot on the device must still leave the cloud.
    box.calendar = sources;
    box.place = sources;
    box.contacts = sources;
    box.reminders = sources;
    box.events = std::static_pointer_cast<LinkedEventsSource>(sources);
    box.saved = tools.saved;
    if (tools.maps) box.maps = sources;
    for (const auto& action : tools.actions) box.actions.push_back(std::make_shared<WiredAction>(action, wire));
    for (const auto& finder : tools.finders) box.finders.push_back(std::make_shared<WiredFinder>(finder, wire));
    box.mapLinks = tools.mapLinks;
    box.cloud = tools.cloud;
    return box;
}

}  // namespace velmoran
