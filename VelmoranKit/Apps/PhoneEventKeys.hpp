#pragma once
// What the merged calendar asks of the device's own calendars: which of them
// belong to a connected account, and which events they already show, so that
// an account's event the device holds too is counted once.
#include <memory>
#include <set>
#include <string>

#include "Platform/Device/EventStore.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/Date.hpp"

namespace velmoran {

class PhoneEventKeys {
public:
    virtual ~PhoneEventKeys() = default;
    // The lower-cased, trimmed names of the device's calendars that belong to
    // the account with this e-mail address: those of the same calendar source
    // as a device calendar titled with the address. Empty when the device
    // does not hold the account or its calendars may not be read.
    virtual std::set<std::string> names(const std::string& email) const = 0;
    // The keys of the device's events in [from, to): each event's identifier
    // on its server and its day, as `key` writes them.
    virtual std::set<std::string> keys(platform::Date from, platform::Date to) const = 0;

    // The key of an event with that identifier starting at `start`.
    static std::string key(const std::string& uid, platform::Date start, const platform::Calendar& calendar);
};

// The device's event keys over its event store.
class EventKitKeys final : public PhoneEventKeys {
public:
    explicit EventKitKeys(std::shared_ptr<platform::EventStore> store = platform::EventStore::open(),
                          platform::Calendar calendar = platform::Calendar::current())
        : store_(std::move(store)), calendar_(std::move(calendar)) {}

    std::set<std::string> names(const std::string& email) const override;
    std::set<std::string> keys(platform::Date from, platform::Date to) const override;

private:
    bool readable() const;

    std::shared_ptr<platform::EventStore> store_;
    platform::Calendar calendar_;
};

}  // namespace velmoran
