#include "tests/support/RestFake.hpp"

#include "tests/support/FakeServices.hpp"

namespace velmoran::testing {

RestFake::RestFake(const std::vector<std::string>& paths) : server(&serviceCertificates()) {
    auto record = [this](const httplib::Request& request, httplib::Response& response) {
        Seen one{request.method, request.path, {}, request.body, request.get_header_value("Authorization"),
                 request.target};
        for (const auto& [name, value] : request.params) one.params[name] = value;
        Hook hook;
        {
            std::lock_guard held(lock_);
            seen_.push_back(one);
            hook = hook_;
        }
        if (hook)
            if (auto answered = hook(one)) {
                response.status = answered->first;
                response.set_content(answered->second.dump(), "application/json");
                return;
            }
        std::lock_guard held(lock_);
        const auto found = answers_.find(request.method + " " + request.path);
        if (found == answers_.end()) {
            response.status = 404;
            return;
        }
        response.status = found->second.first;
        response.set_content(found->second.second.dump(), "application/json");
    };
    // Enough threads that every read a connector runs at once is served at once.
    server.routes().new_task_queue = [] { return new httplib::ThreadPool(16); };
    for (const auto& path : paths) {
        server.routes().Get(path, record);
        server.routes().Post(path, record);
        server.routes().Patch(path, record);
        server.routes().Delete(path, record);
    }
    server.start();
}

void RestFake::answer(const std::string& route, nlohmann::json body, int status) {
    std::lock_guard held(lock_);
    answers_[route] = {status, std::move(body)};
}

void RestFake::hook(Hook hook) {
    std::lock_guard held(lock_);
    hook_ = std::move(hook);
}

std::vector<RestFake::Seen> RestFake::take() {
    std::lock_guard held(lock_);
    return std::exchange(seen_, {});
}

}  // namespace velmoran::testing
