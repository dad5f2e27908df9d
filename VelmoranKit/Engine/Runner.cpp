#include "VelmoranKit/Engine/Runner.hpp"

#include <algorithm>
#include <cstddef>

#include "Platform/Runtime/Cancelled.hpp"
#include "Platform/Foundation/Strings.hpp"
#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/Writing.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

namespace {

// Room for an answer a little longer than the text it is written from.
int answerLimit(const std::string& text) {
    const auto characters = platform::characterCount(text);
    return static_cast<int>(std::min<std::size_t>(characters * 2 + 64, 4096));
}

}  // namespace

std::optional<std::string> Runner::run(const Emit& emit, std::stop_token token) const {
    // Interim: the runner's pipeline (planning the job, gathering, writing
    // with checks and repair) replaces this body. Until then a run writes the
    // skill's instructions over the text, or the copied message, through the
    // text model, as one plain rewrite.
    platform::checkCancelled(token);
    if (!model) throw EngineError::failed("The run didn't finish.");

    std::string text = request.text;
    if (platform::isBlank(text) && request.copied) text = request.copied->text;
    if (platform::isBlank(text)) throw EngineError::nothingToWorkOn();
    if (!platform::isBlank(request.text))
        emit(RunEvent::step(RunStep("read", Words::shown("Read your text"), RunStep::State::done)));

    Writing writing;
    writing.instructions = request.skill.instructions;
    writing.ask = text;
    writing.ownWords = true;
    writing.limit = answerLimit(text);

    std::string written = model->write(
        writing, [&emit](const std::string& sofar) { emit(RunEvent::partial(sofar)); }, token);
    platform::checkCancelled(token);
    // A blank answer is nothing to insert, and saying so beats an empty result.
    if (platform::isBlank(written)) throw EngineError::failed("The run didn't finish.");
    return written;
}

}  // namespace velmoran
