#pragma once
// Patient work on a host field that shows only the text around the caret.
#include <string>

#include "VelmoranKit/Keyboard/TextTarget.hpp"

namespace velmoran {

struct FieldWork {
    // A stoppable take-over of field text: what it has deleted so far, put
    // back when it is stopped.
    class Taking {
    public:
        const std::string& gone() const { return gone_; }
        bool stopped() const { return stopped_; }
        void setGone(std::string gone) { gone_ = std::move(gone); }
        // Does nothing when already stopped; otherwise marks it stopped and
        // writes what it had deleted back into the field.
        void stop(TextTarget& in);

    private:
        std::string gone_;
        bool stopped_ = false;
    };
};

}  // namespace velmoran
