#pragma once
// A job and its plan as one readable line, for test failures: the case and
// the fields of its payload.
#include <ostream>
#include <sstream>
#include <string>

#include "VelmoranKit/Engine/JobPlan.hpp"

namespace velmoran::testing {

inline std::string jobText(const Job& job) {
    static const char* const cases[] = {"translate", "reply",  "compose", "events", "whereIs",  "find",
                                        "lookup",    "act",    "contact", "answer", "refine",   "cannot",
                                        "polish",    "shorten", "freeTime", "place", "reminders", "custom"};
    std::ostringstream out;
    out << cases[static_cast<int>(job.kind())];
    if (const auto* text = job.text()) out << " \"" << *text << "\"";
    if (const auto* a = job.payload<FindAsk>()) {
        out << " {app " << a->app << ", words \"" << a->words << "\", number " << a->number.value_or("-") << ", want "
            << rawValue(a->want) << ", draft \"" << a->draft << "\", " << a->language << "}";
    }
    if (const auto* l = job.payload<Lookup>()) {
        out << " {words \"" << l->words << "\", want " << rawValue(l->want) << ", event "
            << (l->event ? static_cast<int>(*l->event) : -1) << ", apps";
        for (const auto& app : l->apps) out << " " << app;
        out << ", mine " << l->mine << ", days " << l->days.value_or("-") << "}";
    }
    if (const auto* a = job.payload<ActionAsk>()) {
        out << " {kind " << a->kind << ", draft \"" << a->draft << "\", about \"" << a->about << "\", "
            << a->language << "}";
    }
    if (const auto* p = job.payload<PlaceAsk>()) {
        out << " {\"" << p->words << "\", " << rawValue(p->want) << (p->isPlain ? ", plain" : "") << "}";
    }
    return out.str();
}

}  // namespace velmoran::testing

namespace velmoran {

// Internal linkage: each test file that includes this prints jobs the same way.
[[maybe_unused]] static void PrintTo(const Job& job, std::ostream* out) { *out << testing::jobText(job); }

}  // namespace velmoran
