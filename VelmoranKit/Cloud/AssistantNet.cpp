/*
 * Sends requests to an assistant's provider over one HTTP session and maps transport errors to
 * AssistantFailure or Cancelled. Each request is first checked to go to the given host over https
 * on port 443 with no credentials. once gathers a status and a body capped at bodyCap. stream
 * hands each newline-ended line of a 200 body to the caller's reader, capped in total at linesCap,
 * and keeps a capped body for any other status.
 */
#include "VelmoranKit/Cloud/AssistantNet.hpp"

#include <chrono>
#include <exception>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Foundation/Url.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Cloud/AssistantFailure.hpp"

namespace velmoran {

namespace Http = platform::Http;

namespace {

// A transport error as the caller sees it: its own stop, or the provider
// out of reach.
[[noreturn]] void rethrowTransport(const Http::Error& error) {
    // The caller's own stop becomes Cancelled; every other transport error counts as the provider
    // being out of reach.
    if (error.code == Http::ErrorCode::cancelled) throw platform::Cancelled{};
    throw AssistantFailure::offline();
}

}  // namespace

AssistantNet::AssistantNet(const Configure& configure) {
    Http::Configuration settings;
    // Defaults are set before configure runs, so configure can override any of them; the session
    // is built only afterwards.
    settings.idleTimeout = std::chrono::seconds(40);
    settings.resourceTimeout = std::chrono::seconds(120);
    settings.headers = {{"User-Agent", "Velmoran (iOS)"}, {"Accept-Language", "en"}};
    if (configure) configure(settings);
    session_ = std::make_shared<Http::Session>(std::move(settings));
}

void AssistantNet::allowed(const Http::Request& request, std::string_view host) {
    const auto parts = platform::parseUrl(request.url);
    if (!parts || parts->scheme != "https" || platform::lowercased(parts->host) != host || parts->user ||
        parts->password || (parts->port && *parts->port != 443))
        throw AssistantFailure::failed("not its host");
}

AssistantNet::Answer AssistantNet::once(const Http::Request& request, std::string_view host,
                                        std::stop_token stop) const {
    allowed(request, host);
    // A caller that already stopped sends nothing.
    platform::checkCancelled(stop);
    Answer answer;
    bool tooBig = false;
    Http::Handlers handlers;
    handlers.response = [&](const Http::Response& response) {
        answer.status = response.status;
        return true;
    };
    handlers.data = [&](std::string_view chunk) {
        // Returning false ends the transfer; tooBig records that the cap, not the caller, did it.
        if (answer.body.size() + chunk.size() > bodyCap) {
            tooBig = true;
            return false;
        }
        answer.body.append(chunk);
        return true;
    };
    try {
        // send's status replaces the one the response handler saw.
        answer.status = session_->send(request, handlers, stop).status;
    } catch (const Http::Error& error) {
        // Stopped by the cap, not by the caller: the status stands, the body
        // does not.
        if (!(tooBig && error.code == Http::ErrorCode::cancelled && !stop.stop_requested())) rethrowTransport(error);
        answer.body.clear();
    }
    return answer;
}

AssistantNet::Answer AssistantNet::stream(const Http::Request& request, std::string_view host, const Line& line,
                                          std::stop_token stop) const {
    allowed(request, host);
    platform::checkCancelled(stop);
    Answer answer;
    bool headed = false, readerStopped = false;
    std::string pending;  // the part of a line not yet ended
    std::size_t total = 0;

    // False when the reader asked to stop.
    const auto hand = [&](std::string_view text) {
        // Drops the carriage return of CRLF line endings.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        total += text.size();
        // total counts every line handed so far, without its line break.
        if (total > linesCap) throw AssistantFailure::failed("too long");
        // The reader returns true to stop; false from here ends the transfer.
        if (line(text)) {
            readerStopped = true;
            return false;
        }
        return true;
    };

    Http::Handlers handlers;
    handlers.response = [&](const Http::Response& response) {
        answer.status = response.status;
        headed = true;
        return true;
    };
    handlers.data = [&](std::string_view chunk) {
        // A non-200 body is kept whole up to bodyCap instead of split into lines, and reading goes
        // on to the end.
        if (answer.status != 200) {
            if (answer.body.size() < bodyCap)
                answer.body.append(chunk.substr(0, std::min(chunk.size(), bodyCap - answer.body.size())));
            return true;
        }
        // Each line break ends one line; text left over from the previous chunk joins the start of
        // this one.
        for (auto end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
            bool goOn;
            if (pending.empty()) {
                goOn = hand(chunk.substr(0, end));
            } else {
                pending.append(chunk.substr(0, end));
                goOn = hand(pending);
                pending.clear();
            }
            chunk.remove_prefix(end + 1);
            if (!goOn) return false;
        }
        pending.append(chunk);
        // A line that never ends cannot outgrow the cap either.
        if (total + pending.size() > linesCap + 1) throw AssistantFailure::failed("too long");
        return true;
    };
    try {
        session_->send(request, handlers, stop);
    } catch (const Http::Error& error) {
        // A reader that asked to stop ends a complete 200 answer with an empty body.
        if (error.code == Http::ErrorCode::cancelled && readerStopped && !stop.stop_requested())
            return {200, {}};
        // A broken error body still says what the provider answered.
        if (headed && answer.status != 200 && error.code != Http::ErrorCode::cancelled) return answer;
        rethrowTransport(error);
    }
    if (answer.status == 200) {
        // A last line with no line break is handed over at the end, unless the reader already
        // stopped.
        if (!pending.empty() && !readerStopped) hand(pending);
        // A 200 answer's content went to the reader line by line, so its body is returned empty.
        answer.body.clear();
    }
    return answer;
}

}  // namespace velmoran
