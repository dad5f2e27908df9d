#include "VelmoranKit/Apps/MCPClient.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "Platform/Foundation/Digest.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Caught.hpp"
#include "VelmoranKit/Apps/ConnectionError.hpp"
#include "VelmoranKit/Apps/ServiceAPI.hpp"

namespace velmoran {

namespace {

constexpr std::array<std::string_view, 3> acceptedVersions{"2025-11-25", "2025-06-18", "2025-03-26"};

bool isAccepted(std::string_view version) {
    for (auto known : acceptedVersions) {
        if (known == version) return true;
    }
    return false;
}

bool idMatches(const JSON& message, std::int64_t id) {
    auto sent = message["id"];
    if (!sent) return false;
    auto text = sent->text();
    return text && *text == std::to_string(id);
}

// One event's text: a JSON-RPC answer (result or error) to the id asked for.
bool isAnswer(const JSON& message, std::optional<std::int64_t> id) {
    auto version = message["jsonrpc"];
    if (!version || version->text() != std::optional<std::string>("2.0")) return false;
    if (!message["result"] && !message["error"]) return false;
    return !id || idMatches(message, *id);
}

[[noreturn]] void unusable(bool writes) {
    if (writes) throw MCPProblem(MCPProblem::unsure);
    throw ConnectionError(ConnectionError::broken);
}

bool isSessionId(const std::string& text) {
    if (text.empty() || text.size() > 512) return false;
    for (unsigned char c : text) {
        if (c < 0x21 || c > 0x7E) return false;
    }
    return true;
}

struct Group {
    std::array<std::string_view, 8> phrases;
    std::function<std::exception_ptr()> failure;
};

const std::array<Group, 4>& wordGroups() {
    static const std::array<Group, 4> groups{{
        {{"rate_limit", "rate limit", "too many requests", "ratelimit"},
         [] { return std::make_exception_ptr(ConnectionError(ConnectionError::busy)); }},
        {{"unauthorized", "invalid_token", "invalid token", "re-authenticate", "reauthenticate"},
         [] { return std::make_exception_ptr(ConnectionError(ConnectionError::signInAgain)); }},
        {{"not_found", "not found", "could not find", "couldn't find", "does not exist", "no such", "no entity"},
         [] { return std::make_exception_ptr(MCPProblem(MCPProblem::gone)); }},
        {{"forbidden", "permission", "not allowed", "restricted", "access denied", "insufficient",
          "don't have access", "do not have access"},
         [] { return std::make_exception_ptr(MCPProblem(MCPProblem::refused)); }},
    }};
    return groups;
}

}  // namespace

MCPClient::MCPClient(MCPServer server, std::shared_ptr<TokenKeeper> keeper)
    : server_(std::move(server)), keeper_(std::move(keeper)) {}

const JSON& MCPClient::who() {
    static const JSON value = JSON::object({{"name", JSON::string("Velmoran")}, {"version", JSON::string("1")}});
    return value;
}

std::optional<MCPClient::Line> MCPClient::line(const std::string& key) const {
    std::lock_guard guard(lock_);
    auto found = lines_.find(key);
    if (found == lines_.end()) return std::nullopt;
    return found->second;
}

std::optional<MCPClient::Line> MCPClient::line(const Secret& token) const { return line(bareKey(token)); }

std::int64_t MCPClient::lastId() const {
    std::lock_guard guard(lock_);
    return number_;
}

void MCPClient::drop(const std::string& key) {
    std::lock_guard guard(lock_);
    lines_.erase(key);
}

// --- the wire ---------------------------------------------------------------

std::optional<JSON> MCPClient::EventScan::feed(std::string_view bytes) {
    if (found_) return found_;
    std::size_t at = done_;
    while (at < bytes.size()) {
        if (skipLF_) {
            skipLF_ = false;
            if (bytes[at] == '\n') {
                done_ = ++at;
                continue;
            }
        }
        auto end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) break;  // a line still coming
        std::string_view line = bytes.substr(at, end - at);
        skipLF_ = bytes[end] == '\r';
        at = end + 1;
        done_ = at;
        if (line.empty()) {
            if (hasData_) {
                bool passed = test(data_);
                data_.clear();
                hasData_ = false;
                if (passed) return found_;
            }
        } else if (line.starts_with("data:")) {
            line.remove_prefix(5);
            if (line.starts_with(' ')) line.remove_prefix(1);
            if (hasData_) data_ += '\n';
            data_.append(line);
            hasData_ = true;
        }
    }
    // Bytes that end in a line break end with an empty line: the event
    // collected so far is tested, and kept in case more data lines follow.
    if (done_ == bytes.size() && !bytes.empty() && hasData_ && test(data_)) return found_;
    return std::nullopt;
}

bool MCPClient::EventScan::test(const std::string& text) {
    auto message = JSON::read(platform::repairUtf8(text));
    if (!message || !isAnswer(*message, id_)) return false;
    found_ = std::move(message);
    return true;
}

std::optional<JSON> MCPClient::event(std::string_view bytes, std::optional<std::int64_t> id) {
    return EventScan(id).feed(bytes);
}

std::optional<JSON> MCPClient::reply(const Reply& reply, std::optional<std::int64_t> id) {
    if (reply.stream) return event(reply.body, id);
    auto message = JSON::read(reply.body);
    if (!message) return std::nullopt;
    auto version = (*message)["jsonrpc"];
    if (!version || version->text() != std::optional<std::string>("2.0")) return std::nullopt;
    if (!id) return message;
    auto sent = (*message)["id"];
    if (!sent || !sent->text()) return message;
    if (*sent->text() == std::to_string(*id)) return message;
    return std::nullopt;
}

std::string MCPClient::header(const JSON& value) {
    std::string text;
    if (const bool* flag = value.asBool()) {
        text = *flag ? "true" : "false";
    } else {
        text = value.text().value_or("");
    }
    bool plain = !text.empty() && text.front() != ' ' && text.back() != ' ' &&
                 !(text.starts_with("=?base64") && text.ends_with("?="));
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E) plain = false;
    }
    if (plain) return text;
    return "=?base64?" + Base64URL::standard(text) + "?=";
}

MCPClient::Reply MCPClient::post(const std::string& method, Params params, const Headers& headers,
                                 const Secret& token, const Line& line, const Patience& patience, std::size_t cap,
                                 bool writes, std::stop_token stop) {
    std::int64_t id;
    {
        std::lock_guard guard(lock_);
        id = ++number_;
    }
    bool notification = method.starts_with("notifications/");
    bool modern = line.era == MCPServer::Era::modern;
    if (modern) {
        params.insert_or_assign(
            "_meta", JSON::object({{"io.modelcontextprotocol/protocolVersion", JSON::string(line.version)},
                                   {"io.modelcontextprotocol/clientInfo", who()},
                                   {"io.modelcontextprotocol/clientCapabilities", JSON::object({})}}));
    }
    JSON::Object message{{"jsonrpc", JSON::string("2.0")}, {"method", JSON::string(method)}};
    if (!notification) message.emplace("id", JSON::number(static_cast<double>(id)));
    std::optional<std::string> name;
    if (auto found = params.find("name"); found != params.end()) name = found->second.asString() ? *found->second.asString() : std::optional<std::string>();
    if (!params.empty()) message.emplace("params", JSON::object(std::move(params)));

    platform::Http::Request request;
    request.url = server_.url;
    request.method = "POST";
    request.body = JSON::object(std::move(message)).write().value_or("");
    request.timeout = std::chrono::seconds(60);
    auto& h = request.headers;
    h.emplace_back("Content-Type", "application/json");
    h.emplace_back("Accept", "application/json, text/event-stream");
    h.emplace_back("Authorization", "Bearer " + token.value);
    if (!line.version.empty()) h.emplace_back("MCP-Protocol-Version", line.version);
    if (line.session) h.emplace_back("Mcp-Session-Id", *line.session);
    if (modern) {
        h.emplace_back("Mcp-Method", method);
        if (name) h.emplace_back("Mcp-Name", header(JSON::string(*name)));
    }
    for (const auto& [key, value] : headers) h.emplace_back(key, value);

    // The answer's own stream may stay open: stop reading once it has come.
    auto scan = std::make_shared<EventScan>(id);
    auto scanLock = std::make_shared<std::mutex>();
    ConnectionNet::Enough enough = [scan, scanLock](std::string_view body) {
        std::lock_guard guard(*scanLock);
        return scan->feed(body).has_value();
    };
    ConnectionNet::Answer answer;
    try {
        const auto& hosts = keeper_->provider().hosts;
        answer = writes ? keeper_->net().once(request, hosts, patience, cap, enough, stop)
                        : keeper_->net().read(request, hosts, patience, cap, enough, stop);
    } catch (const NetError& error) {
        ServiceAPI::failed(error, writes);
    }
    Reply reply;
    reply.status = answer.status;
    reply.body = std::move(answer.body);
    if (const auto* type = answer.header("content-type")) {
        reply.stream = platform::lowercased(*type).starts_with("text/event-stream");
    }
    if (const auto* session = answer.header("mcp-session-id")) reply.session = *session;
    reply.id = id;
    return reply;
}

std::optional<MCPClient::Line> MCPClient::begin(const Secret& token, const Patience& patience, std::stop_token stop) {
    Line asking{MCPServer::Era::handshake, "", std::nullopt};
    Params params{{"protocolVersion", JSON::string(std::string(handshakeVersion))},
                  {"capabilities", JSON::object({})},
                  {"clientInfo", who()}};
    Reply answer = post("initialize", std::move(params), {}, token, asking, patience, initializeCap, false, stop);
    int status = answer.status;
    if (status == 401) return std::nullopt;
    if (status == 403) throw ConnectionError(ConnectionError::refused);
    if (status == 429) throw ConnectionError(ConnectionError::busy);
    if (status >= 500) throw ConnectionError(ConnectionError::unreachable);
    if (status < 200 || status > 299) return Line{MCPServer::Era::modern, std::string(modernVersion), std::nullopt};
    auto message = reply(answer, answer.id);
    std::optional<std::string> version;
    if (message) {
        if (auto result = (*message)["result"]) {
            if (auto given = (*result)["protocolVersion"]) version = given->text();
        }
    }
    if (!version || !isAccepted(*version)) throw ConnectionError(ConnectionError::broken);
    Line line{MCPServer::Era::handshake, *version, std::nullopt};
    if (answer.session && isSessionId(*answer.session)) line.session = answer.session;
    // The server has the session either way; its answer is not needed.
    platform::catching(
        [&] { post("notifications/initialized", {}, {}, token, line, patience, initializedCap, false, stop); },
        [](const std::exception&) {});
    return line;
}

JSON MCPClient::ask(const std::string& method, Params params, const Headers& headers, const Caller& caller,
                    const Patience& patience, std::size_t cap, bool writes, std::stop_token stop) {
    std::optional<Secret> refusedToken;
    int retries = 0;
    bool force = false, restarted = false, fellBack = false;
    Secret token = caller.token(std::nullopt);
    while (true) {
        bool refused = false;
        std::optional<Line> line = this->line(caller.key);
        if (!line) {
            if (force || server_.era == MCPServer::Era::handshake) {
                line = begin(token, patience, stop);
                if (line) {
                    std::lock_guard guard(lock_);
                    lines_[caller.key] = *line;
                } else {
                    refused = true;
                }
            } else {
                line = Line{MCPServer::Era::modern, std::string(modernVersion), std::nullopt};
            }
        }
        if (!refused) {
            Reply answer = post(method, params, headers, token, *line, patience, cap, writes, stop);
            int status = answer.status;
            if (status >= 200 && status <= 299) {
                caller.confirm();
                auto message = reply(answer, answer.id);
                if (!message) unusable(writes);
                if (auto error = (*message)["error"]) std::rethrow_exception(problem(*error));
                if (auto result = (*message)["result"]) {
                    std::lock_guard guard(lock_);
                    lines_[caller.key] = *line;
                    return *result;
                }
                unusable(writes);
            } else if (status == 401) {
                refused = true;
            } else if (status == 400 || status == 404 || status == 405 || status == 406 || status == 426) {
                std::optional<JSON> error;
                if (auto message = reply(answer, std::nullopt)) error = (*message)["error"];
                if (line->era == MCPServer::Era::handshake || fellBack) {
                    if (line->era == MCPServer::Era::handshake && line->session && !restarted) {
                        drop(caller.key);
                        restarted = force = fellBack = true;
                    } else {
                        if (error) std::rethrow_exception(problem(*error));
                        if (status == 404) throw MCPProblem(MCPProblem::gone);
                        throw ConnectionError(ConnectionError::broken);
                    }
                } else {
                    bool speaksThisEra = false;
                    if (error) {
                        auto code = (*error)["code"] ? (*error)["code"]->text() : std::nullopt;
                        if (code == std::optional<std::string>("-32022") || code == std::optional<std::string>("-32020") ||
                            code == std::optional<std::string>("-32021")) {
                            if (auto data = (*error)["data"]) {
                                if (auto supported = (*data)["supported"]; supported && supported->asList()) {
                                    for (const auto& item : *supported->asList()) {
                                        if (item.text() == std::optional<std::string>(modernVersion)) speaksThisEra = true;
                                    }
                                }
                            }
                        }
                    }
                    if (speaksThisEra) throw ConnectionError(ConnectionError::broken);
                    drop(caller.key);
                    force = fellBack = true;
                }
            } else if (status == 403) {
                throw ConnectionError(ConnectionError::refused);
            } else if (status == 429) {
                throw ConnectionError(ConnectionError::busy);
            } else if (status >= 500) {
                if (writes) throw MCPProblem(MCPProblem::unsure);
                throw ConnectionError(ConnectionError::unreachable);
            } else if (status >= 400) {
                throw MCPProblem(MCPProblem::invalid);
            } else {
                throw ConnectionError(ConnectionError::broken);
            }
        }
        if (refused) {
            if (refusedToken) {
                caller.refuse(token);
                throw ConnectionError(ConnectionError::signInAgain);
            }
            refusedToken = token;
        }
        if (retries == 4) throw ConnectionError(ConnectionError::broken);
        ++retries;
        token = caller.token(refusedToken);
    }
}

MCPClient::Caller MCPClient::caller(const Account& account, const Patience& patience, std::stop_token stop) const {
    auto keeper = keeper_;
    return Caller{
        account.id(),
        [keeper, account, patience, stop](const std::optional<Secret>& refused) {
            return keeper->token(account, std::nullopt, patience, refused, stop);
        },
        [keeper, account](const Secret& token) { keeper->refused(token, account); },
        [keeper, account] { keeper->stillConnected(account); },
    };
}

// --- failures ---------------------------------------------------------------

std::exception_ptr MCPClient::problem(const JSON& error) {
    auto code = error["code"] ? error["code"]->text() : std::nullopt;
    if (code == std::optional<std::string>("-32601") || code == std::optional<std::string>("-32602")) {
        return std::make_exception_ptr(MCPProblem(MCPProblem::changed));
    }
    if (code == std::optional<std::string>("-32002")) return std::make_exception_ptr(MCPProblem(MCPProblem::gone));
    auto message = error["message"] ? error["message"]->text() : std::nullopt;
    return problem(std::optional<JSON>(error), message.value_or(""));
}

std::exception_ptr MCPClient::problem(const std::optional<JSON>& value, std::string_view text) {
    std::string code;
    if (value) {
        std::optional<JSON> inner = (*value)["error"] ? (*(*value)["error"])["code"] : std::nullopt;
        if (inner && inner->text()) {
            code = *inner->text();
        } else if (auto own = (*value)["code"]; own && own->text()) {
            code = *own->text();
        }
    }
    std::string said = platform::lowercased(code + " " + std::string(platform::prefixCharacters(text, 2000)));
    for (const auto& group : wordGroups()) {
        for (auto phrase : group.phrases) {
            if (!phrase.empty() && said.find(phrase) != std::string::npos) return group.failure();
        }
    }
    return std::make_exception_ptr(MCPProblem(MCPProblem::invalid));
}

// --- tools ------------------------------------------------------------------

std::string MCPClient::kindWord(const JSON& value) {
    switch (value.kind()) {
        case JSON::Kind::boolean: return "boolean";
        case JSON::Kind::number: return "number";
        case JSON::Kind::string: return "string";
        case JSON::Kind::list: return "array";
        case JSON::Kind::object: return "object";
        case JSON::Kind::null: return "null";
    }
    return "null";
}

std::optional<std::set<std::string>> MCPClient::kinds(const JSON& schema) {
    auto type = schema["type"];
    if (type && type->asString()) return std::set<std::string>{*type->asString()};
    if (type && type->asList()) {
        std::set<std::string> out;
        for (const auto& item : *type->asList()) {
            if (auto text = item.text()) out.insert(*text);
        }
        return out;
    }
    auto alternatives = schema["anyOf"] ? schema["anyOf"] : schema["oneOf"];
    if (alternatives && alternatives->asList()) {
        std::set<std::string> out;
        for (const auto& item : *alternatives->asList()) {
            auto inner = kinds(item);
            if (!inner) return std::nullopt;
            out.insert(inner->begin(), inner->end());
        }
        return out;
    }
    return std::nullopt;
}

std::optional<MCPTool> MCPClient::tool(const JSON& listed, const MCPServer::Use& use) {
    auto schema = listed["inputSchema"];
    if (!schema) return std::nullopt;
    auto type = (*schema)["type"];
    std::string typeText = type && type->asString() ? *type->asString() : "object";
    if (typeText != "object") return std::nullopt;
    auto properties = (*schema)["properties"];
    static const JSON::Object none;
    const JSON::Object& props = properties && properties->asObject() ? *properties->asObject() : none;

    MCPTool fitted;
    std::map<std::string, std::string> headers;
    for (const auto& [name, kind] : use.parameters()) {
        auto property = props.find(name);
        if (property == props.end()) continue;
        auto allowed = kinds(property->second);
        bool taken = !allowed || allowed->contains(kind) || (kind == "number" && allowed->contains("integer"));
        if (!taken) continue;
        fitted.takes.insert(name);
        if (auto mark = property->second["x-mcp-header"]) {
            auto text = mark->asString();
            if (!text || text->empty() || kind == "array" || kind == "object") return std::nullopt;
            for (unsigned char c : *text) {
                if (!(std::isalnum(c) && c < 0x80) && c != '-' && c != '_') return std::nullopt;
            }
            headers[name] = *text;
        }
    }
    if (auto required = (*schema)["required"]; required && required->asList()) {
        for (const auto& item : *required->asList()) {
            if (auto text = item.asString(); text && !fitted.takes.contains(*text)) return std::nullopt;
        }
    }
    for (const auto& [name, kind] : use.must) {
        if (!fitted.takes.contains(name)) return std::nullopt;
    }
    if (!headers.empty()) fitted.headers = std::move(headers);
    return fitted;
}

std::map<std::string, MCPTool> MCPClient::list(const Caller& caller, const Patience& patience,
                                                std::stop_token stop) {
    std::map<std::string, MCPTool> found;
    Params params;
    for (int page = 1;; ++page) {
        JSON result = ask("tools/list", params, {}, caller, patience, listCap, false, stop);
        auto tools = result["tools"];
        if (!tools || !tools->asList()) throw ConnectionError(ConnectionError::broken);
        for (const auto& item : *tools->asList()) {
            const auto* object = item.asObject();
            if (!object || object->empty()) continue;
            auto listedName = item["name"] ? item["name"]->text() : std::nullopt;
            if (!listedName) continue;
            const std::string* expected = nullptr;
            const MCPServer::Use* use = nullptr;
            for (const auto& [name, entry] : server_.tools) {
                if (name == *listedName ||
                    std::find(entry.also.begin(), entry.also.end(), *listedName) != entry.also.end()) {
                    expected = &name;
                    use = &entry;
                    break;
                }
            }
            if (!expected) continue;
            auto fitted = tool(item, *use);
            if (!fitted) continue;
            if (*listedName == *expected) {
                found[*expected] = std::move(*fitted);
            } else if (!found.contains(*expected)) {
                fitted->name = *listedName;
                found[*expected] = std::move(*fitted);
            }
        }
        auto next = result["nextCursor"] ? result["nextCursor"]->text() : std::nullopt;
        if (!next || next->empty() || page >= mostPages) return found;
        params = Params{{"cursor", JSON::string(*next)}};
    }
}

std::map<std::string, MCPTool> MCPClient::look(const Account& account, const Patience& patience, std::stop_token stop) {
    return list(caller(account, patience, stop), patience, stop);
}

std::map<std::string, MCPTool> MCPClient::look(const Secret& token, const Patience& patience, std::stop_token stop) {
    const Caller caller = bare(token);
    {
        std::lock_guard guard(lock_);
        kept(caller.key);
    }
    auto found = list(caller, patience, stop);
    std::lock_guard guard(lock_);
    kept(caller.key).tools = found;
    return found;
}

MCPClient::Kept& MCPClient::kept(const std::string& key) {
    auto [entry, made] = kept_.try_emplace(key);
    if (!made) return entry->second;
    entry->second.since = ++keptCount_;
    while (kept_.size() > mostKept) {
        auto oldest = std::min_element(kept_.begin(), kept_.end(),
                                       [](const auto& a, const auto& b) { return a.second.since < b.second.since; });
        lines_.erase(oldest->first);
        kept_.erase(oldest);
    }
    return entry->second;
}

bool MCPClient::adopt(const Account& account) {
    {
        std::lock_guard guard(lock_);
        if (kept_.empty()) return false;
    }
    // What was kept belongs to the token that made it: the account takes
    // only what its own access token, the one its sign-in stored, kept.
    const auto record = keeper_->book().record(account.subject);
    if (!record || !record->first.access) return false;
    const std::string key = bareKey(*record->first.access);
    std::optional<std::map<std::string, MCPTool>> fit;
    {
        std::lock_guard guard(lock_);
        const auto found = kept_.find(key);
        if (found == kept_.end()) return false;
        fit = std::move(found->second.tools);
        kept_.erase(found);
        if (const auto line = lines_.find(key); line != lines_.end()) {
            lines_.insert_or_assign(account.id(), line->second);
            lines_.erase(line);
        }
    }
    if (!fit) return false;
    keeper_->book().change(account.subject, [&fit](AccountRecord& record) { record.tools = *fit; });
    return true;
}

void MCPClient::forgetBare(const Secret& token) {
    const std::string key = bareKey(token);
    std::lock_guard guard(lock_);
    lines_.erase(key);
    kept_.erase(key);
}

void MCPClient::check(const Account& account, const Patience& patience, std::stop_token stop) {
    auto fit = look(account, patience, stop);
    keeper_->book().change(account.subject, [&fit](AccountRecord& record) { record.tools = fit; });
}

bool MCPClient::has(const std::string& name, const std::set<std::string>& parameters, const Account& account) const {
    try {
        auto record = keeper_->book().record(account.subject);
        if (!record || !record->first.tools) return false;
        auto entry = record->first.tools->find(name);
        if (entry == record->first.tools->end()) return false;
        for (const auto& parameter : parameters) {
            if (!entry->second.takes.contains(parameter)) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;  // an unreadable record has no usable fit
    }
}

MCPResult MCPClient::call(const std::string& name, const JSON::Object& arguments, const Account& account,
                          const Patience& patience, std::stop_token stop) {
    auto use = server_.tools.find(name);
    if (use == server_.tools.end()) throw MCPProblem(MCPProblem::changed);
    auto record = keeper_->book().record(account.subject);
    if (!record || !record->first.tools) throw MCPProblem(MCPProblem::changed);
    auto fitted = record->first.tools->find(name);
    if (fitted == record->first.tools->end()) throw MCPProblem(MCPProblem::changed);
    const MCPTool& tool = fitted->second;

    JSON::Object kept;
    for (const auto& [key, value] : arguments) {
        if (value.kind() == JSON::Kind::null) continue;
        auto kind = use->second.must.find(key);
        bool required = kind != use->second.must.end();
        if (!required) kind = use->second.may.find(key);
        if (kind == use->second.may.end()) throw MCPProblem(MCPProblem::invalid);
        if (kindWord(value) != kind->second) throw MCPProblem(MCPProblem::invalid);
        if (tool.takes.contains(key)) {
            kept.emplace(key, value);
        } else if (use->second.writes || required) {
            throw MCPProblem(MCPProblem::changed);
        }
    }
    for (const auto& [key, kind] : use->second.must) {
        if (!kept.contains(key)) throw MCPProblem(MCPProblem::invalid);
    }
    Headers headers;
    if (tool.headers) {
        for (const auto& [parameter, headerName] : *tool.headers) {
            if (auto value = kept.find(parameter); value != kept.end()) {
                headers["Mcp-Param-" + headerName] = header(value->second);
            }
        }
    }
    Params params{{"name", JSON::string(tool.name.value_or(name))}, {"arguments", JSON::object(std::move(kept))}};
    JSON answer = ask("tools/call", std::move(params), headers, caller(account, patience, stop), patience, callCap,
                      use->second.writes, stop);
    return result(answer);
}

std::string MCPClient::bareKey(const Secret& token) {
    // No account's key (provider, colon, subject) starts so.
    return "bare:" + platform::sha256Hex(token.value);
}

MCPClient::Caller MCPClient::bare(const Secret& token) {
    return Caller{
        bareKey(token),
        [token](const std::optional<Secret>& refused) {
            if (refused) throw ConnectionError(ConnectionError::signInAgain);
            return token;
        },
        [](const Secret&) {},
        [] {},
    };
}

MCPResult MCPClient::call(const std::string& name, const Secret& token, const Patience& patience,
                          std::stop_token stop, const JSON::Object& arguments, bool keep) {
    std::vector<std::string> names{name};
    if (auto use = server_.tools.find(name); use != server_.tools.end()) {
        names.insert(names.end(), use->second.also.begin(), use->second.also.end());
    }
    const Caller caller = bare(token);
    if (keep) {
        std::lock_guard guard(lock_);
        kept(caller.key);
    }
    struct Forget {
        MCPClient* client;
        const std::string& key;
        bool keep;
        ~Forget() {
            if (!keep) client->drop(key);
        }
    } forget{this, caller.key, keep};
    std::exception_ptr last;
    for (const auto& each : names) {
        try {
            Params params{{"name", JSON::string(each)}, {"arguments", JSON::object(arguments)}};
            return result(ask("tools/call", std::move(params), {}, caller, patience, callCap, false, stop));
        } catch (const MCPProblem& problem) {
            if (problem.value != MCPProblem::gone && problem.value != MCPProblem::invalid &&
                problem.value != MCPProblem::changed) {
                throw;
            }
            last = std::current_exception();
        }
    }
    std::rethrow_exception(last);
}

MCPResult MCPClient::result(const JSON& result) {
    if (auto kind = result["resultType"]; kind && kind->asString() && *kind->asString() != "complete") {
        throw MCPProblem(MCPProblem::invalid);
    }
    std::string text;
    bool first = true;
    if (auto content = result["content"]; content && content->asList()) {
        for (const auto& item : *content->asList()) {
            if (!item.asObject()) continue;
            auto type = item["type"];
            if (!type || type->asString() == nullptr || *type->asString() != "text") continue;
            auto piece = item["text"] ? item["text"]->text() : std::nullopt;
            if (!piece) continue;
            if (!first) text += '\n';
            text += *piece;
            first = false;
        }
    }
    std::optional<JSON> json = result["structuredContent"];
    if (!json) json = JSON::read(text);
    if (auto error = result["isError"]; error && error->isTrue()) std::rethrow_exception(problem(json, text));
    return MCPResult{std::move(json), std::move(text)};
}

}  // namespace velmoran
