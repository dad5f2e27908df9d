#include "Platform/Runtime/Observers.hpp"

#include <algorithm>
#include <utility>

namespace velmoran::platform {

struct Observers::Entries {
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<const Observer> observer;
    };
    std::vector<Entry> list;
    std::uint64_t nextId = 1;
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

void Observers::tell(std::string_view field) const {
    if (entries_->list.empty()) return;
    // A copy: an observer may subscribe, leave or destroy the object.
    std::vector<std::shared_ptr<const Observer>> now;
    now.reserve(entries_->list.size());
    for (const auto& e : entries_->list) now.push_back(e.observer);
    for (const auto& observer : now) (*observer)(field);
}

std::size_t Observers::count() const { return entries_->list.size(); }

}  // namespace velmoran::platform
