/*
 * Tests SettingsWatch and SettingWatch, which register a callback on one or more keys of the
 * settings defaults and end their registrations when destroyed, and the KeyboardSettings watch
 * helpers that deliver changes through the main queue. The fixture drains the main queue before
 * and after each test, so callbacks queued by one test never run in another. Setting a key counts
 * as a change even when the value is the same, and keys outside the watched set never fire.
 */
#include "VelmoranKit/Skills/SettingsWatch.hpp"

#include <gtest/gtest.h>
#include <thread>

#include "Platform/Runtime/MainQueue.hpp"
#include "VelmoranKit/Skills/KeyboardSettings.hpp"
#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

class SettingsWatchTest : public ::testing::Test {
protected:
    void SetUp() override { platform::MainQueue::shared().drain(); }
    void TearDown() override { platform::MainQueue::shared().drain(); }
    testing::TempHome home;
    KeyboardSettings settings = KeyboardSettings::shared();
};

TEST_F(SettingsWatchTest, CallsOncePerChangeOfAnyOfItsKeys) {
    int calls = 0;
    // This callback runs directly on set, since calls is checked without draining the main queue.
    SettingsWatch watch(settings.defaults(), {"a", "b"}, [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    settings.defaults()->set("a", 1);
    // Setting the same value again still counts, so a, a and b make three calls, and c is not
    // watched.
    settings.defaults()->set("a", 1);
    settings.defaults()->set("b", "x");
    settings.defaults()->set("c", true);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(watch.keys(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SettingsWatchTest, ReleasingEndsEveryRegistration) {
    int calls = 0;
    {
        SettingWatch watch(settings.defaults(), "a", [&] { ++calls; });
        EXPECT_EQ(watch.key(), "a");
        EXPECT_EQ(settings.defaults()->observerCount("a"), 1u);
    }
    // Leaving the scope destroyed the watch, which removed its observer, so a later set reaches no
    // callback.
    EXPECT_EQ(settings.defaults()->observerCount("a"), 0u);
    settings.defaults()->set("a", 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(SettingsWatchTest, NoKeysRegistersNothing) {
    int calls = 0;
    // An empty key list is accepted and simply watches nothing.
    SettingsWatch watch(settings.defaults(), {}, [&] { ++calls; });
    settings.defaults()->set("a", 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(SettingsWatchTest, StoreWatchesCallBackOnTheMainQueue) {
    const auto mainThread = std::this_thread::get_id();
    int languages = 0;
    int permission = 0;
    std::vector<bool> voice;
    // The two defaults writes and setLanguages each reach this callback, which is why the count is
    // three after the drain.
    auto languagesWatch = settings.watchLanguages([&] {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        ++languages;
    });
    // setKeyboardLastSeen is the one write here that reaches the permission callback.
    auto permissionWatch = settings.watchPermission([&] { ++permission; });
    auto voiceWatch = settings.watchVoiceTyping([&](bool on) { voice.push_back(on); });

    // Changes reported on another thread reach the callbacks only through the main queue.
    std::thread writer([&] {
        settings.defaults()->set("languagesChosen", true);
        settings.defaults()->set("keyboardLayouts", "qwerty");
        settings.setLanguages({"ko"});
        settings.setKeyboardLastSeen(platform::Date{1});
        settings.setVoiceTyping(false);
    });
    writer.join();
    // Nothing has run yet, even though the writer thread has finished.
    EXPECT_EQ(languages, 0);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(languages, 3);
    EXPECT_EQ(permission, 1);
    EXPECT_EQ(voice, std::vector<bool>{false});

    // The voice value is read when the main queue runs, not when reported.
    settings.setVoiceTyping(true);
    settings.setVoiceTyping(false);
    platform::MainQueue::shared().drain();
    // Both sets queued a call, and both calls saw false, which comes after the false from the
    // writer thread.
    EXPECT_EQ(voice, (std::vector<bool>{false, false, false}));

    // Resetting the watch unregisters it, so the next change queues nothing and voiceTyping is
    // left with no observers.
    voiceWatch.reset();
    settings.setVoiceTyping(true);
    platform::MainQueue::shared().drain();
    EXPECT_EQ(voice.size(), 3u);
    EXPECT_EQ(settings.defaults()->observerCount("voiceTyping"), 0u);
}

}  // namespace
}  // namespace velmoran
