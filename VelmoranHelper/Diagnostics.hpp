#pragma once
// Failures nobody waited for (work that threw on the main queue or in a task
// group, a task left behind by its group, a main-queue claim broken), kept as
// data for the diagnostics journal: the last `kept` of them in memory.
// Nothing is ever printed: standard output belongs to the pipe.
#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Runtime/Failure.hpp"

namespace velmoran::helper::Diagnostics {

inline constexpr std::size_t kept = 64;

struct Entry {
    platform::Failure::Kind kind;
    std::string what;  // the failure described, with where its work was posted
    std::string file;
    unsigned line = 0;
};

// Makes this list the process's failure observer.
void install();
// Adds one failure (what the observer does).
void record(const platform::Failure& failure);
// The failures kept, oldest first.
std::vector<Entry> recent();
// How many were recorded in all, the ones no longer kept included.
std::size_t total();

}  // namespace velmoran::helper::Diagnostics
