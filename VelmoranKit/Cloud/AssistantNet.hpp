#pragma once
// The one HTTP client of the outside AI providers. Before anything is sent a
// request must go over HTTPS to exactly the provider's host; redirects come
// back as answers and are never followed; nothing of an exchange is kept;
// what is read is capped. A transport failure is either the caller's
// cancellation (platform::Cancelled) or AssistantFailure::offline.
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "Platform/Network/Http.hpp"

namespace velmoran {

class AssistantNet {
public:
    struct Answer {
        int status = 0;
        std::string body;
    };
    using Configure = std::function<void(platform::Http::Configuration&)>;
    // Takes one line without its break; answers true to stop reading.
    using Line = std::function<bool(std::string_view line)>;

    // Longest body `once` keeps (a longer one comes back empty) and the part
    // of an error body `stream` keeps.
    static constexpr std::size_t bodyCap = 65'536;
    // Line text `stream` reads from a good answer, breaks not counted.
    static constexpr std::size_t linesCap = 999'999;

    // `configure` sees the session's settings before the session is made;
    // only tests change them (a test authority, loopback ports).
    explicit AssistantNet(const Configure& configure = {});

    // One exchange: the status (0 when there is none) and the body.
    Answer once(const platform::Http::Request& request, std::string_view host, std::stop_token stop = {}) const;
    // A streamed question: at status 200 each line goes to `line` as it
    // arrives and the body comes back empty; any other status gives the
    // first bytes of the body. Throws AssistantFailure::failed("too long")
    // past the lines cap, before the line that crosses it is handed on.
    Answer stream(const platform::Http::Request& request, std::string_view host, const Line& line,
                  std::stop_token stop = {}) const;

private:
    static void allowed(const platform::Http::Request& request, std::string_view host);

    std::shared_ptr<platform::Http::Session> session_;
};

}  // namespace velmoran
