#include "Platform/UI/Env.hpp"

namespace velmoran::platform::ui {

std::shared_ptr<std::any> Env::stateBox(std::string_view name) const {
    if (store_) return store_(path_ + "#" + std::string(name));
    return std::make_shared<std::any>();
}

}  // namespace velmoran::platform::ui
