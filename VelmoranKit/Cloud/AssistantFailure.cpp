/*
 * Turns each failure kind into the sentence shown to the user and into a short what() text. line
 * fills the assistant's display name into most sentences through Words::filled. The plan, sign-in
 * and full-access sentences take no name and go through Words::shown. what() returns fixed texts,
 * except for failed, which returns its own technical text.
 */
#include "VelmoranKit/Cloud/AssistantFailure.hpp"

#include "VelmoranKit/Apps/ServiceHosts.hpp"
#include "VelmoranKit/Skills/Words.hpp"

namespace velmoran {

// failed breaks out of the switch to the generic sentence after it, which also serves any value
// outside the enum.
std::string AssistantFailure::line(const std::string& name) const {
    switch (case_) {
        case Case::notConnected: return Words::filled("%@ isn't connected. Connect it in Velmoran's Apps.", {name});
        case Case::badKey: return Words::filled("%@ didn't take your key. Check it in Velmoran's Apps.", {name});
        case Case::noCredit:
            return Words::filled("Your %@ account has no credit left. Add some on its site, then try again.", {name});
        case Case::planLimit:
            // This sentence fills in the web service's host instead of the assistant's name, which
            // goes unused.
            return Words::filled(
                "You've used your ChatGPT plan's allowance for apps for now. You can change it at %@, Settings › "
                "Usage.",
                {std::string(ServiceHosts::host(HostKind::chatgptWeb))});
        // Nothing to fill, so the sentence goes through Words::shown.
        case Case::notEligible: return Words::shown("Your ChatGPT plan doesn't include asking from apps.");
        case Case::busy: return Words::filled("%@ is busy. Try again in a moment.", {name});
        case Case::refused: return Words::filled("%@ wouldn't answer this one.", {name});
        case Case::notAllowed:
            return Words::filled("%@ doesn't allow this account or this country to ask it.", {name});
        case Case::unknownModel:
            return Words::filled(
                "Your %@ account can't use the model chosen. Pick another in Velmoran's Apps.", {name});
        case Case::signInAgain:
            return Words::shown("Your ChatGPT sign-in has ended. Connect it again in Velmoran's Apps.");
        case Case::noFullAccess:
            return Words::shown(
                "iOS lets this keyboard use the internet only with Full Access: Settings › General › Keyboard › "
                "Keyboards › Velmoran.");
        case Case::offline:
            return Words::filled("Couldn't reach %@. Check your connection and try again.", {name});
        case Case::failed: break;
    }
    // The generic sentence for failed; its technical text never appears here.
    return Words::filled("%@ didn't answer. Try again.", {name});
}

const char* AssistantFailure::what() const noexcept {
    switch (case_) {
        // The pointer stays valid only as long as this failure object lives.
        case Case::failed: return text_.c_str();
        case Case::notConnected: return "not connected";
        case Case::badKey: return "key refused";
        case Case::noCredit: return "no credit";
        case Case::planLimit: return "plan limit reached";
        case Case::notEligible: return "plan not eligible";
        case Case::busy: return "busy";
        case Case::refused: return "refused";
        case Case::notAllowed: return "not allowed";
        case Case::unknownModel: return "unknown model";
        case Case::signInAgain: return "sign-in ended";
        case Case::noFullAccess: return "no full access";
        case Case::offline: return "offline";
    }
    // Reached only for a value outside the enum.
    return "assistant failure";
}

}  // namespace velmoran
