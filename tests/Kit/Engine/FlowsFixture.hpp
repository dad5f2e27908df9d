#pragma once
// What the tests of the run's flows share: a runner with a scripted model and
// translator at a fixed moment in Seoul, and a sink that records every event
// (partials arrive from the model's own thread).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "tests/Kit/Engine/GatheringDoubles.hpp"
#include "tests/support/ScriptedTextModel.hpp"

namespace velmoran::testing {

class RecordingSink {
public:
    Runner::Emit emit() {
        return [this](const RunEvent& event) {
            std::lock_guard<std::mutex> held(lock_);
            events_.push_back(event);
        };
    }
    std::vector<RunEvent> events() const {
        std::lock_guard<std::mutex> held(lock_);
        return events_;
    }
    // "done write Writing", one per step.
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const RunEvent& event : events())
            if (const auto* step = event.as<RunEvent::Step>())
                out.push_back(std::string(rawValue(step->step.state)) + " " + step->step.id + " " + step->step.title);
        return out;
    }
    std::vector<std::string> partials() const {
        std::vector<std::string> out;
        for (const RunEvent& event : events())
            if (const auto* partial = event.as<RunEvent::Partial>()) out.push_back(partial->text);
        return out;
    }
    std::vector<FoundItem> found() const {
        std::vector<FoundItem> out;
        for (const RunEvent& event : events())
            if (const auto* item = event.as<RunEvent::Found>()) out.push_back(item->item);
        return out;
    }

private:
    mutable std::mutex lock_;
    std::vector<RunEvent> events_;
};

class FlowTest : public ::testing::Test {
protected:
    FlowTest() {
        runner.model = model;
        runner.translator = translator;
        runner.request.languages = {"en", "ko"};
        runner.request.skill.id = "reply";
        runner.request.skill.builtIn = true;
    }

    // The sentence of the EngineError `run` throws; fails the test when it throws none.
    static std::string refusal(const std::function<void()>& run) {
        try {
            run();
        } catch (const EngineError& error) {
            return error.message().value_or("");
        }
        ADD_FAILURE() << "no EngineError";
        return {};
    }

    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    std::shared_ptr<ScriptedTranslator> translator = std::make_shared<ScriptedTranslator>();
    Runner runner = runnerAt();
    RecordingSink sink;
};

}  // namespace velmoran::testing
