/*
 * Fetches the host's state box keyed by path, "#" and name, else a fresh one.
 */
#include "Platform/UI/Env.hpp"

namespace velmoran::platform::ui {

std::shared_ptr<std::any> Env::stateBox(std::string_view name) const {
    if (link_ && link_->store) return link_->store(path_ + "#" + std::string(name));
    return std::make_shared<std::any>();
}

}  // namespace velmoran::platform::ui
