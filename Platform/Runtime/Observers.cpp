#include "Platform/Runtime/Observers.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace velmoran::platform {

struct Observers::Entries {
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<const Observer> observer;
    };
    std::vector<Entry> list;
    std::uint64_t nextId = 1;
    int batches = 0;                 // open batches
    std::vector<std::string> held;   // fields changed under them, first change first
};

Observers::Observers() : entries_(std::make_shared<Entries>()) {}

Observers::Subscription& Observers::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        list_ = std::move(other.list_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Observers::Subscription::reset() {
    auto list = std::static_pointer_cast<Entries>(list_.lock());
    list_.reset();
    if (!list) return;
    std::erase_if(list->list, [&](const Entries::Entry& e) { return e.id == id_; });
}

Observers::Subscription Observers::observe(Observer observer) {
    const auto id = entries_->nextId++;
    entries_->list.push_back({id, std::make_shared<const Observer>(std::move(observer))});
    return Subscription(std::weak_ptr<void>(entries_), id);
}

void Observers::tellEach(const Entries& entries, std::string_view field) {
    if (entries.list.empty()) return;
    // A copy: an observer may subscribe, leave or destroy the object.
    std::vector<std::shared_ptr<const Observers::Observer>> now;
    now.reserve(entries.list.size());
    for (const auto& e : entries.list) now.push_back(e.observer);
    for (const auto& observer : now) (*observer)(field);
}

Observers::Batch::Batch(std::shared_ptr<void> entries) : entries_(std::move(entries)) {
    ++std::static_pointer_cast<Entries>(entries_)->batches;
}

Observers::Batch::~Batch() {
    // Held by the batch: the object may go while its last change is told.
    const auto entries = std::static_pointer_cast<Entries>(entries_);
    if (--entries->batches > 0) return;
    // Taken first: an observer may open a batch of its own while told.
    std::vector<std::string> held;
    held.swap(entries->held);
    for (const auto& field : held) tellEach(*entries, field);
    // The storage is kept for the next batch, so that a key press allocates nothing here.
    held.clear();
    if (entries->held.empty()) entries->held.swap(held);
}

void Observers::tell(std::string_view field) const {
    auto& entries = *entries_;
    if (entries.batches > 0) {
        if (std::find(entries.held.begin(), entries.held.end(), field) == entries.held.end())
            entries.held.emplace_back(field);
        return;
    }
    tellEach(entries, field);
}

std::size_t Observers::count() const { return entries_->list.size(); }

}  // namespace velmoran::platform
