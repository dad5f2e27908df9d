// The words the need panel shows for each need and the remedy it offers, in
// the interface language.
#include "VelmoranKit/Skills/Words.hpp"
#include "VelmoranKit/Voice/VoiceTyping.hpp"

namespace velmoran {

namespace {

// Puts `name` into the key's single %@ slot through Words::filled. The key is both the lookup key
// and the English text.
std::string filled(std::string_view key, const std::string& name) { return Words::filled(key, {name}); }

}  // namespace

// Maps each need kind to the panel's headline. Only the language and unheard needs put the
// language's name in.
std::string VoiceTyping::Need::title() const {
    switch (kind) {
        case Kind::language:
            return filled("%@ isn't on this iPhone yet", language.name());
        case Kind::unheard:
            return filled("Voice can't hear %@ yet", language.name());
        case Kind::fullAccess:
            return Words::shown("Voice needs permission");
        case Kind::permission:
            return Words::shown("Allow the microphone, once");
        case Kind::firstTime:
            return Words::shown("Turn voice on in Velmoran");
        case Kind::asleep:
            return Words::shown("Voice is off");
        case Kind::microphone:
            return Words::shown("The microphone is off for Velmoran");
        case Kind::notHere:
            return Words::shown("Velmoran will listen for the keyboard");
        // didNotOpen and failed share a title, but `detail` gives them different text.
        case Kind::didNotOpen:
        case Kind::failed:
            return Words::shown("Voice didn't start");
        case Kind::unsupported:
            return Words::shown("Voice isn't available here");
        case Kind::taken:
            return Words::shown("Something else has the microphone");
        case Kind::nothing:
            return Words::shown("Nothing was heard");
    }
    // Reached only for a kind value outside the listed cases.
    return Words::shown("Voice didn't start");
}

// Takes the remedy that VoiceTyping::remedy picked, because two needs change their wording when
// that remedy opens the app. For a language need with openApp, the text says to open Velmoran to
// get the language. With a Get remedy it only says the language comes from Apple.
std::string VoiceTyping::Need::detail(const std::optional<Remedy>& remedy) const {
    const bool opensApp = remedy && remedy->kind == Remedy::Kind::openApp;
    switch (kind) {
        // The two wordings match the two buttons `remedy` can give here: Get when the keyboard
        // asked with its own listener, Open Velmoran otherwise.
        case Kind::language:
            return Words::shown(opensApp ? "Open Velmoran to get it from Apple, once. After that it needs no network."
                                         : "It comes from Apple, once. After that it needs no network.");
        case Kind::unheard:
            return Words::shown("Apple's on-device speech model doesn't have this language.");
        case Kind::fullAccess:
            return Words::shown(
                "iOS gives a keyboard the microphone only with Allow Full Access. In Settings, tap Keyboards and turn "
                "it on.");
        case Kind::permission:
            return Words::shown(
                "iOS asks in the Velmoran app, not in a keyboard. Open it, allow the microphone, and come back: voice "
                "starts by itself.");
        case Kind::firstTime:
            return Words::shown("Velmoran listens in its app. Open it once, then come back and talk.");
        case Kind::asleep:
            return Words::shown(
                "Velmoran lets go of the microphone when you haven't used it for a while. Open it to turn voice back "
                "on.");
        case Kind::microphone:
            return Words::shown("Open Velmoran to allow it.");
        case Kind::notHere:
            return Words::shown(
                "iOS didn't give the keyboard a microphone just now. Open Velmoran and come back: it listens in its "
                "app instead.");
        case Kind::didNotOpen:
            return Words::shown("The microphone was slow to open, or iOS needed the memory just then. Try again.");
        case Kind::unsupported:
            return Words::shown("This iPhone doesn't have Apple's on-device speech model.");
        case Kind::taken:
            return Words::shown("A call or another app is using it. Try again when it's free.");
        case Kind::nothing:
            return Words::shown("Check that nothing covers the microphone, and speak when it says Listening.");
        // failed gets tryAgain when the keyboard asked and openApp when the app did, so this text
        // agrees with the button beside it.
        case Kind::failed:
            return Words::shown(opensApp ? "Open Velmoran and try again." : "Try again in a moment.");
    }
    // Fallback for a kind value outside the cases, matching the title's fallback.
    return Words::shown("Try again in a moment.");
}

// Button text for a remedy. Only `get` names a language, filled the same way as the need titles.
std::string VoiceTyping::Remedy::label() const {
    switch (kind) {
        case Kind::get:
            return filled("Get %@", language.name());
        case Kind::openApp:
            return Words::shown("Open Velmoran");
        case Kind::tryAgain:
            return Words::shown("Try again");
        case Kind::allowAccess:
            return Words::shown("Allow permission");
    }
    // Fallback for a remedy kind outside the cases.
    return Words::shown("Try again");
}

}  // namespace velmoran
