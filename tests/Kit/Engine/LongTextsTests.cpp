// Long texts written piece by piece, proofreading, and the sameness test.
#include <gtest/gtest.h>

#include <mutex>

#include "Platform/Foundation/Strings.hpp"
#include "Platform/Runtime/Cancelled.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Problem.hpp"
#include "VelmoranKit/Engine/Runner.hpp"
#include "tests/support/CaseNames.hpp"
#include "VelmoranKit/Skills/Words.hpp"
#include "tests/support/ScriptedTextModel.hpp"

namespace velmoran {
namespace {

using testing::ScriptedTextModel;
using testing::ScriptedTranslator;
using Lines = std::vector<std::string>;

// Builds count sentences, each length-1 copies of one letter followed by ". ", cycling from A;
// with 12 and 100 each sentence is 101 bytes and the text 1212. length must be at least 1, or the
// size_t subtraction wraps.
std::string sentences(std::size_t count, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += std::string(length - 1, static_cast<char>('A' + i % 26));
        out += ". ";
    }
    return out;
}

// Each test gets a runner over a scripted model that answers only what the test queued, writes
// English and Korean, and has a fixed now.
class LongTexts : public ::testing::Test {
protected:
    LongTexts() {
        runner.model = model;
        runner.request.languages = {"en", "ko"};
        runner.request.now = platform::Date{800000000};
    }

    Runner::Emit emit() {
        return [this](const RunEvent& event) {
            // Held so each entry lands whole if events arrive from more than one thread; event
            // kinds other than steps and partials are ignored.
            std::lock_guard<std::mutex> held(lock);
            if (const auto* step = event.as<RunEvent::Step>())
                lines.push_back(step->step.title + " " + std::string(rawValue(step->step.state)));
            else if (const auto* partial = event.as<RunEvent::Partial>())
                lines.push_back("partial " + partial->text);
        };
    }

    // Each piece is asked as it stands, with the problems listed for a text.
    Runner::PieceJob job(std::map<std::string, std::vector<Problem>> found = {}) {
        // The found map is copied into each job and its judge, so the checks outlive the call; a
        // text not in the map is judged to have no problems.
        return [this, found](const std::string& piece) {
            asked.push_back(piece);
            Writing w;
            w.instructions = "Rewrite the text.";
            w.ask = piece;
            Runner::Judge checks = [found](const std::string& text) {
                const auto it = found.find(text);
                return it == found.end() ? std::vector<Problem>{} : it->second;
            };
            return std::make_pair(w, checks);
        };
    }

    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    Runner runner;
    std::mutex lock;
    Lines lines;
    std::vector<std::string> asked;
};

TEST_F(LongTexts, OnePieceKeepsTheStepTitleAndTheModelsText) {
    model->queue(ScriptedTextModel::streams({"Short"}, "Short text."));
    EXPECT_EQ(runner.inPieces("short txt.", std::nullopt, {}, job(), {emit(), {}}), "Short text.");
    // A single piece keeps the plain step title, with no part numbering.
    EXPECT_EQ(lines, (Lines{"Writing working", "partial Short", "Writing done"}));

    // The text's own spacing stays around the piece, in the stream too.
    lines.clear();
    model->queue(ScriptedTextModel::streams({"Short"}, "Short text."));
    // Leading "\n  " and trailing "\n\n" are put back around the model's text, and the partial
    // starts with the leading spacing too.
    EXPECT_EQ(runner.inPieces("\n  short txt.\n\n", std::nullopt, {}, job(), {emit(), {}}), "\n  Short text.\n\n");
    EXPECT_EQ(lines, (Lines{"Writing working", "partial \n  Short", "Writing done"}));
}

TEST_F(LongTexts, ThreePiecesAreNumberedAndShowTheWholeTextSoFar) {
    const std::string text = sentences(12, 100);
    for (const char* answer : {"One.", "Two.", "Three."}) model->queue(ScriptedTextModel::streams({answer}, answer));
    // The 1212-byte text becomes three pieces; the joined result keeps the source's separators,
    // hence the trailing blank after "Three.".
    EXPECT_EQ(runner.inPieces(text, std::nullopt, {}, job(), {emit(), {}}), "One. Two. Three. ");
    // Each part's step is sent as working before its partial and again after it, except the last,
    // which ends as done; each partial holds all parts written so far.
    EXPECT_EQ(lines, (Lines{"Writing part 1 of 3 working", "partial One.", "Writing part 1 of 3 working",
                            "Writing part 2 of 3 working", "partial One. Two.", "Writing part 2 of 3 working",
                            "Writing part 3 of 3 working", "partial One. Two. Three.",
                            "Writing part 3 of 3 done"}));
}

TEST_F(LongTexts, PartTitlesAreLookedUp) {
    // The words bundle is shared by all tests, so it is saved and put back; 808 bytes make two
    // parts, whose titles come from the Korean bundle while the state stays its raw value.
    const auto saved = Words::bundle();
    Words::setBundle(Words::wordsIn("ko"));
    const std::string text = sentences(8, 100);
    model->queue(ScriptedTextModel::says("One."));
    model->queue(ScriptedTextModel::says("Two."));
    runner.inPieces(text, std::nullopt, {}, job(), {emit(), {}});
    Words::setBundle(saved);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "2개 중 1번째 부분 작성 중 working");
    EXPECT_EQ(lines.back(), "2개 중 2번째 부분 작성 중 done");
}

TEST_F(LongTexts, CodeBlocksComeBackByteForByte) {
    const std::string code = "```\nlet  x = 1;\t// keep\n```";
    model->queue(ScriptedTextModel::says("Para one."));
    model->queue(ScriptedTextModel::says("Para two."));
    EXPECT_EQ(runner.inPieces("para one\n\n" + code + "\n \n\npara two", std::nullopt, {}, job(), {emit(), {}}),
              "Para one.\n\n" + code + "\n \n\nPara two.");
    // The fenced block is never sent to the model, and the blank-only line between it and the next
    // paragraph survives.
    EXPECT_EQ(asked, (std::vector<std::string>{"para one", "para two"}));
}

TEST_F(LongTexts, MendingRepairsEachPieceAgainstItsSource) {
    model->queue(ScriptedTextModel::says("ONE"));
    // Mending gets the model's text and the source piece; here "ONE" from "one" becomes "ONE
    // <one>".
    const Runner::Mending mending = [](const std::string& result, const std::string& piece) {
        return result + " <" + piece + ">";
    };
    EXPECT_EQ(runner.inPieces("one", std::nullopt, mending, job(), {emit(), {}}), "ONE <one>");
}

TEST_F(LongTexts, AFailingPieceEndsTheWhole) {
    const std::string text = sentences(12, 100);
    model->queue(ScriptedTextModel::says("One."));
    model->queue(ScriptedTextModel::refuses());
    EXPECT_THROW(runner.inPieces(text, std::nullopt, {}, job(), {emit(), {}}), EngineError);
    // The refusal of the second piece throws at once, so the third piece is never asked.
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(LongTexts, TranslationPiecesAre240WithATranslatorAnd500Without) {
    const std::string text = sentences(12, 100);
    for (int i = 0; i < 6; ++i) model->queue(ScriptedTextModel::says("x"));
    // With a target language and no translator, pieces hold up to 500 bytes: four 101-byte
    // sentences make 404, a fifth would make 505, so 1212 bytes give three pieces and three model
    // answers are used.
    runner.inPieces(text, "ko", {}, job(), {emit(), {}});
    EXPECT_EQ(asked.size(), 3u);

    asked.clear();
    auto translator = std::make_shared<ScriptedTranslator>();
    runner.translator = translator;
    for (int i = 0; i < 6; ++i) translator->queue("y");
    // With a translator, pieces hold up to 240 bytes: two sentences make 202 and three 303, so six
    // pieces each come back as "y" joined by the source's blanks.
    EXPECT_EQ(runner.inPieces(text, "ko", {}, job(), {emit(), {}}), "y y y y y y ");
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(model->left(), 3u);  // the translator's clean answers needed no model
}

TEST_F(LongTexts, ShortKoreanIntoEnglishTriesTheTranslatorOnlyAfterTheModel) {
    auto translator = std::make_shared<ScriptedTranslator>();
    runner.translator = translator;
    const std::string line = "내일 봐요";
    model->queue(ScriptedTextModel::says("See you tomorrow."));
    translator->queue("See you tomorrow!");
    // The model answers first and its text has no problems, so the translator is never asked and
    // its queued answer waits.
    EXPECT_EQ(runner.inPieces(line, "en", {}, job(), {emit(), {}}), "See you tomorrow.");
    EXPECT_TRUE(translator->calls().empty());

    model->queue(ScriptedTextModel::says("Watch tomorrow."));
    model->queue(ScriptedTextModel::says("Watch it tomorrow."));
    const std::vector<Problem> wrong{Problem::wrong("Say it as a greeting.")};
    // Both model answers, the first try and one retry, are judged wrong, so the translator's
    // waiting answer is used instead.
    EXPECT_EQ(runner.inPieces(line, "en", {}, job({{"Watch tomorrow.", wrong}, {"Watch it tomorrow.", wrong}}), {emit(), {}}),
              "See you tomorrow!");
    ASSERT_EQ(translator->calls().size(), 1u);
    EXPECT_EQ(translator->calls()[0].from, "ko");
    EXPECT_EQ(translator->calls()[0].to, "en");
}

TEST_F(LongTexts, LongKoreanGoesToTheTranslatorFirstWithTheDayAfterTomorrowDated) {
    auto translator = std::make_shared<ScriptedTranslator>();
    runner.translator = translator;
    const std::string paragraph = "글피에 회의실에서 다시 만나요. 자료는 제가 미리 준비해 둘 테니 걱정하지 마세요.";
    translator->queue("Let's meet again in the meeting room.");
    EXPECT_EQ(runner.inPieces(paragraph, "en", {}, job(), {emit(), {}}), "Let's meet again in the meeting room.");
    // This longer Korean paragraph skips the model entirely.
    EXPECT_EQ(model->calls(), 0u);
    ASSERT_EQ(translator->calls().size(), 1u);
    const std::string sent = translator->calls()[0].text;
    // The relative day word is replaced by a written month-and-day date before the text leaves.
    EXPECT_EQ(sent.find("글피"), std::string::npos) << sent;
    EXPECT_NE(sent.find("월 "), std::string::npos) << sent;
}

// The day after the day after tomorrow is counted in the run's own calendar:
// at 20:00 UTC it is already the next day in Seoul but not in New York.
TEST_F(LongTexts, DayAfterTheDayAfterTomorrowIsTheRunsOwnDay) {
    const std::string paragraph = "글피에 다시 만나서 남은 일정을 정리하고 자료도 함께 검토해요. 장소는 지난번과 같아요.";
    const struct {
        const char* zone;
        const char* date;
    } zones[] = {{"Asia/Seoul", "5월 13일"}, {"America/New_York", "5월 12일"}};
    for (const auto& z : zones) {
        SCOPED_TRACE(z.zone);
        // A fresh translator each round makes the first recorded call this zone's own.
        auto translator = std::make_shared<ScriptedTranslator>();
        runner.translator = translator;
        runner.request.calendar = platform::Calendar{"gregorian", z.zone, "ko_KR"};
        runner.request.now = platform::Date{800049600};  // 2026-05-09 20:00 UTC
        translator->queue("See you again.");
        runner.inPieces(paragraph, "en", {}, job(), {emit(), {}});
        ASSERT_EQ(translator->calls().size(), 1u);
        EXPECT_NE(translator->calls()[0].text.find(z.date), std::string::npos) << translator->calls()[0].text;
    }
}

TEST_F(LongTexts, PolishRefusesALanguageTheModelDoesNotWrite) {
    // The model writes only English, so Korean is refused before any model call.
    model->setLanguages({"en"});
    try {
        runner.polish("오늘 회의는 세 시에 시작합니다.", {emit(), {}});
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_EQ(e, EngineError::refused("Apple's on-device model doesn't write this language."));
    }
    EXPECT_EQ(model->calls(), 0u);
}

TEST_F(LongTexts, PolishCorrectsEachPiece) {
    model->queue(ScriptedTextModel::says("I have a cat. She is very happy today."));
    EXPECT_EQ(runner.polish("I has a cat. She is very happy today.", {emit(), {}}),
              "I have a cat. She is very happy today.");
    // A short draft goes to the model in a single ask.
    ASSERT_EQ(model->asked().size(), 1u);
}

// Whatever the model makes of a proofreading, a grave fault never comes back
// as the text to insert.
TEST_F(LongTexts, BadAnswersAreNeverInserted) {
    const std::string draft = "I has a cat and she are very happy today.";
    // An empty answer, empty tags, a bare preface, an answer far longer than the draft and an
    // answer in another language.
    const std::vector<std::string> answers = {
        "",
        "<text></text>",
        "Here is the corrected text:",
        std::string(4000, 'a'),
        "나는 고양이가 있고 그녀는 오늘 매우 행복하다.",
    };
    for (const std::string& bad : answers) {
        SCOPED_TRACE(bad.substr(0, 40));
        // Queued twice, for the first try and one retry; no answers are left afterwards, so both
        // were asked.
        model->queue(ScriptedTextModel::says(bad));
        model->queue(ScriptedTextModel::says(bad));
        // Either a text that is not the bad answer and not blank comes back, or the run fails with
        // the one message below.
        try {
            const std::string result = runner.polish(draft, {emit(), {}});
            EXPECT_NE(result, bad);
            EXPECT_FALSE(platform::isBlank(result));
        } catch (const EngineError& e) {
            EXPECT_EQ(e, EngineError::failed("That didn't come out right, so there's nothing to insert. Try again."));
        }
        EXPECT_EQ(model->left(), 0u);
    }
    // A model that fails on the retry, or is cancelled: its error, never a text.
    model->queue(ScriptedTextModel::says(""));
    // An empty answer leads to a retry whose timeout throws as an engine error.
    model->queue(ScriptedTextModel::timesOut());
    EXPECT_THROW(runner.polish(draft, {emit(), {}}), EngineError);
    std::stop_source stop;
    stop.request_stop();
    // With the token already stopped, polish ends as cancelled rather than as an engine error.
    EXPECT_THROW(runner.polish(draft, {emit(), stop.get_token()}), platform::Cancelled);
}

// name gives each case its test name; same is whether unchanged must find a and b alike.
struct SameCase {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};

class Unchanged : public ::testing::TestWithParam<SameCase> {};

TEST_P(Unchanged, Compares) {
    EXPECT_EQ(Runner::unchanged(GetParam().a, GetParam().b), GetParam().same);
}

// Surrounding blanks, first-letter case and trailing full stops or exclamation marks, wide ones
// too, are ignored; a question mark, changed case past the first letter, and texts that are empty,
// blank or only stops never count as unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, Unchanged,
                         ::testing::Values(SameCase{"CapitalAndStop", "Hello there.", "hello there", true},
                                           SameCase{"TwoBangs", "Wow!!", "wow", true},
                                           SameCase{"WideStop", "  좋아요。\n", "좋아요", true},
                                           SameCase{"OnlyTheFirstLetter", "Hello", "HELLO", false},
                                           SameCase{"Different", "Hello.", "Goodbye.", false},
                                           SameCase{"QuestionStays", "Ready?", "ready", false},
                                           SameCase{"Empty", "", "", false},
                                           SameCase{"Blank", " \n ", "", false},
                                           SameCase{"OnlyStops", "...", "!", false}),
                         testing::CaseNames<>{});

}  // namespace
}  // namespace velmoran
