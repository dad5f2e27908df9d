#pragma once
// What one run does: exactly one job out of eighteen, the plan that carries
// it, and the small asks some jobs carry. The records do no work of their
// own; the planner and the readers of requests build them.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "VelmoranKit/Doing/ActionPerformer.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RefineAsk.hpp"
#include "VelmoranKit/Find/ContactAsk.hpp"
#include "VelmoranKit/Find/FindSource.hpp"
#include "VelmoranKit/Find/PlaceAsk.hpp"
#include "VelmoranKit/Find/SavedPlace.hpp"

namespace velmoran {

// What a calendar question asks of the user's events (Job::EventAsk).
enum class JobEventAsk { agenda, first, next, link, place, time, free };

// A look-up of the user's own app items from a short query.
struct Lookup {
    std::string words;  // empty: the user's own items in general
    FindAsk::Want want = FindAsk::Want::item;
    // What a calendar event may answer instead (only `link` so far).
    std::optional<JobEventAsk> event;
    std::vector<std::string> apps;  // in order of preference
    bool mine = false;
    std::optional<std::string> days;  // a day span word, or none

    friend bool operator==(const Lookup&, const Lookup&) = default;
};

class Job {
public:
    using EventAsk = JobEventAsk;

    // The cases in their declared order: the first twelve carry a payload.
    enum class Case {
        translate, reply, compose, events, whereIs, find, lookup, act, contact, answer, refine, cannot,
        polish, shorten, freeTime, place, reminders, custom
    };

    static Job translate(std::string to) { return Job(Case::translate, std::move(to)); }
    static Job reply(std::string points) { return Job(Case::reply, std::move(points)); }
    static Job compose(std::string language) { return Job(Case::compose, std::move(language)); }
    static Job events(EventAsk ask) { return Job(Case::events, ask); }
    static Job whereIs(PlaceAsk ask) { return Job(Case::whereIs, std::move(ask)); }
    static Job find(FindAsk ask) { return Job(Case::find, std::move(ask)); }
    static Job lookup(Lookup ask) { return Job(Case::lookup, std::move(ask)); }
    static Job act(ActionAsk ask) { return Job(Case::act, std::move(ask)); }
    static Job contact(ContactAsk ask) { return Job(Case::contact, std::move(ask)); }
    static Job answer(std::string text) { return Job(Case::answer, std::move(text)); }
    static Job refine(RefineAsk ask) { return Job(Case::refine, std::move(ask)); }
    static Job cannot(EngineError error) { return Job(Case::cannot, std::move(error)); }
    static Job polish() { return Job(Case::polish, std::monostate{}); }
    static Job shorten() { return Job(Case::shorten, std::monostate{}); }
    static Job freeTime() { return Job(Case::freeTime, std::monostate{}); }
    static Job place() { return Job(Case::place, std::monostate{}); }
    static Job reminders() { return Job(Case::reminders, std::monostate{}); }
    static Job custom() { return Job(Case::custom, std::monostate{}); }

    Case kind() const { return case_; }
    // The text payload of translate (the code), reply (the points), compose
    // (the language) and answer; nullptr for every other case.
    const std::string* text() const { return std::get_if<std::string>(&payload_); }
    // The payload of the given record type, or nullptr.
    template <class T>
    const T* payload() const {
        return std::get_if<T>(&payload_);
    }

    // Same case and equal payloads.
    friend bool operator==(const Job&, const Job&) = default;

private:
    using Payload = std::variant<std::monostate, std::string, EventAsk, PlaceAsk, FindAsk, Lookup, ActionAsk,
                                 ContactAsk, RefineAsk, EngineError>;
    Job(Case c, Payload payload) : case_(c), payload_(std::move(payload)) {}

    Case case_;
    Payload payload_;
};

// What the skill runner knows of its tool box before planning.
struct Known {
    std::vector<SavedPlace> saved;
    std::vector<std::shared_ptr<ActionPerformer>> actions;  // in the tool box's order
    std::vector<std::shared_ptr<FindSource>> finders;
    bool maps = false;  // a map search is present
};

}  // namespace velmoran
