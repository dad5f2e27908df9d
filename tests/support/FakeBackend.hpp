#pragma once
// The product's backend as the tests need it, on a plain local server: the
// account, skills kept in memory with opaque server times ("since" honoured),
// uploads answered with the stored skill or as a test scripts them, the
// voice pass, shares and the gallery. It records every request.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "VelmoranKit/Skills/Skill.hpp"
#include "tests/support/TlsServer.hpp"

namespace velmoran::testing {

class FakeBackend {
public:
    struct Seen {
        std::string method;
        std::string path;    // decoded
        std::string target;  // as sent, query included
        std::string authorization;
        std::string contentType;
        std::string body;
    };
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "application/json";
    };

    FakeBackend();
    ~FakeBackend();

    std::string base() const;
    int port() const { return server_.port(); }

    // The next requests are answered so, in order, whatever they ask.
    void force(Answer answer);
    // The next uploads are answered so, in order (the skill is not stored).
    void forcePut(Answer answer);
    // The upload with this number (from 1) waits until released, then fails.
    void holdPut(int number);
    void release();

    std::vector<Seen> seen() const;
    // Uploads that arrived, answered or not.
    int uploads() const;
    void clearSeen();
    // Uploads of this id that were stored.
    int stored(const std::string& id) const;
    std::vector<Skill> skills() const;
    // Stores a skill as if another device had uploaded it.
    void keep(const Skill& skill);

    // Runs as each upload arrives, before it is answered.
    std::function<void()> onPut;

    std::string expiresAt = "2027-02-01T09:30:00.250Z";
    // Answers of the sharing and gallery paths, as bodies.
    std::string shareBody, sharesBody, publicBody, galleryBody;

private:
    std::string page(const std::string& since);

    mutable std::mutex lock_;
    std::condition_variable released_;
    bool open_ = false;
    std::deque<Answer> forced_, forcedPuts_;
    std::vector<Seen> seen_;
    std::map<std::string, std::pair<Skill, long>> skills_;  // id to the copy and its server time
    std::map<std::string, int> stores_;
    long clock_ = 0;
    int puts_ = 0;
    int hold_ = 0;
    int passes_ = 0;
    // Last: stopped before the state its handlers use goes.
    LocalServer server_;
};

}  // namespace velmoran::testing
