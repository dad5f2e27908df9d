/*
 * Sits between the runner and the run's stream and folds consecutive top-level app steps into one
 * group step. A first app step is passed through and held in alone_. A second, different app step
 * opens a new group and resends the first step beneath it. After that, app steps join the open
 * group, or the group they were already filed in. Any event other than an app step, Found or
 * Thinking closes the group and sends its header again with its final state.
 */
#include "VelmoranKit/Engine/StepGroups.hpp"

#include <algorithm>
#include <utility>

#include "VelmoranKit/Apps/AppCatalog.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

StepGroups::Apps StepGroups::Apps::catalogue() {
    return Apps{
        [](std::string_view id) { return AppCatalog::isApp(id); },
        [](std::string_view id) { return AppCatalog::info(id).name; },
    };
}

StepGroups::StepGroups(Emit emit, Apps apps) : emit_(std::move(emit)), apps_(std::move(apps)) {}

void StepGroups::send(const RunEvent& event) {
    std::lock_guard guard(lock_);
    // Found and Thinking pass straight through and leave an open group open.
    if (event.is<RunEvent::Found>() || event.is<RunEvent::Thinking>()) {
        emit_(event);
        return;
    }
    if (const auto* step = event.as<RunEvent::Step>()) {
        if (!step->step.parent && apps_.isApp && apps_.isApp(step->step.id)) {
            read(step->step);
            return;
        }
    }
    // Any other event, including a step that has a parent, closes the group first, so the group's
    // final header goes out before the event.
    close();
    emit_(event);
}

void StepGroups::read(const RunStep& step) {
    if (auto known = member_.find(step.id); known != member_.end()) {
        put(step, std::string(known->second));
        return;
    }
    if (open_) {
        put(step, std::string(*open_));
        return;
    }
    // A repeat of the lone app's step replaces it rather than starting a group.
    if (!alone_ || alone_->id == step.id) {
        alone_ = step;
        emit_(RunEvent::step(step));
        return;
    }
    // A second app while the first is still alone: both go under a new group,
    // and the first is sent again, now beneath it.
    const std::string id = parts_.empty() ? "reads" : "reads-" + std::to_string(parts_.size() + 1);
    RunStep first = *alone_;
    first.parent = id;
    RunStep second = step;
    second.parent = id;
    alone_.reset();
    open_ = id;
    parts_[id] = {first, second};
    member_[first.id] = id;
    member_[second.id] = id;
    emit_(RunEvent::step(group(id)));
    emit_(RunEvent::step(first));
    emit_(RunEvent::step(second));
}

void StepGroups::put(const RunStep& step, const std::string& id) {
    if (open_ && *open_ != id) close();
    RunStep filed = step;
    filed.parent = id;
    member_[step.id] = id;
    const bool wasOpen = open_ && *open_ == id;
    auto& members = parts_[id];
    const auto same = std::find_if(members.begin(), members.end(),
                                   [&](const RunStep& member) { return member.id == step.id; });
    const bool known = same != members.end();
    if (known)
        *same = filed;
    else
        members.push_back(filed);
    open_ = id;
    // The header is resent when the member is new or the group was reopened. An update to a known
    // member of the already open group resends only that member.
    if (!(wasOpen && known)) emit_(RunEvent::step(group(id)));
    emit_(RunEvent::step(filed));
}

void StepGroups::close() {
    alone_.reset();
    if (!open_) return;
    // open_ is cleared before group() runs, so the header reads "Read ..." unless a member is
    // still working.
    const std::string id = std::move(*open_);
    open_.reset();
    emit_(RunEvent::step(group(id)));
}

RunStep StepGroups::group(const std::string& id) const {
    static const std::vector<RunStep> none;
    const auto found = parts_.find(id);
    const std::vector<RunStep>& members = found == parts_.end() ? none : found->second;

    std::vector<std::string> names;
    names.reserve(members.size());
    for (const auto& member : members) names.push_back(apps_.name ? apps_.name(member.id) : member.id);
    const std::string listed = Words::list(names);

    const auto any = [&](RunStep::State state) {
        return std::any_of(members.begin(), members.end(), [&](const RunStep& m) { return m.state == state; });
    };
    const bool working = (open_ && *open_ == id) || any(RunStep::State::working);
    if (working) return RunStep(id, Words::filled("Reading %@", {listed}), RunStep::State::working);
    // The group is failed if any member failed, otherwise done.
    const auto state = any(RunStep::State::failed) ? RunStep::State::failed : RunStep::State::done;
    return RunStep(id, Words::filled("Read %@", {listed}), state);
}

}  // namespace velmoran
