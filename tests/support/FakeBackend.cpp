#include "tests/support/FakeBackend.hpp"

#include "Platform/Foundation/Json.hpp"

namespace velmoran::testing {

using nlohmann::json;

namespace {

// Server times are opaque to the client: these hold characters its
// encoding must escape, and a letter it must not.
std::string serverTime(long clock) { return "T+" + std::to_string(clock) + ":é .x"; }

// Reads the number after "T+"; std::stol stops at the first non-digit, so "T+7:é .x" gives 7. Text
// without "T+" or without a number gives -1, the same as no since at all.
long clockOf(const std::string& since) {
    if (since.rfind("T+", 0) != 0) return -1;
    try {
        return std::stol(since.substr(2));
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

FakeBackend::FakeBackend() {
    auto& routes = server_.routes();
    // A forced answer takes the place of the route's (its body unread);
    // every other request is seen once its body is in.
    const auto see = [this](const httplib::Request& req) {
        seen_.push_back({req.method, req.path, req.target, req.get_header_value("Authorization"),
                         req.get_header_value("Content-Type"), req.body});
    };
    routes.set_pre_routing_handler([this, see](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard guard(lock_);
        // With nothing forced, the request goes on to its route.
        if (forced_.empty()) return httplib::Server::HandlerResponse::Unhandled;
        see(req);
        auto answer = forced_.front();
        forced_.pop_front();
        res.status = answer.status;
        // The X-Forced header marks the reply so that the post-routing handler does not log the
        // same request a second time.
        res.set_header("X-Forced", "1");
        res.set_content(answer.body, answer.type);
        return httplib::Server::HandlerResponse::Handled;
    });
    routes.set_post_routing_handler([this, see](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard guard(lock_);
        if (!res.has_header("X-Forced")) see(req);
    });
    routes.Get("/v1/me", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"id":"acct-1","email":"pat@example.test","createdAt":"2026-01-01 08:00 +09:00"})",
                        "application/json");
    });
    routes.Delete("/v1/me", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    routes.Get("/v1/skills", [this](const httplib::Request& req, httplib::Response& res) {
        res.set_content(page(req.has_param("since") ? req.get_param_value("since") : ""), "application/json");
    });
    routes.Put(R"(/v1/skills/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        // onPut is called before lock_ is taken, so it does not hold up other handlers.
        if (onPut) onPut();
        std::unique_lock guard(lock_);
        // Every PUT is counted, including held and forced ones, so uploads() counts attempts
        // rather than stored skills.
        const int number = ++puts_;
        // The PUT whose number equals hold_ blocks on released_ until release() sets open_, then
        // fails with 503. The wait gives up lock_ meanwhile, so other requests are still served.
        // For example, holdPut(2) lets the first PUT through and parks the second.
        if (number == hold_) {
            released_.wait(guard, [this] { return open_; });
            res.status = 503;
            return;
        }
        if (!forcedPuts_.empty()) {
            auto answer = forcedPuts_.front();
            forcedPuts_.pop_front();
            res.status = answer.status;
            res.set_content(answer.body, answer.type);
            return;
        }
        Skill skill;
        try {
            skill = json::parse(req.body).get<Skill>();
        } catch (const std::exception&) {
            res.status = 400;
            res.set_content(R"({"error":{"code":"bad","message":"not a skill"}})", "application/json");
            return;
        }
        // Each store takes the next clock value, so uploading the same id again moves it past an
        // earlier since. stores_ counts how many times each id has been stored.
        skills_[skill.id] = {skill, ++clock_};
        ++stores_[skill.id];
        res.set_content(json{{"skill", skill}}.dump(), "application/json");
    });
    routes.Post("/v1/voice/pass", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard guard(lock_);
        // The pass counter grows with each request, so successive passes differ.
        res.set_content(json{{"pass", "vp-" + std::to_string(++passes_) + "-fresh"}, {"expiresAt", expiresAt}}.dump(),
                        "application/json");
    });
    routes.Delete("/v1/voice/pass", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // Builds a handler that serves, under lock_, whichever string member body points to, so a test
    // can change that body between requests.
    const auto canned = [this](std::string FakeBackend::*body) {
        return [this, body](const httplib::Request&, httplib::Response& res) {
            std::lock_guard guard(lock_);
            res.set_content(this->*body, "application/json");
        };
    };
    routes.Post("/v1/shares", canned(&FakeBackend::shareBody));
    routes.Get("/v1/shares", canned(&FakeBackend::sharesBody));
    routes.Get(R"(/v1/shares/(.+))", canned(&FakeBackend::publicBody));
    routes.Delete(R"(/v1/shares/(.+))", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // Import and report requests get a reply with no content.
    routes.Post(R"(/v1/shares/([^/]+)/(import|report))", [](const httplib::Request&, httplib::Response&) {});
    routes.Get("/v1/gallery", canned(&FakeBackend::galleryBody));
    server_.start();
}

// release() frees any PUT still waiting on released_ before the server is torn down.
FakeBackend::~FakeBackend() { release(); }

std::string FakeBackend::base() const { return "http://127.0.0.1:" + std::to_string(server_.port()) + "/"; }

std::string FakeBackend::page(const std::string& since) {
    std::lock_guard guard(lock_);
    const long after = since.empty() ? -1 : clockOf(since);
    json skills = json::array();
    for (const auto& [id, held] : skills_) {
        // Lists only skills whose stored clock is above after; with since empty, after is -1.
        if (held.second > after) skills.push_back(held.first);
    }
    // serverTime carries the clock after the last store, which the client sends back as since to
    // get only later changes.
    return json{{"skills", skills}, {"serverTime", serverTime(clock_)}}.dump();
}

void FakeBackend::force(Answer answer) {
    std::lock_guard guard(lock_);
    forced_.push_back(std::move(answer));
}

void FakeBackend::forcePut(Answer answer) {
    std::lock_guard guard(lock_);
    forcedPuts_.push_back(std::move(answer));
}

void FakeBackend::holdPut(int number) {
    std::lock_guard guard(lock_);
    hold_ = number;
}

void FakeBackend::release() {
    {
        std::lock_guard guard(lock_);
        open_ = true;
    }
    released_.notify_all();
}

std::vector<FakeBackend::Seen> FakeBackend::seen() const {
    std::lock_guard guard(lock_);
    return seen_;
}

int FakeBackend::uploads() const {
    std::lock_guard guard(lock_);
    return puts_;
}

void FakeBackend::clearSeen() {
    std::lock_guard guard(lock_);
    seen_.clear();
}

int FakeBackend::stored(const std::string& id) const {
    std::lock_guard guard(lock_);
    auto found = stores_.find(id);
    return found == stores_.end() ? 0 : found->second;
}

std::vector<Skill> FakeBackend::skills() const {
    std::lock_guard guard(lock_);
    std::vector<Skill> out;
    for (const auto& [id, held] : skills_) out.push_back(held.first);
    return out;
}

void FakeBackend::keep(const Skill& skill) {
    std::lock_guard guard(lock_);
    skills_[skill.id] = {skill, ++clock_};
}

}  // namespace velmoran::testing
