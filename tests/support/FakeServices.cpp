#include "tests/support/FakeServices.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "Platform/Runtime/Cancelled.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/GoogleScope.hpp"
#include "VelmoranKit/Apps/LinearApp.hpp"
#include "VelmoranKit/Apps/Loopback.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/SecretStore.hpp"
#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Apps/TokenAnswer.hpp"

namespace velmoran::testing {

std::vector<std::string> serviceHostNames() {
    std::vector<std::string> hosts{"mcp.test", "relay.test"};
    for (int kind = 0; kind <= static_cast<int>(HostKind::calendlyWeb); ++kind) {
        hosts.emplace_back(ServiceHosts::host(static_cast<HostKind>(kind)));
    }
    return hosts;
}

const TlsCertificates& serviceCertificates() {
    static const TlsCertificates shared(serviceHostNames());
    return shared;
}

platform::Http::Configuration browserSettings(int port) {
    platform::Http::Configuration settings;
    settings.extraAuthorities = serviceCertificates().authorityFile().string();
    for (const auto& host : serviceHostNames()) settings.loopbackPorts[host] = port;
    return settings;
}

std::string browse(int port, const std::string& url) {
    platform::Http::Session browser(browserSettings(port));
    std::string location = url;
    for (int hop = 0; hop < 3; ++hop) {
        if (!location.starts_with("https://") && !location.starts_with("http://")) break;
        auto head = browser.send(platform::Http::Request{location, "GET", {}, "", std::nullopt}, {});
        const std::string* next = head.header("location");
        if (!next) return "no redirect from " + location;
        location = *next;
    }
    return location;
}

ConnectionNet netToServices(int port) {
    return ConnectionNet([port](platform::Http::Configuration& settings) {
        auto browser = browserSettings(port);
        settings.extraAuthorities = browser.extraAuthorities;
        settings.loopbackPorts = browser.loopbackPorts;
    });
}

std::string outcome(const std::function<void()>& call) {
    try {
        call();
        return "ok";
    } catch (const ConnectionError& error) {
        return std::string("ConnectionError.") + error.what();
    } catch (const MCPProblem& problem) {
        return std::string("MCPProblem.") + problem.what();
    } catch (const SignInError& error) {
        return std::string("SignInError.") + error.what();
    } catch (const NetError& error) {
        return std::string("NetError.") + error.what();
    } catch (const TokenAnswer::Problem& problem) {
        return std::string("TokenAnswer.") + problem.what();
    } catch (const Loopback::Problem& problem) {
        return std::string("Loopback.") + problem.what();
    } catch (const VaultError& error) {
        return std::string("VaultError.") + error.what();
    }
}

nlohmann::json FakeMCP::toolsOf(const MCPServer& server) {
    nlohmann::json tools = nlohmann::json::array();
    for (const auto& [name, use] : server.tools) {
        nlohmann::json properties = nlohmann::json::object();
        for (const auto& [parameter, kind] : use.parameters()) properties[parameter] = {{"type", kind}};
        nlohmann::json required = nlohmann::json::array();
        for (const auto& [parameter, kind] : use.must) required.push_back(parameter);
        tools.push_back({{"name", name},
                         {"inputSchema", {{"type", "object"}, {"properties", properties}, {"required", required}}}});
    }
    return tools;
}

nlohmann::json FakeMCP::structured(const nlohmann::json& content) {
    return {{"content", {{{"type", "text"}, {"text", content.dump()}}}}, {"structuredContent", content}};
}

FakeMCP::FakeMCP(LocalServer& server, const std::string& path) {
    server.routes().Post(path, [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    });
}

FakeMCP::~FakeMCP() { closing_->store(true); }

void FakeMCP::force(int status, std::string body, std::string method, std::string type) {
    std::lock_guard guard(lock_);
    forced_.push_back(Forced{status, std::move(body), std::move(type), std::move(method)});
}

void FakeMCP::dropSessions() {
    std::lock_guard guard(lock_);
    sessions_.clear();
}

std::vector<FakeMCP::Seen> FakeMCP::seen() const {
    std::lock_guard guard(lock_);
    return seen_;
}

void FakeMCP::clearSeen() {
    std::lock_guard guard(lock_);
    seen_.clear();
}

void FakeMCP::handle(const httplib::Request& request, httplib::Response& response) {
    Seen seen;
    for (const auto& [name, value] : request.headers) {
        std::string lower = name;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        seen.headers[lower] = value;
    }
    seen.body = nlohmann::json::parse(request.body, nullptr, false);
    seen.method = seen.body.is_object() ? seen.body.value("method", "") : "";
    std::unique_lock guard(lock_);
    if (const auto arrived = arriving) {
        guard.unlock();
        arrived(seen);
        guard.lock();
    }
    seen_.push_back(seen);
    auto forcedOne = std::find_if(forced_.begin(), forced_.end(), [&](const Forced& forced) {
        return forced.method.empty() || forced.method == seen.method;
    });
    if (forcedOne != forced_.end()) {
        auto forced = *forcedOne;
        forced_.erase(forcedOne);
        response.status = forced.status;
        response.set_content(forced.body, forced.type);
        return;
    }
    auto header = [&](const std::string& name) {
        auto found = seen.headers.find(name);
        return found == seen.headers.end() ? std::string() : found->second;
    };
    std::string auth = header("authorization");
    if (!auth.starts_with("Bearer ") || !tokens.contains(auth.substr(7))) {
        response.status = 401;
        return;
    }
    const std::string token = auth.substr(7);
    const std::string user = users.contains(token) ? users.at(token) : token;
    const nlohmann::json& listed = toolsFor.contains(user) ? toolsFor.at(user) : tools;
    const auto& answers = resultsFor.contains(user) ? resultsFor.at(user) : results;
    const auto& body = seen.body;
    if (!body.is_object()) {
        response.status = 400;
        return;
    }
    nlohmann::json id = body.contains("id") ? body["id"] : nlohmann::json();
    nlohmann::json params = body.value("params", nlohmann::json::object());
    nlohmann::json answer{{"jsonrpc", "2.0"}, {"id", id}};
    if (seen.method == "initialize") {
        if (!handshake) {
            response.status = 405;
            return;
        }
        std::string session = sessionId.empty() ? "s-" + std::to_string(++sessionCount_) : sessionId;
        if (session != "-") {
            sessions_.insert_or_assign(session, user);
            response.set_header("Mcp-Session-Id", session);
        }
        answer["result"] = {{"protocolVersion", version}, {"capabilities", {{"tools", nlohmann::json::object()}}},
                            {"serverInfo", {{"name", "fake"}, {"version", "1"}}}};
        response.set_content(answer.dump(), "application/json");
        return;
    }
    if (seen.method.starts_with("notifications/")) {
        response.status = 202;
        return;
    }
    std::string session = header("mcp-session-id");
    if (!session.empty()) {
        const auto opened = sessions_.find(session);
        if (opened == sessions_.end() || (!users.empty() && opened->second != user)) {
            response.status = 404;
            return;
        }
    } else {
        bool stateless = modern && params.contains("_meta") && header("mcp-protocol-version") == "2026-07-28";
        if (!stateless) {
            response.status = 400;
            return;
        }
    }
    if (seen.method == "tools/list") {
        // Cursors are this server's own "pN"; any other is refused as the
        // protocol refuses a cursor it did not give.
        std::size_t from = 0;
        if (params.contains("cursor")) {
            const auto cursor = params["cursor"].is_string() ? params["cursor"].get<std::string>() : std::string();
            if (cursor.size() < 2 || cursor.size() > 12 || cursor[0] != 'p' ||
                cursor.find_first_not_of("0123456789", 1) != std::string::npos) {
                answer["error"] = {{"code", -32602}, {"message", "Invalid cursor"}};
                response.set_content(answer.dump(), "application/json");
                return;
            }
            from = std::stoul(cursor.substr(1));
        }
        nlohmann::json page = nlohmann::json::array();
        for (std::size_t i = from; i < listed.size() && i < from + pageSize; ++i) page.push_back(listed[i]);
        answer["result"] = {{"tools", page}};
        if (from + pageSize < listed.size()) answer["result"]["nextCursor"] = "p" + std::to_string(from + pageSize);
    } else if (seen.method == "tools/call") {
        std::string name = params.value("name", "");
        auto found = answers.find(name);
        if (found == answers.end()) {
            answer["error"] = {{"code", -32602}, {"message", "Unknown tool: " + name}};
        } else if (found->second.contains("error")) {
            answer["error"] = found->second["error"];
        } else {
            answer["result"] = found->second;
        }
    } else {
        answer["error"] = {{"code", -32601}, {"message", "Method not found"}};
    }
    if (!streams) {
        response.set_content(answer.dump(), "application/json");
        return;
    }
    bool open = keepOpen, quiet = silent;
    guard.unlock();
    std::string events = ": opened\n\nevent: message\ndata: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\","
                         "\"params\":{}}\n\n";
    if (!quiet) events += "event: message\ndata: " + answer.dump() + "\n\n";
    auto closing = closing_;
    response.set_chunked_content_provider(
        "text/event-stream", [events, open, quiet, closing](std::size_t, httplib::DataSink& sink) {
            sink.write(events.data(), events.size());
            if (open || quiet) {
                for (int i = 0; i < 100 && !closing->load() && sink.is_writable(); ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    static constexpr char ping[] = ": ping\n\n";
                    if (!sink.write(ping, sizeof ping - 1)) break;
                }
            }
            sink.done();
            return true;
        });
}

using nlohmann::json;

namespace {

std::string base64url(const std::string& bytes) {
    auto text = Base64URL::standard(bytes);
    for (auto& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!text.empty() && text.back() == '=') text.pop_back();
    return text;
}

}  // namespace

SignInServices::SignInServices(Routes ownMCP)
    : server(&serviceCertificates()),
      scope("openid email " + std::string(GoogleScope::events) + " " + std::string(GoogleScope::calendars)) {
    auto& routes = server.routes();
    auto authorize = [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        const std::string code = "code-" + std::to_string(++codes);
        nonces[code] = request.get_param_value("nonce");
        std::string back = request.get_param_value("redirect_uri") + "?code=" + code +
                           "&state=" + request.get_param_value("state");
        if (request.get_header_value("Host") == "mcp.linear.app") back += "&iss=https%3A%2F%2Fmcp.linear.app";
        response.status = 302;
        response.set_header("Location", back);
    };
    routes.Get("/o/oauth2/v2/auth", authorize);
    routes.Get("/authorize", authorize);
    routes.Post("/token", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        json answer{{"access_token", "good"},
                    {"token_type", "Bearer"},
                    {"expires_in", 3600},
                    {"scope", scope},
                    {"refresh_token", "refresh-" + std::to_string(codes)}};
        if (request.get_header_value("Host") == "oauth2.googleapis.com") {
            const auto now = static_cast<double>(std::time(nullptr));
            json claims{{"iss", "https://accounts.google.com"},
                        {"sub", subject},
                        {"aud", std::string(googleClient)},
                        {"nonce", nonces[request.get_param_value("code")]},
                        {"exp", now + 3600},
                        {"iat", now},
                        {"email", subject + "@example.test"}};
            answer["id_token"] = "e30." + base64url(claims.dump()) + ".sig";
        }
        response.set_content(answer.dump(), "application/json");
    });
    routes.Post("/revoke", [this](const httplib::Request&, httplib::Response&) { ++revokes; });
    routes.Get("/.well-known/oauth-protected-resource/mcp", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(json{{"resource", "https://mcp.linear.app/mcp"},
                                  {"authorization_servers", {"https://mcp.linear.app/"}}}
                                 .dump(),
                             "application/json");
    });
    routes.Get("/.well-known/oauth-authorization-server", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(json{{"issuer", "https://mcp.linear.app"},
                                  {"authorization_endpoint", "https://mcp.linear.app/authorize"},
                                  {"token_endpoint", "https://mcp.linear.app/token"},
                                  {"revocation_endpoint", "https://mcp.linear.app/revoke"},
                                  {"registration_endpoint", "https://mcp.linear.app/register"},
                                  {"code_challenge_methods_supported", {"S256"}},
                                  {"token_endpoint_auth_methods_supported", {"none"}}}
                                 .dump(),
                             "application/json");
    });
    routes.Post("/register", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard guard(lock);
        ++registrations;
        auto asked = json::parse(request.body);
        response.status = registerStatus;
        response.set_content(json{{"client_id", "client-" + std::to_string(registrations)},
                                  {"redirect_uris", asked["redirect_uris"]}}
                                 .dump(),
                             "application/json");
    });
    routes.Post("/login/device/code", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(json{{"device_code", "dev-1"},
                                  {"user_code", "ABCD-1234"},
                                  {"verification_uri", "https://github.com/login/device"},
                                  {"expires_in", 900},
                                  {"interval", 1}}
                                 .dump(),
                             "application/json");
    });
    routes.Post("/login/oauth/access_token", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"access_token":"gh","refresh_token":"ghr","token_type":"bearer","scope":"repo"})",
                             "application/json");
    });
    routes.Get("/user", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"id":583231,"login":"octo"})", "application/json");
    });
    if (ownMCP) {
        ownMCP(server.routes());
    } else {
        mcp = std::make_unique<FakeMCP>(server);
        // Linear's server lists the tools its connector needs: a sign-in
        // fails naming one it lacks.
        mcp->tools = FakeMCP::toolsOf(LinearApp::server());
        mcp->results["whoami"] = {{"structuredContent",
                                   {{"viewer", {{"id", "lin-user"}, {"email", "pat@linear.example"}}},
                                    {"organization", {{"id", "org-1"}, {"name", "Acme"}}}}},
                                  {"content", json::array()}};
    }
    server.start();
}

SignedIn SignInServices::finishLinear(Connections& hub, Connections::Another another) {
    auto sign = hub.signIn("linear", another);
    const auto client = *sign->own();
    Loopback loopback(*client.port(), "/signed-in", sign->comesBack(),
                      [&sign](const std::string& query) { return sign->expects(query); });
    const auto back = browse(sign->url());
    scope = "read write";
    return hub.finish(*sign, back);
}

}  // namespace velmoran::testing
