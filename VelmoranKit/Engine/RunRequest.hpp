#pragma once
// Everything one run of a skill is given. A plain value: copying it copies
// all of it, and it holds no reference to a live object.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Engine/CopiedMessage.hpp"
#include "VelmoranKit/Engine/FieldContext.hpp"
#include "VelmoranKit/Engine/RefineAsk.hpp"
#include "VelmoranKit/Find/FoundItem.hpp"
#include "VelmoranKit/Skills/Skill.hpp"

namespace velmoran {

struct RunRequest {
    // How the planner treats the text when the skill leaves the job open:
    // read it and choose; make it through an action performer (refused when
    // none takes it); or write it up as a message. The helper sends decide.
    enum class Mode { decide, make, write };

    Skill skill;
    std::string text;  // already passed through RunText::prepare by the builder
    std::vector<std::string> languages;
    platform::Date now;
    std::set<std::string> skippedApps;  // apps the user chose to go without
    std::optional<CopiedMessage> copied;
    std::optional<RefineAsk> refine;
    // Items picked in answer to earlier choices of this skill on this text,
    // keyed by the question each answered.
    std::map<std::string, FoundItem> picked;
    std::optional<FoundItem> recent;
    Mode mode = Mode::decide;
    std::optional<FieldContext> field;
    platform::Calendar calendar = newCalendar();

    // A new Gregorian calendar in the current time zone and locale, made
    // anew at each call; what builders pass as `calendar`.
    static platform::Calendar newCalendar();
};

}  // namespace velmoran
