#include "tests/support/TlsServer.hpp"

#include <stdexcept>

namespace velmoran::testing {

LocalServer::LocalServer(const TlsCertificates* certificates) {
    if (certificates) {
        server_ = std::make_unique<httplib::SSLServer>(certificates->leaf(), certificates->leafKey());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid()) throw std::runtime_error("the test server cannot be made");
    // A server stops only once each kept connection has sat idle this long, and
    // clients keep theirs open: at the library's five seconds, every test that
    // made a request waited them out at its end.
    server_->set_keep_alive_timeout(1);
    server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        ++served_;
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

void LocalServer::start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

void LocalServer::stop() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

LocalServer::~LocalServer() { stop(); }

}  // namespace velmoran::testing
