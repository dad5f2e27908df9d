/*
 * Keeps the last `kept` failures reported through the platform's failure observer, together with a
 * running count of all of them. One process-wide journal holds both, and every read and write
 * takes its mutex.
 */
#include "VelmoranHelper/Diagnostics.hpp"

#include <deque>
#include <mutex>

namespace velmoran::helper::Diagnostics {

namespace {

struct Journal {
    std::mutex mutex;
    std::deque<Entry> entries;
    std::size_t total = 0;
};

Journal& journal() {
    // Never destroyed: a task its group left behind may still report while
    // the process ends.
    static Journal& j = *new Journal;
    return j;
}

}  // namespace

void install() { platform::setFailureObserver(record); }

void record(const platform::Failure& failure) {
    // The entry, including describe(), is built before the lock is taken, so the lock covers only
    // the deque and the count.
    Entry entry{failure.kind, failure.describe(), failure.where.file_name(),
                static_cast<unsigned>(failure.where.line())};
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.entries.push_back(std::move(entry));
    // total keeps counting while the deque is trimmed. With kept at 64, the 65th record pushes out
    // the oldest entry.
    ++j.total;
    while (j.entries.size() > kept) j.entries.pop_front();
}

std::vector<Entry> recent() {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    // Returns a copy taken under the lock, so callers never see the deque change.
    return {j.entries.begin(), j.entries.end()};
}

std::size_t total() {
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    return j.total;
}

}  // namespace velmoran::helper::Diagnostics
