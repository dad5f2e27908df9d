/*
 * Gives each test a freshly built VoiceTyping controller and helpers that drive it along either
 * route. make() builds it, withHere() optionally attaches the in-keyboard listener, and then
 * either startInApp()/appSays() play the app or listenHere()/hears() feed the hand recogniser.
 * Every journal note, analytics use and posted name is collected in notes, used and posted for the
 * tests to inspect.
 */
#pragma once
// The keyboard's host for tests of voice typing: a controller over the real
// channel on a temporary suite, a field in memory, the keyboard's own
// listener over a scripted capture and a recogniser driven by hand, and the
// app played by hand-written reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VelmoranKit/Keyboard/StringTarget.hpp"
#include "VelmoranKit/Voice/ScriptedCapture.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"
#include "tests/Kit/Voice/VoiceFixture.hpp"

namespace velmoran::testing {

class VoiceTypingFixture : public ::testing::Test {
protected:
    using P = VoiceProblem::Case;
    using Phase = VoiceTyping::Phase;
    using Need = VoiceTyping::Need;
    using NeedKind = VoiceTyping::Need::Kind;
    using Remedy = VoiceTyping::Remedy;

    void SetUp() override { make(); }
    // Cancels before releasing anything, then moves the manual clock an hour so no pending wait
    // outlives the controller; briefly() lets the last queued work run.
    void TearDown() override {
        if (voice) voice->cancel();
        time.advance(std::chrono::hours(1));
        voice.reset();
        here.reset();
        time.briefly();
    }

    // The access and language lambdas read the fixture's members at each call, so a test can flip
    // them between taps without rebuilding; the last lambda counts openings in `opened`.
    void make() {
        voice = std::make_shared<VoiceTyping>(
            channel, field, [this] { return access; }, [this] { return language; }, [this] { ++opened; });
        voice->journal = [this](const std::string& name, const std::map<std::string, double>& measures,
                                const std::map<std::string, std::string>& tags,
                                bool urgent) { notes.push_back({name, measures, tags, urgent}); };
        voice->capture = [this](const std::string& event, const Analytics::Properties& properties) {
            used.emplace_back(event, properties);
        };
    }
    // Without this the controller has no listener and a tap goes through the app, tagged "here" =
    // "no".
    void withHere() {
        here = VoiceHere::make(capture, recogniser);
        here->journal = nullptr;
        here->log = nullptr;
        voice->here = here;
    }
    // The default keeps the app ready for an hour from now; a status that ran out even a
    // millisecond ago reads as asleep.
    void appReady(double seconds = 3600) { channel.setStatus(VoiceStatus::ready(time.now().adding(seconds))); }

    // A dictation through the app, started and (when `listens`) taken up.
    void startInApp(bool listens = true) {
        appReady();
        voice->tap();
        ASSERT_EQ(voice->phase(), Phase::starting());
        auto command = channel.command(time.now());
        ASSERT_TRUE(command);
        dictation = command->id;
        if (listens) {
            appSays(VoiceReport::Kind::listening, "");
            ASSERT_EQ(voice->phase(), Phase::listening());
        }
    }
    // Stamps the report with the current manual time and then calls reportArrived() so the
    // controller takes it in.
    void appSays(VoiceReport::Kind kind, const std::string& text, std::optional<P> problem = std::nullopt) {
        channel.report(VoiceReport{dictation, kind, text, problem, time.now()});
        voice->reportArrived();
    }
    // A dictation inside the keyboard, listening.
    void listenHere() {
        if (!here) withHere();
        const auto passes = recogniser->passes();
        voice->tap();
        time.until([&] { return voice->isListening() && recogniser->passes() == passes + 1; });
        pass = passes;
    }
    // The listener hears a transcript of the current pass.
    void hears(const std::string& text, bool final = false, std::optional<std::string> settled = std::nullopt) {
        bool told = false;
        auto watch = voice->observers().observe([&](std::string_view field) {
            if (field == "text" || field == "phase") told = true;
        });
        recogniser->output(pass).yield(VoiceTranscript(text, final, std::move(settled)));
        time.until([&] { return told || voice->text() == text; });
        time.briefly();
    }
    bool noted(const std::string& name) const {
        for (const auto& note : notes)
            if (note.name == name) return true;
        return false;
    }
    // The pointer goes stale once notes grows or is cleared.
    const Note* note(const std::string& name) const {
        for (const auto& note : notes)
            if (note.name == name) return &note;
        return nullptr;
    }
    std::size_t posts(std::string_view name) const {
        std::size_t n = 0;
        for (const auto& p : posted) n += p == name;
        return n;
    }

    TempHome home;
    ManualTime time;
    std::vector<std::string> posted;
    VoiceChannel channel{platform::Defaults::suite("group.app.velmoran"),
                         [this](std::string_view name) { posted.emplace_back(name); }};
    std::shared_ptr<StringTarget> field = std::make_shared<StringTarget>();
    bool access = true;
    VoiceLanguage language = VoiceLanguage::english();
    int opened = 0;
    // Reads time.clock, so `time` must stay declared above this member.
    std::shared_ptr<ScriptedCapture> capture = ScriptedCapture::make(std::nullopt, time.clock);
    std::shared_ptr<HandRecogniser> recogniser = std::make_shared<HandRecogniser>();
    std::shared_ptr<VoiceHere> here;
    std::shared_ptr<VoiceTyping> voice;
    std::vector<Note> notes;
    std::vector<std::pair<std::string, Analytics::Properties>> used;
    std::string dictation;
    // Index of the recogniser pass that hears() feeds.
    std::size_t pass = 0;
};

}  // namespace velmoran::testing
