#include "VelmoranKit/Keyboard/DoingPanel.hpp"

#include <chrono>
#include <utility>

#include "Platform/Runtime/MainTask.hpp"
#include "Platform/UI/Frames.hpp"
#include "Platform/UI/Button.hpp"
#include "VelmoranKit/Design/Design.hpp"
#include "VelmoranKit/Design/KeyboardColors.hpp"
#include "VelmoranKit/Keyboard/PanelKit.hpp"
#include "VelmoranKit/Keyboard/PanelLine.hpp"
#include "VelmoranKit/Keyboard/PanelScroll.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"
#include "VelmoranKit/Keyboard/RunTraceViews.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace ui = platform::ui;

namespace {

ui::Node openPill(const std::shared_ptr<RunController>& run, const OpenRequest& request, std::string caption,
                  PillStyle::Kind kind) {
    return ui::view(ui::Button{ui::view(OpenLabel{std::move(caption)}), PillStyle{kind},
                               [run, request] { run->open(request); }, "done-open", nullptr});
}

// The caret's blink: on and off each way for as long as the bar is shown.
platform::MainTask blinking(ui::StateRef<bool> on) {
    while (true) {
        co_await platform::MainTask::sleep(std::chrono::milliseconds(550));
        on.set(!on.get());
    }
}

}  // namespace

ui::Node DoingPanel::body(const ui::Env&) const {
    const std::optional<ActionWords> words = run->words(proposal.kind);
    const RunStep step(proposal.app, words ? words->doing : std::string(), RunStep::State::working);
    ui::FrameSpec row;
    row.height = traceRowHeight;
    ui::Node content = ui::view(StepRow{step, 0, {}, std::nullopt})
                           .framed(row)
                           .padding(ui::Insets{8, 16, 0, 16});
    return ui::view(Panel{std::move(content), std::nullopt});
}

ui::Node DonePanel::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const std::shared_ptr<RunController> run = this->run;
    const std::optional<ActionWords> words = run->words(receipt.kind);

    ui::Node check = ui::HStack({ui::Symbol("checkmark", 13)
                                     .font(ui::Font{13, ui::FontWeight::semibold, ui::FontDesign::standard})
                                     .foregroundColor(colors.done),
                                 ui::Text(words ? words->done : std::string(), ui::Font{15})
                                     .lineLimit(1)
                                     .foregroundColor(colors.note)},
                                5);
    ui::Node what = ui::HStack({ui::view(AppTile{receipt.app, 32}),
                                ui::VStack({ui::Text(receipt.title, ui::Font{17, ui::FontWeight::semibold,
                                                                             ui::FontDesign::standard})
                                                .lineLimit(1)
                                                .foregroundColor(colors.label),
                                            std::move(check)},
                                           1, ui::HAlign::leading),
                                ui::Spacer(0)},
                               12)
                        .padding(ui::Insets{8, 16, 0, 16})
                        .element(ui::ElementMode::combine)
                        .identifier("done-what");
    std::vector<ui::Node> content{std::move(what)};
    if (const auto& sentence = run->sentence()) {
        content.push_back(ui::Text(*sentence, ui::Font{16})
                              .lineSpacing(3)
                              .foregroundColor(colors.label)
                              .framed(ui::wide(ui::Alignment::leading()))
                              .padding(ui::Insets{10, 16, 6, 16})
                              .identifier("done-sentence"));
    }
    if (const auto& trouble = run->trouble()) {
        content.push_back(ui::Text(Words::shown(trouble->second), ui::Font{15, ui::FontWeight::medium,
                                                                           ui::FontDesign::standard})
                              .foregroundColor(colors.label)
                              .framed(ui::wide(ui::Alignment::leading()))
                              .padding(ui::Insets{6, 16, 0, 16})
                              .identifier("done-trouble"));
    }

    const std::optional<OpenRequest> request = run->openable(receipt);
    const bool isDraft = receipt.kind.ends_with(".draft");
    const auto finish = [&](PillStyle::Kind kind) {
        if (run->sentence()) return pill(Words::shown("Insert"), kind, "done-insert", [run] { run->insertSentence(); });
        return pill(Words::shown("Done"), kind, "done-close", [run] { run->close(); });
    };
    ui::Node primary;
    std::vector<ui::Node> more;
    if (request && isDraft) {
        primary = openPill(run, *request, request->sendLabel(), PillStyle::Kind::primary);
        more.push_back(finish(PillStyle::Kind::plain));
    } else {
        primary = finish(PillStyle::Kind::primary);
        if (request) more.push_back(openPill(run, *request, request->label(), PillStyle::Kind::plain));
    }
    if (!run->staysDone(receipt.kind)) {
        more.push_back(pill(Words::shown("Undo"), PillStyle::Kind::plain, "done-undo", [run] { run->undoAction(); }));
    }
    if (run->hasDraft()) {
        more.push_back(
            pill(Words::shown("Clear what I wrote"), PillStyle::Kind::plain, "done-clear", [run] { run->clearDraft(); }));
    }
    return ui::view(Panel{ui::view(PanelScroll{std::move(content)}), ui::view(PillRow{std::move(primary), std::move(more)})});
}

ui::Node LineBar::body(const ui::Env& env) const {
    const KeyboardColors& colors = env[keyboardColors];
    const auto on = env.state<bool>("on", true);
    const std::string before = line ? line->before() : std::string();
    const std::string after = line ? line->after() : std::string();
    const ui::Font font{17, ui::FontWeight::medium, ui::FontDesign::standard};

    ui::Node caret = ui::Rectangle()
                         .fill(ui::Paint(colors.done))
                         .opacity(on.get() ? 1 : 0)
                         .animate("easeInOut", blink)
                         .framed(2, 20)
                         .padding(ui::Insets::horizontal(0.5))
                         .id("line-caret")
                         .task("blink", [on] { return blinking(on); });
    ui::Node words = ui::HStack({ui::Text(before, font).lineLimit(1).fixedSize(), std::move(caret),
                                 ui::Text(after, font).lineLimit(1).fixedSize()},
                                0)
                         .foregroundColor(colors.barText)
                         .padding(ui::Insets::horizontal(14));
    // The caret is where typing happens: the scroller keeps it in view, so a
    // short line sits at the start and a long one shows its end.
    ui::Node scroll = ui::ScrollView(std::move(words), false)
                          .scrollPosition(std::string("line-caret"))
                          .framed(ui::wide(ui::Alignment::leading()))
                          .element(ui::ElementMode::ignore)
                          .identifier("line-text")
                          .value(before + after);
    ui::FrameSpec tall;
    tall.height = 29;
    ui::Node label = ui::Text(Words::shown("Done"), ui::Font{16, ui::FontWeight::semibold, ui::FontDesign::standard})
                         .foregroundColor(colors.onLabel)
                         .padding(ui::Insets::horizontal(14))
                         .framed(tall)
                         .background(ui::Capsule().fill(ui::Paint(colors.barText)));
    ui::Node button = ui::view(ui::Button{reach(std::move(label), ui::Insets{8, 6, 2, 10}), nullptr, done, "line-done",
                                          nullptr})
                          .padding(ui::Insets{0, 0, 0, 8});
    return ui::HStack({std::move(scroll), std::move(button)}, 10).padding(ui::Insets{6, 0, 0, 0});
}

}  // namespace velmoran
