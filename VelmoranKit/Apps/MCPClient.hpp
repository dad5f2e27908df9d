#pragma once
// The client of one remote MCP server over streamable HTTP, for every account
// of its provider: one protocol line per account (stateless requests of the
// modern era, or a session opened by the handshake), one request at a time
// with its token handling, era fallback, session restart and retries, and
// every failure classified as a ConnectionError or an MCPProblem.
//
// State (the lines, what sign-in look-ups kept and the id counter) sits under
// one mutex that is never held across a request, so two requests of one
// client run side by side and message ids never repeat within the client's
// life.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "VelmoranKit/Apps/JSON.hpp"
#include "VelmoranKit/Apps/MCPRecords.hpp"
#include "VelmoranKit/Apps/TokenKeeper.hpp"

namespace velmoran {

struct MCPResult {
    std::optional<JSON> json;
    std::string text;
};

class MCPClient {
public:
    struct Line {
        MCPServer::Era era = MCPServer::Era::modern;
        std::string version;
        std::optional<std::string> session;
        friend bool operator==(const Line&, const Line&) = default;
    };
    struct Reply {
        int status = 0;
        std::string body;
        bool stream = false;
        std::optional<std::string> session;
        std::int64_t id = 0;
    };
    using Params = JSON::Object;
    using Headers = std::map<std::string, std::string>;

    static constexpr std::string_view modernVersion = "2026-07-28";
    static constexpr std::string_view handshakeVersion = "2025-11-25";
    static constexpr std::size_t initializeCap = 300'000;
    static constexpr std::size_t initializedCap = 65'536;
    static constexpr std::size_t listCap = 3'000'000;
    static constexpr std::size_t callCap = 600'000;
    static constexpr int mostPages = 8;

    MCPClient(MCPServer server, std::shared_ptr<TokenKeeper> keeper);

    const MCPServer& server() const { return server_; }

    // The server's tools fitted to the expected ones, for an account.
    std::map<std::string, MCPTool> look(const Account& account, const Patience& patience, std::stop_token stop = {});
    // look(), then the fit stored in the account's record.
    void check(const Account& account, const Patience& patience, std::stop_token stop = {});
    // Whether the stored fit has the tool with all of these parameters.
    bool has(const std::string& name, const std::set<std::string>& parameters, const Account& account) const;
    // One tool call for an account, its arguments checked against the fit first.
    MCPResult call(const std::string& name, const JSON::Object& arguments, const Account& account,
                   const Patience& patience, std::stop_token stop = {});
    // One tool call with a bare access token, before any account exists.
    // With `keep`, the line it went on stays for the token's next call and
    // for adopt(); otherwise it goes with the call.
    MCPResult call(const std::string& name, const Secret& token, const Patience& patience, std::stop_token stop = {},
                   const JSON::Object& arguments = {}, bool keep = false);
    // The server's tools fitted, listed with a bare access token; the fit and
    // the line stay for adopt().
    std::map<std::string, MCPTool> look(const Secret& token, const Patience& patience, std::stop_token stop = {});
    // The account a bare token turned out to be takes on what that token's
    // calls kept: their line, and the fit they listed, stored as check()
    // stores it. Only what the account's own access token kept is taken, so
    // sign-ins running at once on one client never hand one account another's
    // session or tools. True when a fit was stored, so that no second listing
    // is needed.
    bool adopt(const Account& account);
    // Drops what a bare token's calls kept.
    void forgetBare(const Secret& token);

    // The line of a caller key, or the one a bare token's calls kept, if any
    // (for tests and diagnostics).
    std::optional<Line> line(const std::string& key) const;
    std::optional<Line> line(const Secret& token) const;
    std::int64_t lastId() const;

    // --- pure pieces of the wire protocol ----------------------------------
    static const JSON& who();
    // The JSON-RPC message answering request `id` (any answer without one).
    static std::optional<JSON> reply(const Reply& reply, std::optional<std::int64_t> id);
    // The first event of a stream that answers `id`.
    static std::optional<JSON> event(std::string_view bytes, std::optional<std::int64_t> id);
    // A value as an HTTP header's text, encoded when it cannot go as it is.
    static std::string header(const JSON& value);
    // A JSON-RPC error object as a failure.
    static std::exception_ptr problem(const JSON& error);
    // A failure judged by the words of a code and a text.
    static std::exception_ptr problem(const std::optional<JSON>& value, std::string_view text);
    // A "tools/call" result; throws for an error result.
    static MCPResult result(const JSON& result);
    // A listed tool fitted to what the program expects, or none.
    static std::optional<MCPTool> tool(const JSON& listed, const MCPServer::Use& use);
    // The kind words a property schema allows; none when it does not say.
    static std::optional<std::set<std::string>> kinds(const JSON& schema);
    static std::string kindWord(const JSON& value);

    // event() as the network layer's early-stop test: fed all bytes so far at
    // each call, it keeps its place, so a whole stream costs linear time.
    class EventScan {
    public:
        explicit EventScan(std::optional<std::int64_t> id) : id_(id) {}
        std::optional<JSON> feed(std::string_view bytes);

    private:
        bool test(const std::string& text);
        std::optional<std::int64_t> id_;
        std::size_t done_ = 0;
        bool skipLF_ = false;
        std::string data_;
        bool hasData_ = false;
        std::optional<JSON> found_;
    };

private:
    struct Caller {
        std::string key;
        std::function<Secret(const std::optional<Secret>&)> token;
        std::function<void(const Secret&)> refuse;
        std::function<void()> confirm;
    };

    // What a bare token's calls keep for its account, until it adopts them.
    struct Kept {
        std::uint64_t since = 0;
        std::optional<std::map<std::string, MCPTool>> tools;
    };
    // Look-ups whose sign-in went no further are let go beyond this many.
    static constexpr std::size_t mostKept = 8;

    Caller caller(const Account& account, const Patience& patience, std::stop_token stop) const;
    static Caller bare(const Secret& token);
    // The caller key of a bare token's requests: a digest of the token, so
    // that the token itself is held nowhere but in its own requests.
    static std::string bareKey(const Secret& token);
    // The entry of a bare key, made if need be; lock_ must be held.
    Kept& kept(const std::string& key);
    std::map<std::string, MCPTool> list(const Caller& caller, const Patience& patience, std::stop_token stop);
    JSON ask(const std::string& method, Params params, const Headers& headers, const Caller& caller,
             const Patience& patience, std::size_t cap, bool writes, std::stop_token stop);
    std::optional<Line> begin(const Secret& token, const Patience& patience, std::stop_token stop);
    Reply post(const std::string& method, Params params, const Headers& headers, const Secret& token,
               const Line& line, const Patience& patience, std::size_t cap, bool writes, std::stop_token stop);
    void drop(const std::string& key);

    MCPServer server_;
    std::shared_ptr<TokenKeeper> keeper_;
    mutable std::mutex lock_;
    std::map<std::string, Line> lines_;
    std::int64_t number_ = 0;
    // By bare key; their lines are in lines_ under the same key.
    std::map<std::string, Kept> kept_;
    std::uint64_t keptCount_ = 0;
};

}  // namespace velmoran
