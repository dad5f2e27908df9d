/*
 * Tests the helper's line-based JSON pipe. Pipe::parseLine accepts one strict JSON object per
 * line, LineReader splits a descriptor's bytes into lines under a length limit, and Pipe::read
 * joins the two. Pipe::encode and Pipe::say write compact one-line messages carrying a "type"
 * through a queued writer, and Commands dispatches objects by type and reads typed fields. Writing
 * tests redirect Pipe's process-wide output with setOutput and read it on another thread; they
 * must flush before restoring the previous output and closing the pipe. The last section runs the
 * helper as a separate process and checks its ready message and exit status.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include "Platform/Foundation/Json.hpp"

#include "VelmoranHelper/Commands.hpp"
#include "VelmoranHelper/Pipe.hpp"
#include "tests/support/HelperProcess.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran::helper {
namespace {

using nlohmann::json;
using testing::HelperProcess;

// Wraps 1 in depth objects, so nested(2) gives {"a":{"a":1}}; depth counts the enclosing objects
// and is used to probe Pipe::maxDepth from both sides.
std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    text += "1";
    for (int i = 0; i < depth; ++i) text += "}";
    return text;
}

// --- Reading -----------------------------------------------------------------

struct LineCase {
    std::string name;
    std::string line;
    bool accepted;
};

TEST(PipeParseLine, AcceptsOnlyWholeObjects) {
    // Rejected lines break one rule each: a single whole object, strict JSON with no comments or
    // single quotes, valid UTF-8 with no lone surrogates, finite numbers, and nesting within
    // maxDepth. The last case hides 5000 brackets, an escaped quote and braces inside one string,
    // showing that depth counts structure only.
    const std::vector<LineCase> cases = {
        {"object", R"({"type":"run","skill":"polish"})", true},
        {"spaces around", " \t{\"type\" : \"x\"} ", true},
        {"empty object", "{}", true},
        {"empty line", "", false},
        {"only spaces", "   ", false},
        {"array", R"([{"type":"quit"}])", false},
        {"number", "42", false},
        {"string", R"("quit")", false},
        {"null", "null", false},
        {"cut off", R"({"type":"quit")", false},
        {"two objects", R"({"type":"quit"} {})", false},
        {"trailing garbage", R"({"type":"quit"}x)", false},
        {"invalid UTF-8 in a string", "{\"type\":\"quit\",\"t\":\"\xff\xfe\"}", false},
        {"invalid UTF-8 outside", "\xef\xbf{}", false},
        {"encoded surrogate", "{\"t\":\"\xed\xa0\x80\"}", false},
        {"lone escaped surrogate", R"({"t":"\ud800"})", false},
        {"number out of range", R"({"type":"quit","n":1e400})", false},
        {"comment", R"({"type":"quit"} // bye)", false},
        {"single quotes", "{'type':'quit'}", false},
        {"as deep as allowed", nested(Pipe::maxDepth), true},
        {"one too deep", nested(Pipe::maxDepth + 1), false},
        {"brackets inside a string", "{\"t\":\"" + std::string(5000, '[') + "\\\"{{\"}", true},
    };
    for (const auto& c : cases) {
        // The case name is printed on failure.
        EXPECT_EQ(Pipe::parseLine(c.line).has_value(), c.accepted) << c.name;
    }
    // An accepted line parses to the same value as the json built in place.
    EXPECT_EQ(*Pipe::parseLine(R"({"type":"run","n":3,"s":"a/b"})"),
              (json{{"type", "run"}, {"n", 3}, {"s", "a/b"}}));
}

TEST(PipeParseLine, SurvivesVeryDeepNesting) {
    // Far beyond maxDepth, both an unclosed run of brackets and a closed nested object must come
    // back empty instead of bringing the test process down.
    EXPECT_FALSE(Pipe::parseLine(std::string(100000, '[')).has_value());
    EXPECT_FALSE(Pipe::parseLine(nested(100000)).has_value());
}

class LineReaderTest : public ::testing::Test {
protected:
    // fds_[0] is the read end and fds_[1] the write end.
    void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
    void TearDown() override {
        // fds_[1] is -1 once feed() has handed the write end to its thread, which closes it
        // itself.
        if (fds_[1] >= 0) ::close(fds_[1]);
        ::close(fds_[0]);
    }
    // Writes all of `bytes` from another thread (they may exceed the pipe's
    // buffer) and closes the writing end.
    std::thread feed(std::string bytes) {
        const int fd = fds_[1];
        // Ownership of the write end moves to the thread, and its close gives the reader
        // end-of-file after the last byte.
        fds_[1] = -1;
        return std::thread([fd, bytes = std::move(bytes)] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                // A write may be partial, so the loop resumes from done and stops on an error or a
                // zero return.
                const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
    }
    std::vector<std::string> readAll(std::size_t limit) {
        LineReader reader(fds_[0], limit);
        std::vector<std::string> lines;
        while (auto line = reader.next()) lines.push_back(*line);
        return lines;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(LineReaderTest, SplitsLinesAndStripsEndings) {
    // Traced: "a\r\n" gives "a", "b\n" gives "b", "\n" gives "", "\rc\r\n" gives "\rc" because
    // only a \r just before \n is stripped, "\r\n" gives "", and "last" comes back at end of input
    // without any ending.
    auto writer = feed("a\r\nb\n\n\rc\r\n\r\nlast");
    EXPECT_EQ(readAll(LineReader::defaultLimit),
              (std::vector<std::string>{"a", "b", "", "\rc", "", "last"}));
    writer.join();
}

TEST_F(LineReaderTest, SkipsLinesOverTheLimitWhole) {
    // Long enough to span several reads, so the skip carries across them.
    const std::string huge(300000, 'x');
    // Each over-limit line is dropped whole, not cut short, and reading resumes at the next line;
    // the last huge line has no newline and is dropped too.
    auto writer = feed("short\n" + huge + "\nafter\n" + huge);
    EXPECT_EQ(readAll(1000), (std::vector<std::string>{"short", "after"}));
    writer.join();
}

TEST_F(LineReaderTest, KeepsLongLinesUnderTheLimit) {
    // Three million characters must fit under defaultLimit and come back unchanged.
    const std::string big(3'000'000, 'y');
    auto writer = feed(big + "\n{}\n");
    const auto lines = readAll(LineReader::defaultLimit);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], big);
    EXPECT_EQ(lines[1], "{}");
    writer.join();
}

TEST_F(LineReaderTest, ReadPassesOnlyCommandObjects) {
    // "[]" is not an object, and "{\"type\":" is cut off by the newline, as is "garbage"; the last
    // object has no newline yet is still delivered.
    auto writer = feed("[]\n{\"type\":\"a\"}\n{\"type\":\ngarbage\n{\"type\":\"b\"}");
    std::vector<json> got;
    Pipe::read(fds_[0], [&](json command) { got.push_back(std::move(command)); });
    EXPECT_EQ(got, (std::vector<json>{{{"type", "a"}}, {{"type", "b"}}}));
    writer.join();
}

// --- Writing -----------------------------------------------------------------

TEST(PipeEncode, WritesCompactLinesWithTheMessageType) {
    // encode returns an optional line, empty when the value cannot be written.
    const auto line = Pipe::encode("run", {{"event", "partial"}, {"text", "a/b\nc"}, {"run", 2}});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->back(), '\n');
    // The newline inside the text is escaped, so the only raw newline ends the line.
    EXPECT_EQ(line->find('\n'), line->size() - 1) << "a newline inside text must be escaped";
    EXPECT_NE(line->find(R"("text":"a/b\nc")"), std::string::npos) << *line;
    // A slash is written as is, never as "\/".
    EXPECT_EQ(line->find("\\/"), std::string::npos) << *line;
    EXPECT_EQ(line->find(' '), std::string::npos) << "compact: " << *line;
    // An integer is written as 2, not 2.0.
    EXPECT_NE(line->find(R"("run":2)"), std::string::npos) << "integers without a fraction: " << *line;
    EXPECT_EQ(json::parse(*line),
              (json{{"type", "run"}, {"event", "partial"}, {"text", "a/b\nc"}, {"run", 2}}));
}

TEST(PipeEncode, EveryValueReadsBackAsWritten) {
    // Covers every control character below 0x20, quote, backslash, slash, DEL, non-ASCII text
    // including U+2028, 64-bit integer extremes, the smallest subnormal double, 250.0 and an empty
    // key; each must read back unchanged.
    std::string allControls;
    for (int c = 0; c < 0x20; ++c) allControls.push_back(static_cast<char>(c));
    const json fields = {
        {"controls", allControls},
        {"escapes", "quote \" backslash \\ slash / delete \x7f"},
        {"unicode", "Café ✓ 👍 \u2028"},
        {"numbers", {0, -1, 9223372036854775807LL, 18446744073709551615ULL, 0.5, -0.25, 1e300, 5e-324, 250.0}},
        {"others", {true, false, nullptr, json::object(), json::array()}},
        {"nested", {{"caret", {{"x", 1.5}, {"y", -2}}}}},
        {"", ""},
    };
    const auto line = Pipe::encode("check", fields);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->find('\n'), line->size() - 1);
    auto expected = fields;
    // The expected value is the fields plus the added type.
    expected["type"] = "check";
    EXPECT_EQ(json::parse(*line), expected) << *line;
}

TEST(PipeEncode, EscapesAtEveryPositionOfALongText) {
    // Each special character, NUL included, is placed at every position from 0 to 20, covering the
    // start, the middle and the end of the text.
    for (const char special : {'"', '\\', '\n', '\x1f', '\0', '\x7f'}) {
        for (std::size_t at = 0; at <= 20; ++at) {
            std::string text = "abcdefghijklmnopqrst";
            text.insert(at, 1, special);
            const auto line = Pipe::encode("x", {{"text", text}});
            ASSERT_TRUE(line);
            EXPECT_EQ(json::parse(*line)["text"], text) << int(special) << " at " << at;
        }
    }
}

TEST(PipeEncode, MessageTypeOverwritesAField) {
    const auto line = Pipe::encode("key", {{"type", "hold"}, {"key", "tab"}});
    ASSERT_TRUE(line);
    // A caller's own "type" field is replaced by the message type.
    EXPECT_EQ(json::parse(*line), (json{{"type", "key"}, {"key", "tab"}}));
    // A null json as fields yields a message holding only the type.
    EXPECT_EQ(json::parse(*Pipe::encode("ready", json())), (json{{"type", "ready"}}));
}

TEST(PipeEncode, WritesNothingForValuesJsonCannotHold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case makes encode return nothing, wherever the bad value sits: NaN or infinities,
    // invalid UTF-8 in a value, key or array element, binary data, fields that are not an object,
    // or nesting beyond maxDepth.
    const std::map<std::string, json> cases = {
        {"NaN", {{"level", nan}}},
        {"infinity", {{"ms", inf}}},
        {"minus infinity in an array", {{"list", {1, -inf}}}},
        {"NaN deep inside", {{"field", {{"caret", {{"x", nan}}}}}}},
        {"invalid UTF-8 text", {{"text", "ok\xff"}}},
        {"cut-off UTF-8 text", {{"text", "\xc3"}}},
        {"invalid UTF-8 key", {{"bad\xc0\xaf", 1}}},
        {"invalid UTF-8 in an array", {{"keys", {"tab", "\xed\xa0\x80"}}}},
        {"binary", {{"data", json::binary({1, 2, 3})}}},
        {"fields not an object", json::array({1, 2})},
        {"nested too deep", json::parse(nested(Pipe::maxDepth + 1))},
    };
    for (const auto& [name, fields] : cases) {
        EXPECT_FALSE(Pipe::encode("x", fields).has_value()) << name;
    }
    // Controls for the cases above: finite numbers, valid multibyte text and nesting at exactly
    // maxDepth are still written.
    EXPECT_TRUE(Pipe::encode("x", {{"level", 0.5}, {"text", "é ✓ 👍"}}).has_value());
    EXPECT_TRUE(Pipe::encode("x", json::parse(nested(Pipe::maxDepth))).has_value());
}

// Points Pipe's output at a pipe for one test and collects what arrives.
class SayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        // setOutput returns the descriptor in use before, which is kept so it can be restored.
        previous_ = Pipe::setOutput(fds_[1]);
        // Reads until end-of-file, which comes only after every write end is closed.
        collector_ = std::thread([this] {
            char chunk[65536];
            ssize_t n;
            while ((n = ::read(fds_[0], chunk, sizeof chunk)) > 0) {
                collected_.append(chunk, static_cast<std::size_t>(n));
            }
        });
    }
    void TearDown() override {
        // If the test never called finish, it runs here so the collector thread is joined.
        if (collector_.joinable()) finish();
        ::close(fds_[0]);
        Pipe::setOutput(previous_);
    }
    // Ends the output and returns its lines.
    std::vector<std::string> finish() {
        // Everything queued reaches the pipe before its end is closed; the
        // writer may lag far behind the callers under a sanitizer.
        EXPECT_TRUE(Pipe::flush(std::chrono::seconds(60)));
        // Output is restored before fds_[1] is closed so Pipe no longer points at a descriptor
        // about to be closed.
        Pipe::setOutput(previous_);
        ::close(fds_[1]);
        collector_.join();
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Splits at each newline; start reaches collected_.size() only if the output ends with
        // one.
        for (std::size_t nl; (nl = collected_.find('\n', start)) != std::string::npos; start = nl + 1) {
            lines.push_back(collected_.substr(start, nl - start));
        }
        EXPECT_EQ(start, collected_.size()) << "output ends inside a line";
        return lines;
    }
    int fds_[2] = {-1, -1};
    int previous_ = -1;
    std::thread collector_;
    std::string collected_;
};

TEST_F(SayTest, DropsWhatCannotBeEncodedAndWritesTheRest) {
    Pipe::say("voice", {{"event", "level"}, {"level", std::nan("")}});
    Pipe::say("run", {{"event", "partial"}, {"text", "bad \xff"}});
    Pipe::say("inserted", {{"ok", true}});
    Pipe::say("ready");
    // The NaN and invalid-UTF-8 messages vanish silently and the rest keep their order;
    // nlohmann::json sorts object keys, so "ok" comes before "type".
    EXPECT_EQ(finish(), (std::vector<std::string>{R"({"ok":true,"type":"inserted"})", R"({"type":"ready"})"}));
}

TEST(SayQueue, AQueuedPartialIsReplacedByTheNewerOneOfItsRunAndTheRestKeepsItsOrder) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int previous = Pipe::setOutput(fds[1]);
    // Nothing reads yet: the writer blocks on the full pipe with the first
    // big line, and everything after it waits in the queue; say() never waits.
    const std::string big(200000, 'x');
    Pipe::say("run", {{"event", "step"}, {"run", 1}, {"text", big}});
    Pipe::say("run", {{"event", "partial"}, {"run", 1}, {"text", "A"}});
    Pipe::say("run", {{"event", "partial"}, {"run", 2}, {"text", "other run"}});
    Pipe::say("hold", {{"event", "down"}});
    Pipe::say("run", {{"event", "partial"}, {"run", 1}, {"text", "A B"}});
    Pipe::say("run", {{"event", "partial"}, {"run", 1}, {"text", "A B C"}});
    Pipe::say("run", {{"event", "result"}, {"run", 1}, {"text", "A B C."}});
    Pipe::say("run", {{"event", "partial"}, {"run", 1}, {"text", "late"}});
    // The writer is stuck on the first big line, so a short flush times out and returns false.
    EXPECT_FALSE(Pipe::flush(std::chrono::milliseconds(50)));

    std::string collected;
    std::thread reader([&] {
        char chunk[65536];
        for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) {
            collected.append(chunk, static_cast<std::size_t>(n));
        }
    });
    // With the reader draining the pipe, a flush with no timeout given returns true.
    EXPECT_TRUE(Pipe::flush());
    Pipe::setOutput(previous);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);

    std::vector<std::string> summary;
    std::size_t start = 0;
    for (std::size_t nl; (nl = collected.find('\n', start)) != std::string::npos; start = nl + 1) {
        const auto message = json::parse(collected.substr(start, nl - start));
        // Each message becomes its event plus the first ten characters of its text; missing fields
        // count as empty.
        summary.push_back(message.value("event", "") + ":" + message.value("text", "").substr(0, 10));
    }
    // Run 1's partial "A" is dropped as newer partials arrive and "A B C" appears after "other
    // run" and "down". The result is kept, and the later partial "late" is written separately
    // instead of replacing "A B C".
    EXPECT_EQ(summary, (std::vector<std::string>{"step:xxxxxxxxxx", "partial:other run", "down:", "partial:A B C",
                                                 "result:A B C.", "partial:late"}));
}

TEST_F(SayTest, LinesFromManyThreadsNeverInterleave) {
    constexpr int threads = 8;
    constexpr int perThread = 150;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            // Longer than the pipe's atomic write size, so only the lock keeps lines whole.
            const std::string text(6000 + t * 100, static_cast<char>('a' + t));
            for (int i = 0; i < perThread; ++i) {
                Pipe::say("run", {{"event", "step"}, {"run", t}, {"n", i}, {"text", text}});
            }
        });
    }
    for (auto& writer : writers) writer.join();
    const auto lines = finish();
    // 8 threads times 150 messages gives 1200 lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    std::vector<int> next(threads, 0);
    for (const auto& line : lines) {
        // With exceptions off, a torn line parses to a discarded value, which is not an object.
        const auto message = json::parse(line, nullptr, false);
        ASSERT_TRUE(message.is_object()) << line.substr(0, 80);
        const int t = message["run"].get<int>();
        // next[t] holds the index each thread's next message must carry.
        EXPECT_EQ(message["n"].get<int>(), next[t]++) << "one thread's messages keep their order";
        EXPECT_EQ(message["text"].get<std::string>(), std::string(6000 + t * 100, static_cast<char>('a' + t)));
    }
}

// --- Command fields and dispatch ---------------------------------------------

TEST(CommandsDispatch, RunsTheHandlerOfTheTypeAndIgnoresTheRest) {
    Commands commands;
    std::vector<std::string> seen;
    commands.add("copy", [&](const json& c) { seen.push_back("copy:" + c.value("text", "")); });
    commands.add("quit", [&](const json&) { seen.push_back("quit"); });
    // Only a string type that exactly matches a registered handler runs it; unknown, missing,
    // non-string, wrongly cased types and a non-object command are all ignored.
    for (const auto& command : std::vector<json>{
             {{"type", "copy"}, {"text", "hi"}},
             {{"type", "nothing"}},
             {{"text", "no type"}},
             {{"type", 7}},
             {{"type", nullptr}},
             {{"type", "QUIT"}},
             json::array({"quit"}),
             {{"type", "quit"}},
         }) {
        commands.dispatch(command);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"copy:hi", "quit"}));
    EXPECT_TRUE(commands.handles("quit"));
    EXPECT_FALSE(commands.handles("start"));
}

TEST(CommandsFields, WrongTypesCountAsAbsent) {
    const json c = {{"s", "text"},  {"b", true},       {"i", 42},          {"u", 18446744073709551615u},
                    {"f", 3.0},     {"g", 3.5},        {"o", json::object()}, {"a", {"x", "y"}},
                    {"mixed", {"x", 1}}, {"e", json::array()}};
    // text accepts strings only and flag booleans only.
    EXPECT_EQ(Commands::text(c, "s"), "text");
    EXPECT_EQ(Commands::text(c, "i"), std::nullopt);
    EXPECT_EQ(Commands::text(c, "missing"), std::nullopt);
    EXPECT_EQ(Commands::flag(c, "b"), true);
    EXPECT_EQ(Commands::flag(c, "i"), std::nullopt);
    EXPECT_EQ(Commands::integer(c, "i"), 42);
    // integer accepts 42 and 3.0 but refuses 3.5, the largest unsigned 64-bit value, a boolean and
    // a string.
    EXPECT_EQ(Commands::integer(c, "f"), 3);
    EXPECT_EQ(Commands::integer(c, "g"), std::nullopt);
    EXPECT_EQ(Commands::integer(c, "u"), std::nullopt);
    EXPECT_EQ(Commands::integer(c, "b"), std::nullopt);
    EXPECT_EQ(Commands::integer(c, "s"), std::nullopt);
    // number accepts any number but not a boolean.
    EXPECT_EQ(Commands::number(c, "g"), 3.5);
    EXPECT_EQ(Commands::number(c, "i"), 42.0);
    EXPECT_EQ(Commands::number(c, "b"), std::nullopt);
    // object returns a pointer to an object field and nullptr for anything else.
    EXPECT_NE(Commands::object(c, "o"), nullptr);
    EXPECT_EQ(Commands::object(c, "a"), nullptr);
    // texts needs an array of strings only; an empty array gives an empty list, and one non-string
    // makes the whole field absent.
    EXPECT_EQ(Commands::texts(c, "a"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Commands::texts(c, "e"), std::vector<std::string>{});
    EXPECT_EQ(Commands::texts(c, "mixed"), std::nullopt);
    EXPECT_EQ(Commands::texts(c, "s"), std::nullopt);
    // A command that is not an object yields no fields.
    EXPECT_EQ(Commands::text(json::array({"s"}), "s"), std::nullopt);
}

// --- The helper over its pipes -------------------------------------------------

// Start-up announces "ready" before any command is read; nothing else may follow.
void expectOnlyReady(HelperProcess& helper) {
    // The first message must be ready, and readToEnd must then find no further output.
    const auto ready = helper.readMessage();
    ASSERT_TRUE(ready.has_value());
    EXPECT_EQ(ready->value("type", ""), "ready");
    EXPECT_EQ(helper.readToEnd(), "");
}

TEST(HelperPipe, IgnoresGarbageThenQuitsSilently) {
    HelperProcess helper;
    // Every line is either malformed or names no known command, so the helper ignores each of
    // them; one is a 5 MiB line (5 << 20 bytes) of an unknown type.
    const std::vector<std::string> garbage = {
        "",
        "[]",
        R"([{"type":"quit"}])",
        "42",
        R"("quit")",
        R"({"type":"quit")",
        R"({"type":"quit"}{"type":"quit"})",
        "\xff\xfe\x00\x01",
        "{\"type\":\"quit\",\"text\":\"\xc3\x28\"}",
        R"({"type":"quit","n":1e400})",
        R"({"type":"nothing-like-this"})",
        R"({"type":"QUIT"})",
        R"({"text":"no type"})",
        R"({"type":5})",
        R"({"type":null})",
        "{\"type\":\"unknown\",\"text\":\"" + std::string(5 << 20, 'x') + "\"}",
        std::string(100000, '['),
        nested(100000),
    };
    // A hang guard, not a speed check: the sanitizer builds read megabytes slowly.
    for (const auto& line : garbage) ASSERT_TRUE(helper.writeLine(line, std::chrono::seconds(60))) << line.substr(0, 40);
    // None of these lines may end the process; with input still open it keeps running.
    EXPECT_EQ(helper.waitExit(std::chrono::milliseconds(300)), std::nullopt);
    // Only a real quit ends the process, with status 0 and nothing printed beyond ready.
    ASSERT_TRUE(helper.writeLine(R"({"type":"quit"})"));
    EXPECT_EQ(helper.waitExit(), 0);
    expectOnlyReady(helper);
}

TEST(HelperPipe, QuitEndsTheProcessWhileInputStaysOpen) {
    // Quit is accepted with \n or \r\n endings, and with spaces and extra fields; each variant
    // runs its own helper process.
    for (const std::string line : {R"({"type":"quit"})" "\n", R"({"type":"quit"})" "\r\n",
                                   R"( {"extra":[1,{}], "type" : "quit"} )" "\n"}) {
        HelperProcess helper;
        ASSERT_TRUE(helper.write(line));
        EXPECT_EQ(helper.waitExit(), 0) << line;
        expectOnlyReady(helper);
    }
}

TEST(HelperPipe, EndOfInputEndsTheProcessWithStatusZero) {
    testing::TempHome home;
    // VELMORAN_HOME points the helper at a temporary home for this run.
    HelperProcess helper({{"VELMORAN_HOME", home.path().string()}});
    ASSERT_TRUE(helper.writeLine(R"({"type":"unknown"})"));
    // The last line is left unfinished when input closes; the helper still exits with status 0 and
    // prints nothing beyond ready.
    ASSERT_TRUE(helper.write(R"({"type":"half)"));
    helper.closeInput();
    EXPECT_EQ(helper.waitExit(), 0);
    expectOnlyReady(helper);
}

}  // namespace
}  // namespace velmoran::helper
