#pragma once
// A connected mail service as the hub keys it: by its app id.
#include <string>

namespace velmoran {

class MailBox {
public:
    virtual ~MailBox() = default;
    virtual const std::string& app() const = 0;
};

}  // namespace velmoran
