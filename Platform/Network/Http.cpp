/*
 * Sends one HTTP or HTTPS request through libcurl and reports its progress through the caller's
 * handlers. send() checks the URL and waits for one of the host's places in the session's pool. It
 * then builds an easy handle whose callbacks fill a Transfer and drives it in the place's multi
 * handle until it ends, a handler stops it, the caller stops or a time limit passes. The callbacks
 * pass the final head and then the body bytes on, stamping activity for the idle check, and the
 * outcome becomes the response or an Error.
 */
#include "Platform/Network/Http.hpp"

#include "Platform/Foundation/Url.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace velmoran::platform::Http {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Lower-cases byte by byte; the unsigned cast keeps bytes above 127 out of tolower's negative,
// undefined range.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Leading spaces and tabs are removed; at the end CR and LF go too, since curl hands over each
// header line with its line ending.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// libcurl's global state is made once, before the first handle.
void globalInit() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

ErrorCode codeOf(CURLcode code) {
    switch (code) {
        case CURLE_URL_MALFORMAT: return ErrorCode::badURL;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return ErrorCode::cannotFindHost;
        case CURLE_COULDNT_CONNECT: return ErrorCode::cannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT: return ErrorCode::timedOut;
        case CURLE_SSL_CONNECT_ERROR: return ErrorCode::secureConnectionFailed;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return ErrorCode::serverCertificateUntrusted;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return ErrorCode::networkConnectionLost;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY: return ErrorCode::badServerResponse;
        case CURLE_BAD_CONTENT_ENCODING: return ErrorCode::cannotDecodeContentData;
        // A callback returning 0 from onHeader or onWrite ends the transfer with a write error.
        // send() turns this cancelled into badServerResponse unless a handler or the caller asked
        // to stop.
        case CURLE_WRITE_ERROR:
        case CURLE_ABORTED_BY_CALLBACK: return ErrorCode::cancelled;
        default: return ErrorCode::unknown;
    }
}

// The state one transfer's callbacks share with the loop that drives it.
struct Transfer {
    const Handlers* handlers = nullptr;
    Response response;
    Response pending;           // the head being read
    bool responded = false;     // the final head has been handed over
    bool stopped = false;       // a handler asked to stop
    bool malformed = false;     // body bytes before any head
    std::exception_ptr thrown;  // what a handler threw
    SteadyClock::time_point lastActivity = SteadyClock::now();
    curl_off_t uploaded = 0;
    std::string extraAuthorities;

    void finishHead() {
        response = std::move(pending);
        pending = Response{};
        // For "Text/HTML; charset=utf-8" the part before ';' is trimmed and lowered to
        // "text/html".
        if (const auto* type = response.header("content-type")) {
            response.mimeType = lowered(trimmed(std::string_view(*type).substr(0, type->find(';'))));
        }
        response.expectedLength = -1;
        // A length counts only when the whole trimmed value parses as a non-negative number and no
        // transfer-encoding is present: "42" gives 42, while "42x" or "-1" leaves -1.
        if (const auto* length = response.header("content-length"); length && !response.header("transfer-encoding")) {
            std::int64_t value = -1;
            const auto text = trimmed(*length);
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc{} && end == text.data() + text.size() && value >= 0) response.expectedLength = value;
        }
        responded = true;
    }

    // Runs a handler. A false return or an exception sets stopped, and the exception is kept for
    // send() to rethrow, so none passes back through curl's C callbacks.
    bool call(const std::function<bool()>& fn) {
        try {
            if (!fn()) stopped = true;
        } catch (...) {
            thrown = std::current_exception();
            stopped = true;
        }
        return !stopped;
    }
};

// curl calls this once per head line, line ending included. Lines build up in pending until a
// blank line ends a head; returning anything other than total aborts the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t total = size * count;
    t.lastActivity = SteadyClock::now();
    if (t.responded) return total;  // trailers
    const std::string_view line(data, total);
    if (line.starts_with("HTTP/")) {
        // A status line starts a new head, dropping any interim head read before it.
        t.pending = Response{};
        const auto space = line.find(' ');
        int status = 0;
        // The three bytes after the first space are the status: "HTTP/1.1 204 No Content" and
        // "HTTP/2 204" both give 204. A line too short leaves 0, so that head is never finished.
        if (space != std::string_view::npos && line.size() >= space + 4) {
            std::from_chars(line.data() + space + 1, line.data() + space + 4, status);
        }
        t.pending.status = status;
        return total;
    }
    const auto content = trimmed(line);
    if (content.empty()) {
        // The end of a head: an interim (1xx) one is followed by another.
        if (t.pending.status >= 200) {
            t.finishHead();
            // A refusing or throwing response handler makes this return 0, which curl takes as a
            // write error.
            if (t.handlers->response && !t.call([&] { return t.handlers->response(t.response); })) return 0;
        }
        return total;
    }
    if (line.front() == ' ' || line.front() == '\t') return total;  // folded lines are not kept
    const auto colon = content.find(':');
    if (colon == std::string_view::npos || colon == 0) return total;
    auto name = lowered(trimmed(content.substr(0, colon)));
    const auto value = std::string(trimmed(content.substr(colon + 1)));
    // Names are lower-cased, so repeated fields in any letter case merge: "Vary: a" then "vary: b"
    // give "a, b".
    auto [it, inserted] = t.pending.headers.emplace(std::move(name), value);
    if (!inserted) it->second += ", " + value;
    return total;
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t total = size * count;
    t.lastActivity = SteadyClock::now();
    // Body bytes before a final head mean the answer cannot be read. Stopping here makes send()
    // report badServerResponse.
    if (!t.responded) {
        t.malformed = true;
        return 0;
    }
    if (t.handlers->data && !t.call([&] { return t.handlers->data(std::string_view(data, total)); })) return 0;
    return total;
}

// Only a change in the uploaded count counts as activity, so a long upload with no reply yet does
// not hit the idle limit; received bytes are stamped by onHeader and onWrite. Returning 0 lets the
// transfer go on.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& t = *static_cast<Transfer*>(user);
    if (uploaded != t.uploaded) {
        t.uploaded = uploaded;
        t.lastActivity = SteadyClock::now();
    }
    return 0;
}

// Adds the test authorities to the context's store, next to the system's.
CURLcode onTlsContext(CURL*, void* context, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    auto* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    // The error queue is cleared so OpenSSL's failure does not linger for later calls on this
    // thread; the code returned ends up as serverCertificateUntrusted.
    if (!store || X509_STORE_load_file(store, t.extraAuthorities.c_str()) != 1) {
        ERR_clear_error();
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

}  // namespace

std::string_view name(ErrorCode code) {
    // Looked up by the code's numeric value, so the entries follow ErrorCode's order; a value
    // beyond the 14 names gives "unknown".
    static constexpr std::array<std::string_view, 14> names{
        "unknown", "cancelled", "badURL", "timedOut", "unsupportedURL", "cannotFindHost", "cannotConnectToHost",
        "networkConnectionLost", "dnsLookupFailed", "notConnectedToInternet", "badServerResponse",
        "secureConnectionFailed", "serverCertificateUntrusted", "cannotDecodeContentData"};
    const auto index = static_cast<size_t>(code);
    return index < names.size() ? names[index] : "unknown";
}

const char* Error::what() const noexcept { return name(code).data(); }

const std::string* Response::header(std::string_view lowerName) const {
    const auto found = headers.find(std::string(lowerName));
    return found == headers.end() ? nullptr : &found->second;
}

bool Response::isRedirection() const {
    // A redirect status without a Location header does not count, so a 302 with no location is
    // handed over as a plain response.
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && header("location");
}

// Idle multi handles (each with its own connection cache, so a later request
// to the same host reuses a kept connection) and the count of requests in
// flight per host.
namespace {

struct EasyFree {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiFree {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;
using Multi = std::unique_ptr<CURLM, MultiFree>;
using List = std::unique_ptr<curl_slist, ListFree>;

void append(List& list, const std::string& line) {
    // On failure curl leaves the list as it was; on success it gives the
    // list's head, which is the old head unless the list was empty.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) throw Error(ErrorCode::unknown);
    (void)list.release();
    list.reset(grown);
}

}  // namespace

// Shared by the session and every Place: busy counts the places taken per scheme, host and port,
// idle holds the multi handles kept for them, and freed is signalled whenever a place is given
// back.
struct Session::Pool {
    std::mutex mutex;
    std::condition_variable_any freed;
    std::map<std::string, int> busy;
    std::map<std::string, std::vector<Multi>> idle;
};

namespace {

// One of a host's places, held for one request, with the multi handle it
// runs in; given back (and the handle kept for reuse when asked) when it goes.
class Place {
public:
    Place(std::shared_ptr<Session::Pool> pool, std::string key, int most, SteadyClock::time_point until,
          std::stop_token stop)
        : pool_(std::move(pool)), key_(std::move(key)), most_(most) {
        std::unique_lock lock(pool_->mutex);
        // Waits until the host has fewer than most requests in flight, the deadline passes or stop
        // fires. Stop is checked first, so a cancel wins over a timeout.
        const bool free = pool_->freed.wait_until(lock, stop, until, [&] { return pool_->busy[key_] < most_; });
        if (stop.stop_requested()) throw Error(ErrorCode::cancelled);
        if (!free) throw Error(ErrorCode::timedOut);
        ++pool_->busy[key_];
        auto& idle = pool_->idle[key_];
        if (!idle.empty()) {
            multi_ = std::move(idle.back());
            idle.pop_back();
        }
    }
    ~Place() {
        std::lock_guard lock(pool_->mutex);
        --pool_->busy[key_];
        // A handle is kept only when asked for and while the host has fewer than most idle ones;
        // otherwise Multi's deleter frees it along with the place.
        if (keep_ && multi_ && pool_->idle[key_].size() < static_cast<std::size_t>(most_)) {
            pool_->idle[key_].push_back(std::move(multi_));
        }
        // One condition variable serves every host, so all waiters wake and recheck their own
        // count.
        pool_->freed.notify_all();
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    CURLM* multi() {
        if (!multi_) multi_.reset(curl_multi_init());
        if (!multi_) throw Error(ErrorCode::unknown);
        return multi_.get();
    }
    // Keeps the handle (and its connection) for the host's next request.
    void keep() { keep_ = true; }

private:
    std::shared_ptr<Session::Pool> pool_;
    std::string key_;
    int most_;
    Multi multi_;
    bool keep_ = false;
};

// The easy handle in a multi handle for as long as it lives.
class Added {
public:
    Added(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) { curl_multi_add_handle(multi_, easy_); }
    // Removal must come before the easy handle is cleaned up; in send() this object's scope ends
    // first.
    ~Added() { curl_multi_remove_handle(multi_, easy_); }
    Added(const Added&) = delete;
    Added& operator=(const Added&) = delete;

private:
    CURLM* multi_;
    CURL* easy_;
};

}  // namespace

Session::Session(Configuration configuration)
    : configuration_(std::move(configuration)), pool_(std::make_shared<Pool>()) {
    globalInit();
    // At least one place per host, so a setting of 0 cannot make every request wait until its
    // deadline.
    configuration_.connectionsPerHost = std::max(1, configuration_.connectionsPerHost);
}

Session::~Session() = default;

std::shared_ptr<Session> Session::shared() {
    static const auto session = std::make_shared<Session>();
    return session;
}

namespace {

// The header lines of a request: its own, then the session's it does not set.
List headerLines(const Request& request, const Configuration& configuration) {
    const auto hasHeader = [&](std::string_view name) {
        return std::any_of(request.headers.begin(), request.headers.end(),
                           [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
    };
    List lines;
    // A header with an empty value is written as "Name;", curl's form for sending it with no
    // value, since "Name:" would remove the header instead.
    for (const auto& [name, value] : request.headers) append(lines, name + (value.empty() ? ";" : ": " + value));
    for (const auto& [name, value] : configuration.headers) {
        // A session header is skipped when the request sets the same name in any letter case.
        if (!hasHeader(name)) append(lines, name + ": " + value);
    }
    // No waiting for a "100 Continue" before a body.
    if (!hasHeader("Expect")) append(lines, "Expect:");
    return lines;
}

void configure(CURL* easy, const Request& request, const Configuration& configuration, Transfer& transfer,
               curl_slist* headers, curl_slist* connectTo) {
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 3xx comes back as the response, and isRedirection() tells it
    // apart.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which is needed when transfers run on
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // The whole-request limit is capped at 0x7fffffff ms so it fits a 32-bit long; perform() also
    // enforces it.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<std::int64_t>(
                                                   configuration.resourceTimeout.count(), 0x7fffffff)));
    // Loopback traffic never goes through a proxy from the environment.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    if (!configuration.proxy.empty()) curl_easy_setopt(easy, CURLOPT_PROXY, configuration.proxy.c_str());
    // A proxy's answer to CONNECT is not the server's: the head handed over
    // is always the server's own.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (connectTo) {
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connectTo);
        // An empty proxy turns off any proxy, including one from the environment, so the mapped
        // loopback port is reached directly.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }
    if (!configuration.extraAuthorities.empty()) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, onTlsContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer);
    }
    const auto method = request.method.empty() ? std::string("GET") : request.method;
    // An empty method means GET. HEAD asks for no body, POST sends the body as its fields, and any
    // other method except GET is sent by name with the body, even an empty one.
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || !request.body.empty()) {
        if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method != "GET") {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            // curl keeps only this pointer, so request.body must outlive the transfer, as it does
            // within send().
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
    }
}

// How a transfer's loop ended.
struct Ending {
    CURLcode result = CURLE_OK;
    bool done = false;
    bool timedOut = false;
};

// Runs the transfer until it ends, a handler stops it, the caller stops or a
// time limit passes.
Ending perform(CURLM* multi, CURL* easy, Transfer& transfer, SteadyClock::duration idleLimit,
               SteadyClock::time_point wholeDeadline, std::stop_token stop) {
    Ending ending;
    // A stop wakes curl_multi_poll at once instead of letting it wait out its timeout.
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    while (true) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            // A failure of the multi handle itself ends the loop as done with an error result, so
            // the handle is not kept.
            ending.result = CURLE_FAILED_INIT;
            ending.done = true;
            return ending;
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                ending.result = message->data.result;
                ending.done = true;
            }
        }
        if (ending.done || transfer.stopped || stop.stop_requested()) return ending;
        const auto now = SteadyClock::now();
        const auto idleDeadline = transfer.lastActivity + idleLimit;
        if (now >= idleDeadline || now >= wholeDeadline) {
            ending.timedOut = true;
            return ending;
        }
        // The wait is at most a second, so activity stamps and both deadlines are rechecked often.
        // One millisecond is added so the poll ends just after a deadline rather than just before
        // it, and the wait is never 0: 0.4 ms left gives 1 ms.
        const auto wait =
            std::min({idleDeadline - now, wholeDeadline - now, SteadyClock::duration(std::chrono::seconds(1))});
        const auto waitMs =
            std::max<long long>(1, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1);
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(waitMs), nullptr);
    }
}

}  // namespace

Response Session::send(const Request& request, const Handlers& handlers, std::stop_token stop) {
    if (stop.stop_requested()) throw Error(ErrorCode::cancelled);
    const auto parts = parseUrl(request.url);
    if (!parts || parts->host.empty()) throw Error(ErrorCode::badURL);
    const auto scheme = lowered(parts->scheme);
    if (scheme != "http" && scheme != "https") throw Error(ErrorCode::unsupportedURL);
    const int port = parts->port.value_or(scheme == "https" ? 443 : 80);
    const auto host = lowered(parts->host);

    const auto started = SteadyClock::now();
    const auto wholeDeadline = started + configuration_.resourceTimeout;
    const auto idleLimit = request.timeout.value_or(configuration_.idleTimeout);

    Place place(pool_, scheme + "://" + host + ":" + std::to_string(port), configuration_.connectionsPerHost,
                std::min(wholeDeadline, started + idleLimit), stop);
    CURLM* multi = place.multi();

    // What the easy handle points at lives longer than the handle.
    Transfer transfer;
    transfer.handlers = &handlers;
    transfer.extraAuthorities = configuration_.extraAuthorities;
    const List headers = headerLines(request, configuration_);
    List connectTo;
    if (const auto found = configuration_.loopbackPorts.find(host);
        configuration_.proxy.empty() && found != configuration_.loopbackPorts.end() && port == 443) {
        append(connectTo, parts->host + ":443:127.0.0.1:" + std::to_string(found->second));
    }
    Easy easy(curl_easy_init());
    if (!easy) throw Error(ErrorCode::unknown);
    configure(easy.get(), request, configuration_, transfer, headers.get(), connectTo.get());

    Ending ending;
    long connectCode = 0;
    {
        Added added(multi, easy.get());
        ending = perform(multi, easy.get(), transfer, idleLimit, wholeDeadline, stop);
        // The proxy's CONNECT status is read while the easy handle is still added; 0 means no
        // tunnel was asked for.
        curl_easy_getinfo(easy.get(), CURLINFO_HTTP_CONNECTCODE, &connectCode);
    }
    // Only a transfer that ran to a clean end leaves its handle and connection fit for reuse.
    if (ending.done && ending.result == CURLE_OK) place.keep();

    // Outcomes are checked in order: a handler's own exception, then a stop, a timeout, a body
    // before any head, then curl's result.
    if (transfer.thrown) std::rethrow_exception(transfer.thrown);
    if (transfer.stopped || stop.stop_requested()) throw Error(ErrorCode::cancelled);
    if (ending.timedOut) throw Error(ErrorCode::timedOut);
    if (transfer.malformed) throw Error(ErrorCode::badServerResponse);
    if (ending.result != CURLE_OK) {
        // A proxy that would not open the tunnel leaves the server unreached.
        if (connectCode != 0 && (connectCode < 200 || connectCode >= 300)) throw Error(ErrorCode::cannotConnectToHost);
        const auto code = codeOf(ending.result);
        // Our own callbacks only stop a transfer when asked to; anything
        // else that ends it that way is a broken answer.
        throw Error(code == ErrorCode::cancelled ? ErrorCode::badServerResponse : code);
    }
    // Even a clean end is refused when no final head was read.
    if (!transfer.responded) throw Error(ErrorCode::badServerResponse);
    return std::move(transfer.response);
}

}  // namespace velmoran::platform::Http
