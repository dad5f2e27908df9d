// The action desk across real processes: each child is this test executable
// again, running one desk over the test's home with a performer that makes
// items on a fake service over TLS on 127.0.0.1. Children read the wall time
// from a file the test moves, so nobody waits 20 s; some are killed (-9) in
// the middle of an action, by themselves or by the service.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include "Platform/Foundation/Json.hpp"
#include <optional>
#include <string>

#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Network/Http.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "VelmoranKit/Doing/ActionDesk.hpp"
#include "tests/support/SelfProcess.hpp"
#include "tests/support/TempHome.hpp"
#include "tests/support/TlsCertificates.hpp"
#include "tests/support/TlsServer.hpp"
#include "tests/support/Waiting.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using platform::Date;
using testing::childSetting;

constexpr const char* idA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr double start = 800000000;
constexpr const char* roleVariable = "VELMORAN_TEST_ROLE";

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- the child's side ----------------------------------------------------------

Date clockOf(const std::filesystem::path& home) { return Date{std::stod(contents(home / "clock"))}; }

ActionKind itemKind() {
    return ActionKind{"service.item", "service",
                      ActionWords{"Add", "Adding", "Added", "Taken out", "It may have been added. Look first."}, 600};
}

void dieAt(const char* step) {
    if (childSetting("VELMORAN_TEST_DIE") == step) ::raise(SIGKILL);
}

// Makes one item per proposal on the fake service.
class ServicePerformer : public ActionPerformer {
public:
    ServicePerformer(std::filesystem::path home, int port, const std::string& authority)
        : home_(std::move(home)), base_("https://127.0.0.1:" + std::to_string(port)), session_([&] {
              platform::Http::Configuration configuration;
              configuration.extraAuthorities = authority;
              configuration.idleTimeout = 20s;
              return configuration;
          }()) {}

    const ActionKind& kind() const override { return kind_; }
    std::optional<ActionAsk> reads(const AskedDraft&) const override { return std::nullopt; }
    Proposal propose(const ActionAsk&, const ActionContext&, std::stop_token) override { return {}; }

    ActionReceipt perform(const Proposal& proposal, std::stop_token token) override {
        dieAt("perform");
        std::pair<int, std::string> answer;
        try {
            answer = send("POST", "/items?proposal=" + proposal.id, token);
        } catch (const platform::Http::Error&) {
            // It may have reached the service.
            throw ActionError::unknown(kind_.words.unknown);
        }
        if (answer.first != 200) throw ActionError::refused("The service said no.");
        dieAt("answered");
        return receipt(proposal, json::parse(answer.second).at("item").get<int>());
    }

    std::optional<ActionReceipt> alreadyDone(const Proposal& proposal, Date since, std::stop_token token) override {
        const auto answer = send("GET", "/items?proposal=" + proposal.id + "&since=" + std::to_string(since.secondsSince2001), token);
        if (answer.first != 200) throw ActionError::refused("The service cannot tell.");
        const json found = json::parse(answer.second);
        if (!found.contains("item")) return std::nullopt;
        return receipt(proposal, found["item"].get<int>());
    }

    void undo(const ActionReceipt& receipt, std::stop_token token) override {
        const auto answer = send("DELETE", "/items/" + receipt.token, token);
        // Gone already (an earlier undo that lost its answer): taken back.
        if (answer.first != 200 && answer.first != 404) throw ActionError::refused("The service kept it.");
        dieAt("deleted");
    }

private:
    ActionReceipt receipt(const Proposal& proposal, int item) const {
        return ActionReceipt(proposal.id, kind_.id, "service", std::to_string(item), proposal.text("title"),
                             std::nullopt, clockOf(home_));
    }

    std::pair<int, std::string> send(const std::string& method, const std::string& path, std::stop_token token) {
        platform::Http::Request request;
        request.url = base_ + path;
        request.method = method;
        request.headers = {{"X-Pid", std::to_string(::getpid())}};
        std::string body;
        platform::Http::Handlers handlers;
        handlers.data = [&](std::string_view chunk) {
            body.append(chunk);
            return true;
        };
        const auto response = session_.send(request, handlers, token);
        return {response.status, body};
    }

    ActionKind kind_ = itemKind();
    std::filesystem::path home_;
    std::string base_;
    platform::Http::Session session_;
};

Proposal itemProposal() {
    Proposal p;
    p.id = idA;
    p.kind = "service.item";
    p.app = "service";
    p.fields = {{"title", Proposal::Text{"Lunch with Mina"}, true, false, false, std::nullopt}};
    p.madeAt = Date{start};
    return p;
}

// What a child answered, for the test to read.
void report(const std::filesystem::path& home, const json& outcome) {
    platform::AtomicFile::write(home / ("outcome-" + childSetting("VELMORAN_TEST_NAME")), outcome.dump());
}

TEST(ActionProcessChild, usesTheDesk) {
    const std::string role = childSetting(roleVariable);
    if (role.empty()) GTEST_SKIP() << "run by ActionProcesses";
    const std::filesystem::path home = childSetting("VELMORAN_HOME");
    auto performer = std::make_shared<ServicePerformer>(home, std::stoi(childSetting("VELMORAN_TEST_PORT")),
                                                        childSetting("VELMORAN_TEST_AUTHORITY"));
    ActionDesk desk({performer}, ActionLedger::shared(), [home] { return clockOf(home); },
                    platform::Clock::system(), 50ms);
    json outcome;
    try {
        if (role == "confirm") {
            dieAt("confirm");
            const ActionReceipt receipt = desk.confirm(itemProposal());
            dieAt("done");
            outcome = {{"receipt", receipt}};
        } else if (role == "undo") {
            const ActionReceipt receipt = json::parse(contents(home / "receipt.json")).get<ActionReceipt>();
            desk.undo(receipt);
            outcome = {{"undone", true}};
        } else if (role == "settle") {
            outcome = {{"settled", desk.settle().size()}};
        }
    } catch (const ActionError& error) {
        outcome = {{"error", error.kind == ActionError::Case::unknown ? "unknown" : "refused"},
                   {"message", error.message}};
    }
    report(home, outcome);
}

// --- the test's side -----------------------------------------------------------

// One item per request; it can hold its answer, drop the connection or kill
// the asking process after making an item or deleting one.
class FakeService {
public:
    enum class After { answer, hold, drop, kill };

    FakeService() : server_(&certificates_) {
        server_.routes().Post("/items", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            const int item = ++made_;
            items_[item] = {request.get_param_value("proposal"), now()};
            const After after = afterMaking;
            afterMaking = After::answer;
            if (after == After::kill) killAsker(request);
            if (after == After::hold) {
                holding_ = true;
                changed_.notify_all();
                changed_.wait(lock, [&] { return released_; });
            }
            if (after == After::drop) {
                response.set_content_provider(
                    100, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                return;
            }
            response.set_content(json{{"item", item}}.dump(), "application/json");
        });
        server_.routes().Get("/items", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            const std::string proposal = request.get_param_value("proposal");
            const double since = std::stod(request.get_param_value("since"));
            json answer = json::object();
            for (const auto& [item, made] : items_)
                if (made.first == proposal && made.second >= since) answer["item"] = item;
            response.set_content(answer.dump(), "application/json");
        });
        server_.routes().Delete(R"(/items/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            const int item = std::stoi(request.matches[1]);
            if (item < 1 || item > made_) ++strayDeletes_;
            response.status = items_.erase(item) ? 200 : 404;
            if (killAfterDeleting) {
                killAfterDeleting = false;
                killAsker(request);
            }
        });
        server_.start();
    }
    ~FakeService() { release(); }

    std::function<double()> now;
    After afterMaking = After::answer;
    bool killAfterDeleting = false;

    int port() const { return server_.port(); }
    std::string authority() const { return certificates_.authorityFile().string(); }
    int made() {
        std::lock_guard lock(mutex_);
        return made_;
    }
    int live() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(items_.size());
    }
    int strayDeletes() {
        std::lock_guard lock(mutex_);
        return strayDeletes_;
    }
    bool holding() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return holding_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static void killAsker(const httplib::Request& request) {
        const pid_t pid = std::stoi(request.get_header_value("X-Pid"));
        if (pid > 0 && pid != ::getpid()) ::kill(pid, SIGKILL);
    }

    testing::TlsCertificates certificates_;
    testing::LocalServer server_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int made_ = 0;
    int strayDeletes_ = 0;
    std::map<int, std::pair<std::string, double>> items_;
    bool holding_ = false;
    bool released_ = false;
};

struct Processes {
    testing::TempHome home;
    FakeService service;
    int started = 0;

    Processes() {
        service.now = [this] { return clock().secondsSince2001; };
        at(0);
    }
    Date clock() const { return clockOf(home.path()); }
    void at(double seconds) {
        platform::AtomicFile::write(home.path() / "clock", std::to_string(start + seconds));
    }
    // A child in a role; `die` names the step where it kills itself.
    std::unique_ptr<testing::SelfProcess> child(const std::string& role, const std::string& name,
                                                const std::string& die = "") {
        return std::make_unique<testing::SelfProcess>(
            "ActionProcessChild.usesTheDesk",
            std::map<std::string, std::string>{{roleVariable, role},
                                               {"VELMORAN_TEST_NAME", name},
                                               {"VELMORAN_TEST_DIE", die},
                                               {"VELMORAN_HOME", home.path().string()},
                                               {"VELMORAN_TEST_PORT", std::to_string(service.port())},
                                               {"VELMORAN_TEST_AUTHORITY", service.authority()}});
    }
    // Runs a child to its end and gives what it answered (null when it died).
    json run(const std::string& role, const std::string& name, const std::string& die = "") {
        auto process = child(role, name, die);
        const int status = process->wait();
        return outcome(name, status);
    }
    json outcome(const std::string& name, int status) {
        const auto file = home.path() / ("outcome-" + name);
        if (status != 0 || !std::filesystem::exists(file)) return nullptr;
        return json::parse(contents(file));
    }
    std::vector<ActionLedger::Entry> ledger() {
        const auto file = home.path() / "group.app.velmoran" / "actions.json";
        // Whole: it parses and decodes.
        return json::parse(contents(file)).get<std::vector<ActionLedger::Entry>>();
    }
    void keepReceipt(const json& outcome) {
        platform::AtomicFile::write(home.path() / "receipt.json", outcome.at("receipt").dump());
    }
};

std::string answerOf(const json& outcome) {
    if (outcome.is_null()) return "died";
    if (outcome.contains("receipt")) return "receipt " + outcome["receipt"]["token"].get<std::string>();
    if (outcome.contains("error")) return outcome["error"].get<std::string>();
    return outcome.dump();
}

TEST(ActionProcesses, twoConfirmAtOnceAndOneItemIsMade) {
    Processes p;
    auto first = p.child("confirm", "first");
    auto second = p.child("confirm", "second");
    const int firstStatus = first->wait();
    const int secondStatus = second->wait();
    const std::string a = answerOf(p.outcome("first", firstStatus));
    const std::string b = answerOf(p.outcome("second", secondStatus));
    EXPECT_EQ(p.service.made(), 1);
    EXPECT_TRUE((a == "receipt 1" && (b == "receipt 1" || b == "unknown")) ||
                (b == "receipt 1" && (a == "receipt 1" || a == "unknown")))
        << a << " / " << b;
    EXPECT_EQ(p.ledger().at(0).state, ActionLedger::Entry::State::done);
}

TEST(ActionProcesses, killedAtEachStepTheNextConfirmationMakesNoSecondItem) {
    struct Case {
        const char* die;  // where the first process is killed
        FakeService::After service;
        const char* soon;  // what a second process hears 5 s later
    };
    const Case cases[] = {
        {"confirm", FakeService::After::answer, "receipt 1"},  // before its note
        {"perform", FakeService::After::answer, "unknown"},   // after its note
        {"", FakeService::After::kill, "unknown"},            // the item made, the answer not arrived
        {"", FakeService::After::drop, "unknown"},            // the connection dropped after making it
        {"answered", FakeService::After::answer, "unknown"},  // answered, done not noted
        {"done", FakeService::After::answer, "receipt 1"},    // after done
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.die) + "/" + std::to_string(static_cast<int>(c.service));
        Processes p;
        p.service.afterMaking = c.service;
        const json first = p.run("confirm", "first", c.die);
        if (c.service == FakeService::After::drop) {
            EXPECT_EQ(answerOf(first), "unknown") << name;
        } else {
            EXPECT_TRUE(first.is_null()) << name;
        }
        p.at(5);
        EXPECT_EQ(answerOf(p.run("confirm", "soon")), c.soon) << name;
        p.at(21);
        const json later = p.run("confirm", "later");
        EXPECT_EQ(answerOf(later), "receipt 1") << name;
        EXPECT_EQ(p.service.made(), 1) << name;
        const auto entries = p.ledger();
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0].state, ActionLedger::Entry::State::done) << name;
        EXPECT_EQ(entries[0].receipt->token, "1") << name;
    }
}

TEST(ActionProcesses, aPerformHeldPast20SecondsIsNeitherRepeatedNorSettled) {
    Processes p;
    p.service.afterMaking = FakeService::After::hold;
    auto first = p.child("confirm", "first");
    ASSERT_TRUE(p.service.holding());
    p.at(30);
    // The running attempt shows it is alive.
    ASSERT_TRUE(testing::eventually([&] {
        const auto entries = p.ledger();
        return entries.size() == 1 && entries[0].renewed && entries[0].renewed->secondsSince2001 >= start + 30;
    }));
    EXPECT_EQ(answerOf(p.run("confirm", "second")), "unknown");
    EXPECT_EQ(p.run("settle", "third"), json({{"settled", 0}}));
    p.service.release();
    EXPECT_EQ(first->wait(), 0);
    EXPECT_EQ(answerOf(p.outcome("first", 0)), "receipt 1");
    EXPECT_EQ(p.service.made(), 1);
    EXPECT_EQ(p.ledger().at(0).state, ActionLedger::Entry::State::done);
    EXPECT_EQ(p.ledger().at(0).at.secondsSince2001, start + 30);
}

TEST(ActionProcesses, undoKilledAfterTheDeleteIsTakenBackOnce) {
    Processes p;
    const json done = p.run("confirm", "first");
    ASSERT_EQ(answerOf(done), "receipt 1");
    p.keepReceipt(done);
    p.at(10);
    p.service.killAfterDeleting = true;
    EXPECT_TRUE(p.run("undo", "killed").is_null());
    EXPECT_EQ(p.service.live(), 0);
    EXPECT_EQ(p.ledger().at(0).state, ActionLedger::Entry::State::done);
    EXPECT_EQ(p.run("undo", "again"), json({{"undone", true}}));
    EXPECT_EQ(p.ledger().at(0).state, ActionLedger::Entry::State::undone);
    p.at(11);
    EXPECT_EQ(answerOf(p.run("confirm", "after")), "refused");
    EXPECT_EQ(p.service.made(), 1);
    EXPECT_EQ(p.service.strayDeletes(), 0);
}

TEST(ActionProcesses, twoUndoAtOnce) {
    Processes p;
    const json done = p.run("confirm", "first");
    ASSERT_EQ(answerOf(done), "receipt 1");
    p.keepReceipt(done);
    auto a = p.child("undo", "a");
    auto b = p.child("undo", "b");
    const int aStatus = a->wait();
    const int bStatus = b->wait();
    EXPECT_EQ(p.outcome("a", aStatus), json({{"undone", true}}));
    EXPECT_EQ(p.outcome("b", bStatus), json({{"undone", true}}));
    EXPECT_EQ(p.service.live(), 0);
    EXPECT_EQ(p.service.strayDeletes(), 0);
    EXPECT_EQ(p.ledger().at(0).state, ActionLedger::Entry::State::undone);
}

}  // namespace
}  // namespace velmoran
