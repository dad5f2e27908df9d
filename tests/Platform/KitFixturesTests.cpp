// The backdrop, tile, mark, panel, bar and key fixtures draw through
// keyboard-preview's real binary, and their trees hold what they show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/TempHome.hpp"

namespace velmoran {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as raw bytes; a file that was never written reads as empty.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One fixture: its name, strings its printed tree must contain, and extra options for the look. A
// look is appended directly after the name, so a non-empty one must begin with a space, as "
// --dark" does.
struct Case {
    const char* name;
    std::vector<const char*> holds;
    const char* look = "";
};

// All cases share one temporary home and overwrite the same out.png and tree.json on each run.
// Stderr is discarded, so a failure reports only the fixture name and look.
void drawAll(const std::vector<Case>& cases) {
    testing::TempHome home;
    const fs::path tool = fs::path(VELMORAN_HELPER_PATH).parent_path() / "keyboard-preview";
    for (const Case& c : cases) {
        {
            const char* look = c.look;
            const fs::path png = home.path() / "out.png";
            const fs::path tree = home.path() / "tree.json";
            // For example {"backdrop-photo", ..., " --dark"} runs "keyboard-preview backdrop-photo
            // --dark --out .../out.png --tree >.../tree.json".
            const std::string command = tool.string() + " " + c.name + look + " --out " + png.string() + " --tree >" +
                                        tree.string() + " 2>/dev/null";
            const int raw = std::system(command.c_str());
            // An ASSERT inside this void function returns from drawAll, so the cases after a
            // fixture that fails to run are not drawn at all.
            ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << c.name << look;
            // Compares only the eight-byte PNG signature at the start of the file.
            EXPECT_EQ(slurp(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << c.name;
            const std::string drawn = slurp(tree);
            // A plain substring search over the tree's JSON text; a quoted part such as
            // "\"run-insert\"" matches only that whole string value.
            for (const char* part : c.holds) EXPECT_NE(drawn.find(part), std::string::npos) << c.name << " " << part;
        }
    }
}

// backdrop-photo is drawn twice, plainly and with --dark, so the veil must be in the tree in both
// looks.
TEST(LookFixtures, DrawAndHoldTheirParts) {
    drawAll({
        {"backdrop-teal", {"\"KeyboardTintWash\""}},
        {"backdrop-photo", {"\"backdrop-photo\"", "\"backdrop-veil\"", "\"Image\""}},
        {"backdrop-photo", {"\"backdrop-veil\""}, " --dark"},
        {"paste-chip", {"\"Paste\""}},
        {"tiles", {"\"glaze-rim\"", "\"SkillTile\"", "\"PanelTile\""}},
        {"mark", {"\"VelmoranMark\""}},
    });
}

// Each entry names the ids a panel must show in that state, such as versions showing its back
// control and the "2/3" counter.
TEST(RunPanelFixtures, DrawAndHoldTheirParts) {
    drawAll({
        {"panel-kit", {"\"panel-sheet\"", "\"panel-actions\"", "\"run-insert\"", "\"run-result\"", "\"ScrollView\""}},
        {"bar-icons", {"\"run-close\"", "\"bar-clipboard\"", "\"bar-voice\""}},
        {"trace-list", {"\"run-trace-line\"", "\"run-trace\"", "\"run-thinking\"", "\"run-step-model\""}},
        {"run-log", {"\"run-folded\"", "\"run-thinking\"", "\"run-live\""}},
        {"refine-pills", {"\"run-followup-shorter\"", "\"run-followup-again\"", "\"Breathing\"", "\"run-result\""}},
        {"versions", {"\"run-version-back\"", "\"2/3\"", "\"run-result\""}},
        {"result-buttons", {"\"picture-result\"", "\"Insert\""}},
        {"result-panel", {"\"run-found\"", "\"run-result\"", "\"run-insert\"", "\"run-open\"", "\"run-form-title\"",
                          "\"run-form-address\"", "\"run-make\""}},
        {"result-copied", {"\"run-copied\"", "Are we still on for tonight? I can bring the cake.", "\"run-insert\""}},
    });
}

// The empty fixtures check that a list with nothing in it draws its empty marker instead.
TEST(ShelfFixtures, DrawAndHoldTheirParts) {
    drawAll({
        {"snippets", {"\"snippet-rlate\"", "\"shelf-snippets\"", "\"snippets-list\""}},
        {"snippets-empty", {"\"snippets-empty\""}},
        {"clipboard", {"\"clipboard-list\"", "\"clip-A0B1C2\"", "\"clip-5E6F70\"", "\"pin-mark\"", "\"link-caption\"",
                       "\"Image\""}},
        {"clipboard-empty", {"\"clipboard-empty\""}},
    });
}

// Each phase of a run, from asking for access through editing a proposal, is drawn and checked for
// its buttons and fields.
TEST(PhasePanelFixtures, DrawAndHoldTheirParts) {
    drawAll({
        {"access-calendar", {"\"access-card\"", "\"access-open\"", "\"access-skip\""}},
        {"failed-panel", {"\"run-error\"", "\"run-retry\""}},
        {"choosing", {"\"choose-onion\"", "\"choose-open-layered\"", "\"choose-elsewhere\"", "\"choose-none\""}},
        {"doing-panel", {"\"StepRow\""}},
        {"done-panel", {"\"done-what\"", "\"done-sentence\"", "\"done-insert\"", "\"done-open\"", "\"done-undo\""}},
        {"line-bar", {"\"line-text\"", "\"line-done\""}},
        {"proposal-event", {"\"proposal-card\"", "\"proposal-trouble\"", "\"proposal-remove-place\""}},
        {"span-editor", {"\"span-day-value\"", "\"span-all-day\"", "\"proposal-edit-done\""}},
        {"due-editor", {"\"due-date\"", "\"due-at-value\""}},
        {"choice-editor", {"\"option-Home\"", "\"option-Work\"", "\"option-Someday\""}},
    });
}

// The ko keys are checked by a key's "text" value rather than by an id.
TEST(KeyFixtures, DrawAndHoldTheirParts) {
    drawAll({
        {"keys-en", {"\"key-q\"", "\"key-space\"", "\"key-shift\"", "\"key-language\""}},
        {"keys-en-dark", {"\"key-q\"", "\"key-space\""}},
        {"keys-ko", {"\"text\":\"\u3142\""}},
        {"keys-numbers", {"\"key-1\"", "\"key-0\""}},
    });
}

// Holding a key must show its popup with an alternate key, and the rail and language menus must
// still show the key that opened them.
TEST(KeyMenuFixtures, PopupsAndMenusDrawAndHoldTheirParts) {
    drawAll({
        {"keys-hold-e", {"\"key-popup\"", "\"key-alt-\u00C9\""}},
        {"rail-menu", {"\"rail\"", "\"rail-3\"", "\"key-space\""}},
        {"language-menu-3", {"\"language-menu\"", "\"language-fr\"", "\"key-language\""}},
        {"language-menu-7", {"\"language-pt-PT\"", "\"language-ko\""}},
    });
}

// One fixture per state of the suggestion bar, each checked for that state's ids and the words it
// shows.
TEST(BarFixtures, TheSuggestionBarDrawsEachState) {
    drawAll({
        {"bar-undo", {"\"bar-undo\"", "\"Undo\""}},
        {"bar-notice", {"\"keyboard-notice\"", "\"Nothing to work on yet\""}},
        {"bar-paste-link", {"\"bar-paste\"", "\"example.com\"", "\"Image\""}},
        {"bar-allow", {"\"bar-allow\"", "\"Allow permission\""}},
        {"bar-words", {"\"bar-typed\"", "\"bar-correction\"", "\"The\"", "\"bar-word-1\"", "\"Then\""}},
        {"bar-next", {"\"bar-next-0\"", "\"bar-next-1\""}},
    });
}

// The voice panels are checked while listening, with the wave drawn, and when something still has
// to be allowed before listening can start.
TEST(VoiceFixtures, PanelsDrawAndHoldTheirParts) {
    drawAll({
        {"voice-panel-listening",
         {"\"voice-text\"", "\"voice-done\"", "\"voice-translate\"", "\"voice-language-ko-KR\"", "\"voice-sign\""}},
        {"voice-panel-wave", {"\"VoiceWave\"", "\"voice-cancel\"", "\"Use as said\"", "\"voice-sign\""}},
        {"voice-panel-need", {"\"voice-need\"", "\"voice-open\""}},
        {"voice-need-full-access", {"\"voice-need\"", "\"voice-allow\""}},
        {"voice-wave-still", {"\"VoiceWave\""}},
    });
}

}  // namespace
}  // namespace velmoran
