#pragma once
// The observers of an observable object. The object tells them the name of
// each field it changed, after the new value is stored; what the object
// counts as a change (an unequal value, or every assignment for a field that
// says so) is the object's own rule. Everything runs on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace velmoran::platform {

class Observers {
public:
    using Observer = std::function<void(std::string_view field)>;

    // Keeps an observation alive; destroying it (or reset()) ends it.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&&) noexcept = default;
        Subscription& operator=(Subscription&&) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }
        void reset();

    private:
        friend class Observers;
        Subscription(std::weak_ptr<void> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
        std::weak_ptr<void> list_;
        std::uint64_t id_ = 0;
    };

    Observers();
    Observers(const Observers&) = delete;
    Observers& operator=(const Observers&) = delete;

    // Holds back what the object tells while it lives: at its end each field
    // changed meanwhile is told once, in the order of its first change. Batches
    // nest; the outermost one tells. One user action thus reaches the views
    // as one change, however many steps it took.
    class Batch {
    public:
        Batch(Batch&&) = delete;
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        friend class Observers;
        explicit Batch(std::shared_ptr<void> entries);
        std::shared_ptr<void> entries_;
    };

    [[nodiscard]] Subscription observe(Observer observer);
    [[nodiscard]] Batch batch() const { return Batch(entries_); }
    // Tells every observer of the moment; one that subscribes or leaves while
    // being told takes effect from the next change.
    void tell(std::string_view field) const;
    std::size_t count() const;

private:
    struct Entries;
    static void tellEach(const Entries& entries, std::string_view field);
    std::shared_ptr<Entries> entries_;
};

}  // namespace velmoran::platform
