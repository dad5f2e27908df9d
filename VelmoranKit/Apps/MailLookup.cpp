#include "VelmoranKit/Apps/MailLookup.hpp"

#include "VelmoranKit/Engine/EngineError.hpp"
#include "VelmoranKit/Engine/RunEvent.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

MailFound MailLookup::run(platform::Date now, const std::function<void(const RunEvent&)>& emit,
                          std::stop_token stop) const {
    emit(RunEvent::step(RunStep(source_->app(), Words::shown("Looking in your mail"), RunStep::State::working)));
    auto found = source_->find(ask_, now, stop);
    if (!found) throw EngineError::refused(Words::shown("Nothing like that is in your mail."));
    const MailItem& mail = found->item;
    // Under the first step's id, so that it stands for that step, now done.
    emit(RunEvent::step(RunStep(source_->app(),
                                Words::filled("Found in “%@” from %@", {mail.subject, mail.sender.shown()}),
                                RunStep::State::done)));
    if (!mail.sender.isChecked)
        emit(RunEvent::step(RunStep("sender", Words::shown("Gmail couldn't check who sent it"), RunStep::State::failed)));
    return std::move(*found);
}

}  // namespace velmoran
