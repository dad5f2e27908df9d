#pragma once
// One mail question answered during a run, its progress shown as run steps:
// looking in the user's mail, then where the answer was found, and a warning
// when its sender could not be checked.
#include <functional>
#include <memory>

#include "Platform/Foundation/Date.hpp"
#include "VelmoranKit/Apps/MailBox.hpp"

namespace velmoran {

class RunEvent;

class MailLookup {
public:
    MailLookup(MailAsk ask, std::shared_ptr<const MailSource> source)
        : ask_(std::move(ask)), source_(std::move(source)) {}

    // Throws what the source throws, or EngineError::refused when the mail
    // holds no answer. `emit` may be called from any thread.
    MailFound run(platform::Date now, const std::function<void(const RunEvent&)>& emit,
                  std::stop_token stop = {}) const;

private:
    MailAsk ask_;
    std::shared_ptr<const MailSource> source_;
};

}  // namespace velmoran
