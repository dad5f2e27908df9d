/*
 * Tests AppleTranslator in two parts: the static spoken() and laughter() helpers against tables of
 * input and expected output, and translate() driven through a ScriptedTranslator that shares one
 * ManualClock with the translator. The fixture runs a slow translation on its own thread. It waits
 * until the scripted session sleeps on the clock and the limit's timer exists, then advances the
 * clock to choose whether the answer or the limit comes first. The failures shown here come back
 * as std::nullopt, while a caller's stop request surfaces as platform::Cancelled.
 */
#include "VelmoranKit/Engine/AppleTranslator.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Intelligence/Translator.hpp"
#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Runtime/Clock.hpp"
#include "Platform/Simulation/ScriptedTranslator.hpp"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using platform::ManualClock;
using platform::ScriptedTranslator;

// One row: input text, target language code, and what spoken() must return.
struct SpokenCase {
    const char* text;
    const char* to;
    const char* expected;
};

TEST(AppleTranslatorSpoken, ReadiesKoreanChat) {
    // The rows show ㅋㅋ becoming the target's laughter word, with a space added when none came
    // before it. They show ㅠㅠ and ㅎㅎ dropped, and ㄴㄴ and ㄱㅅ spelled out. A leading 부장님 is replaced
    // for en but kept for ja and in the 께 form.
    const SpokenCase cases[] = {
        {"오늘 야근 ㄴㄴ ㅋㅋㅋ", "en", "오늘 야근 안 해도 돼 haha"},
        {"부장님, 내일 회의 있습니다", "en", "안녕하세요, 내일 회의 있습니다"},
        {"부장님 안녕하세요 내일 뵙겠습니다", "en", "안녕하세요 내일 뵙겠습니다"},
        {"부장님, 내일 회의 있습니다", "ja", "부장님, 내일 회의 있습니다"},
        {"부장님께 보고했어요", "en", "부장님께 보고했어요"},
        {"너무 슬퍼 ㅠㅠ", "en", "너무 슬퍼"},
        {"좋아 ㅎㅎ", "fr", "좋아"},
        {"웃기다ㅋㅋ", "es", "웃기다 jaja"},
        {"웃기다 ㅋㅋ", "zh", "웃기다 哈哈"},
        {"ㄱㅅ 내일 봐", "en", "감사 내일 봐"},
        // Unchanged, not even trimmed: a target of "ko", or no Hangul syllable.
        {"  오늘 야근 ㄴㄴ ㅋㅋ ", "ko", "  오늘 야근 ㄴㄴ ㅋㅋ "},
        {"  ok ㅋㅋ ", "en", "  ok ㅋㅋ "},
    };
    for (const SpokenCase& c : cases) {
        // The streamed text names the failing row, since every row shares this one EXPECT line.
        EXPECT_EQ(AppleTranslator::spoken(c.text, c.to), c.expected) << c.text << " -> " << c.to;
    }
}

TEST(AppleTranslatorSpoken, LaughterWords) {
    EXPECT_EQ(AppleTranslator::laughter("pt"), "kkk");
    EXPECT_EQ(AppleTranslator::laughter("ja"), "笑");
    EXPECT_EQ(AppleTranslator::laughter("it"), "ahah");
    // sv gets haha, the same word the en rows of the spoken table receive.
    EXPECT_EQ(AppleTranslator::laughter("sv"), "haha");
}

class AppleTranslatorTranslate : public ::testing::Test {
protected:
    // Declared before system and translator, which both take it; members are built in declaration
    // order.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedTranslator> system = std::make_shared<ScriptedTranslator>(clock);
    AppleTranslator translator{system, clock};

    // Starts a translation on its own thread; the manual clock decides when
    // the scripted session answers.
    std::future<std::optional<std::string>> start(std::string text, std::stop_token token = {}) {
        // The text is moved into the task and the token copied. The future's destructor waits for
        // the task, so the fixture outlives the captured this.
        return std::async(std::launch::async, [this, text = std::move(text), token] {
            return translator.translate(text, "ko", "en", token);
        });
    }

    // Waits until the session sleeps and the time limit's timer is set.
    void waitUntilRunning() {
        // Advancing the clock before the session sleeps would let the time pass unnoticed.
        ASSERT_TRUE(clock->waitForSleepers(1));
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (clock->timers() < 1 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        ASSERT_GE(clock->timers(), 1);
    }

    void waitUntilIdle() {
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (system->running() > 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(system->running(), 0);
    }
};

TEST_F(AppleTranslatorTranslate, InstalledPairAnswers) {
    // Both sources are scripted to the same three-newline answer, so only the blank line in the
    // source decides the output.
    system->install("ko", "en", {{"안녕", "Hello"}, {"첫 줄\n둘째 줄", "First\n\n\nSecond"},
                                 {"첫 줄\n\n둘째 줄", "First\n\n\nSecond"}});
    EXPECT_EQ(translator.translate("안녕", "ko", "en"), "Hello");
    // Without an empty line in the source, the translation gets none either.
    EXPECT_EQ(translator.translate("첫 줄\n둘째 줄", "ko", "en"), "First\nSecond");
    EXPECT_EQ(translator.translate("첫 줄\n\n둘째 줄", "ko", "en"), "First\n\n\nSecond");
}

TEST_F(AppleTranslatorTranslate, AnswersNothingWhenItCannotTranslate) {
    // With translation not offered, translate() gives up before asking the pair's status.
    system->setOffered(false);
    system->install("ko", "en", {{"안녕", "Hello"}});
    EXPECT_EQ(translator.translate("안녕", "ko", "en"), std::nullopt);
    EXPECT_EQ(system->statusAsks(), 0);  // an older system is not even asked

    system->setOffered(true);
    EXPECT_EQ(translator.translate("안녕", "ko", "ja"), std::nullopt);  // pair not installed
    EXPECT_EQ(system->sessionsMade(), 0);

    // A pair that can only be downloaded is treated like one not installed.
    system->offerDownload("ko", "fr");
    EXPECT_EQ(translator.translate("안녕", "ko", "fr"), std::nullopt);  // nothing is downloaded
    EXPECT_EQ(system->sessionsMade(), 0);
    EXPECT_TRUE(system->asked().empty());

    // A thrown system error becomes nullopt rather than escaping translate().
    system->setError(std::make_exception_ptr(std::runtime_error("broken")));
    EXPECT_EQ(translator.translate("안녕", "ko", "en"), std::nullopt);
    system->setError(nullptr);
    // A sentence the script has no answer for also gives nullopt.
    EXPECT_EQ(translator.translate("모르는 문장", "ko", "en"), std::nullopt);
}

TEST_F(AppleTranslatorTranslate, MachineTranslatorHasNoPair) {
    AppleTranslator machine(std::make_shared<platform::MachineTranslator>(), clock);
    EXPECT_EQ(machine.translate("안녕하세요", "ko", "en"), std::nullopt);
    // A default-constructed translator answers nothing as well.
    EXPECT_EQ(AppleTranslator().translate("Hello", "en", "ko"), std::nullopt);
}

TEST_F(AppleTranslatorTranslate, AnswersWithinTheLimit) {
    system->install("ko", "en", {{"안녕", "Hello"}});
    // A five-second delay is answered once the clock reaches it, inside the limit.
    system->setDelay(5s);
    auto result = start("안녕");
    waitUntilRunning();
    clock->advance(5s);
    EXPECT_EQ(result.get(), "Hello");
}

TEST_F(AppleTranslatorTranslate, HangingTranslatorAnswersNothingAtTheLimit) {
    system->install("ko", "en", {{"안녕", "Hello"}});
    // The session never answers on its own, so only the limit or a cancel can end the call.
    system->setDelay(platform::Clock::Duration::max());
    auto result = start("안녕");
    waitUntilRunning();
    clock->advance(AppleTranslator::limit - 1ms);
    // The 20 ms real wait gives the translating thread time to return, which it must not do yet.
    EXPECT_EQ(result.wait_for(20ms), std::future_status::timeout);
    clock->advance(1ms);
    EXPECT_EQ(result.get(), std::nullopt);
    // The abandoned session is cancelled, not left hanging.
    waitUntilIdle();
    EXPECT_EQ(system->cancels(), 1);
}

TEST_F(AppleTranslatorTranslate, CallersCancellationCancels) {
    system->install("ko", "en", {{"안녕", "Hello"}});
    system->setDelay(platform::Clock::Duration::max());
    std::stop_source caller;
    auto result = start("안녕", caller.get_token());
    waitUntilRunning();
    caller.request_stop();
    EXPECT_THROW(result.get(), platform::Cancelled);
    waitUntilIdle();
    EXPECT_EQ(system->cancels(), 1);

    // A token stopped before the call throws straight away on the calling thread.
    std::stop_source already;
    already.request_stop();
    EXPECT_THROW(translator.translate("안녕", "ko", "en", already.get_token()), platform::Cancelled);
}

}  // namespace
}  // namespace velmoran
