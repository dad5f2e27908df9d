#include "VelmoranKit/Voice/URLSessionDeepgram.hpp"

#include <openssl/ssl.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/TaskGroup.hpp"

namespace velmoran {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

const std::string timedOut = "The request timed out.";
const std::string notConnected = "Socket is not connected";

// What one read gave.
struct Received {
    beast::error_code error;
    std::string text;
    bool binary = false;
    websocket::close_reason close;
};

// The I/O thread's findings, handed to the calling threads under one lock.
struct Mailbox {
    std::mutex lock;
    std::condition_variable changed;
    bool ready = false;                   // the opening pong came back
    std::optional<DeepgramError> failed;  // the opening failed
    bool reading = false;
    std::optional<Received> received;  // a read's outcome not yet taken
    std::optional<beast::error_code> written;
    bool sendsStopped = false;  // a send was given up while under way
    bool closing = false;
    // No more I/O: the connection is over and the I/O thread may end.
    bool ended = false;
    // What every receive gives once the connection is over.
    std::optional<std::optional<std::string>> last;
    std::optional<DeepgramError> lastFailure;
};

struct Target {
    std::string host;        // for the Host header, SNI and the certificate
    std::string connectTo;   // where the TCP connection goes
    std::string port;
    std::string hostHeader;  // host[:port]
    std::string resource;    // path and query
    bool secure = false;
};

}  // namespace

// The connection and its I/O context. Every operation on the stream runs
// on the context's one thread; callers post to it and wait on the mailbox.
struct URLSessionDeepgramWire {
    virtual ~URLSessionDeepgramWire() = default;
    virtual void open(Target target, platform::Http::Headers headers, std::chrono::milliseconds limit) = 0;
    virtual void read() = 0;
    virtual void write(bool binary, std::shared_ptr<std::string> bytes) = 0;
    virtual void closeNormally() = 0;

    asio::io_context context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work{context.get_executor()};
    Mailbox mailbox;

    template <class Fn>
    void post(Fn fn) {
        asio::post(context, std::move(fn));
    }
    // Called on the I/O thread with the mailbox locked: lets the thread end
    // once the handlers still queued have run.
    void end() {
        mailbox.ended = true;
        work.reset();
    }
};

namespace {

template <bool Secure>
class Link final : public URLSessionDeepgramWire {
    using Lowest = beast::tcp_stream;
    using Next = std::conditional_t<Secure, beast::ssl_stream<Lowest>, Lowest>;
    using Stream = websocket::stream<Next>;

public:
    explicit Link(const platform::Http::Configuration& session) : tls_(ssl::context::tls_client) {
        if constexpr (Secure) {
            SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_2_VERSION);
            tls_.set_default_verify_paths();
            if (!session.extraAuthorities.empty()) {
                beast::error_code ignored;
                tls_.load_verify_file(session.extraAuthorities, ignored);
            }
            tls_.set_verify_mode(ssl::verify_peer);
            stream_.emplace(context, tls_);
        } else {
            stream_.emplace(context);
        }
        stream_->read_message_max(URLSessionDeepgram::messageLimit);
    }

    void open(Target target, platform::Http::Headers headers, std::chrono::milliseconds limit) override {
        target_ = std::move(target);
        headers_ = std::move(headers);
        timer_.expires_after(limit);
        timer_.async_wait([this](beast::error_code error) {
            if (error || settled_) return;
            timedOut_ = true;
            resolver_.cancel();
            failOpening(0, error);
        });
        resolver_.async_resolve(target_.connectTo, target_.port,
                                [this](beast::error_code error, tcp::resolver::results_type found) {
                                    if (error) return failOpening(0, error);
                                    beast::get_lowest_layer(*stream_).async_connect(
                                        found, [this](beast::error_code error, const tcp::endpoint&) {
                                            if (error) return failOpening(0, error);
                                            secure();
                                        });
                                });
    }

    void read() override {
        stream_->async_read(buffer_, [this](beast::error_code error, std::size_t) {
            Received got;
            got.error = error;
            if (!error) {
                got.text = beast::buffers_to_string(buffer_.data());
                got.binary = stream_->got_binary();
                buffer_.consume(buffer_.size());
            } else {
                got.close = stream_->reason();
                // The read side is gone: nothing more can be sent or read.
                beast::error_code ignored;
                beast::get_lowest_layer(*stream_).socket().close(ignored);
            }
            std::lock_guard guard(mailbox.lock);
            mailbox.reading = false;
            mailbox.received = std::move(got);
            if (error) end();
            mailbox.changed.notify_all();
        });
    }

    void write(bool binary, std::shared_ptr<std::string> bytes) override {
        stream_->binary(binary);
        stream_->async_write(asio::buffer(*bytes), [this, bytes](beast::error_code error, std::size_t) {
            std::lock_guard guard(mailbox.lock);
            mailbox.written = error;
            mailbox.changed.notify_all();
        });
    }

    void closeNormally() override {
        if (!stream_->is_open()) return;
        stream_->async_close(websocket::close_reason(websocket::close_code::normal), [this](beast::error_code) {
            beast::error_code ignored;
            beast::get_lowest_layer(*stream_).socket().close(ignored);
            std::lock_guard guard(mailbox.lock);
            end();
            mailbox.changed.notify_all();
        });
    }

private:
    void secure() {
        if constexpr (Secure) {
            auto& tls = stream_->next_layer();
            beast::error_code invalid;
            bool literal = !asio::ip::make_address(target_.host, invalid).is_unspecified() && !invalid;
            if (!literal) SSL_set_tlsext_host_name(tls.native_handle(), target_.host.c_str());
            tls.set_verify_callback(ssl::host_name_verification(target_.host));
            tls.async_handshake(ssl::stream_base::client, [this](beast::error_code error) {
                if (error) return failOpening(0, error);
                upgrade();
            });
        } else {
            upgrade();
        }
    }

    void upgrade() {
        stream_->set_option(websocket::stream_base::decorator([this](websocket::request_type& request) {
            for (const auto& [name, value] : headers_) request.set(name, value);
        }));
        stream_->async_handshake(response_, target_.hostHeader, target_.resource, [this](beast::error_code error) {
            // Only a declined upgrade carries a status of the relay's: the
            // answer's head reads 200 until one is parsed.
            if (error == websocket::error::upgrade_declined) {
                return failOpening(static_cast<int>(response_.result_int()), error);
            }
            if (error) return failOpening(0, error);
            stream_->control_callback([this](websocket::frame_type kind, beast::string_view) {
                if (kind != websocket::frame_type::pong) return;
                settled_ = true;
                timer_.cancel();
                std::lock_guard guard(mailbox.lock);
                mailbox.ready = true;
                mailbox.changed.notify_all();
            });
            stream_->async_ping({}, [this](beast::error_code error) {
                if (error) failOpening(101, error);
            });
            // The pong is only seen by a read; this one is the first receive's.
            {
                std::lock_guard guard(mailbox.lock);
                mailbox.reading = true;
            }
            read();
        });
    }

    // The upgrade's HTTP status (0 when none came) says whether the relay
    // refused or the connection failed.
    void failOpening(int status, beast::error_code error) {
        if (settled_) return;
        settled_ = true;
        timer_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(*stream_).socket().close(ignored);
        std::lock_guard guard(mailbox.lock);
        if (status >= 1 && status != 101) {
            mailbox.failed = DeepgramError::refused(status);
        } else {
            mailbox.failed = DeepgramError::closed(timedOut_ ? timedOut : error.message());
        }
        end();
        mailbox.changed.notify_all();
    }

    ssl::context tls_;
    std::optional<Stream> stream_;
    tcp::resolver resolver_{context};
    asio::steady_timer timer_{context};
    beast::flat_buffer buffer_;
    websocket::response_type response_;
    Target target_;
    platform::Http::Headers headers_;
    bool settled_ = false;
    bool timedOut_ = false;
};

std::optional<Target> targetOf(const platform::Http::Request& request,
                               const platform::Http::Configuration& session) {
    auto parts = platform::parseUrl(request.url);
    if (!parts || parts->host.empty()) return std::nullopt;
    Target target;
    if (parts->scheme == "wss") {
        target.secure = true;
    } else if (parts->scheme != "ws") {
        return std::nullopt;
    }
    int standard = target.secure ? 443 : 80;
    int port = parts->port.value_or(standard);
    target.host = parts->host;
    if (target.host.size() > 2 && target.host.front() == '[') target.host = target.host.substr(1, target.host.size() - 2);
    target.hostHeader = parts->host + (port == standard ? "" : ":" + std::to_string(port));
    target.connectTo = target.host;
    target.port = std::to_string(port);
    if (auto loop = session.loopbackPorts.find(target.host); loop != session.loopbackPorts.end() && port == 443) {
        target.connectTo = "127.0.0.1";
        target.port = std::to_string(loop->second);
    }
    target.resource = parts->path.empty() ? "/" : parts->path;
    if (parts->query) target.resource += "?" + *parts->query;
    return target;
}

}  // namespace

class URLSessionDeepgram::Socket final : public DeepgramSocket {
public:
    explicit Socket(std::shared_ptr<URLSessionDeepgramWire> wire) : wire_(std::move(wire)) {
        tasks_.start([wire = wire_](std::stop_token stop) {
            std::stop_callback halt(stop, [&] { wire->context.stop(); });
            wire->context.run();
        });
    }

    ~Socket() override {
        // A close just asked for gets a moment to reach the relay.
        std::unique_lock guard(wire_->mailbox.lock);
        if (wire_->mailbox.closing) {
            wire_->mailbox.changed.wait_for(guard, std::chrono::seconds(1), [&] { return wire_->mailbox.ended; });
        }
        guard.unlock();
        tasks_.close();
    }

    // Waits for the opening's pong; throws what the opening failed with.
    void opened(std::stop_token stop) {
        auto& box = wire_->mailbox;
        wait(stop, [&] { return box.ready || box.failed || (box.received && box.received->error); });
        std::lock_guard guard(box.lock);
        if (box.failed) throw *box.failed;
        if (box.ready) return;
        throw DeepgramError::closed(box.received->error.message());
    }

    void send(std::string_view bytes, std::stop_token stop) override { put(true, bytes, stop); }
    void sendText(std::string_view text, std::stop_token stop) override { put(false, text, stop); }

    std::optional<std::string> receive(std::stop_token stop) override {
        auto& box = wire_->mailbox;
        {
            std::lock_guard guard(box.lock);
            if (auto over = finished()) return *over;
            if (!box.reading && !box.received) {
                box.reading = true;
                wire_->post([wire = wire_.get()] { wire->read(); });
            }
        }
        wait(stop, [&] { return box.received.has_value(); });
        std::lock_guard guard(box.lock);
        Received got = std::move(*box.received);
        box.received.reset();
        if (!got.error) return got.binary ? platform::repairUtf8(got.text) : std::move(got.text);
        auto code = got.close.code;
        if (code == websocket::close_code::normal || code == websocket::close_code::going_away) {
            box.last = std::optional<std::string>{};
        } else {
            std::string reason = platform::repairUtf8(got.close.reason.c_str());
            box.lastFailure = DeepgramError::closed(reason.empty() ? got.error.message() : reason);
        }
        return *finished();
    }

    void close() override {
        std::lock_guard guard(wire_->mailbox.lock);
        if (wire_->mailbox.ended || wire_->mailbox.closing) return;
        wire_->mailbox.closing = true;
        wire_->post([wire = wire_.get()] { wire->closeNormally(); });
    }

private:
    // With the mailbox locked: what every receive gives once it is over.
    std::optional<std::optional<std::string>> finished() {
        auto& box = wire_->mailbox;
        if (box.lastFailure) throw *box.lastFailure;
        return box.last;
    }

    void put(bool binary, std::string_view bytes, std::stop_token stop) {
        auto& box = wire_->mailbox;
        {
            std::lock_guard guard(box.lock);
            if (box.ended || box.closing || box.sendsStopped) throw DeepgramError::closed(notConnected);
            box.written.reset();
            wire_->post([wire = wire_.get(), binary, copy = std::make_shared<std::string>(bytes)] {
                wire->write(binary, copy);
            });
        }
        try {
            wait(stop, [&] { return box.written.has_value(); });
        } catch (const platform::Cancelled&) {
            // One write at a time: the abandoned one still holds the socket.
            std::lock_guard guard(box.lock);
            box.sendsStopped = true;
            throw;
        }
        std::lock_guard guard(box.lock);
        if (*box.written) throw DeepgramError::closed(box.written->message());
    }

    // Waits until `done` holds (checked under the mailbox's lock); a stop
    // ends the connection and throws Cancelled.
    template <class Done>
    void wait(const std::stop_token& stop, Done done) {
        auto& box = wire_->mailbox;
        bool stopped = false;
        std::stop_callback onStop(stop, [&] {
            std::lock_guard guard(box.lock);
            stopped = true;
            box.changed.notify_all();
        });
        std::unique_lock guard(box.lock);
        box.changed.wait(guard, [&] { return stopped || done(); });
        // What finished before the stop was seen counts. An operation still
        // under way is left to finish on the I/O thread (a later receive
        // takes up the same read), so that a stop never breaks the
        // connection under a close the owner asks for next.
        if (done()) return;
        guard.unlock();
        throw platform::Cancelled();
    }

    std::shared_ptr<URLSessionDeepgramWire> wire_;
    // Last: its I/O thread uses the wire and is stopped first.
    platform::TaskGroup tasks_;
};

URLSessionDeepgram::URLSessionDeepgram(platform::Http::Configuration session) : session_(std::move(session)) {}

std::shared_ptr<DeepgramSocket> URLSessionDeepgram::connect(const platform::Http::Request& request,
                                                            std::stop_token stop) {
    platform::checkCancelled(stop);
    auto target = targetOf(request, session_);
    if (!target) throw DeepgramError::closed("unsupported URL");
    std::shared_ptr<URLSessionDeepgramWire> wire;
    if (target->secure) {
        wire = std::make_shared<Link<true>>(session_);
    } else {
        wire = std::make_shared<Link<false>>(session_);
    }
    auto headers = session_.headers;
    for (const auto& header : request.headers) headers.push_back(header);
    auto limit = request.timeout.value_or(session_.idleTimeout);
    wire->post([wire = wire.get(), target = *target, headers = std::move(headers), limit]() mutable {
        wire->open(std::move(target), std::move(headers), limit);
    });
    auto socket = std::make_shared<Socket>(wire);
    socket->opened(stop);
    return socket;
}

}  // namespace velmoran
