#include "VelmoranKit/Keyboard/RunPanels.hpp"

#include "VelmoranKit/Keyboard/AccessPanel.hpp"
#include "VelmoranKit/Keyboard/ChoosingPanel.hpp"
#include "VelmoranKit/Keyboard/DoingPanel.hpp"
#include "VelmoranKit/Keyboard/ResultPanel.hpp"
#include "VelmoranKit/Keyboard/RunController.hpp"

namespace velmoran {

namespace ui = platform::ui;

std::optional<ui::Node> runPanel(const std::shared_ptr<RunController>& run,
                                 const std::function<void(const std::string&)>& openApp,
                                 std::shared_ptr<const Connections> hub) {
    if (!run) return std::nullopt;
    using Case = RunController::Phase::Case;
    const RunController::Phase& phase = run->phase();
    switch (phase.kind()) {
        case Case::needsAccess: return ui::view(AccessPanel{run, *phase.text(), openApp, std::move(hub)});
        case Case::failed: return ui::view(FailedPanel{run, *phase.text()});
        case Case::choosing: return ui::view(ChoosingPanel{run, *phase.choosing()});
        case Case::needsPlace: return ui::view(NeedsPlacePanel{run, *phase.text(), openApp});
        case Case::doing: return ui::view(DoingPanel{run, *phase.proposal()});
        case Case::done: return ui::view(DonePanel{run, *phase.receipt()});
        case Case::result: return ui::view(ResultPanel{run});
        case Case::idle:
        case Case::running:
        case Case::proposed: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velmoran
